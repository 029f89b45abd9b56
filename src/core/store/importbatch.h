#pragma once

#include "core/datetime/datetime.h"
#include "core/db/result.h"
#include "core/db/sqlitedb.h"
#include "core/store/repeatrule.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The names of every layer as stored (in no particular order), for naming a
// new layer so that it takes none of them.
QStringList StoredLayerNames(SqliteDatabase &db);

// An ALARMS row an import writes beside its note.
struct TImportedAlarm
{
    QString subject, text;
    int layerId = 0;
    int noteId = 0;
    int ruleId = 0;
    int snoozeValue = 0;
    int snoozeType = 0;
    QString soundFile;
    bool playSound = false;
    TDateTime alarmTime = 0;
    TDateTime lastActivated = 0;
    QString guid; // an attached alarm carries its note's GUID text
};

// An occurrence a file takes out of a series: its day, and the GUID the
// file gives the note standing in its place (empty when it is removed).
struct TImportedException
{
    TDateTime day = 0;
    QString replacementGuid;
};

// The writes of one import on one connection, in one transaction: layers,
// notes, their alarm and rule rows, tasks, and the lookups that decide
// whether a note is new. Every statement is prepared once per batch (Begin)
// and run with bound values. The connection may be a worker's own or one
// the window uses too: new ids come from INSERT ... RETURNING, never from
// "the last inserted row".
//
// A batch that is not committed is rolled back when it goes away, so a
// failed import leaves no row behind, also not the layer made for it. A
// failed statement marks the batch failed; the writer goes on answering 0
// and the caller stops at its next check of failed().
class TImportBatch
{
public:
    explicit TImportBatch(SqliteDatabase &db);
    ~TImportBatch();
    TImportBatch(const TImportBatch &) = delete;
    TImportBatch &operator=(const TImportBatch &) = delete;

    // Begins an immediate transaction (or joins the one the connection has
    // open) and prepares the statements. `guidLookups`: notes are looked up
    // by GUID (files that carry them). `replacing`: found notes are written
    // over, their alarm, rule and snooze rows removed first.
    TResult Begin(bool guidLookups, bool replacing);
    // Commits what Begin began (nothing when it joined an open transaction).
    TResult Commit();
    // Undoes everything the batch wrote.
    void Rollback();

    // A new visible layer with a new GUID text; its id, 0 on a failure.
    int AddLayer(const QString &name);
    // Whether a layer has that id; nullopt when the lookup failed.
    std::optional<bool> LayerExists(int layerId);
    // The number the next task takes (after every existing one); nullopt
    // when the lookup failed.
    std::optional<int> NextTaskNumber();

    // ID of the first (lowest ID) note with that GUID in any layer, with the
    // GUID as stored; 0 when there is none.
    int FindNoteByGuid(const QString &guid, QString &storedGuid);

    // A note's fields, stored cut to the columns' limits: inserted with
    // `guid` when `noteId` is 0, else written over that row (keeping its
    // GUID), whose alarm, rule and snooze rows go first. Returns the note's
    // id; 0 when `needId` is false for a new note (its id is not asked for,
    // which spares the database a temporary result per row).
    int WriteNote(int noteId, const QString &guid, const QString &subject, const QString &text, int layerId,
                  bool allDay, TDateTime start, TDateTime end, bool needId = true);
    // A new note whose id nobody needs, inserted with the next ones (all of
    // them by FlushPlainNotes at the latest). Only while nothing is looked up
    // in between: queued notes are not in the table yet.
    void QueuePlainNote(const QString &guid, const QString &subject, const QString &text, int layerId, bool allDay,
                        TDateTime start, TDateTime end);
    void FlushPlainNotes();
    // Queued notes are forgotten (a reading that starts over).
    void DropQueuedNotes();
    // A REPEAT row of a note (Alarm_ID 0); its id.
    int WriteRule(int noteId, const TRepeatRule &rule);
    int WriteAlarm(const TImportedAlarm &alarm);
    // Sets a note's Repeat_ID and Alarm_ID.
    void Link(int noteId, int ruleId, int alarmId);
    // A task with a new GUID text; its id.
    int WriteTask(const QString &subject, int layerId, int number, bool done, TDateTime created);

    // --- the occurrences taken out of series. A replacement note may come
    // before or after its series in a file, so they wait for the end of the
    // batch: Commit writes them first, inside the transaction, each
    // replacement found among the notes the batch wrote for the file's GUIDs
    // (NoteOfFile), else among the stored notes by GUID; one found nowhere
    // leaves its occurrence removed.
    void QueueExceptions(int ruleId, std::vector<TImportedException> exceptions);
    // The note written for the file's GUID `fileGuid` (its stored GUID may
    // be another when that one was taken).
    void NoteOfFile(const QString &fileGuid, int noteId);

    // A point to come back to inside the batch (one at a time): what is
    // written after Mark is undone by UndoToMark or kept by KeepSinceMark.
    TResult Mark();
    TResult UndoToMark();
    TResult KeepSinceMark();

    // Notes and tasks written into a layer linked to a server are journalled
    // (they go up at the next sync); a sync's own writes turn that off.
    void setJournal(bool journal) { m_journal = journal; }

    bool failed() const { return m_failed; }
    // The first failure's text (the connection's last error when none was kept).
    QString error() const;
    SqliteDatabase &connection() { return m_db; }

private:
    void run(SqliteStatement &q);
    int runReturningId(SqliteStatement &q);
    void fail(const QString &error);
    bool linked(int layerId);
    int writeNoteRow(int noteId, const QString &guid, const QString &subject, const QString &text, int layerId,
                     bool allDay, TDateTime start, TDateTime end, bool needId);
    void journal(int layerId, bool note, int id, const QString &guid, bool added);
    void writeQueuedExceptions();

    static constexpr int PlainNotesPerInsert = 64;
    static constexpr int PlainNoteColumns = 7;
    struct QueuedNote
    {
        QString subject, text;
        int layerId = 0;
        bool allDay = false;
        TDateTime start = 0, end = 0;
        QString guid;
    };

    SqliteDatabase &m_db;
    std::unique_ptr<SqliteTransaction> m_tx;
    SqliteStatement m_insertNote, m_insertPlainNote, m_insertPlainNotes, m_updateNote, m_linkNote, m_insertRule,
        m_insertAlarm, m_insertTask, m_byGuid, m_dropSnoozes, m_dropRules, m_dropAlarms;
    std::array<QueuedNote, PlainNotesPerInsert> m_queuedRows;
    int m_queued = 0;
    SqliteStatement m_dropExceptions; // invalid on a file without the table
    std::vector<std::pair<int, std::vector<TImportedException>>> m_exceptions;
    std::unordered_map<QString, int> m_fileNotes;
    bool m_failed = false;
    QString m_error;
    bool m_journal = true;
    std::unordered_map<int, bool> m_linkedLayers;
};

// Finds a layer's note by its stored subject or text as a query for the
// lowest ID with that column would, without scanning the table for every
// record (no index covers these columns): the layer's notes are read once
// into hashes of both columns, and a hit is checked against its row, so a
// note changed since (or a hash shared by another text) is passed over.
// Each note is the partner of one record at most: a file with several
// records of one subject meets as many notes of it (replaced or skipped one
// each), and the notes the import writes are nobody's partner.
class TLayerNoteKeys
{
public:
    enum Column { Subject, Text };

    TLayerNoteKeys(SqliteDatabase &db, int layerId) : m_db(db), m_layerId(layerId) {}

    // The ID of the first note of the layer without a partner whose column
    // holds `key` (as stored), with its GUID; 0 when none, -1 on a failure.
    int Find(Column column, const QString &key, QString &guid);
    // The note met its record (or was written by the import).
    void Pair(int id) { m_paired.insert(id); }
    // Read again at the next lookup (after an undo).
    void Forget();

private:
    using Ids = std::unordered_map<size_t, std::vector<int>>;
    bool load(Column column);

    SqliteDatabase &m_db;
    int m_layerId;
    std::array<Ids, 2> m_ids;
    std::array<SqliteStatement, 2> m_check;
    std::array<bool, 2> m_loaded = {false, false};
    std::unordered_set<int> m_paired;
};
