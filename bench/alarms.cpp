// The alarm scheduler at the shared scale (see calendargenerator.h: 2,000
// notes with an alarm, 100 alarms without a note, among 50,000 notes): the
// check that runs at every change of the minute, and the first check after
// the day lists changed, which reads the loaded entries with an alarm again.
#include "calendargenerator.h"

#include "core/alarms/alarmscheduler.h"
#include "core/app/openalarmcalendar.h"
#include "core/app/opencalendar.h"
#include "core/store/userprompt.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

class SilentPrompt : public UserPrompt
{
public:
    bool AskYesNo(const QString &, const QString &) override { return true; }
    void ShowMessage(Icon, const QString &, const QString &) override {}
};

// Queues without windows.
class NullHost : public TAlarmHost
{
public:
    std::unique_ptr<TAlarmView> CreateAlarmView(const TAlarmContent &, std::function<void(TAlarmAction)>) override
    {
        ++queued;
        return nullptr;
    }
    void PlaySound(const QString &) override {}
    TCurrentEntry CurrentEntry() const override { return {}; }
    void SetCurrentEntry(int, int, int) override {}
    bool EditorOpen() const override { return false; }
    bool EditorEdits(TEntryRef) const override { return false; }
    void SuspendEditor(int) override {}
    void OpenEditor() override {}
    int queued = 0;
};

struct Fixture
{
    Fixture()
    {
        ZodiacDB db;
        if (!db.Open(dir.filePath(QStringLiteral("data.zdb")), QString()) || !db.CheckSchema()
            || !CalendarGenerator::Generate(db))
            qFatal("cannot generate the benchmark database");
        if (!calendar.Open(dir.path(), QString()))
            qFatal("cannot open the benchmark database");
    }
    QTemporaryDir dir;
    FixedClock clock{EncodeDateTime(2021, 6, 1, 12, 0)};
    SilentPrompt prompt;
    TOpenCalendar calendar{clock, prompt};
    TOpenAlarmCalendar source{calendar};
};

Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx)
        fx = std::make_unique<Fixture>();
    return *fx;
}

constexpr TDateTime OneMinute = 1.0 / (24 * 60);

// One minute check after another, through the day.
void BM_MinuteCheck(benchmark::State &state)
{
    Fixture &fx = fixture();
    NullHost host;
    TAlarmScheduler scheduler(fx.source, fx.clock, host);
    TDateTime target = EncodeDateTime(2021, 6, 1, 12, 1);
    scheduler.CheckAlarms(target, 0); // reads the entries with an alarm
    for (auto _ : state) {
        // What rang is shown (and written) at the minute before, untimed.
        state.PauseTiming();
        fx.clock.set(target);
        scheduler.ShowPendingAlarms(false);
        target += OneMinute;
        state.ResumeTiming();
        scheduler.CheckAlarms(target, 0);
    }
    state.counters["queued"] = host.queued;
}
BENCHMARK(BM_MinuteCheck)->Unit(benchmark::kMicrosecond);

// The first check after a save or a layer change.
void BM_MinuteCheckAfterChange(benchmark::State &state)
{
    Fixture &fx = fixture();
    NullHost host;
    TAlarmScheduler scheduler(fx.source, fx.clock, host);
    TDateTime target = EncodeDateTime(2021, 6, 1, 12, 1);
    TCalendarChange edit; // a note saved between two checks
    edit.notes.changed.append(1);
    for (auto _ : state) {
        state.PauseTiming();
        fx.clock.set(target);
        scheduler.ShowPendingAlarms(false);
        target += OneMinute;
        state.ResumeTiming();
        emit fx.calendar.changed(edit);
        scheduler.CheckAlarms(target, 0);
    }
}
BENCHMARK(BM_MinuteCheckAfterChange)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
