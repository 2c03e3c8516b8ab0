#pragma once

// How a car stands against the team car (the first of TeamCars, at TeamCarIndex of the viewed
// competitors): the texts of the results grid's team-car columns, also used by the timing windows.
//
// The team car counts only when TeamCarIndex names a viewed competitor that has completed a lap;
// otherwise every text here is empty. Times are written by ResultsTimeText with the live
// CurrentSession's divisor and digits. None of these changes any record.

#include "model/racemodel.h"

#include <QString>

// The team car of the viewed competitors, or null when there is none or it has not completed a lap.
const TCompetitorInfo* PresentTeamCar(const RaceModel& model);

// Gap of `car` to the team car. In a race by laps and line crossings: the same lap count gives
// the difference of the last crossings; one lap apart, the crossing of the car one lap before is
// compared instead, when that makes a gap of less than a lap; otherwise a lap count such as
// "3 L" (negative for cars ahead of the team car). In other sessions the difference of the best
// laps, "-.---" when the car has none. A car ahead of the team car gets a negative gap. In a race
// "-.---" too while either car has no line crossing yet, or a time needs a lap time not known yet.
QString FormatGap2Us(const RaceModel& model, const TCompetitorInfo& car);

// Time gap to the team car on track. "-" for the team car itself and when either car is not
// "Active". With `live` (the "LiveGapOnTrack" option) the gaps on track of the cars between the
// two are added up (negative when the car runs ahead of the team car); otherwise the two cars'
// crossings of the team car's last timing line are compared, empty when the car has none.
QString TrackGap2UsText(const RaceModel& model, const TCompetitorInfo& car, bool live);

// How far the car runs ahead of the team car, counted forward round the lap with the team car's
// last lap as the length of one lap. "-" as for TrackGap2UsText, and when the count round the lap
// needs the team car's last lap and it has none yet.
QString AheadUsText(const RaceModel& model, const TCompetitorInfo& car);

// How far the car runs behind the team car, counted the same way. "-" as for TrackGap2UsText.
QString BehindUsText(const RaceModel& model, const TCompetitorInfo& car);
