#pragma once

#include "core/datetime/datetime.h"
#include "core/db/result.h"
#include "core/store/exportrows.h"
#include "core/store/repeatrule.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

class SqliteDatabase;

// The state of two-way sync kept in the data file: which layer is linked to
// which collection (SYNC_LINKS), what each synced note or task was on the
// server when last seen (SYNC_ITEMS), and every local change still to go up
// (SYNC_JOURNAL). Every statement on those tables is here.
//
// The journal is written by the store's writers inside the transaction of
// the change itself (Record), so a crash at any moment leaves either the
// change with its journal row or neither. A sync reads the journal with no
// transaction open, talks to the server, and then clears exactly the rows it
// handled (by id) in its one short write transaction: a change made while it
// was talking to the server keeps its row for the next run.
namespace SyncLinks {

enum class EntryKind { Note = 1, Task = 2 };
enum class ChangeKind { Added = 1, Changed = 2, Removed = 3 };

// How far a link has come.
enum class LinkState {
    Linked = 0,  // in use
    Pending = 1, // made, its first sync not finished yet
};

struct Link
{
    int id = 0;
    int layerId = 0;
    QString url;       // the collection, with a trailing slash
    QString user;      // never a password
    QString syncToken; // the server's token after the last complete download; "" for none
    LinkState state = LinkState::Pending;
    TDateTime lastRun = 0;  // 0: never
    QString lastResult;     // the one-line summary or error of the last run
    TDateTime retryAt = 0;  // after failures: not before this time (0: any time)
    int failures = 0;       // failed runs in a row (back-off)
};

// A note or task as last seen on the server.
struct Item
{
    int id = 0;
    int linkId = 0;
    EntryKind kind = EntryKind::Note;
    int entryId = 0; // NOTES or TASKS id
    QString guid;    // the local GUID text
    QString uid;     // the resource's UID as the server holds it
    QString href;    // path of the resource on the server
    QString etag;    // "" when unknown
};

struct JournalEntry
{
    qint64 id = 0;
    int layerId = 0;
    ChangeKind change = ChangeKind::Changed;
    EntryKind kind = EntryKind::Note;
    int entryId = 0;
    QString guid;
};

// --- written by the store's writers, inside their own transaction ---------

// Whether the layer is linked (the capability `synced`).
bool IsLinked(SqliteDatabase &db, int layerId);
// Appends a journal row when `layerId` is linked; nothing otherwise. False
// only when a statement failed (the caller rolls its change back).
bool Record(SqliteDatabase &db, int layerId, ChangeKind change, EntryKind kind, int entryId, const QString &guid);
// The same for a task by id, in the layer the task is in now (read before
// a deletion, after an addition).
bool RecordTask(SqliteDatabase &db, int taskId, ChangeKind change);
// Journals every note and task of a linked layer: as added (a first link
// that uploads, a merge) or as removed (the layer's data cleared).
bool RecordWholeLayer(SqliteDatabase &db, int layerId, ChangeKind change = ChangeKind::Added);
// A layer deleted: its link, items and journal go with it (the server keeps
// the collection).
bool ForgetLayer(SqliteDatabase &db, int layerId);

// --- links ------------------------------------------------------------------

std::optional<Link> FindLink(SqliteDatabase &db, int layerId);
TResult ReadLinks(SqliteDatabase &db, std::vector<Link> &out);
// A new link; its id in `link.id`. Fails when the layer is linked already.
TResult AddLink(SqliteDatabase &db, Link &link);
// Writes sync token, state, last run, last result, retry time and failures.
TResult UpdateLinkState(SqliteDatabase &db, const Link &link);
// Unlinks: link, items and journal rows go; the layer's notes and tasks stay.
TResult RemoveLink(SqliteDatabase &db, int layerId);

// --- items and journal, read by a run with no transaction open -------------

TResult ReadItems(SqliteDatabase &db, int linkId, std::vector<Item> &out);
TResult ReadJournal(SqliteDatabase &db, int layerId, std::vector<JournalEntry> &out);

// --- the layer's entries as a run reads and writes them --------------------

// A note with its rule and alarm as stored, and a task: what goes up, and
// what came down to be written.
struct NoteRow
{
    int id = 0; // 0: a new note
    int layerId = 0;
    QString guid;
    QString subject, text;
    bool allDay = false;
    TDateTime start = 0, end = 0;
    std::optional<TRepeatRule> rule;
    std::optional<TExportAlarmRow> alarm;
};
struct TaskRow
{
    int id = 0; // 0: a new task
    int layerId = 0;
    QString guid;
    QString subject;
    TDateTime created = 0;
    bool done = false;
};
// False when there is no such note (or task).
bool ReadNote(SqliteDatabase &db, int noteId, NoteRow &note);
bool ReadTask(SqliteDatabase &db, int taskId, TaskRow &task);

// Ids and GUIDs of the layer's notes and tasks.
struct EntryKey
{
    EntryKind kind = EntryKind::Note;
    int id = 0;
    QString guid;
};
TResult ReadEntryKeys(SqliteDatabase &db, int layerId, std::vector<EntryKey> &out);

// What one run writes, all in one immediate transaction (Apply).
struct RunWrite
{
    // A note or task that came down: inserted (id 0) or written over, and
    // the item in `items` whose entry it is (-1: none).
    // `queueUpload`: journalled as added (a conflict copy, which goes up
    // like a note made here).
    struct DownNote
    {
        NoteRow note;
        int itemIndex = -1;
        bool queueUpload = false;
    };
    struct DownTask
    {
        TaskRow task;
        int itemIndex = -1;
        bool queueUpload = false;
    };

    int layerId = 0;
    std::vector<DownNote> notes;
    std::vector<DownTask> tasks;
    std::vector<int> noteDeletes;    // gone on the server
    std::vector<int> taskDeletes;
    std::vector<Item> items;         // inserted (id 0) or updated (by id)
    std::vector<int> itemDeletes;    // by id
    std::vector<qint64> journalDone; // journal rows handled, by id
    std::optional<Link> link;        // the link's new state

    bool empty() const
    {
        return notes.empty() && tasks.empty() && noteDeletes.empty() && taskDeletes.empty() && items.empty()
            && itemDeletes.empty() && journalDone.empty() && !link;
    }
};

struct Applied
{
    QList<int> notesAdded, notesChanged, notesRemoved;
    QList<int> tasksAdded, tasksChanged, tasksRemoved;
};

// Writes the run's result in one immediate transaction, journalling nothing
// (what came down is not a local change). On a failure everything is rolled
// back and `applied` stays empty.
TResult Apply(SqliteDatabase &db, RunWrite &write, Applied &applied);

} // namespace SyncLinks
