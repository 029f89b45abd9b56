#pragma once

#include "core/datetime/datetime.h"
#include "core/db/result.h"

#include <QString>
#include <vector>

class SqliteDatabase;

// The rows of the external calendar layer ("[OUTLOOK]") as its passes read
// and write them, on whatever connection the pass runs on. A pass reads the
// layer, works out the difference away from the database, then hands the
// whole difference to Write: one short transaction, each statement prepared
// once, nothing written outside the layer.
namespace MirrorStore {

// A mirrored note in its stored form, so an unchanged note compares equal
// and is not written again.
struct Note
{
    int id = 0; // 0 for a note still to insert
    QString guid;
    QString subject;
    QString text;
    bool allDay = false;
    QString start;
    QString end;

    // The stored form of the values: texts cut to their columns, dates as
    // stored texts.
    static Note FromValues(const QString &guid, const QString &subject, const QString &text, bool allDay,
                           TDateTime start, TDateTime end);
    bool sameContent(const Note &o) const
    {
        return subject == o.subject && text == o.text && allDay == o.allDay && start == o.start && end == o.end;
    }
};

struct Task
{
    int id = 0; // 0 for a task still to insert
    QString subject;
    bool done = false;
    TDateTime start = 0; // only for inserting
};

// The layer's notes in ID order (GUIDs in upper case), and its tasks.
TResult ReadNotes(SqliteDatabase &db, int layerId, std::vector<Note> &out);
TResult ReadTasks(SqliteDatabase &db, int layerId, std::vector<Task> &out);

struct Batch
{
    std::vector<Note> noteInserts;
    std::vector<Note> noteUpdates; // by id
    std::vector<int> noteDeletes;
    std::vector<Task> taskInserts; // numbered after every existing task
    std::vector<int> taskDeletes;

    bool empty() const
    {
        return noteInserts.empty() && noteUpdates.empty() && noteDeletes.empty() && taskInserts.empty()
               && taskDeletes.empty();
    }
};

struct Written
{
    int notesAdded = 0;
    int notesUpdated = 0;
    int notesDeleted = 0;
    int tasksAdded = 0;
    int tasksDeleted = 0;
};

// Writes the batch in one immediate transaction. Updates and deletions touch
// only rows of `layerId`. On failure everything is rolled back and `written`
// stays all zero. An empty batch writes nothing, not even a transaction.
TResult Write(SqliteDatabase &db, int layerId, const Batch &batch, Written &written);

} // namespace MirrorStore
