// Results grid renderers: statistics over a car's laps (non-tow fast lap, n-th fastest lap, any
// lap's time and position, the mean of the best laps, the fastest lap of a filtered set, the top
// trap speeds). The walks over many laps are remembered per car (lapresultcache.h).

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/bestsections.h"
#include "model/lapresultcache.h"
#include "model/lapsbytime.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"

#include <algorithm>

namespace {

// A lap that counts for the mean of the best laps lies strictly inside (0, this), whatever the
// time divisor.
constexpr int64_t TopLapsCeiling = 3599999;
// A trap time counts strictly inside (0, this) race-time units.
constexpr int64_t TrapTimeCeiling = 3600000;

// A time, or with "Show As Speed" and a time above 0 the track speed of it.
QString LapTimeOrSpeedText(const ResultCell& cell, int64_t time)
{
    if (cell.Options.ShowAsSpeed && time > 0)
        return ResultsTrackSpeedText(cell.Model, double(time), cell.S);
    return ResultsTimeText(cell.Model, time, cell.S);
}

// "2ndFTime" and "<n>FTime": the lap `offset` places after the fast lap in LapsByTime (offset 1
// the second fastest; n = 1 the fast lap itself); 0 outside the order. The order's last place is
// never shown.
int64_t NthFastLapTime(const RaceModel& model, const TCompetitorInfo& car, ResultColumn id, int offset)
{
    const LapWalkValue found = CachedLapResult(model, car, LapWalkKey{int(id), offset}, [&] {
        LapWalkValue value;
        const qsizetype last = car.LapsByTime.size() - 1;
        const qsizetype fast = std::min(FirstPlaceFromTime(car, car.FastTime), std::max<qsizetype>(last, 0));
        const qsizetype place = fast + offset;
        if (place >= 0 && place < last)
            value.Value = LapByTime(car, place).LapTime;
        return value;
    });
    return found.Value;
}

// Lap `n` of the lap list, when 0 <= n < the list's length - 1 (the last record is the lap in
// progress); null otherwise.
const TLapTimes* CompletedLapRecord(const TCompetitorInfo& car, int n)
{
    return n >= 0 && n < car.LapTimes.size() - 1 ? &car.LapTimes.at(n) : nullptr;
}

QString LapPositionText(const TLapTimes* lap)
{
    return lap != nullptr && lap->Position > 0 ? QString::number(lap->Position) : QString();
}

// "TOP_n" and "TOP_p%": the mean of the n fastest laps that count; empty with fewer of them.
QString TopLapsText(const ResultCell& cell)
{
    const TCompetitorInfo& car = cell.C;
    const int wanted = cell.N;
    const LapWalkValue sum = CachedLapResult(cell.Model, car, LapWalkKey{int(ResultColumn::TopLaps), wanted}, [&] {
        LapWalkValue value;
        for (qsizetype place = 0; place < car.LapsByTime.size() && value.Count < wanted; ++place) {
            const int64_t time = LapByTime(car, place).LapTime;
            if (time > 0 && time < TopLapsCeiling) {
                value.Sum += time;
                ++value.Count;
            }
        }
        return value;
    });
    if (wanted <= 0 || sum.Count != wanted || sum.Sum <= 0)
        return {};
    const double mean = double(sum.Sum) / wanted;
    if (cell.Options.ShowAsSpeed)
        return ResultsTrackSpeedText(cell.Model, mean, cell.S);
    return ResultsMeanTimeText(cell.Model, mean, cell.Model.CurrentSession);
}

// The fastest lap (after lap 0) that passes `filter`, valid against the live one-hour bound; on
// equal times the earlier lap. Value: its time (0: none), Lap: its number, Count: its overtakes.
template <class Filter> LapWalkValue FastestLapWhere(const ResultCell& cell, ResultColumn id, const Filter& filter)
{
    const int64_t oneHour = ResultsOneHour(cell.Model);
    return CachedLapFold(cell.Model, cell.C, LapWalkKey{int(id), int32_t(cell.Model.CurrentSession.TimeDivisor)}, 1,
                         LapWalkValue{}, [&](LapWalkValue& best, const TLapTimes& lap, int32_t number) {
                             if (lap.LapTime <= 0 || lap.LapTime >= oneHour || !filter(lap))
                                 return;
                             if (best.Value == 0 || lap.LapTime < best.Value) {
                                 best.Value = lap.LapTime;
                                 best.Lap = number;
                                 best.Count = lap.PassesMade;
                             }
                         });
}

QString FastestLapText(const ResultCell& cell, const LapWalkValue& best, bool withOvertakes)
{
    if (best.Value == 0)
        return {};
    QString text = ResultsTimeText(cell.Model, best.Value, cell.Model.CurrentSession);
    if (withOvertakes)
        text += QLatin1Char('(') + QString::number(best.Count) + QLatin1Char(')');
    return text;
}

// A section that measures a trap speed: a length and the kind letter "T".
bool IsTrapSection(const TSectionData& section)
{
    return section.Length > 0 && section.Kind.contains(QLatin1Char('T'));
}

// The largest trap speed of `lap`'s section records; with `bestSections`, only the sections in
// which those have a time above 0.
double FastestTrapSpeed(const ResultCell& cell, const TLapTimes& lap, const TLapTimes* bestSections)
{
    const QList<TSectionData>& sections = cell.Model.TrackModel.Sections;
    const qsizetype count = std::min(sections.size(), lap.Sections.size());
    double fastest = 0;
    for (qsizetype s = 0; s < count; ++s) {
        const TSectionData& section = sections.at(s);
        const int64_t time = lap.Sections.at(s).SectionTime;
        if (!IsTrapSection(section) || time <= 0 || time >= TrapTimeCeiling)
            continue;
        if (bestSections != nullptr &&
            (s >= bestSections->Sections.size() || bestSections->Sections.at(s).SectionTime <= 0))
            continue;
        fastest = std::max(fastest, ResultsSectionSpeed(cell.S, section.Length, double(time)));
    }
    return fastest;
}

QString TrapSpeedText(double speed)
{
    return FormatFixedPoint(speed, 6, 3);
}

QString LastTrapText(const ResultCell& cell)
{
    const TCompetitorInfo& car = cell.C;
    if (car.Laps < 0 || car.Laps >= car.LapTimes.size())
        return {};
    const double fastest = FastestTrapSpeed(cell, car.LapTimes.at(car.Laps), &car.BestSections);
    return fastest > 0 ? TrapSpeedText(fastest) : QString();
}

} // namespace

void RegisterLapStatisticsColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::NTFLap, [](const ResultCell& cell) {
        cell.Write(cell.C.NonTowFastLap > 0 ? QString::number(cell.C.NonTowFastLap) : QStringLiteral("-"));
    });
    table.Set(C::NTFTime,
              [](const ResultCell& cell) { cell.Write(ResultsTimeText(cell.Model, cell.C.NonTowFastTime, cell.S)); });
    table.Set(C::NTFSpeed, [](const ResultCell& cell) {
        cell.Write(cell.C.NonTowFastTime > 0 ? ResultsTrackSpeedText(cell.Model, double(cell.C.NonTowFastTime), cell.S)
                                             : QStringLiteral("---.---"));
    });
    table.Set(C::NTR, [](const ResultCell& cell) {
        cell.Write(cell.C.NonTowFastLap > 0 ? QString::number(cell.C.NonTowRank) : QStringLiteral("-"));
    });
    table.Set(C::RollAvg, [](const ResultCell& cell) { cell.Write(LapTimeOrSpeedText(cell, cell.C.AverageGreenLap)); });
    table.Set(C::SecondFTime, [](const ResultCell& cell) {
        cell.Write(LapTimeOrSpeedText(cell, NthFastLapTime(cell.Model, cell.C, ResultColumn::SecondFTime, 1)));
    });
    table.Set(C::NthFastTime, [](const ResultCell& cell) {
        cell.Write(LapTimeOrSpeedText(cell, NthFastLapTime(cell.Model, cell.C, ResultColumn::NthFastTime, cell.N - 1)));
    });
    table.Set(C::LapN, [](const ResultCell& cell) {
        const TLapTimes* lap = CompletedLapRecord(cell.C, cell.N);
        cell.Write(LapTimeOrSpeedText(cell, lap != nullptr ? lap->LapTime : 0));
    });
    table.Set(C::LapRankN,
              [](const ResultCell& cell) { cell.Write(LapPositionText(CompletedLapRecord(cell.C, cell.N))); });
    table.Set(C::QualifyingLapRankN, [](const ResultCell& cell) {
        const QList<TLapTimes>& laps = cell.C.QualifyingLaps;
        cell.Write(LapPositionText(cell.N >= 0 && cell.N < laps.size() ? &laps.at(cell.N) : nullptr));
    });
    table.Set(C::TopLaps, [](const ResultCell& cell) { cell.Write(TopLapsText(cell)); });
    table.Set(C::TopPercent, [](const ResultCell& cell) { cell.Write(TopLapsText(cell)); });
    table.Set(C::FTwoA, [](const ResultCell& cell) {
        const auto noAlternate = [](const TLapTimes& lap) { return !lap.Tire.contains(QLatin1Char('A')); };
        cell.Write(FastestLapText(cell, FastestLapWhere(cell, ResultColumn::FTwoA, noAlternate), false));
    });
    table.Set(C::FTwOT, [](const ResultCell& cell) {
        const auto overtook = [](const TLapTimes& lap) { return lap.PassesMade > 0; };
        cell.Write(FastestLapText(cell, FastestLapWhere(cell, ResultColumn::FTwOT, overtook), true));
    });
    table.Set(C::FTwoOT, [](const ResultCell& cell) {
        const auto noOvertake = [](const TLapTimes& lap) { return lap.PassesMade == 0; };
        cell.Write(FastestLapText(cell, FastestLapWhere(cell, ResultColumn::FTwoOT, noOvertake), false));
    });
    table.Set(C::TopSpeed, [](const ResultCell& cell) {
        cell.Write(TrapSpeedText(FastestTrapSpeed(cell, cell.C.BestSections, nullptr)));
    });
    table.Set(C::LastTrap, [](const ResultCell& cell) { cell.Write(LastTrapText(cell)); });
}
