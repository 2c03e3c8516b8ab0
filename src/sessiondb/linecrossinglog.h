#pragma once

// Rows of the LineCrossingLog table: one per timing-line crossing of a car. The crossing decoder
// inserts the row of every crossing it stores; SaveLineCrossings writes every crossing held in
// the race model (after a session file was loaded); the flag periods stamp the rows' TrackStatus
// (StampCrossingLogFlags); the rolling lap reads a car's place at its last timing line in oval
// qualifying. Nothing else writes the table.

#include "model/lapenginerows.h" // CrossingLogFlagRange

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class RaceModel;
class SqlTable;
struct SessionDatabase;
struct TCompetitorInfo;
struct TCrossingInfo;

// The LineCrossingLog handle of `db` when its session connection is open; null without a
// database, a handle or an open connection.
const SqlTable* OpenLineCrossingLog(const SessionDatabase* db);

// Inserts and posts the row of a crossing the decoder has just stored for the car
// (StoreLineCrossing): SessionCode (the session's), Number, TransponderID and Driver (the car's),
// TimeLine, Source, ElapsedTime, TOD (the crossing's TimeOfDay), TrackStatus, CrossingStatus,
// Lap (the crossing's), LeaderLap, GapOnTrack and PriorCar (the car's), OT_Remain (the crossing's
// PushToPass), TimeToLine (the car's LapElapsed), QTimeToLine (QualifyingTotal + LapElapsed) and
// TimeStamp. Nothing while DatabaseLoggingEnabled is false or the table is not open. A failure
// drops the row; returns whether it was written.
bool InsertLineCrossingRow(RaceModel& model, const TCompetitorInfo& car, const TCrossingInfo& crossing,
                           int32_t leaderLap, double timeStamp);

// The values of a crossing's row that the crossing message gives rather than the car.
struct LineCrossingRowValues
{
    QString SessionCode;
    int32_t TransponderID = -1;
    int32_t LeaderLap = 0;
    int32_t OvertakeEvent = 0; // OT_Event
};

// Inserts and posts the row of a crossing into `table` as InsertLineCrossingRow does, with the
// session code, transponder and leader lap of `row` and its OT_Event. A failure drops the row;
// returns whether it was written.
bool WriteLineCrossingRow(SqlTable& table, const TCompetitorInfo& car, const TCrossingInfo& crossing,
                          const LineCrossingRowValues& row, double timeStamp);

// Called once per car with the caption "Saving Line Crossings for Car #<number> (<done>%)".
using SaveProgress = std::function<void(const QString& caption)>;

// Writes every crossing of every lap of every car of the competitor list to LineCrossingLog,
// whatever DatabaseLoggingEnabled says: the row of the session (CurrentSession.SessionCode), the car's
// number, timing line and elapsed time is updated, or inserted when there is none, so running it again adds no row.
// Slots of timing lines a lap never crossed (no timing-line name) are skipped. Lap is the lap record's Lap; when that
// is 0, CurrentLapIndex for the car's last lap and the lap's index for the others. Opens the table when it is closed;
// all rows go into one transaction level. Errors are thrown (SqlError).
void SaveLineCrossings(RaceModel& model, const SaveProgress& progress = {});

// Sets TrackStatus of every LineCrossingLog row of `session` with an ElapsedTime above 0 to the flag of the
// range its ElapsedTime lies in, where it holds anything else; rows outside every range and ranges
// with an empty flag are left alone. One UPDATE per range, all in one transaction: a failure
// changes no row and is thrown (SqlError). Nothing without a database or a LineCrossingLog handle.
void StampCrossingLogFlags(SessionDatabase* db, const QString& session,
                           const std::vector<CrossingLogFlagRange>& ranges);

// The car's place at timing line `line` among the LineCrossingLog rows of `session` and `lap` under the flag
// given by the first letter of `trackStatus` ("G" when it is empty), ordered by QTimeToLine (rows
// with equal values in the order they were written): 1 for the first row. -1 when the car has no
// such row or the query cannot run (no database, no such table or column).
int32_t FindLinePlace(SessionDatabase* db, const QString& session, const QString& line, int32_t lap,
                      const QString& trackStatus, const QString& number);
