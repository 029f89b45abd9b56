#include "core/external/outlookpass.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/db/zodiacschema.h"
#include "core/store/tasklist.h"
#include "otlimp/credentialkey.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

using OutlookData::Appointment;
using OutlookData::Task;

// A note as the pass wants it on one day, and as the layer has it. Texts as
// stored, so an unchanged note compares equal and is not written.
struct NoteRow
{
    int id = 0;
    QString guid;
    QString subject;
    QString text;
    bool allDay = false;
    QString start;
    QString end;

    bool sameContent(const NoteRow &o) const
    {
        return subject == o.subject && text == o.text && allDay == o.allDay && start == o.start && end == o.end;
    }
};
struct ExistingTask
{
    int id;
    bool done;
    QString key;
};

class Pass
{
public:
    Pass(SqliteDatabase &db, const TOutlookFunctions &fn, TOutlookMessages &messages, const TOutlookPassRequest &r,
         const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
        : m_db(db), m_fn(fn), m_messages(messages), m_request(r), m_progress(progress), m_cancel(cancel),
          m_host(messages, r.sources, r.formats, r.networkTimeoutMs, r.abortFlag)
    {
    }

    TOutlookPassOutcome run()
    {
        m_messages.ClearFailures();
        if (m_request.mode == TOutlookPassRequest::CheckSources) {
            m_outcome.providerMissing = !m_fn.SourcesAvailable;
            if (m_fn.SourcesAvailable)
                m_outcome.sourcesAvailable = m_fn.SourcesAvailable(m_host.get());
            m_outcome.failedSources = m_messages.failedSources();
            m_outcome.cancelled = cancelled();
            return m_outcome;
        }
        if (!m_fn.complete()) {
            // No provider: the pass imports nothing but completes.
            m_outcome.providerMissing = true;
            m_outcome.deletionsSkipped = true;
            return m_outcome;
        }
        pass();
        m_outcome.failedSources = m_messages.failedSources();
        return m_outcome;
    }

private:
    bool prepareStatements()
    {
        m_insertNote = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)"));
        m_insertTask = m_db.prepare(QStringLiteral(
            "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
        m_updateNote = m_db.prepare(QStringLiteral("UPDATE NOTES SET Subject = ?, Text = ?, AllDay = ?, "
                                                   "StartDateTime = ?, EndDateTime = ? WHERE ID = ? AND Layer_ID = ?"));
        if (!m_insertNote.isValid() || !m_insertTask.isValid() || !m_updateNote.isValid())
            return fail(m_db.lastError());
        return true;
    }

    bool cancelled() const { return m_cancel && m_cancel->load(); }

    void step(int by = 1)
    {
        m_position += by;
        if (m_progress)
            m_progress(m_position, m_maximum);
    }
    void setMaximum(int maximum)
    {
        m_maximum = maximum;
        if (m_progress)
            m_progress(m_position, m_maximum);
    }

    // The provider refused a request (it could not read the filter): the
    // day's appointments are unknown, so nothing may count as gone.
    bool requestDay(TDateTime day)
    {
        m_messages.ClearAppointmentLines();
        const QString filter = OutlookData::FilterText(day, m_request.formats);
        const int ok = m_fn.ImportAppointments(m_host.get(), reinterpret_cast<const char16_t *>(filter.utf16()));
        if (!ok)
            m_incomplete = true;
        return ok != 0;
    }

    bool insertNote(const NoteRow &n)
    {
        m_insertNote.reset();
        m_insertNote.bind(1, n.subject);
        m_insertNote.bind(2, n.text);
        m_insertNote.bind(3, m_request.layerId);
        m_insertNote.bind(4, BoolToStoredText(n.allDay));
        m_insertNote.bind(5, n.start);
        m_insertNote.bind(6, n.end);
        m_insertNote.bind(7, n.guid);
        if (!m_insertNote.exec())
            return fail(m_insertNote.lastError());
        ++m_outcome.notesAdded;
        return true;
    }

    bool updateNote(int id, const NoteRow &n)
    {
        m_updateNote.reset();
        m_updateNote.bind(1, n.subject);
        m_updateNote.bind(2, n.text);
        m_updateNote.bind(3, BoolToStoredText(n.allDay));
        m_updateNote.bind(4, n.start);
        m_updateNote.bind(5, n.end);
        m_updateNote.bind(6, id);
        m_updateNote.bind(7, m_request.layerId);
        if (!m_updateNote.exec())
            return fail(m_updateNote.lastError());
        ++m_outcome.notesUpdated;
        return true;
    }

    bool insertTask(const Task &t)
    {
        if (m_taskCount < 0) {
            const std::optional<int> next = TaskList::NextTaskNumber(m_db);
            if (!next)
                return fail(m_db.lastError());
            m_taskCount = *next - 1;
        }
        m_insertTask.reset();
        m_insertTask.bind(1, StoredRow::StoredSubject(t.subject));
        m_insertTask.bind(2, m_request.layerId);
        m_insertTask.bind(3, m_taskCount + 1);
        m_insertTask.bind(4, BoolToStoredText(t.done));
        m_insertTask.bind(5, DateTimeToStoredText(t.start));
        m_insertTask.bind(6, NewGuidText());
        if (!m_insertTask.exec())
            return fail(m_insertTask.lastError());
        ++m_taskCount;
        ++m_outcome.tasksAdded;
        return true;
    }

    bool fail(const QString &reason)
    {
        if (m_outcome.result)
            m_outcome.result = TResult::Failure(reason);
        return false;
    }

    // Everything the provider has for the window, read before anything is
    // written: the network wait never holds the database.
    void readProvider()
    {
        m_fn.PrepareDLL(1);
        m_messages.ClearTaskLines();
        if (!m_fn.ImportTasks(m_host.get()))
            m_incomplete = true;
        m_taskLines = m_messages.taskLines();
        m_messages.ClearTaskLines();
        const TDateTime first = m_request.window.firstDay();
        const int days = m_request.window.dayCount();
        setMaximum(int(m_taskLines.size()) + days);
        for (int i = 0; i < days; ++i) {
            if (cancelled()) {
                m_incomplete = true;
                m_cancelled = true;
                break;
            }
            const TDateTime day = first + i;
            if (requestDay(day))
                m_dayLines.push_back({day, m_messages.appointmentLines()});
            m_messages.ClearAppointmentLines();
            step();
        }
        m_fn.PrepareDLL(0);
        m_failedNames = m_messages.failedSourceNames();
        for (const QString &name : std::as_const(m_failedNames))
            m_failedTags.insert(OutlookData::SourceTag(name));
    }

    // The notes the provider's lines make, by GUID. A failed source gives
    // none: what the layer has of it stays as it is.
    std::vector<NoteRow> wantedNotes()
    {
        std::vector<NoteRow> out;
        QSet<QString> seen;
        for (const auto &[day, lines] : m_dayLines) {
            for (const QString &line : lines) {
                Appointment a;
                if (!OutlookData::ParseAppointmentLine(line, a))
                    continue;
                if (m_failedTags.contains(OutlookData::SourceTag(a.sourceName())))
                    continue;
                NoteRow n;
                n.guid = OutlookData::MirrorGuid(a, day);
                if (seen.contains(n.guid))
                    continue;
                seen.insert(n.guid);
                TDateTime start = 0, end = 0;
                OutlookData::ClipToDay(a, day, start, end);
                n.subject = StoredRow::StoredSubject(a.subject);
                n.text = StoredRow::CutToColumnLength(a.body, ZodiacColumn::TextLength);
                n.allDay = a.allDay;
                n.start = DateTimeToStoredText(start);
                n.end = DateTimeToStoredText(end);
                out.push_back(std::move(n));
            }
        }
        return out;
    }

    // A note that the provider no longer gives may go when its source was
    // read whole in this pass; one of no source read now (an old mirror, a
    // removed source) only when every source was read.
    bool mayDeleteNote(const NoteRow &n) const
    {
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
        for (const QString &source : m_request.sources) {
            const QString name = otl::SourceName(source);
            if (!name.isEmpty() && !m_failedNames.contains(name))
                m_readTags.insert(OutlookData::SourceTag(name));
        }

        // What to write, worked out before the transaction.
        std::vector<NoteRow> existing;
        std::vector<ExistingTask> tasks;
        if (!listNotes(existing) || !listTasks(tasks)) {
            m_outcome.deletionsSkipped = true;
            return;
        }
        QHash<QString, qsizetype> byGuid;
        std::vector<bool> matched(existing.size(), false);
        for (qsizetype i = 0; i < qsizetype(existing.size()); ++i)
            if (!existing[i].guid.isEmpty() && !byGuid.contains(existing[i].guid))
                byGuid.insert(existing[i].guid, i);
        std::vector<NoteRow> inserts;
        std::vector<std::pair<int, NoteRow>> updates;
        for (NoteRow &n : wantedNotes()) {
            const auto it = byGuid.constFind(n.guid);
            if (it == byGuid.constEnd()) {
                inserts.push_back(std::move(n));
                continue;
            }
            matched[*it] = true;
            if (!existing[*it].sameContent(n))
                updates.emplace_back(existing[*it].id, std::move(n));
        }
        std::vector<int> noteDeletes;
        bool keptSome = false;
        for (size_t i = 0; i < existing.size(); ++i) {
            if (matched[i])
                continue;
            if (mayDeleteNote(existing[i]))
                noteDeletes.push_back(existing[i].id);
            else
                keptSome = true;
        }

        const bool refresh = m_request.mode != TOutlookPassRequest::FirstImport;
        std::vector<Task> taskInserts;
        for (const QString &line : std::as_const(m_taskLines)) {
            Task t;
            if (OutlookData::ParseTaskLine(line, t) && !m_failedNames.contains(t.source)) {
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
                    taskInserts.push_back(t);
            }
            step();
        }
        const bool mayDeleteTasks = refresh && !m_incomplete && m_failedNames.isEmpty();
        std::vector<int> taskDeletes;
        if (mayDeleteTasks)
            for (const ExistingTask &t : tasks)
                taskDeletes.push_back(t.id);
        m_outcome.deletionsSkipped =
            !refresh || m_incomplete || !m_failedNames.isEmpty() || keptSome || (!tasks.empty() && !mayDeleteTasks);

        if (inserts.empty() && updates.empty() && noteDeletes.empty() && taskInserts.empty() && taskDeletes.empty())
            return; // nothing changed: nothing is written

        // One short transaction for all of it.
        SqliteTransaction tx(m_db, SqliteTransaction::Kind::Immediate);
        if (!tx.began()) {
            fail(m_db.lastError());
            return;
        }
        bool ok = prepareStatements();
        for (const NoteRow &n : inserts)
            ok = ok && insertNote(n);
        for (const auto &[id, n] : updates)
            ok = ok && updateNote(id, n);
        ok = ok
             && deleteRows(QStringLiteral("DELETE FROM NOTES WHERE ID = ? AND Layer_ID = ?"), noteDeletes,
                           m_outcome.notesDeleted);
        for (const Task &t : taskInserts)
            ok = ok && insertTask(t);
        ok = ok
             && deleteRows(QStringLiteral("DELETE FROM TASKS WHERE ID = ? AND Layer_ID = ?"), taskDeletes,
                           m_outcome.tasksDeleted);
        if (ok && !tx.commit())
            ok = fail(m_db.lastError());
        if (!ok) {
            // Rolled back: nothing of it was written.
            tx.rollback();
            m_outcome.notesAdded = m_outcome.notesUpdated = m_outcome.notesDeleted = 0;
            m_outcome.tasksAdded = m_outcome.tasksDeleted = 0;
            m_outcome.deletionsSkipped = true;
        }
    }

    // The layer's notes as they are stored.
    bool listNotes(std::vector<NoteRow> &out)
    {
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, GUID, Subject, Text, AllDay, StartDateTime, "
                                                        "EndDateTime FROM NOTES WHERE Layer_ID = ? ORDER BY ID"));
        if (!q.isValid())
            return fail(m_db.lastError());
        q.bind(1, m_request.layerId);
        SqliteStatement::Step s;
        while ((s = q.step()) == SqliteStatement::Step::Row) {
            NoteRow n;
            n.id = q.columnInt(0);
            n.guid = q.columnText(1).toUpper();
            n.subject = q.columnText(2);
            n.text = q.columnText(3);
            n.allDay = StoredBooleanToBool(q.columnText(4));
            n.start = q.columnText(5);
            n.end = q.columnText(6);
            out.push_back(std::move(n));
        }
        return s == SqliteStatement::Step::Done || fail(q.lastError());
    }

    bool listTasks(std::vector<ExistingTask> &out)
    {
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, Subject, Done FROM TASKS WHERE Layer_ID = ?"));
        if (!q.isValid())
            return fail(m_db.lastError());
        q.bind(1, m_request.layerId);
        SqliteStatement::Step s;
        while ((s = q.step()) == SqliteStatement::Step::Row)
            out.push_back({q.columnInt(0), StoredBooleanToBool(q.columnText(2)), OutlookData::MatchKey(q.columnText(1))});
        return s == SqliteStatement::Step::Done || fail(q.lastError());
    }

    bool deleteRows(const QString &sql, const std::vector<int> &ids, int &count)
    {
        if (ids.empty())
            return true;
        SqliteStatement q = m_db.prepare(sql);
        if (!q.isValid())
            return fail(m_db.lastError());
        for (int id : ids) {
            q.reset();
            q.bind(1, id);
            q.bind(2, m_request.layerId);
            if (!q.exec())
                return fail(q.lastError());
            count += m_db.changes();
        }
        return true;
    }

    SqliteDatabase &m_db;
    const TOutlookFunctions &m_fn;
    TOutlookMessages &m_messages;
    const TOutlookPassRequest &m_request;
    const std::function<void(int, int)> &m_progress;
    const std::atomic_bool *m_cancel;
    TOutlookHost m_host;
    TOutlookPassOutcome m_outcome;
    SqliteStatement m_insertNote, m_insertTask, m_updateNote;
    QStringList m_taskLines;
    std::vector<std::pair<TDateTime, QStringList>> m_dayLines;
    QStringList m_failedNames;
    QSet<QString> m_failedTags;
    QSet<QString> m_readTags;
    bool m_cancelled = false;
    int m_position = 0;
    int m_maximum = 0;
    int m_taskCount = -1;
    bool m_incomplete = false;
};

} // namespace

namespace OutlookPass {

TOutlookPassOutcome Run(SqliteDatabase &db, const TOutlookFunctions &functions, TOutlookMessages &messages,
                        const TOutlookPassRequest &request, const std::function<void(int, int)> &progress,
                        const std::atomic_bool *cancel)
{
    return Pass(db, functions, messages, request, progress, cancel).run();
}

} // namespace OutlookPass
