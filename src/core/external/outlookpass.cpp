#include "core/external/outlookpass.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/db/zodiacschema.h"
#include "core/store/tasklist.h"

#include <cmath>
#include <vector>

namespace {

using OutlookData::Appointment;
using OutlookData::Task;

// An existing note as the refresh compares it: one entry per day it covers.
struct ExistingNote
{
    TDateTime day;
    QString key;
    int id;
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
          m_host(messages, r.sources, r.formats, r.networkTimeoutMs)
    {
    }

    TOutlookPassOutcome run()
    {
        m_messages.ClearFailures();
        if (!m_fn.complete()) {
            // No provider: the pass imports nothing but completes.
            m_outcome.providerMissing = true;
            m_outcome.deletionsSkipped = true;
            return m_outcome;
        }
        m_outcome.result = prepareStatements();
        if (m_outcome.result) {
            if (m_request.mode == TOutlookPassRequest::FirstImport)
                firstImport();
            else
                refresh();
        } else {
            m_outcome.deletionsSkipped = true;
        }
        m_outcome.failedSources = m_messages.failedSources();
        return m_outcome;
    }

private:
    TResult prepareStatements()
    {
        m_insertNote = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)"));
        m_insertTask = m_db.prepare(QStringLiteral(
            "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
        if (!m_insertNote.isValid() || !m_insertTask.isValid())
            return TResult::Failure(m_db.lastError());
        return TResult();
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

    bool insertNote(const Appointment &a, TDateTime day)
    {
        TDateTime start = 0, end = 0;
        OutlookData::ClipToDay(a, day, start, end);
        m_insertNote.reset();
        m_insertNote.bind(1, StoredRow::StoredSubject(a.subject));
        m_insertNote.bind(2, StoredRow::CutToColumnLength(a.body, ZodiacColumn::TextLength));
        m_insertNote.bind(3, m_request.layerId);
        m_insertNote.bind(4, BoolToStoredText(a.allDay));
        m_insertNote.bind(5, DateTimeToStoredText(start));
        m_insertNote.bind(6, DateTimeToStoredText(end));
        m_insertNote.bind(7, NewGuidText());
        if (!m_insertNote.exec())
            return fail(m_insertNote.lastError());
        ++m_outcome.notesAdded;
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

    // Step 2 of both kinds of pass: every day of the window, in one
    // transaction. `keep` decides for each appointment whether it is there
    // already; otherwise a note is written for the day.
    bool importDays(const std::function<bool(const Appointment &)> &keep)
    {
        SqliteTransaction tx(m_db, SqliteTransaction::Kind::Immediate);
        if (!tx.began())
            return fail(m_db.lastError());
        const TDateTime first = m_request.window.firstDay();
        const int days = m_request.window.dayCount();
        for (int i = 0; i < days; ++i) {
            if (cancelled()) {
                m_incomplete = true;
                break;
            }
            const TDateTime day = first + i;
            if (requestDay(day)) {
                for (const QString &line : m_messages.appointmentLines()) {
                    Appointment a;
                    if (!OutlookData::ParseAppointmentLine(line, a))
                        continue;
                    if (keep && keep(a))
                        continue;
                    if (!insertNote(a, day))
                        return false;
                }
            }
            m_messages.ClearAppointmentLines();
            step();
        }
        if (!tx.commit())
            return fail(m_db.lastError());
        return true;
    }

    bool importTaskLines(const std::function<bool(const Task &)> &keep)
    {
        SqliteTransaction tx(m_db, SqliteTransaction::Kind::Immediate);
        if (!tx.began())
            return fail(m_db.lastError());
        for (const QString &line : m_messages.taskLines()) {
            Task t;
            if (OutlookData::ParseTaskLine(line, t) && !(keep && keep(t)) && !insertTask(t))
                return false;
            step();
        }
        if (!tx.commit())
            return fail(m_db.lastError());
        m_messages.ClearTaskLines();
        return true;
    }

    void firstImport()
    {
        m_fn.PrepareDLL(1);
        m_messages.ClearTaskLines();
        if (!m_fn.ImportTasks(m_host.get()))
            m_incomplete = true;
        setMaximum(int(m_messages.taskLines().size()) + m_request.window.dayCount());
        const bool days = importDays({});
        m_fn.PrepareDLL(0);
        if (days)
            importTaskLines({});
        m_outcome.deletionsSkipped = true; // nothing to delete in a first import
    }

    void refresh()
    {
        std::vector<ExistingNote> notes;
        if (!listNotes(notes))
            return;
        m_fn.PrepareDLL(1);
        setMaximum(m_request.window.dayCount());
        const bool days = importDays([&notes](const Appointment &a) {
            const TDateTime startDay = DateOf(a.start);
            const QString key = OutlookData::MatchKey(a.subject);
            for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
                if (it->day == startDay && it->key == key) {
                    notes.erase(std::next(it).base());
                    return true;
                }
            }
            return false;
        });
        if (!days) {
            m_fn.PrepareDLL(0);
            m_outcome.deletionsSkipped = true;
            return;
        }
        const bool mayDelete = [&] { return !m_incomplete && m_messages.failedSources().isEmpty(); }();
        if (mayDelete)
            deleteRows(QStringLiteral("DELETE FROM NOTES WHERE ID = ?"), idsOf(notes), m_outcome.notesDeleted);

        std::vector<ExistingTask> tasks;
        if (!listTasks(tasks)) {
            m_fn.PrepareDLL(0);
            m_outcome.deletionsSkipped = true;
            return;
        }
        m_messages.ClearTaskLines();
        if (!m_fn.ImportTasks(m_host.get()))
            m_incomplete = true;
        m_fn.PrepareDLL(0);
        setMaximum(m_maximum + int(m_messages.taskLines().size()));
        const bool taskLines = importTaskLines([&tasks](const Task &t) {
            const QString key = OutlookData::MatchKey(t.subject);
            for (auto it = tasks.begin(); it != tasks.end(); ++it) {
                if (it->done == t.done && it->key == key) {
                    tasks.erase(it);
                    return true;
                }
            }
            return false;
        });
        const bool mayDeleteTasks = taskLines && !m_incomplete && m_messages.failedSources().isEmpty();
        if (mayDeleteTasks) {
            std::vector<int> ids;
            for (const ExistingTask &t : tasks)
                ids.push_back(t.id);
            deleteRows(QStringLiteral("DELETE FROM TASKS WHERE ID = ?"), ids, m_outcome.tasksDeleted);
        }
        m_outcome.deletionsSkipped = !mayDelete || !mayDeleteTasks;
    }

    static std::vector<int> idsOf(const std::vector<ExistingNote> &notes)
    {
        std::vector<int> ids;
        for (const ExistingNote &n : notes)
            if (std::find(ids.begin(), ids.end(), n.id) == ids.end())
                ids.push_back(n.id);
        return ids;
    }

    // The layer's notes, one entry for each day a note covers.
    bool listNotes(std::vector<ExistingNote> &out)
    {
        SqliteStatement q = m_db.prepare(QStringLiteral(
            "SELECT ID, Subject, StartDateTime, EndDateTime FROM NOTES WHERE Layer_ID = ? ORDER BY ID"));
        if (!q.isValid())
            return fail(m_db.lastError());
        q.bind(1, m_request.layerId);
        SqliteStatement::Step s;
        while ((s = q.step()) == SqliteStatement::Step::Row) {
            const int id = q.columnInt(0);
            const QString key = OutlookData::MatchKey(q.columnText(1));
            const TDateTime first = DateOf(StoredTextToDateTime(q.columnText(2)));
            TDateTime last = DateOf(StoredTextToDateTime(q.columnText(3)));
            // A note is one day long when written here; a stray long one
            // still gives a bounded number of entries.
            if (last < first || last - first > 366)
                last = first;
            for (TDateTime d = first; d <= last; d += 1)
                out.push_back({d, key, id});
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

    void deleteRows(const QString &sql, const std::vector<int> &ids, int &count)
    {
        if (ids.empty())
            return;
        SqliteTransaction tx(m_db, SqliteTransaction::Kind::Immediate);
        SqliteStatement q = m_db.prepare(sql);
        if (!tx.began() || !q.isValid()) {
            fail(m_db.lastError());
            return;
        }
        int deleted = 0;
        for (int id : ids) {
            q.reset();
            q.bind(1, id);
            if (!q.exec()) {
                fail(q.lastError());
                return;
            }
            deleted += m_db.changes();
        }
        if (!tx.commit()) {
            fail(m_db.lastError());
            return;
        }
        count += deleted;
    }

    SqliteDatabase &m_db;
    const TOutlookFunctions &m_fn;
    TOutlookMessages &m_messages;
    const TOutlookPassRequest &m_request;
    const std::function<void(int, int)> &m_progress;
    const std::atomic_bool *m_cancel;
    TOutlookHost m_host;
    TOutlookPassOutcome m_outcome;
    SqliteStatement m_insertNote, m_insertTask;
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
