#pragma once

// The line chart's table of crossings: one group per lap, in it one entry per timing line (same
// index as the track's timing lines) with that line's crossings in the order they are shown. The
// line chart keeps it; the running orders take their frozen, start-grid and restart orders from
// it. (Named apart from the model's crossing logs, TLapDetails and TLineCrossings, which are
// stored records of another shape.)

#include "model/laprecords.h"

#include <QList>
#include <QString>

#include <cstdint>

struct LineChartLine
{
    QString TimeLine;         // the line's name
    QString FirstNumber;      // the car placed first
    int64_t FirstElapsed = 0; // elapsed time of that crossing, time units
    QList<TCrossingInfo> Crossings;
};

struct LineChartGroup
{
    double CreatedAt = 0; // date-time the group was made
    QList<LineChartLine> Lines;
};

using LineChartLapList = QList<LineChartGroup>;

// The entry of lap group `lap`, line `line`; null when either index is outside the table.
inline const LineChartLine* LineChartEntry(const LineChartLapList& laps, int lap, int line)
{
    if (lap < 0 || lap >= laps.size() || line < 0 || line >= laps[lap].Lines.size())
        return nullptr;
    return &laps[lap].Lines[line];
}
