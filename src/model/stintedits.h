#pragma once

// Hand changes of a car's stints, as the stint report's editors make them: edit a stint's laps,
// times and driver, insert a stint behind another, delete a stint, and remove every car's empty
// pit stops. They change only the model (no rows, no locks): the caller holds InputLock, recounts
// the car (RecountStints) and writes the Stints rows (sessiondb/stintrows.h).

#include <QString>

#include <cstdint>
#include <optional>

class RaceModel;
struct TCompetitorInfo;
struct TSessionInfo;
struct TStint;
// A day in time units.
int64_t StintDayUnits(const TSessionInfo& session);

// The car's crossing of timing line `line` on lap `lap`: its elapsed time when the line index is
// set (0 or more), the lap is one of the car's lap records, the lap holds that line and the
// crossing has a time above 0; nullopt otherwise.
std::optional<int32_t> LapLineCrossing(const TCompetitorInfo& car, int32_t lap, int line);

// The index of the first stint with exactly these start lap, end lap and driver; -1 when none.
int FindStint(const TCompetitorInfo& car, int32_t startLap, int32_t endLap, const QString& driver);

// What a hand edit sets; members left unset stay as they are. Times are session times (time
// units); the start and end times of day follow them.
struct StintChange
{
    std::optional<int32_t> StartLap;
    std::optional<int32_t> StartTime;
    std::optional<QString> Driver;
    std::optional<int32_t> EndLap;
    std::optional<int32_t> EndTime;
};

// Whether the change would leave the stint ending (end lap 1 or more) before its start lap.
bool EndsBeforeStart(const TStint& stint, const StintChange& change);

// Whether a closed stint (an end lap of 1 or more, or an end time above 0) ends before it starts:
// its end lap before its start lap, or its end time before its start time.
bool EndsBeforeItStarts(const TStint& stint);

// Sets the change on stint `index`, then fits its neighbours: a previous stint that ends on or
// after its start lap ends one lap before it, one that ends at or after its start time ends then
// (at its end lap's pit-in crossing when there is one); a next stint that starts on or before its
// end lap starts one lap after it, one that starts at or after its end time starts then (at its
// start lap's pit-out crossing when there is one). False, changing nothing, for a stint index
// outside the list, a change that ends the stint before its start lap, or one after which more
// stints of the car would end before they start (a previous stint cut back to before its start).
bool EditStint(const RaceModel& model, TCompetitorInfo& car, int index, const StintChange& change);

// Inserts a copy of stint `index` behind it, sets the change on the copy and fits its neighbours
// as EditStint does. Returns the new stint's index; -1, changing nothing, as EditStint refuses (a
// new stint that does not start after the one it is copied from would cut that one back to before
// its start).
int InsertStint(const RaceModel& model, TCompetitorInfo& car, int index, const StintChange& change);

// Deletes stint `index`: a later stint is merged into the one before it (which takes its end lap,
// driver, end time, end time of day and end rank); the first of two or more gives way to the
// second, whose end it takes (end lap, end time, end time of day, end rank) while keeping its
// start and driver, when the second starts on lap 1 or later; else the stint is removed. False
// for an index outside the list.
bool DeleteStint(TCompetitorInfo& car, int index);

// Removes every pit stop of pit-lane time 0 of every car (PitLaneTimes), keeping PitStops equal
// to the entries left, and marks each changed car's pit stops (CarChangeSections). Returns the
// number of cars changed.
int RemoveEmptyPitStops(RaceModel& model);

// After a hand change of the car's stints: the remembered lap scans of the car are dropped (the
// statistics of an edited earlier stint are counted again), the statistics recomputed and the car
// marked with its entry and standing (CarChangeEntry | CarChangeStanding).
void RecountStints(RaceModel& model, TCompetitorInfo& car);
