/*
 * Runs end-to-end sync tests against a real CalDAV server started per test. Each Home is a
 * separate data file whose layer is linked to one shared collection. Homes write through NoteStore
 * and TaskList, so every change is journalled. SyncService::Link then uploads or downloads the
 * layer, and SyncService::Run reconciles both sides. The checks look at subjects, the server's
 * resource count and whether the journal is empty after a clean run, across edits, conflicts,
 * foreign clients, stale listings, timeouts, bad passwords and killed runs.
 */
#include "core/db/sqlitedb.h"
#include "core/store/layerlist.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/notestore.h"
#include "core/store/synclinks.h"
#include "core/store/tasklist.h"
#include "core/sync/caldavclient.h"
#include "core/sync/syncservice.h"
#include "support/net/radicaleserver.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

// Two homes (two data files) on one collection of a real Radicale.
namespace {

// Every home links to this one collection path.
const QString Collection = QStringLiteral("/ann/shared/");

// Short timeouts, UTC so that times compare without zone shifts, and back-off ignored so that a
// run right after a failure still goes ahead.
TSyncOptions quickOptions()
{
    TSyncOptions o;
    o.timeoutMs = 5000;
    o.zone = QTimeZone::utc();
    o.ignoreBackOff = true;
    return o;
}

// One home: a data file with a layer to share, written through the store's
// own writers so every change is journalled as the window's would be.
class Home
{
public:
    // An empty layer name adds no layer, for a home that will download into a new one; m_layerId
    // then stays 0 until link sets it. m_store is declared first, so its db exists when the lists
    // are built from it.
    explicit Home(const QString &layer = QStringLiteral("Shared"))
        : m_layers(m_store.db()), m_notes(m_store.db(), m_layers, m_prompt),
          m_tasks(m_store.db(), m_layers, m_prompt, SystemClock::instance())
    {
        if (!layer.isEmpty())
            m_layerId = m_store.addLayer(layer);
        m_layers.LoadLayerList();
    }

    QString dataFile() const { return m_store.folder() + QStringLiteral("/data.zdb"); }
    int layerId() const { return m_layerId; }
    SqliteDatabase &db() { return m_store.db(); }
    StoreTestDb &store() { return m_store; }

    // Saves through NoteStore as the editor would, by default into the layer named Shared; the
    // note runs from 9 to 10 on the given day.
    int addNote(const QString &subject, int day = 10, const QString &layer = QStringLiteral("Shared"))
    {
        TNoteEditorContent c;
        c.layerName = layer;
        c.allDay = false;
        c.start = EncodeDateTime(2026, 3, day, 9, 0);
        c.end = EncodeDateTime(2026, 3, day, 10, 0);
        c.subject = subject;
        c.text = subject + QStringLiteral(" text");
        const TNoteWrite w = m_notes.SaveNewNote(c);
        EXPECT_TRUE(w.ok) << qPrintable(w.message);
        return w.id;
    }
    // Reads the stored note first so that only the subject and the layer change; passing another
    // layer name moves the note.
    void editNote(int id, const QString &subject, const QString &layer = QStringLiteral("Shared"))
    {
        SyncLinks::NoteRow row;
        ASSERT_TRUE(SyncLinks::ReadNote(db(), id, row));
        TNoteEditorContent c;
        c.mode = TEditorMode::EditNote;
        c.editedId = id;
        c.layerName = layer;
        c.allDay = row.allDay;
        c.start = row.start;
        c.end = row.end;
        c.subject = subject;
        c.text = row.text;
        const TNoteWrite w = m_notes.SaveEditedNote(id, c);
        EXPECT_TRUE(w.ok) << qPrintable(w.message);
    }
    void deleteNote(int id)
    {
        // DeleteNote asks for confirmation, and the scripted prompt answers yes.
        m_prompt.answer(true);
        EXPECT_TRUE(m_notes.DeleteNote(id).ok);
    }
    int addTask(const QString &subject) { return m_tasks.AddTask(subject, QStringLiteral("Shared")); }

    // The layer's note subjects, sorted; a subject twice is a duplicate.
    QStringList subjects(int layerId = 0)
    {
        QStringList out;
        SqliteStatement q = db().prepare(QStringLiteral("SELECT Subject FROM NOTES WHERE Layer_ID = ?"));
        // A layerId of 0 means this home's linked layer.
        q.bind(1, layerId ? layerId : m_layerId);
        while (q.step() == SqliteStatement::Step::Row)
            out.append(q.columnText(0));
        out.sort();
        return out;
    }
    QStringList tasks()
    {
        QStringList out;
        SqliteStatement q = db().prepare(QStringLiteral("SELECT Subject, Done FROM TASKS WHERE Layer_ID = ?"));
        q.bind(1, m_layerId);
        while (q.step() == SqliteStatement::Step::Row)
            out.append(q.columnText(0) + (StoredBooleanToBool(q.columnText(1)) ? QStringLiteral(" [done]") : QString()));
        out.sort();
        return out;
    }
    int noteIdOf(const QString &subject)
    {
        return m_store.scalar(QStringLiteral("SELECT ID FROM NOTES WHERE Subject = ?"), {subject}).toInt();
    }
    // Counts changes journalled but not yet synced; the tests expect 0 after a clean run.
    int journalRows() { return m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM SYNC_JOURNAL")).toInt(); }

    TSyncOutcome link(const RadicaleServer &server, SyncService::LinkMode mode, const QString &user = {},
                      const QString &password = {})
    {
        // The request carries the whole link: data file, layer, collection URL, credentials and
        // mode.
        SyncService::TLinkRequest r;
        r.dataFile = dataFile();
        r.layerId = m_layerId;
        r.newLayerName = QStringLiteral("Shared");
        r.url = server.url(Collection);
        r.user = user;
        r.password = password;
        r.mode = mode;
        TSyncOutcome outcome;
        int linked = 0;
        const TResult done = SyncService::Link(r, {}, outcome, linked, nullptr, quickOptions());
        EXPECT_TRUE(done) << qPrintable(done.error());
        EXPECT_TRUE(outcome.ok()) << qPrintable(outcome.Summary());
        // Takes over the layer that Link reports, which for a home built without a layer is the
        // newly made one, so subjects() and tasks() look there.
        m_layerId = linked;
        // Reloads the layer list so that later writes by name find a layer Link may have added.
        m_layers.LoadLayerList();
        return outcome;
    }
    TSyncOutcome sync(const QString &password = {}, TSyncOptions options = quickOptions())
    {
        TSyncSecrets secrets;
        // The run gets the password through this callback whenever it asks.
        secrets.read = [password](const QString &, QString *) { return password; };
        TSyncOutcome outcome;
        const TResult ran = SyncService::Run(dataFile(), 0, secrets, outcome, nullptr, options);
        EXPECT_TRUE(ran) << qPrintable(ran.error());
        return outcome;
    }

private:
    StoreTestDb m_store;
    ScriptedPrompt m_prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList m_layers;
    NoteStore m_notes;
    TaskList m_tasks;
    int m_layerId = 0;
};

class SyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        // Without a running server the whole fixture is skipped rather than failed.
        if (!server.start(why))
            GTEST_SKIP() << "Radicale could not be started, so the sync test is skipped: " << why.toStdString();
        ASSERT_TRUE(server.makeCalendar(Collection));
    }

    int resources()
    {
        // A fresh client lists the collection's ETags, one per stored resource.
        TCalDavClient client(QUrl(server.url(Collection)), {}, {}, 5000);
        return client.ListEtags().resources.size();
    }

    RadicaleServer server;
};

} // namespace

TEST_F(SyncTest, TwoHomesSeeEachOthersAddEditMoveAndDelete)
{
    // b starts with no layer and gets one by downloading.
    Home a, b(QString());
    const int review = a.addNote(QStringLiteral("Review"));
    a.addNote(QStringLiteral("Planning"), 12);
    a.addTask(QStringLiteral("Call the printer"));
    a.link(server, SyncService::LinkMode::UploadToEmpty);
    EXPECT_EQ(a.journalRows(), 0);
    // Three resources: two notes and one task, with nothing left in a's journal.
    EXPECT_EQ(resources(), 3);

    b.link(server, SyncService::LinkMode::DownloadIntoNewLayer);
    EXPECT_EQ(b.subjects(), (QStringList{QStringLiteral("Planning"), QStringLiteral("Review")}));
    EXPECT_EQ(b.tasks(), QStringList{QStringLiteral("Call the printer")});

    // Edit on one side, add on the other.
    a.editNote(review, QStringLiteral("Review of the year"));
    b.addNote(QStringLiteral("Dentist"), 14);
    EXPECT_TRUE(a.sync().ok());
    EXPECT_TRUE(b.sync().ok());
    // a, b, a: the third run brings b's addition to a.
    EXPECT_TRUE(a.sync().ok());
    const QStringList three{QStringLiteral("Dentist"), QStringLiteral("Planning"), QStringLiteral("Review of the year")};
    EXPECT_EQ(a.subjects(), three);
    EXPECT_EQ(b.subjects(), three);

    // A move out of the linked layer is a removal there; a deletion too.
    a.editNote(a.noteIdOf(QStringLiteral("Planning")), QStringLiteral("Planning"), QStringLiteral("Primary"));
    b.deleteNote(b.noteIdOf(QStringLiteral("Dentist")));
    EXPECT_TRUE(a.sync().ok());
    EXPECT_TRUE(b.sync().ok());
    EXPECT_TRUE(a.sync().ok());
    EXPECT_EQ(a.subjects(), QStringList{QStringLiteral("Review of the year")});
    EXPECT_EQ(b.subjects(), QStringList{QStringLiteral("Review of the year")});
    // The moved note stays in a's Primary layer but is gone from the server, which leaves 2
    // resources.
    EXPECT_EQ(a.subjects(a.store().primaryId()), QStringList{QStringLiteral("Planning")});
    EXPECT_EQ(resources(), 2);
    EXPECT_EQ(a.journalRows(), 0);
    EXPECT_EQ(b.journalRows(), 0);

    // Nothing changed: one request.
    const TSyncOutcome idle = b.sync();
    ASSERT_EQ(idle.layers.size(), size_t(1));
    // With nothing changed, the run makes a single request and moves nothing.
    EXPECT_EQ(idle.layers[0].requests, 1);
    EXPECT_EQ(idle.layers[0].uploaded + idle.layers[0].downloaded, 0);
}

TEST_F(SyncTest, BothEditingOneNoteKeepsTheServersInPlaceAndOursAsAConflictCopy)
{
    Home a, b(QString());
    a.addNote(QStringLiteral("Budget"));
    a.link(server, SyncService::LinkMode::UploadToEmpty);
    b.link(server, SyncService::LinkMode::DownloadIntoNewLayer);

    a.editNote(a.noteIdOf(QStringLiteral("Budget")), QStringLiteral("Budget (from A)"));
    b.editNote(b.noteIdOf(QStringLiteral("Budget")), QStringLiteral("Budget (from B)"));
    EXPECT_TRUE(a.sync().ok());
    const TSyncOutcome second = b.sync();
    EXPECT_TRUE(second.ok()) << qPrintable(second.Summary());
    // a syncs first, so b finds the server's version changed under its own edit. The server's text
    // stays in place, and b's edit becomes a new note with " (conflict copy)" added to its
    // subject.
    EXPECT_EQ(second.conflicts(), QStringList{QStringLiteral("Budget (from B) (conflict copy)")});
    EXPECT_TRUE(second.Summary().contains(QStringLiteral("1 conflict copy")));
    EXPECT_TRUE(a.sync().ok());

    const QStringList both{QStringLiteral("Budget (from A)"), QStringLiteral("Budget (from B) (conflict copy)")};
    EXPECT_EQ(a.subjects(), both);
    EXPECT_EQ(b.subjects(), both);
    // The copy's text starts with a "Conflict copy:" marker.
    EXPECT_TRUE(b.store()
                    .scalar(QStringLiteral("SELECT Text FROM NOTES WHERE Subject LIKE '%conflict copy%'"))
                    .toString()
                    .startsWith(QStringLiteral("Conflict copy:")));
    // Two resources: the original and the conflict copy.
    EXPECT_EQ(resources(), 2);
}

TEST_F(SyncTest, AnEditBeatsADeletionWhicheverSideSyncsFirst)
{
    // Each order gets its own fresh server, so the state of one order cannot leak into the other.
    for (const bool deleterFirst : {true, false}) {
        SCOPED_TRACE(deleterFirst ? "deleting side syncs first" : "editing side syncs first");
        RadicaleServer own;
        QString why;
        ASSERT_TRUE(own.start(why)) << qPrintable(why);
        ASSERT_TRUE(own.makeCalendar(Collection));
        Home a, b(QString());
        a.addNote(QStringLiteral("Trip"));
        a.link(own, SyncService::LinkMode::UploadToEmpty);
        b.link(own, SyncService::LinkMode::DownloadIntoNewLayer);

        a.deleteNote(a.noteIdOf(QStringLiteral("Trip")));
        b.editNote(b.noteIdOf(QStringLiteral("Trip")), QStringLiteral("Trip to Lyon"));
        Home &first = deleterFirst ? a : b;
        Home &second = deleterFirst ? b : a;
        // first, second, first: three runs, so that both sides see the final outcome.
        EXPECT_TRUE(first.sync().ok());
        EXPECT_TRUE(second.sync().ok());
        EXPECT_TRUE(first.sync().ok());
        // In both orders the edited note survives in both homes.
        EXPECT_EQ(a.subjects(), QStringList{QStringLiteral("Trip to Lyon")});
        EXPECT_EQ(b.subjects(), QStringList{QStringLiteral("Trip to Lyon")});
    }
}

TEST_F(SyncTest, AThirdClientsEventsComeDownAndKeepTheirUid)
{
    Home a;
    a.link(server, SyncService::LinkMode::UploadToEmpty);
    // A raw PUT under another client's UID; 201 means the resource was created.
    ASSERT_EQ(server.send("PUT", Collection + QStringLiteral("phone-1.ics"),
                          EventResource("phone-1", "Gym", "20260302T180000Z", "20260302T190000Z")),
              201);
    EXPECT_TRUE(a.sync().ok());
    ASSERT_EQ(a.subjects(), QStringList{QStringLiteral("Gym")});

    // Our change goes back under the phone's UID and address.
    a.editNote(a.noteIdOf(QStringLiteral("Gym")), QStringLiteral("Gym with Eve"));
    EXPECT_TRUE(a.sync().ok());
    QByteArray body;
    ASSERT_EQ(server.send("GET", Collection + QStringLiteral("phone-1.ics"), {}, &body), 200);
    // The edit is written back to phone-1.ics under UID phone-1, not as a new resource.
    EXPECT_TRUE(body.contains("UID:phone-1"));
    EXPECT_TRUE(body.contains("SUMMARY:Gym with Eve"));
    EXPECT_EQ(resources(), 1);

    // A deletion on the server removes the note here on the next sync.
    ASSERT_EQ(server.send("DELETE", Collection + QStringLiteral("phone-1.ics")), 200);
    EXPECT_TRUE(a.sync().ok());
    EXPECT_TRUE(a.subjects().isEmpty());
}

TEST_F(SyncTest, AChangeTheListingMissedMeetsA412AndNothingIsLost)
{
    Home a;
    a.addNote(QStringLiteral("Offsite"));
    a.link(server, SyncService::LinkMode::UploadToEmpty);
    // SYNC_ITEMS maps the note to its href on the server.
    const QString href = a.store().scalar(QStringLiteral("SELECT Href FROM SYNC_ITEMS")).toString();
    ASSERT_FALSE(href.isEmpty());
    QByteArray current;
    ASSERT_EQ(server.send("GET", href, {}, &current), 200);
    current.replace("SUMMARY:Offsite", "SUMMARY:Offsite (moved)");
    // Edits the resource on the server directly, which gives it a new ETag.
    const int put = server.send("PUT", href, current);
    ASSERT_TRUE(put >= 200 && put < 300) << put;
    // The link believes it has seen the server as it is now: only the
    // upload's If-Match finds out.
    TCalDavClient client(QUrl(server.url(Collection)), {}, {}, 5000);
    // A sync token fetched now already covers the server-side edit.
    const QString token = client.SyncCollection(QString()).syncToken;
    ASSERT_FALSE(token.isEmpty());
    // Writing this token into every link makes the next listing report nothing new.
    SqliteStatement q = a.db().prepare(QStringLiteral("UPDATE SYNC_LINKS SET SyncToken = ?"));
    q.bind(1, token);
    ASSERT_TRUE(q.exec());

    a.editNote(a.noteIdOf(QStringLiteral("Offsite")), QStringLiteral("Offsite (edited here)"));
    const TSyncOutcome o = a.sync();
    EXPECT_TRUE(o.ok()) << qPrintable(o.Summary());
    // The 412 makes the server's version win, and the local edit becomes a conflict copy, so
    // neither change is lost.
    EXPECT_EQ(o.conflicts(), QStringList{QStringLiteral("Offsite (edited here) (conflict copy)")});
    EXPECT_EQ(a.subjects(),
              (QStringList{QStringLiteral("Offsite (edited here) (conflict copy)"), QStringLiteral("Offsite (moved)")}));
    EXPECT_EQ(resources(), 2);
    EXPECT_EQ(a.journalRows(), 0);
}

TEST_F(SyncTest, AStoppedServerTimesOutAndTheNextRunCompletes)
{
    Home a;
    a.addNote(QStringLiteral("Lunch"));
    a.link(server, SyncService::LinkMode::UploadToEmpty);
    a.addNote(QStringLiteral("Dinner"), 11);
    // Dinner, added after the link, is the one pending journal row.
    ASSERT_EQ(a.journalRows(), 1);

    // While paused the server does not answer, so the 1000 ms timeout trips, and this time
    // back-off is honoured.
    server.pause();
    TSyncOptions slow = quickOptions();
    slow.timeoutMs = 1000;
    slow.ignoreBackOff = false;
    const TSyncOutcome stuck = a.sync({}, slow);
    server.resume();
    ASSERT_EQ(stuck.layers.size(), size_t(1));
    EXPECT_FALSE(stuck.ok());
    EXPECT_TRUE(stuck.layers[0].unreachable);
    // retryAt records when the back-off ends.
    EXPECT_GT(stuck.layers[0].retryAt, 0);
    // The journalled change is kept for a later run.
    EXPECT_EQ(a.journalRows(), 1);

    // Before the back-off ends a timer's run waits; Refresh (ignoring it) goes.
    EXPECT_TRUE(a.sync({}, slow).layers[0].skipped);
    // quickOptions ignores the back-off, so this run goes ahead and uploads Dinner.
    const TSyncOutcome again = a.sync();
    EXPECT_TRUE(again.ok()) << qPrintable(again.Summary());
    EXPECT_EQ(a.journalRows(), 0);
    // Two resources: Lunch and Dinner.
    EXPECT_EQ(resources(), 2);
}

TEST(SyncAuth, AWrongPasswordIsAClearErrorAndNothingIsLost)
{
    RadicaleServer server;
    QString why;
    // This server requires a user name and password.
    if (!server.start(why, QStringLiteral("ann"), QStringLiteral("s3cret")))
        GTEST_SKIP() << "Radicale could not be started, so the sync test is skipped: " << why.toStdString();
    ASSERT_TRUE(server.makeCalendar(Collection));
    Home a;
    a.addNote(QStringLiteral("Lunch"));
    a.link(server, SyncService::LinkMode::UploadToEmpty, QStringLiteral("ann"), QStringLiteral("s3cret"));
    a.addNote(QStringLiteral("Dinner"), 11);

    const TSyncOutcome refused = a.sync(QStringLiteral("wrong"));
    ASSERT_EQ(refused.layers.size(), size_t(1));
    EXPECT_TRUE(refused.layers[0].authFailed);
    EXPECT_TRUE(refused.Summary().contains(QStringLiteral("refused the user name or password")))
        << qPrintable(refused.Summary());
    // The summary must not echo the password that was tried.
    EXPECT_FALSE(refused.Summary().contains(QStringLiteral("wrong")));
    // The pending change survives the refusal.
    EXPECT_EQ(a.journalRows(), 1);

    EXPECT_TRUE(a.sync(QStringLiteral("s3cret")).ok());
    EXPECT_EQ(a.journalRows(), 0);
}

// `selvane sync` killed at random points of its runs: after a clean run the
// server and both homes hold each note once.
TEST_F(SyncTest, KilledSyncRunsLeaveNeitherLossNorDuplicates)
{
    Home a;
    // The program finds the home's data file where a user's would be.
    QTemporaryDir xdg;
    ASSERT_TRUE(QDir().mkpath(xdg.filePath(QStringLiteral("Quillmark"))));
    // The program's data folder becomes a symbolic link to a's store folder, so the child process
    // and this test share one file.
    ASSERT_TRUE(QFile::link(a.store().folder(), xdg.filePath(QStringLiteral("Quillmark/Selvane"))));
    for (int i = 0; i < 30; ++i)
        a.addNote(QStringLiteral("Note %1").arg(i, 2, 10, QLatin1Char('0')), 1 + i % 28);
    a.link(server, SyncService::LinkMode::UploadToEmpty);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg.path());
    env.insert(QStringLiteral("SELVANE_SYNC_PASSWORD"), QString());
    // A fixed seed makes the kill times the same on every run of the test.
    QRandomGenerator random(20261214);
    int next = 30;
    for (int run = 0; run < 24; ++run) {
        // Some changes each time: new notes, edits, a deletion.
        a.addNote(QStringLiteral("Note %1").arg(next++, 2, 10, QLatin1Char('0')), 1 + run % 28);
        // Each run adds a note and edits another, and every third run also deletes one, so a
        // killed run leaves varied work unfinished.
        a.editNote(a.noteIdOf(QStringLiteral("Note %1").arg(run, 2, 10, QLatin1Char('0'))),
                   QStringLiteral("Note %1 edited").arg(run, 2, 10, QLatin1Char('0')));
        if (run % 3 == 0)
            a.deleteNote(a.noteIdOf(QStringLiteral("Note %1").arg(run + 1, 2, 10, QLatin1Char('0'))));
        QProcess sync;
        sync.setProcessEnvironment(env);
        sync.start(QStringLiteral(SELVANE_PROGRAM), {QStringLiteral("sync")});
        ASSERT_TRUE(sync.waitForStarted(5000));
        // Kills the child between 40 and 399 ms after it starts; SIGKILL cannot be caught, so the
        // run stops wherever it is.
        QThread::msleep(random.bounded(40, 400));
        ::kill(pid_t(sync.processId()), SIGKILL);
        sync.waitForFinished(5000);
    }
    // A clean in-process run must reconcile whatever the killed runs left behind.
    const TSyncOutcome clean = a.sync();
    ASSERT_TRUE(clean.ok()) << qPrintable(clean.Summary());
    Home b(QString());
    b.link(server, SyncService::LinkMode::DownloadIntoNewLayer);
    const QStringList mine = a.subjects();
    // A set as large as the list means that no subject occurs twice.
    EXPECT_EQ(QSet<QString>(mine.begin(), mine.end()).size(), mine.size()) << "a duplicate note";
    EXPECT_EQ(b.subjects(), mine);
    // One server resource per note: nothing was lost or uploaded twice.
    EXPECT_EQ(resources(), mine.size());
    EXPECT_EQ(a.journalRows(), 0);
}
