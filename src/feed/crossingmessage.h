#pragma once

// The line-crossing message ($L) in two parts: the crossing itself up to its LineCrossingLog row
// (decode_linecrossing.cpp), then the car's place on the track, the crossing history with the
// passes it reveals and the team car's copy (crossingplacement.cpp).
//
// Fields: 3 session code, 4 car number, 5 transponder ("-1" selects the clock format of field 8),
// 6 timing line, 7 source, 8 crossing time (elapsed time units in hexadecimal, or microseconds
// since 1970 in hexadecimal when field 5 is "-1" or field 8 is longer than 8 characters), 9 track
// status letter, 10 crossing status ("T" on track, "P" in the pit lane; when empty "P" for a line
// whose name holds a "P").

#include "feed/feeddispatch.h"
#include "model/laprecords.h"

#include <QString>

#include <cstdint>
#include <string_view>

struct TCompetitorInfo;

struct CrossingMessage
{
    explicit CrossingMessage(FeedContext& context) : Context(context) {}

    FeedContext& Context;
    int32_t Competitor = -1; // index in CompetitorList
    TCompetitorInfo* Car = nullptr;
    int32_t Line = -1;      // index of the timing line in the track's TimeLines
    QString Number;         // field 4 without blanks
    QString LineName;       // field 6
    QString TrackStatus;    // field 9
    int64_t Elapsed = 0;    // the crossing's elapsed time, time units
    int32_t Lap = 0;        // the car's lap in progress after the crossing
    TCrossingInfo Crossing; // the record of the crossing
};

// Lap `lap` of the car's lap list, the list lengthened to hold it. The list grows by half its
// length at a time, so that a long session does not move every lap record at every new lap.
TLapTimes& LapOfCar(TCompetitorInfo& car, int32_t lap);

// Reads the message's clock-format time (field 8 in microseconds since 1970) as a session elapsed
// time against the session's start date-time and its last heartbeat (see decode_linecrossing.cpp).
int64_t ClockCrossingElapsed(RaceModel& model, int64_t microseconds, double now);

// The lap the session's leader was on when a crossing at `elapsed` was made: the first lap from
// `lap` on that the leader had not completed by then (from LapChartOrders).
int32_t LeaderLapAt(const RaceModel& model, int32_t lap, int64_t elapsed);

// The car's place on the track, the pit-lane events at the lines, the crossing history with its
// passes and the team car's copy, after the crossing was applied and logged.
void PlaceCrossing(CrossingMessage& message);
