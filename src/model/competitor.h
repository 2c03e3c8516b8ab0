#pragma once

// Everything known about one car in the session: its identity, running state, gaps, laps with
// their sections and crossings, drivers, stints, live position and display settings.
//
// Times are integers in time units (milliseconds times the session's time divisor), date-times
// doubles of days since 30 December 1899. Members are listed in packed order; the layout tables
// (Layout()) give the byte offsets that session files use. Members named ReservedNNN are never
// used by any operation and are carried unchanged by a snapshot.

#include "model/laprecords.h"
#include "model/layout.h"
#include "model/telemetry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One driver of a car, as the entry list, the driver message and the web feed give it.
struct TTeamDriver
{
    int32_t DriverId = 0; // driver id of the web feed
    // the driver's slot in the car as the driver message numbers it (the web feed gives its driver id)
    int32_t Slot = 0;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    QString Tla;
    QString FullName; // full name; the key of FindTeamDriver
    QString HomeTown; // home town (entry-list import)
    QString Nationality;
    QString Category;
    ReservedBytes<20> Reserved72;

    static const TypeLayout& Layout();
    friend bool operator==(const TTeamDriver&, const TTeamDriver&) = default;
};

// One stint of one driver in a car: laps, times, ranks and lap averages from its start to its
// end (or to now while it runs).
struct TStint
{
    QString SessionCode;
    QString Number;
    int32_t TransponderID = 0;
    QString DriverName;
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    double StartTOD = 0;       // start, date-time
    double EndTOD = 0;         // end, date-time
    int32_t StartTime = 0;     // start, elapsed time units
    int32_t EndTime = 0;       // end, elapsed time units; 0 or less while the stint runs
    int32_t StintDuration = 0; // EndTime - StartTime when positive, else 0
    QString Tire;
    int32_t StartRank = 0;       // position at the start
    int32_t EndRank = 0;         // position at the end
    int32_t GreenLaps = 0;       // timed green laps
    int32_t YellowLaps = 0;      // timed laps that are not green
    int32_t BestLapNumber = 0;   // lap number of the fastest timed lap
    double AverageLap = 0;       // mean lap time, seconds
    double AverageGreenLap = 0;  // mean of the green laps not touched by a pit stop, seconds
    double AverageYellowLap = 0; // mean of the laps that are not green, seconds
    double BestLap = 0;          // fastest timed lap, seconds
    QString Reserved124;

    static const TypeLayout& Layout();
    friend bool operator==(const TStint&, const TStint&) = default;
};

// One car of the session. A new record is all zero and empty; the registry that creates cars
// gives them their start values.
struct TCompetitorInfo
{
    QString Number; // car number as the feed gives it; the key of FindCompetitor
    // number under which the car takes part; set to Number on creation; a car with an empty ActiveNumber takes part
    // in no ordering
    QString ActiveNumber;
    // Read for every car at every timing line (the track and live projected orders): kept together
    // at the front of the record, a few cache lines apart from the rest. The session file takes
    // the fields from their places in the layout table, whatever their order here.
    QString Status;         // running status: "IN PIT" on creation, "Active", "In Pit", "Off-Track"
    int32_t ClassIndex = 0; // index into ClassTable; -1 = no class
    int32_t Position = 0;   // place in the running order (1 = leader); 0 = none
    int32_t Laps = 0;
    int32_t TrackPosition = 0;     // the car's slot in LeaderTrackOrder; 0 = none
    int32_t CurrentLapIndex = 0;   // lap the car is on (index into LapTimes); 0 before the first lap
    int32_t LapsBehindLeader = 0;  // laps behind the leader
    int32_t ProjectedBestTime = 0; // the better of ProjectedLapTime and FastTime
    int32_t ProjectedRank = 0;
    int32_t LiveProjectedRank = 0;
    int32_t ProjectedClassRank = 0; // projected rank within the class
    int64_t ElapsedTime = 0; // session elapsed time at the end of the last completed lap, time units; -1 = none yet
    int64_t TimeOfDay = 0;   // time of day of the car's last timing event, time units
    int64_t SectionEntryElapsed = 0; // elapsed time at the last timing line crossed, time units
    TTelemetryData Telemetry;        // live position and car data
    int32_t TransponderID = 0;       // transponder id given on creation and by the feed
    ReservedBytes<4> Reserved20;
    QString LastCompletedId; // identifier of the last completed-lap message; a change starts a new lap record
    QString FirstName;
    QString LastName;
    QString Nationality;
    QString LapStatus;            // status letter of the last lap as logged
    QString Vehicle;              // make of the car; on a database restore Engine, a blank and Chassis, trimmed
    QString DriverName;           // name of the driver now in the car
    QList<TTeamDriver> Drivers;   // the drivers known for the car, in order of appearance (FindTeamDriver)
    int32_t PreviousPosition = 0; // the Position before the last change of the running order
    int32_t FastLap = 0;          // lap number of FastTime
    int32_t SecondFastLap = 0;    // lap number of the second fastest lap (the entry after the fastest in LapsByTime)
    int32_t GapOnTrack = 0;       // time to the car ahead on track at the last timing line, time units
    int32_t MinimumGap = 0;       // smallest gap on track of the running lap, time units
    // smallest gap on track at the straight-line timing lines of the running lap (tow measure)
    int32_t MinGapOnStraights = 0;
    // sum of GapOnTrack from the head of the track order to this car, written by the linear gap map; not read by the
    // race model
    int32_t TrackOrderGap = 0;
    ReservedBytes<8> Reserved132;
    int32_t LapsToGo = 0;       // projected laps to go
    int64_t LastLapTime = 0;    // time of the last completed lap, time units
    int64_t FastTime = 0;       // time of the fastest lap, time units; below 1 = none
    int64_t SecondFastTime = 0; // time of the second fastest lap, time units
    int64_t LapsLed = 0;
    int64_t StartPosition = 0;
    int64_t PitStops = 0;           // number of pit stops (entries of PitLaneTimes)
    int64_t LastPitLap = 0;         // lap of the last pit stop
    int32_t TireChangeLap = 0;      // lap of the last tyre change as the position message gives it; not read
    int32_t NonTowFastTime = 0;     // time of the fastest lap that was not towed, time units
    int32_t NonTowFastLap = 0;      // lap number of NonTowFastTime
    int32_t NonTowRank = 0;         // rank by NonTowFastTime
    int32_t AverageLap = 0;         // mean lap time, time units
    int32_t AverageGreenLap = 0;    // mean of the recent green laps, time units
    int32_t AverageLapOverride = 0; // average lap time set by hand in the pit-strategy windows, time units; 0 = none
    QString DiffText;               // text of the difference to the leader
    QString GapText;                // text of the gap to the car ahead
    QString Reserved268;
    int32_t LapsBehindNext = 0;   // laps behind the car ahead
    int64_t TimeBehindLeader = 0; // time behind the leader, time units
    int64_t TimeBehindNext = 0;   // time behind the car ahead, time units
    QString IntDiffText;          // difference text of the last intermediate as the web feed gives it; not read
    QString GapOnTrackText;       // gap-on-track text with its closeness marker ("*", "**", "+")
    QString PriorCar;             // number of the car ahead on track at the last timing line
    // number of the car ahead when MinimumGap was measured; copied into the lap record when the lap ends
    QString MinimumGapCar;
    double LastLapSpeed = 0;      // speed of the last lap, miles per hour
    double FastLapSpeed = 0;      // speed of the fastest lap, miles per hour
    double SpeedDiffToLeader = 0; // difference of FastLapSpeed to the leader's
    int32_t ClassPosition = 0;    // place within the class
    int32_t ClassDiffInLaps = 0;  // laps behind the class leader
    int32_t ClassGapInLaps = 0;   // laps behind the car ahead in the class
    int32_t ClassDiff = 0;        // time behind the class leader, time units
    int32_t ClassGap = 0;         // time behind the car ahead in the class, time units
    // copy of ClassDiffInLaps kept by the running-order and pit-lane windows between refreshes
    int32_t ShownClassDiffInLaps = 0;
    // highlight set by the running-order and pit-lane windows; cleared by the crossing message
    bool LapHighlight = false;
    // highlight set by the running-order window and the pit-lane rows, read and set by the track map
    bool MapHighlight = false;
    QString TrackStatus;       // flag the car runs under ("G", "Y", "R", "W", "K", "C", "U")
    int32_t Points = 0;        // championship points
    int32_t DriverPoints = 0;  // driver points as the result messages give them; not read
    int32_t EntrantPoints = 0; // entrant points as the result messages give them; not read
    int32_t ChassisPoints = 0; // chassis points as the result messages give them; not read
    int32_t EnginePoints = 0;  // engine points as the result messages give them; not read
    // the result messages report the car off track (an "Active" car then gets Status "Off-Track")
    bool OffTrack = false;
    ReservedBytes<8> Reserved411;
    QString Reserved419;
    QString HomeTown;
    QString Chassis;
    QString Aero;
    QString Engine;
    QString TireSupplier;
    QString Nation;
    QString Sponsor;
    QString TeamName;
    QString ClassName;
    QString Reserved499;
    bool Rookie = false; // rookie flag of the result messages; not read
    ReservedBytes<10> Reserved508;
    int64_t OverallBestTime = 0; // best of PracticeTime and FastTime, time units
    ReservedBytes<8> Reserved526;
    int64_t PracticeTime = 0; // best time of earlier sessions (practice-times file), time units
    ReservedBytes<8> Reserved542;
    int32_t QRank = 0;                     // rolling-qualifying rank
    int32_t OverallRank = 0;               // rank by OverallBestTime
    int32_t OverallBestLap = 0;            // lap of OverallBestTime, -1 when it comes from practice
    int32_t RollingQualifyingFirstLap = 0; // first lap of the best rolling-qualifying run
    ReservedBytes<4> Reserved566;
    QString ClassDiffText; // text of ClassDiff
    QString ClassGapText;  // text of ClassGap
    ReservedBytes<28> Reserved586;
    QStringList AdditionalFields; // extra fields of the entry message, in message order
    ReservedBytes<60> Reserved622;
    int32_t PitWindowLaps = 0;         // laps value kept by the pit-strategy windows and shown by the results grid
    int32_t PushToPass = 0;            // push-to-pass activations left
    int32_t Marker = 0;                // -1 on creation; not read
    QList<TLapTimes> LapTimes;         // lap records indexed by lap number (entry 0 = before the first lap)
    QList<int32_t> LapsByTime;         // lap numbers (indexes into LapTimes), fastest lap first (lapsbytime.h)
    QList<TSectionTimes> PitLaneTimes; // one entry per pit-lane visit
    TLapTimes BestLap;                 // copy of the fastest lap
    TLapTimes BestLapDelta;            // BestLap minus the reference car's
    TLapTimes BestSections;            // best time per section; its LapTime is the optimal lap
    TLapTimes BestSectionsDelta;       // BestSections minus the reference car's
    TLapTimes BestSectionsClassDelta;  // BestSections minus the class or session best sections
    TLapTimes BestRollingLap;          // best rolling lap
    TLapTimes BestRollingLapDelta;     // BestRollingLap minus the reference car's
    // the car's reference lap: a copy of its last completed lap whose second section (index 1) has a time above 0
    // and below 36,000,000, with section times replaced by the car's green-flag averages; Lap = Laps + 1
    TLapTimes CurrentLap;
    // copy of the car's last completed lap whose pit-out section (PitOutSection) has a time above 0 and below
    // 36,000,000; the timeline monitor sizes its Sections to the track's sections
    TLapTimes LastPitOutLap;
    // copy of the car's last completed lap whose pit-in section (PitInSection) has a time above 0 and below
    // 36,000,000
    TLapTimes LastPitInLap;
    TLapTimes NonTowBestLap;       // copy of the fastest lap that was not towed
    bool Selected = false;         // the car is picked for the graphs and windows (car-colour file)
    double GreenEconomy = 0;       // fuel use under green, miles per US gallon (fuel-economy file)
    double YellowEconomy = 0;      // fuel use under yellow, miles per US gallon
    double FuelCapacity = 0;       // tank size, US gallons
    QList<int32_t> PlannedPitLaps; // planned pit-stop laps
    int32_t LineChartColumn = 0;   // column of the car in the line chart; 0 on creation
    ReservedBytes<1> Reserved4257;
    int32_t CarColor = 0;          // colour of the car (car-colour file)
    int32_t PenColor = 0;          // text colour of the car
    ObjectHandle NumberPicture;    // car-number picture (a bitmap object) or none
    int32_t GraphColor = 0;        // graph colour, -1 = automatic
    int32_t GraphShape = 0;        // graph point shape, -1 = automatic
    int32_t GraphSize = 0;         // graph point size, -1 = automatic
    int32_t GraphWidth = 0;        // graph line width, -1 = automatic
    int32_t StintStartElapsed = 0; // elapsed time at which the running stint began, time units; -1 on creation
    ReservedBytes<8> Reserved4294;
    QList<TStint> Stints; // driver stints in order
    // elapsed time of the car's latest crossing of the start/finish or pit start/finish line, time units
    int64_t LapStartElapsed = 0;
    int64_t LapElapsed = 0; // time into the running lap at the last timing line, time units
    // the car's place at its last timing line among the cars on the same lap, oval qualifying; -1 none
    int32_t LinePlace = 0;
    int32_t LastLapRank = 0;
    int32_t LastLapClassRank = 0; // rank by last lap time within the class
    // position at the last intermediate as the web feed and the intermediate message give it; not read
    int32_t IntermediateRank = 0;
    int32_t ReferenceDelta = 0;   // lap in progress minus the reference car's best lap up to the same point
    int32_t OwnSectionDelta = 0;  // sections of the lap in progress minus the same sections of the car's BestLap
    int32_t LiveDelta = 0;        // lap in progress minus the car's own best lap up to the same point
    bool LiveDeltaKnown = false;  // LiveDelta was measured: the own best lap reached the same point
    int32_t ProjectedLapTime = 0; // projected time of the lap in progress; -1 none
    int32_t ProjectedQualifyingTotal = 0; // projected total time of the qualifying run
    int32_t RollingLapTime = 0;           // time since the car crossed its current timing line one lap earlier
    QString PitInCommitStatus;            // flag and pit state letters at the pit-in commitment line ("Y" + "C", ...)
    int32_t QualifyingLapCount = 0;       // laps in the kept qualifying run
    QList<TLapTimes> QualifyingLaps;      // entry 0 the lap before the run, 1 .. N the run
    int32_t QualifyingTotal = 0;          // total of the best rolling-qualifying run, time units
    QString QStatus;                      // "Calc." or "N/A"
    int32_t QAttempt = 0;                 // qualifying attempt of the qualifying message
    bool QualifyingHighlight = false;     // highlight of the qualifying message; read by the results grid colouring
    int32_t QDay = 0;                     // qualifying day of the qualifying message
    // qualifying result id of the qualifying message; the results window keys its qualifying rows by car number,
    // TransponderID and this id
    int32_t QualID = 0;
    QString Tire;                  // tyre text of the position message
    int32_t PushToPassSeconds = 0; // push-to-pass time left, whole seconds (position message)
    bool PushToPassActive = false; // push-to-pass in use (position message)
    int32_t Passes = 0;     // passes of the car as the result message gives them; summed into the session's TotalPasses
    int32_t ExtraCount = 0; // a further count of the result messages; not read
    int32_t BestPosition = 0;       // best (lowest non-zero) running position; the start position on a restore
    int32_t WorstPosition = 0;      // worst (highest) running position; the start position on a restore
    QString LastCrossingText;       // a text field of the last crossing message, read by the track map
    int32_t PitInCommitElapsed = 0; // elapsed time at the pit-in commitment line, time units
    ReservedBytes<2> Reserved5066;
    TTelemetryData Reserved5068;
    ObjectHandle Reserved5658;
    ObjectHandle Reserved5666;
    TLapTimes Reserved5674;
    TLapTimes Reserved5992;
    TLapTimes Reserved6310;
    TLapTimes Reserved6628;
    ReservedBytes<24> Reserved6946;
    QString Reserved6970;
    ReservedBytes<4> Reserved6978;
    // index in Drivers of the driver in the car, as the qualifying and result messages give it; -1 while the car is
    // not "Active"
    int32_t DriverIndex = 0;
    int32_t ZorvikEntryId = 0; // entry id of the web feed; the key of FindCompetitorByEntryId
    ReservedBytes<8> Reserved6990;

    static const TypeLayout& Layout();
    friend bool operator==(const TCompetitorInfo&, const TCompetitorInfo&) = default;
};

// The competitors of the session (live, viewed or replayed).
using ArrayOfCompetitors = QList<TCompetitorInfo>;
