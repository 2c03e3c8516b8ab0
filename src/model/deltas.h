#pragma once

// Delta records: how a car's best lap, best sections and best rolling lap compare with the
// reference car's, and its best sections with its class's or the session's.

#include "model/racemodel.h"

#include <QList>

// result = a − b section by section (SectionName from the track) and, when both lap times are
// above 0, by lap time (otherwise result.LapTime keeps its value); then ranks the result's
// sections with RankDeltaSections. A time of one hour or more (OneHourTime, a best not yet run)
// counts as no time, 0, on either side. The Sections lists of all three are first given exactly one
// entry per track section. Returns result.
TLapTimes& ComputeLapDelta(const RaceModel& model, TLapTimes& result, TLapTimes& a, TLapTimes& b, bool relative);

// Ranks delta sections by time lost (SectionRank 1 = the largest loss). Sections of kind "S" come
// first: by loss (relative: by loss divided by the own time), a section without an own time after
// those with one, and a two-character section whose split sections (its name with "A" or "B")
// exist after the other "S" sections; the other kinds follow in list order. The sections of kind
// "C" are then ranked again among themselves by the same loss rule. `own` holds the compared
// lap's own section times.
void RankDeltaSections(const RaceModel& model, QList<TSectionTimes>& delta, const QList<TSectionTimes>& own,
                       bool relative);

// Fills the car's BestLapDelta, BestSectionsDelta and BestRollingLapDelta against the reference
// car (place 1 of OverallRankOrder in a race, else of MainOrder; with ExcludeOtherClasses the
// leader of the team car's class), and BestSectionsClassDelta against the class's best sections
// (ExcludeOtherClasses) or the session's. SectionRankByPercent chooses relative ranking.
void ComputeLapDeltas(RaceModel& model, TCompetitorInfo& car);

// RankBestSections, then ComputeLapDeltas for every car of CompetitorList.
void RecalculateDeltas(RaceModel& model);
