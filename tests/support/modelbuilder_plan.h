#pragma once

// Internals of the seeded model builder shared by its source files.

#include "support/modelbuilder.h"
#include "support/seededrandom.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace modelbuilder_detail {

constexpr double LapMiles = 2.5;
constexpr double MetresPerMile = 1609.344;
constexpr int64_t MsPerDay = 86400000;
constexpr int64_t StartTimeOfDayMs = 14 * 3600000; // the race starts at 14:00

struct Plan
{
    ModelBuildParams p;
    int trackLines = 0;
    int sectors = 0;
    int pitIn = 0;                // timing-line index of "PI"
    int pitOut = 0;               // timing-line index of "PO"
    int pitSection = 0;           // section index of the pit lane
    QString pitName;              // the model's pit section name
    std::vector<int> sectorStart; // track-line index where each sector starts; one more entry: trackLines
    double startDateTime = 0;
    struct Period
    {
        int64_t start = 0;
        int64_t end = 0;
    };
    std::vector<Period> yellows; // elapsed milliseconds, in order

    int64_t units(int64_t ms) const { return ms * p.timeDivisor; }
    double dateTime(int64_t elapsedMs) const { return startDateTime + double(elapsedMs) / MsPerDay; }
    int64_t timeOfDayUnits(int64_t elapsedMs) const { return units(StartTimeOfDayMs + elapsedMs); }
    bool yellowAt(int64_t elapsedMs) const
    {
        for (const Period& y : yellows)
            if (elapsedMs >= y.start && elapsedMs < y.end)
                return true;
        return false;
    }
};

QString SectionName(const Plan& plan, int section);
QString LineName(const Plan& plan, int line);

// Track, timing lines, pit names and indexes.
void BuildTrack(RaceModel& model, const Plan& plan);
// Yellow periods spread evenly over the race.
void PlanYellows(Plan& plan, SeededRandom& random);
// Runs every lap of one car.
TCompetitorInfo RunCar(const Plan& plan, int index, SeededRandom& random);
// Best time of every section; LapTime becomes the sum of the best sector times.
void KeepBestSections(const Plan& plan, TLapTimes& best, const TLapTimes& lap, const QString& name);
// Session-wide data derived from the cars.
void BuildOrderings(RaceModel& model);
void BuildLapChart(RaceModel& model, const Plan& plan);
void BuildClasses(RaceModel& model, const Plan& plan);
void BuildSession(RaceModel& model, const Plan& plan);
void BuildFlags(RaceModel& model, const Plan& plan);
void BuildCrossingLogs(RaceModel& model);

} // namespace modelbuilder_detail
