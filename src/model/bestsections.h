#pragma once

// The best time of every section: a car's best sections and optimal lap, and the session-wide and
// class-wide best sections with their optimal laps.
//
// One hour (OneHourTime) stands for "no time" in the best-section recalculations: an entry that
// never received a time keeps one hour and so sorts last. An optimal lap is the sum of the best
// times of the optimal-lap sections (kind with "S" and without "P"); it is 0 while any of them
// lacks a best (a time not above 0, or one hour and more).

#include "model/racemodel.h"

#include <QList>

#include <cstdint>

// One hour in time units of the session: 3,600,000 × TimeDivisor. A divisor that is not known yet
// (below 1) counts as 1; one too large for a 32-bit section time is cut down to the largest that fits.
int32_t OneHourTime(const TSessionInfo& session);

// Makes a copy of a best record fit for comparing: its times of `noTime` and more (no time yet)
// become 0, as a missing time is.
void ClearNoTimes(TLapTimes& lap, int32_t noTime);

// Whether a track section counts for the optimal lap: its Kind contains "S" and not "P".
bool IsOptimalLapSection(const TSectionData& section);

// The optimal lap of a list of best sections indexed like the track's sections: the sum of their
// times over the optimal-lap sections of TrackModel, or 0 as soon as one of them is missing, not
// above 0, or at or above `noTime`.
int64_t OptimalLapTime(const RaceModel& model, const QList<TSectionTimes>& bests, int64_t noTime);

// Recomputes the car's best time of `section` from its laps (1 to CurrentLapIndex), or of every
// section when `section` is below 0, and then its optimal lap (BestSections.LapTime). A section
// counts when its time is above 0, its flag is empty or begins with "C", "G", "K", "W" or "Y",
// with IgnoreInLapSectionTimes its lap has Status "T", and with TowFilter its gap on track is
// above TowThreshold; without one the best keeps one hour and lap 0. A changed best is offered to
// the session and class bests (UpdateSessionBestSection) and sets BestSectionsChanged, as does a
// changed optimal lap.
// For one section the car's laps are not read again one by one: what the last recalculation of
// the section found among the car's settled laps is kept (lapscans.h), and `writtenLap`, a lap
// whose section the caller has just written (-1 none), is looked at again. Every section
// (`section` below 0) reads every lap again.
void RecalculateBestSections(RaceModel& model, TCompetitorInfo& car, int32_t section, int32_t writtenLap = -1);

// Offers the car's best time of `section` to SessionBestSections and to the best sections of its
// class in ClassTable; each takes it when it has no time there (0) or a larger one, and then
// recomputes its optimal lap. The class best also needs a time above the section's entry of
// MinimumSectionTimes. A best of one hour and more is no time and is offered to neither.
void UpdateSessionBestSection(RaceModel& model, const TCompetitorInfo& car, int32_t section);

// The car's best sections and optimal lap as its laps had made them by elapsed `moment` (time
// units): over its completed laps (1 to Laps) and the sections of its lap in progress ended before
// the moment, by the rules of RecalculateBestSections. A section run after the moment counts for
// nothing yet, also on the lap the car was running then. Nothing is offered to the session bests.
void RecalculateBestSectionsBy(const RaceModel& model, TCompetitorInfo& car, int64_t moment);

// The session's best sections `session` and the classes' best sections in `classes` as the cars'
// laps had made them by elapsed `moment` (time units): over each car's completed laps and the
// sections of its lap in progress (lap Laps + 1) ended before the moment, by the rules of
// RecalculateBestSections, offered in the order they were run. The cars themselves are only read.
void SessionBestsRunBy(const RaceModel& model, const ArrayOfCompetitors& cars, int64_t moment, TLapTimes& session,
                       ArrayOfLeaders& classes);
