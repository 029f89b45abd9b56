// The external calendar layer in the window: a timer refresh of 29 days over
// ten sources holding 5,000 events, none changed (CPU time spent on the
// window's thread for the whole refresh, rows and commits written), and the
// window's note save while a refresh waits on a server that never answers.
#include "core/app/opencalendar.h"
#include "core/external/outlookdata.h"
#include "core/settings/memorysettingsstore.h"
#include "core/store/layerlist.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/zodiacdb.h"
#include "ui/app/editingwindows.h"
#include "ui/app/mainform.h"
#include "ui/app/prompt.h"
#include "ui/dialogs/layersform.h"
#include "ui/external/outlookcontroller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Prompt handed to the main form so no dialog waits for input during a run: information is
// dropped, warnings and errors go to stderr so they still show in the benchmark output, and every
// question is declined.
class QuietPrompt : public TPrompt
{
public:
    void Information(const QString &, const QString &) override {}
    void Warning(const QString &c, const QString &t) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(c), qPrintable(t));
    }
    void Error(const QString &c, const QString &t) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(c), qPrintable(t));
    }
    // Returning false declines every question the window puts, without waiting for anyone.
    bool Question(const QString &, const QString &) override { return false; }
};

// CPU time used by the calling thread alone, in seconds; time the thread spends blocked in the
// event loop and work on other threads are not counted. Example: 2 s and 500,000,000 ns give 2.5.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A server that takes connections and never answers (the kernel accepts
// them into the backlog; nobody reads).
class DeadServer
{
public:
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname then reads
    // back. If socket, bind, listen or getsockname fails, m_port stays 0 and url() names port 0.
    DeadServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // listen lets clients complete their connection through the backlog of 16; since nothing
        // calls accept or reads, a request sent here gets no reply until the client's own
        // time-out.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~DeadServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Loopback address of the listening port, in the form used as an extra calendar source.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/cal/").arg(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// 3 March 2026, 12:00: the window runs from 24 February to 24 March.
constexpr int SourceCount = 10;
// Ten sources of 500 events each give the 5,000 events of the refresh.
constexpr int EventsPerSource = 500;

// Environment shared by both benchmarks. form is declared last, so it is destroyed first, before
// the settings, prompt, clock and formats its environment points to.
struct Scene
{
    QTemporaryDir home;
    QString dataFolder;
    QStringList sources;
    MemorySettingsStore settings;
    QuietPrompt prompt;
    FixedClock clock{EncodeDateTime(2026, 3, 3, 12, 0)};
    TFormatSettings formats = TFormatSettings::german();
    std::unique_ptr<TMainForm> form;

    // HOME and the XDG folders point into the temporary directory before the form is built, and
    // the database, source files and settings all exist before the form reads them.
    Scene()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        dataFolder = home.filePath(QStringLiteral("selvane"));
        QDir().mkpath(dataFolder);
        {
            // Scoped so this handle is gone before the form is built on the same file.
            ZodiacDB db;
            if (!db.Open(QDir(dataFolder).filePath(QStringLiteral("data.zdb")), QString()) || !db.CheckSchema())
                std::fprintf(stderr, "cannot make the database\n");
        }
        for (int s = 0; s < SourceCount; ++s) {
            const QString path = home.filePath(QStringLiteral("source%1.ics").arg(s));
            QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane bench//EN\r\n";
            for (int i = 0; i < EventsPerSource; ++i) {
                // Spread over the 29 days; every tenth one lasts into the next day.
                const QDate d = QDate(2026, 2, 24).addDays(i % 29);
                const QByteArray day = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
                const QByteArray end = (i % 10 == 0 ? d.addDays(1) : d).toString(QStringLiteral("yyyyMMdd")).toLatin1();
                // i % 12 is 0 to 11, so events start between 08 and 19 o'clock, padded to two
                // digits, and each runs to 45 minutes past the same hour. Example: i = 13 gives
                // 09.
                const QByteArray hour = QByteArray::number(8 + i % 12).rightJustified(2, '0');
                // The UID joins source and index, e.g. s3e17, so no two events share one across
                // the ten files.
                text += "BEGIN:VEVENT\r\nUID:s" + QByteArray::number(s) + "e" + QByteArray::number(i)
                        + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + day + "T" + hour + "0000\r\nDTEND:" + end + "T"
                        + hour + "4500\r\nSUMMARY:Meeting " + QByteArray::number(i) + "\r\nDESCRIPTION:Agenda "
                        + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
            }
            text += "END:VCALENDAR\r\n";
            QFile f(path);
            // A file that cannot be opened is still listed as a source.
            if (f.open(QIODevice::WriteOnly))
                f.write(text);
            sources.append(path);
        }
        OutlookData::WriteSources(settings, sources);
        settings.WriteInteger(QStringLiteral("SLVHandle"), 1);

        TMainFormEnvironment e;
        e.settings = &settings;
        e.clock = &clock;
        e.prompt = &prompt;
        e.resourceFolder = QStringLiteral(SELVANE_BUILD_RESOURCE_DIR);
        e.dataFolder = dataFolder;
        e.formats = &formats;
        e.screenSize = QSize(1280, 1024);
        e.trayAvailable = 1;
        form = std::make_unique<TMainForm>(e);
        form->show();
        QApplication::processEvents();
        // "Add Outlook Layer" and its first import.
        emit form->editing()->layersForm()->addOutlookLayerRequested();
        waitForPasses();
    }

    TOutlookController &outlook() { return *form->outlook(); }

    // Pumps events, waking at least every 50 ms, until no pass runs or 120 s have gone by; the cap
    // keeps a stuck pass from hanging the run.
    void waitForPasses()
    {
        QElapsedTimer t;
        t.start();
        while (outlook().isPassRunning() && t.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // NOTES rows on the external layer, or -1 when the query yields no row.
    int layerNotes()
    {
        SqliteStatement q = form->calendar().database().connection().prepare(
            QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?"));
        q.bind(1, form->calendar().layers()->outlookLayerId());
        return q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : -1;
    }
    // SQLite's data_version on this connection changes when another connection commits to the
    // file, not on this connection's own commits, so the before and after difference is read as
    // commits made elsewhere.
    int dataVersion()
    {
        SqliteStatement q = form->calendar().database().connection().prepare(QStringLiteral("PRAGMA data_version"));
        return q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : -1;
    }

    // Built once on first use, after main has made the QApplication, and shared by both
    // benchmarks.
    static Scene &instance()
    {
        static Scene scene;
        return scene;
    }
};

// The refresh as the timer runs it, from start to completion: the time
// reported is the CPU time of the window's thread; the worker's own time
// is the wall-clock counter.
void BM_UnchangedRefreshWindowThreadCpu(benchmark::State &state)
{
    Scene &scene = Scene::instance();
    // A layer id of 0 means the add request produced no layer.
    if (scene.form->calendar().layers()->outlookLayerId() == 0) {
        state.SkipWithError("the Outlook layer could not be added");
        return;
    }
    const int notesBefore = scene.layerNotes();
    const int versionBefore = scene.dataVersion();
    int rows = 0;
    double wall = 0;
    for (auto _ : state) {
        TOutlookPassOutcome last;
        QEventLoop loop;
        // The connection's context is loop, so it is dropped when loop goes out of scope at the
        // end of the iteration and never reaches a stale lambda.
        QObject::connect(&scene.outlook(), &TOutlookController::passFinished, &loop, [&](const TOutlookPassOutcome &o) {
            last = o;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuSeconds();
        // The timer's handler is called directly, so each iteration starts a pass at once.
        scene.outlook().OutlookTimerTimer();
        loop.exec();
        // With UseManualTime this thread-CPU figure replaces wall time as the iteration's reported
        // time.
        state.SetIterationTime(threadCpuSeconds() - cpu);
        wall += clock.elapsed();
        rows += last.notesAdded + last.notesUpdated + last.notesDeleted + last.tasksAdded + last.tasksDeleted;
        // Any failing source marks the run as an error, naming the failing sources joined by '|'.
        if (!last.failedSources.isEmpty())
            state.SkipWithError(qPrintable(last.failedSources.join(u'|')));
    }
    state.counters["layer_notes"] = scene.layerNotes();
    state.counters["notes_before"] = notesBefore;
    state.counters["rows_written"] = rows;
    state.counters["commits"] = scene.dataVersion() - versionBefore;
    // kAvgIterations divides the summed wall milliseconds by the iteration count, giving the mean
    // per pass.
    state.counters["pass_wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnchangedRefreshWindowThreadCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The window saves a note while a refresh waits on a server that never
// answers (the refresh's network time-out is 20 s).
void BM_NoteSaveDuringRefreshOnDeadServer(benchmark::State &state)
{
    Scene &scene = Scene::instance();
    DeadServer dead;
    // The ten sources plus the dead server's URL, so the pass reads the files and then waits on
    // the network.
    OutlookData::WriteSources(scene.settings, QStringList(scene.sources) << dead.url());
    bool finished = false;
    QObject guard;
    // guard is the connection's context, so the connection ends when this function returns.
    QObject::connect(&scene.outlook(), &TOutlookController::passFinished, &guard, [&] { finished = true; });
    scene.outlook().RefreshExecute();
    QApplication::processEvents();
    // The worker reads the ten files, then waits on the dead server.
    QElapsedTimer settle;
    settle.start();
    // Gives the worker 1.5 s to get past the files before the saves are timed.
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    int saved = 0, failed = 0;
    TNoteEditorContent content;
    content.allDay = false;
    content.start = EncodeDateTime(2026, 3, 3, 15, 0);
    content.end = EncodeDateTime(2026, 3, 3, 16, 0);
    for (auto _ : state) {
        // Numbered by saves so far, so each subject differs.
        content.subject = QStringLiteral("Typed during the refresh %1").arg(saved + failed);
        const TNoteWrite w = scene.form->calendar().SaveNewNote(content);
        (w.ok ? saved : failed)++;
    }
    state.counters["saved"] = saved;
    state.counters["failed"] = failed;
    // 1 means the pass had not reported by the end of the last save, so every save ran while it
    // waited.
    state.counters["refresh_still_waiting"] = finished ? 0 : 1;
    // The pass is awaited (up to 120 s) before the ten sources are restored; dead closes only when
    // the function returns.
    scene.waitForPasses();
    OutlookData::WriteSources(scene.settings, scene.sources);
}
BENCHMARK(BM_NoteSaveDuringRefreshOnDeadServer)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // The platform is picked when QApplication is built, so it must be set first; here any value
    // already set is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The form is destroyed while QApplication still exists; the static Scene itself outlives app.
    Scene::instance().form.reset();
    return 0;
}
