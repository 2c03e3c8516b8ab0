// The rows a completed-lap message leaves in the session database: one Session row per car and
// one SessionLog row per completed lap (sessiondb/sessionrows.h).

#include "feed/completedlap.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrows.h"

#include <utility>

namespace {

// Gives a borrowed pointer, or null both for a table that was never made and for one that is
// closed, so callers have a single test to make.
SqlTable* OpenTable(const std::unique_ptr<SqlTable>& table)
{
    return table && table->isOpen() ? table.get() : nullptr;
}

// What both rows say of the car: its standing and the message's differences.
SessionStanding Standing(const CompletedLap& m)
{
    const TCompetitorInfo& car = *m.Car;
    const TSessionInfo& session = m.Context.Model.CurrentSession;
    SessionStanding s;
    s.Class = car.ClassName;
    s.Rank = car.Position;
    s.Laps = car.Laps;
    s.ElapsedTime = car.ElapsedTime;
    // Elapsed time moved onto the clock, the same sum FillLap uses: 90000 elapsed, a start of
    // 36000000 and an offset of 0 give 36090000.
    s.TOD = car.ElapsedTime + session.StartTimeOfDay + session.TimeOfDayOffset;
    s.LapTime = car.LastLapTime;
    s.LapStatus = car.LapStatus;
    s.FastTime = car.FastTime;
    s.FastLap = car.FastLap;
    // The raw numbers behind CompletedLapGapText: time and laps are both kept here, where the text
    // shows only one of them.
    s.TimeBLeader = m.Hex(13);
    s.LapsBLeader = m.Hex(14);
    s.TimeBPrec = m.Hex(15);
    s.LapsBPrec = m.Hex(16);
    s.OverallRank = car.OverallRank;
    s.OverallBestTime = car.OverallBestTime;
    s.Status = FeedText(m.Status);
    s.TrackStatus = car.TrackStatus;
    s.PitStops = car.PitStops;
    s.LastPitLap = car.LastPitLap;
    s.StartPosition = car.StartPosition;
    s.LapsLed = car.LapsLed;
    return s;
}

// The car's one row of the Session table, under the session code of the message.
SessionRow CarSessionRow(const CompletedLap& m, double now)
{
    SessionRow row;
    row.SessionCode = m.SessionCode;
    row.Number = m.Number;
    row.TransponderID = m.Transponder;
    row.Standing = Standing(m);
    row.TimeStamp = now;
    return row;
}

// Needs the record of lap car.Laps to exist already, since LeaderLap is read from it; FillLap
// creates it.
SessionLogRow LapLogRow(const CompletedLap& m, double now)
{
    const TCompetitorInfo& car = *m.Car;
    SessionLogRow row;
    row.SessionCode = m.SessionCode;
    row.Number = m.Number;
    row.TransponderID = m.Transponder;
    row.Driver = car.DriverName;
    row.Standing = Standing(m);
    row.Standing.LeaderLap = car.LapTimes.at(car.Laps).LeaderLap;
    row.GapOnTrack = car.GapOnTrack;
    row.PriorCar = car.PriorCar;
    row.MinimumGap = car.MinimumGap;
    row.MinGapOnStraights = car.MinGapOnStraights;
    row.TimeStamp = now;
    return row;
}

} // namespace

// True means nothing was left undone, which includes logging being switched off. False can also
// come after the Session row was written, when only the log table is unavailable.
bool WriteCompletedLapRows(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    if (!model.DatabaseLoggingEnabled)
        return true;
    SessionDatabase* db = m.Context.Database;
    SqlTable* session = db ? OpenTable(db->SessionTable) : nullptr;
    if (!session || m.Car->ClassName.isEmpty())
        return false;
    // Read once so that both rows carry the same time stamp.
    const double now = m.Context.Now();
    WriteSessionRow(*session, CarSessionRow(m, now));
    if (!m.NewLap)
        return true;
    SqlTable* log = OpenTable(db->SessionLogTable);
    if (!log)
        return false;
    InsertSessionLogRow(*log, LapLogRow(m, now));
    // Must follow the insert: with a minimum of 400 and a present gap of 900 the row logs 400,
    // then both minimums restart at 900.
    m.Car->MinimumGap = m.Car->GapOnTrack;
    m.Car->MinGapOnStraights = m.Car->GapOnTrack;
    return true;
}
