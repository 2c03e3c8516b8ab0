#pragma once

// The full recalculation of best laps and best sections, run after a restore or a load, after the
// track is rebuilt and when an option changes what counts (tow filter, in-lap filter, minimum
// section times, invalidated laps).

#include "model/racemodel.h"

// For every car of ViewCompetitors: the tow measures of each completed lap (MinimumGap and
// MinGapOnStraights, the latter from the timing lines of StraightLines, or every line when it is
// empty), the best sections and optimal lap, the non-tow fastest lap (NonTowFastTime,
// NonTowFastLap, NonTowBestLap), BestLap (a copy of lap FastLap) and, for the team car,
// ReferenceCompetitor; then the session best sections with their optimal lap, and ComputeNonTowRank.
//
// Everything it rebuilds starts from one hour ("no time"), so the result does not depend on
// earlier live updates. FastTime and the lap of BestLap are the feed's and are never changed
// here: with TowFilter on, the tow result is in the non-tow fields (0 when no lap was clean).
void RecalculateBests(RaceModel& model);
