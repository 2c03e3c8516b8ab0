#pragma once

// Look-ups of the track's sections and timing lines by name, the last car on the lead lap and the
// safety car.
// Each returns an index, or -1 when there is none.

#include "model/racemodel.h"

#include <QString>
#include <QVarLengthArray>

// The first section whose Name equals the name without regard to case (blanks count), else the
// first whose Alias equals it exactly.
int FindSection(const RaceModel& model, const QString& name);

// FindSection of the name `stem` followed by `suffix`, without building that name.
int FindSection(const RaceModel& model, QStringView stem, QChar suffix);

// Whether a timing line's gaps make the tow measure: `straightLines` (the model's StraightLines)
// is empty (every line), or lists the name between commas.
bool IsStraightLine(const QString& straightLines, const QString& name);

// Whether the timing line of that name is a start/finish line: the track's SFLine, or its pit
// lane's PitSFLine. A crossing of either ends the car's lap, and the decoder stores it on the lap
// it opens: the crossing that ends lap j sits on lap j + 1. An empty name is none.
bool IsStartFinishLine(const TTrackData& track, const QString& name);

// Whether timing line x lies in the pit lane: from the pit-in line up to (not including) the
// pit-out line, round the start/finish line when the pit-out line comes first; every line when the
// two are the same line, and on an oval. A pit crossing ("P") there puts the car "In Pit"; one of
// a line outside it (the pit-out line) leaves the car "Active".
bool InPitLane(const RaceModel& model, int32_t x);

// The elapsed time the car's lap `lap` began at as the crossing decoder sets LapStartElapsed: its
// latest crossing before `before` of the start/finish line, or of the pit lane's one where the
// track has it, stored on lap `lap` or on the lap before (the crossing that ends a lap sits on the
// lap it opens). 0 when there is none.
int64_t LapStartBefore(const TTrackData& track, const TLapTimesArray& laps, qsizetype lap, int64_t before);

// The elapsed time section `section` of the car's lap `lap` was completed at: the lap's crossing of
// the section's end line where the lap holds one (for a section that ends at a start/finish line,
// the lap's own end), else the section record's elapsed time; 0 when neither is known. The
// crossings say it where a record's elapsed time does not: the records of a car's first lap are
// filed before the car has a lap count and carry none, or the time of the same section of a later
// lap.
int64_t SectionEndElapsed(const RaceModel& model, const TCompetitorInfo& car, qsizetype lap, qsizetype section);

// For each section of the track, whether it has split sections: its name has two characters and
// FindSection finds that name followed by "A" or by "B".
void MarkSplitSections(const RaceModel& model, QVarLengthArray<bool, 32>& marks);

// The first section whose Alias (display name) equals the name exactly.
int FindSectionByAlias(const RaceModel& model, const QString& name);

// The first timing line whose Name equals the name exactly. With `create`, a missing line is
// appended (Distance -1, everything else empty). An empty name finds and creates nothing.
int FindTimeLine(RaceModel& model, const QString& name, bool create);

// FindTimeLine without `create`, of a name given as Latin-1 characters.
int FindTimeLine(const RaceModel& model, QLatin1StringView name);

// The competitor index of the last car on the lead lap in TrackOrder, or -1. A car counts when it
// is "Active" on track (its last line is known and not a pit line), not the safety car, and runs
// under a flag other than "K" or "C". In a race the search starts behind the car whose
// ProjectedRank is 1 and wraps round to the last slot; in other sessions it starts at the last
// slot.
int FindLastCarOnLap(const RaceModel& model);

// The competitor index of the safety car out on track, or -1: the first car found from the back
// of TrackOrder that is "Active" on track (its last line is known and not a pit line), of class
// "Safety", and runs under a flag other than "K" or "C". In a race the search starts at the last
// slot; in other sessions it starts behind the car whose ProjectedRank is 1 and wraps round to the
// last slot, and finds nothing while no car has ProjectedRank 1. The crossing dispatcher stores
// it in the session's SafetyCarIndex.
int FindSafetyCar(const RaceModel& model);
