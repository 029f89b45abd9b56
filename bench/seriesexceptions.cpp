// Series with occurrences taken out, at the shared scale (calendargenerator.h)
// plus 1,000 exceptions spread over its series (half removed, half replaced
// by a note of their own): a page flip to any year, start-up with and
// without the exceptions, and saving one occurrence as a note of its own.
#include "calendargenerator.h"

#include "core/app/opencalendar.h"
#include "core/recurrence/calendardatalist.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/recurrence/ruleseries.h"
#include "core/store/layerlist.h"
#include "core/store/repeatexceptions.h"
#include "core/store/userprompt.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int Exceptions = 1000;

class SilentPrompt : public UserPrompt
{
public:
    bool AskYesNo(const QString &, const QString &) override { return true; }
    void ShowMessage(Icon, const QString &, const QString &) override {}
};

struct Fixture
{
    QTemporaryDir plainDir, exceptionsDir;
    QString plain, withExceptions;
    int written = 0;
};

// Takes 1,000 occurrences out of the series: each a random later occurrence
// of a random recurring note, every other one replaced by a note of its own.
bool addExceptions(ZodiacDB &db, int &written)
{
    SqliteDatabase &c = db.connection();
    TRepeatDatesTableList dates(c);
    dates.ExpandAll();
    std::vector<std::pair<int, int>> series; // rule, note
    {
        SqliteStatement q = c.prepare(QStringLiteral("SELECT Repeat_ID, ID FROM NOTES WHERE Repeat_ID <> 0"));
        while (q.step() == SqliteStatement::Step::Row)
            series.emplace_back(q.columnInt(0), q.columnInt(1));
    }
    std::mt19937 rng(30);
    SqliteTransaction tx(c);
    TRepeatExceptions rows(c);
    SqliteStatement note = c.prepare(QStringLiteral(
        "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, GUID) "
        "SELECT Subject || ' (moved)', Text, Layer_ID, 0, 0, AllDay, ?, ?, ? FROM NOTES WHERE ID = ? RETURNING ID"));
    for (int tries = 0; written < Exceptions && tries < 100 * Exceptions; ++tries) {
        const auto [ruleId, noteId] = series[std::uniform_int_distribution<size_t>(0, series.size() - 1)(rng)];
        const auto s = dates.SeriesOf(ruleId);
        if (!s || !s->repeats())
            continue;
        const auto from = s->firstDay() + 1;
        const std::vector<TRuleSeries::Day> days = s->Starts(from, from + 3650);
        if (days.empty())
            continue;
        const TRuleSeries::Day d = days[std::uniform_int_distribution<size_t>(0, days.size() - 1)(rng)];
        int replacement = 0;
        if (written % 2) {
            const TDateTime start = static_cast<TDateTime>(d + 1) + 0.5;
            note.bind(1, DateTimeToStoredText(start))
                .bind(2, DateTimeToStoredText(start + 0.04))
                .bind(3, NewGuidText())
                .bind(4, noteId);
            replacement = static_cast<int>(note.execReturningId());
            note.reset();
        }
        if (rows.Add(ruleId, static_cast<TDateTime>(d), replacement) <= 0)
            return false;
        ++written;
    }
    return tx.commit();
}

Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        fx->plain = fx->plainDir.filePath(QStringLiteral("data.zdb"));
        fx->withExceptions = fx->exceptionsDir.filePath(QStringLiteral("data.zdb"));
        for (const QString &file : {fx->plain, fx->withExceptions}) {
            ZodiacDB db;
            if (!db.Open(file, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
                qFatal("cannot generate the benchmark database");
            if (file == fx->withExceptions && !addExceptions(db, fx->written))
                qFatal("cannot add the exceptions");
            // Rule ends written back once, as a first start does.
            TRepeatDatesTableList(db.connection()).ExpandAll();
        }
    }
    return *fx;
}

struct Opened
{
    explicit Opened(const QString &file)
    {
        if (!zodiac.Open(file, QString()))
            qFatal("cannot open the benchmark database");
        layers.LoadLayerList();
    }
    ZodiacDB zodiac;
    TLayerList layers{zodiac.connection()};
    FixedClock clock{EncodeDateTime(2021, 6, 1, 12, 0)};
};

// Start-up: every rule's series made and the shown layers loaded, without
// (exceptions:0) and with (exceptions:1) the 1,000 exceptions.
void BM_StartUpSeries(benchmark::State &state)
{
    Opened o(state.range(0) ? fixture().withExceptions : fixture().plain);
    for (auto _ : state) {
        TCalendarDataList list(o.zodiac.connection(), o.layers, o.clock);
        list.LoadVisibleLayers();
        list.repeatDates().Complete();
        benchmark::DoNotOptimize(list.entryCount());
    }
    state.counters["exceptions"] = state.range(0) ? fixture().written : 0;
}
BENCHMARK(BM_StartUpSeries)->ArgName("exceptions")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A page flip to another year (2016 to 2045, never a page seen before in
// the list's kept windows): the 42 day lists and the selected day's.
void BM_PageFlipToAnyYear(benchmark::State &state)
{
    Opened o(fixture().withExceptions);
    TCalendarDataList list(o.zodiac.connection(), o.layers, o.clock);
    list.LoadVisibleLayers();
    std::mt19937 rng(7);
    const TDateTime first = CalendarGenerator::FirstDay();
    size_t lines = 0;
    for (auto _ : state) {
        const TDateTime page = first + std::uniform_int_distribution<int>(0, 30 * 365)(rng);
        for (int cell = 0; cell < 42; ++cell)
            lines += list.FillDayList(page + cell).lines.size();
        lines += list.FillDayList(page + 10).lines.size();
    }
    state.counters["lines_per_page"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageFlipToAnyYear)->Unit(benchmark::kMillisecond);

// "Only this occurrence" saved as the window does it (a note of its own with
// the series' alarm, the exception row, the series made again, one commit
// in write-ahead mode), and deleted; wall time, as the user waits for the
// disk.
void BM_SaveOneOccurrence(benchmark::State &state)
{
    fixture();
    FixedClock clock{EncodeDateTime(2021, 6, 1, 12, 0)};
    SilentPrompt prompt;
    TOpenCalendar calendar(clock, prompt);
    if (!calendar.Open(fixture().exceptionsDir.path(), QString()) || !calendar.database().StructureVerdict()) {
        state.SkipWithError("the benchmark database does not open");
        return;
    }
    SqliteDatabase &db = calendar.database().connection();
    SqliteStatement q = db.prepare(QStringLiteral(
        "SELECT N.ID FROM NOTES N JOIN REPEAT R ON R.ID = N.Repeat_ID WHERE N.Alarm_ID <> 0 AND R.RecType = 0 "
        "AND R.RecSubtype = 0 AND R.EndOccurences = -1 ORDER BY N.ID LIMIT 1"));
    const int noteId = q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
    q.reset();
    const TLBoxNoteData *entry = calendar.calendarData()->FindEntryById(noteId, EntryKind::Note);
    if (!entry || !entry->series) {
        state.SkipWithError("no daily note without end with an alarm");
        return;
    }
    const bool deleting = state.range(0) != 0;
    TRuleSeries::Day next = entry->series->firstDay();
    TNoteEditorContent c;
    calendar.LoadOccurrence(noteId, static_cast<TDateTime>(next + 1), TSeriesScope::ThisOccurrence, c);
    c.subject = QStringLiteral("Moved");
    for (auto _ : state) {
        next = *entry->series->Starts(next + 1, next + 400).begin();
        const TDateTime day = static_cast<TDateTime>(next);
        if (deleting) {
            if (!calendar.DeleteOccurrence(noteId, day, TSeriesScope::ThisOccurrence).ok)
                state.SkipWithError("delete failed");
        } else {
            if (!calendar.SaveOccurrence(noteId, day, TSeriesScope::ThisOccurrence, c).ok)
                state.SkipWithError("save failed");
        }
        entry = calendar.calendarData()->FindEntryById(noteId, EntryKind::Note);
    }
    state.counters["excluded_days"] = static_cast<double>(entry->series->excludedDays().size());
}
BENCHMARK(BM_SaveOneOccurrence)->ArgName("delete")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
