// Start-up as a whole process: the program is executed with a throw-away
// home whose data.zdb is the shared-scale database (or absent: the empty
// template), and reports when its window has painted for the first time
// (see ui/app/firstpaintreport.h). Figures per start: exec to first paint on
// the monotonic clock (the benchmark's time), the process's CPU time up to
// then, and its peak resident memory. The machine is shared, so CPU time is
// the figure to compare; medians come with --benchmark_repetitions.
//
// SELVANE_BENCH_HOME=<folder> keeps the generated home there for reuse;
// SELVANE_BENCH_PROGRAM=<file> runs another build of the program.
#include "calendargenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Home
{
    QTemporaryDir temporary;
    QString root;

    explicit Home(bool withData)
    {
        const QString kept = qEnvironmentVariable("SELVANE_BENCH_HOME");
        root = kept.isEmpty() ? temporary.path() : kept;
        root += withData ? QStringLiteral("/scale") : QStringLiteral("/empty");
        for (const char *sub : {"config/Quillmark", "data/Quillmark/Selvane", "tmp", "run"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ExeOwner);
        // Not a first run: start-up does not write the settings.
        QFile ini(root + QStringLiteral("/config/Quillmark/Selvane.ini"));
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write("[General]\nSLVHandle=1\n");
        const QString data = dataFile();
        if (!withData) {
            QFile::remove(data);
        } else if (!QFile::exists(data)) {
            ZodiacDB db;
            if (!db.Open(data, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
                std::fprintf(stderr, "cannot generate the database\n");
        }
    }

    QString dataFile() const { return root + QStringLiteral("/data/Quillmark/Selvane/data.zdb"); }
};

struct Report
{
    std::int64_t paintedNs = 0, cpuNs = 0, peakKb = 0, residentKb = 0;
};

// Runs the program once; false when it did not report a first paint.
bool startOnce(const Home &home, Report &out, std::int64_t &startedNs)
{
    const QString reportFile = home.root + QStringLiteral("/tmp/first-paint");
    QFile::remove(reportFile);
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        for (const char *replaced : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR="}) {
            if (entry.startsWith(replaced))
                goto skip;
        }
        env.push_back(entry);
    skip:;
    }
    env.push_back("HOME=" + home.root.toUtf8());
    env.push_back("XDG_CONFIG_HOME=" + home.root.toUtf8() + "/config");
    env.push_back("XDG_DATA_HOME=" + home.root.toUtf8() + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + home.root.toUtf8() + "/run");
    // The single-instance socket lives in TMPDIR: apart from a running copy.
    env.push_back("TMPDIR=" + home.root.toUtf8() + "/tmp");
    env.push_back("SELVANE_FIRST_PAINT_REPORT=" + reportFile.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray program = qgetenv("SELVANE_BENCH_PROGRAM");
    if (program.isEmpty())
        program = SELVANE_PROGRAM;
    char *argv[] = {program.data(), nullptr};

    pid_t pid = 0;
    startedNs = monotonicNs();
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    // A program that never paints is stopped after a minute.
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 6000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        usleep(10'000);
    }
    QFile file(reportFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> f = file.readAll().trimmed().split(' ');
    if (f.size() < 4)
        return false;
    out = {f[0].toLongLong(), f[1].toLongLong(), f[2].toLongLong(), f[3].toLongLong()};
    return true;
}

void BM_ProcessStartToFirstPaint(benchmark::State &state)
{
    static std::unique_ptr<Home> homes[2];
    const bool withData = state.range(0) != 0;
    if (!homes[withData])
        homes[withData] = std::make_unique<Home>(withData);
    const Home &home = *homes[withData];
    double cpuMs = 0, peakMB = 0;
    for (auto _ : state) {
        Report r;
        std::int64_t started = 0;
        if (!startOnce(home, r, started)) {
            state.SkipWithError("the program did not report a first paint");
            break;
        }
        state.SetIterationTime(static_cast<double>(r.paintedNs - started) / 1e9);
        cpuMs += static_cast<double>(r.cpuNs) / 1e6;
        peakMB = std::max(peakMB, static_cast<double>(r.peakKb) / 1024.0);
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peakMB;
}
BENCHMARK(BM_ProcessStartToFirstPaint)
    ->ArgName("scale")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
