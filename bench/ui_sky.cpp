// The Planets and Moon tabs: drawing either picture for a selected day, and
// one hover step (a highlight that changes, the redraw of what changed and
// the repaint of the view). Runs offscreen over the build's resource folder.
#include "core/datetime/formatsettings.h"
#include "core/sky/signlist.h"
#include "ui/sky/moonview.h"
#include "ui/sky/planetsview.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QString Resources = QStringLiteral(SELVANE_BUILD_RESOURCE_DIR);

TSignList &signs()
{
    static TSignList list(QDir(Resources).filePath(QStringLiteral("Planets.zdb")));
    return list;
}

std::vector<TDateTime> days(int count)
{
    std::vector<TDateTime> v;
    for (int i = 0; i < count; ++i)
        v.push_back(EncodeDate(1990, 1, 1) + i * 8 + (i % 7));
    return v;
}

// Selecting a day with the Planets tab shown: UpdateSky and the whole picture.
void BM_DrawPlanetsTab(benchmark::State &state)
{
    TSignList &list = signs();
    if (!list.hasEphemeris()) {
        state.SkipWithError("Planets.zdb not found");
        return;
    }
    TPlanetsView view(list, TFormatSettings::us(), Resources);
    view.resize(500, 274);
    view.show();
    const std::vector<TDateTime> v = days(256);
    std::size_t i = 0;
    for (auto _ : state) {
        list.UpdateSky(v[i++ & 255]);
        view.Redraw(int(state.range(0)));
        view.repaint();
    }
}
BENCHMARK(BM_DrawPlanetsTab)->Arg(500)->Arg(1920)->Unit(benchmark::kMillisecond);

// Selecting a day with the Moon tab shown: the phase record and the picture.
void BM_DrawMoonTab(benchmark::State &state)
{
    TSignList &list = signs();
    TMoonView view(TFormatSettings::us(), Resources);
    view.resize(500, 274);
    view.show();
    const std::vector<TDateTime> v = days(256);
    std::size_t i = 0;
    for (auto _ : state) {
        view.ShowMoon(list.GetMoonPhaseInfo(v[i & 255]), (i & 1) != 0, int(state.range(0)));
        ++i;
        view.repaint();
    }
}
BENCHMARK(BM_DrawMoonTab)->Arg(500)->Arg(1920)->Unit(benchmark::kMillisecond);

// The mouse moves on and off a sign symbol: each step changes one highlight
// (the ring cell's flood fill and the picture) and repaints the view.
void BM_HoverSign(benchmark::State &state)
{
    TSignList &list = signs();
    list.UpdateSky(EncodeDate(2008, 2, 29));
    TPlanetsView view(list, TFormatSettings::us(), Resources);
    view.resize(500, 274);
    view.show();
    view.Redraw(500);
    const TSign &leo = *list.sign(4);
    const QPoint on(leo.x, leo.y), off(0, 0);
    bool over = false;
    for (auto _ : state) {
        over = !over;
        view.imgPlanetsMouseMove(over ? on : off, over ? on : off);
        view.repaint();
    }
}
BENCHMARK(BM_HoverSign)->Unit(benchmark::kMicrosecond);

// The same over a body's legend line: the picture and the legend redrawn.
void BM_HoverLegend(benchmark::State &state)
{
    TSignList &list = signs();
    list.UpdateSky(EncodeDate(2008, 2, 29));
    TPlanetsView view(list, TFormatSettings::us(), Resources);
    view.resize(500, 274);
    view.show();
    view.Redraw(500);
    const QPoint on = list.body(TSignList::Mars)->legendRect.center(), off(0, 0);
    bool over = false;
    for (auto _ : state) {
        over = !over;
        view.imgPlanetsMouseMove(over ? on : off, over ? on : off);
        view.repaint();
    }
}
BENCHMARK(BM_HoverLegend)->Unit(benchmark::kMicrosecond);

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
