/*
 * Runs one import pass: reads everything the provider offers for the request's window into memory,
 * compares it with the layer's stored notes and tasks, and writes the difference through
 * MirrorStore in one call. Pass keeps the per-run state: the host struct built from the request,
 * the days read, the failed and fully read source tags, and the incomplete and cancelled flags
 * that gate deletion. run chooses between a source check, a completion without a provider and the
 * full pass. The receiver is cleared around each provider call so each read sees only its own
 * results.
 */
#include "core/external/outlookpass.h"

#include "core/store/mirrorstore.h"
#include "otlimp/credentialkey.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

using MirrorStore::Note;
using OutlookData::Appointment;
using OutlookData::Task;

struct ExistingTask
{
    int id;
    bool done;
    QString key;
};

// Holds references to the caller's database, functions, receiver, request and progress callback,
// so a Pass must not outlive them; Run builds one and runs it at once.
class Pass
{
public:
    Pass(SqliteDatabase &db, const TOutlookFunctions &fn, TOutlookReceiver &receiver, const TOutlookPassRequest &r,
         const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
        : m_db(db), m_fn(fn), m_receiver(receiver), m_request(r), m_progress(progress), m_cancel(cancel),
          m_host(receiver, r.sources, r.networkTimeoutMs, r.abortFlag)
    {
    }

    // ClearFailures runs first so failures from an earlier pass don't reach this outcome.
    // CheckSources only counts readable sources. A provider lacking PrepareDLL, ImportAppointments
    // or ImportTasks ends the pass with no writes and deletions marked skipped.
    TOutlookPassOutcome run()
    {
        m_receiver.ClearFailures();
        if (m_request.mode == TOutlookPassRequest::CheckSources) {
            m_outcome.providerMissing = !m_fn.SourcesAvailable;
            if (m_fn.SourcesAvailable)
                m_outcome.sourcesAvailable = m_fn.SourcesAvailable(m_host.get());
            else
                m_outcome.providerProblem = m_fn.problem;
            m_outcome.failedSources = m_receiver.failedSources();
            m_outcome.cancelled = cancelled();
            return m_outcome;
        }
        if (!m_fn.complete()) {
            // No provider: the pass imports nothing but completes.
            m_outcome.providerMissing = true;
            m_outcome.providerProblem = m_fn.problem;
            m_outcome.deletionsSkipped = true;
            return m_outcome;
        }
        pass();
        m_outcome.failedSources = m_receiver.failedSources();
        return m_outcome;
    }

private:
    // A null cancel pointer means the pass cannot be cancelled.
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    void step(int by = 1)
    {
        m_position += by;
        if (m_progress)
            m_progress(m_position, m_maximum);
    }
    // The maximum is the task count plus the day count: 3 tasks over a 7-day window gives 10, and
    // each day and each task then steps once.
    void setMaximum(int maximum)
    {
        m_maximum = maximum;
        if (m_progress)
            m_progress(m_position, m_maximum);
    }

    // A failure replaces result only while result still converts to true, so the first failure is
    // kept and later ones leave it.
    bool fail(const TResult &r)
    {
        if (m_outcome.result)
            m_outcome.result = r;
        return false;
    }

    // Everything the provider has for the window, read before anything is
    // written: the network wait never holds the database. A day the provider
    // refused is unknown, so nothing may count as gone.
    void readProvider()
    {
        // PrepareDLL(1) before and PrepareDLL(0) after bracket all provider reads; the cancel
        // break still reaches the closing call.
        m_fn.PrepareDLL(1);
        m_receiver.ClearTasks();
        // A failed task read marks the pass incomplete, which later forbids every deletion, but
        // any tasks the receiver did gather are still used.
        if (!m_fn.ImportTasks(m_host.get()))
            m_incomplete = true;
        m_tasks = m_receiver.tasks();
        m_receiver.ClearTasks();
        const TDateTime first = m_request.window.firstDay();
        const int days = m_request.window.dayCount();
        setMaximum(int(m_tasks.size()) + days);
        for (int i = 0; i < days; ++i) {
            // Checked before each day, so a running ImportAppointments finishes first; breaking
            // leaves the remaining days unread and the pass incomplete.
            if (cancelled()) {
                m_incomplete = true;
                m_cancelled = true;
                break;
            }
            const TDateTime day = first + i;
            m_receiver.ClearAppointments();
            // Each day asks for [day, day + 1). A refused day is not stored at all, so its
            // occurrences are neither matched nor inserted.
            if (m_fn.ImportAppointments(m_host.get(), day, day + 1))
                m_days.push_back({day, m_receiver.appointments()});
            else
                m_incomplete = true;
            m_receiver.ClearAppointments();
            step();
        }
        m_fn.PrepareDLL(0);
        // Failed names are read once after all calls, because a source may fail on any day.
        m_failedNames = m_receiver.failedSourceNames();
        for (const QString &name : std::as_const(m_failedNames))
            m_failedTags.insert(OutlookData::SourceTag(name));
    }

    // The notes the provider's occurrences make, by GUID. A failed source
    // gives none: what the layer has of it stays as it is.
    std::vector<Note> wantedNotes()
    {
        std::vector<Note> out;
        QSet<QString> seen;
        // An occurrence spanning several days appears in each day's list, and MirrorGuid is given
        // that day. seen keeps the first note for a GUID and drops any repeat.
        for (const auto &[day, appointments] : m_days) {
            for (const Appointment &a : appointments) {
                if (m_failedTags.contains(OutlookData::SourceTag(a.sourceName())))
                    continue;
                const QString guid = OutlookData::MirrorGuid(a, day);
                if (seen.contains(guid))
                    continue;
                seen.insert(guid);
                TDateTime start = 0, end = 0;
                OutlookData::ClipToDay(a, day, start, end);
                out.push_back(Note::FromValues(guid, a.subject, a.body, a.allDay, start, end));
            }
        }
        return out;
    }

    // A note that the provider no longer gives may go when its source was
    // read whole in this pass; one of no source read now (an old mirror, a
    // removed source) only when every source was read.
    bool mayDeleteNote(const Note &n) const
    {
        // FirstImport never deletes, and neither does an incomplete pass (a refused day, a failed
        // task read or a cancellation). With no failed source, every unmatched note may go;
        // otherwise only a note whose GUID's source tag is among the sources read whole may go.
        if (m_request.mode == TOutlookPassRequest::FirstImport || m_incomplete)
            return false;
        if (m_failedNames.isEmpty())
            return true;
        return m_readTags.contains(OutlookData::SourceTagOfGuid(n.guid));
    }

    void pass()
    {
        readProvider();
        if (m_cancelled) {
            m_outcome.cancelled = true;
            m_outcome.deletionsSkipped = true;
            return;
        }
        // A source counts as read whole only when it has a name and did not fail; these tags let
        // mayDeleteNote decide which unmatched notes may go.
        for (const QString &source : m_request.sources) {
            const QString name = otl::SourceName(source);
            if (!name.isEmpty() && !m_failedNames.contains(name))
                m_readTags.insert(OutlookData::SourceTag(name));
        }

        // What to write, worked out before the transaction.
        std::vector<Note> existing;
        std::vector<MirrorStore::Task> storedTasks;
        // A failed read stops before anything is written and marks deletions skipped.
        if (TResult r = MirrorStore::ReadNotes(m_db, m_request.layerId, existing); !r) {
            fail(r);
            m_outcome.deletionsSkipped = true;
            return;
        }
        if (TResult r = MirrorStore::ReadTasks(m_db, m_request.layerId, storedTasks); !r) {
            fail(r);
            m_outcome.deletionsSkipped = true;
            return;
        }
        std::vector<ExistingTask> tasks;
        tasks.reserve(storedTasks.size());
        for (const MirrorStore::Task &t : storedTasks)
            tasks.push_back({t.id, t.done, OutlookData::MatchKey(t.subject)});

        MirrorStore::Batch batch;
        // Only the first stored note with a given GUID is indexed. A later duplicate and a note
        // with an empty GUID never match, so they fall to mayDeleteNote below.
        QHash<QString, qsizetype> byGuid;
        std::vector<bool> matched(existing.size(), false);
        for (qsizetype i = 0; i < qsizetype(existing.size()); ++i)
            if (!existing[i].guid.isEmpty() && !byGuid.contains(existing[i].guid))
                byGuid.insert(existing[i].guid, i);
        // A wanted note with a known GUID becomes an update only when its content differs, so
        // unchanged sources add nothing to the batch. n.id takes the stored id so the update
        // targets that row.
        for (Note &n : wantedNotes()) {
            const auto it = byGuid.constFind(n.guid);
            if (it == byGuid.constEnd()) {
                batch.noteInserts.push_back(std::move(n));
                continue;
            }
            matched[*it] = true;
            if (!existing[*it].sameContent(n)) {
                n.id = existing[*it].id;
                batch.noteUpdates.push_back(std::move(n));
            }
        }
        // keptSome records that an unmatched note survived, which the outcome reports as skipped
        // deletions.
        bool keptSome = false;
        for (size_t i = 0; i < existing.size(); ++i) {
            if (matched[i])
                continue;
            if (mayDeleteNote(existing[i]))
                batch.noteDeletes.push_back(existing[i].id);
            else
                keptSome = true;
        }

        // Tasks are matched by subject and done flag, searching from the
        // first existing one.
        const bool refresh = m_request.mode != TOutlookPassRequest::FirstImport;
        // Tasks of a failed source are skipped but still step the progress. On a refresh, a
        // provider task whose done flag and match key equal a stored one consumes that stored
        // entry, so two equal provider tasks need two stored ones. What is left in tasks is then
        // what the provider no longer has. FirstImport inserts every task without matching.
        for (const Task &t : std::as_const(m_tasks)) {
            if (!m_failedNames.contains(t.source)) {
                bool found = false;
                if (refresh) {
                    const QString key = OutlookData::MatchKey(t.subject);
                    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
                        if (it->done == t.done && it->key == key) {
                            tasks.erase(it);
                            found = true;
                            break;
                        }
                    }
                }
                if (!found)
                    batch.taskInserts.push_back({0, t.subject, t.done, t.start});
            }
            step();
        }
        // Unmatched stored tasks are deleted only on a refresh that read everything and had no
        // failed source at all.
        const bool mayDeleteTasks = refresh && !m_incomplete && m_failedNames.isEmpty();
        if (mayDeleteTasks)
            for (const ExistingTask &t : tasks)
                batch.taskDeletes.push_back(t.id);
        // True whenever something that might be gone was kept or could not be judged: a first
        // import, an incomplete read, a failed source, a kept note, or leftover tasks that were
        // not deleted.
        m_outcome.deletionsSkipped =
            !refresh || m_incomplete || !m_failedNames.isEmpty() || keptSome || (!tasks.empty() && !mayDeleteTasks);

        // One short transaction for all of it; nothing changed writes nothing.
        MirrorStore::Written written;
        if (TResult r = MirrorStore::Write(m_db, m_request.layerId, batch, written); !r) {
            // Rolled back: nothing of it was written.
            fail(r);
            m_outcome.deletionsSkipped = true;
            return;
        }
        // The counts come from what Write reports, not from the batch sizes.
        m_outcome.notesAdded = written.notesAdded;
        m_outcome.notesUpdated = written.notesUpdated;
        m_outcome.notesDeleted = written.notesDeleted;
        m_outcome.tasksAdded = written.tasksAdded;
        m_outcome.tasksDeleted = written.tasksDeleted;
    }

    SqliteDatabase &m_db;
    const TOutlookFunctions &m_fn;
    TOutlookReceiver &m_receiver;
    const TOutlookPassRequest &m_request;
    const std::function<void(int, int)> &m_progress;
    const std::atomic_bool *m_cancel;
    TOutlookHost m_host;
    TOutlookPassOutcome m_outcome;
    std::vector<Task> m_tasks;
    std::vector<std::pair<TDateTime, std::vector<Appointment>>> m_days;
    QStringList m_failedNames;
    QSet<QString> m_failedTags;
    QSet<QString> m_readTags;
    bool m_cancelled = false;
    int m_position = 0;
    int m_maximum = 0;
    bool m_incomplete = false;
};

} // namespace

namespace OutlookPass {

// The Pass and its host struct live only for this call; the receiver and request must stay valid
// until it returns.
TOutlookPassOutcome Run(SqliteDatabase &db, const TOutlookFunctions &functions, TOutlookReceiver &receiver,
                        const TOutlookPassRequest &request, const std::function<void(int, int)> &progress,
                        const std::atomic_bool *cancel)
{
    return Pass(db, functions, receiver, request, progress, cancel).run();
}

} // namespace OutlookPass
