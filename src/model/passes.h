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

// Where a recalculation stands: the car (its number, its index in the competitor list and the
// number of cars) and the lap whose crossing is being counted.
struct PassesProgressInfo
{
    QString Number;
    qsizetype CarIndex = 0;
    qsizetype CarCount = 0;
    qsizetype Lap = 0;
};
// Called before every counted stretch; it is called often (once per crossing), so a caller that
// shows it keeps its own pace.
using PassesProgress = std::function<void(const PassesProgressInfo& info)>;

// "Calculating Passes: #<number> (<index + 1>/<count>) Lap <lap>".
QString PassesProgressCaption(const PassesProgressInfo& info);

// The "Recalculate Passes" command: sets PassesMade and TimesPassed of every lap and every section
// of every car to 0, then, car by car, walks the laps from lap 1 and each lap's crossings in
// timing-line order. Every crossing with an elapsed time of at least 1 is a stretch's end; the
// stretch from the car's crossing before it is counted with UpdatePasses unless the lap before
// this one ran under track status "K" or this crossing's track status is "U", "C" or "R" (no pass
// is counted across those). Reads the crossing log once for all stretches (the same rows that
// UpdatePasses queries stretch by stretch). Returns the number of stretches counted. Errors of
// the database are thrown (SqlError); the counts made until then stay.
int64_t RecalculatePasses(RaceModel& model, const PassesProgress& progress = {});
