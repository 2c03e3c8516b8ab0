#pragma once

// Lap records of a car: one section of a lap, one timing-line crossing, one lap.
//
// Times are integers in time units (milliseconds times the session's time divisor), date-times
// are doubles of days since 30 December 1899. The members are listed in packed order unless a
// record says otherwise; their layout tables (Layout()) give the byte offsets that session files use. Members named
// ReservedNNN (and the runs of a member named Reserved) are never used by any operation and are
// carried unchanged by a snapshot.

#include "model/internedtext.h"
#include "model/layout.h"

#include <QList>
#include <QString>

#include <cstdint>

// One section of one lap, indexed like the track's sections. The same record stands for one
// pit-lane visit: then Lap is the lap of the visit, SectionTime the time in the pit lane,
// ElapsedTime the elapsed time at pit out and EntryTime / ExitTime the times of day at pit entry
// and pit exit.
//
// A day-long race keeps a million of these and of TCrossingInfo, so both are kept small: their
// texts come from small vocabularies and are InternedText, their reserved runs are kept out of
// line (PooledReserved, nearly always all zero), and the members are ordered by size to leave no
// padding (their packed order is that of the layout table).
struct TSectionTimes
{
    int64_t TimeOfDay = 0; // of the first crossing recorded for the section
    double EntryDateTime = 0;
    double ExitDateTime = 0;
    int32_t Lap = 0;
    int32_t SectionTime = 0;
    InternedText SectionName; // in a car's best sections: the car number
    int32_t ElapsedTime = 0;  // at the end line
    int32_t EntryTime = 0;    // time of day at the start line; 0 = not crossed
    int32_t ExitTime = 0;     // time of day at the end line; 0 = not crossed
    int32_t GapOnTrack = 0;   // at the end line
    InternedText PriorCar;    // car ahead at the end line
    InternedText Status;      // crossing status of the end crossing
    InternedText TrackStatus; // flag at the end line
    int32_t SectionRank = 0;
    int32_t TimesPassed = 0; // note: before PassesMade here, after it in TLapTimes
    int32_t PassesMade = 0;
    int32_t PushToPassLeft = 0; // activations left at the last line of the section crossed
    int32_t PushToPassUsed = 0; // activations used inside the section
    PooledReserved<28> Reserved; // the packed run Reserved101
    bool PushToPassInSection = false;

    static const TypeLayout& Layout();
    friend bool operator==(const TSectionTimes&, const TSectionTimes&) = default;
};

// One crossing of one timing line by one car, kept in the lap's Crossings at the index of the
// timing line.
struct TCrossingInfo
{
    int64_t ElapsedTime = 0;
    int64_t TimeOfDay = 0;
    int64_t GapOnTrack = 0;  // to the car ahead
    double CrossingTime = 0; // date-time
    InternedText Number;     // car number
    InternedText TrackStatus;
    InternedText CrossingStatus;
    InternedText Source;
    InternedText PriorCar; // car ahead on track
    InternedText TimeLine; // name of the timing line
    int32_t Lap = 0;
    int32_t PushToPass = 0;    // activations left
    int32_t TrackPosition = 0; // the car's track position when the crossing was stored
    // the packed runs Reserved68 (bytes 0-4), Reserved85 (5-20) and Reserved105 (21-28)
    PooledReserved<29> Reserved;

    static const TypeLayout& Layout();
    friend bool operator==(const TCrossingInfo&, const TCrossingInfo&) = default;
};

// One lap of one car. The same record holds a car's best lap, best sections, rolling lap,
// reference and delta laps, the session-wide lap records and the lap records of a class.
// A lap marked invalid. The operator's command writes "INVALIDATED", the feed's lap-deletion
// message "Invalidated"; both mean the same, so the status is compared without case.
inline bool IsInvalidatedLapStatus(const QString& status)
{
    return status.compare(QLatin1String("INVALIDATED"), Qt::CaseInsensitive) == 0;
}

struct TLapTimes
{
    int32_t Position = 0;      // running position at the end of the lap
    int32_t ClassPosition = 0; // position within the class at the end of the lap
    int32_t Lap = 0;
    int64_t LapTime = 0; // below 1 = none
    int64_t ElapsedTime = 0;
    int64_t TimeOfDay = 0;
    QString DiffText; // difference to the leader at the end of the lap
    QString GapText;  // gap to the car ahead at the end of the lap
    int32_t PassesMade = 0;
    int32_t TimesPassed = 0;
    QString Status;      // "T" for an ordinary lap; "P", "U", "IN PIT", "INVALIDATED", "TOWLAP"
    QString TrackStatus; // flag of the lap
    QString DriverName;
    int32_t GapOnTrack = 0;
    int32_t MinimumGap = 0;        // smallest gap on track seen on the lap
    int32_t MinGapOnStraights = 0; // smallest gap at the straight-line timing lines (tow measure)
    QString PriorCar;
    QString MinimumGapCar; // car ahead when the smallest gap was measured
    int32_t LeaderLap = 0;
    int32_t ClassLeaderLap = 0;
    ReservedBytes<20> Reserved120;
    double FuelUsed = 0; // since the last refuelling, US gallons
    ReservedBytes<8> Reserved148;
    QString Tire;
    ReservedBytes<18> Reserved164;
    double TrackTemp = 0;
    double AmbTemp = 0;
    double Humidity = 0;
    double Pressure = 0;
    double WindSpeed = 0;
    QString WindDirection;
    ReservedBytes<8> Reserved230;
    double WindChill = 0;
    double RainToday = 0;
    double RainYesterday = 0;
    ReservedBytes<24> Reserved262;
    QList<TSectionTimes> Sections;  // indexed like the track's sections
    QList<TCrossingInfo> Crossings; // indexed like the track's timing lines
    ObjectHandle Reserved302;
    ReservedBytes<8> Reserved310;

    static const TypeLayout& Layout();
    friend bool operator==(const TLapTimes&, const TLapTimes&) = default;
};

// Plain values, interned texts and implicitly shared Qt types only: lists of them grow by moving
// their bytes.
Q_DECLARE_TYPEINFO(TSectionTimes, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TCrossingInfo, Q_RELOCATABLE_TYPE);

// Lap records indexed by lap number (entry 0 stands for the time before the first lap), or
// ordered by time.
using TLapTimesArray = QList<TLapTimes>;
