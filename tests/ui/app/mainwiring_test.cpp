// The editing windows inside the main window: the commands reach them and
// what they change reaches the window.
#include "ui/app/fixture.h"

#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "core/app/opencalendar.h"
#include "ui/app/gridpresenter.h"
#include "ui/controls/qmstripelistbox.h"
#include "ui/dialogs/colorpickbutton.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/noteediting.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/store/taskstab.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using EditingWiringTest = MainFormTest;

// Runs `act` once the next modal dialog has started.
void whenModal(std::function<void()> act)
{
    QTimer::singleShot(0, [act] { act(); });
}

// NewNote opens the note editor for the selected day, 4 March 2008. The test expects the editor to
// start at 09:00 on that day, and saving puts exactly one entry into that day's bucket.
TEST_F(EditingWiringTest, NewNoteCommandStoresTheNoteAndShowsItInTheGrid)
{
    TMainForm &f = makeForm();
    f.calendar().days().SelectDate(EncodeDate(2008, 3, 4));
    // The runner takes the place of showing the editor modally and runs inside trigger(). So by
    // the time trigger() returns, the note is already saved, and its return value,
    // editor.result(), stands for the dialog's outcome.
    f.editing()->noteEditing()->setRunner([](TNotesDetailsForm &editor) {
        editor.show();
        EXPECT_EQ(editor.Content().start, EncodeDateTime(2008, 3, 4, 9, 0));
        editor.findChild<QLineEdit *>("edSubject")->setText("Dentist");
        QTest::mouseClick(editor.findChild<QPushButton *>("btnSave"), Qt::LeftButton);
        return editor.result();
    });
    f.actions().NewNote->trigger();
    // DayBucket can give null for the day, so the pointer is checked before count() is read from
    // it.
    const auto *entries = f.calendar().calendarData()->DayBucket(EncodeDate(2008, 3, 4));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count(), 1);
}

TEST_F(EditingWiringTest, TasksTabFollowsTheTabAndTheCommands)
{
    TMainForm &f = makeForm();
    f.show();
    TTasksTab *tab = f.editing()->tasksTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->parentWidget(), f.view().tasksPage());
    // NewTask switches the pages to the tasks page. The layer box then shows "Primary", the only
    // layer the fresh calendar has.
    f.actions().NewTask->trigger();
    EXPECT_EQ(f.view().pages()->currentWidget(), f.view().tasksPage());
    EXPECT_EQ(tab->layerBox()->currentText(), "Primary");
    // Typing into the add line and pressing Return stores the task. The stored text carries the
    // layer name in angle brackets before the typed text, giving "<Primary> Buy milk".
    QTest::keyClicks(tab->addLine(), "Buy milk");
    QTest::keyClick(tab->addLine(), Qt::Key_Return);
    ASSERT_EQ(f.calendar().tasks()->count(), 1);
    EXPECT_EQ(f.calendar().tasks()->items()[0].text, "<Primary> Buy milk");

    // SetTaskAsDone is enabled only once the list has a selection, so the row is selected before
    // the action is checked and triggered.
    tab->list()->selectAll();
    EXPECT_TRUE(f.actions().SetTaskAsDone->isEnabled());
    f.actions().SetTaskAsDone->trigger();
    EXPECT_TRUE(f.calendar().tasks()->items()[0].done);

    // Typed but not added text goes when another tab is shown.
    QTest::keyClicks(tab->addLine(), "half");
    // Index 0 is a page other than the tasks page, so this leaves the tasks tab and clears the
    // half-typed text.
    f.view().pages()->setCurrentIndex(0);
    EXPECT_TRUE(tab->addLine()->text().isEmpty());
}

TEST_F(EditingWiringTest, LayersCommandRefreshesTheTaskTab)
{
    TMainForm &f = makeForm();
    f.show();
    f.view().pages()->setCurrentWidget(f.view().tasksPage());
    // The name dialog is never shown: the runner fills in "Work", presses OK and reports whether
    // the dialog was accepted.
    f.editing()->layersForm()->setNameDialogRunner([](TLayerNameForm &names) {
        names.edit()->setText("Work");
        names.btnOkClick();
        return names.result() == QDialog::Accepted;
    });
    // Both clicks run inside the layers dialog's modal loop, so whenModal must be called before
    // Layers is triggered.
    whenModal([&f] {
        QTest::mouseClick(f.editing()->layersForm()->findChild<QPushButton *>("btnAddLayer"), Qt::LeftButton);
        QTest::mouseClick(f.editing()->layersForm()->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    f.actions().Layers->trigger();
    EXPECT_NE(f.calendar().layers()->LayerIdByName("Work"), 0);
    // The box holds two layers, "Primary" and the new "Work", which shows that closing the layers
    // dialog refilled the task tab.
    EXPECT_EQ(f.editing()->tasksTab()->layerBox()->count(), 2);
}

// The tray's Refresh reloads what others may have changed: the task tab
// gets the layers anew with its first one chosen, its prompt, and the tasks.
TEST_F(EditingWiringTest, RefreshReloadsTheTaskTab)
{
    TMainForm &f = makeForm();
    f.show();
    f.view().pages()->setCurrentWidget(f.view().tasksPage());
    TTasksTab *tab = f.editing()->tasksTab();
    ASSERT_EQ(tab->layerBox()->count(), 1);
    tab->addLine()->setText("half typed");

    // Changed behind the window's back.
    f.calendar().layers()->AddLayer("Work");
    // A second TaskList on the same database connection writes a task without the window knowing.
    // The zero row count that follows shows the tab does not pick this up by itself.
    TaskList other(f.calendar().database().connection(), *f.calendar().layers(), prompt, clock);
    other.AddTask("Buy milk", "Work");
    ASSERT_EQ(tab->list()->model()->rowCount(), 0);

    f.actions().Refresh->trigger();
    EXPECT_EQ(tab->layerBox()->count(), 2);
    EXPECT_EQ(tab->layerBox()->currentIndex(), 0);
    EXPECT_TRUE(tab->addLine()->text().isEmpty());
    EXPECT_EQ(tab->addLine()->placeholderText(), TTasksTab::AddLinePrompt());
    EXPECT_EQ(tab->list()->model()->rowCount(), 1);
}

TEST_F(EditingWiringTest, SettingsOkAppliesAndWritesEverything)
{
    // 900 seconds is shown in the dialog as "15 minutes" (900 / 60). The layers form already holds
    // the value before any dialog opens.
    settings.WriteInteger("OTLRefreshTime", 900);
    TMainForm &f = makeForm();
    EXPECT_EQ(f.editing()->layersForm()->outlookRefreshSeconds(), 900);
    whenModal([&f] {
        TSettingsForm *s = f.editing()->settingsForm();
        EXPECT_EQ(s->findChild<QComboBox *>("cmbRefreshOtlData")->currentText(), "15 minutes");
        // The test expects the third entry to mean 1800 seconds, both in the layers form and in
        // the stored setting.
        s->findChild<QComboBox *>("cmbRefreshOtlData")->setCurrentIndex(2);
        s->colorButton(CalSelectedBackColor)->pickColor(QColor(0, 128, 0));
        QTest::mouseClick(s->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    f.actions().Settings->trigger();
    EXPECT_EQ(f.editing()->layersForm()->outlookRefreshSeconds(), 1800);
    EXPECT_EQ(settings.ReadInteger("OTLRefreshTime", 0), 1800);
    EXPECT_EQ(f.gridPresenter().colorScheme().GetQColor(CalSelectedBackColor), QColor(0, 128, 0));
    // The colour is stored as an integer, with green 128 (0x80) in the middle byte of 0x008000.
    EXPECT_EQ(settings.ReadInteger("CalSelectedBackColor", 0), 0x008000);

    // Cancel leaves the window's colours as they were.
    whenModal([&f] {
        TSettingsForm *s = f.editing()->settingsForm();
        s->colorButton(CalSelectedBackColor)->pickColor(QColor(255, 0, 0));
        // Apply comes before Cancel, so the check below shows that Cancel also takes back what
        // Apply had pushed to the grid.
        QTest::mouseClick(s->findChild<QPushButton *>("btnApply"), Qt::LeftButton);
        QTest::mouseClick(s->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    f.actions().Settings->trigger();
    EXPECT_EQ(f.gridPresenter().colorScheme().GetQColor(CalSelectedBackColor), QColor(0, 128, 0));
}

} // namespace
