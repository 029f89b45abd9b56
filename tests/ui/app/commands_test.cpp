/*
 * Checks the main window's commands as a user meets them: the order and captions of the menu bar,
 * the popups and the tray menu, the keyboard shortcuts and Alt-letter mnemonics, the enabling of
 * the note commands by the selected grid entry, and the help commands and About dialog. itemsOf
 * and topMenu turn menus into plain caption lists with the mnemonic markers stripped, so each
 * expectation reads like the menu on screen. The tests that open web or mail addresses put a
 * lambda in place of TQmBrowseWeb's opener and set it back to empty before they finish.
 */
#include "fixture.h"

#include "core/app/productinfo.h"
#include "ui/controls/mnemonics.h"
#include "ui/controls/qmbrowseweb.h"
#include "ui/dialogs/aboutform.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// The items of a menu as text: captions, "-" for separators, "(hidden)"
// after items that are not visible.
QStringList itemsOf(const QMenu *menu)
{
    QStringList result;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            result << QStringLiteral("-");
        else
            result << Mnemonics::Stripped(a->text()) + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
    return result;
}

QMenu *topMenu(TMainForm &f, const QString &title)
{
    // Returns the menu of the first bar item whose caption, with the markers stripped, equals
    // title, or null when none does.
    for (QAction *a : f.menuBar()->actions())
        if (Mnemonics::Stripped(a->text()) == title)
            return a->menu();
    return nullptr;
}
} // namespace

TEST_F(MainFormTest, MenusListTheCommandsInOrder)
{
    TMainForm &f = makeForm();
    QStringList titles;
    for (QAction *a : f.menuBar()->actions())
        titles << Mnemonics::Stripped(a->text());
    // Top-level menus in the order the menu bar shows them.
    EXPECT_EQ(titles, (QStringList{"Data", "Calendar", "Notes", "Tasks", "Help"}));

    EXPECT_EQ(itemsOf(topMenu(f, "Data")), (QStringList{"Layers", "Refresh", "-", "Export", "Import", "-",
                                                        "Print Notes/Tasks", "-", "Settings", "-", "Exit"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Notes")),
              (QStringList{"New Note", "New Alarm (hidden)", "-", "Find", "Find Next",
                           "Go To Date", "-", "Edit", "Delete", "-", "Undo"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Tasks")),
              (QStringList{"New Task", "Edit", "-", "Set As Done", "-", "Move Up", "Move Down",
                           "Move Top", "Move Bottom", "-", "Delete"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Help")),
              (QStringList{"Help", "-", "Contact Technical Support", "Visit Program Homepage", "-",
                           "About"}));
    // The tray menu repeats commands from several bar menus; New Alarm is present here but hidden,
    // as it is in the Notes menu.
    EXPECT_EQ(itemsOf(f.actions().trayMenu()),
              (QStringList{"Show Calendar", "Default Position", "-", "New Note",
                           "New Alarm (hidden)", "New Task", "-", "Layers", "-", "Settings", "-",
                           "Help", "About", "-", "Refresh", "Exit"}));
    // The tray's default item is matched by iconText, which Qt derives from the text without the
    // mnemonic marker when no icon text is set.
    EXPECT_EQ(f.actions().trayMenu()->defaultAction()->iconText(), QStringLiteral("Show Calendar"));
    EXPECT_TRUE(f.actions().trayMenu()->defaultAction()->font().bold());
    EXPECT_EQ(itemsOf(f.actions().notesPopup()),
              (QStringList{"New Note", "New Alarm (hidden)", "-", "Find", "Go To Date", "-", "Edit",
                           "Delete"}));
    // The default is the shared NewNote action itself, compared by pointer.
    EXPECT_EQ(f.actions().notesPopup()->defaultAction(), f.actions().NewNote);
    EXPECT_EQ(itemsOf(f.actions().tasksPopup()),
              (QStringList{"Edit Task", "-", "Set As Done", "-", "Move Up", "Move Down",
                           "Move Top", "Move Bottom", "-", "Delete Task", "Delete All"}));
}

TEST_F(MainFormTest, ShortcutsOfTheCommands)
{
    TMainForm &f = makeForm();
    const struct
    {
        QAction *action;
        QKeySequence keys;
    } cases[] = {
        {f.actions().SetTaskAsDone, QKeySequence("Ctrl+D")},
        {f.actions().Find, QKeySequence("Ctrl+F")},
        {f.actions().FindNext, QKeySequence("F3")},
        {f.actions().GoToDate, QKeySequence("Ctrl+G")},
        {f.actions().Settings, QKeySequence("Ctrl+S")},
        {f.actions().Help, QKeySequence("F1")},
        {f.actions().NewNote, QKeySequence("Ctrl+N")},
        {f.actions().NewTask, QKeySequence("Ctrl+T")},
        {f.actions().PrintNotesTasks, QKeySequence("Ctrl+P")},
        {f.actions().Exit, QKeySequence("Ctrl+Q")},
        {f.actions().Refresh, QKeySequence("F5")},
        {f.actions().Layers, QKeySequence("Ctrl+Shift+L")},
        {f.actions().Export, QKeySequence("Ctrl+Shift+E")},
        {f.actions().Import, QKeySequence("Ctrl+Shift+I")},
    };
    // shortcut() returns only the first key sequence; the second key for Settings is checked
    // through shortcuts() below.
    for (const auto &c : cases)
        EXPECT_EQ(c.action->shortcut(), c.keys) << c.action->objectName().toStdString();
    EXPECT_EQ(f.actions().Settings->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+S"), QKeySequence("Ctrl+,")}));

    // No key runs two commands (Qt would then run neither), and none takes
    // a key of the grid or the scribble pad.
    QHash<QKeySequence, QString> owner;
    const QList<QKeySequence> taken = {QKeySequence("Ctrl+B"),    QKeySequence("Ctrl+K"),      QKeySequence("Ctrl+U"),
                                       QKeySequence("Ctrl+L"),    QKeySequence("Ctrl+E"),      QKeySequence("Ctrl+R"),
                                       QKeySequence("Ctrl+A"),    QKeySequence("Ctrl+Home"),   QKeySequence("Ctrl+End"),
                                       QKeySequence("Ctrl+PgUp"), QKeySequence("Ctrl+PgDown"), QKeySequence("Ctrl+C"),
                                       QKeySequence("Ctrl+V"),    QKeySequence("Ctrl+X"),      QKeySequence("Ctrl+Z")};
    // Takes every QAction under the actions object, including any that sit in no menu; each key it
    // binds must be unused by earlier actions and absent from the taken list.
    for (QAction *a : f.actions().findChildren<QAction *>()) {
        for (const QKeySequence &k : a->shortcuts()) {
            EXPECT_FALSE(owner.contains(k)) << k.toString().toStdString() << " runs " << owner.value(k).toStdString()
                                            << " and " << a->objectName().toStdString();
            EXPECT_FALSE(taken.contains(k)) << k.toString().toStdString();
            // insert replaces the previous owner, so a third action on the same key is reported
            // against the second.
            owner.insert(k, a->objectName());
        }
    }
}

// Alt+letter reaches every menu and every item, and no letter is used twice
// in one menu (Qt would then only cycle between them).
TEST_F(MainFormTest, EveryMenuItemHasItsOwnMnemonic)
{
    TMainForm &f = makeForm();
    // The three popups come first; each of the five bar items adds its menu in the loop below.
    QList<const QMenu *> menus{f.actions().notesPopup(), f.actions().tasksPopup(), f.actions().trayMenu()};
    QHash<QChar, QString> bar;
    for (QAction *a : f.menuBar()->actions()) {
        // Each bar caption needs a letter, and the letters must all differ, since Alt plus that
        // letter opens the bar menu.
        const QChar m = Mnemonics::Of(a->text());
        EXPECT_FALSE(m.isNull()) << a->text().toStdString();
        EXPECT_FALSE(bar.contains(m)) << a->text().toStdString() << " / " << bar.value(m).toStdString();
        bar.insert(m, a->text());
        menus << a->menu();
    }
    // 3 popups + 5 bar menus = 8, so a missing menu or an extra bar item fails here.
    EXPECT_EQ(menus.size(), 8);
    for (const QMenu *menu : menus) {
        // Letters only have to differ within one menu; the same letter may appear again in
        // another.
        QHash<QChar, QString> used;
        for (const QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // A hidden item keeps a letter of its own, so showing it later
            // breaks nothing.
            const QChar m = Mnemonics::Of(a->text());
            EXPECT_FALSE(m.isNull()) << menu->objectName().toStdString() << ": " << a->text().toStdString();
            EXPECT_FALSE(used.contains(m)) << menu->objectName().toStdString() << ": " << a->text().toStdString()
                                           << " / " << used.value(m).toStdString();
            used.insert(m, a->text());
        }
    }
}

TEST(Mnemonics, OfStrippedAndAssign)
{
    // The letter comes back in lower case: "Ne&xt" gives 'x', and "&B" below gives 'b'.
    EXPECT_EQ(Mnemonics::Of(QStringLiteral("Find Ne&xt")), QLatin1Char('x'));
    // A doubled && is a literal ampersand, not a marker, so this text has no letter.
    EXPECT_TRUE(Mnemonics::Of(QStringLiteral("Salt && Pepper")).isNull());
    EXPECT_EQ(Mnemonics::Of(QStringLiteral("A && &B")), QLatin1Char('b'));
    EXPECT_EQ(Mnemonics::Stripped(QStringLiteral("Salt && &Pepper")), QStringLiteral("Salt & Pepper"));
    QString used;
    // Assign marks the first letter not yet in used and adds it there: "Months" takes 'm'.
    EXPECT_EQ(Mnemonics::Assign(QStringLiteral("Months"), used), QStringLiteral("&Months"));
    // 'm' is already taken, so "Moon & Sun" marks 'o' and doubles its literal &.
    EXPECT_EQ(Mnemonics::Assign(QStringLiteral("Moon & Sun"), used), QStringLiteral("M&oon && Sun"));
    // Both letters of "mo" are used, so the text comes back without a marker and used stays "mo".
    EXPECT_EQ(Mnemonics::Assign(QStringLiteral("mo"), used), QStringLiteral("mo"));
    EXPECT_EQ(used, QStringLiteral("mo"));
}

TEST_F(MainFormTest, NoteCommandsFollowTheSelectedEntry)
{
    TMainForm &f = makeForm();
    // Edit and Delete start disabled, and each SetCurrentEntry call changes them at once, with no
    // refresh in between.
    EXPECT_FALSE(f.actions().EditNoteAlarm->isEnabled());
    EXPECT_FALSE(f.actions().DeleteNoteAlarm->isEnabled());
    f.gridPresenter().SetCurrentEntry(7, 0, 1);
    EXPECT_TRUE(f.actions().EditNoteAlarm->isEnabled());
    EXPECT_TRUE(f.actions().DeleteNoteAlarm->isEnabled());
    f.gridPresenter().SetCurrentEntry(0, 3, 1);
    EXPECT_TRUE(f.actions().EditNoteAlarm->isEnabled());
    f.gridPresenter().SetCurrentEntry(0, 0, 0);
    EXPECT_FALSE(f.actions().EditNoteAlarm->isEnabled());
    EXPECT_FALSE(f.actions().DeleteNoteAlarm->isEnabled());
}

TEST_F(MainFormTest, HelpHomepageAndSupportOpenTheirAddresses)
{
    QList<QUrl> opened;
    // The opener records each URL in place of opening it and reports success.
    TQmBrowseWeb::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    TMainForm &f = makeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // F1 goes through the window's shortcut and the other two through their actions, which gives
    // three URLs in this order.
    QTest::keyClick(&f, Qt::Key_F1);
    f.actions().Homepage->trigger();
    f.actions().Support->trigger();
    // Puts back the empty opener before opened goes out of scope, since the lambda holds a
    // reference to it.
    TQmBrowseWeb::setOpener({});
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], ProductInfo::HelpUrl());
    EXPECT_EQ(opened[1], ProductInfo::HomepageUrl());
    // Support opens as a mailto URL whose path is the address and whose decoded query carries the
    // subject.
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[2].path(), ProductInfo::SupportAddress());
    EXPECT_EQ(opened[2].query(QUrl::FullyDecoded), QStringLiteral("subject=") + ProductInfo::SupportSubject());
}

TEST_F(MainFormTest, AboutDialogButtonsAndKeys)
{
    // An opener that does nothing, so the About buttons open no real address.
    TQmBrowseWeb::setOpener([](const QUrl &) { return true; });
    TMainForm &f = makeForm();
    TAboutForm *about = f.help().aboutForm();
    QSignalSpy help(about, &TAboutForm::helpRequested);
    QSignalSpy mail(about, &TAboutForm::supportRequested);
    QSignalSpy web(about, &TAboutForm::homepageRequested);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // F11 counts as a help request in the About dialog, as the helpRequested spy shows.
    QTest::keyClick(about, Qt::Key_F11);
    QTest::mouseClick(about->findChild<QWidget *>("btnMail"), Qt::LeftButton);
    QTest::mouseClick(about->findChild<QWidget *>("btnWeb"), Qt::LeftButton);
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(mail.size(), 1);
    EXPECT_EQ(web.size(), 1);
    // Escape must hide the dialog.
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    TQmBrowseWeb::setOpener({});
}
