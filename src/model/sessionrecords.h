#pragma once

// Session-wide records: the session, its flag periods, the race-control announcements, the
// manufacturer points and the colour bands of the results grids.
//
// Times are integers in time units (milliseconds times TimeDivisor) unless a member says
// otherwise, date-times doubles of days since 30 December 1899. Members are listed in packed
// order; their layout tables give the byte offsets that session files use. Members named
// ReservedNNN are never used and are carried unchanged by a snapshot.

#include "model/laprecords.h"
#include "model/layout.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

// A name and a value (manufacturer points). The value is a variant, which a snapshot cannot
// store: the session's list of them is emptied before a snapshot is written.
struct TValuePair
{
    QString Name;
    QVariant Value;

    static const TypeLayout& Layout();
    friend bool operator==(const TValuePair&, const TValuePair&) = default;
};

// The session: titles, clock texts, flag state and times, timing resolution, weather.
struct TSessionInfo
{
    QString Title;
    int32_t LapsToGo = 0; // as the heartbeat message gives them
    QString SessionCode;  // key of the session's database rows
    QString TimeRemainingText;
    QString TimeOfDayText; // "h:mm:ss"
    QString ElapsedText;
    QString TrackStatus; // "G", "Y", "R", "W", "K", "C", "U", also "COLD"
    QString LastFlag;    // last green or yellow flag letter
    QString Reserved60;
    QString EventName;
    QString EventShortName;
    QString TrackName;
    QString Series;
    QString RunName;
    QString RunType;      // "P" practice, "Q" qualifying, "R" race, "T", "U", "W"
    QString SessionState; // "Waiting to Begin", "In Progress", "FINISHED"
    ReservedBytes<4> Reserved124;
    int32_t CurrentLap = 0; // the leader's lap
    int32_t TotalLaps = 0;
    int32_t NumYellows = 0;
    ReservedBytes<8> Reserved140;
    int32_t LeadChanges = 0;
    int32_t TimeZoneOffset = 0;
    int32_t RunId = 0;
    double ElapsedSeconds = 0;
    double RemainingSeconds = 0;
    double SessionLength = 0; // length of a timed session, seconds
    double TrackLength = 0;   // miles
    double AverageSpeed = 0;
    int32_t QualifyingLaps = 0; // laps of a rolling-qualifying run
    int32_t StartDate = 0;      // as stored in the session table
    int32_t StartTimeOfDay = 0;
    double StartDateTime = 0;
    double TimeOfDay = 0;        // date-time of the last heartbeat
    int32_t TimeOfDayOffset = 0; // added with StartTimeOfDay to an elapsed time to give a time of day
    ReservedBytes<1> Reserved232;
    double GreenTime = 0;
    double YellowTime = 0;
    double RedTime = 0;
    int32_t GreenLaps = 0;
    int32_t YellowLaps = 0;
    ReservedBytes<4> Reserved265;
    double LastFlagChangeElapsed = 0;
    int32_t QLaps = 0;
    int32_t PitLaps = 0;
    QString LeaderNumber;
    char16_t PitState = 0; // 'O' open, 'C' closed, 'U' unknown
    ReservedBytes<16> Reserved295;
    int32_t TimeDivisor = 0; // time units per millisecond: 1, or 10 for 0.1 ms feeds
    int32_t TimeDigits = 0;  // decimals of time texts
    int32_t PaceLaps = 0;
    int64_t TimeOfDayMs = 0;          // time of day of the last heartbeat, milliseconds
    int32_t TimeOfDayOffsetHours = 0; // hours added to the feed's times of day
    int32_t FeedClockOffset = 0;      // between the feed time and the local clock
    int32_t ProjectedLaps = 0;
    int32_t FlagNumber = 0;
    double AmbientTemp = 0;
    double TrackTemp = 0;
    double Humidity = 0;
    double Pressure = 0;
    double WindSpeed = 0;
    QString WindDirection;
    ReservedBytes<24> Reserved395;
    double RainRate = 0;
    double HeatIndex = 0;
    double DewPoint = 0;
    double WeatherTime = 0;
    int32_t NonTowFastestIndex = 0; // competitor index of the fastest non-tow lap
    int32_t NonTowFastestTime = 0;
    bool Metric = false;
    double ProjectedFinish = 0; // projected finish elapsed time of the leader, seconds
    ReservedBytes<4> Reserved468;
    TLapTimes Reserved472;
    TLapTimes Reserved790;
    bool CombineQualifying = false;
    int32_t TotalPasses = 0;
    QList<TValuePair> ManufacturerPoints;
    int32_t LastLineCrossingIndex = 0; // highest line-crossing row id seen by the line chart
    ReservedBytes<12> Reserved1125;
    int32_t WarnThreshold = 0;
    int32_t AlertThreshold = 0;
    int32_t SafetyCarIndex = -1;       // competitor index of the active safety car (FindSafetyCar), -1 none
    int32_t FirstCarCheckerIndex = 0; // -1 none
    ReservedBytes<8> Reserved1153;

    static const TypeLayout& Layout();
    friend bool operator==(const TSessionInfo&, const TSessionInfo&) = default;
};

// One flag period; the values of the session are those at the start of the period.
struct TFlagInfo
{
    int32_t FlagNumber = 0;
    QString TrackStatus;
    ReservedBytes<8> Reserved12;
    int32_t Elapsed = 0; // elapsed time at which the period began
    QString Leader;
    int32_t LeaderLap = 0;
    int32_t GreenTime = 0; // rounded
    int32_t GreenLaps = 0;
    int32_t YellowTime = 0; // rounded
    int32_t YellowLaps = 0;
    int32_t RedTime = 0; // rounded
    int32_t NumYellows = 0;
    int32_t LeadChanges = 0;
    double AverageSpeed = 0;
    ReservedBytes<8> Reserved72;
    QString Reserved80;

    static const TypeLayout& Layout();
    friend bool operator==(const TFlagInfo&, const TFlagInfo&) = default;
};

using ArrayOfFlagInfo = QList<TFlagInfo>; // in order of start

// One race-control announcement, kept at the index of its message number.
struct TAnnouncements
{
    ReservedBytes<4> Reserved0;
    double Time = 0; // date-time
    QString Reserved12;
    QString Priority;
    QString Text;

    static const TypeLayout& Layout();
    friend bool operator==(const TAnnouncements&, const TAnnouncements&) = default;
};

// One colour band of the results grids: a value up to Threshold is drawn in Colour.
struct THeatMap
{
    double Threshold = 0;
    int32_t Colour = 0;
    ReservedBytes<4> Reserved12;

    static const TypeLayout& Layout();
    friend bool operator==(const THeatMap&, const THeatMap&) = default;
};

using ArrayOfHeatMap = QList<THeatMap>;
