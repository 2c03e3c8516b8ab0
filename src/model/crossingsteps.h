#pragma once

// Steps of applying a crossing (crossingprocessing.h), shared by its source files.

#include "model/flagletters.h"
#include "model/racemodel.h"
#include "model/timeunits.h"

#include <QString>

#include <cstdint>

namespace crossing_detail {

using ::FlagIn;

inline bool IsPitLaneSection(const RaceModel& model, const TSectionData& section)
{
    return section.Name.compare(model.PitSectionName, Qt::CaseInsensitive) == 0;
}

// The pit-lane visit begins at the pit lane's start line on lap `lap` (section `section`).
void EnterPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing);
// The pit-lane visit ends at the pit lane's end line; `lap` holds the section's entry.
void ExitPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing);
// Stints opened, refreshed or closed at the start/finish, pit-in and pit-out lines.
void RunStintHooks(RaceModel& model, TCompetitorInfo& car, const TCrossingInfo& crossing);

// Offers section `section` of lap `lap` to the car's best sections; with IgnoreInLapSectionTimes
// only when lap `statusLap` has Status "T".
void OfferBestSection(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, int32_t statusLap);
// The green average of the car (CurrentLap, LeaderLastLap) or the session's yellow average
// (SessionAverageSections) of one section, after it was completed at its end line.
void AverageCompletedSection(RaceModel& model, TCompetitorInfo& car, int32_t section);

// Rebuilds the car's sections, best sections, optimal lap and BestLap from its stored crossings.
void RebuildCompetitorSections(RaceModel& model, TCompetitorInfo& car);

} // namespace crossing_detail
