// The calendar store at the shared scale (see calendargenerator.h): rule
// expansion at start-up, loading the shown layers, filling the 42 day lists
// of a page (what "Next Sign" does), saving an edited recurring note and
// rebuilding the task list.
#include "calendargenerator.h"

#include "core/app/opencalendar.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "core/store/tasklist.h"
#include "core/store/userprompt.h"

#include <QElapsedTimer>
#include <malloc.h>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

class SilentPrompt : public UserPrompt
{
public:
    bool AskYesNo(const QString &, const QString &) override { return true; }
    void ShowMessage(Icon, const QString &, const QString &) override {}
};

struct Fixture
{
    QTemporaryDir dir;
    QString file;
    double firstExpandMs = 0;
};

// Heap in use, in MB.
double heapMB()
{
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / 1e6;
}

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        fx->file = fx->dir.filePath(QStringLiteral("data.zdb"));
        ZodiacDB db;
        if (!db.Open(fx->file, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
            qFatal("cannot generate the benchmark database");
        // The first expansion writes every counted rule's end back; later
        // start-ups find them written.
        QElapsedTimer t;
        t.start();
        TRepeatDatesTableList dates(db.connection());
        dates.ExpandAll();
        fx->firstExpandMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    }
    return *fx;
}

struct Opened
{
    Opened()
    {
        if (!zodiac.Open(fixture().file, QString()))
            qFatal("cannot open the benchmark database");
        layers.LoadLayerList();
    }
    ZodiacDB zodiac;
    TLayerList layers{zodiac.connection()};
    FixedClock clock{EncodeDateTime(2021, 6, 1, 12, 0)};
    SilentPrompt prompt;
};

// Start-up: every rule expanded into its days.
void BM_ExpandAll(benchmark::State &state)
{
    Opened o;
    TRepeatDatesTableList dates(o.zodiac.connection());
    for (auto _ : state)
        dates.ExpandAll();
    state.counters["rules"] = static_cast<double>(dates.count());
    state.counters["first_run_ms"] = fixture().firstExpandMs;
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

// Start-up and the "Refresh" command: all entries of the shown layers into
// their day buckets, with the memory the loaded list takes.
void BM_LoadVisibleLayers(benchmark::State &state)
{
    Opened o;
    const double before = heapMB();
    TCalendarDataList list(o.zodiac.connection(), o.layers, o.clock);
    for (auto _ : state)
        list.LoadVisibleLayers();
    state.counters["entries"] = static_cast<double>(list.entryCount());
    state.counters["buckets"] = static_cast<double>(list.buckets().size());
    state.counters["list_heap_MB"] = heapMB() - before;
    state.counters["process_resident_MB"] = residentMB();
}
BENCHMARK(BM_LoadVisibleLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// "Next Sign": the 42 day lists of the following page and the selected-day
// list, page after page through the years.
void BM_FillDayListPage(benchmark::State &state)
{
    Opened o;
    TCalendarDataList list(o.zodiac.connection(), o.layers, o.clock);
    list.LoadVisibleLayers();
    TDateTime pageStart = CalendarGenerator::FirstDay();
    size_t lines = 0;
    for (auto _ : state) {
        for (int cell = 0; cell < 42; ++cell)
            lines += list.FillDayList(pageStart + cell).lines.size();
        lines += list.FillDayList(pageStart + 3).lines.size();
        pageStart += 30;
        if (pageStart > CalendarGenerator::LastDay())
            pageStart = CalendarGenerator::FirstDay();
    }
    state.counters["lines_per_page"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FillDayListPage)->Unit(benchmark::kMicrosecond);

// Saving an edited recurring note with its alarm as the window does it:
// rows rewritten, its rule expanded again and its end written back, its
// entry taken out of and put back into every bucket, all in one commit.
// Wall time, as the user waits for the disk: with a rollback journal
// (journal:0), and with write-ahead logging as the program opens the file
// (journal:1); each save is durable before it returns in both.
void BM_SaveEditedRecurringNote(benchmark::State &state)
{
    fixture();
    FixedClock clock{EncodeDateTime(2021, 6, 1, 12, 0)};
    SilentPrompt prompt;
    TOpenCalendar calendar(clock, prompt);
    if (const TResult opened = calendar.Open(fixture().dir.path(), QString()); !opened) {
        state.SkipWithError("the benchmark database does not open");
        return;
    }
    SqliteDatabase &db = calendar.database().connection();
    // The page check the window runs after its first paint is taken here
    // first, so neither the journal switch nor the first save pays for it.
    if (!calendar.database().StructureVerdict())
        state.SkipWithError("the benchmark database is damaged");
    const bool wal = state.range(0) != 0;
    if (!db.exec(wal ? QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL")
                     : QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")))
        state.SkipWithError("the journal mode cannot be set");
    SqliteStatement q = db.prepare(QStringLiteral(
        "SELECT ID FROM NOTES WHERE Repeat_ID <> 0 AND Alarm_ID <> 0 ORDER BY ID LIMIT 1"));
    const int noteId = q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
    q.reset();
    TNoteEditorContent content;
    if (!calendar.notes()->LoadNote(noteId, content))
        state.SkipWithError("no recurring note with an alarm");
    int n = 0;
    for (auto _ : state) {
        content.subject = QStringLiteral("Edited %1").arg(++n);
        if (!calendar.SaveEditedNote(noteId, content).ok)
            state.SkipWithError("save failed");
    }
    state.counters["days_of_note"] = static_cast<double>(
        calendar.calendarData()->FindEntryById(noteId, EntryKind::Note)->OccurrenceDays(CalendarGenerator::FirstDay(), CalendarGenerator::LastDay()).size());
    // Back to the mode the program opens the file with.
    (void)db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}
BENCHMARK(BM_SaveEditedRecurringNote)->ArgName("journal")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Rebuilding the task list of 5,000 tasks, ungrouped and grouped by layer.
void BM_RefreshTaskList(benchmark::State &state)
{
    Opened o;
    TaskList tasks(o.zodiac.connection(), o.layers, o.prompt, o.clock);
    // Grouping is switched in a copy of the file's state only once; the
    // renumbering it causes is not part of the figure.
    if (state.range(0))
        tasks.SetGroupTasksByLayer(true);
    for (auto _ : state)
        tasks.RefreshTaskList();
    state.counters["tasks"] = tasks.count();
    if (state.range(0))
        tasks.SetGroupTasksByLayer(false);
}
BENCHMARK(BM_RefreshTaskList)->Arg(0)->Arg(1)->ArgName("grouped")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
