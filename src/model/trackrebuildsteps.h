#pragma once

// The steps of RebuildTrack (trackrebuild.h), in the order it runs them. Internal to the rebuild.

#include "model/racemodel.h"

#include <QString>

// Sections named "STOPTIME" or with no name take part in no step of the rebuild (the sorting may
// still move them).
bool TakesPartInRebuild(const TSectionData& section);

// A section by name (FindSection); an empty name names none, where FindSection would take a
// section without an alias.
int FindNamedSection(const RaceModel& model, const QString& name);

// Distance tests: "known" is above -1, "unset" below 0.
inline bool IsKnownDistance(double metres)
{
    return metres > -1.0;
}
inline bool IsUnsetDistance(double metres)
{
    return metres < 0.0;
}

// x reduced by `lap` while it is above `limit` (no change when lap is not above 0). Many laps are
// taken in one modular step, so a tiny lap or a huge distance never loops for long.
double ReduceWhileAbove(double x, double limit, double lap);
// x increased by `lap` while it is below `limit`, the same way.
double IncreaseWhileBelow(double x, double limit, double lap);

// Forward pass: creates the lines the sections name and places sections that start or end at a
// start/finish line or follow a placed line.
void PlaceSectionsForward(RaceModel& model, bool full);
// Blend line and the track line it joins, when missing.
void AddBlendLines(RaceModel& model);
// Backward pass: places sections from their placed lines and classifies every section (kind,
// Active, speed traps). Returns the number of speed traps found.
int PlaceSectionsBackward(RaceModel& model);
// Kind and Active of one section; a section shorter than the speed-trap length becomes "T" and a
// copy of it is appended to SpeedTraps. Returns 1 for a speed trap, else 0.
int ClassifySection(RaceModel& model, TSectionData& section);
// Second and third forward passes: the distances still missing.
void CompleteSectionDistances(RaceModel& model);

// Sections, then the speed traps, in order of start distance (shorter first on ties).
void SortSections(RaceModel& model);
// Timing lines in order of distance (an unknown line lies 1 metre before the finish line).
void SortTimeLines(RaceModel& model);
// Pit lines: IsPitLine and the track line each faces; the blend line joins BlendTrack.
void LinkPitLines(RaceModel& model);
// Lengths of the "C" sections from their lines.
void MeasureCombinedSections(RaceModel& model);

// Minimum section times, 50 mph averages, aliases and label positions from the track definition
// file, the default laps of the field and of each class from the default lap file.
void LoadReferenceTimes(RaceModel& model);

// Start/finish lines, pit lines and sections, stint lines, minimum lap time, PitLaneCrossesSF.
void ResolveSpecialLines(RaceModel& model);

// Every car's track position, its lap sections re-filed under the section order and its best
// sections recomputed; a car that fails is left as it is and the next one is done.
void RealignCompetitorSections(RaceModel& model);
