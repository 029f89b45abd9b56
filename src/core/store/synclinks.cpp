/*
 * Keeps the records of two-way sync: the link of a layer to a remote (SYNC_LINKS), the remote
 * items matched to local entries (SYNC_ITEMS), and a journal of local changes waiting to go up
 * (SYNC_JOURNAL). The Record functions add journal rows only while the layer is linked, and they
 * test this inside the same INSERT. The read functions load links, items, journal rows, and the
 * note and task rows a run sends. Apply writes back what a run brought down in one batch. That
 * covers deletes, notes with their rule and alarm, tasks, items, finished journal rows and the
 * link's new state, and the batch rolls back on the first failure.
 */
#include "core/store/synclinks.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/store/importbatch.h"

namespace SyncLinks {

namespace {

QString cut(const QString &text, int length)
{
    // Shortens text to a column's length before it is stored.
    return StoredRow::CutToColumnLength(text, length);
}

Link readLink(const SqliteStatement &q)
{
    Link l;
    l.id = q.columnInt(0);
    l.layerId = q.columnInt(1);
    l.url = q.columnText(2);
    l.user = q.columnText(3);
    l.syncToken = q.columnText(4);
    // Any stored state other than Linked reads as Pending.
    l.state = q.columnInt(5) == int(LinkState::Linked) ? LinkState::Linked : LinkState::Pending;
    // A NULL time reads as 0, and storedTime writes 0 back as NULL, so "unset" survives a round
    // trip.
    l.lastRun = q.isNull(6) ? 0 : StoredTextToDateTime(q.columnText(6));
    l.lastResult = q.columnText(7);
    l.retryAt = q.isNull(8) ? 0 : StoredTextToDateTime(q.columnText(8));
    l.failures = q.columnInt(9);
    return l;
}

// The order must match the column indexes readLink reads, 0 to 9.
const char LinkColumns[] = "ID, Layer_ID, URL, UserName, SyncToken, State, LastRun, LastResult, RetryAt, Failures";

QVariant storedTime(TDateTime t)
{
    return t == 0 ? QVariant() : QVariant(DateTimeToStoredText(t));
}

bool run(SqliteDatabase &db, const QString &sql, int value)
{
    // Runs a statement with a single integer parameter and returns whether it ran.
    SqliteStatement q = db.prepare(sql);
    q.bind(1, value);
    return q.exec();
}

} // namespace

bool IsLinked(SqliteDatabase &db, int layerId)
{
    SqliteStatement q = db.prepare(QStringLiteral("SELECT 1 FROM SYNC_LINKS WHERE Layer_ID = ?"));
    q.bind(1, layerId);
    // Any matching row counts as linked; a statement that fails reads as not linked.
    return q.step() == SqliteStatement::Step::Row;
}

bool Record(SqliteDatabase &db, int layerId, ChangeKind change, EntryKind kind, int entryId, const QString &guid)
{
    // One statement: the row goes in only when the layer is linked.
    SqliteStatement q = db.prepare(QStringLiteral(
        "INSERT INTO SYNC_JOURNAL (Layer_ID, Change, Kind, Entry_ID, GUID) "
        "SELECT ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM SYNC_LINKS WHERE Layer_ID = ?)"));
    // Parameter 6 repeats the layer id for the EXISTS test.
    q.bind(1, layerId).bind(2, int(change)).bind(3, int(kind)).bind(4, entryId).bind(5, guid).bind(6, layerId);
    return q.exec();
}

bool RecordTask(SqliteDatabase &db, int taskId, ChangeKind change)
{
    // The layer and GUID are taken from the task row itself. A task that does not exist, or whose
    // layer is not linked, selects no row and so adds nothing to the journal.
    SqliteStatement q = db.prepare(QStringLiteral(
        "INSERT INTO SYNC_JOURNAL (Layer_ID, Change, Kind, Entry_ID, GUID) "
        "SELECT t.Layer_ID, ?, ?, t.ID, t.GUID FROM TASKS t WHERE t.ID = ? "
        "AND EXISTS (SELECT 1 FROM SYNC_LINKS WHERE Layer_ID = t.Layer_ID)"));
    q.bind(1, int(change)).bind(2, int(EntryKind::Task)).bind(3, taskId);
    return q.exec();
}

bool RecordWholeLayer(SqliteDatabase &db, int layerId, ChangeKind change)
{
    // Notes are journaled first, then tasks, each in ID order. A failing task statement returns
    // false after the note rows are already written.
    for (const auto &[sql, kind] :
         {std::pair{"INSERT INTO SYNC_JOURNAL (Layer_ID, Change, Kind, Entry_ID, GUID) "
                    "SELECT Layer_ID, ?, ?, ID, GUID FROM NOTES WHERE Layer_ID = ? "
                    "AND EXISTS (SELECT 1 FROM SYNC_LINKS WHERE Layer_ID = ?) ORDER BY ID",
                    EntryKind::Note},
          std::pair{"INSERT INTO SYNC_JOURNAL (Layer_ID, Change, Kind, Entry_ID, GUID) "
                    "SELECT Layer_ID, ?, ?, ID, GUID FROM TASKS WHERE Layer_ID = ? "
                    "AND EXISTS (SELECT 1 FROM SYNC_LINKS WHERE Layer_ID = ?) ORDER BY ID",
                    EntryKind::Task}}) {
        SqliteStatement q = db.prepare(QString::fromLatin1(sql));
        q.bind(1, int(change)).bind(2, int(kind)).bind(3, layerId).bind(4, layerId);
        if (!q.exec())
            return false;
    }
    return true;
}

bool ForgetLayer(SqliteDatabase &db, int layerId)
{
    // Items are deleted first because they are found through the link row. Once SYNC_LINKS no
    // longer has the layer, the subquery matches nothing and the items would stay. The && chain
    // stops at the first failing delete.
    return run(db,
               QStringLiteral("DELETE FROM SYNC_ITEMS WHERE Link_ID IN (SELECT ID FROM SYNC_LINKS WHERE Layer_ID = ?)"),
               layerId)
        && run(db, QStringLiteral("DELETE FROM SYNC_JOURNAL WHERE Layer_ID = ?"), layerId)
        && run(db, QStringLiteral("DELETE FROM SYNC_LINKS WHERE Layer_ID = ?"), layerId);
}

std::optional<Link> FindLink(SqliteDatabase &db, int layerId)
{
    SqliteStatement q = db.prepare(
        QStringLiteral("SELECT %1 FROM SYNC_LINKS WHERE Layer_ID = ?").arg(QLatin1StringView(LinkColumns)));
    q.bind(1, layerId);
    // Only the first matching link row is read.
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return readLink(q);
}

TResult ReadLinks(SqliteDatabase &db, std::vector<Link> &out)
{
    // On an error, `out` keeps the links read before it and the failure carries the connection's
    // message.
    out.clear();
    SqliteStatement q =
        db.prepare(QStringLiteral("SELECT %1 FROM SYNC_LINKS ORDER BY ID").arg(QLatin1StringView(LinkColumns)));
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row)
        out.push_back(readLink(q));
    if (step == SqliteStatement::Step::Error)
        return TResult::Failure(db.lastError());
    return {};
}

TResult AddLink(SqliteDatabase &db, Link &link)
{
    // One link per layer: a second one is refused before anything is inserted.
    if (IsLinked(db, link.layerId))
        return TResult::Failure(QStringLiteral("The layer is linked already."));
    SqliteStatement q = db.prepare(QStringLiteral(
        "INSERT INTO SYNC_LINKS (Layer_ID, URL, UserName, SyncToken, State, LastRun, LastResult, RetryAt, Failures) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    // The sync token is cut to the URL length, the result text to the general text length, and the
    // times go through storedTime, so 0 becomes NULL.
    q.bind(1, link.layerId)
        .bind(2, cut(link.url, ZodiacColumn::SyncUrlLength))
        .bind(3, cut(link.user, ZodiacColumn::SyncUserLength))
        .bind(4, cut(link.syncToken, ZodiacColumn::SyncUrlLength))
        .bind(5, int(link.state))
        .bind(6, storedTime(link.lastRun))
        .bind(7, cut(link.lastResult, ZodiacColumn::TextLength))
        .bind(8, storedTime(link.retryAt))
        .bind(9, link.failures);
    // An id of 0 is taken as a failed insert and reported with the connection's error.
    link.id = int(q.execReturningId());
    if (link.id == 0)
        return TResult::Failure(db.lastError());
    return {};
}

TResult UpdateLinkState(SqliteDatabase &db, const Link &link)
{
    // Only the run state is updated; the layer, URL and user name stay as they were added.
    SqliteStatement q = db.prepare(QStringLiteral("UPDATE SYNC_LINKS SET SyncToken = ?, State = ?, LastRun = ?, "
                                                  "LastResult = ?, RetryAt = ?, Failures = ? WHERE ID = ?"));
    q.bind(1, cut(link.syncToken, ZodiacColumn::SyncUrlLength))
        .bind(2, int(link.state))
        .bind(3, storedTime(link.lastRun))
        .bind(4, cut(link.lastResult, ZodiacColumn::TextLength))
        .bind(5, storedTime(link.retryAt))
        .bind(6, link.failures)
        .bind(7, link.id);
    if (!q.exec())
        return TResult::Failure(db.lastError());
    return {};
}

TResult RemoveLink(SqliteDatabase &db, int layerId)
{
    // The three deletes of ForgetLayer share one immediate transaction, and any failure returns
    // before the commit.
    SqliteTransaction tx(db, SqliteTransaction::Kind::Immediate);
    if (!ForgetLayer(db, layerId) || !tx.commit())
        return TResult::Failure(db.lastError());
    return {};
}

TResult ReadItems(SqliteDatabase &db, int linkId, std::vector<Item> &out)
{
    out.clear();
    SqliteStatement q = db.prepare(QStringLiteral(
        "SELECT ID, Link_ID, Kind, Entry_ID, GUID, UID, Href, ETag FROM SYNC_ITEMS WHERE Link_ID = ? ORDER BY ID"));
    q.bind(1, linkId);
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row) {
        Item i;
        i.id = q.columnInt(0);
        i.linkId = q.columnInt(1);
        // Any kind other than Task reads as Note.
        i.kind = q.columnInt(2) == int(EntryKind::Task) ? EntryKind::Task : EntryKind::Note;
        i.entryId = q.columnInt(3);
        i.guid = q.columnText(4);
        i.uid = q.columnText(5);
        i.href = q.columnText(6);
        i.etag = q.columnText(7);
        out.push_back(std::move(i));
    }
    if (step == SqliteStatement::Step::Error)
        return TResult::Failure(db.lastError());
    return {};
}

TResult ReadJournal(SqliteDatabase &db, int layerId, std::vector<JournalEntry> &out)
{
    out.clear();
    SqliteStatement q = db.prepare(QStringLiteral(
        "SELECT ID, Layer_ID, Change, Kind, Entry_ID, GUID FROM SYNC_JOURNAL WHERE Layer_ID = ? ORDER BY ID"));
    q.bind(1, layerId);
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row) {
        JournalEntry e;
        // Journal ids are read as 64-bit values and deleted with the same width in Apply.
        e.id = q.columnInt64(0);
        e.layerId = q.columnInt(1);
        const int change = q.columnInt(2);
        // Change values other than Added and Removed read as Changed.
        e.change = change == int(ChangeKind::Added)     ? ChangeKind::Added
                   : change == int(ChangeKind::Removed) ? ChangeKind::Removed
                                                        : ChangeKind::Changed;
        e.kind = q.columnInt(3) == int(EntryKind::Task) ? EntryKind::Task : EntryKind::Note;
        e.entryId = q.columnInt(4);
        e.guid = q.columnText(5);
        out.push_back(std::move(e));
    }
    if (step == SqliteStatement::Step::Error)
        return TResult::Failure(db.lastError());
    return {};
}

bool ReadNote(SqliteDatabase &db, int noteId, NoteRow &note)
{
    SqliteStatement q = db.prepare(QStringLiteral("SELECT ID, Layer_ID, GUID, Subject, Text, AllDay, StartDateTime, "
                                                  "EndDateTime, Alarm_ID, Repeat_ID FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    // The note is reset only after its row is found, so a missing note leaves the caller's value
    // untouched.
    note = {};
    note.id = q.columnInt(0);
    note.layerId = q.columnInt(1);
    note.guid = q.columnText(2);
    note.subject = q.columnText(3);
    note.text = q.columnText(4);
    note.allDay = StoredBooleanToBool(q.columnText(5));
    note.start = StoredTextToDateTime(q.columnText(6));
    note.end = StoredTextToDateTime(q.columnText(7));
    const int alarmId = q.columnInt(8);
    const int ruleId = q.columnInt(9);
    // The alarm and rule are loaded only for positive ids whose row exists; otherwise those
    // optionals stay empty.
    if (alarmId > 0) {
        SqliteStatement a = db.prepare(QStringLiteral("SELECT StartDateTime, LastActivated, SnoozeValue, SnoozeType, "
                                                      "WAVFile, PlayWAV FROM ALARMS WHERE ID = ?"));
        a.bind(1, alarmId);
        if (a.step() == SqliteStatement::Step::Row) {
            TExportAlarmRow &row = note.alarm.emplace();
            row.alarmTime = StoredTextToDateTime(a.columnText(0));
            row.lastActivated = StoredTextToDateTime(a.columnText(1));
            row.snoozeValue = a.columnInt(2);
            row.snoozeType = a.columnInt(3);
            row.soundFile = a.columnText(4);
            row.playSound = StoredBooleanToBool(a.columnText(5));
        }
    }
    if (ruleId > 0) {
        // The column order here is the same as TRepeatTableList::ColumnList.
        SqliteStatement r = db.prepare(QStringLiteral(
            "SELECT ID, Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, RecParam_4, "
            "EndOccurences, StartDateTime, EndDateTime FROM REPEAT WHERE ID = ?"));
        r.bind(1, ruleId);
        if (r.step() == SqliteStatement::Step::Row) {
            TRepeatRule &rule = note.rule.emplace();
            rule.id = r.columnInt(0);
            rule.noteId = r.columnInt(1);
            rule.alarmId = r.columnInt(2);
            rule.recType = r.columnInt(3);
            rule.recSubtype = r.columnInt(4);
            rule.recParam1 = r.columnInt(5);
            rule.recParam2 = r.columnInt(6);
            rule.recParam3 = r.columnInt(7);
            rule.recParam4 = r.columnInt(8);
            rule.endOccurences = r.columnInt(9);
            rule.startDateTime = StoredTextToDateTime(r.columnText(10));
            rule.endDateTime = StoredTextToDateTime(r.columnText(11));
        }
    }
    return true;
}

bool ReadTask(SqliteDatabase &db, int taskId, TaskRow &task)
{
    // Unlike ReadNote, the task is not reset first, so any fields other than these six keep what
    // the caller had.
    SqliteStatement q = db.prepare(
        QStringLiteral("SELECT ID, Layer_ID, GUID, Subject, StartDateTime, Done FROM TASKS WHERE ID = ?"));
    q.bind(1, taskId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    task.id = q.columnInt(0);
    task.layerId = q.columnInt(1);
    task.guid = q.columnText(2);
    task.subject = q.columnText(3);
    // The task's creation time is read from StartDateTime.
    task.created = StoredTextToDateTime(q.columnText(4));
    task.done = StoredBooleanToBool(q.columnText(5));
    return true;
}

TResult ReadEntryKeys(SqliteDatabase &db, int layerId, std::vector<EntryKey> &out)
{
    out.clear();
    // Keys are collected for notes, then tasks, each in ID order. An error returns with the keys
    // read so far.
    for (const auto &[sql, kind] : {std::pair{"SELECT ID, GUID FROM NOTES WHERE Layer_ID = ? ORDER BY ID", EntryKind::Note},
                                   std::pair{"SELECT ID, GUID FROM TASKS WHERE Layer_ID = ? ORDER BY ID", EntryKind::Task}}) {
        SqliteStatement q = db.prepare(QString::fromLatin1(sql));
        q.bind(1, layerId);
        SqliteStatement::Step step;
        while ((step = q.step()) == SqliteStatement::Step::Row)
            out.push_back({kind, q.columnInt(0), q.columnText(1)});
        if (step == SqliteStatement::Step::Error)
            return TResult::Failure(db.lastError());
    }
    return {};
}

namespace {

// A note and what hangs on it: its alarm, its alarm's snoozes, its rule.
bool deleteNote(SqliteDatabase &db, int noteId)
{
    // Snoozes go first: they are found through NOTES.Alarm_ID, which needs the note row to still
    // exist. The note row itself goes last.
    return run(db,
               QStringLiteral("DELETE FROM SNOOZE WHERE Alarm_ID IN (SELECT Alarm_ID FROM NOTES WHERE ID = ? AND "
                              "Alarm_ID > 0)"),
               noteId)
        && run(db, QStringLiteral("DELETE FROM ALARMS WHERE Note_ID = ?"), noteId)
        && run(db, QStringLiteral("DELETE FROM REPEAT WHERE Note_ID = ?"), noteId)
        && run(db, QStringLiteral("DELETE FROM NOTES WHERE ID = ?"), noteId);
}

int writeTask(SqliteDatabase &db, const TaskRow &t, std::optional<int> &nextNumber)
{
    // An existing task has only its subject and done flag changed; its layer, number and start
    // stay.
    if (t.id > 0) {
        SqliteStatement q = db.prepare(QStringLiteral("UPDATE TASKS SET Subject = ?, Done = ? WHERE ID = ?"));
        q.bind(1, StoredRow::StoredSubject(t.subject)).bind(2, BoolToStoredText(t.done)).bind(3, t.id);
        return q.exec() ? t.id : 0;
    }
    // The next number is queried once per Apply and then counted up in memory. If MAX(No) is 7,
    // the first new task gets 8, the next 9, and so on.
    if (!nextNumber) {
        SqliteStatement n = db.prepare(QStringLiteral("SELECT COALESCE(MAX(No), 0) + 1 FROM TASKS"));
        if (n.step() != SqliteStatement::Step::Row)
            return 0;
        nextNumber = n.columnInt(0);
    }
    SqliteStatement q = db.prepare(QStringLiteral(
        "INSERT INTO TASKS (GUID, Subject, Layer_ID, StartDateTime, Done, No) VALUES (?, ?, ?, ?, ?, ?) RETURNING ID"));
    // A task that comes without a GUID gets a fresh one.
    q.bind(1, t.guid.isEmpty() ? NewGuidText() : t.guid)
        .bind(2, StoredRow::StoredSubject(t.subject))
        .bind(3, t.layerId)
        .bind(4, DateTimeToStoredText(t.created))
        .bind(5, BoolToStoredText(t.done))
        .bind(6, (*nextNumber)++);
    // Returns 0 on failure, which Apply treats as an error.
    return int(q.execReturningId());
}

} // namespace

TResult Apply(SqliteDatabase &db, RunWrite &write, Applied &applied)
{
    // `applied` is cleared at once and filled only after a successful commit.
    applied = {};
    if (write.empty())
        return {};
    Applied done;
    TImportBatch batch(db);
    batch.setJournal(false);
    if (const TResult begun = batch.Begin(false, true); !begun)
        return begun;
    // Every failure rolls the batch back. When no reason is given, the connection's last error is
    // used.
    auto failed = [&](const QString &why) {
        batch.Rollback();
        return TResult::Failure(why.isEmpty() ? db.lastError() : why);
    };

    // Deletes run before any writes.
    for (const int id : write.noteDeletes) {
        if (!deleteNote(db, id))
            return failed(QString());
        done.notesRemoved.append(id);
    }
    for (const int id : write.taskDeletes) {
        if (!run(db, QStringLiteral("DELETE FROM TASKS WHERE ID = ?"), id))
            return failed(QString());
        done.tasksRemoved.append(id);
    }
    for (RunWrite::DownNote &d : write.notes) {
        NoteRow &n = d.note;
        const bool isNew = n.id == 0;
        // Never two notes of one GUID: one taken already (the note was moved
        // to another layer) gives the new one a GUID of its own.
        QString found;
        // A new note with an empty GUID also gets a fresh one. A changed note keeps its GUID as
        // sent.
        if (isNew && (n.guid.isEmpty() || batch.FindNoteByGuid(n.guid, found) != 0))
            n.guid = NewGuidText();
        const int noteId = batch.WriteNote(n.id, n.guid, n.subject, n.text, write.layerId, n.allDay, n.start, n.end);
        // A write counts as failed when the batch reports a failure or when no note id comes back.
        if (batch.failed() || noteId == 0)
            return failed(batch.error());
        int ruleId = 0, alarmId = 0;
        // The rule is written after the note because it needs the note id, and the alarm after the
        // rule because it carries the rule id.
        if (n.rule)
            ruleId = batch.WriteRule(noteId, *n.rule);
        if (n.alarm) {
            TImportedAlarm a;
            a.subject = n.subject;
            a.text = n.text;
            a.layerId = write.layerId;
            a.noteId = noteId;
            a.ruleId = ruleId;
            a.snoozeValue = n.alarm->snoozeValue;
            a.snoozeType = n.alarm->snoozeType;
            a.soundFile = n.alarm->soundFile;
            a.playSound = n.alarm->playSound;
            a.alarmTime = n.alarm->alarmTime;
            a.lastActivated = n.alarm->lastActivated;
            a.guid = n.guid;
            alarmId = batch.WriteAlarm(a);
        }
        // Link is called only for a new note or when a rule or alarm was written.
        if (isNew || ruleId || alarmId)
            batch.Link(noteId, ruleId, alarmId);
        if (batch.failed())
            return failed(batch.error());
        n.id = noteId;
        (isNew ? done.notesAdded : done.notesChanged).append(noteId);
        // A queued upload adds an Added journal row, which Record inserts only while the layer is
        // linked.
        if (d.queueUpload && !Record(db, write.layerId, ChangeKind::Added, EntryKind::Note, noteId, n.guid))
            return failed(QString());
        if (d.itemIndex >= 0) {
            // The matching item takes the local id and GUID here, so the item rows written below
            // point at this note.
            write.items[size_t(d.itemIndex)].entryId = noteId;
            write.items[size_t(d.itemIndex)].guid = n.guid;
        }
    }
    // Shared by all tasks of this run, so new tasks get consecutive numbers.
    std::optional<int> nextNumber;
    for (RunWrite::DownTask &d : write.tasks) {
        TaskRow &t = d.task;
        const bool isNew = t.id == 0;
        // Every task is written to the layer of this run.
        t.layerId = write.layerId;
        const int taskId = writeTask(db, t, nextNumber);
        if (taskId == 0)
            return failed(QString());
        t.id = taskId;
        (isNew ? done.tasksAdded : done.tasksChanged).append(taskId);
        if (d.queueUpload && !Record(db, write.layerId, ChangeKind::Added, EntryKind::Task, taskId, t.guid))
            return failed(QString());
        if (d.itemIndex >= 0)
            write.items[size_t(d.itemIndex)].entryId = taskId;
    }
    // Item deletes run before item writes.
    for (const int id : write.itemDeletes)
        if (!run(db, QStringLiteral("DELETE FROM SYNC_ITEMS WHERE ID = ?"), id))
            return failed(QString());
    for (Item &i : write.items) {
        // An item with id 0 is inserted; any other id is updated, and that id is bound as
        // parameter 8.
        SqliteStatement q =
            i.id == 0 ? db.prepare(QStringLiteral("INSERT INTO SYNC_ITEMS (Link_ID, Kind, Entry_ID, GUID, UID, Href, "
                                                  "ETag) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID"))
                      : db.prepare(QStringLiteral("UPDATE SYNC_ITEMS SET Link_ID = ?, Kind = ?, Entry_ID = ?, GUID = ?, "
                                                  "UID = ?, Href = ?, ETag = ? WHERE ID = ?"));
        // The UID and Href are cut to the URL length and the ETag to the user-name length.
        q.bind(1, i.linkId)
            .bind(2, int(i.kind))
            .bind(3, i.entryId)
            .bind(4, i.guid)
            .bind(5, cut(i.uid, ZodiacColumn::SyncUrlLength))
            .bind(6, cut(i.href, ZodiacColumn::SyncUrlLength))
            .bind(7, cut(i.etag, ZodiacColumn::SyncUserLength));
        if (i.id == 0) {
            i.id = int(q.execReturningId());
            if (i.id == 0)
                return failed(QString());
        } else {
            q.bind(8, i.id);
            if (!q.exec())
                return failed(QString());
        }
    }
    if (!write.journalDone.empty()) {
        // One statement is prepared and reset before each journal id, instead of being prepared
        // once per row.
        SqliteStatement q = db.prepare(QStringLiteral("DELETE FROM SYNC_JOURNAL WHERE ID = ?"));
        for (const qint64 id : write.journalDone) {
            q.reset();
            q.bind(1, std::int64_t(id));
            if (!q.exec())
                return failed(QString());
        }
    }
    // The link's new state, including its sync token, is written in the same batch, so it is
    // committed only together with the rows.
    if (write.link)
        if (const TResult updated = UpdateLinkState(db, *write.link); !updated)
            return failed(updated.error());
    // A commit that fails also goes through `failed`, which rolls back.
    if (const TResult committed = batch.Commit(); !committed)
        return failed(committed.error());
    applied = std::move(done);
    return {};
}

} // namespace SyncLinks
