/*
 * Times two time-text conversions separately, a seconds value formatted to text and a clock text
 * parsed back.
 */
#include <benchmark/benchmark.h>

#include "shared/timetext.h"

// The grids format every visible time on each display tick.
static void BM_FormatSecondsShort(benchmark::State& state)
{
    double seconds = 83.456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatSeconds(seconds, true, 3, NumberFormat::Point()));
        // The value moves on each pass, so the formatter isn't handed one constant input.
        seconds += 0.001;
    }
}
BENCHMARK(BM_FormatSecondsShort);

static void BM_ParseClockText(benchmark::State& state)
{
    const QString text = QStringLiteral("1:23.456");
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseTimeText(text, NumberFormat::Point()));
}
BENCHMARK(BM_ParseClockText);
