#pragma once

// The final running order of a decoded feed as rows and as CSV text.

#include <cstdint>
#include <string>
#include <vector>

class RaceModel;

struct RunningOrderRow
{
    int position = 0;       // place in the running order, from 1
    std::string car;        // car number as the feed gives it
    int laps = 0;           // laps completed
    int64_t elapsedMs = -1; // elapsed time at the end of the last completed lap; -1 unknown
    int64_t bestLapMs = 0;  // fastest lap; 0 none
};

// One row per ranked car in running order: every car whose Position (the rank of its latest
// completed-lap message) is a place of the running order, by that place. The model's MainOrder is
// not read place by place: it keeps the last car the feed put at each place, which can be a car
// that has moved on since (a recorded feed re-sending an old standing of one car does that), while
// the car that holds the place now is named by no entry. Two cars at one place are both listed,
// the one MainOrder names first. Times are converted from time units to milliseconds.
std::vector<RunningOrderRow> RunningOrderRows(const RaceModel& model);

// The rows as CSV with the header "position,car,laps,elapsed_ms,best_lap_ms"; an unknown elapsed
// time and a missing best lap are empty fields; a car number holding a comma, a double quote or a
// line end is quoted. Lines end with LF.
std::string RunningOrderCsv(const std::vector<RunningOrderRow>& rows);
