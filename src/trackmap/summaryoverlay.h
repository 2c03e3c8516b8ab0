#pragma once

// The laps of the summary overlay ("Summary Format"): the session's optimal lap, the P1 car's lap
// and the lap of every team and follow car, the delta record that colours the map, and the
// window caption.

#include "model/laprecords.h"
#include "trackmap/comparemap.h"

#include <QList>
#include <QString>

#include <cstdint>

class RaceModel;

struct SummaryLap
{
    TLapTimes Lap;
    QString Title; // "Optimal", or the car's last name
};

struct SummaryChoice
{
    bool DefaultMap = false; // no optimal lap yet: the default map, the caption left as it was
    QList<SummaryLap> Laps;
    TLapTimes Delta;
    QString Caption;
};

// With `vsBestSplits` the cars' best sections are listed, else their best laps.
SummaryChoice ChooseSummaryLaps(RaceModel& model, bool vsBestSplits);

// What the summary's tables and colours read of the window and the program.
struct SummaryTableOptions
{
    DeltaColours Colours;
    uint32_t TrackColour = 0;
    uint32_t LeaderColour = 0x00FF00; // the title row
    int ReportDigits = 4;             // most decimals of a speed, at most 3 are used
    bool VsBestLap = false;           // "Vs. Best Lap": the further rows against row 1
    bool VsBestSplits = false;        // "Vs. Best Splits": row 1 relative too
};

// One row of a summary table: the lap's title, its rank in the section, its time or speed (or the
// difference to the reference), and the colour the row is tinted in.
struct SummaryRow
{
    QString Name;
    QString Rank;
    QString Value;
    uint32_t Colour = 0;
};

// The colour of section i: by `delta` when it holds every track section, else lap 0 against lap 1.
uint32_t SummarySectionColour(const RaceModel& model, const QList<SummaryLap>& laps, const TLapTimes& delta,
                              qsizetype i, const SummaryTableOptions& options);

// The table under the label of section i, one row per lap; `trap` gives the speed-trap table
// (speeds instead of times, every further row against lap 0).
QList<SummaryRow> SummaryTable(RaceModel& model, const QList<SummaryLap>& laps, qsizetype i, bool trap,
                               const SummaryTableOptions& options);
