#pragma once

// The re-sort of the competitor list by car number that the snapshot load, the CSV import and the
// main window run before they redraw.

#include "model/racemodel.h"

#include <QString>

// The sort key of a car number: upper case, every "X" and "T" removed, padded on the left with
// blanks to 3 characters (and cut to 3). "7", "7T" and "X7" share a key; "12" sorts after "7".
QString CarNumberSortKey(const QString& activeNumber);

// Removes the cars without lap data that have no active number, no driver name, or no class
// while "IN PIT"; sorts the rest by CarNumberSortKey (equal keys keep their order); points every
// held competitor index at the same cars again (competitorremap.h); puts each car with a Position
// or OverallRank into that slot of MainOrder or OverallRankOrder (slots no car claims are cleared
// to -1); names classes from their cars where needed; then runs ComputeClassPositions. A failure
// there sets StatusLine to "Error UpdateClassRank".
void UpdateClassRank(RaceModel& model);
