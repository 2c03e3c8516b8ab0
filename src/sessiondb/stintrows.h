#pragma once

// The Stints table: one row per stint of a car ("RUNNING" while open, "COMPLETED" once closed; a
// running row has null end columns), mirroring the stints the lap engine keeps in each car's
// Stints list (model/stints.h). Rows are looked up by session code and car number with the start
// lap (and a null end lap for the running row) or with the start and end times.
//
// The three row writers of the lap engine do nothing while the model has no database or the
// Stints table is not open; a failed row write is logged to the model's DebugLog ("*** Error in
// StartStint: ...") and the in-memory stint stays as computed.

#include <QString>

#include <cstdint>

class RaceModel;
struct TCompetitorInfo;
struct TStint;

// A stint was opened (StartStint): when it starts after lap 0 the car's running row (a null end
// lap) is closed at the new stint's start lap, time, date-time and rank; then a row is inserted
// for the new stint unless the car has one with its start lap.
void WriteStartedStintRows(RaceModel& model, const TCompetitorInfo& car, const TStint& opened);

// The start of a stint was refreshed (UpdateStint): its row, found by the start lap it had
// before (`rowStartLap`), takes the start columns and "RUNNING"; a closed row is reopened except
// after the chequered flag (TrackStatus "K"); a missing row is inserted.
void WriteUpdatedStintRow(RaceModel& model, const TCompetitorInfo& car, const TStint& updated, int32_t rowStartLap);

// A stint was closed (EndStint): its running row takes the end columns and "COMPLETED"; a closed
// row of the same start lap only while the car is "Active" or when it ended earlier; a stint
// without a row gets a closed one.
void WriteEndedStintRow(RaceModel& model, const TCompetitorInfo& car, const TStint& ended);

// Writes every stint of every car of the competitor list to the Stints table. With `empty` the
// current session's rows are deleted and written anew, one row per stint (the rows of other
// session codes stay); without, each stint's row is found by its start lap and updated, or
// inserted. Opens the table when it is closed. Errors are thrown (SqlError).
void SyncStintsTable(RaceModel& model, bool empty);

// Deletes the current session's row of the car's stint with these start and end laps (bound
// values). False when there is none.
bool DeleteStintRow(RaceModel& model, const QString& number, int32_t startLap, int32_t endLap);
