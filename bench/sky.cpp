// The sky of a selected day: UpdateSky over the ephemeris file and the moon
// phase record from the file and by computation. Run from the build tree, or
// set SELVANE_PLANETS_DB to the file.
#include "core/sky/signlist.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

QString planetsPath()
{
    if (const char *env = std::getenv("SELVANE_PLANETS_DB"))
        return QString::fromLocal8Bit(env);
    // build/bench/bench_sky -> build/bin/Planets.zdb
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return QString::fromStdString((exe.parent_path().parent_path() / "bin" / "Planets.zdb").string());
}

// Days spread over the covered range, as a user paging through signs would
// pick them (one a little over a week apart).
std::vector<TDateTime> days(TDateTime first, int count)
{
    std::vector<TDateTime> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + i * 8 + (i % 7));
    return v;
}

TSignList &list()
{
    static TSignList signs(planetsPath());
    return signs;
}

void BM_UpdateSkyInRange(benchmark::State &state)
{
    TSignList &l = list();
    if (!l.hasEphemeris()) {
        state.SkipWithError("Planets.zdb not found");
        return;
    }
    const std::vector<TDateTime> v = days(EncodeDate(1990, 1, 1), 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        l.UpdateSky(v[i++ & 1023]);
        benchmark::DoNotOptimize(l.signOfBody(TSignList::Moon));
    }
}
BENCHMARK(BM_UpdateSkyInRange);

void BM_UpdateSkyOutOfRange(benchmark::State &state)
{
    TSignList &l = list();
    const std::vector<TDateTime> v = days(EncodeDate(2300, 1, 1), 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        l.UpdateSky(v[i++ & 1023]);
        benchmark::DoNotOptimize(l.currentSign());
    }
}
BENCHMARK(BM_UpdateSkyOutOfRange);

void BM_GetMoonPhaseInfoFromTable(benchmark::State &state)
{
    TSignList &l = list();
    if (!l.hasEphemeris()) {
        state.SkipWithError("Planets.zdb not found");
        return;
    }
    const std::vector<TDateTime> v = days(EncodeDate(1990, 1, 1), 1024);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.GetMoonPhaseInfo(v[i++ & 1023]));
}
BENCHMARK(BM_GetMoonPhaseInfoFromTable);

// Outside the table: the lookup finds nothing and the phases are computed.
void BM_GetMoonPhaseInfoComputed(benchmark::State &state)
{
    TSignList &l = list();
    const std::vector<TDateTime> v = days(EncodeDate(2300, 1, 1), 1024);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.GetMoonPhaseInfo(v[i++ & 1023]));
}
BENCHMARK(BM_GetMoonPhaseInfoComputed);

void BM_ComputeMoonPhases(benchmark::State &state)
{
    const std::vector<TDateTime> v = days(EncodeDate(2300, 1, 1), 1024);
    std::size_t i = 0;
    MoonPhaseInfo m;
    for (auto _ : state) {
        ComputeMoonPhases(v[i++ & 1023], m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ComputeMoonPhases);

void BM_CreateSignList(benchmark::State &state)
{
    const QString path = planetsPath();
    for (auto _ : state) {
        TSignList l(path);
        benchmark::DoNotOptimize(l.hasEphemeris());
    }
}
BENCHMARK(BM_CreateSignList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
