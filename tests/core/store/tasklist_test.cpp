/*
 * Exercises TaskList over a StoreTestDb that starts with the primary layer and a "Work" layer.
 * Each test seeds TASKS rows through store.addTask, calls load(), then drives TaskList commands.
 * It compares both the visible list (texts(), selectedTexts()) and the stored No column
 * (storedOrder(), no()), so the view and the file must agree. A FixedClock pins the start stamp of
 * new tasks, and a ScriptedPrompt records messages and questions and answers yes to unscripted
 * ones.
 */
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <sqlite3.h>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

class TaskListTest : public ::testing::Test
{
protected:
    TaskListTest()
    {
        primary = store.primaryId();
        work = store.addLayer("Work");
    }

    // Layers are loaded before the refresh: the list leaves out tasks of hidden layers and
    // prefixes each text with its layer's name.
    void load()
    {
        layers.LoadLayerList();
        tasks.RefreshTaskList();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const TTaskItem &i : tasks.items())
            out << i.subject;
        return out;
    }

    // Turns subjects into visible row indexes; a subject that is not shown gives -1 from indexOf,
    // so every name passed must be in the list.
    void select(std::initializer_list<QString> subjects)
    {
        std::vector<int> rows;
        for (const QString &s : subjects)
            rows.push_back(static_cast<int>(texts().indexOf(s)));
        tasks.setSelection(rows);
    }

    QStringList selectedTexts() const
    {
        QStringList out;
        for (int row : tasks.selectedRows())
            out << tasks.items()[static_cast<size_t>(row)].subject;
        return out;
    }

    // Subjects in stored order (No, then ID).
    QStringList storedOrder()
    {
        QStringList out;
        SqliteStatement q = store.db().prepare("SELECT Subject FROM TASKS ORDER BY No, ID");
        while (q.step() == SqliteStatement::Step::Row)
            out << q.columnText(0);
        return out;
    }

    int no(const QString &subject)
    {
        return store.scalar("SELECT No FROM TASKS WHERE Subject = ?", {subject}).toInt();
    }

    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{EncodeDateTime(2010, 6, 1, 12, 0)};
    TLayerList layers{store.db()};
    TaskList tasks{store.db(), layers, prompt, clock};
    int primary = 0;
    int work = 0;
};

} // namespace

TEST_F(TaskListTest, AddingTasks)
{
    store.addTask("A", primary, 0);
    store.addTask("C", work, 0);
    load();
    // A blank subject adds nothing and returns 0 instead of an id.
    EXPECT_EQ(tasks.AddTask("   ", "Work"), 0);
    EXPECT_EQ(store.count("TASKS"), 2);

    const int id = tasks.AddTask("Buy milk", "Work");
    ASSERT_GT(id, 0);
    EXPECT_EQ(texts(), (QStringList{"A", "C", "Buy milk"}));
    EXPECT_EQ(tasks.items().back().text, "<Work> Buy milk");
    // Two tasks exist, both at No 0, so the new one gets 3, as the rule checked in
    // TheNextTaskNumberComesAfterEveryTask gives.
    EXPECT_EQ(store.scalar("SELECT No FROM TASKS WHERE ID = ?", {id}).toInt(), 3);
    EXPECT_EQ(store.scalar("SELECT Done FROM TASKS WHERE ID = ?", {id}).toString(), "False");
    EXPECT_EQ(store.scalar("SELECT StartDateTime FROM TASKS WHERE ID = ?", {id}).toString(),
              "2010-06-01 12:00:00.000");
    // 38 characters is the length of a braced GUID: 32 hex digits, four dashes and two braces.
    EXPECT_EQ(store.scalar("SELECT GUID FROM TASKS WHERE ID = ?", {id}).toString().size(), 38);

    // With grouping on, tasks sort by layer with Primary first, and an empty layer name puts the
    // new task in Primary, so it lands after "A" and before "C"; its quotes and semicolon are kept
    // as text.
    tasks.SetGroupTasksByLayer(true);
    tasks.AddTask("Call 'Bob'; DROP TABLE TASKS", "");
    EXPECT_EQ(texts(), (QStringList{"A", "Call 'Bob'; DROP TABLE TASKS", "C", "Buy milk"}));
    EXPECT_EQ(tasks.items()[1].text, "<Primary> Call 'Bob'; DROP TABLE TASKS");
    EXPECT_EQ(tasks.AddTask(QString(300, 'x'), "Work") > 0, true);
    EXPECT_EQ(tasks.items().back().subject.size(), 255);
}

TEST_F(TaskListTest, HiddenLayersAreLeftOut)
{
    const int hidden = store.addLayer("Hidden", false);
    store.addTask("shown", primary, 0);
    store.addTask("not shown", hidden, 1);
    load();
    EXPECT_EQ(texts(), QStringList{"shown"});
    tasks.SetGroupTasksByLayer(true);
    EXPECT_EQ(texts(), QStringList{"shown"});
}

TEST_F(TaskListTest, DoneToggle)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    store.addTask("open", primary, 0);
    store.addTask("finished", primary, 1, true);
    store.addTask("synced", outlook, 2);
    load();
    select({"open", "finished", "synced"});
    // "finished" was already done and stays done, so the first call marks every editable selected
    // task done rather than flipping each one, and the protected layer's task stays open. The
    // second call, with both editable tasks done, clears them.
    tasks.SetTaskAsDone();
    EXPECT_TRUE(tasks.items()[0].done);
    EXPECT_TRUE(tasks.items()[1].done);
    EXPECT_FALSE(tasks.items()[2].done);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM TASKS WHERE Done = 'True'").toInt(), 2);
    EXPECT_EQ(selectedTexts(), (QStringList{"open", "finished", "synced"}));
    tasks.SetTaskAsDone();
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM TASKS WHERE Done = 'True'").toInt(), 0);
}

TEST_F(TaskListTest, MovesWithoutGrouping)
{
    for (const char *s : {"A", "B", "C", "D", "E"})
        store.addTask(s, primary, static_cast<int>(store.count("TASKS")));
    load();
    // A selected run already at the edge it moves toward stays put; in a scattered selection each
    // task passes its unselected neighbour, so C, E moving up gives A C B E D.
    struct Case { const char *what; std::vector<QString> selected; void (TaskList::*move)(); QStringList order; };
    const Case cases[] = {
        {"top", {"B", "D"}, &TaskList::MoveTaskTop, {"B", "D", "A", "C", "E"}},
        {"bottom", {"B", "D"}, &TaskList::MoveTaskBottom, {"A", "C", "E", "B", "D"}},
        {"up, run at the top stays", {"A", "B", "D"}, &TaskList::MoveTaskUp, {"A", "B", "D", "C", "E"}},
        {"down, run at the bottom stays", {"B", "D", "E"}, &TaskList::MoveTaskDown, {"A", "C", "B", "D", "E"}},
        {"up, scattered", {"C", "E"}, &TaskList::MoveTaskUp, {"A", "C", "B", "E", "D"}},
    };
    for (const Case &c : cases) {
        // Start every case from A..E.
        int k = 0;
        // Renumbers A..E to No 0..4 and refreshes, undoing the previous case's move.
        for (const char *s : {"A", "B", "C", "D", "E"})
            store.scalar("UPDATE TASKS SET No = ? WHERE Subject = ?", {k++, QString(s)});
        tasks.RefreshTaskList();
        std::vector<int> rows;
        for (const QString &s : c.selected)
            rows.push_back(static_cast<int>(texts().indexOf(s)));
        tasks.setSelection(rows);
        (tasks.*c.move)();
        EXPECT_EQ(texts(), c.order) << c.what;
        EXPECT_EQ(storedOrder(), c.order) << c.what;
        QStringList stillSelected = selectedTexts();
        stillSelected.sort();
        QStringList expectedSelected;
        for (const QString &s : c.selected)
            expectedSelected << s;
        EXPECT_EQ(stillSelected, expectedSelected) << c.what;
        // The move rewrites No as the visible position, 0 to 4, not just the relative order.
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(no(c.order[i]), i) << c.what;
    }
}

TEST_F(TaskListTest, GroupedMovesStayInTheirBlock)
{
    const int hidden = store.addLayer("Hidden", false);
    store.addTask("A", primary, 0);
    store.addTask("B", primary, 1);
    store.addTask("C", work, 0);
    store.addTask("D", work, 1);
    store.addTask("H", hidden, 7);
    layers.LoadLayerList();
    tasks.SetGroupTasksByLayer(true);
    EXPECT_EQ(texts(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(no("H"), 0); // renumbered by layer when grouping came on

    select({"B", "C"});
    // B moves above A within Primary, but C, already first in Work, does not cross into Primary;
    // numbers restart per layer, so B and C both end at 0.
    tasks.MoveTaskUp();
    EXPECT_EQ(texts(), (QStringList{"B", "A", "C", "D"}));
    EXPECT_EQ(no("B"), 0);
    EXPECT_EQ(no("A"), 1);
    EXPECT_EQ(no("C"), 0);
    store.scalar("UPDATE TASKS SET No = 9 WHERE Subject = 'H'");
    select({"A", "C"});
    // A, already last in Primary, stays; C moves below D. The move does not touch the hidden
    // task's No, set to 9 just before.
    tasks.MoveTaskDown();
    EXPECT_EQ(texts(), (QStringList{"B", "A", "D", "C"}));
    EXPECT_EQ(no("H"), 9); // hidden layers keep theirs
    select({"A", "C"});
    tasks.MoveTaskTop();
    EXPECT_EQ(texts(), (QStringList{"A", "B", "C", "D"}));
    select({"A", "C"});
    tasks.MoveTaskBottom();
    EXPECT_EQ(texts(), (QStringList{"B", "A", "D", "C"}));

    // Switching grouping off keeps the order the user sees.
    tasks.SetGroupTasksByLayer(false);
    EXPECT_EQ(texts(), (QStringList{"B", "A", "D", "C"}));
    select({"D"});
    tasks.MoveTaskTop();
    EXPECT_EQ(texts(), (QStringList{"D", "B", "A", "C"}));
    EXPECT_EQ(no("H"), 4); // after the list's last task
}

TEST_F(TaskListTest, OutlookTasksAreProtected)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    const int hidden = store.addLayer("Hidden", false);
    store.addTask("mine", primary, 0);
    store.addTask("synced 1", outlook, 1);
    store.addTask("synced 2", outlook, 2);
    store.addTask("hidden", hidden, 3);
    load();

    // With nothing selected only the third command is enabled; selecting only protected tasks
    // enables the second too, and adding an editable task enables all three.
    EXPECT_EQ(tasks.EnableTasksToolBtns(), (TaskList::CommandStates{false, false, true}));
    select({"synced 1", "synced 2"});
    EXPECT_EQ(tasks.EnableTasksToolBtns(), (TaskList::CommandStates{false, true, true}));
    EXPECT_FALSE(tasks.EditTaskTarget().has_value());
    // Deleting only protected tasks is refused with a message and no question, and no row goes.
    EXPECT_FALSE(tasks.DeleteTask());
    EXPECT_EQ(prompt.messages.last(),
              "Deleting Outlook Tasks|It is not possible to delete Outlook Tasks.\nYou can only remove or hide "
              "them by removing or hiding Outlook Layer from Layers Dialog.");
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(store.count("TASKS"), 4);

    // Mixed: one question for several, only the editable task goes.
    select({"mine", "synced 1"});
    EXPECT_EQ(tasks.EnableTasksToolBtns(), (TaskList::CommandStates{true, true, true}));
    // The first answer is no, so nothing is deleted; the second call gets the unscripted yes and
    // removes only "mine", asking one plural question for both.
    prompt.answer(false);
    EXPECT_FALSE(tasks.DeleteTask());
    EXPECT_EQ(prompt.questions.last(), "Deleting tasks|Are you sure you want to delete selected tasks?");
    EXPECT_TRUE(tasks.DeleteTask());
    EXPECT_EQ(texts(), (QStringList{"synced 1", "synced 2"}));

    // Delete-all also removes the hidden layer's task, which the list never showed, but keeps both
    // protected tasks.
    EXPECT_TRUE(tasks.DeleteAllTasks());
    EXPECT_EQ(prompt.questions.last(), "Deleting tasks|Are you sure you want to delete all tasks?");
    EXPECT_EQ(store.count("TASKS"), 2); // hidden layer's task gone, Outlook tasks kept
    EXPECT_EQ(texts(), (QStringList{"synced 1", "synced 2"}));
}

TEST_F(TaskListTest, ANewTaskGoesAfterEveryOtherAlsoAfterDeletions)
{
    load();
    for (const char *subject : {"A", "B", "C", "D"})
        tasks.AddTask(subject, "");
    // AddTask numbered A to D as 1 to 4. After three deletions one task is left and the highest No
    // is 4, so E gets 5; a number taken from the count alone (2) would sort E before D.
    ASSERT_TRUE(store.db().exec("DELETE FROM TASKS WHERE Subject IN ('A', 'B', 'C')"));
    tasks.RefreshTaskList();
    tasks.AddTask("E", "");
    EXPECT_EQ(texts(), (QStringList{"D", "E"}));
    EXPECT_EQ(storedOrder(), (QStringList{"D", "E"}));
    EXPECT_GT(no("E"), no("D"));
}

// The import and the external calendar write through the window's connection
// from their own threads: a new task's id is its own row's, whatever they
// insert meanwhile.
TEST_F(TaskListTest, ANewTaskKnowsItsOwnIdWhileAnotherThreadInserts)
{
    load();
    // BUSY starts at id 1000000, so the other thread's rows get ids far above any task's. An
    // AddTask that read the shared connection's last inserted id after such an insert would return
    // an id that no task has, and the subject check would catch it.
    ASSERT_TRUE(store.db().exec("CREATE TABLE BUSY ( ID INTEGER PRIMARY KEY, V )"));
    ASSERT_TRUE(store.db().exec("INSERT INTO BUSY ( ID, V ) VALUES ( 1000000, 0 )"));
    std::atomic<bool> stop{false};
    std::thread other([&] {
        SqliteStatement q = store.db().prepare("INSERT INTO BUSY ( V ) VALUES ( 1 )");
        while (!stop) {
            q.exec();
            q.reset();
        }
    });
    QStringList wrong;
    // 300 adds give the other thread's loop many chances to insert between a task's insert and the
    // reading of its id.
    for (int i = 0; i < 300; ++i) {
        const QString subject = QStringLiteral("task %1").arg(i);
        const int id = tasks.AddTask(subject, "");
        if (store.scalar("SELECT Subject FROM TASKS WHERE ID = ?", {id}).toString() != subject)
            wrong << QStringLiteral("%1 got id %2").arg(subject).arg(id);
    }
    // Stopped and joined before checking, so the thread no longer uses the connection when the
    // fixture is torn down.
    stop = true;
    other.join();
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(", "));
}

TEST_F(TaskListTest, DeletingOneTaskAsksAboutThisTask)
{
    store.addTask("one", primary, 0);
    store.addTask("two", primary, 1);
    load();
    EXPECT_FALSE(tasks.DeleteTask()); // nothing selected
    select({"two"});
    // With one task selected the question uses the singular wording, and delete-all stays enabled
    // while a task remains.
    EXPECT_TRUE(tasks.DeleteTask());
    EXPECT_EQ(prompt.questions.last(), "Deleting task|Are you sure you want to delete this task?");
    EXPECT_EQ(texts(), QStringList{"one"});
    EXPECT_EQ(tasks.EnableTasksToolBtns().deleteAll, true);
}

TEST_F(TaskListTest, Editing)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    store.addTask("synced", outlook, 0);
    const int id = store.addTask("draft", primary, 1, true);
    load();
    select({"synced", "draft"});
    // The edit target skips the protected task and takes the editable one; it makes that row
    // current and leaves both selected.
    const auto target = tasks.EditTaskTarget();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->id, id);
    EXPECT_EQ(target->subject, "draft");
    EXPECT_EQ(target->layerName, "Primary");
    EXPECT_EQ(tasks.currentRow(), 1);
    EXPECT_EQ(selectedTexts(), (QStringList{"synced", "draft"}));

    // A blank subject is refused; a valid edit moves the task to Work and keeps its Done state and
    // its No.
    EXPECT_FALSE(tasks.ApplyTaskEdit(id, "  ", work));
    EXPECT_TRUE(tasks.ApplyTaskEdit(id, "final text", work));
    EXPECT_EQ(store.scalar("SELECT Layer_ID FROM TASKS WHERE ID = ?", {id}).toInt(), work);
    EXPECT_EQ(store.scalar("SELECT Done FROM TASKS WHERE ID = ?", {id}).toString(), "True");
    EXPECT_EQ(store.scalar("SELECT No FROM TASKS WHERE ID = ?", {id}).toInt(), 1);
    EXPECT_EQ(tasks.items()[1].text, "<Work> final text");
    // Passing layer 0 keeps the task's current layer.
    EXPECT_TRUE(tasks.ApplyTaskEdit(id, "kept layer", 0));
    EXPECT_EQ(store.scalar("SELECT Layer_ID FROM TASKS WHERE ID = ?", {id}).toInt(), work);
    store.scalar("DELETE FROM TASKS WHERE ID = ?", {id});
    EXPECT_FALSE(tasks.ApplyTaskEdit(id, "gone", 0));
}

// The one rule every writer of new tasks takes its number from.
TEST_F(TaskListTest, TheNextTaskNumberComesAfterEveryTask)
{
    // The numbers fit one more than the larger of the task count and the highest No: no tasks give
    // 1, two tasks at 0 give 3, and 0, 0 and 7 give 8.
    EXPECT_EQ(TaskList::NextTaskNumber(store.db()), 1);
    store.addTask("A", primary, 0);
    store.addTask("B", work, 0);
    EXPECT_EQ(TaskList::NextTaskNumber(store.db()), 3) << "grouped numbers restart in every layer";
    store.addTask("C", work, 7);
    EXPECT_EQ(TaskList::NextTaskNumber(store.db()), 8) << "after deletions the highest number counts";
}

// A deletion whose commit the file refuses keeps every task and names none as
// written, so no view drops a task the file still holds.
TEST_F(TaskListTest, ARefusedDeletionKeepsTheTasksAndReportsNone)
{
    store.addTask("one", primary, 0);
    store.addTask("two", primary, 1);
    load();
    // Drains anything already reported, so the check below sees only what the refused deletions
    // report.
    tasks.takeWritten();
    // A commit hook that returns nonzero makes SQLite turn the commit into a rollback, so every
    // write transaction on this connection fails until the hook is removed.
    sqlite3_commit_hook(store.db().handle(), [](void *) { return 1; }, nullptr);
    select({"one"});
    EXPECT_FALSE(tasks.DeleteTask());
    EXPECT_FALSE(tasks.DeleteAllTasks());
    sqlite3_commit_hook(store.db().handle(), nullptr, nullptr);
    EXPECT_TRUE(tasks.takeWritten().isEmpty());
    EXPECT_EQ(store.count("TASKS"), 2);
    EXPECT_EQ(texts(), (QStringList{"one", "two"}));

    select({"two"});
    // With the hook gone, the deletion commits and reports its one task.
    EXPECT_TRUE(tasks.DeleteTask());
    EXPECT_EQ(tasks.takeWritten().size(), 1);
    EXPECT_EQ(texts(), QStringList{"one"});
}
