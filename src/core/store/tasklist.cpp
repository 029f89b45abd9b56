/*
 * Keeps the task list shown to the user: rows from TASKS for the visible layers, either grouped by
 * layer in layer order or as one list, each row with a selection flag, plus one current row.
 * Additions, edits, done flags and deletions go to the database in a transaction that also
 * journals the change through SyncLinks, so the journal row and the change commit or roll back
 * together. Moves reorder m_items in memory, and renumber then writes the No column to match. The
 * ids of tasks written go into m_written, and RefreshTaskList rebuilds the rows and drops the
 * current row.
 */
#include "core/store/tasklist.h"

#include "core/store/synclinks.h"

#include "core/datetime/datetime.h"
#include "core/datetime/guid.h"
#include "core/datetime/texthelpers.h"
#include "core/db/storedrow.h"
#include "core/store/deletionconfirm.h"
#include "core/store/layerlist.h"
#include "core/store/userprompt.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// The column order is the one addRows reads by index: 0 ID, 1 Subject, 2 Layer_ID, 3 No, 4 Done.
const QString TaskColumns = QStringLiteral("SELECT ID, Subject, Layer_ID, No, Done FROM TASKS");

} // namespace

TaskList::TaskList(SqliteDatabase &db, const TLayerList &layers, UserPrompt &prompt, const Clock &clock)
    : m_db(db), m_layers(layers), m_prompt(prompt), m_clock(clock)
{
}

bool TaskList::isReadOnlyTask(int row) const
{
    // A row out of range counts as not read-only, so callers that index m_items check the range
    // themselves, as EditTaskTarget does.
    return row >= 0 && row < count()
           && !m_layers.Capabilities(m_items[static_cast<size_t>(row)].layerId).userEditable();
}

void TaskList::addRows(SqliteStatement &q, bool checkVisible)
{
    // Caches IsLayerVisible per layer for this pass, so the layer list is asked once per layer
    // rather than once per task.
    std::unordered_map<int, bool> visible;
    while (q.step() == SqliteStatement::Step::Row) {
        TTaskItem item;
        item.id = q.columnInt(0);
        item.subject = q.columnText(1);
        item.layerId = q.columnInt(2);
        item.no = q.columnInt(3);
        item.done = StoredBooleanToBool(q.columnText(4));
        // Only the ungrouped query spans every layer; the grouped refresh queries visible layers
        // only and passes false.
        if (checkVisible) {
            auto it = visible.find(item.layerId);
            if (it == visible.end())
                it = visible.emplace(item.layerId, m_layers.IsLayerVisible(item.layerId)).first;
            if (!it->second)
                continue;
        }
        // The shown text puts the layer name in angle brackets before the subject, e.g. "<Home>
        // Buy milk", which is why EditTaskTarget rereads the bare subject.
        item.text = QStringLiteral("<") + m_layers.LayerNameById(item.layerId) + QStringLiteral("> ") + item.subject;
        m_items.push_back(std::move(item));
    }
    // Resetting leaves the cached statement ready to be bound and stepped again, as the grouped
    // refresh does once per layer.
    q.reset();
}

void TaskList::RefreshTaskList()
{
    m_items.clear();
    // The rows are rebuilt, so an old index could point at another task.
    m_current = -1;
    // With no layers the grouped branch would show nothing, so the single ordered query is used
    // instead.
    if (m_grouped && !m_layers.isEmpty()) {
        if (!m_byLayer.isValid())
            m_byLayer = m_db.prepare(TaskColumns + QStringLiteral(" WHERE Layer_ID = ? ORDER BY No, ID"));
        // The layer order sets the order of the blocks; within a layer, tasks follow No, then ID.
        for (const TLayerItem &layer : m_layers.items()) {
            if (!m_layers.IsLayerVisible(layer.id))
                continue;
            m_byLayer.bind(1, layer.id);
            addRows(m_byLayer, false);
        }
    } else {
        if (!m_all.isValid())
            m_all = m_db.prepare(TaskColumns + QStringLiteral(" ORDER BY No, ID"));
        addRows(m_all, true);
    }
}

void TaskList::setSelection(const std::vector<int> &rows)
{
    for (TTaskItem &item : m_items)
        item.selected = false;
    for (int row : rows)
        setSelected(row, true);
}

void TaskList::setSelected(int row, bool selected)
{
    if (row >= 0 && row < count())
        m_items[static_cast<size_t>(row)].selected = selected;
}

std::vector<int> TaskList::selectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i) {
        if (m_items[static_cast<size_t>(i)].selected)
            rows.push_back(i);
    }
    return rows;
}

int TaskList::currentTaskId() const
{
    return m_current >= 0 && m_current < count() ? m_items[static_cast<size_t>(m_current)].id : 0;
}

void TaskList::followCurrent(int taskId)
{
    if (taskId == 0)
        return;
    // After a move the same task sits at another row; this points m_current at it again, and
    // leaves m_current as it was when the id is not listed.
    for (int i = 0; i < count(); ++i) {
        if (m_items[static_cast<size_t>(i)].id == taskId)
            m_current = i;
    }
}

int TaskList::AddTask(const QString &text, const QString &layerName)
{
    // Blank text adds nothing and shows no message.
    if (IsBlankTaskText(text))
        return 0;
    // An empty name means the primary layer, and an unknown name (id 0) falls back to it too.
    int layerId = m_layers.LayerIdByName(layerName.isEmpty() ? TLayerList::PrimaryName() : layerName);
    if (layerId == 0)
        layerId = m_layers.LayerIdByName(TLayerList::PrimaryName());
    const int no = NextTaskNumber(m_db).value_or(1);
    SqliteTransaction tx(m_db);
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "INSERT INTO TASKS (GUID, Subject, Layer_ID, StartDateTime, Done, No) VALUES (?, ?, ?, ?, ?, ?) "
        "RETURNING ID"));
    q.bind(1, NewGuidText())
        .bind(2, StoredRow::StoredSubject(text))
        .bind(3, layerId)
        .bind(4, DateTimeToStoredText(m_clock.now()))
        .bind(5, BoolToStoredText(false))
        .bind(6, no);
    int id = static_cast<int>(q.execReturningId());
    // A failed journal row or commit counts as a failed insert, so the new row is rolled back with
    // it.
    if (id != 0 && (!SyncLinks::RecordTask(m_db, id, SyncLinks::ChangeKind::Added) || !tx.commit()))
        id = 0;
    if (id == 0) {
        tx.rollback();
        // The caller keeps the typed text; the user learns why it was not added.
        m_prompt.ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(),
                             QStringLiteral("The task could not be saved: %1").arg(m_db.lastError()));
        return 0;
    }
    m_written.append(id);
    RefreshTaskList();
    return id;
}

std::optional<int> TaskList::NextTaskNumber(SqliteDatabase &db)
{
    // The row count plus one, raised past the highest number when deletions
    // left gaps, so the new task always sorts after every existing one.
    SqliteStatement q = db.prepare(QStringLiteral("SELECT MAX(COUNT(*), COALESCE(MAX(No), 0)) FROM TASKS"));
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    // Example: tasks numbered 0, 1 and 7 give MAX(3, 7) + 1 = 8; an empty table gives MAX(0, 0) +
    // 1 = 1.
    return q.columnInt(0) + 1;
}

std::optional<TaskList::EditTarget> TaskList::EditTaskTarget()
{
    const std::vector<int> selected = selectedRows();
    // With several rows selected, the first editable one becomes current; if all are read-only,
    // the current row stays and the check below decides.
    if (selected.size() > 1) {
        for (int row : selected) {
            if (!isReadOnlyTask(row)) {
                m_current = row;
                break;
            }
        }
    } else if (m_current < 0 && selected.size() == 1) {
        // A single selection is taken only when there is no current row yet.
        m_current = selected.front();
    }
    if (m_current < 0 || m_current >= count() || isReadOnlyTask(m_current))
        return std::nullopt;
    const TTaskItem &item = m_items[static_cast<size_t>(m_current)];
    // The stored subject is read, not item.text, which carries the layer prefix.
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Subject FROM TASKS WHERE ID = ?"));
    q.bind(1, item.id);
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return EditTarget{m_current, item.id, q.columnText(0), item.layerId, m_layers.LayerNameById(item.layerId)};
}

bool TaskList::ApplyTaskEdit(int taskId, const QString &text, int layerId)
{
    if (IsBlankTaskText(text))
        return false;
    // A task moved to another layer leaves the one and arrives in the other.
    SqliteTransaction tx(m_db);
    // The Removed row is journalled against the task's layer before the update, and the Added row
    // against its layer after it, so a move reaches both layers; with layerId 0 or less, the same
    // layer gets both rows.
    if (!SyncLinks::RecordTask(m_db, taskId, SyncLinks::ChangeKind::Removed))
        return false;
    SqliteStatement q = m_db.prepare(
        layerId > 0 ? QStringLiteral("UPDATE TASKS SET Subject = ?, Layer_ID = ? WHERE ID = ?")
                    : QStringLiteral("UPDATE TASKS SET Subject = ? WHERE ID = ?"));
    q.bind(1, StoredRow::StoredSubject(text));
    if (layerId > 0)
        q.bind(2, layerId).bind(3, taskId);
    else
        q.bind(2, taskId);
    // Zero changes means no task has that id; this counts as a failure and also rolls back the
    // Removed row.
    const bool written = q.exec() && m_db.changes() > 0
                         && SyncLinks::RecordTask(m_db, taskId, SyncLinks::ChangeKind::Added) && tx.commit();
    if (!written)
        tx.rollback();
    if (written)
        m_written.append(taskId);
    RefreshTaskList();
    return written;
}

void TaskList::SetTaskAsDone()
{
    std::vector<TTaskItem *> editable;
    for (int row : selectedRows()) {
        if (!isReadOnlyTask(row))
            editable.push_back(&m_items[static_cast<size_t>(row)]);
    }
    if (editable.empty())
        return;
    // One command toggles the whole selection: if any editable selected task is open, all become
    // done; they all reopen only when every one is done. E.g. two done and one open give three
    // done.
    const bool done = std::any_of(editable.begin(), editable.end(), [](const TTaskItem *i) { return !i->done; });
    SqliteTransaction tx(m_db);
    SqliteStatement q = m_db.prepare(QStringLiteral("UPDATE TASKS SET Done = ? WHERE ID = ?"));
    for (TTaskItem *item : editable) {
        item->done = done;
        q.bind(1, BoolToStoredText(done)).bind(2, item->id);
        // A task joins m_written only when both its update and its journal row succeeded.
        if (q.exec() && SyncLinks::RecordTask(m_db, item->id, SyncLinks::ChangeKind::Changed))
            m_written.append(item->id);
        q.reset();
    }
    tx.commit();
}

bool TaskList::DeleteTask()
{
    const std::vector<int> selected = selectedRows();
    if (selected.empty())
        return false;
    std::vector<int> ids;
    for (int row : selected) {
        // Read-only rows are left out of the deletion but still counted for the wording of the
        // prompt below.
        if (!isReadOnlyTask(row))
            ids.push_back(m_items[static_cast<size_t>(row)].id);
    }
    if (ids.empty()) {
        // Every selected task is read-only, so only the prompt for that case is shown and nothing
        // is deleted.
        ConfirmDeletion(m_prompt, DeletionKind::OutlookTasks);
        return false;
    }
    if (!ConfirmDeletion(m_prompt, selected.size() == 1 ? DeletionKind::Task : DeletionKind::SelectedTasks))
        return false;
    const bool deleted = deleteTasks(ids);
    RefreshTaskList();
    return deleted;
}

bool TaskList::deleteTasks(const std::vector<int> &ids)
{
    // All or none, and the ids count as written only once the commit went
    // through: a refused write leaves every task where it was.
    SqliteTransaction tx(m_db);
    SqliteStatement q = m_db.prepare(QStringLiteral("DELETE FROM TASKS WHERE ID = ?"));
    QList<int> deleted;
    for (int id : ids) {
        // Journalled before the delete, because RecordTask finds the layer from the task's row,
        // which the delete removes.
        if (!SyncLinks::RecordTask(m_db, id, SyncLinks::ChangeKind::Removed))
            return false;
        q.bind(1, id);
        if (!q.exec())
            return false;
        deleted.append(id);
        q.reset();
    }
    if (!tx.commit())
        return false;
    // An empty ids list commits an empty transaction and returns true.
    m_written += deleted;
    return true;
}

bool TaskList::DeleteAllTasks()
{
    if (!ConfirmDeletion(m_prompt, DeletionKind::AllTasks))
        return false;
    // Every task of a layer the user edits, hidden layers included.
    std::vector<int> ids;
    // Reads the table, not m_items, so tasks in hidden layers are included.
    SqliteStatement all = m_db.prepare(QStringLiteral("SELECT ID, Layer_ID FROM TASKS"));
    while (all.step() == SqliteStatement::Step::Row) {
        if (m_layers.Capabilities(all.columnInt(1)).userEditable())
            ids.push_back(all.columnInt(0));
    }
    all.reset();
    const bool deleted = deleteTasks(ids);
    RefreshTaskList();
    return deleted;
}

bool TaskList::sameBlock(const TTaskItem &a, const TTaskItem &b) const
{
    // Ungrouped, the whole list is one block; grouped, a block is a run of tasks in one layer, and
    // no move crosses a block.
    return !m_grouped || a.layerId == b.layerId;
}

void TaskList::MoveTaskUp()
{
    const int currentId = currentTaskId();
    // A selected item stays when the one above it is selected and stayed
    // too, or belongs to another block.
    std::vector<bool> stayed(m_items.size(), false);
    // A selected first row cannot move up, so it counts as stayed and holds back a selected run
    // right below it.
    if (!m_items.empty())
        stayed.front() = m_items.front().selected;
    for (size_t i = 1; i < m_items.size(); ++i) {
        if (!m_items[i].selected)
            continue;
        // Example: A(sel), B(sel), C stays as it is, since A is stuck at the top and B is behind
        // it; A, B(sel), C(sel) becomes B, C, A, with the run moving up as a whole.
        if ((m_items[i - 1].selected && stayed[i - 1]) || !sameBlock(m_items[i - 1], m_items[i])) {
            stayed[i] = true;
            continue;
        }
        std::swap(m_items[i - 1], m_items[i]);
    }
    followCurrent(currentId);
    renumber();
}

void TaskList::MoveTaskDown()
{
    const int currentId = currentTaskId();
    std::vector<bool> stayed(m_items.size(), false);
    if (!m_items.empty())
        stayed.back() = m_items.back().selected;
    // Walks from the bottom up, the mirror of MoveTaskUp, so a selected run moves down as a whole.
    for (size_t i = m_items.size(); i-- > 1;) {
        const size_t at = i - 1;
        if (!m_items[at].selected)
            continue;
        if ((m_items[at + 1].selected && stayed[at + 1]) || !sameBlock(m_items[at + 1], m_items[at])) {
            stayed[at] = true;
            continue;
        }
        std::swap(m_items[at + 1], m_items[at]);
    }
    followCurrent(currentId);
    renumber();
}

void TaskList::MoveTaskTop()
{
    const int currentId = currentTaskId();
    for (auto begin = m_items.begin(); begin != m_items.end();) {
        // end is the first task outside the block that starts at begin; in the ungrouped list it
        // is the end of the list.
        auto end = std::find_if(begin, m_items.end(), [&](const TTaskItem &t) { return !sameBlock(*begin, t); });
        // The stable partition puts the selected tasks first in their block and keeps their order,
        // and the order of the rest.
        std::stable_partition(begin, end, [](const TTaskItem &t) { return t.selected; });
        begin = end;
    }
    followCurrent(currentId);
    renumber();
}

void TaskList::MoveTaskBottom()
{
    const int currentId = currentTaskId();
    for (auto begin = m_items.begin(); begin != m_items.end();) {
        auto end = std::find_if(begin, m_items.end(), [&](const TTaskItem &t) { return !sameBlock(*begin, t); });
        // The mirror of MoveTaskTop: the selected tasks go last in each block, in their own order.
        std::stable_partition(begin, end, [](const TTaskItem &t) { return !t.selected; });
        begin = end;
    }
    followCurrent(currentId);
    renumber();
}

void TaskList::renumber()
{
    SqliteTransaction tx(m_db);
    if (!m_setNo.isValid())
        m_setNo = m_db.prepare(QStringLiteral("UPDATE TASKS SET No = ? WHERE ID = ?"));
    auto write = [this](int id, int no) {
        m_setNo.bind(1, no).bind(2, id);
        if (m_setNo.exec())
            m_written.append(id);
        m_setNo.reset();
    };
    if (m_grouped) {
        // The position within the task's layer; tasks of hidden layers keep
        // theirs.
        std::unordered_map<int, int> positions;
        for (TTaskItem &item : m_items) {
            // Example: m_items holds H1, W1, H2 from layers H and W, so H1 gets 0, W1 gets 0 and
            // H2 gets 1; only numbers that differ are written.
            const int no = positions[item.layerId]++;
            if (item.no != no) {
                write(item.id, no);
                item.no = no;
            }
        }
    } else {
        // The position in the list; tasks not shown follow the last one.
        std::unordered_map<int, int> rowOf;
        for (int i = 0; i < count(); ++i)
            rowOf.emplace(m_items[static_cast<size_t>(i)].id, i);
        // Example: with three rows shown and hidden tasks X and then Y in No order, the shown
        // tasks get 0, 1 and 2, X gets 3 and Y gets 4.
        int next = count();
        std::vector<std::pair<int, int>> changes;
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, No FROM TASKS ORDER BY No, ID"));
        while (q.step() == SqliteStatement::Step::Row) {
            const int id = q.columnInt(0);
            auto it = rowOf.find(id);
            const int no = it != rowOf.end() ? it->second : next++;
            // A NULL No is written too, even when the value read back equals the new number.
            if (q.columnInt(1) != no || q.isNull(1))
                changes.emplace_back(id, no);
        }
        q.reset();
        // The writes run only after the SELECT has been read to the end and reset, so no UPDATE
        // changes TASKS while that statement is still stepping over it.
        for (const auto &[id, no] : changes)
            write(id, no);
        for (int i = 0; i < count(); ++i)
            m_items[static_cast<size_t>(i)].no = i;
    }
    tx.commit();
}

void TaskList::renumberByLayer(bool grouped)
{
    if (m_layers.isEmpty())
        return;
    SqliteTransaction tx(m_db);
    // Walks every layer in m_layers, hidden ones included, and takes each layer's tasks in their
    // current No, ID order.
    SqliteStatement select = m_db.prepare(QStringLiteral("SELECT ID FROM TASKS WHERE Layer_ID = ? ORDER BY No, ID"));
    SqliteStatement update = m_db.prepare(QStringLiteral("UPDATE TASKS SET No = ? WHERE ID = ?"));
    int k = 0;
    for (const TLayerItem &layer : m_layers.items()) {
        // Grouped numbering restarts at 0 for each layer; ungrouped numbering runs on across
        // layers. E.g. layers with 2 and 3 tasks give 0,1 / 0,1,2 grouped, and 0,1 / 2,3,4
        // ungrouped.
        if (grouped)
            k = 0;
        std::vector<int> ids;
        select.bind(1, layer.id);
        while (select.step() == SqliteStatement::Step::Row)
            ids.push_back(select.columnInt(0));
        select.reset();
        for (int id : ids) {
            // Every task is written, changed or not, and joins m_written when its update succeeds.
            update.bind(1, k++).bind(2, id);
            if (update.exec())
                m_written.append(id);
            update.reset();
        }
    }
    tx.commit();
}

void TaskList::SetGroupTasksByLayer(bool grouped)
{
    if (grouped == m_grouped)
        return;
    m_grouped = grouped;
    // The numbers are rewritten for the new mode before the list is read back in it.
    renumberByLayer(grouped);
    RefreshTaskList();
}

TaskList::CommandStates TaskList::EnableTasksToolBtns() const
{
    CommandStates s;
    for (int row : selectedRows()) {
        // Moving needs only a selection; editing needs at least one selected task in an editable
        // layer.
        s.move = true;
        if (!isReadOnlyTask(row))
            s.edit = true;
    }
    // Delete-all is offered whenever any task is shown, even if all are read-only; DeleteAllTasks
    // itself skips those tasks.
    s.deleteAll = !m_items.empty();
    return s;
}
