// Reading and writing all settings through the user's settings file, as
// start-up and closing the main window do (plus the 24 colour values).
#include "core/settings/qsettingsstore.h"
#include "core/settings/settingsvalues.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes the keys Colour0 to Colour23, each with 0x99FFFF plus its index, so Colour0 gets 0x99FFFF
// and Colour23 gets 0x99FFFF + 23.
void writeColours(SettingsStore &store)
{
    for (int i = 0; i < 24; ++i)
        store.WriteInteger(QStringLiteral("Colour%1").arg(i), 0x99FFFF + i);
}

void BM_WriteAllSettings(benchmark::State &state)
{
    // The settings file lives in a temporary folder that is removed with dir, so each run starts
    // without a file and leaves none behind.
    QTemporaryDir dir;
    QSettingsStore store(dir.filePath(QStringLiteral("Selvane.ini")));
    const ProgramSettings s = ProgramSettings::Defaults(QSize(1920, 1080));
    for (auto _ : state) {
        // Every iteration writes the same values over the same keys, so only the first pass
        // creates them.
        s.Write(store);
        writeColours(store);
    }
}
BENCHMARK(BM_WriteAllSettings)->Unit(benchmark::kMillisecond);

void BM_ReadAllSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    QSettingsStore store(dir.filePath(QStringLiteral("Selvane.ini")));
    // The file is filled before timing starts, so every read in the loop finds its key instead of
    // returning the default.
    ProgramSettings::Defaults(QSize(1920, 1080)).Write(store);
    writeColours(store);
    for (auto _ : state) {
        // DoNotOptimize keeps the read result, and below the colour sum, from being dropped as
        // unused.
        benchmark::DoNotOptimize(ProgramSettings::Read(store, QSize(1920, 1080)));
        int sum = 0;
        for (int i = 0; i < 24; ++i)
            sum += store.ReadInteger(QStringLiteral("Colour%1").arg(i), 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAllSettings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
