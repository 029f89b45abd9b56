#pragma once

#include "core/db/sqlitedb.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class Clock;
class TLayerList;
class UserPrompt;

// One line of the task list.
struct TTaskItem
{
    QString text;    // "<" + layer name + "> " + subject
    QString subject;
    int id = 0;
    int layerId = 0;
    bool done = false;
    int no = 0;      // the stored sort key
    bool selected = false;
};

// The task list of the "Tasks" tab: the tasks of the shown layers in their
// stored order, optionally grouped into one block per layer (in layer-list
// order). Moves never take a task out of its block and rewrite the sort keys
// so they equal the positions. Tasks of a read-only layer (the external
// calendar's) can be moved but not edited, marked done or deleted.
//
// Each command records the ids of the tasks whose rows it wrote (added,
// changed or deleted), for whoever announces the change: `takeWritten`.
class TaskList
{
public:
    struct CommandStates
    {
        bool edit = false;       // also "Done/Undone" and "Delete Task(s)"
        bool move = false;       // the four moves
        bool deleteAll = false;
        friend bool operator==(const CommandStates &, const CommandStates &) = default;
    };

    struct EditTarget
    {
        int row = -1;
        int id = 0;
        QString subject; // as stored
        int layerId = 0;
        QString layerName;
    };

    TaskList(SqliteDatabase &db, const TLayerList &layers, UserPrompt &prompt, const Clock &clock);

    bool groupByLayer() const { return m_grouped; }
    // Does nothing when the flag is unchanged; otherwise renumbers the tasks
    // layer by layer, so the new order starts out as the old one, and
    // rebuilds the list.
    void SetGroupTasksByLayer(bool grouped);

    // Rebuilds the list from TASKS; the selection is cleared.
    void RefreshTaskList();

    const std::vector<TTaskItem> &items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    // The task of that row lies in a layer the user does not edit.
    bool isReadOnlyTask(int row) const;

    // The selection the list view shows (multi-selection) and its current row.
    void setSelection(const std::vector<int> &rows);
    void setSelected(int row, bool selected);
    std::vector<int> selectedRows() const;
    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }

    // "Add Task": a task in the named layer ("Primary" when empty) after
    // every other task. Blank text adds nothing. The id of the new task, 0
    // when nothing was added; a failed write is reported through the prompt.
    static bool IsBlankTaskText(const QString &text) { return text.trimmed().isEmpty(); }
    int AddTask(const QString &text, const QString &layerName);
    // The sort key of a task added now, by whatever adds it (the add line,
    // an import, the Outlook layer): after every existing task, also when
    // deletions left gaps below the highest key. Nothing when TASKS cannot
    // be read.
    static std::optional<int> NextTaskNumber(SqliteDatabase &db);

    // "Edit Task": the task to edit (the current one; with several selected,
    // the first that is not an Outlook task becomes current), or nothing.
    std::optional<EditTarget> EditTaskTarget();
    // After the edit dialog's OK: new subject and layer (0 keeps the layer);
    // the sort key and done mark stay. False when the task is gone or the
    // text is blank.
    bool ApplyTaskEdit(int taskId, const QString &text, int layerId);

    // Ctrl+D: marks the selected tasks done, or all undone when they all are
    // done. Outlook tasks are left alone. The order and selection stay.
    void SetTaskAsDone();
    // Asks, then deletes the selected tasks (Outlook tasks stay). False when
    // nothing was deleted.
    bool DeleteTask();
    // Asks, then deletes every task but those of the Outlook layer, hidden
    // layers included.
    bool DeleteAllTasks();

    void MoveTaskUp();
    void MoveTaskDown();
    void MoveTaskTop();
    void MoveTaskBottom();

    CommandStates EnableTasksToolBtns() const;

    // The ids whose rows the last commands wrote, since the last call.
    QList<int> takeWritten() { return std::exchange(m_written, {}); }

private:
    // Deletes the tasks of `ids` in one transaction; false when it failed.
    bool deleteTasks(const std::vector<int> &ids);
    bool sameBlock(const TTaskItem &a, const TTaskItem &b) const;
    void renumber();
    void renumberByLayer(bool grouped);
    void addRows(SqliteStatement &q, bool checkVisible);
    int currentTaskId() const;
    void followCurrent(int taskId);

    SqliteDatabase &m_db;
    const TLayerList &m_layers;
    UserPrompt &m_prompt;
    const Clock &m_clock;
    bool m_grouped = false;
    std::vector<TTaskItem> m_items;
    int m_current = -1;
    QList<int> m_written;
    SqliteStatement m_byLayer;
    SqliteStatement m_all;
    SqliteStatement m_setNo;
};
