#include <benchmark/benchmark.h>

#include "model/competitorregistry.h"

// Finding a car by number, as every feed message does, in fields of growing size: the car found
// is spread over the list.
static void BM_FindCompetitorByNumber(benchmark::State& state)
{
    RaceModel model;
    const int cars = static_cast<int>(state.range(0));
    for (int i = 0; i < cars; ++i) {
        TCompetitorInfo car;
        car.Number = QString::number(i + 1);
        model.CompetitorList.append(car);
    }
    QStringList numbers;
    for (int i = 0; i < 64; ++i)
        numbers.append(QString::number((i * 37) % cars + 1));
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindCompetitor(model, numbers.at(next), false));
        next = (next + 1) % numbers.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCompetitorByNumber)->Arg(60)->Arg(600);
