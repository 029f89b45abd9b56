/*
 * Checks the rich-text scribble pad: styles, size, colour and alignment on a selection and at the
 * caret, and saving to a file in the given folder. The fixture builds the pad over a temporary
 * folder, shows it and focuses the editor so typed keys reach it. Helpers type text, set a
 * selection or a bare caret through the editor's cursor, and read one character's format. Saves
 * come from Save or from focus leaving the pad, and a new pad over the same folder, after Load,
 * shows what reached the file. A failed save must report through the scripted prompt and keep the
 * typed text.
 */
#include "support/scriptedprompt.h"
#include "support/tinydisk.h"
#include "support/ui/windowprompt.h"
#include "ui/controls/qmfontcombobox.h"
#include "ui/dialogs/colorpickbutton.h"
#include "ui/scribble/scribblepad.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ScribblePadTest : public ::testing::Test
{
protected:
    ScribblePadTest()
    {
        pad = std::make_unique<TScribblePad>(dir.path(), windowPrompt);
        pad->resize(600, 300);
        // Shown and focused so key clicks and later focus changes reach the editor.
        pad->show();
        pad->editor()->setFocus();
    }

    QTextEdit *edit() const { return pad->editor(); }
    void type(const QString &text) { QTest::keyClicks(edit(), text); }
    // The anchor stays at `from` and the cursor ends at `to`, as if the user had dragged across
    // those characters.
    void select(int from, int to)
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    // No selection, so the toolbar shows the format at that point.
    void caret(int at)
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(at);
        edit()->setTextCursor(c);
    }
    QTextCharFormat formatAt(int position) const
    {
        // charFormat gives the format of the character before the cursor, so position + 1 reads
        // the character at `position`; for example, formatAt(2) in "hello world" is the first "l".
        QTextCursor c(edit()->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }

    QTemporaryDir dir;
    ScriptedPrompt script{ScriptedPrompt::NoWhenUnscripted};
    ScriptedWindowPrompt windowPrompt{script};
    std::unique_ptr<TScribblePad> pad;
};

} // namespace

TEST_F(ScribblePadTest, BoldOnASelectedWordShowsAtTheCaret)
{
    type("hello world");
    select(0, 5);
    EXPECT_TRUE(pad->IsMixed(TScribblePad::Bold));
    EXPECT_TRUE(pad->IsIndeterminate(TScribblePad::Bold));
    EXPECT_TRUE(pad->fontSizeCombo()->currentText().isEmpty());
    pad->button(TScribblePad::Bold)->click();
    // Only the selected "hello" turns bold, and index 7 is the "o" of "world".
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(7).fontWeight(), QFont::Bold);

    // With a caret, the buttons follow the character before it: position 3 is inside "hello" and
    // position 8 is inside "world".
    caret(3);
    EXPECT_FALSE(pad->IsIndeterminate(TScribblePad::Bold));
    EXPECT_TRUE(pad->button(TScribblePad::Bold)->isChecked());
    caret(8);
    EXPECT_FALSE(pad->button(TScribblePad::Bold)->isChecked());
}

TEST_F(ScribblePadTest, SizeOnAMixedSelectionLeavesTheStyles)
{
    type("ab");
    select(0, 1);
    pad->button(TScribblePad::Italic)->click();
    // Size 20 goes only to "a", and the change handler is called directly after the text is set.
    pad->fontSizeCombo()->setCurrentText("20");
    pad->comboScribbleFontNameChange(pad->fontSizeCombo());
    // "a" is now italic at 20 and "b" is neither, so the size box is empty and Italic is
    // indeterminate.
    select(0, 2);
    EXPECT_TRUE(pad->fontSizeCombo()->currentText().isEmpty());
    EXPECT_TRUE(pad->IsIndeterminate(TScribblePad::Italic));

    // 14 from the list replaces both sizes, but italic stays on "a" alone.
    pad->fontSizeCombo()->setCurrentIndex(pad->fontSizeCombo()->findText("14"));
    pad->comboScribbleFontNameChange(pad->fontSizeCombo());
    EXPECT_EQ(formatAt(0).fontPointSize(), 14);
    EXPECT_EQ(formatAt(1).fontPointSize(), 14);
    EXPECT_TRUE(formatAt(0).fontItalic());
    EXPECT_FALSE(formatAt(1).fontItalic());

    // A size that is not in the list is taken and shown as typed.
    pad->fontSizeCombo()->setCurrentText("13");
    pad->comboScribbleFontNameChange(pad->fontSizeCombo());
    EXPECT_EQ(formatAt(1).fontPointSize(), 13);
    caret(1);
    // Position 1 shows "a", which took 13 with the rest of the selection, and index -1 means no
    // list item matches the text.
    EXPECT_EQ(pad->fontSizeCombo()->currentText(), "13");
    EXPECT_EQ(pad->fontSizeCombo()->currentIndex(), -1);
}

TEST_F(ScribblePadTest, ShortcutsToggleStylesAndAlign)
{
    type("word");
    select(0, 4);
    // Ctrl+B, Ctrl+K and Ctrl+U on the whole word make it bold, italic and underlined.
    QTest::keyClick(edit(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(edit()->toPlainText(), "word"); // Ctrl+K takes nothing away
    EXPECT_EQ(formatAt(1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(1).fontItalic());
    EXPECT_TRUE(formatAt(1).fontUnderline());

    // Ctrl+E, Ctrl+R and Ctrl+L set the paragraph to centre, right and left, and only the
    // horizontal bits are compared.
    QTest::keyClick(edit(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edit()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    QTest::keyClick(edit(), Qt::Key_R, Qt::ControlModifier);
    // Moving the caret refreshes the align buttons, so right is shown checked and left is not.
    caret(2);
    EXPECT_TRUE(pad->button(TScribblePad::AlignRight)->isChecked());
    EXPECT_FALSE(pad->button(TScribblePad::AlignLeft)->isChecked());
    QTest::keyClick(edit(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(edit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // Bold off again at the caret, then typed text follows the toolbar.
    caret(4);
    // The character before position 4 is the bold "d", so Ctrl+B turns bold off for the next typed
    // character.
    QTest::keyClick(edit(), Qt::Key_B, Qt::ControlModifier);
    type("x");
    EXPECT_NE(formatAt(4).fontWeight(), QFont::Bold);
}

TEST_F(ScribblePadTest, ColourAppliesAndSelectionsShowNoColour)
{
    type("red");
    select(0, 3);
    pad->colorButton()->pickColor(QColor(Qt::red));
    EXPECT_EQ(formatAt(1).foreground().color(), QColor(Qt::red));
    caret(1);
    EXPECT_EQ(pad->colorButton()->color(), QColor(Qt::red));
    // Both selected letters are red, yet a selection still shows an invalid colour.
    select(0, 2);
    EXPECT_FALSE(pad->colorButton()->color().isValid());
}

TEST_F(ScribblePadTest, SavedOnFocusLossAndRestoredByTheNextStart)
{
    type("kept text");
    select(0, 4);
    pad->button(TScribblePad::Underline)->click();
    // Focusing a line edit in another window and handling the queued events makes the pad lose
    // focus, and losing focus saves to scrb.zrt.
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(dir.filePath("scrb.zrt")));

    TScribblePad next(dir.path(), windowPrompt);
    next.Load();
    EXPECT_EQ(next.editor()->toPlainText(), "kept text");
    QTextCursor c(next.editor()->document());
    // Position 2 reads the "e" inside the underlined "kept", and position 7 reads the "e" of
    // "text".
    c.setPosition(2);
    EXPECT_TRUE(c.charFormat().fontUnderline());
    c.setPosition(7);
    EXPECT_FALSE(c.charFormat().fontUnderline());
}

TEST_F(ScribblePadTest, FailedSaveTellsTheUserAndKeepsTheText)
{
    type("first");
    ASSERT_TRUE(pad->Save());
    type(" and more");
    // With a write limit of 10 set on the pad's file, this save fails.
    pad->file().setWriteLimit(10);
    EXPECT_FALSE(pad->Save());
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.kinds.back(), ScriptedPrompt::Kind::Error);
    EXPECT_TRUE(script.messages[0].startsWith("Selvane|"));
    EXPECT_EQ(edit()->toPlainText(), "first and more");

    // A fresh pad shows that the failed save left "first" in the file.
    TScribblePad next(dir.path(), windowPrompt);
    next.Load();
    EXPECT_EQ(next.editor()->toPlainText(), "first");
}

TEST(ScribblePadFullDisk, FocusLossOnAFullDiskTellsTheUserAndKeepsFileAndText)
{
    TinyDisk disk(16);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    ScriptedPrompt script{ScriptedPrompt::NoWhenUnscripted};
    ScriptedWindowPrompt windowPrompt{script};
    TScribblePad pad(disk.path(), windowPrompt);
    pad.show();
    pad.editor()->setFocus();
    QTest::keyClicks(pad.editor(), "first");
    // Saved before the disk is filled, so a file holding "first" exists when the later save fails.
    ASSERT_TRUE(pad.Save());
    ASSERT_TRUE(disk.Fill());

    QTest::keyClicks(pad.editor(), " and more");
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();

    ASSERT_EQ(script.messages.size(), 1) << "the failed save is shown";
    EXPECT_EQ(script.kinds.back(), ScriptedPrompt::Kind::Error);
    // The message carries the system's text for a full disk.
    EXPECT_TRUE(script.messages[0].contains("No space left on device")) << script.messages[0].toStdString();
    EXPECT_EQ(pad.editor()->toPlainText(), "first and more");
    EXPECT_TRUE(pad.editor()->document()->isModified()) << "the pad still holds unsaved text";

    TScribblePad next(disk.path(), windowPrompt);
    next.Load();
    EXPECT_EQ(next.editor()->toPlainText(), "first");
}
