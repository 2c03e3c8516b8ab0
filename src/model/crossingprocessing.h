#pragma once

// The lap engine's work on a timing-line crossing: the crossing decoder stores each crossing in
// the car's current lap (StoreLineCrossing) and then calls UpdateCompetitorSections and
// UpdateRollingLap (rollinglap.h) for the car.
//
// A crossing at a section's start line enters the section on the working lap; one at its end line
// completes it on the lap that holds the entry, giving the section time (times of day, a day
// added across midnight), the pit-lane visit at the pit lane's lines (PitLaneTimes, PitStops,
// LastPitLap, the refuel reset), a SectionLog row, the car's best section and optimal lap, the
// session and class best sections and the green and yellow averages. The start/finish and pit
// lines then open, refresh or close the car's stints.

#include "model/racemodel.h"

#include <QVarLengthArray>

#include <cstdint>

// With `rebuild` false: applies the car's latest crossing, the slot CurrentTimeLine of the
// crossings of lap CurrentLapIndex (nothing when either lies outside its list). With `rebuild`
// true: rebuilds every lap's sections from the stored crossings (their elapsed times), then the
// car's best sections, optimal lap and BestLap.
void UpdateCompetitorSections(RaceModel& model, TCompetitorInfo& car, bool rebuild);

// Applies one crossing to the car (a copy: the stored crossing is not changed). The working lap is
// CurrentLapIndex while the session clock runs (ElapsedSeconds above 0), else the completed
// Laps; a negative one applies nothing. Timing lines that no section starts or ends at change no
// section; sections named "LAP" are never timed here.
//
// A section completed at its end line without a known entry (possible on laps 0 and 1 only) gets
// no time (SectionTime 0); its row is still written. The entry that arrives later completes it.
void ApplyLineCrossing(RaceModel& model, TCompetitorInfo& car, TCrossingInfo crossing);

// The entry and exit times of day that the crossings stored in the car's laps `first` to `last`
// gave its sections, as ApplyLineCrossing leaves them, and nothing else of its work (no rows, no
// bests, no pit-lane visits): a session read back from its database then completes the section a
// car was in with its time. Sections that already hold an entry or an exit keep it.
void NoteSectionEntriesOfStoredCrossings(RaceModel& model, TCompetitorInfo& car, int32_t first, int32_t last);

// The session's start time of day became known: the crossings so far gave their times of day
// from the start as it was before (elapsed times with nothing added). The sections still open (an
// entry without exit, or an exit that came before its entry) and the pit-lane visits not yet left
// move their times of day by `by`, so that a section's time does not span two clocks.
void MoveOpenSectionTimesOfDay(RaceModel& model, int64_t by);

// The sections whose start line is timing line `line` (as IsSameText compares names), in section
// order. What is found for a line is kept while the track's sections stay the same.
using SectionIndexes = QVarLengthArray<int32_t, 4>;
SectionIndexes SectionsStartingAt(const QList<TSectionData>& sections, const QString& line);

// Places the car on the track model from its LastLine (after a track rebuild, in a replay):
// CurrentTimeLine, CurrentSection and, when it steps back to a section that ends at the line,
// LastLine and SectionEntryElapsed. With no last line, CurrentSection becomes the pit-lane
// section (FindSection of PitSectionName).
void UpdateTrackPosition(RaceModel& model, TCompetitorInfo& car);
