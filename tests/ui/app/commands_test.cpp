#include "fixture.h"

#include "core/app/productinfo.h"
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
            result << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
    return result;
}

QMenu *topMenu(TMainForm &f, const QString &title)
{
    for (QAction *a : f.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}
} // namespace

TEST_F(MainFormTest, MenusListTheCommandsInOrder)
{
    TMainForm &f = makeForm();
    QStringList titles;
    for (QAction *a : f.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Data", "Calendar", "Notes", "Tasks", "Help"}));

    EXPECT_EQ(itemsOf(topMenu(f, "Data")),
              (QStringList{"Layers", "-", "Export", "Import", "-", "Print Notes/Tasks", "-",
                           "Settings", "-", "Exit"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Notes")),
              (QStringList{"New Note", "New Alarm (hidden)", "-", "Find", "Find Next",
                           "Go To Date", "-", "Edit", "Delete"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Tasks")),
              (QStringList{"New Task", "Edit", "-", "Set As Done", "-", "Move Up", "Move Down",
                           "Move Top", "Move Bottom", "-", "Delete"}));
    EXPECT_EQ(itemsOf(topMenu(f, "Help")),
              (QStringList{"Help", "-", "Contact Technical Support", "Visit Program Homepage", "-",
                           "About"}));
    EXPECT_EQ(itemsOf(f.actions().trayMenu()),
              (QStringList{"Show Calendar", "Default Position", "-", "New Note",
                           "New Alarm (hidden)", "New Task", "-", "Layers", "-", "Settings", "-",
                           "Help", "About", "-", "Refresh", "Exit"}));
    EXPECT_EQ(f.actions().trayMenu()->defaultAction()->text(), QStringLiteral("Show Calendar"));
    EXPECT_TRUE(f.actions().trayMenu()->defaultAction()->font().bold());
    EXPECT_EQ(itemsOf(f.actions().notesPopup()),
              (QStringList{"New Note", "New Alarm (hidden)", "-", "Find", "Go To Date", "-", "Edit",
                           "Delete"}));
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
        {f.actions().SetTaskAsDone, QKeySequence("Ctrl+D")}, {f.actions().Find, QKeySequence("Ctrl+F")},
        {f.actions().FindNext, QKeySequence("F3")},          {f.actions().GoToDate, QKeySequence("Ctrl+G")},
        {f.actions().Settings, QKeySequence("Ctrl+S")},      {f.actions().Help, QKeySequence("F1")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.action->shortcut(), c.keys) << c.action->objectName().toStdString();
}

TEST_F(MainFormTest, NoteCommandsFollowTheSelectedEntry)
{
    TMainForm &f = makeForm();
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
    TQmBrowseWeb::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    TMainForm &f = makeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_F1);
    f.actions().Homepage->trigger();
    f.actions().Support->trigger();
    TQmBrowseWeb::setOpener({});
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], ProductInfo::HelpUrl());
    EXPECT_EQ(opened[1], ProductInfo::HomepageUrl());
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[2].path(), ProductInfo::SupportAddress());
    EXPECT_EQ(opened[2].query(QUrl::FullyDecoded), QStringLiteral("subject=") + ProductInfo::SupportSubject());
}

TEST_F(MainFormTest, AboutDialogButtonsAndKeys)
{
    TQmBrowseWeb::setOpener([](const QUrl &) { return true; });
    TMainForm &f = makeForm();
    TAboutForm *about = f.help().aboutForm();
    QSignalSpy help(about, &TAboutForm::helpRequested);
    QSignalSpy mail(about, &TAboutForm::supportRequested);
    QSignalSpy web(about, &TAboutForm::homepageRequested);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    QTest::keyClick(about, Qt::Key_F11);
    QTest::mouseClick(about->findChild<QWidget *>("btnMail"), Qt::LeftButton);
    QTest::mouseClick(about->findChild<QWidget *>("btnWeb"), Qt::LeftButton);
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(mail.size(), 1);
    EXPECT_EQ(web.size(), 1);
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    TQmBrowseWeb::setOpener({});
}
