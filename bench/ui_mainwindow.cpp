// The main window at the shared benchmark scale (50,000 notes, 10,000 of
// them recurring, 2,000 with alarms, 5,000 tasks, 10 layers): start-up to
// the first painted window, and a page turn (Next Sign: the grid model, the
// 42 day lists refilled, the window repainted), a jump to a far year, and
// the memory kept after flipping through centuries.
#include "calendargenerator.h"

#include "core/settings/memorysettingsstore.h"
#include "core/store/zodiacdb.h"
#include "core/app/opencalendar.h"
#include "ui/app/mainform.h"
#include "ui/app/mainview.h"
#include "ui/app/prompt.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

class QuietPrompt : public TPrompt
{
public:
    void Information(const QString &, const QString &) override {}
    void Warning(const QString &, const QString &) override {}
    void Error(const QString &c, const QString &t) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(c), qPrintable(t));
    }
    bool Question(const QString &, const QString &) override { return false; }
};

struct Scale
{
    QTemporaryDir home;
    QString dataFolder;
    MemorySettingsStore settings;
    QuietPrompt prompt;
    // Inside the generated ten years, so every page is full.
    FixedClock clock{EncodeDateTime(2020, 6, 15, 10, 0)};
    TFormatSettings formats = TFormatSettings::german();

    Scale()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        dataFolder = home.filePath(QStringLiteral("selvane"));
        QDir().mkpath(dataFolder);
        ZodiacDB db;
        const QString file = QDir(dataFolder).filePath(QStringLiteral("data.zdb"));
        TResult made = db.Open(file, QString());
        if (made)
            made = db.CheckSchema();
        if (!made || !CalendarGenerator::Generate(db))
            std::fprintf(stderr, "cannot generate the database: %s %s\n", qPrintable(made.error()),
                         qPrintable(db.lastError()));
        db.Close();
        // Not a first run: start-up does not write the settings.
        settings.WriteInteger(QStringLiteral("SLVHandle"), 1);
    }

    TMainFormEnvironment environment()
    {
        TMainFormEnvironment e;
        e.settings = &settings;
        e.clock = &clock;
        e.prompt = &prompt;
        e.resourceFolder = QStringLiteral(SELVANE_BUILD_RESOURCE_DIR);
        e.dataFolder = dataFolder;
        e.formats = &formats;
        e.screenSize = QSize(1280, 1024);
        e.trayAvailable = 1;
        return e;
    }

    static Scale &instance()
    {
        static Scale scale;
        return scale;
    }
};

// Waits until the window has painted its grid once.
class FirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void BM_StartUpToFirstPaint(benchmark::State &state)
{
    Scale &scale = Scale::instance();
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>(scale.environment());
        FirstPaint probe;
        form->view().grid()->list(41)->viewport()->installEventFilter(&probe);
        form->show();
        while (!probe.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_NextSignWithRepaint(benchmark::State &state)
{
    Scale &scale = Scale::instance();
    TMainForm form(scale.environment());
    form.show();
    QApplication::processEvents();
    bool forward = true;
    for (auto _ : state) {
        // Back and forth, so every page stays inside the generated years.
        if (forward)
            form.calendar().days().NextSign();
        else
            form.calendar().days().PreviousSign();
        forward = !forward;
        form.repaint();
    }
    int lines = 0;
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        lines += form.view().grid()->list(i)->lineModel()->rowCount();
    state.counters["lines_on_page"] = lines;
}
BENCHMARK(BM_NextSignWithRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line of /proc/self/status in MB ("VmHWM:" peak, "VmRSS:" now).
double statusMB(const char *name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).replace("kB", "").trimmed().toDouble() / 1024.0;
    }
    return 0;
}

// Heap in use, in MB.
double heapMB()
{
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / 1048576.0;
}

// Runs the event loop for a while, so that what start-up leaves to timers
// (the first alarm check opens the alarm window for the due alarms) is done
// before memory is measured.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One page turn as the user sees it: the model moves, the window repaints,
// and the event loop delivers what the widgets queued (the list views'
// scroll bar updates); without the last step those events pile up and look
// like memory growing with every page.
void turnPage(TMainForm &form, TDateTime showDate = 0)
{
    if (showDate != 0)
        form.calendar().days().ShowSignOfDate(showDate);
    else
        form.calendar().days().NextSign();
    form.repaint();
    QApplication::processEvents();
}

// Go to Date to a year never shown before, each time another one between
// 1700 and 9999 (the list's first visit of those days), with the repaint.
void BM_JumpToFarYear(benchmark::State &state)
{
    Scale &scale = Scale::instance();
    TMainForm form(scale.environment());
    form.show();
    settle();
    const double startPeak = statusMB("VmHWM:");
    int n = 0;
    for (auto _ : state) {
        const int year = 1700 + (++n * 389) % 8299;
        turnPage(form, EncodeDate(year, 1 + n % 12, 1 + n % 28));
    }
    state.counters["peak_growth_MB"] = statusMB("VmHWM:") - startPeak;
}
BENCHMARK(BM_JumpToFarYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Memory after flipping sign by sign through 50, 100, 200 and 400 years
// from the start page, as growth over the settled window after start-up:
// resident set and heap in use. The generated notes lie within ten years
// around the start page, so the figures must stay flat from the first
// checkpoint on: nothing kept may grow with how far the user went.
void BM_FlipMemory(benchmark::State &state)
{
    Scale &scale = Scale::instance();
    TMainForm form(scale.environment());
    form.show();
    settle();
    for (auto _ : state) {
        const double startResident = statusMB("VmRSS:");
        const double startPeak = statusMB("VmHWM:");
        const double startHeap = heapMB();
        int turned = 0;
        for (const int years : {50, 100, 200, 400}) {
            for (; turned < years * 12; ++turned)
                turnPage(form);
            const std::string at = std::to_string(years);
            state.counters["rss_growth_" + at + "y_MB"] = statusMB("VmRSS:") - startResident;
            state.counters["heap_growth_" + at + "y_MB"] = heapMB() - startHeap;
        }
        state.counters["rss_after_start_MB"] = startResident;
        state.counters["peak_growth_MB"] = statusMB("VmHWM:") - startPeak;
    }
}
BENCHMARK(BM_FlipMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
