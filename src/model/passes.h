#pragma once

// Passes on track, counted from the LineCrossingLog rows of the session database: a car that
// crossed both timing lines of a stretch while another car was between them (it entered after that
// car and left before it) passed it. The passing car's lap and sections count a pass made, the
// overtaken car's a time passed.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>
#include <functional>

// The car (a competitor of model.CompetitorList, found by its number otherwise) crossed `fromLine`
// at `fromElapsed` and `toLine` at `toElapsed` (time units). For every LineCrossingLog row of
// another crossing of the to line strictly inside that window by a car that also crossed the from
// line strictly inside it, whose flag is not "Y", and whose car is in the list:
// - PassesMade += 1 on that car's lap of the row (when its lap list has it), TimesPassed += 1 on
//   the car's lap that holds its crossing of the to line at `toElapsed` (its CurrentLapIndex when
//   no lap does);
// - the same on the section of those laps for every track section that ends at the to line
//   (section lists shorter than the track's are lengthened first).
// Nothing happens when either line is unknown or a pit-lane line, the from line is empty or
// `fromElapsed` is not above 0. A call slower than 100 ms writes "*** UpdatePasses took <ms>ms."
// to the model's DebugLog. Errors of the query are thrown (SqlError).
void UpdatePasses(RaceModel& model, const TCompetitorInfo& car, int64_t fromElapsed, const QString& fromLine,
                  int64_t toElapsed, const QString& toLine);

// Called once per car with the caption "Recalculating Passes for Car #<number> (<done>%)".
using PassesProgress = std::function<void(const QString& caption)>;

// The "Recalculate Passes" command: sets PassesMade and TimesPassed of every lap and every section
// of every car to 0, then, car by car, walks the laps from lap 1 and each lap's crossings in
// timing-line order and runs UpdatePasses for every crossing with an elapsed time of at least 1
// and the one of the car before it. Gives the crossing log its index for those queries first.
// Errors of the database are thrown (SqlError); the counts made until then stay.
void RecalculatePasses(RaceModel& model, const PassesProgress& progress = {});
