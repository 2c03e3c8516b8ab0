#pragma once

// The track model: its sections (and speed traps) and its timing lines.
//
// Lengths are miles, distances along the lap metres from the start/finish line (-1 unknown),
// times integers in time units, date-times doubles of days since 30 December 1899. Members are
// listed in packed order; their layout tables give the byte offsets that session files use.
// Members named ReservedNNN are never used and are carried unchanged by a snapshot.

#include "model/layout.h"

#include <QList>
#include <QString>

#include <cstdint>

// Units of the track: lengths in miles, distances in metres, stored section lengths in inches.
constexpr double MetresPerMile = 1609.344;
constexpr double InchesPerMile = 63360.0;

// One section of the track; also one speed trap in TTrackData::SpeedTraps.
struct TSectionData
{
    QString Name;
    QString Alias;            // display name
    double Length = 0;        // miles
    double StartDistance = 0; // metres from the start/finish line to the start; -1 unknown
    double EndDistance = 0;   // metres from the start/finish line to the end; -1 unknown
    QString StartLine;        // name of the start timing line
    QString EndLine;          // name of the end timing line
    ReservedBytes<4> Reserved56;
    int32_t X = 0; // map position of the section label
    int32_t Y = 0;
    bool Active = false; // the track decoder gave the section its lines
    QString Kind;        // "S" sector, "P" pit, "T" speed trap, "L" lap section, "I", "C" custom
    QString Reserved77;
    QString Reserved85;
    ReservedBytes<16> Reserved93;

    static const TypeLayout& Layout();
    friend bool operator==(const TSectionData&, const TSectionData&) = default;
};

// Whether the section's kind holds the letter (as Kind.contains(letter)): a kind is a letter or
// two, read in place at every section time.
inline bool SectionKindHas(const TSectionData& section, char16_t letter)
{
    for (const QChar c : section.Kind)
        if (c.unicode() == letter)
            return true;
    return false;
}

// One timing line of the track.
struct TTimeLine
{
    QString Name;
    QString TrackLine;   // the track line this line stands for (itself for a track line)
    double Distance = 0; // metres from the start/finish line; -1 unknown
    bool IsPitLine = false;
    bool AddedByRebuild = false; // created by the track rebuild, or crossed at least once
    int32_t LastCrossingElapsed = 0;
    int64_t LastCrossingTimeOfDay = 0;
    QString LastCar;       // number of the car that crossed last
    int32_t MissCount = 0; // times the timeline monitor found the line missed since its last crossing
    double Temperature = 0;
    double TemperatureTime = 0; // date-time of that temperature
    int32_t TempLocationX = 0;  // position of the temperature label
    int32_t TempLocationY = 0;
    int32_t DurmoLoopIndex = 0;
    QString DurmoLoopName;
    double LastCrossingAt = 0; // local date-time at which the last crossing arrived

    static const TypeLayout& Layout();
    friend bool operator==(const TTimeLine&, const TTimeLine&) = default;
};

// The track: lengths, the start/finish and pit lines, the sections and the timing lines.
struct TTrackData
{
    ReservedBytes<10> Reserved0;
    QString Reserved10;
    QString TrackSessionCode; // session code of the stored track definition
    QString TrackName;
    QString Venue;
    double TrackLength = 0; // miles
    double TrackLengthMetres = 0;
    int32_t SectionCount = 0;
    int32_t LapSectionCount = 0; // sections of kind "L"
    int32_t SpeedTrapCount = 0;  // sections of kind "T"
    int32_t SectorCount = 0;     // sections of kind "S"
    ReservedBytes<4> Reserved74;
    QString SFLine; // start/finish timing line
    int32_t SFLineIndex = 0;
    QString PitSFLine; // pit-lane start/finish timing line
    int32_t PitSFLineIndex = 0;
    QString StartLine;          // timing line of the start; SFLine when the track message leaves it empty
    int32_t StartLineIndex = 0; // 0 when unknown
    int32_t MinimumLapTime = 0; // lap time at 250 mph, time units
    QString PitOutName;         // pit-out section
    QString PitInName;          // pit-in section
    QString Reserved134;
    int32_t PitOutSection = 0;
    int32_t PitInSection = 0;
    ReservedBytes<4> Reserved150;
    bool CustomDefined = false; // the track definition file declares custom sections
    ReservedBytes<1> Reserved155;
    bool PitLaneCrossesSF = false;
    bool SectionLinesComplete = false; // every section has a start and an end line
    bool Oval = false;
    QString LastTrackMessage;
    QString LastTimelineMessage;
    QList<TSectionData> Sections;
    QList<TSectionData> SpeedTraps; // copies of the sections shorter than the speed-trap length
    QList<TSectionData> Reserved191;
    QList<TSectionData> Reserved199;
    QList<TSectionData> Reserved207;
    QList<TTimeLine> TimeLines;

    static const TypeLayout& Layout();
    friend bool operator==(const TTrackData&, const TTrackData&) = default;
};
