#pragma once

// Crossing logs: all crossings of one timing line, and the crossing logs of one lap.

#include "model/laprecords.h"
#include "model/layout.h"

#include <QList>
#include <QString>

#include <cstdint>

// The crossing log of one timing line: the latest crossing and every crossing in order of arrival.
struct TLineCrossings
{
    QString TimeLine;
    QString LastCar;           // number of the car that crossed last
    int64_t LastElapsed = 0;   // latest elapsed time of a crossing, time units
    int64_t LastTimeOfDay = 0; // time of day of that crossing, time units
    QList<TCrossingInfo> Crossings;

    static const TypeLayout& Layout();
    friend bool operator==(const TLineCrossings&, const TLineCrossings&) = default;
};

// The crossing logs of one lap.
struct TLapDetails
{
    ReservedBytes<8> Reserved0;
    QList<TLineCrossings> Lines;

    static const TypeLayout& Layout();
    friend bool operator==(const TLapDetails&, const TLapDetails&) = default;
};
