#include <benchmark/benchmark.h>

#include "model/laprecords.h"

#include <QList>
#include <QString>

namespace {

constexpr int Cars = 60;
constexpr int LapsPerCar = 813; // a day-long race of the generator's field
constexpr int Sections = 20;
constexpr int Lines = 25;

// Bytes a lap record's section and crossing lists hold (their blocks, without the record itself).
size_t ListBytes(const TLapTimes& lap)
{
    return size_t(lap.Sections.capacity()) * sizeof(TSectionTimes) +
           size_t(lap.Crossings.capacity()) * sizeof(TCrossingInfo);
}

} // namespace

// The section and crossing records of a day-long race, filled as the line-crossing decoder fills
// them: every text made afresh from the feed (car numbers, flags, statuses, sources, line names),
// every list sized once to the track. The time is that of making and filling them; the counters
// give the bytes of one lap's lists and the records' sizes, which decide the memory of a long race.
static void BM_DayOfLapRecords(benchmark::State& state)
{
    QList<QString> lineNames;
    for (int k = 0; k < Lines; ++k)
        lineNames.append(QStringLiteral("I%1").arg(k));
    size_t bytes = 0;
    for (auto _ : state) {
        QList<QList<TLapTimes>> cars(Cars);
        bytes = 0;
        for (int c = 0; c < Cars; ++c) {
            QList<TLapTimes>& laps = cars[c];
            laps.reserve(LapsPerCar);
            for (int n = 0; n < LapsPerCar; ++n) {
                TLapTimes& lap = laps.emplace_back();
                lap.Lap = n;
                lap.Crossings.reserve(Lines);
                lap.Crossings.resize(Lines);
                lap.Sections.reserve(Sections);
                lap.Sections.resize(Sections);
                for (int k = 0; k < Lines; ++k) {
                    TCrossingInfo& x = lap.Crossings[k];
                    x.Number = QString::fromLatin1(QByteArray::number(c + 1));
                    x.ElapsedTime = int64_t(n) * 100000 + k * 4000;
                    x.TrackStatus = QString::fromLatin1("G");
                    x.CrossingStatus = QString::fromLatin1("T");
                    x.Source = QString::fromLatin1("L");
                    x.Lap = n;
                    x.PriorCar = QString::fromLatin1(QByteArray::number((c + 7) % Cars + 1));
                    x.TimeLine = QString::fromLatin1(lineNames.at(k).toLatin1());
                }
                for (int s = 0; s < Sections; ++s) {
                    TSectionTimes& t = lap.Sections[s];
                    t.Lap = n;
                    t.SectionName = lineNames.at(s);
                    t.SectionTime = 4000 + s;
                    t.Status = lap.Crossings.at(s + 1).CrossingStatus;
                    t.TrackStatus = lap.Crossings.at(s + 1).TrackStatus;
                    t.PriorCar = lap.Crossings.at(s + 1).PriorCar;
                }
                bytes += ListBytes(lap);
            }
        }
        benchmark::DoNotOptimize(cars);
    }
    state.counters["listMB"] = double(bytes) / 1e6;
    state.counters["lapListBytes"] = double(bytes) / (Cars * LapsPerCar);
    state.counters["sectionBytes"] = double(sizeof(TSectionTimes));
    state.counters["crossingBytes"] = double(sizeof(TCrossingInfo));
}
BENCHMARK(BM_DayOfLapRecords)->Iterations(2)->Unit(benchmark::kMillisecond);
