#include <benchmark/benchmark.h>

#include "shared/version.h"

// Smallest benchmark so the program always has one; real ones sit beside it.
static void BM_ProgramVersionText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ProgramVersionText());
}
BENCHMARK(BM_ProgramVersionText);
