#pragma once

// What the files of the live sections rows share: the inputs of one refresh, read once, and the
// number texts of the cells.

#include "grids/core/livesectionsrows.h"
#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// The lap a section delta is measured against.
enum class LiveReference : uint8_t { BestLap, BestSplits, P1Lap, CarBestSplits, CarBestLap, None };

struct LiveSectionsRows::Pass
{
    const TSessionInfo* Session = nullptr; // ViewSession
    int32_t Divisor = 1;                   // its TimeDivisor, at least 1
    int Decimals = 0;                      // smaller of its TimeDigits and LiveSectionDigits
    int SpeedDecimals = 0;                 // smaller of LiveSectionDigits and 3
    bool ShowMinutes = false;              // "m:ss.nnn"
    int64_t SessionTime = 0;               // elapsed seconds x 1000 x divisor, rounded
    int64_t OneHour = 3600000;             // one hour in race-time units
    bool Race = false;                     // the viewed session is a race
    bool Replay = false;                   // a replayed moment is shown
    int64_t ReplayTime = 0;                // viewed elapsed seconds x 1000 x the live divisor
    double TrackMiles = 0;                 // the viewed session's track length
    double LengthFactor = 1;               // 1.609344 in a metric session

    bool HideSections = false;
    bool ClearOnNewLap = false;
    bool DeltaPercentage = false;
    bool UseProjTimeForP1 = false;
    bool IncludeProjTimes = false;
    bool ResultsShowAsSpeed = false;
    bool FullName = false;         // "Full Name": the driver text in "Name", as in the results grid
    bool SessionBestMarks = false; // "**" from the session's best sections (vs BestSplits or Car BestSplits)

    LiveReference Reference = LiveReference::BestLap;
    const TCompetitorInfo* CompareCar = nullptr; // the "vs Car" car, null: each car's own
    const TLapTimes* SessionBest = nullptr;      // the viewed session's best sections
    const TLapTimes* P1Best = nullptr;           // P1's best lap; null without P1
    const TCompetitorInfo* Leader = nullptr;     // ViewOrder place 1
    const TCompetitorInfo* P6 = nullptr;         // ViewOrder place 6
    LiveSectionsRowSettings Settings;
    TLapTimes NoLap; // the empty reference ("none checked")
};

// V / 1000 / divisor in fixed notation (7 significant digits) with the pass's decimals.
QString LiveFixedText(const LiveSectionsRows::Pass& pass, int64_t value);
// The clock form while "m:ss.nnn" is checked, else LiveFixedText.
QString LiveTimeText(const LiveSectionsRows::Pass& pass, int64_t value);
// The speed of `miles` (x 1.609344 in a metric session) covered in `time` race-time units.
QString LiveSpeedText(const LiveSectionsRows::Pass& pass, double miles, int64_t time);
// A number with the speed decimals.
QString LivePercentText(const LiveSectionsRows::Pass& pass, double value);

// The reference lap of a car for the section deltas.
const TLapTimes& LiveReferenceLap(const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car);

// Whether lap `lap` of the car held section records at the moment shown. Live: whether it holds
// any. At a replayed moment the lists hold what the car did up to the end of the session: a
// completed lap held its records then, and the lap in progress once it held a crossing or a timed
// section (the live lap takes its section records with the first crossing or section time stored
// on it).
bool LiveLapHeldSections(const RaceModel& model, const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car,
                         qsizetype lap);

// Whether section `section` of the car's lap `lap` was timed at the moment shown (a replayed
// moment: completed before it, SectionEndElapsed).
bool LiveSectionTimedAt(const RaceModel& model, const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car,
                        qsizetype lap, qsizetype section);

// The time of section `i` of a lap; 0 when the lap has no such record.
inline int64_t LiveSectionTimeOf(const TLapTimes& lap, int i)
{
    return i >= 0 && i < lap.Sections.size() ? lap.Sections.at(i).SectionTime : 0;
}
