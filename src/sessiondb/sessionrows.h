#pragma once

// The car rows of the session database. The Session table has one row per car of a session,
// found by its session code and car number ("SessionCode;Number"), holding the car's latest
// standing and its qualifying state: the completed-lap and qualifying decoders and the import of a
// whole session write it through WriteSessionRow, each with the columns it knows. The SessionLog
// table has one row per completed lap (InsertSessionLogRow); the lap corrections of the feed
// change its status (InvalidateSessionLogLap, DeleteSessionLogLap). Nothing else writes either table.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class SqlTable;

// The standing columns: what a completed lap or an imported result says of the car. Times are
// time units.
struct SessionStanding
{
    QString Class;
    int64_t Rank = 0;
    int64_t Laps = 0;
    int64_t ElapsedTime = 0;
    std::optional<int64_t> TOD; // time of day of the lap's end; not written when absent
    int64_t LapTime = 0;
    QString LapStatus;
    int64_t FastTime = 0;
    int64_t FastLap = 0;
    int64_t TimeBLeader = 0;
    int64_t LapsBLeader = 0;
    int64_t TimeBPrec = 0;
    int64_t LapsBPrec = 0;
    int64_t OverallRank = 0;
    int64_t OverallBestTime = 0;
    QString Status;
    std::optional<QString> TrackStatus; // not written when absent
    int64_t PitStops = 0;
    int64_t LastPitLap = 0;
    int64_t StartPosition = 0;
    int64_t LapsLed = 0;
    std::optional<int64_t> LeaderLap; // not written when absent
};

// The qualifying columns: the rank, the warm-up lap and four timed laps (WUTime, L1Time to
// L4Time), the total, the laps and the status code.
struct SessionQualifying
{
    int64_t QRank = 0;
    std::array<int64_t, 5> LapTimes{};
    int64_t QTime = 0;
    int64_t QLaps = 0;
    int64_t QStatus = 0;
};

// One write of a car's Session row: the key, the transponder, what is known of the car and the
// date-time of the write (TimeStamp).
struct SessionRow
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = -1;
    std::optional<SessionStanding> Standing;
    std::optional<SessionQualifying> Qualifying;
    double TimeStamp = 0;
};

// Finds the car's row by "SessionCode;Number" and edits it, or inserts one; sets SessionCode,
// Number, TransponderID, the columns of the groups the row holds and TimeStamp, and posts it.
// `table` is the Session table, open. A failure drops the unposted row and is thrown.
void WriteSessionRow(SqlTable& table, const SessionRow& row);

// The row of a completed lap: the car's standing at the end of the lap and the gaps it met.
struct SessionLogRow
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = -1;
    QString Driver;
    SessionStanding Standing;
    int64_t GapOnTrack = 0;
    QString PriorCar;
    int64_t MinimumGap = 0;
    int64_t MinGapOnStraights = 0;
    double TimeStamp = 0;
};

// Inserts and posts the row into `table`, the SessionLog table, open. A failure drops the unposted
// row and is thrown.
void InsertSessionLogRow(SqlTable& table, const SessionLogRow& row);

// A lap of the SessionLog table as a lap correction names it.
struct SessionLogLap
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = -1;
    int32_t Lap = 0;
    int32_t ElapsedTime = 0;
};

// The first row whose "SessionCode;Number;ElapsedTime;TransponderID" equal the lap's (exact values)
// gets the status "Invalidated". False when there is no such row. A failure drops the unposted row
// and is thrown.
bool InvalidateSessionLogLap(SqlTable& table, const SessionLogLap& lap);
// Every row of the lap's session code, number, lap (Laps) and elapsed time gets the status
// "DELETED". A failure is thrown.
void DeleteSessionLogLap(SqlTable& table, const SessionLogLap& lap);
