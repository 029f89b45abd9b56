#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/datetime/texthelpers.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// A spread of values over the years the user database holds.
std::vector<TDateTime> sampleValues(int count)
{
    std::vector<TDateTime> values;
    values.reserve(static_cast<size_t>(count));
    const TDateTime first = EncodeDate(1990, 1, 1);
    for (int i = 0; i < count; ++i)
        values.push_back(first + i * 3.7137 + (i % 1440) / 1440.0);
    return values;
}

// Write and read back the stored date-time text, as every row of the user
// database does for each of its date columns.
void BM_StoredTextRoundTrip(benchmark::State &state)
{
    const std::vector<TDateTime> values = sampleValues(1024);
    size_t i = 0;
    for (auto _ : state) {
        const QString text = DateTimeToStoredText(values[i++ & 1023]);
        benchmark::DoNotOptimize(StoredTextToDateTime(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoredTextRoundTrip);

void BM_FormatDateTime(benchmark::State &state, const char *format)
{
    const std::vector<TDateTime> values = sampleValues(1024);
    const QString f = QString::fromLatin1(format);
    const TFormatSettings &fs = TFormatSettings::us();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDateTime(f, values[i++ & 1023], fs));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FormatDateTime, long_date, "dddddd");
BENCHMARK_CAPTURE(BM_FormatDateTime, short_date_time, "c");
BENCHMARK_CAPTURE(BM_FormatDateTime, hour_minute, "hh:nn");

// The fixed-point text of the exchange files, written and read back.
void BM_FixedTextRoundTrip(benchmark::State &state)
{
    const std::vector<TDateTime> values = sampleValues(1024);
    size_t i = 0;
    for (auto _ : state) {
        const QString text = FloatToFixedText(values[i++ & 1023], QLatin1Char(','));
        benchmark::DoNotOptimize(FixedTextToFloat(text, QLatin1Char('.')));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedTextRoundTrip);

} // namespace

BENCHMARK_MAIN();
