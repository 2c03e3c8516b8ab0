#pragma once

// Driver stints: one uninterrupted spell of one driver in one car. Each car keeps its stints in
// its Stints list; these operations open, refresh and close them, compute their lap statistics
// and mirror every stint as one row of the Stints table ("RUNNING" while open, "COMPLETED" once
// closed, a running row has null end columns).
//
// A value of -1 (or -1.0) for a time, lap, rank, date-time or stint index asks the operation to
// derive it: a time from the car's latest timing-line crossing (Telemetry.LineElapsed, already a
// session elapsed time), a lap from CurrentLapIndex, a rank from Position, a stint index as the
// last stint. The session is the model's CurrentSession.
//
// Rows are looked up by session code and car number with the start lap (and a null end lap for
// the running row) or with the start and end times. Table work is skipped while the model has no
// database or the Stints table is not open (except in SyncStintsTable, which opens it); a failed
// row write is logged to the model's DebugLog and the in-memory stint stays as computed.

#include <QString>

#include <cstdint>

class RaceModel;
struct TCompetitorInfo;

// Closes a running stint and opens a new one; returns the new stint's index, or -1 when lap 0
// was asked for a car that already has stints (nothing is opened then).
int StartStint(RaceModel& model, TCompetitorInfo& car, int32_t startTime, int32_t lap, double startTOD, int32_t rank);

// Refreshes the start data of a stint (default the last one), opening a first stint when the car
// has none. An empty driver name means the car's; a name holding "/" (a list of co-drivers)
// never replaces a known driver.
void UpdateStint(RaceModel& model, TCompetitorInfo& car, const QString& driverName, int stintIndex, int32_t startTime,
                 int32_t startLap, int32_t rank, double startTOD);

// Closes a stint (default the last one). An end after the session's length is capped to it. A
// stint that starts after the requested end stays as it is.
void EndStint(RaceModel& model, TCompetitorInfo& car, int32_t endTime, int32_t endLap, double endTOD, int32_t endRank,
              int stintIndex);

// Ends the running stint now and starts the next one now, with the driver the car has now. A car
// without stints only gets its first one, starting now.
void ChangeDriver(RaceModel& model, TCompetitorInfo& car);

// Recomputes the lap statistics of every stint of the car.
void CalculateStintStatistics(const RaceModel& model, TCompetitorInfo& car);

// Writes every stint of every car of the competitor list to the Stints table, emptying it first
// when `empty` is true. Opens the table when it is closed. Errors are thrown (SqlError).
void SyncStintsTable(RaceModel& model, bool empty);
