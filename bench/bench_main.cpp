/*
 * Makes the scratch folder before anything else, so TMPDIR points there while the benchmarks run
 * and it is destroyed last.
 */
#include "benchscratch.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    BenchScratchFolder scratch;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
