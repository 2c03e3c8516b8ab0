#pragma once

// The completed-lap message ($C) in its three parts: the car's standing on every message
// (decode_completedlap.cpp), the record of a lap the message completes (completedlaprecord.cpp)
// and the car's rows in the session database (completedlaprows.cpp).
//
// Fields: 1 update marker, 2 lap identifier, 3 session code, 4 rank, 5 car number, 6 transponder,
// 7 laps, 8 elapsed time, 9 last lap time, 10 lap status, 11 fastest lap time, 12 fastest lap,
// 13 time and 14 laps behind the leader, 15 time and 16 laps behind the car ahead, 17 overall
// rank, 18 overall best time, 19 status, 20 track status, 21 pit stops, 22 last pit lap, 23 start
// position, 24 laps led, 25 driver name, 26 push-to-pass count. Numbers are hexadecimal; times are
// time units.

#include "feed/feeddispatch.h"

#include <QString>

#include <cstdint>
#include <string_view>

struct TCompetitorInfo;

// One completed-lap message as the decoder has read it so far.
struct CompletedLap
{
    CompletedLap(FeedContext& context, const FeedFields& fields) : Context(context), Fields(fields) {}

    FeedContext& Context;
    const FeedFields& Fields; // by number
    int32_t Competitor = -1;  // index in CompetitorList
    TCompetitorInfo* Car = nullptr;
    QString SessionCode;        // field 3, or the session's code when field 3 is not 3 to 5 characters long
    QString Number;             // field 5 without blanks
    int32_t Transponder = -1;   // field 6; -1 when empty or not hexadecimal
    std::string_view Elapsed;   // field 8, "0" when longer than 15 characters
    std::string_view LastLap;   // field 9, the same
    std::string_view LapStatus; // field 10, "P" for a pit stop the decoder counted itself
    std::string_view Status;    // field 19, "Active" when empty
    bool NewLap = false;        // the message completes a lap

    // A field read as a hexadecimal number (FeedConversionError when it cannot be).
    int32_t Hex(int field) const;
};

// Which gap text of the car.
enum class CompletedLapGap {
    Leader,   // DiffText, from fields 13 and 14
    CarAhead, // GapText, from fields 15 and 16
};

// The gap text from the message: the laps field as "<n> L" when it reads 1 to 65534; else empty
// when the time field is "0"; else the time in seconds rounded to 6 (leader) or 7 (car ahead)
// significant digits with min(ResultsDigits, TimeDigits) decimals, or min(ResultsDigits, 3) for
// the gap to the car ahead of a new lap while the time divisor is 1.
QString CompletedLapGapText(const CompletedLap& message, CompletedLapGap gap);

// The record of the lap the message completes, and everything derived from it: lap chart, best
// laps, reference laps, ranks and class positions.
void ApplyCompletedLapRecord(CompletedLap& message);

// The car's Session row and, on a new lap, its SessionLog row. False when the decoder ends here
// without error: no Session or SessionLog table, or a car without class name. A failed row throws
// (the row is left unposted).
bool WriteCompletedLapRows(CompletedLap& message);
