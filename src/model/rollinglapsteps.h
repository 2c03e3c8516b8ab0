#pragma once

// Steps of the rolling lap (rollinglap.h) shared by its source files.

#include "model/racemodel.h"

#include <cstdint>

namespace rollinglap_detail {

// The competitor at place `place` of an ordering of `cars` (of the model's CompetitorList), or null.
const TCompetitorInfo* CarAtPlace(const ArrayOfCompetitors& cars, const TArrayOfScoreboard& order, qsizetype place);
const TCompetitorInfo* CarAtPlace(const RaceModel& model, const TArrayOfScoreboard& order, qsizetype place);

// Outside races: ProjectedRank from ProjectedLapTime; on an oval a rolling lap under ten minutes
// becomes the projected lap, and in oval qualifying the projected run total, its place and
// LinePlace are kept instead.
void UpdateProjectedRank(RaceModel& model, TCompetitorInfo& car);

} // namespace rollinglap_detail
