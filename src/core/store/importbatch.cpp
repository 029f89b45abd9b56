/*
 * Writes an import into the calendar file inside one immediate transaction. Begin prepares the
 * statements once, the Write and Queue methods reset and reuse them, and Commit writes the queued
 * exceptions before committing. A failing statement does not stop the calls: fail() keeps the
 * first message and sets m_failed, and Commit then refuses to commit. Plain notes are gathered
 * into a multi-row insert, while notes of linked layers are written at once and journaled through
 * SyncLinks. TLayerNoteKeys finds a layer's notes by Subject or Text using hash buckets it loads
 * once.
 */
#include "core/store/importbatch.h"

#include "core/store/synclinks.h"

#include "core/datetime/guid.h"
#include "core/db/storedrow.h"
#include "core/store/repeatexceptions.h"
#include "core/store/tasklist.h"

// Stops at the first step that is not a row, so a failing read returns the names read so far.
QStringList StoredLayerNames(SqliteDatabase &db)
{
    QStringList names;
    SqliteStatement q = db.prepare(QStringLiteral("SELECT Name FROM LAYERS"));
    while (q.step() == SqliteStatement::Step::Row)
        names.append(q.columnText(0));
    return names;
}

// Only keeps the connection; nothing is prepared until Begin.
TImportBatch::TImportBatch(SqliteDatabase &db) : m_db(db) {}

// The statements go first, then the transaction, rolled back unless it was
// committed (members go in the reverse order of their declaration).
TImportBatch::~TImportBatch() = default;

TResult TImportBatch::Begin(bool guidLookups, bool replacing)
{
    m_tx = std::make_unique<SqliteTransaction>(m_db, SqliteTransaction::Kind::Immediate);
    // When the transaction cannot begin but the connection is already inside one, the batch goes
    // on inside that outer transaction; it fails only when neither holds.
    if (!m_tx->began() && !m_db.inTransaction())
        return TResult::Failure(m_db.lastError());
    // Duplicate lookups by GUID run once per note; an index keeps them from
    // scanning the table. It changes no stored form. Without it the import
    // is only slower, so a failure (already reported) stops nothing. An
    // import that never looks up a GUID does not make it: every note
    // inserted would pay for one more index.
    if (guidLookups) {
        (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Nguid_index ON NOTES ( GUID )"));
        (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Aguid_index ON ALARMS ( GUID )"));
    }
    // The rows of a replaced note are found by its ID and its alarms' IDs:
    // without these, each replaced note scans both tables.
    if (replacing) {
        (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Anote_index ON ALARMS ( Note_ID )"));
        (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Rnote_index ON REPEAT ( Note_ID )"));
        (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Ralarm_index ON REPEAT ( Alarm_ID )"));
    }
    // Alarm_ID and Repeat_ID start at 0, and Link sets them once the rule and alarm exist.
    m_insertNote = m_db.prepare(QStringLiteral(
        "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
        "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?) RETURNING ID"));
    // Notes without a rule or alarm to link need no id: RETURNING costs a
    // temporary table per row.
    m_insertPlainNote = m_db.prepare(QStringLiteral(
        "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
        "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)"));
    // Plain notes go in several rows to a statement: each statement also
    // reads and writes the table's AUTOINCREMENT counter.
    QString rows;
    // Each row has seven placeholders, and QueuePlainNote binds them at an offset of m_queued *
    // PlainNoteColumns.
    for (int i = 0; i < PlainNotesPerInsert; ++i)
        rows +=
            i == 0 ? QStringLiteral(" (?, ?, ?, 0, 0, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, 0, 0, ?, ?, ?, ?)");
    m_insertPlainNotes = m_db.prepare(
        QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES")
        + rows);
    // Parameter 7 here is the ID in WHERE, not a GUID, so an updated note keeps its stored GUID.
    m_updateNote = m_db.prepare(
        QStringLiteral("UPDATE NOTES SET Subject = ?, Text = ?, Layer_ID = ?, Alarm_ID = 0, Repeat_ID = 0, AllDay = ?, "
                       "StartDateTime = ?, EndDateTime = ? WHERE ID = ?"));
    m_linkNote = m_db.prepare(QStringLiteral("UPDATE NOTES SET Repeat_ID = ?, Alarm_ID = ? WHERE ID = ?"));
    m_insertRule = m_db.prepare(QStringLiteral(
        "INSERT INTO REPEAT (Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, "
        "RecParam_4, EndOccurences, StartDateTime, EndDateTime) VALUES (?, 0, ?, ?, ?, ?, ?, 0, ?, ?, ?) RETURNING "
        "ID"));
    m_insertAlarm = m_db.prepare(QStringLiteral(
        "INSERT INTO ALARMS (Subject, Text, Layer_ID, Note_ID, Repeat_ID, SnoozeValue, SnoozeType, WAVFile, "
        "PlayWAV, StartDateTime, LastActivated, GUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    m_insertTask = m_db.prepare(QStringLiteral(
        "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?) RETURNING ID"));
    m_byGuid = m_db.prepare(QStringLiteral("SELECT ID, GUID FROM NOTES WHERE GUID = ? ORDER BY ID LIMIT 1"));
    // ?1 is the note id, used several times. It covers both the alarms that point at the note and
    // the alarm the note points at. These deletes run before m_dropAlarms because their subqueries
    // read ALARMS.
    m_dropSnoozes = m_db.prepare(
        QStringLiteral("DELETE FROM SNOOZE WHERE Alarm_ID IN (SELECT ID FROM ALARMS WHERE Note_ID = ?1 OR ID = "
                       "(SELECT Alarm_ID FROM NOTES WHERE ID = ?1))"));
    m_dropRules = m_db.prepare(QStringLiteral(
        "DELETE FROM REPEAT WHERE Note_ID = ?1 OR ID = (SELECT Repeat_ID FROM NOTES WHERE ID = ?1) OR Alarm_ID IN "
        "(SELECT ID FROM ALARMS WHERE Note_ID = ?1 OR ID = (SELECT Alarm_ID FROM NOTES WHERE ID = ?1))"));
    m_dropAlarms = m_db.prepare(
        QStringLiteral("DELETE FROM ALARMS WHERE Note_ID = ?1 OR ID = (SELECT Alarm_ID FROM NOTES WHERE ID = ?1)"));
    // A note written over loses its series' exceptions with its rule.
    if (TRepeatExceptions(m_db).present())
        m_dropExceptions = m_db.prepare(QStringLiteral(
            "DELETE FROM REPEAT_EXCEPTIONS WHERE Repeat_ID IN (SELECT ID FROM REPEAT WHERE Note_ID = ?1 OR ID = "
            "(SELECT Repeat_ID FROM NOTES WHERE ID = ?1))"));
    // Returns at the first statement that did not prepare. The transaction stays open, and
    // destroying the batch rolls it back.
    for (const SqliteStatement *s :
         {&m_insertNote, &m_insertPlainNote, &m_insertPlainNotes, &m_updateNote, &m_linkNote, &m_insertRule,
          &m_insertAlarm, &m_insertTask, &m_byGuid, &m_dropSnoozes, &m_dropRules, &m_dropAlarms}) {
        if (!s->isValid())
            return TResult::Failure(m_db.lastError());
    }
    return {};
}

// Queued exceptions go first because they need the written notes' ids. Any earlier failure
// prevents the commit, and without Begin there is no transaction and nothing to commit.
TResult TImportBatch::Commit()
{
    writeQueuedExceptions();
    if (m_failed)
        return TResult::Failure(error());
    if (m_tx && !m_tx->commit())
        return TResult::Failure(m_db.lastError());
    return {};
}

// Clears queued exceptions, file notes and plain notes, so nothing queued survives into later
// writes.
void TImportBatch::Rollback()
{
    m_queued = 0;
    m_exceptions.clear();
    m_fileNotes.clear();
    if (m_tx)
        m_tx->rollback();
}

void TImportBatch::QueueExceptions(int ruleId, std::vector<TImportedException> exceptions)
{
    // Rules with an id of 0 or less and empty lists are ignored.
    if (ruleId > 0 && !exceptions.empty())
        m_exceptions.emplace_back(ruleId, std::move(exceptions));
}

void TImportBatch::NoteOfFile(const QString &fileGuid, int noteId)
{
    // Upper-cased so that a lookup matches whatever the case of the GUID's letters.
    if (!fileGuid.isEmpty() && noteId > 0)
        m_fileNotes[fileGuid.toUpper()] = noteId;
}

void TImportBatch::writeQueuedExceptions()
{
    if (m_exceptions.empty() || m_failed)
        return;
    // Queued plain notes are written first, so that a replacement note still waiting in the batch
    // can be found by FindNoteByGuid.
    FlushPlainNotes();
    TRepeatExceptions rows(m_db);
    for (const auto &[ruleId, exceptions] : m_exceptions) {
        for (const TImportedException &e : exceptions) {
            int noteId = 0;
            if (!e.replacementGuid.isEmpty()) {
                const auto own = m_fileNotes.find(e.replacementGuid.toUpper());
                QString stored;
                // A note of this import is preferred over a stored note with the same GUID. When
                // neither exists, noteId stays 0.
                noteId = own != m_fileNotes.end() ? own->second : FindNoteByGuid(e.replacementGuid, stored);
            }
            // Stops at the first Add that fails, and the batch is then failed.
            if (rows.Add(ruleId, e.day, noteId) <= 0) {
                fail(m_db.lastError());
                return;
            }
        }
    }
    m_exceptions.clear();
}

int TImportBatch::AddLayer(const QString &name)
{
    // The new layer is visible and gets a fresh GUID.
    SqliteStatement q = m_db.prepare(
        QStringLiteral("INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES (?, 'True', 0, ?) RETURNING ID"));
    q.bind(1, StoredRow::CutToColumnLength(name, ZodiacColumn::LayerNameLength));
    q.bind(2, NewGuidText());
    // Gives 0 if the insert failed, with the batch failed.
    return runReturningId(q);
}

std::optional<bool> TImportBatch::LayerExists(int layerId)
{
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM LAYERS WHERE ID = ?"));
    q.bind(1, layerId);
    // nullopt tells a failed query apart from a missing layer.
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return q.columnInt(0) != 0;
}

std::optional<int> TImportBatch::NextTaskNumber()
{
    return TaskList::NextTaskNumber(m_db);
}

// Returns the lowest ID with that GUID, and the GUID as stored through storedGuid. Gives 0 when no
// note matches or on error, and an error also fails the batch.
int TImportBatch::FindNoteByGuid(const QString &guid, QString &storedGuid)
{
    m_byGuid.reset();
    m_byGuid.bind(1, guid);
    const SqliteStatement::Step step = m_byGuid.step();
    if (step == SqliteStatement::Step::Error)
        fail(m_byGuid.lastError());
    if (step != SqliteStatement::Step::Row)
        return 0;
    storedGuid = m_byGuid.columnText(1);
    return m_byGuid.columnInt(0);
}

bool TImportBatch::linked(int layerId)
{
    // Always false when journaling is off. Otherwise each layer's answer is cached, so SyncLinks
    // is asked once per layer for the batch.
    if (!m_journal)
        return false;
    const auto it = m_linkedLayers.find(layerId);
    if (it != m_linkedLayers.end())
        return it->second;
    return m_linkedLayers[layerId] = SyncLinks::IsLinked(m_db, layerId);
}

void TImportBatch::journal(int layerId, bool note, int id, const QString &guid, bool added)
{
    // An id of 0 means the write gave no row, so nothing is journaled. A failed Record fails the
    // batch.
    if (id != 0 && linked(layerId)
        && !SyncLinks::Record(m_db, layerId, added ? SyncLinks::ChangeKind::Added : SyncLinks::ChangeKind::Changed,
                              note ? SyncLinks::EntryKind::Note : SyncLinks::EntryKind::Task, id, guid))
        fail(m_db.lastError());
}

int TImportBatch::WriteNote(int noteId, const QString &guid, const QString &subject, const QString &text, int layerId,
                            bool allDay, TDateTime start, TDateTime end, bool needId)
{
    // In a linked layer the row id is always fetched for the journal. The result is still 0 when
    // the caller did not ask for the id on an insert: for example, with needId false the note gets
    // id 57, which is journaled as Added, and 0 is returned.
    if (linked(layerId)) {
        // The journal names the note by id.
        const int id = writeNoteRow(noteId, guid, subject, text, layerId, allDay, start, end, true);
        journal(layerId, true, id, guid, noteId == 0);
        return needId || noteId != 0 ? id : 0;
    }
    return writeNoteRow(noteId, guid, subject, text, layerId, allDay, start, end, needId);
}

int TImportBatch::writeNoteRow(int noteId, const QString &guid, const QString &subject, const QString &text,
                               int layerId, bool allDay, TDateTime start, TDateTime end, bool needId)
{
    // The update is used when an id is given, an insert returning the id when one is needed, and
    // otherwise the plain insert.
    SqliteStatement &q = noteId != 0 ? m_updateNote : needId ? m_insertNote : m_insertPlainNote;
    // Exceptions go before rules because their subquery reads REPEAT, and snoozes and rules go
    // before alarms because theirs read ALARMS.
    if (noteId != 0) {
        if (m_dropExceptions.isValid()) {
            m_dropExceptions.reset();
            m_dropExceptions.bind(1, noteId);
            run(m_dropExceptions);
        }
        for (SqliteStatement *drop : {&m_dropSnoozes, &m_dropRules, &m_dropAlarms}) {
            drop->reset();
            drop->bind(1, noteId);
            run(*drop);
        }
    }
    q.reset();
    q.bind(1, StoredRow::StoredSubject(subject));
    q.bind(2, StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength));
    q.bind(3, layerId);
    q.bind(4, BoolToStoredText(allDay));
    q.bind(5, DateTimeToStoredText(start));
    q.bind(6, DateTimeToStoredText(end));
    q.bind(7, noteId == 0 ? QVariant(guid) : QVariant(noteId));
    // An update returns the caller's id, and a plain insert returns noteId, which is 0.
    if (noteId != 0 || !needId) {
        run(q);
        return noteId;
    }
    return runReturningId(q);
}

void TImportBatch::QueuePlainNote(const QString &guid, const QString &subject, const QString &text, int layerId,
                                  bool allDay, TDateTime start, TDateTime end)
{
    // A note of a linked layer needs its id for the journal, so it skips the batch.
    if (linked(layerId)) {
        WriteNote(0, guid, subject, text, layerId, allDay, start, end, true);
        return;
    }
    // For example, the third queued row (m_queued 2) binds parameters 15 to 21.
    const int first = m_queued * PlainNoteColumns;
    SqliteStatement &q = m_insertPlainNotes;
    if (m_queued == 0)
        q.reset();
    q.bind(first + 1, StoredRow::StoredSubject(subject));
    q.bind(first + 2, StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength));
    q.bind(first + 3, layerId);
    q.bind(first + 4, BoolToStoredText(allDay));
    q.bind(first + 5, DateTimeToStoredText(start));
    q.bind(first + 6, DateTimeToStoredText(end));
    q.bind(first + 7, guid);
    // A copy is kept so that FlushPlainNotes can rewrite a partial batch, whose bindings on the
    // multi-row statement are never run.
    m_queuedRows[static_cast<size_t>(m_queued)] = {subject, text, layerId, allDay, start, end, guid};
    if (++m_queued == PlainNotesPerInsert) {
        run(q);
        m_queued = 0;
    }
}

void TImportBatch::FlushPlainNotes()
{
    // Fewer than a full statement's rows: one statement each.
    const int queued = m_queued;
    // Zeroed before writing, so the multi-row statement is not reused for these rows.
    m_queued = 0;
    for (int i = 0; i < queued; ++i) {
        const QueuedNote &n = m_queuedRows[static_cast<size_t>(i)];
        WriteNote(0, n.guid, n.subject, n.text, n.layerId, n.allDay, n.start, n.end, false);
    }
}

void TImportBatch::DropQueuedNotes()
{
    // The queued rows are discarded unwritten.
    m_queued = 0;
}

int TImportBatch::WriteRule(int noteId, const TRepeatRule &r)
{
    // Alarm_ID and RecParam_4 are stored as 0. Returns the rule id, or 0 with the batch failed,
    // and Link attaches the rule to the note.
    SqliteStatement &q = m_insertRule;
    q.reset();
    q.bind(1, noteId);
    q.bind(2, r.recType);
    q.bind(3, r.recSubtype);
    q.bind(4, r.recParam1);
    q.bind(5, r.recParam2);
    q.bind(6, r.recParam3);
    q.bind(7, r.endOccurences);
    q.bind(8, DateTimeToStoredText(r.startDateTime));
    q.bind(9, DateTimeToStoredText(r.endDateTime));
    return runReturningId(q);
}

int TImportBatch::WriteAlarm(const TImportedAlarm &a)
{
    // Returns the alarm id, or 0 with the batch failed.
    SqliteStatement &q = m_insertAlarm;
    q.reset();
    q.bind(1, StoredRow::StoredSubject(a.subject));
    q.bind(2, StoredRow::CutToColumnLength(a.text, ZodiacColumn::TextLength));
    q.bind(3, a.layerId);
    q.bind(4, a.noteId);
    q.bind(5, a.ruleId);
    q.bind(6, a.snoozeValue);
    q.bind(7, a.snoozeType);
    q.bind(8, StoredRow::CutToColumnLength(a.soundFile, ZodiacColumn::FileNameLength));
    q.bind(9, BoolToStoredText(a.playSound));
    q.bind(10, DateTimeToStoredText(a.alarmTime));
    q.bind(11, DateTimeToStoredText(a.lastActivated));
    q.bind(12, a.guid);
    return runReturningId(q);
}

void TImportBatch::Link(int noteId, int ruleId, int alarmId)
{
    m_linkNote.reset();
    m_linkNote.bind(1, ruleId).bind(2, alarmId).bind(3, noteId);
    run(m_linkNote);
}

int TImportBatch::WriteTask(const QString &subject, int layerId, int number, bool done, TDateTime created)
{
    SqliteStatement &q = m_insertTask;
    q.reset();
    q.bind(1, StoredRow::StoredSubject(subject));
    q.bind(2, layerId);
    q.bind(3, number);
    q.bind(4, BoolToStoredText(done));
    q.bind(5, DateTimeToStoredText(created));
    // Each task gets a fresh GUID, which the journal records with the new id as Added.
    const QString guid = NewGuidText();
    q.bind(6, guid);
    const int id = runReturningId(q);
    journal(layerId, false, id, guid, true);
    return id;
}

TResult TImportBatch::Mark()
{
    // The savepoint sits inside the batch's transaction and has a fixed name.
    return m_db.exec(QStringLiteral("SAVEPOINT import_mark"));
}

TResult TImportBatch::UndoToMark()
{
    // Every queued plain note is discarded together with the rows written since the mark. ROLLBACK
    // TO leaves the savepoint open.
    m_queued = 0;
    return m_db.exec(QStringLiteral("ROLLBACK TO import_mark"));
}

TResult TImportBatch::KeepSinceMark()
{
    return m_db.exec(QStringLiteral("RELEASE import_mark"));
}

QString TImportBatch::error() const
{
    // The first recorded failure is reported, and otherwise the connection's last error.
    return m_error.isEmpty() ? m_db.lastError() : m_error;
}

void TImportBatch::fail(const QString &error)
{
    m_failed = true;
    // Later failures only set the flag, so the first message is kept.
    if (m_error.isEmpty())
        m_error = error;
}

void TImportBatch::run(SqliteStatement &q)
{
    if (!q.exec())
        fail(q.lastError());
}

// The id the INSERT ... RETURNING ID gave its own row.
int TImportBatch::runReturningId(SqliteStatement &q)
{
    const int id = static_cast<int>(q.execReturningId());
    // An id of 0 counts as a failed insert.
    if (id == 0)
        fail(q.lastError());
    return id;
}

int TLayerNoteKeys::Find(Column column, const QString &key, QString &guid)
{
    Ids &ids = m_ids[column];
    // The column's buckets are loaded on first use, and a failed load gives -1.
    if (!m_loaded[column] && !load(column))
        return -1;
    // Buckets are keyed by the key's hash, so each candidate is checked against the database,
    // because different keys may share a hash.
    const auto found = ids.find(qHash(key));
    if (found == ids.end())
        return 0;
    SqliteStatement &check = m_check[column];
    for (const int id : found->second) {
        // Ids already in m_paired are skipped, so the first unpaired match, which is the lowest ID
        // since load orders by ID, is returned.
        if (m_paired.count(id))
            continue;
        check.reset();
        check.bind(1, id).bind(2, m_layerId).bind(3, key);
        const SqliteStatement::Step step = check.step();
        if (step == SqliteStatement::Step::Error)
            return -1;
        if (step == SqliteStatement::Step::Row) {
            guid = check.columnText(0);
            return id;
        }
    }
    return 0;
}

void TLayerNoteKeys::Forget()
{
    for (Ids &ids : m_ids)
        ids.clear();
    // Both columns must be loaded again on their next Find.
    m_loaded = {false, false};
    m_paired.clear();
}

bool TLayerNoteKeys::load(Column column)
{
    // Column names are constants of this file, never input.
    const QString name = column == Subject ? QStringLiteral("Subject") : QStringLiteral("Text");
    m_check[column] =
        m_db.prepare(QStringLiteral("SELECT GUID FROM NOTES WHERE ID = ? AND Layer_ID = ? AND %1 = ?").arg(name));
    SqliteStatement q =
        m_db.prepare(QStringLiteral("SELECT ID, %1 FROM NOTES WHERE Layer_ID = ? ORDER BY ID").arg(name));
    q.bind(1, m_layerId);
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row)
        m_ids[column][qHash(q.columnText(1))].push_back(q.columnInt(0));
    // A column counts as loaded only if the scan reached its end and the check statement prepared.
    m_loaded[column] = step == SqliteStatement::Step::Done && m_check[column].isValid();
    return m_loaded[column];
}
