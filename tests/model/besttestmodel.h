#pragma once

// Small hand-made tracks and laps for the tests of bests, averages, deltas and the lap chart.

#include "model/racemodel.h"
#include "ordertestcars.h"
#include "support/modelbuilder.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

// A track whose sections are given as name and kind; its timing lines are "SF", then one line
// "L<n>" per further section. The start/finish line is "SF" at index 0.
inline void SetTestTrack(RaceModel& model, std::initializer_list<std::pair<const char*, const char*>> sections)
{
    model.TrackModel.Sections.clear();
    model.TrackModel.TimeLines.clear();
    for (const auto& [name, kind] : sections) {
        TSectionData section;
        section.Name = name;
        section.Kind = kind;
        model.TrackModel.Sections.append(section);
        TTimeLine line;
        line.Name = model.TrackModel.TimeLines.isEmpty() ? QStringLiteral("SF")
                                                         : QStringLiteral("L%1").arg(model.TrackModel.TimeLines.size());
        model.TrackModel.TimeLines.append(line);
    }
    model.TrackModel.SFLine = QStringLiteral("SF");
    model.TrackModel.SFLineIndex = 0;
}

// A lap record with one section per given time, each under green; the lap time is their sum.
inline TLapTimes TestLap(int32_t lap, std::initializer_list<int32_t> sectionTimes, const QString& status = "T")
{
    TLapTimes record;
    record.Lap = lap;
    record.Status = status;
    record.TrackStatus = QStringLiteral("G");
    for (const int32_t time : sectionTimes) {
        TSectionTimes section;
        section.Lap = lap;
        section.SectionTime = time;
        section.TrackStatus = QStringLiteral("G");
        record.Sections.append(section);
        record.LapTime += time;
    }
    return record;
}

// Appends laps 1, 2, ... to a car (lap 0 stays an empty record), with their elapsed times, and
// sets Laps, CurrentLapIndex, LastLapTime, ElapsedTime, and FastTime / FastLap of the fastest lap.
inline void GiveLaps(TCompetitorInfo& car, const QList<TLapTimes>& laps)
{
    car.LapTimes = {TLapTimes{}};
    int64_t elapsed = 0;
    for (TLapTimes lap : laps) {
        lap.Lap = static_cast<int32_t>(car.LapTimes.size());
        elapsed += lap.LapTime;
        lap.ElapsedTime = elapsed;
        car.LapTimes.append(lap);
        if (lap.LapTime > 0 && (car.FastTime <= 0 || lap.LapTime < car.FastTime)) {
            car.FastTime = lap.LapTime;
            car.FastLap = lap.Lap;
        }
    }
    car.Laps = static_cast<int32_t>(laps.size());
    car.CurrentLapIndex = car.Laps;
    car.ElapsedTime = elapsed;
    car.LastLapTime = laps.isEmpty() ? 0 : laps.last().LapTime;
}

// A crossing of timing line `line` on a lap with a gap to the car ahead.
inline void SetCrossingGap(TLapTimes& lap, qsizetype line, int64_t gap)
{
    if (lap.Crossings.size() <= line)
        lap.Crossings.resize(line + 1);
    lap.Crossings[line].GapOnTrack = gap;
}

// The section times of a lap record, in section order.
inline QList<int32_t> SectionTimesOf(const TLapTimes& lap)
{
    QList<int32_t> times;
    for (const TSectionTimes& section : lap.Sections)
        times << section.SectionTime;
    return times;
}

// The section ranks of a list of sections, in order.
inline QList<int32_t> SectionRanksOf(const QList<TSectionTimes>& sections)
{
    QList<int32_t> ranks;
    for (const TSectionTimes& section : sections)
        ranks << section.SectionRank;
    return ranks;
}

inline QList<int32_t> SectionRanksOf(const TLapTimes& lap)
{
    return SectionRanksOf(lap.Sections);
}

// A seeded race of `cars` cars over `laps` laps on a track of four sectors and the pit lane.
inline ModelBuildParams SeededRace(int cars, int laps, uint64_t seed)
{
    ModelBuildParams params;
    params.cars = cars;
    params.laps = laps;
    params.sections = 5;
    params.lines = 8;
    params.seed = seed;
    return params;
}
