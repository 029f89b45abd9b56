/*
 * Tests the Tasks tab as the user drives it, over a calendar opened on a test database that the
 * helpers write through a connection of their own. The fixture adds a "Work" layer beside the
 * primary one and groups the list by layer. It creates every command action as a child of the host
 * window, then builds the tab in that window and hands it the actions. open() shows the window and
 * activates the tab. Helpers render the list as text, select rows, press keys on the list and
 * sample a row's colour from a grab. Questions the test does not script are answered yes.
 */
#include "core/app/opencalendar.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/controls/qmstripelistbox.h"
#include "ui/dialogs/edittaskform.h"
#include "ui/store/taskstab.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class TasksTabTest : public ::testing::Test
{
protected:
    TasksTabTest()
    {
        // The layer list is reloaded after the helper adds "Work", so the calendar knows the new
        // layer.
        primary = store.primaryId();
        work = store.addLayer("Work");
        layers.LoadLayerList();
        // Grouping makes rows come in layer blocks, Primary before Work, whatever order the tasks
        // were added in.
        tasks.SetGroupTasksByLayer(true);
        // The tab enables and disables these actions, so each must exist, and as children of the
        // window they are deleted with it.
        for (QAction **a : {&commands.editTask, &commands.setTaskAsDone, &commands.moveTaskTop, &commands.moveTaskUp,
                            &commands.moveTaskDown, &commands.moveTaskBottom, &commands.deleteTask,
                            &commands.deleteAllTasks})
            *a = new QAction(&window);
        tab = new TTasksTab(calendar, &window);
        tab->setCommands(commands);
        tab->resize(400, 300);
        window.resize(400, 300);
    }

    void open()
    {
        window.show();
        tab->Activate();
    }
    QStringList shown() const
    {
        QStringList out;
        // Each item's text with "*" when done and "[s]" when selected; for example, a done,
        // selected A in Primary reads "<Primary> A*[s]".
        for (const TTaskItem &item : tasks.items())
            out << item.text + (item.done ? "*" : "") + (item.selected ? "[s]" : "");
        return out;
    }
    void select(std::initializer_list<int> rows)
    {
        tab->list()->clearSelection();
        for (int row : rows)
            tab->list()->selectionModel()->select(tab->list()->model()->index(row, 0), QItemSelectionModel::Select);
        // The current index moves to the first listed row without changing the selection.
        if (rows.size() > 0)
            tab->list()->selectionModel()->setCurrentIndex(tab->list()->model()->index(*rows.begin(), 0),
                                                           QItemSelectionModel::NoUpdate);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(tab->list(), Qt::Key(k), mods); }
    QColor rowColor(int row)
    {
        // The viewport is grabbed and sampled two pixels in from the row's right edge, at its
        // vertical middle.
        const QImage image = tab->list()->viewport()->grab().toImage();
        const QRect rect = tab->list()->visualRect(tab->list()->model()->index(row, 0));
        return image.pixelColor(rect.right() - 2, rect.center().y());
    }

    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{EncodeDateTime(2024, 5, 10, 12, 0)};
    // The calendar on its own connection to the file the helpers write.
    TOpenCalendar calendar{clock, prompt};
    // Open runs here, before `layers` and `tasks` below are bound to the calendar's lists, because
    // members are set up in declaration order.
    bool opened = bool(calendar.Open(store.folder(), QString()));
    TLayerList &layers = *calendar.layers();
    TaskList &tasks = *calendar.tasks();
    QWidget window;
    TTasksTab::Commands commands;
    // The tab has the window as its parent, which owns it.
    TTasksTab *tab = nullptr;
    int primary = 0;
    int work = 0;
};

TEST_F(TasksTabTest, AddingTasks)
{
    // Call goes into Work first, yet Write in Primary is listed first once grouped.
    store.addTask("Call", work, 0);
    store.addTask("Write", primary, 0);
    open();
    EXPECT_EQ(tab->layerBox()->currentText(), "Primary");
    EXPECT_EQ(tab->addLine()->placeholderText(), "<Click here to add a new Task>");
    EXPECT_FALSE(tab->addButton()->isEnabled());

    tab->addLine()->setFocus();
    // Spaces alone keep the add button off, and Return on them adds nothing.
    QTest::keyClicks(tab->addLine(), "   ");
    EXPECT_FALSE(tab->addButton()->isEnabled());
    QTest::keyClick(tab->addLine(), Qt::Key_Return);
    EXPECT_EQ(tasks.count(), 2) << "blanks add nothing";

    tab->addLine()->clear();
    QTest::keyClicks(tab->addLine(), "Buy milk");
    EXPECT_TRUE(tab->addButton()->isEnabled());
    // The layer box decides the new task's layer, and the task goes to the end of the Work block.
    tab->layerBox()->setCurrentText("Work");
    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{"<Primary> Write", "<Work> Call", "<Work> Buy milk"}));
    EXPECT_TRUE(tab->addLine()->text().isEmpty());
    EXPECT_FALSE(tab->addButton()->isEnabled());

    QTest::keyClicks(tab->addLine(), "Post letter");
    QTest::keyClick(tab->addLine(), Qt::Key_Return);
    EXPECT_EQ(shown().last(), "<Work> Post letter");

    // Leaving the tab drops what was typed but not added.
    QTest::keyClicks(tab->addLine(), "half");
    tab->Deactivate();
    EXPECT_TRUE(tab->addLine()->text().isEmpty());
}

// A task the file refuses (full disk, a lock that did not clear) stays in
// the add line, and the user is told why.
TEST_F(TasksTabTest, TaskThatCannotBeStoredKeepsItsTextAndSaysWhy)
{
    open();
    // A TEMP trigger exists only on the connection that made it, here the calendar's own, and it
    // aborts every insert into TASKS with the full-disk text.
    ASSERT_TRUE(calendar.database().connection().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON TASKS "
                                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    tab->addLine()->setFocus();
    QTest::keyClicks(tab->addLine(), "Call the bank");
    QTest::keyClick(tab->addLine(), Qt::Key_Return);
    EXPECT_EQ(tasks.count(), 0);
    EXPECT_EQ(tab->addLine()->text(), "Call the bank");
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains("database or disk is full")) << prompt.messages[0].toStdString();

    // With the trigger gone, Return on the kept text adds the task and clears the line.
    ASSERT_TRUE(calendar.database().connection().exec("DROP TRIGGER refuse"));
    QTest::keyClick(tab->addLine(), Qt::Key_Return);
    EXPECT_EQ(shown(), QStringList{"<Primary> Call the bank"});
    EXPECT_TRUE(tab->addLine()->text().isEmpty());
}

TEST_F(TasksTabTest, DoneMarksAndDrawing)
{
    store.addTask("A", primary, 0, true);
    store.addTask("B", primary, 1);
    store.addTask("C", primary, 2);
    open();
    // With A done and B not, the first call marks both done and the second marks both undone, and
    // the database then holds no done task.
    select({0, 1});
    tab->SetTaskAsDone();
    EXPECT_EQ(shown(), (QStringList{"<Primary> A*[s]", "<Primary> B*[s]", "<Primary> C"}));
    tab->SetTaskAsDone();
    EXPECT_EQ(shown(), (QStringList{"<Primary> A[s]", "<Primary> B[s]", "<Primary> C"}));
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM TASKS WHERE Done = 'True'").toInt(), 0);

    TSLVColorScheme scheme;
    scheme.SetColor(TabTasksBackColor1, ColorValueOf(QColor(250, 250, 200)));
    scheme.SetColor(TabTasksBackColor2, ColorValueOf(QColor(200, 250, 250)));
    scheme.SetColor(TabHighTaskBackColor, ColorValueOf(QColor(20, 20, 120)));
    // Row 1 shows the second back colour and row 2 the first, while the selected row 0 shows the
    // highlight colour.
    tab->ApplyColors(scheme);
    select({0});
    EXPECT_EQ(rowColor(0), QColor(20, 20, 120));
    EXPECT_EQ(rowColor(1), QColor(200, 250, 250));
    EXPECT_EQ(rowColor(2), QColor(250, 250, 200));
}

TEST_F(TasksTabTest, MovesKeepTheSelectionAndTheBlocks)
{
    store.addTask("A", primary, 0);
    store.addTask("B", primary, 1);
    store.addTask("C", work, 0);
    store.addTask("D", work, 1);
    open();
    // B ends the Primary block and C starts the Work block, and each moves only within its own
    // layer, so C, already first, stays put.
    select({1, 2});
    tab->MoveTaskUp();
    EXPECT_EQ(shown(), (QStringList{"<Primary> B[s]", "<Primary> A", "<Work> C[s]", "<Work> D"}));
    const auto rows = tab->list()->selectionModel()->selectedRows();
    EXPECT_EQ(rows.size(), 2);
    // Moving to the bottom sends each selected task to the end of its own block.
    tab->MoveTaskBottom();
    EXPECT_EQ(shown(), (QStringList{"<Primary> A", "<Primary> B[s]", "<Work> D", "<Work> C[s]"}));
}

TEST_F(TasksTabTest, KeysAndTheEditDialog)
{
    store.addTask("A", primary, 0);
    store.addTask("B", primary, 1);
    open();
    tab->list()->setFocus();
    // Ctrl+A on the list selects every task.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tasks.selectedRows().size(), 2u);

    int edits = 0;
    // The runner stands in for running the dialog: it shows the form, edits the name and layer,
    // presses OK and returns the result.
    tab->setEditRunner([&](TEditTaskForm &form) {
        ++edits;
        form.show();
        EXPECT_EQ(form.taskText(), "A");
        EXPECT_EQ(form.comboLayer()->currentText(), "Primary");
        form.editTaskName()->setText("A, changed");
        form.comboLayer()->setCurrentText("Work");
        QTest::mouseClick(form.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        return form.result();
    });
    // Return edits A, the current row, and once moved to Work it is listed after the Primary
    // block.
    key(Qt::Key_Return);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(shown(), (QStringList{"<Primary> B", "<Work> A, changed"}));

    select({0});
    // The scripted no keeps both tasks, and the next, unscripted question gets the fixture's yes.
    prompt.answer(false);
    key(Qt::Key_Delete);
    EXPECT_EQ(tasks.count(), 2);
    EXPECT_EQ(prompt.questions.last(), "Deleting task|Are you sure you want to delete this task?");
    select({0, 1});
    key(Qt::Key_Delete);
    // The title and text turn plural when more than one task is selected.
    EXPECT_EQ(prompt.questions.last(), "Deleting tasks|Are you sure you want to delete selected tasks?");
    EXPECT_EQ(tasks.count(), 0);
    EXPECT_FALSE(commands.deleteAllTasks->isEnabled());
}

TEST_F(TasksTabTest, OutlookTasksCanOnlyBeMoved)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    layers.LoadLayerList();
    store.addTask("mine", primary, 0);
    store.addTask("theirs", outlook, 0);
    open();
    EXPECT_EQ(tab->layerBox()->count(), 2) << "no [OUTLOOK] in the layer box";
    ASSERT_EQ(tasks.count(), 2);
    // The Outlook task's row is looked up rather than assumed, since it depends on the order of
    // the layers.
    const int theirs = tasks.items()[0].layerId == outlook ? 0 : 1;
    select({theirs});
    EXPECT_FALSE(commands.editTask->isEnabled());
    EXPECT_FALSE(commands.setTaskAsDone->isEnabled());
    EXPECT_FALSE(commands.deleteTask->isEnabled());
    EXPECT_TRUE(commands.moveTaskUp->isEnabled());
    EXPECT_TRUE(commands.deleteAllTasks->isEnabled());
    // Called directly even though its action is off: it refuses with a message and deletes
    // nothing.
    tab->DeleteTask();
    EXPECT_EQ(prompt.messages.last(),
              "Deleting Outlook Tasks|It is not possible to delete Outlook Tasks.\nYou can only remove or hide "
              "them by removing or hiding Outlook Layer from Layers Dialog.");
    EXPECT_EQ(tasks.count(), 2);

    // Delete All removes only the user's task and keeps the Outlook one.
    tab->DeleteAllTasks();
    ASSERT_EQ(tasks.count(), 1);
    EXPECT_EQ(tasks.items()[0].layerId, outlook);
}

TEST_F(TasksTabTest, ToolbarAndPopupMenu)
{
    open();
    const QStringList hints = [&] {
        QStringList out;
        for (QAction *a : tab->toolBar()->actions())
            out << (a->isSeparator() ? "|" : a->toolTip());
        return out;
    }();
    EXPECT_EQ(hints, (QStringList{"Edit Task", "Done/Undone", "|", "Move to Top", "Move Up", "Move Down",
                                  "Move to Bottom", "|", "Delete Task(s)", "Delete All Tasks"}));
    // With an empty list, nothing can be moved or deleted.
    EXPECT_FALSE(commands.moveTaskUp->isEnabled());
    EXPECT_FALSE(commands.deleteAllTasks->isEnabled());
}

} // namespace

// A change written elsewhere (an import on its worker, a pass of the external
// layer) reaches the list through the calendar's announcement alone.
TEST_F(TasksTabTest, ListFollowsAChangeAnnouncedByTheCalendar)
{
    store.addTask("Call", primary, 0);
    open();
    ASSERT_EQ(shown(), QStringList{"<Primary> Call"});
    // Text left in the add line checks that a refresh keeps it.
    QTest::keyClicks(tab->addLine(), "typed");

    TCalendarChange imported;
    // The helper writes through its own connection, so the tab learns of the two tasks only from
    // the announcement carrying their ids.
    imported.tasks.added = {store.addTask("Imported", work, 0), store.addTask("Also imported", work, 1)};
    EXPECT_EQ(tab->list()->model()->rowCount(), 1) << "nothing shown before the announcement";
    calendar.Announce(imported);
    EXPECT_EQ(shown(), (QStringList{"<Primary> Call", "<Work> Imported", "<Work> Also imported"}));
    EXPECT_EQ(tab->list()->model()->rowCount(), 3);
    EXPECT_EQ(tab->addLine()->text(), "typed") << "what was typed is kept";

    // A renamed layer: the layer box and the lines follow.
    ASSERT_TRUE(layers.RenameLayerById(work, "Office"));
    TCalendarChange renamed;
    renamed.layers.changed = {work};
    calendar.Announce(renamed);
    EXPECT_EQ(shown().last(), "<Office> Also imported");
    EXPECT_GE(tab->layerBox()->findText("Office"), 0);
}
