#pragma once

// Live position and car data of one car, and the telemetry samples of a car as a telemetry file
// holds them. Members are listed in packed order; members named ReservedNNN are never used by any
// operation and are carried unchanged by a snapshot.

#include "model/layout.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// Live position and car data of a car, overwritten field by field by the position, lap and
// biometrics messages, the web feed, the lap engine and the track map. Speeds are miles per hour,
// distances metres from the start/finish line, date-times days since 30 December 1899.
struct TTelemetryData
{
    // Read for every car at every timing line: first in the record (the session file takes the
    // fields from their places in the layout table).
    double SampleTime = 0;       // date-time at which the last position message for the car arrived
    int32_t CurrentSection = 0;  // index in TrackModel.Sections of the section the car is in; -1 none
    int32_t CurrentTimeLine = 0; // index in TrackModel.TimeLines of the last timing line crossed
    int32_t LineIndex = 0;   // index of the last timing line crossed as the crossing message names it (FindTimeLine)
    int32_t LineElapsed = 0; // session elapsed time at the last timing line crossed, time units
    QString LastLine;        // name of the last timing line crossed
    bool TelemetryValid = false; // the position samples of the car can be used (cleared by a crossing without them)
    ReservedBytes<36> Reserved9;
    double Speed = 0; // speed, miles per hour (web feed: its km/h value divided by 1.609344)
    ReservedBytes<112> Reserved53;
    QString Reserved165;
    QString Reserved173;
    QString Reserved181;
    QString Reserved189;
    ReservedBytes<8> Reserved197;
    // push-to-pass activations left (position message); rounded into the competitor's PushToPass
    double PushToPassCount = 0;
    ReservedBytes<8> Reserved213;
    // the seven values of the biometrics message in order: heart rate, respiration rate, a third value, skin
    // temperature, three further values
    std::array<double, 7> BiometricValues{};
    ReservedBytes<8> Reserved277;
    QString TireText; // tyre field of the position message as received
    // push-to-pass time left, seconds (position message); rounded into the competitor's PushToPassSeconds
    double PushToPassTime = 0;
    bool PushToPassOn = false; // push-to-pass in use (position message field "1")
    ReservedBytes<12> Reserved302;
    double EstimatedDistance = 0; // estimated metres from the start/finish line (track map)
    double LastEstimateTime = 0;  // date-time of the last estimate (track map)
    double DisplayDistance = 0;   // distance at which the map draws the car (track map)
    // the car's pace relative to its reference lap (best lap time over projected lap time, or section-based); 1.0
    // when unknown
    double PaceRatio = 0;
    int32_t CurrentGroupLine = 0; // index in TrackModel.TimeLines of the track line the last line stands for; -1 none
    ReservedBytes<4> Reserved350;
    QString LineTrackStatus; // flag at the last timing line crossed
    ReservedBytes<132> Reserved386;
    QString Reserved518;
    ReservedBytes<8> Reserved526;
    double Latitude = 0;  // GPS latitude (web feed "lat")
    double Longitude = 0; // GPS longitude (web feed "lon")
    ReservedBytes<24> Reserved550;
    double GpsTime = 0; // GPS time of the web feed ("time", microseconds) as a day fraction
    ReservedBytes<8> Reserved582;

    static const TypeLayout& Layout();
    friend bool operator==(const TTelemetryData&, const TTelemetryData&) = default;
};

// The telemetry samples of one car, as a telemetry file holds them.
struct ArrayOfTelemetryData
{
    QString Name; // car number the samples belong to
    ReservedBytes<4> Reserved8;
    QList<TTelemetryData> Samples; // telemetry samples in order

    static const TypeLayout& Layout();
    friend bool operator==(const ArrayOfTelemetryData&, const ArrayOfTelemetryData&) = default;
};

// One telemetry sample list per competitor, as read from a telemetry file.
using ArrayOfTelemLog = QList<ArrayOfTelemetryData>;
