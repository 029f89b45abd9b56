/*
 * Drives OutlookPass::Run over calendar files written by each test, with the provider plugin
 * loaded once per fixture, then reads the [OUTLOOK] layer's notes and tasks back from the store.
 * SetUp builds that layer beside a Work layer holding one note and one task, which several tests
 * check stay untouched. writeCalendar replaces the file's body between a fixed header and footer.
 * pass opens a fresh connection for each run, so the store's own connection sees the pass's
 * commits as another connection's. The tests go from a first import through refreshes, failing
 * sources and a missing provider to the background worker thread.
 */
#include "core/db/sqlitedb.h"
#include "core/external/outlookimportthread.h"
#include "core/external/outlookpass.h"
#include "support/storetestdb.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Header and footer shared by every written calendar; writeCalendar puts the components between
// them.
const QByteArray Head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\n";
const QByteArray Tail = "END:VCALENDAR\r\n";

// Builds one VEVENT. start and end carry their own separator, so a caller passes
// ":20260302T090000" for a date-time or ";VALUE=DATE:20260305" for an all-day date.
QByteArray event(const char *uid, const char *summary, const char *start, const char *end)
{
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART" + start
        + "\r\nDTEND" + end + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Builds one VTODO starting 1 March 2026 09:00. done chooses STATUS COMPLETED over NEEDS-ACTION,
// and the pass stores that as the task's done state.
QByteArray todo(const char *uid, const char *summary, bool done)
{
    return QByteArray("BEGIN:VTODO\r\nUID:") + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260301T090000\r\n"
        + "SUMMARY:" + summary + "\r\nSTATUS:" + (done ? "COMPLETED" : "NEEDS-ACTION") + "\r\nEND:VTODO\r\n";
}

// The provider as the program loads it.
class Provider
{
public:
    Provider()
    {
        // The load result is not checked here; SetUp asserts functions().complete() instead, so a
        // failed load stops each test there.
        m_library.Load({QStringLiteral(SELVANE_OTLIMP_PLUGIN)});
    }
    const TOutlookFunctions &functions() const { return m_library.functions(); }

private:
    TOutlookLibrary m_library;
};

class OutlookPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(provider.functions().complete()) << "the provider plugin did not load";
        outlook = store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
        other = store.addLayer(QStringLiteral("Work"));
        // Same subject and times as the calendar's Dentist event, and the task below has the same
        // subject as the calendar's Buy stamps task, so a pass that matched entries across layers
        // would touch them.
        otherNote = store.addNote(QStringLiteral("Dentist"), EncodeDateTime(2026, 3, 2, 9, 0),
                                  EncodeDateTime(2026, 3, 2, 10, 0), other);
        // Takes task number 1, so the first import's two tasks get 2 and 3, which the first test
        // reads as MAX(No) = 3.
        otherTask = store.addTask(QStringLiteral("Buy stamps"), other, 1);
        icsPath = store.folder() + QStringLiteral("/calendar.ics");
    }

    void writeCalendar(const QByteArray &body)
    {
        QFile f(icsPath);
        // Truncate empties the file before the new body is written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Head + body + Tail);
    }

    // Runs one pass in the given mode over sources, or over the single calendar file when sources
    // is empty. functions, when given, replaces the loaded provider. The progress callback keeps
    // only the last report, which must have position equal to maximum unless the provider was
    // missing.
    TOutlookPassOutcome pass(int mode, const TOutlookFunctions *functions = nullptr)
    {
        TOutlookPassRequest r;
        r.mode = mode;
        r.layerId = outlook;
        // 24 February to 10 March 2026.
        r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 0);
        r.sources = sources.isEmpty() ? QStringList{icsPath} : sources;
        SqliteDatabase db;
        // A connection separate from store.db(), so dataVersion on the store's connection changes
        // only when this pass commits.
        EXPECT_TRUE(db.open(store.folder() + QStringLiteral("/data.zdb"), SqliteDatabase::Mode::ReadWrite));
        TOutlookReceiver receiver;
        int lastPosition = -1, lastMaximum = -1;
        TOutlookPassOutcome o = OutlookPass::Run(db, functions ? *functions : provider.functions(), receiver, r,
                                                 [&](int position, int maximum) {
                                                     lastPosition = position;
                                                     lastMaximum = maximum;
                                                 });
        // With no provider the test does not require progress to reach its maximum.
        if (!o.providerMissing) {
            EXPECT_EQ(lastPosition, lastMaximum) << "the progress ends at its maximum";
        }
        return o;
    }

    // The Outlook layer's notes as "subject start - end", in time order.
    std::vector<std::string> notes()
    {
        std::vector<std::string> out;
        SqliteStatement q = store.db().prepare(QStringLiteral(
            "SELECT Subject, StartDateTime, EndDateTime, AllDay FROM NOTES WHERE Layer_ID = ? ORDER BY StartDateTime"));
        q.bind(1, outlook);
        // One string per row, e.g. "Holiday 2026-03-05 00:00:00.000 - 2026-03-05 23:59:59.999 all
        // day"; AllDay is stored as text and goes through StoredBooleanToBool.
        while (q.step() == SqliteStatement::Step::Row)
            out.push_back((q.columnText(0) + u' ' + q.columnText(1) + QStringLiteral(" - ") + q.columnText(2)
                           + (StoredBooleanToBool(q.columnText(3)) ? QStringLiteral(" all day") : QString()))
                              .toStdString());
        return out;
    }
    // The layer's tasks as "subject open" or "subject done", ordered by subject so the list does
    // not depend on task numbers.
    std::vector<std::string> tasks()
    {
        std::vector<std::string> out;
        SqliteStatement q = store.db().prepare(
            QStringLiteral("SELECT Subject, Done, No FROM TASKS WHERE Layer_ID = ? ORDER BY Subject"));
        q.bind(1, outlook);
        while (q.step() == SqliteStatement::Step::Row)
            out.push_back((q.columnText(0) + (StoredBooleanToBool(q.columnText(1)) ? QStringLiteral(" done")
                                                                                    : QStringLiteral(" open")))
                              .toStdString());
        return out;
    }
    // Changes whenever another connection commits to the file.
    int dataVersion() { return store.scalar(QStringLiteral("PRAGMA data_version")).toInt(); }
    // Checks that the Work layer still has exactly its one note, still named Dentist, and that its
    // task row still exists.
    void expectOtherLayerUntouched()
    {
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?"), {other}).toInt(), 1);
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT Subject FROM NOTES WHERE ID = ?"), {otherNote}).toString(),
                  QStringLiteral("Dentist"));
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE ID = ?"), {otherTask}).toInt(), 1);
    }

    Provider provider;
    StoreTestDb store;
    int outlook = 0, other = 0, otherNote = 0, otherTask = 0;
    QString icsPath;
    // Left empty, pass reads only icsPath; a test sets several sources here to mix a good file
    // with a failing one.
    QStringList sources;
};

// Night crosses midnight, Holiday is an all-day date, Outside falls on 1 April after the pass
// window, and Lunch appears only in later calendars.
const QByteArray Dentist = event("d", "Dentist", ":20260302T090000", ":20260302T100000");
const QByteArray Night = event("n", "Night shift", ":20260303T220000", ":20260304T020000");
const QByteArray Holiday = event("h", "Holiday", ";VALUE=DATE:20260305", ";VALUE=DATE:20260306");
const QByteArray Outside = event("o", "Far away", ":20260401T090000", ":20260401T100000");
const QByteArray Lunch = event("l", "Lunch", ":20260306T120000", ":20260306T130000");

} // namespace

TEST_F(OutlookPassTest, FirstImportThenScriptedRefreshesMirrorTheCalendar)
{
    // Outside lies after the window, so the four notes come from three events: Dentist 1, Night
    // shift 2 (split at midnight, the first part ending 23:59:59.999) and Holiday 1 (its end date
    // of 6 March is exclusive, leaving the single day 5 March).
    writeCalendar(Dentist + Night + Holiday + Outside + todo("s", "Buy stamps", false) + todo("t", "File taxes", false));
    TOutlookPassOutcome o = pass(TOutlookPassRequest::FirstImport);
    ASSERT_TRUE(o.result) << o.result.error().toStdString();
    EXPECT_EQ(o.notesAdded, 4);
    EXPECT_EQ(o.tasksAdded, 2);
    EXPECT_THAT(notes(), ElementsAre("Dentist 2026-03-02 09:00:00.000 - 2026-03-02 10:00:00.000",
                                     "Night shift 2026-03-03 22:00:00.000 - 2026-03-03 23:59:59.999",
                                     "Night shift 2026-03-04 00:00:00.000 - 2026-03-04 02:00:00.000",
                                     "Holiday 2026-03-05 00:00:00.000 - 2026-03-05 23:59:59.999 all day"));
    EXPECT_THAT(tasks(), ElementsAre("Buy stamps open", "File taxes open"));
    // Task numbers continue after every task there is.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT MAX(No) FROM TASKS")).toInt(), 3);
    expectOtherLayerUntouched();

    // The user's calendar changes: the dentist is cancelled, lunch is new,
    // the taxes are done.
    writeCalendar(Night + Holiday + Lunch + todo("s", "Buy stamps", false) + todo("t", "File taxes", true));
    // Against the second calendar, Dentist is gone (1 deleted), Lunch is new (1 added), and Night
    // shift and Holiday are unchanged. The task that became completed counts as one deleted and
    // one added task, not as an update.
    o = pass(TOutlookPassRequest::RefreshCommand);
    ASSERT_TRUE(o.result) << o.result.error().toStdString();
    // Every day of the night shift is found again by where it comes from.
    EXPECT_EQ(o.notesAdded, 1);
    EXPECT_EQ(o.notesUpdated, 0);
    EXPECT_EQ(o.notesDeleted, 1);
    EXPECT_EQ(o.tasksAdded, 1);
    EXPECT_EQ(o.tasksDeleted, 1);
    EXPECT_FALSE(o.deletionsSkipped);
    EXPECT_THAT(notes(), ElementsAre("Night shift 2026-03-03 22:00:00.000 - 2026-03-03 23:59:59.999",
                                     "Night shift 2026-03-04 00:00:00.000 - 2026-03-04 02:00:00.000",
                                     "Holiday 2026-03-05 00:00:00.000 - 2026-03-05 23:59:59.999 all day",
                                     "Lunch 2026-03-06 12:00:00.000 - 2026-03-06 13:00:00.000"));
    EXPECT_THAT(tasks(), ElementsAre("Buy stamps open", "File taxes done"));
    expectOtherLayerUntouched();

    // Unchanged: nothing is written at all.
    const int version = dataVersion();
    // A timer refresh over the same calendar; all counters must be zero and data_version
    // unchanged.
    o = pass(TOutlookPassRequest::TimerRefresh);
    EXPECT_EQ(o.notesAdded + o.notesUpdated + o.notesDeleted + o.tasksAdded + o.tasksDeleted, 0);
    EXPECT_EQ(dataVersion(), version) << "a pass over unchanged sources commits nothing";
    EXPECT_EQ(notes().size(), 4u);
}

// A two-day event beside a source that fails: refresh after refresh, the
// layer keeps one note per day, and a changed event keeps its notes' IDs.
TEST_F(OutlookPassTest, RefreshesWithAFailingSourceNeitherDuplicateNorDelete)
{
    // Runs from 3 March 09:00 to 4 March 17:00, so it becomes two notes; with Dentist the layer
    // holds three.
    const QByteArray conference = event("c", "Conference", ":20260303T090000", ":20260304T170000");
    writeCalendar(conference + Dentist);
    const QString missing = store.folder() + QStringLiteral("/gone.ics");
    // The second source never exists, so every pass reports it as failed.
    sources = {icsPath, missing};
    ASSERT_TRUE(pass(TOutlookPassRequest::FirstImport).result);
    const auto before = notes();
    ASSERT_EQ(before.size(), 3u);
    // The ID of the conference's second-day note, compared after the change to show that it was
    // updated, not replaced.
    const QVariant conferenceId = store.scalar(
        QStringLiteral("SELECT ID FROM NOTES WHERE Layer_ID = ? AND StartDateTime LIKE '2026-03-04%'"), {outlook});

    // Three refreshes in a row: a pass that re-inserted or dropped notes because of the failing
    // source would show here as growth or loss.
    for (int refresh = 0; refresh < 3; ++refresh) {
        const TOutlookPassOutcome o = pass(TOutlookPassRequest::TimerRefresh);
        ASSERT_EQ(o.failedSources.size(), 1);
        EXPECT_TRUE(o.failedSources[0].startsWith(missing + QStringLiteral(" (the file does not exist")))
            << o.failedSources[0].toStdString();
        EXPECT_EQ(o.notesAdded + o.notesDeleted + o.notesUpdated, 0) << refresh;
        EXPECT_EQ(notes(), before) << refresh;
    }

    // The conference's second day now ends earlier; the dentist is gone,
    // but its source did not fail, so only that note goes.
    writeCalendar(event("c", "Conference", ":20260303T090000", ":20260304T120000"));
    // Dentist is deleted although gone.ics still fails, so a failing source does not hold back
    // deletions for notes from a source that read well. The shortened second day is one update.
    TOutlookPassOutcome o = pass(TOutlookPassRequest::TimerRefresh);
    EXPECT_EQ(o.notesAdded, 0);
    EXPECT_EQ(o.notesUpdated, 1);
    EXPECT_EQ(o.notesDeleted, 1);
    EXPECT_THAT(notes(), ElementsAre("Conference 2026-03-03 09:00:00.000 - 2026-03-03 23:59:59.999",
                                     "Conference 2026-03-04 00:00:00.000 - 2026-03-04 12:00:00.000"));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT ID FROM NOTES WHERE Layer_ID = ? AND StartDateTime LIKE "
                                          "'2026-03-04%'"),
                           {outlook}),
              conferenceId)
        << "updated in place";

    // A folder source with a broken link fails as a whole: what its good
    // file says is neither inserted nor does anything of it go.
    const QString folder = store.folder() + QStringLiteral("/team");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(folder + QStringLiteral("/a.ics"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Head + Lunch + Tail);
    }
    sources = {icsPath, folder};
    // The folder's one file adds Lunch, bringing the layer to three notes.
    ASSERT_EQ(pass(TOutlookPassRequest::TimerRefresh).notesAdded, 1);
    // Creates team/b.ics as a link to a file that does not exist, so reading the folder fails on
    // it.
    ASSERT_TRUE(QFile::link(store.folder() + QStringLiteral("/nowhere.ics"), folder + QStringLiteral("/b.ics")));
    {
        QFile f(folder + QStringLiteral("/a.ics"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // a.ics now holds an out-of-window event and a new in-window Extra, and no longer Lunch.
        // Because the folder fails, Extra is not added and Lunch is not deleted, leaving three
        // notes.
        f.write(Head + Outside + event("x", "Extra", ":20260307T120000", ":20260307T130000") + Tail);
    }
    o = pass(TOutlookPassRequest::TimerRefresh);
    ASSERT_EQ(o.failedSources.size(), 1);
    EXPECT_TRUE(o.failedSources[0].contains(QStringLiteral("b.ics"))) << o.failedSources[0].toStdString();
    EXPECT_EQ(o.notesAdded + o.notesDeleted + o.notesUpdated, 0);
    EXPECT_EQ(notes().size(), 3u);
}

TEST_F(OutlookPassTest, FailingSourceOrMissingProviderNeverDeletesLocalData)
{
    // Two notes and one task from the first import; every breakage below must leave them as they
    // are.
    writeCalendar(Dentist + Holiday + todo("s", "Buy stamps", false));
    ASSERT_TRUE(pass(TOutlookPassRequest::FirstImport).result);
    const auto before = notes();
    ASSERT_EQ(before.size(), 2u);

    struct Breakage
    {
        const char *name;
        std::function<void()> apply;
    };
    // Applied in this order on the same path. Garbage overwrites the file; the missing case then
    // removes it, and that remove must succeed, so the file must still exist. The empty case then
    // creates the file again with no content.
    const Breakage breakages[] = {
        {"broken file",
         [&] {
             QFile f(icsPath);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("garbage");
         }},
        {"missing file", [&] { ASSERT_TRUE(QFile::remove(icsPath)); }},
        {"empty file", [&] { QFile(icsPath).open(QIODevice::WriteOnly); }},
    };
    for (const Breakage &b : breakages) {
        b.apply();
        // Each broken read still gives a successful result, names the file in failedSources and
        // sets deletionsSkipped, so the local notes and task survive.
        const TOutlookPassOutcome o = pass(TOutlookPassRequest::RefreshCommand);
        EXPECT_TRUE(o.result) << b.name;
        ASSERT_EQ(o.failedSources.size(), 1) << b.name;
        EXPECT_TRUE(o.failedSources[0].startsWith(icsPath)) << b.name;
        EXPECT_TRUE(o.deletionsSkipped) << b.name;
        EXPECT_EQ(o.notesDeleted + o.tasksDeleted, 0) << b.name;
        EXPECT_EQ(notes(), before) << b.name;
        EXPECT_THAT(tasks(), ElementsAre("Buy stamps open")) << b.name;
    }

    // Default-constructed functions stand for a provider that did not load; the pass reports
    // providerMissing and leaves the notes.
    const TOutlookFunctions none;
    const TOutlookPassOutcome o = pass(TOutlookPassRequest::RefreshCommand, &none);
    EXPECT_TRUE(o.providerMissing);
    EXPECT_EQ(notes(), before);
    expectOtherLayerUntouched();
}

TEST_F(OutlookPassTest, WorkerRunsPassesOneAfterAnother)
{
    writeCalendar(Holiday + todo("s", "Buy stamps", false));
    // The worker opens data.zdb itself and loads the plugin from the given list.
    TOutlookImportThread worker(store.folder() + QStringLiteral("/data.zdb"), {QStringLiteral(SELVANE_OTLIMP_PLUGIN)});
    QSignalSpy completed(&worker, &TOutlookImportThread::passCompleted);
    TOutlookPassRequest r;
    r.layerId = outlook;
    r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 0);
    r.sources = {icsPath};
    // mode is left at its default for this first pass. Resume returns true when a pass starts and
    // false while one is still running.
    ASSERT_TRUE(worker.Resume(r));
    EXPECT_FALSE(worker.Resume(r)) << "one pass at a time";
    // The spy may already hold the signal if the pass finished quickly. Waiting only when it is
    // empty avoids waiting for a second emission that never comes.
    ASSERT_TRUE(!completed.isEmpty() || completed.wait(20000));
    // The first argument of passCompleted carries the outcome: Holiday is the one in-window event
    // and Buy stamps the one task.
    auto outcome = completed.takeFirst().at(0).value<TOutlookPassOutcome>();
    EXPECT_EQ(outcome.notesAdded, 1);
    EXPECT_EQ(outcome.tasksAdded, 1);

    // The same request as a timer refresh over the unchanged file; nothing is added or deleted.
    r.mode = TOutlookPassRequest::TimerRefresh;
    ASSERT_TRUE(worker.Resume(r));
    ASSERT_TRUE(!completed.isEmpty() || completed.wait(20000));
    outcome = completed.takeFirst().at(0).value<TOutlookPassOutcome>();
    EXPECT_EQ(outcome.notesAdded + outcome.notesDeleted + outcome.tasksAdded + outcome.tasksDeleted, 0);
    EXPECT_EQ(notes().size(), 1u);
}
