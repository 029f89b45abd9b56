/*
 * Turns mirrored note values into their stored form, reads one layer's NOTES and TASKS rows, and
 * writes a whole batch of changes for that layer. ReadNotes and ReadTasks append rows to the
 * caller's vectors. Write hands the Batch to the file-local Writer inside one immediate
 * transaction. The Writer prepares each statement once per call and binds the layer id into every
 * insert, and into the WHERE of every update and delete. The steps run as note inserts, note
 * updates, note deletions, task inserts, then task deletions, and each runs only if the one before
 * succeeded; counts reach the caller only after the commit.
 */
#include "core/store/mirrorstore.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/db/zodiacschema.h"
#include "core/store/tasklist.h"

namespace MirrorStore {

// The id stays 0, so the result counts as a note still to insert until a caller copies a read
// row's id into it.
Note Note::FromValues(const QString &guid, const QString &subject, const QString &text, bool allDay, TDateTime start,
                      TDateTime end)
{
    Note n;
    n.guid = guid;
    n.subject = StoredRow::StoredSubject(subject);
    n.text = StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength);
    n.allDay = allDay;
    n.start = DateTimeToStoredText(start);
    n.end = DateTimeToStoredText(end);
    return n;
}

namespace {

TResult failed(const QString &reason)
{
    return TResult::Failure(reason);
}

// The batch's statements, each prepared once.
class Writer
{
public:
    // Holds a reference to the connection, so a Writer must not outlive `db`; Write keeps it local
    // to one transaction.
    Writer(SqliteDatabase &db, int layerId) : m_db(db), m_layer(layerId) {}

    // Alarm_ID and Repeat_ID are fixed at 0, so a mirrored note never carries an alarm or a rule,
    // and `Note::id` is ignored. `count` goes up once per executed insert; after a failure it
    // holds the rows done so far, but Write discards it.
    TResult insertNotes(const std::vector<Note> &notes, int &count)
    {
        if (notes.empty())
            return {};
        SqliteStatement q = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)"));
        if (!q.isValid())
            return failed(m_db.lastError());
        for (const Note &n : notes) {
            // The statement is reset before its parameters are bound again, so the same prepared
            // statement can run once per note.
            q.reset();
            q.bind(1, n.subject);
            q.bind(2, n.text);
            q.bind(3, m_layer);
            q.bind(4, BoolToStoredText(n.allDay));
            q.bind(5, n.start);
            q.bind(6, n.end);
            q.bind(7, n.guid);
            if (!q.exec())
                return failed(q.lastError());
            ++count;
        }
        return {};
    }

    // Only the fields that sameContent compares are updated; the GUID is left as stored. Because
    // Layer_ID is in the WHERE, an id of another layer matches no row and adds 0, so `count` is
    // rows actually changed, not notes handed in.
    TResult updateNotes(const std::vector<Note> &notes, int &count)
    {
        if (notes.empty())
            return {};
        SqliteStatement q =
            m_db.prepare(QStringLiteral("UPDATE NOTES SET Subject = ?, Text = ?, AllDay = ?, "
                                        "StartDateTime = ?, EndDateTime = ? WHERE ID = ? AND Layer_ID = ?"));
        if (!q.isValid())
            return failed(m_db.lastError());
        for (const Note &n : notes) {
            q.reset();
            q.bind(1, n.subject);
            q.bind(2, n.text);
            q.bind(3, BoolToStoredText(n.allDay));
            q.bind(4, n.start);
            q.bind(5, n.end);
            q.bind(6, n.id);
            q.bind(7, m_layer);
            if (!q.exec())
                return failed(q.lastError());
            // changes() reports the rows touched by the statement just run, which is 0 or 1 here
            // because ID is matched exactly.
            count += m_db.changes();
        }
        return {};
    }

    // The tasks get consecutive numbers from the next free one; e.g. with 12 returned and three
    // tasks, they get 12, 13 and 14. Each row gets a fresh GUID, and `Task::id` is ignored.
    TResult insertTasks(const std::vector<Task> &tasks, int &count)
    {
        if (tasks.empty())
            return {};
        // Numbered after every task there is, read inside the transaction so
        // nothing can take the number in between.
        const std::optional<int> next = TaskList::NextTaskNumber(m_db);
        if (!next)
            return failed(m_db.lastError());
        SqliteStatement q = m_db.prepare(QStringLiteral(
            "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
        if (!q.isValid())
            return failed(m_db.lastError());
        int number = *next;
        for (const Task &t : tasks) {
            q.reset();
            q.bind(1, StoredRow::StoredSubject(t.subject));
            q.bind(2, m_layer);
            q.bind(3, number);
            q.bind(4, BoolToStoredText(t.done));
            q.bind(5, DateTimeToStoredText(t.start));
            q.bind(6, NewGuidText());
            if (!q.exec())
                return failed(q.lastError());
            ++number;
            ++count;
        }
        return {};
    }

    // `sql` must take the row id as parameter 1 and the layer id as parameter 2. An id that is not
    // in the layer deletes nothing and adds 0 to `count`.
    TResult deleteRows(const QString &sql, const std::vector<int> &ids, int &count)
    {
        if (ids.empty())
            return {};
        SqliteStatement q = m_db.prepare(sql);
        if (!q.isValid())
            return failed(m_db.lastError());
        for (int id : ids) {
            q.reset();
            q.bind(1, id);
            q.bind(2, m_layer);
            if (!q.exec())
                return failed(q.lastError());
            count += m_db.changes();
        }
        return {};
    }

private:
    SqliteDatabase &m_db;
    int m_layer;
};

} // namespace

// `out` is not cleared first. On a step error the rows already read stay in `out` and a failure is
// returned.
TResult ReadNotes(SqliteDatabase &db, int layerId, std::vector<Note> &out)
{
    SqliteStatement q = db.prepare(QStringLiteral("SELECT ID, GUID, Subject, Text, AllDay, StartDateTime, "
                                                  "EndDateTime FROM NOTES WHERE Layer_ID = ? ORDER BY ID"));
    if (!q.isValid())
        return failed(db.lastError());
    q.bind(1, layerId);
    SqliteStatement::Step s;
    while ((s = q.step()) == SqliteStatement::Step::Row) {
        Note n;
        n.id = q.columnInt(0);
        // GUIDs are upper-cased on reading, so two GUIDs that differ only in letter case compare
        // equal.
        n.guid = q.columnText(1).toUpper();
        n.subject = q.columnText(2);
        n.text = q.columnText(3);
        n.allDay = StoredBooleanToBool(q.columnText(4));
        n.start = q.columnText(5);
        n.end = q.columnText(6);
        out.push_back(std::move(n));
    }
    // The loop stops on the first step that is not a row; only Done counts as success.
    return s == SqliteStatement::Step::Done ? TResult() : failed(q.lastError());
}

// There is no ORDER BY, so tasks come back in whatever order the database yields. `start` is not
// read and stays 0.
TResult ReadTasks(SqliteDatabase &db, int layerId, std::vector<Task> &out)
{
    SqliteStatement q = db.prepare(QStringLiteral("SELECT ID, Subject, Done FROM TASKS WHERE Layer_ID = ?"));
    if (!q.isValid())
        return failed(db.lastError());
    q.bind(1, layerId);
    SqliteStatement::Step s;
    while ((s = q.step()) == SqliteStatement::Step::Row) {
        Task t;
        t.id = q.columnInt(0);
        t.subject = q.columnText(1);
        t.done = StoredBooleanToBool(q.columnText(2));
        out.push_back(std::move(t));
    }
    return s == SqliteStatement::Step::Done ? TResult() : failed(q.lastError());
}

TResult Write(SqliteDatabase &db, int layerId, const Batch &batch, Written &written)
{
    // `written` is zeroed before any early return, so it is non-zero only after a successful
    // commit.
    written = {};
    if (batch.empty())
        return {};
    // An immediate transaction takes SQLite's write lock when it begins. A busy database therefore
    // fails here, before any statement has run.
    SqliteTransaction tx(db, SqliteTransaction::Kind::Immediate);
    if (!tx.began())
        return failed(db.lastError());
    Writer w(db, layerId);
    Written counts;
    // Each step runs only while `r` still reports success, so the first failure skips every later
    // step.
    TResult r = w.insertNotes(batch.noteInserts, counts.notesAdded);
    if (r)
        r = w.updateNotes(batch.noteUpdates, counts.notesUpdated);
    if (r)
        r = w.deleteRows(QStringLiteral("DELETE FROM NOTES WHERE ID = ? AND Layer_ID = ?"), batch.noteDeletes,
                         counts.notesDeleted);
    if (r)
        r = w.insertTasks(batch.taskInserts, counts.tasksAdded);
    if (r)
        r = w.deleteRows(QStringLiteral("DELETE FROM TASKS WHERE ID = ? AND Layer_ID = ?"), batch.taskDeletes,
                         counts.tasksDeleted);
    // A failed commit is turned into a failure and goes through the same rollback path as a failed
    // statement.
    if (r && !tx.commit())
        r = failed(db.lastError());
    if (!r) {
        tx.rollback();
        return r;
    }
    // The counts are copied out only here, after the commit succeeded.
    written = counts;
    return {};
}

} // namespace MirrorStore
