/*
 * Runs TGoToDateForm and TFindNoteForm through their modal exec loops, pressing buttons and keys
 * from inside the loop via execWith. Each test checks the dialog's result and what the dialog
 * keeps between openings. A FixedClock sets the date the first opening of the date form starts
 * from.
 */
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Runs `action` once the dialog's event loop is running, then the dialog's
// result is returned.
int execWith(QDialog &dialog, const std::function<void()> &action)
{
    // exec blocks until the dialog closes, so the action is posted to run once exec's event loop
    // is running. The action must close the dialog, or exec never returns.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}
} // namespace

TEST(GoToDateForm, StartsAtTodayThenKeepsThePickedDate)
{
    FixedClock clock(EncodeDateTime(2008, 2, 29, 10, 0));
    TGoToDateForm form(clock);
    auto *picker = form.findChild<QDateEdit *>("pickDate");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Go To Date"));

    int result = execWith(form, [&] {
        EXPECT_EQ(picker->date(), QDate(2008, 2, 29));
        picker->setDate(QDate(2008, 5, 1));
        QTest::mouseClick(form.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.Date(), EncodeDate(2008, 5, 1));

    // Moving the clock does not reset the picker: the second opening shows the date picked last.
    clock.set(EncodeDate(2009, 1, 1));
    result = execWith(form, [&] {
        EXPECT_EQ(picker->date(), QDate(2008, 5, 1));
        QTest::mouseClick(form.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(FindNoteForm, BlankTextKeepsItOpenAndCancelRestores)
{
    TFindNoteForm form;
    auto *edit = form.findChild<QLineEdit *>("edText");
    auto *ok = form.findChild<QPushButton *>("btnOk");
    ASSERT_NE(edit, nullptr);

    int result = execWith(form, [&] {
        QTest::keyClicks(edit, QStringLiteral("   "));
        QTest::mouseClick(ok, Qt::LeftButton);
        // OK refuses text made only of blanks; the real text typed next is accepted with Return.
        EXPECT_TRUE(form.isVisible());   // only blanks: stays open
        edit->setText(QStringLiteral(" meet "));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.SearchText(), QStringLiteral(" meet "));   // kept untrimmed

    result = execWith(form, [&] {
        // On reopening, the last search is shown selected, so keyClicks replaces it with "lunch"
        // before Cancel restores it.
        EXPECT_EQ(edit->selectedText(), QStringLiteral(" meet "));
        QTest::keyClicks(edit, QStringLiteral("lunch"));
        QTest::mouseClick(form.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(edit->text(), QStringLiteral(" meet "));
    EXPECT_EQ(form.SearchText(), QStringLiteral(" meet "));

    // Escape undoes the typing too.
    result = execWith(form, [&] {
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(edit->text(), QStringLiteral(" meet "));
}
