#pragma once

// Orderings of the competitors and the lap-chart entries.
//
// Every ordering (running order, track order, rank orders, ...) is a TArrayOfScoreboard that keeps
// place k in entry k: entry 0 is a placeholder that never holds a car, so an ordering with one
// entry holds no car and a reset ordering has exactly that one entry.

#include "model/layout.h"

#include <QList>
#include <QString>

#include <cstdint>

// One entry of an ordering.
struct TScoreboard
{
    int32_t CompetitorIndex = 0; // index into the competitor list
    int32_t Value = 0;           // the value the ordering sorted by, where it keeps one

    static const TypeLayout& Layout();
    friend bool operator==(const TScoreboard&, const TScoreboard&) = default;
};

using TArrayOfScoreboard = QList<TScoreboard>;

// Empties an ordering down to its unused entry 0.
void ResetOrdering(TArrayOfScoreboard& order);

// Number of places an ordering holds (its entries from 1 on).
int PlacesInOrdering(const TArrayOfScoreboard& order);

// Puts a competitor at `place` of an ordering, lengthening it first with cleared entries
// (competitor index -1) when it is shorter; the entry's value stays as it was, or becomes `value`
// in the second form. A place below 1 changes nothing (entry 0 never holds a car). The caller
// keeps `place` to a sane bound (a feed number is checked with the feed's bounds rule first).
void SetOrderingEntry(TArrayOfScoreboard& order, int32_t place, int32_t competitorIndex);
void SetOrderingEntry(TArrayOfScoreboard& order, int32_t place, int32_t competitorIndex, int32_t value);

// One car at one position of one lap of the lap chart.
struct TLapInfo
{
    QString Number; // car number; empty = free slot
    QString TrackStatus;
    QString Status;
    int32_t ElapsedTime = 0; // elapsed time at the end of the lap, time units
    ReservedBytes<16> Reserved28;

    static const TypeLayout& Layout();
    friend bool operator==(const TLapInfo&, const TLapInfo&) = default;
};
