// iCalendar exchange.
//
// At any size (BM_IcsImport, BM_IcsExport at 50,000 and 500,000 notes): an
// .ics file of plain, all-day, weekly and alarmed notes imported into a
// fresh calendar (the preview's reading and the import's, as the dialog
// and the command line do) and the calendar exported again, each with its
// peak resident memory (counter peak_MB: /proc/self/clear_refs reset before,
// VmHWM after), which stays bounded whatever the size. BM_CalcurseImport
// times `calcurse -i` on the same file in a throw-away data folder, for the
// speed comparison (skipped when calcurse is not installed); its peak_MB is
// the child's.
//
// At the shared scale (see calendargenerator.h): exporting every layer to an
// .ics file, reading that file back (libical parsing plus the check of every
// recurring event against our rules), and the import's write into a fresh
// database.
#include "calendargenerator.h"

#include "core/exchange/exportjob.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"
#include "core/store/repeatrule.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

namespace {

// A single zone shared by every writer, export and load in this file, so the times written into a
// file are read back in the same zone.
const QTimeZone Zone("Europe/Berlin");

// State shared by the three shared-scale benchmarks: the generated database, the .ics path that
// the export writes, and the layer IDs to export. It is kept for the whole program, so the
// temporary directory and its files outlive every run.
struct Fixture
{
    QTemporaryDir dir;
    QString data, ics;
    QList<int> layers;
};

// Built on the first call only: create the schema, fill it with the generator, then collect the
// layer IDs. Any failure ends the program through qFatal, because none of these benchmarks can run
// without the database. The .ics file is not written here; exportAll writes it.
Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        fx->data = fx->dir.filePath(QStringLiteral("data.zdb"));
        fx->ics = fx->dir.filePath(QStringLiteral("all.ics"));
        ZodiacDB db;
        if (!db.Open(fx->data, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
            qFatal("cannot generate the benchmark database");
        // Every layer's ID, so that the export covers the whole generated calendar.
        SqliteStatement q = db.connection().prepare(QStringLiteral("SELECT ID FROM LAYERS"));
        while (q.step() == SqliteStatement::Step::Row)
            fx->layers.append(q.columnInt(0));
    }
    return *fx;
}

// Options for the widest export: from January 1 of MinYear to December 30 of MaxYear, over every
// layer, written to the fixture's .ics path.
TExportOptions exportOptions()
{
    TExportOptions o;
    o.format = TExportOptions::Ical;
    o.fileName = fixture().ics;
    o.startDate = EncodeDate(MinYear, 1, 1);
    o.endDate = EncodeDate(MaxYear, 12, 30);
    o.layerIds = fixture().layers;
    o.zone = Zone;
    return o;
}

// Each call opens its own connection, so ExportAll's timed iterations include opening the database
// as well as writing the file.
bool exportAll()
{
    ZodiacDB db;
    if (!db.Open(fixture().data, QString()))
        qFatal("cannot open the benchmark database");
    TExportJob job(db.connection(), TFormatSettings::us(), EncodeDate(2026, 1, 1));
    return job.Run(exportOptions()).ok();
}

void ExportAll(benchmark::State &state)
{
    for (auto _ : state) {
        if (!exportAll())
            state.SkipWithError("export failed");
    }
    // Size of the file left by the last iteration, in decimal megabytes (2,500,000 bytes gives
    // 2.5).
    state.counters["MB"] = static_cast<double>(QFile(fixture().ics).size()) / 1e6;
}
BENCHMARK(ExportAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadBack(benchmark::State &state)
{
    // Writes the file first when ExportAll has not run, so this benchmark also works when it is
    // selected alone; otherwise the existing export is reused.
    if (!QFile::exists(fixture().ics) && !exportAll())
        qFatal("cannot export");
    // Declared outside the loop, so the counters below report what the last Load left in it.
    TImportContent content;
    for (auto _ : state) {
        if (!ImportJob::Load(fixture().ics, TFormatSettings::us(), content, Zone))
            state.SkipWithError("reading failed");
    }
    state.counters["notes"] = content.noteCount();
    state.counters["expanded series"] = content.ical.series;
}
BENCHMARK(ReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImportIntoFreshDatabase(benchmark::State &state)
{
    TImportContent content;
    // The file is read once, untimed, so each iteration measures only the write into the database.
    if ((!QFile::exists(fixture().ics) && !exportAll()) ||
        !ImportJob::Load(fixture().ics, TFormatSettings::us(), content, Zone))
        qFatal("cannot read the exported file");
    for (auto _ : state) {
        // Making the database and the options is excluded from the timing; only ImportJob::Run is
        // measured.
        state.PauseTiming();
        // A new folder in each iteration, so every import starts from an empty database. db is
        // declared after dir and is therefore destroyed first, before the folder is removed at the
        // end of the iteration.
        QTemporaryDir dir;
        ZodiacDB db;
        if (!db.Open(dir.filePath(QStringLiteral("data.zdb")), QString()) || !db.CheckSchema())
            qFatal("cannot make a database");
        TImportOptions o;
        o.newLayerName = QStringLiteral("Imported");
        o.firstYear = 2016;
        o.lastYear = 2026;
        TImportOutcome outcome;
        state.ResumeTiming();
        if (!ImportJob::Run(db.connection(), content, o, outcome))
            state.SkipWithError("import failed");
        // Overwritten in each iteration; the report shows the last import's count.
        state.counters["notes"] = outcome.notesAdded;
    }
}
BENCHMARK(ImportIntoFreshDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// ------------------------------------------------------------ at any size

void resetPeak()
{
    // Writing 5 to clear_refs resets the peak resident size that the kernel reports as VmHWM, so
    // peakMb then covers only what runs after this call. When the file cannot be opened, nothing
    // is reset, and the peak also includes earlier work in the process.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Reads the peak resident size from /proc/self/status: the line "VmHWM:   123456 kB" is cut after
// the label, trimmed to "123456 kB", split at the space, and 123456 / 1024 gives about 120.6.
// Returns -1 when the file cannot be read or has no such line.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// Per-size state, kept across benchmarks: BM_IcsImport fills db and layerId, BM_IcsExport exports
// that calendar, and BM_CalcurseImport reads the same generated file.
struct Sized
{
    QTemporaryDir dir;
    QString ics;                  // the generated file
    QString exported;             // written by BM_IcsExport
    std::unique_ptr<ZodiacDB> db; // the calendar BM_IcsImport made
    // ID of the layer that the last successful import created; 0 until then.
    int layerId = 0;
};

// all[count] inserts an empty pointer for a new count, so the file for each size is generated once
// and reused after that. The file is written in pieces of about 1 MiB, so its size does not set
// the memory used to build it.
Sized &sized(int count)
{
    static std::map<int, std::unique_ptr<Sized>> all;
    std::unique_ptr<Sized> &s = all[count];
    if (s)
        return *s;
    s = std::make_unique<Sized>();
    s->ics = s->dir.filePath(QStringLiteral("notes.ics"));
    s->exported = s->dir.filePath(QStringLiteral("exported.ics"));
    QFile file(s->ics);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the benchmark file");
    // A mix as a calendar has it: every 10th note repeats weekly (one of our
    // rules, which the import maps back), every 8th has an alarm, every 7th
    // is all-day; spread over ten years.
    QByteArray piece;
    // The writer writes into this buffer, which grows piece; piece is flushed to disk in the loop
    // below.
    QBuffer buffer(&piece);
    buffer.open(QIODevice::WriteOnly);
    IcalFormat::TWriter writer(buffer, Zone, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));
    writer.Begin(true);
    for (int i = 0; i < count; ++i) {
        TExchangeNote n;
        // A new GUID in braces and upper case for each note, so no two notes share an identity.
        n.guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        n.subject = QStringLiteral("Note %1").arg(i);
        if (i % 3 == 0)
            n.body = QStringLiteral("Some text for note %1\nand a second line.").arg(i);
        // Spreads the notes over 2020 to 2029 at hours 8 to 17. For example, i = 13 gives February
        // 14, 2023, at 11:13. Days stop at 28, so each date exists in every month.
        n.start = EncodeDate(2020 + i % 10, 1 + i % 12, 1 + i % 28) + EncodeTime(8 + i % 10, i % 60);
        n.end = n.start + EncodeTime(1, 0);
        // Every 7th note is all-day. i = 0 matches every case (all-day, weekly, alarmed and with a
        // body), so the first note mixes them all.
        n.allDay = i % 7 == 0;
        // Weekly notes with no end. recParam1 cycles 1, 2, 3 over them (i = 0, 10, 20 give 1, 2,
        // 3, then i = 30 gives 1 again), and recParam2 is the bit for the start's weekday.
        if (i % 10 == 0) {
            TRepeatRule r;
            r.recType = Recurrence::Weekly;
            r.recParam1 = 1 + i % 3;
            r.recParam2 = Recurrence::WeekdayBit(n.start);
            r.endOccurences = Recurrence::NoEnd;
            r.startDateTime = n.start;
            r.endDateTime = n.end;
            n.rule = r;
            n.hasPattern = true;
        }
        if (i % 8 == 0) {
            TExchangeAlarm &a = n.alarm.emplace();
            // The alarm is set 15 minutes before the start.
            a.alarmTime = n.start - EncodeTime(0, 15);
            a.snoozeValue = 5;
            a.playSound = true;
        }
        writer.WriteNote(n);
        // Once the buffer passes 1 MiB (1,048,576 bytes), it is written out and emptied. seek(0)
        // moves the buffer back to the start of the emptied array, so the in-memory piece stays
        // near that size instead of holding the whole file.
        if (piece.size() > (1 << 20)) {
            file.write(piece);
            piece.clear();
            buffer.seek(0);
        }
    }
    // End writes its closing text into the buffer, and the remainder goes to disk here. The QFile
    // closes when it goes out of scope on return.
    writer.End();
    file.write(piece);
    return *s;
}

// CPU time of the whole process, across all its threads, in milliseconds. For example, 2 s and
// 500,000,000 ns give 2500.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_IcsImport(benchmark::State &state)
{
    // sized runs before the loop, so generating the file (up to 500,000 notes) is never part of
    // the timed import.
    const int count = static_cast<int>(state.range(0));
    Sized &s = sized(count);
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration's calendar is released before its file is removed and a new one
        // is made at the same path.
        s.db.reset();
        QFile::remove(s.dir.filePath(QStringLiteral("data.zdb")));
        auto db = std::make_unique<ZodiacDB>();
        if (!db->Open(s.dir.filePath(QStringLiteral("data.zdb")), QString()) || !db->CheckSchema())
            qFatal("cannot make a database");
        // The peak and the CPU start are taken while timing is paused, so both cover only the load
        // and the import.
        resetPeak();
        const double cpu = cpuMs();
        state.ResumeTiming();
        TImportContent content;
        TImportLimits limits;
        // Reading and writing are both timed, as in the dialog and on the command line. After
        // SkipWithError, break leaves the loop so nothing further runs on a failed input.
        if (!ImportJob::Load(s.ics, TFormatSettings::us(), content, Zone, limits)) {
            state.SkipWithError("reading failed");
            break;
        }
        TImportOptions o;
        o.newLayerName = QStringLiteral("Imported");
        TImportOutcome outcome;
        if (!ImportJob::Run(db->connection(), content, o, outcome)) {
            state.SkipWithError("import failed");
            break;
        }
        // Reading /proc and the file size stays out of the measured time.
        state.PauseTiming();
        state.counters["peak_MB"] = peakMb();
        state.counters["cpu_ms"] = cpuMs() - cpu;
        state.counters["notes"] = outcome.notesAdded;
        state.counters["file_MB"] = static_cast<double>(QFileInfo(s.ics).size()) / 1e6;
        // Kept only after a successful import, for BM_IcsExport of the same size.
        s.db = std::move(db);
        s.layerId = outcome.layerId;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IcsImport)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IcsExport(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    Sized &s = sized(count);
    // s.db is set only by a successful BM_IcsImport of this size earlier in the same process;
    // without it, there is no calendar to export.
    if (!s.db) {
        state.SkipWithError("run BM_IcsImport of the same size first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double cpu = cpuMs();
        state.ResumeTiming();
        TExportOptions o;
        o.format = TExportOptions::Ical;
        o.fileName = s.exported;
        // The 2000 to 2040 range contains every generated start, which all fall in 2020 to 2029.
        o.startDate = EncodeDate(2000, 1, 1);
        o.endDate = EncodeDate(2040, 12, 31);
        o.layerIds = {s.layerId};
        o.zone = Zone;
        TExportJob job(s.db->connection(), TFormatSettings::us(), EncodeDate(2026, 1, 1));
        if (const TResult done = job.Run(o); !done) {
            state.SkipWithError(done.error().toStdString().c_str());
            break;
        }
        state.PauseTiming();
        state.counters["peak_MB"] = peakMb();
        state.counters["cpu_ms"] = cpuMs() - cpu;
        state.counters["file_MB"] = static_cast<double>(QFileInfo(s.exported).size()) / 1e6;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IcsExport)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CalcurseImport(benchmark::State &state)
{
    // Searched along PATH; an empty result means calcurse is not found.
    const QString calcurse = QStandardPaths::findExecutable(QStringLiteral("calcurse"));
    if (calcurse.isEmpty()) {
        state.SkipWithError("calcurse is not installed: no comparison (scripts/install-deps.sh installs it)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Sized &s = sized(count);
    for (auto _ : state) {
        state.PauseTiming();
        // A new, empty folder in each iteration, so every import starts with no calcurse data.
        QTemporaryDir data;
        const QByteArray program = calcurse.toLocal8Bit(), folder = data.path().toLocal8Bit(),
                         file = s.ics.toLocal8Bit();
        // Both folder options point at the throw-away folder, so the user's own calcurse files are
        // not touched. posix_spawn needs a null-terminated argument list of char pointers; the
        // const_casts only satisfy that type.
        char *args[] = {const_cast<char *>(program.constData()),
                        const_cast<char *>("-q"),
                        const_cast<char *>("-D"),
                        const_cast<char *>(folder.constData()),
                        const_cast<char *>("-C"),
                        const_cast<char *>(folder.constData()),
                        const_cast<char *>("-i"),
                        const_cast<char *>(file.constData()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard input, output and error go to /dev/null, so its output does not mix
        // with the benchmark report and it never waits for input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The timed span covers spawning the child and waiting for it to exit.
        state.ResumeTiming();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, args, environ);
        int status = 0;
        rusage usage{};
        // wait4 also returns the child's resource usage, which is read for the counters below; it
        // is called only when the spawn succeeded.
        if (spawned == 0)
            wait4(pid, &status, 0, &usage);
        state.PauseTiming();
        posix_spawn_file_actions_destroy(&actions);
        // status stays 0 when the spawn fails, so the spawned check is what catches that case.
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("calcurse -i failed");
            break;
        }
        // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives the same unit as peakMb.
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        // User time plus system time. For example, 1 s and 200,000 µs of user time with 300,000 µs
        // of system time gives 1000 + 500 = 1500 ms.
        state.counters["child_cpu_ms"] = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                                         + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CalcurseImport)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // This must be set before the application object is built, so that QGuiApplication starts
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argc and argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
