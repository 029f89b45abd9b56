/*
 * Runs passes against a CalDAV calendar served by a local RadicaleServer, and each test is skipped
 * when the server cannot start. Each test fills a collection with MKCOL, MKCALENDAR and PUT
 * requests. It then runs OutlookPass::Run on a fresh connection to the store's data.zdb and reads
 * the layer's notes back through the store's own connection. The fixture pairs the server with a
 * local file, so a source that still reads can be compared with a server that is paused, stopped
 * or cancelled while waiting. This is done both on the test thread and through
 * TOutlookImportThread.
 */
#include "core/db/sqlitedb.h"
#include "core/external/outlookimportthread.h"
#include "core/external/outlookpass.h"
#include "support/net/radicaleserver.h"
#include "support/storetestdb.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

// Wraps EventResource; start and end are bare date-times here, without the separators the file
// tests' event helper takes.
QByteArray eventItem(const char *uid, const char *summary, const char *start, const char *end)
{
    return EventResource(uid, summary, start, end);
}

} // namespace

TEST(OutlookCalDav, PassesMirrorACalendarOnARealServer)
{
    RadicaleServer server;
    QString why;
    // start fills why on failure, and the test is then skipped, not failed, with that reason.
    if (!server.start(why))
        GTEST_SKIP() << "Radicale could not be started, so the CalDAV test is skipped: " << why.toStdString();

    const QString collection = QStringLiteral("/ann/work/");
    // The user collection must exist before the calendar under it; each creation answers 201.
    ASSERT_EQ(server.send("MKCOL", QStringLiteral("/ann/")), 201);
    ASSERT_EQ(server.send("MKCALENDAR", collection), 201);
    ASSERT_EQ(server.send("PUT", collection + QStringLiteral("a.ics"),
                          eventItem("a", "Review", "20260302T090000", "20260302T100000")),
              201);
    ASSERT_EQ(server.send("PUT", collection + QStringLiteral("b.ics"),
                          eventItem("b", "Planning", "20260304T140000", "20260304T150000")),
              201);

    StoreTestDb store;
    const int layer = store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
    TOutlookLibrary library;
    ASSERT_TRUE(library.Load({QStringLiteral(SELVANE_OTLIMP_PLUGIN)}));
    // One pass over the collection URL with a 5 s network time-out, through a connection of its
    // own.
    auto pass = [&](int mode) {
        TOutlookPassRequest r;
        r.mode = mode;
        r.layerId = layer;
        r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 0);
        r.sources = {server.url(collection)};
        r.networkTimeoutMs = 5000;
        SqliteDatabase db;
        EXPECT_TRUE(db.open(store.folder() + QStringLiteral("/data.zdb"), SqliteDatabase::Mode::ReadWrite));
        TOutlookReceiver receiver;
        return OutlookPass::Run(db, library.functions(), receiver, r);
    };
    // Subjects of the layer's notes in start order.
    auto subjects = [&] {
        QStringList out;
        SqliteStatement q = store.db().prepare(
            QStringLiteral("SELECT Subject FROM NOTES WHERE Layer_ID = ? ORDER BY StartDateTime"));
        q.bind(1, layer);
        while (q.step() == SqliteStatement::Step::Row)
            out.append(q.columnText(0));
        return out;
    };

    TOutlookPassOutcome o = pass(TOutlookPassRequest::FirstImport);
    EXPECT_TRUE(o.failedSources.isEmpty()) << o.failedSources.join(u'\n').toStdString();
    // Review (2 March) and Planning (4 March) both lie in the window around 3 March.
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("Review"), QStringLiteral("Planning")}));

    // Someone moves the planning and deletes the review on the server.
    ASSERT_EQ(server.send("DELETE", collection + QStringLiteral("a.ics")), 200);
    ASSERT_EQ(server.send("PUT", collection + QStringLiteral("b.ics"),
                          eventItem("b", "Planning", "20260305T140000", "20260305T150000")),
              201);
    // Review is gone and Planning moved to 5 March. Both old notes count as deleted, and
    // Planning's note at its new time is the only one left.
    o = pass(TOutlookPassRequest::TimerRefresh);
    EXPECT_TRUE(o.failedSources.isEmpty());
    EXPECT_EQ(o.notesDeleted, 2);
    EXPECT_EQ(subjects(), QStringList{QStringLiteral("Planning")});
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT StartDateTime FROM NOTES WHERE Layer_ID = ?"), {layer}).toString(),
              QStringLiteral("2026-03-05 14:00:00.000"));

    // The server goes away: the mirror stays.
    server.stop();
    // With the server stopped, the collection is one failed source named by its URL, and the
    // Planning note is kept.
    o = pass(TOutlookPassRequest::TimerRefresh);
    ASSERT_EQ(o.failedSources.size(), 1);
    EXPECT_TRUE(o.failedSources[0].startsWith(server.url(collection)));
    EXPECT_EQ(o.notesDeleted, 0);
    EXPECT_EQ(subjects(), QStringList{QStringLiteral("Planning")});
}

namespace {

// A server with one calendar holding a two-day conference, and a layer.
class PausedServerTest : public ::testing::Test
{
protected:
    // The server holds a conference from 2 March 09:00 to 3 March 17:00, which gives two notes.
    // The local file holds a trip from 4 March 09:00 to 6 March 10:00, which gives three notes,
    // five in all.
    void SetUp() override
    {
        QString why;
        if (!server.start(why))
            GTEST_SKIP() << "Radicale could not be started, so the CalDAV test is skipped: " << why.toStdString();
        ASSERT_EQ(server.send("MKCOL", QStringLiteral("/ann/")), 201);
        ASSERT_EQ(server.send("MKCALENDAR", collection), 201);
        ASSERT_EQ(server.send("PUT", collection + QStringLiteral("c.ics"),
                              eventItem("c", "Conference", "20260302T090000", "20260303T170000")),
                  201);
        layer = store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
        ASSERT_TRUE(library.Load({QStringLiteral(SELVANE_OTLIMP_PLUGIN)}));
        localFile = store.folder() + QStringLiteral("/local.ics");
        QFile f(localFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\nBEGIN:VEVENT\r\nUID:t\r\n"
                "DTSTAMP:20260101T000000Z\r\nDTSTART:20260304T090000\r\nDTEND:20260306T100000\r\n"
                "SUMMARY:Trip\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }

    // Both sources, the collection first and the local file second, with the given network
    // time-out in milliseconds.
    TOutlookPassRequest request(int mode, int timeoutMs)
    {
        TOutlookPassRequest r;
        r.mode = mode;
        r.layerId = layer;
        r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 0);
        r.sources = {server.url(collection), localFile};
        r.networkTimeoutMs = timeoutMs;
        return r;
    }
    // Runs a pass on the test thread through a fresh connection; the default 5 s time-out is for
    // passes while the server answers.
    TOutlookPassOutcome pass(int mode, int timeoutMs = 5000)
    {
        SqliteDatabase db;
        EXPECT_TRUE(db.open(store.folder() + QStringLiteral("/data.zdb"), SqliteDatabase::Mode::ReadWrite));
        TOutlookReceiver receiver;
        return OutlookPass::Run(db, library.functions(), receiver, request(mode, timeoutMs));
    }
    int layerNotes()
    {
        return store.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?"), {layer}).toInt();
    }

    RadicaleServer server;
    const QString collection = QStringLiteral("/ann/work/");
    StoreTestDb store;
    TOutlookLibrary library;
    QString localFile;
    int layer = 0;
};

} // namespace

// Multi-day events of a source that reads well, beside a server that hangs:
// refresh after refresh the layer keeps the same notes.
TEST_F(PausedServerTest, RefreshesWhileAServerHangsKeepTheNoteCount)
{
    ASSERT_TRUE(pass(TOutlookPassRequest::FirstImport).failedSources.isEmpty());
    ASSERT_EQ(layerNotes(), 2 + 3);
    // Paused, the server stops answering. Each refresh uses a 500 ms time-out, so the collection
    // fails as unreachable while the local file still reads.
    server.pause();
    for (int refresh = 0; refresh < 3; ++refresh) {
        const TOutlookPassOutcome o = pass(TOutlookPassRequest::TimerRefresh, 500);
        ASSERT_EQ(o.failedSources.size(), 1);
        EXPECT_TRUE(o.failedSources[0].contains(QStringLiteral("cannot be reached")))
            << o.failedSources[0].toStdString();
        EXPECT_EQ(o.notesAdded + o.notesDeleted + o.notesUpdated, 0) << refresh;
        EXPECT_EQ(layerNotes(), 5) << refresh;
    }
    // After resume the collection reads again and matches the mirror, so no note changes.
    server.resume();
    const TOutlookPassOutcome o = pass(TOutlookPassRequest::TimerRefresh);
    EXPECT_TRUE(o.failedSources.isEmpty());
    EXPECT_EQ(o.notesAdded + o.notesDeleted + o.notesUpdated, 0);
    EXPECT_EQ(layerNotes(), 5);
}

// While a pass waits on a hung server, the window's own writes go through
// at once: the pass holds no lock on the file during the wait.
TEST_F(PausedServerTest, WindowWritesDuringANetworkWaitAreNotBlocked)
{
    ASSERT_TRUE(pass(TOutlookPassRequest::FirstImport).failedSources.isEmpty());
    const int other = store.addLayer(QStringLiteral("Work"));
    server.pause();
    // The worker runs the pass on its own thread, so this thread can write meanwhile; the 20 s
    // time-out keeps the pass waiting on the paused server.
    TOutlookImportThread worker(store.folder() + QStringLiteral("/data.zdb"), {QStringLiteral(SELVANE_OTLIMP_PLUGIN)});
    QSignalSpy completed(&worker, &TOutlookImportThread::passCompleted);
    ASSERT_TRUE(worker.Resume(request(TOutlookPassRequest::TimerRefresh, 20000)));
    QThread::msleep(500); // the worker is inside its request by now

    // The window's write: its busy wait (5 s) ends long before the pass's
    // network wait (20 s) would, had the pass locked the file.
    SqliteStatement insert = store.db().prepare(
        QStringLiteral("INSERT INTO NOTES (Subject, Layer_ID, StartDateTime, EndDateTime) VALUES ('Typed', ?, "
                       "'2026-03-03 10:00:00.000', '2026-03-03 11:00:00.000')"));
    insert.bind(1, other);
    // Issued on the store's connection while the worker is waiting on the network.
    EXPECT_TRUE(insert.exec()) << store.db().lastError().toStdString();
    // The pass is still running after the insert has returned, so the insert did not wait for it.
    EXPECT_TRUE(worker.isPassRunning()) << "the write did not wait for the pass";
    // Resuming before the 20 s time-out lets the pass read the collection. It then ends with no
    // failed source and the five notes, beside the Work layer's one typed note.
    server.resume();
    ASSERT_TRUE(!completed.isEmpty() || completed.wait(30000));
    const auto outcome = completed.takeFirst().at(0).value<TOutlookPassOutcome>();
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    EXPECT_TRUE(outcome.failedSources.isEmpty()) << outcome.failedSources.join(u'|').toStdString();
    EXPECT_EQ(layerNotes(), 5);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?"), {other}).toInt(), 1);
}

// Cancel (or the program's end) stops a pass that waits on a hung server at
// once, not after the network time-out, and writes nothing.
TEST_F(PausedServerTest, CancelEndsANetworkWaitAtOnce)
{
    ASSERT_TRUE(pass(TOutlookPassRequest::FirstImport).failedSources.isEmpty());
    server.pause();
    TOutlookImportThread worker(store.folder() + QStringLiteral("/data.zdb"), {QStringLiteral(SELVANE_OTLIMP_PLUGIN)});
    QSignalSpy completed(&worker, &TOutlookImportThread::passCompleted);
    // A 60 s time-out, so an outcome within the 10 s wait below can only come from the cancel.
    ASSERT_TRUE(worker.Resume(request(TOutlookPassRequest::TimerRefresh, 60000)));
    QThread::msleep(500);
    worker.Cancel();
    // Far less than the minute the request would otherwise wait.
    ASSERT_TRUE(!completed.isEmpty() || completed.wait(10000));
    const auto outcome = completed.takeFirst().at(0).value<TOutlookPassOutcome>();
    // A cancelled pass reports cancelled and leaves the five notes as they were.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.notesAdded + outcome.notesDeleted + outcome.notesUpdated, 0);
    EXPECT_EQ(layerNotes(), 5);
    // The paused server is resumed before the fixture is destroyed.
    server.resume();
}
