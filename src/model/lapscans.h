#pragma once

// What the lap engine remembers of its scans over a car's laps from one message to the next, so
// that a message late in a long session does not rescan every lap of the car: per section the
// best time of the laps scanned so far, per stint the lap figures summed so far.
//
// A scan remembers only "settled" laps: those LapScanLag laps or more behind the car's current
// lap (and behind its last lap record). The lap engine keeps writing the laps around the current
// one (the working lap, the lap just completed, the lap holding the entry of a section that ends
// at the start/finish line), and those are scanned again every time. A settled lap changes only
//  - through the section-time message, which names the lap it wrote (the best-section scan looks
//    at that lap again, the average scans at that lap and the laps after it);
//  - in ways that can only make a remembered best worse (a lap invalidated, a section's time
//    replaced); the best-section scan checks that the lap holding its best still gives that time,
//    and scans every lap again when it does not;
//  - through operations that rewrite laps at large (a session restored or loaded, the cars
//    cleared, flags restamped, sections rebuilt or realigned, a lap invalidated, a car's lap count
//    going back, a section completed on an old lap, the bests recomputed): they call
//    ForgetLapScans, and the next scan reads every lap again.
// A change of the rules of the best-section scan (IgnoreInLapSectionTimes, TowFilter,
// TowThreshold, the session's time divisor, the number of track sections) forgets the best-section
// scans of every car.

#include "model/laptimeindex.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <limits>

class RaceModel;
struct TCompetitorInfo;

// Laps at or closer than this behind a car's current lap are never remembered.
constexpr int32_t LapScanLag = 4;

// The best time of one section over laps 1 to Settled of a car: the first lap with the smallest
// time that may be a best (Lap 0 and Time "no time" while none may).
struct BestSectionScan
{
    int32_t Settled = 0;
    int32_t Lap = 0;
    int32_t Time = 0;
    // Where the section's entry of Lap lay when the scan was made: only a hint for loading it
    // early (bestsections.cpp), never read through, as the lap's sections may have moved since.
    uintptr_t EntryAddress = 0;
};

// The figures of a stint's laps from From to Settled (see stints.cpp): lap counts, sums of lap
// times and the fastest lap.
struct StintLapScan
{
    int32_t From = 0;
    int32_t Settled = -1; // below max(From, 1): nothing summed yet
    int32_t Green = 0;
    int32_t Yellow = 0;
    int32_t CleanGreen = 0;
    int64_t Total = 0;
    int64_t CleanGreenSum = 0;
    int64_t YellowSum = 0;
    int64_t Best = std::numeric_limits<int32_t>::max(); // none yet
    int32_t BestLap = 0;
};

// The rules under which the best-section scans were made.
struct BestSectionScanRules
{
    bool IgnoreInLapSectionTimes = false;
    bool TowFilter = false;
    int32_t TowThreshold = 0;
    int32_t NoTime = 0;
    qsizetype SectionCount = -1;
    friend bool operator==(const BestSectionScanRules&, const BestSectionScanRules&) = default;
};

// The laps from 1 to Settled whose section can count for a green or for a yellow average (see
// averagescans.h), with their section times, and the latest of them with a time in the section:
// the averages look back through these instead of through every lap.
struct AverageLapScan
{
    int32_t Settled = 0;
    int32_t LastTimed = 0; // 0: none
    LapTimeIndex Green;
    LapTimeIndex Yellow;
};

// The remembered scans of one car, by section index and by stint index.
struct CarLapScans
{
    QString Number; // the car they belong to
    QList<BestSectionScan> Sections;
    QList<StintLapScan> Stints;
    // The leading stints whose figures are final (closed, not the last, every lap settled and
    // counted, under StintDivisor): a count starts after them.
    qsizetype FinalStints = 0;
    double StintDivisor = 0;
    QList<AverageLapScan> CompletedAverages; // by section index: the averages of completed sections
    QList<AverageLapScan> SectionAverages;   // by section index: the averages of timed sections
    // No average scan of either list has settled beyond this lap: a lap after it that is written
    // reopens none of them.
    int32_t AverageSettledBound = 0;
    // The last lap whose time the car's order of laps by time (lapsbytime.h) was last sorted with
    // while it was settled: the laps up to it need not be placed again. -1: the order is sorted
    // afresh.
    int32_t LapsByTimeSettled = -1;
};

struct LapScanCache
{
    BestSectionScanRules Rules;
    QList<CarLapScans> Cars; // by index in CompetitorList
};

// The remembered scans of a car of the model's CompetitorList; null for any other car (a copy,
// the replay's cars) and while a session restore runs: those scan every lap.
CarLapScans* LapScansOf(const RaceModel& model, const TCompetitorInfo& car);

// The last lap of the car that a scan may remember: LapScanLag laps behind the smaller of its
// current lap and its last lap record.
int32_t SettledLap(const TCompetitorInfo& car);

// The index of `car` in `cars` when it is one of the list's own records (not a copy), else -1.
qsizetype RecordIndexIn(const QList<TCompetitorInfo>& cars, const TCompetitorInfo& car);

// Forgets what the scans remember of every car, or of one car; either also forgets the results of
// the display's lap walks (lapresultcache.h).
void ForgetLapScans(const RaceModel& model);
void ForgetLapScans(const RaceModel& model, const TCompetitorInfo& car);
