// Data exchange at the shared scale (see calendargenerator.h): exporting the
// 50,000 notes to an exchange file and to CSV, importing those files into a
// fresh calendar as a new layer (in this process, and the CSV file also as
// "selvane import" on a fresh home), the sqlite3 shell's ".import" of the
// same CSV into a plain table for comparison, and "selvane agenda --days 42"
// as a whole process over the 50k file.
//
// At 50,000 and 500,000 notes (BM_Scaled*: a calendar of that many notes
// made by the same generator, a fifth of them recurring), the exchange file
// and CSV both ways, with the peak resident memory of each operation
// (peak_rss_MB: the high-water mark reset just before it, so it includes
// what the process held already, shown as rss_before_MB) and the sqlite3
// shell's ".import" of the same CSV file measured in the same run.
//
// The machine is shared with other builds, so every case reports CPU time
// beside wall time; child processes report theirs in the child_cpu_ms counter
// (the agenda: medians per run, see BM_AgendaProcess).
//
// For the agenda, SELVANE_BENCH_HOME=<folder> keeps its home (with the 50k
// file) there for reuse and for a profiler, and SELVANE_BENCH_PROGRAM=<file>
// runs another build of the program, e.g.
//   SELVANE_BENCH_HOME=/tmp/agenda bench_exchange --benchmark_filter=Agenda
//   HOME=/tmp/agenda perf record -g -- selvane agenda --days 42
#include "calendargenerator.h"

#include "core/datetime/formatsettings.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/layerlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Fixture
{
    QTemporaryDir tmp;
    // SELVANE_BENCH_KEEP_DIR names a folder that keeps the made files (for a
    // profiler run, or to look at them); else a temporary one.
    QDir dir;
    QString file;
    QString slv;
    QString csv;
    std::unique_ptr<ZodiacDB> db;
    std::unique_ptr<TRepeatDatesTableList> ruleDates;
    TExportOptions options;
};

Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        const QString keep = qEnvironmentVariable("SELVANE_BENCH_KEEP_DIR");
        if (!keep.isEmpty() && !QDir().mkpath(keep))
            qFatal("cannot make SELVANE_BENCH_KEEP_DIR");
        fx->dir.setPath(keep.isEmpty() ? fx->tmp.path() : keep);
        for (const char *stale : {"data.zdb", "data.zdb-wal", "data.zdb-shm"})
            QFile::remove(fx->dir.filePath(QString::fromLatin1(stale)));
        fx->file = fx->dir.filePath(QStringLiteral("data.zdb"));
        fx->slv = fx->dir.filePath(QStringLiteral("all.slv"));
        fx->csv = fx->dir.filePath(QStringLiteral("all.csv"));
        fx->db = std::make_unique<ZodiacDB>();
        if (!fx->db->Open(fx->file, QString()) || !fx->db->CheckSchema() || !CalendarGenerator::Generate(*fx->db))
            qFatal("cannot generate the benchmark database");
        // The window exports with its rule days already expanded.
        fx->ruleDates = std::make_unique<TRepeatDatesTableList>(fx->db->connection());
        fx->ruleDates->ExpandAll();
        TLayerList layers(fx->db->connection());
        layers.LoadLayerList();
        for (const TLayerItem &item : layers.items())
            fx->options.layerIds.append(item.id);
        fx->options.startDate = CalendarGenerator::FirstDay();
        fx->options.endDate = CalendarGenerator::LastDay();
    }
    return *fx;
}

TResult exportTo(TExportOptions::Format format, const QString &fileName, bool occurrences = false)
{
    Fixture &fx = fixture();
    TExportOptions o = fx.options;
    o.format = format;
    o.fileName = fileName;
    if (format == TExportOptions::Csv)
        o.tasks = false;
    TExportJob job(fx.db->connection(), TFormatSettings::system(), CalendarGenerator::LastDay());
    return job.Run(o, occurrences ? fx.ruleDates.get() : nullptr);
}

void ensureExported(TExportOptions::Format format, const QString &fileName)
{
    if (!QFileInfo::exists(fileName) && !exportTo(format, fileName))
        qFatal("cannot export the benchmark files");
}

void exportBench(benchmark::State &state, TExportOptions::Format format, const QString &fileName,
                 bool occurrences = false)
{
    fixture();
    for (auto _ : state) {
        const TResult result = exportTo(format, fileName, occurrences);
        if (!result) {
            state.SkipWithError(result.error().toStdString().c_str());
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(QFileInfo(fileName).size()) / 1e6;
}

void BM_ExportExchange(benchmark::State &state)
{
    exportBench(state, TExportOptions::Exchange, fixture().slv);
}
BENCHMARK(BM_ExportExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsv(benchmark::State &state)
{
    exportBench(state, TExportOptions::Csv, fixture().csv);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// CSV with a row for every day of every recurring note in the ten years: the
// generator's 10,000 rules make this some 8 million rows.
void BM_ExportCsvWithOccurrences(benchmark::State &state)
{
    const QString file = fixture().dir.filePath(QStringLiteral("occurrences.csv"));
    exportBench(state, TExportOptions::Csv, file, true);
    QFile::remove(file);
}
BENCHMARK(BM_ExportCsvWithOccurrences)->Unit(benchmark::kMillisecond)->Iterations(1);

// What an import case times: the dialog reads the file for its preview
// (Load) and, once the user has chosen, writes it (Run).
enum class ImportPart { Both, Preview, Write };

// Load and write into a fresh, empty calendar as a new layer, as a new user
// bringing their file over would; or, with `replace`, into a layer of the
// 50k calendar itself, every record looked up and found notes replaced.
void importBench(benchmark::State &state, TExportOptions::Format format, const QString &fileName,
                 ImportPart part = ImportPart::Both, bool replace = false)
{
    ensureExported(format, fileName);
    int round = 0;
    int notes = 0, replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = fixture().dir.filePath(QStringLiteral("import%1.zdb").arg(++round));
        if (replace) {
            if (!fixture().db->connection().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                || !QFile::copy(fixture().file, target))
                qFatal("cannot copy the benchmark database");
        }
        auto db = std::make_unique<ZodiacDB>();
        if (!db->Open(target, QString()) || !db->CheckSchema())
            qFatal("cannot open the import target");
        if (part != ImportPart::Write)
            state.ResumeTiming();

        TImportContent content;
        TResult result = ImportJob::Load(fileName, TFormatSettings::system(), content);
        if (part == ImportPart::Write)
            state.ResumeTiming();
        else if (part == ImportPart::Preview)
            state.PauseTiming();
        TImportOptions o;
        if (replace) {
            o.targetLayerId = fixture().options.layerIds.value(1);
            o.duplicates = TImportOptions::Replace;
        } else {
            o.newLayerName = QStringLiteral("Imported");
        }
        o.tasks = format != TExportOptions::Csv;
        TImportOutcome outcome;
        if (result)
            result = ImportJob::Run(db->connection(), content, o, outcome);
        if (!result) {
            state.SkipWithError(result.error().toStdString().c_str());
            break;
        }
        notes = outcome.notesAdded + outcome.notesReplaced;
        replaced = outcome.notesReplaced;

        if (part != ImportPart::Preview)
            state.PauseTiming();
        db.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(target + suffix);
        state.ResumeTiming();
    }
    state.counters["notes"] = notes;
    if (replace)
        state.counters["replaced"] = replaced;
}

void BM_ImportExchange(benchmark::State &state)
{
    importBench(state, TExportOptions::Exchange, fixture().slv);
}
BENCHMARK(BM_ImportExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

// The dialog always previews first, so this is what the user waits for in all.
void BM_ImportCsv(benchmark::State &state)
{
    importBench(state, TExportOptions::Csv, fixture().csv);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves of the above: the preview's read, and the writing after it.
void BM_ImportCsvPreview(benchmark::State &state)
{
    importBench(state, TExportOptions::Csv, fixture().csv, ImportPart::Preview);
}
BENCHMARK(BM_ImportCsvPreview)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportCsvWrite(benchmark::State &state)
{
    importBench(state, TExportOptions::Csv, fixture().csv, ImportPart::Write);
}
BENCHMARK(BM_ImportCsvWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a backup into a layer of a full calendar: each record is looked
// up by subject (or text) in that layer, and found notes are written over.
void BM_ImportCsvReplacingIntoALayer(benchmark::State &state)
{
    importBench(state, TExportOptions::Csv, fixture().csv, ImportPart::Both, true);
}
BENCHMARK(BM_ImportCsvReplacingIntoALayer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs a program to its end with the given extra environment; returns its
// exit status and adds its CPU time (user + system) in ms.
int runProcess(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, double &cpuMs)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string &x : extraEnv)
            replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            envStrings.push_back(entry);
    }
    std::vector<char *> envp;
    for (const std::string &e : envStrings)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    cpuMs += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sqlite3 shell's own CSV import into a plain table, the yardstick for
// the CSV import: a whole process that reads the file once and inserts its
// fields as text rows (no dates read, no GUIDs, no index) in one transaction.
// `wal` opens the file as the program opens its own (write-ahead log,
// synchronous=FULL): the log is written at the commit and copied into the
// file at its checkpoint.
void sqlite3ShellImport(benchmark::State &state, bool wal)
{
    Fixture &fx = fixture();
    ensureExported(TExportOptions::Csv, fx.csv);
    const std::string target = fx.dir.filePath(QStringLiteral("plain.db")).toStdString();
    std::vector<std::string> args = {"sqlite3", target};
    if (wal) {
        args.emplace_back("PRAGMA journal_mode=WAL");
        args.emplace_back("PRAGMA synchronous=FULL");
    }
    args.emplace_back(".mode csv");
    args.emplace_back(".import " + fx.csv.toStdString() + " plain");
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(target + suffix));
        state.ResumeTiming();
        if (runProcess(args, {}, cpuMs) != 0) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            break;
        }
    }
    state.counters["child_cpu_ms"] = cpuMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_Sqlite3ShellImportCsv(benchmark::State &state)
{
    sqlite3ShellImport(state, false);
}
BENCHMARK(BM_Sqlite3ShellImportCsv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Sqlite3ShellImportCsvWal(benchmark::State &state)
{
    sqlite3ShellImport(state, true);
}
BENCHMARK(BM_Sqlite3ShellImportCsvWal)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The process's resident memory now, and the high-water mark since the last
// reset, in MB (from /proc/self/status).
double statusMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The high-water mark set back to the memory in use now.
void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A calendar of `notes` notes at the shared proportions (a fifth recurring,
// one in 25 with an alarm, a tenth as many tasks), with its exchange and
// CSV exports; made once per size and kept for the run.
struct Scaled
{
    QTemporaryDir tmp;
    QString file, slv, csv;
    std::unique_ptr<ZodiacDB> db;
    TExportOptions options;
};

Scaled &scaled(int notes)
{
    static QHash<int, std::shared_ptr<Scaled>> made;
    std::shared_ptr<Scaled> &s = made[notes];
    if (!s) {
        s = std::make_shared<Scaled>();
        const QDir dir(s->tmp.path());
        s->file = dir.filePath(QStringLiteral("data.zdb"));
        s->slv = dir.filePath(QStringLiteral("all.slv"));
        s->csv = dir.filePath(QStringLiteral("all.csv"));
        s->db = std::make_unique<ZodiacDB>();
        CalendarGenerator::Scale scale;
        scale.notes = notes;
        scale.recurring = notes / 5;
        scale.withAlarm = notes / 25;
        scale.tasks = notes / 10;
        if (!s->db->Open(s->file, QString()) || !s->db->CheckSchema() || !CalendarGenerator::Generate(*s->db, scale))
            qFatal("cannot generate the scaled benchmark database");
        TLayerList layers(s->db->connection());
        layers.LoadLayerList();
        for (const TLayerItem &item : layers.items())
            s->options.layerIds.append(item.id);
        s->options.startDate = CalendarGenerator::FirstDay();
        s->options.endDate = CalendarGenerator::LastDay();
    }
    return *s;
}

TResult scaledExport(Scaled &s, TExportOptions::Format format)
{
    TExportOptions o = s.options;
    o.format = format;
    o.fileName = format == TExportOptions::Csv ? s.csv : s.slv;
    o.tasks = format != TExportOptions::Csv;
    return TExportJob(s.db->connection(), TFormatSettings::system(), CalendarGenerator::LastDay()).Run(o);
}

void scaledExportBench(benchmark::State &state, TExportOptions::Format format)
{
    Scaled &s = scaled(static_cast<int>(state.range(0)));
    double peak = 0, before = 0;
    for (auto _ : state) {
        before = statusMB("VmRSS");
        resetPeakRss();
        const TResult result = scaledExport(s, format);
        peak = std::max(peak, statusMB("VmHWM"));
        if (!result) {
            state.SkipWithError(result.error().toStdString().c_str());
            break;
        }
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["rss_before_MB"] = before;
    state.counters["file_MB"] =
        static_cast<double>(QFileInfo(format == TExportOptions::Csv ? s.csv : s.slv).size()) / 1e6;
}

void BM_ScaledExportExchange(benchmark::State &state)
{
    scaledExportBench(state, TExportOptions::Exchange);
}
BENCHMARK(BM_ScaledExportExchange)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScaledExportCsv(benchmark::State &state)
{
    scaledExportBench(state, TExportOptions::Csv);
}
BENCHMARK(BM_ScaledExportCsv)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Load (the preview's pass) and Run into a new layer of a fresh calendar,
// as the import dialog does.
void scaledImportBench(benchmark::State &state, TExportOptions::Format format)
{
    Scaled &s = scaled(static_cast<int>(state.range(0)));
    const QString fileName = format == TExportOptions::Csv ? s.csv : s.slv;
    if (!QFileInfo::exists(fileName) && !scaledExport(s, format))
        qFatal("cannot export the scaled benchmark file");
    const QString target = QDir(s.tmp.path()).filePath(QStringLiteral("import.zdb"));
    double peak = 0, before = 0;
    int notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(target + suffix);
        auto db = std::make_unique<ZodiacDB>();
        if (!db->Open(target, QString()) || !db->CheckSchema())
            qFatal("cannot open the import target");
        before = statusMB("VmRSS");
        resetPeakRss();
        state.ResumeTiming();
        TImportContent content;
        TResult result = ImportJob::Load(fileName, TFormatSettings::system(), content);
        TImportOptions o;
        o.newLayerName = QStringLiteral("Imported");
        o.tasks = format != TExportOptions::Csv;
        TImportOutcome outcome;
        if (result)
            result = ImportJob::Run(db->connection(), content, o, outcome);
        state.PauseTiming();
        peak = std::max(peak, statusMB("VmHWM"));
        if (!result) {
            state.SkipWithError(result.error().toStdString().c_str());
            break;
        }
        notes = outcome.notesAdded;
        db.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["rss_before_MB"] = before;
    state.counters["notes"] = notes;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(fileName).size()) / 1e6;
}

void BM_ScaledImportExchange(benchmark::State &state)
{
    scaledImportBench(state, TExportOptions::Exchange);
}
BENCHMARK(BM_ScaledImportExchange)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScaledImportCsv(benchmark::State &state)
{
    scaledImportBench(state, TExportOptions::Csv);
}
BENCHMARK(BM_ScaledImportCsv)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The yardstick for the CSV import above: the sqlite3 shell's ".import" of
// the same file into a plain table, as a whole process.
void BM_ScaledSqlite3ShellImportCsv(benchmark::State &state)
{
    Scaled &s = scaled(static_cast<int>(state.range(0)));
    if (!QFileInfo::exists(s.csv) && !scaledExport(s, TExportOptions::Csv))
        qFatal("cannot export the scaled benchmark file");
    const std::string target = QDir(s.tmp.path()).filePath(QStringLiteral("plain.db")).toStdString();
    const std::vector<std::string> args = {"sqlite3", target, ".mode csv", ".import " + s.csv.toStdString() + " plain"};
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QString::fromStdString(target));
        state.ResumeTiming();
        if (runProcess(args, {}, cpuMs) != 0) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            break;
        }
    }
    state.counters["child_cpu_ms"] =
        cpuMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_ScaledSqlite3ShellImportCsv)
    ->Arg(50'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The built program beside this benchmark's folder, or SELVANE_BENCH_PROGRAM.
std::string programPath()
{
    if (const QByteArray other = qgetenv("SELVANE_BENCH_PROGRAM"); !other.isEmpty())
        return other.toStdString();
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "selvane";
    return (QFileInfo(QString::fromLocal8Bit(self, n)).absolutePath() + QStringLiteral("/../bin/selvane")).toStdString();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The environment of a program run with `home` as its home, without a display.
std::vector<std::string> homeEnvironment(const QString &home)
{
    return {
        "HOME=" + home.toStdString(),
        "XDG_DATA_HOME=" + (home + QStringLiteral("/.local/share")).toStdString(),
        "XDG_CONFIG_HOME=" + (home + QStringLiteral("/.config")).toStdString(),
        "QT_QPA_PLATFORM=offscreen",
    };
}

double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A home whose data folder holds the 50k file as data.zdb. With
// SELVANE_BENCH_HOME=<folder> it is kept there and reused (and can be given
// to a profiler as HOME); otherwise it lives beside the other fixtures.
QString agendaHome()
{
    const QString kept = qEnvironmentVariable("SELVANE_BENCH_HOME");
    const QString home = kept.isEmpty() ? fixture().dir.filePath(QStringLiteral("home")) : kept;
    const QString folder = home + QStringLiteral("/.local/share/Quillmark/Selvane");
    const QString data = folder + QStringLiteral("/data.zdb");
    if (QFileInfo::exists(data))
        return home;
    QDir().mkpath(folder);
    if (kept.isEmpty()) {
        Fixture &fx = fixture();
        if (!fx.db->connection().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            qWarning("the copy may lack the last writes");
        if (!QFile::copy(fx.file, data))
            qFatal("cannot copy the benchmark database");
    } else {
        ZodiacDB db;
        if (!db.Open(data, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
            qFatal("cannot generate the benchmark database");
    }
    return home;
}

// "selvane agenda --days 42" as a whole process: from today, as a user would
// type it (after the generated years only the rules' occurrences), and from
// a fixed day inside them (the same work on any day the benchmark runs). The
// machine is shared, so each run's CPU time (user + system, from wait4) is
// the figure to compare; the counters are the medians over the runs, with
// the wall time and the one-minute load beside them.
void BM_AgendaProcess(benchmark::State &state, std::vector<std::string> from)
{
    const QString home = agendaHome();
    const std::vector<std::string> env = homeEnvironment(home);
    const std::string program = programPath();
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        double cpuMs = 0;
        const double began = monotonicMs();
        std::vector<std::string> args = {program, "agenda", "--days", "42"};
        args.insert(args.end(), from.begin(), from.end());
        if (runProcess(args, env, cpuMs) != 0) {
            state.SkipWithError("selvane agenda failed");
            break;
        }
        wall.push_back(monotonicMs() - began);
        cpu.push_back(cpuMs);
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["cpu_ms_median"] = median(cpu);
    state.counters["cpu_ms_min"] = cpu.empty() ? 0 : *std::min_element(cpu.begin(), cpu.end());
    state.counters["wall_ms_median"] = median(wall);
    state.counters["load"] = load[0];
}
BENCHMARK_CAPTURE(BM_AgendaProcess, today, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AgendaProcess, from_2020_03_02, std::vector<std::string>{"--from", "2020-03-02"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();

// "selvane import all.csv" as a whole process on a fresh home, the side-by-side
// figure for the sqlite3 shell's: read, preview and write into a new layer of
// a new calendar.
void BM_ImportCsvProcess(benchmark::State &state)
{
    Fixture &fx = fixture();
    ensureExported(TExportOptions::Csv, fx.csv);
    const QString home = fx.dir.filePath(QStringLiteral("importhome"));
    const std::vector<std::string> env = homeEnvironment(home);
    const std::string program = programPath();
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(home).removeRecursively();
        state.ResumeTiming();
        if (runProcess({program, "import", fx.csv.toStdString()}, env, cpuMs) != 0) {
            state.SkipWithError("selvane import failed");
            break;
        }
    }
    state.counters["child_cpu_ms"] = cpuMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_ImportCsvProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
