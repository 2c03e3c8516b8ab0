#pragma once

// The fastest-splits strip above the live sections grid: eight rows over exactly the live grid's
// columns that compare, column by column, a reference with the team car.
//
//   row 0  the titles ("FASTEST" over the names, the column's title elsewhere)
//   row 1  O, the optimal reference: the session's (or class's) best sections, or P1's
//   row 2  the team car's best sections           row 3  its rank (and share of the loss)
//   row 4  B, the best-lap reference: P1's best lap (in a race P1 is the car with the best time
//          of its own), or the session's best sections
//   row 5  the team car's best lap                row 6  its rank (and share of the loss)
//   row 7  the team car live: the lap it is driving now
//
// It reads the viewed cars, orderings and session, as the live sections grid below it does: the
// replayed moment while the replay remote shows one. The fill refreshes the team-car copy
// (RaceModel::ReferenceCompetitor and TeamCarIndex; at a replayed moment a copy of its own) and
// sizes its lists to the track; everything else it only reads. Missing data
// (no team car, no P1, no reference, no section, no time) leaves the cells blank, or rows 2 and 5
// of a delta column as they stand.
//
// The texts carry no markers: the grid colouring reads the same records by row and column.

#include "grids/core/livesectionslayout.h"
#include "grids/core/resultsgrid.h"
#include "model/competitor.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class OptionSet;
class RaceModel;

inline constexpr int kFastestSplitsRows = 8;

// The inputs of one title rebuild or fill besides the race model and the options.
struct FastestSplitsInputs
{
    const LiveSectionsLayout& Live; // the live sections grid's columns
    double DiffThreshold = 1.05;    // SessionResults DiffThreshold: the "Gap" column
};

// The title of the "Gap" column for a threshold: "105%" for 1.05, "Threshold" from 5, "Gap" at 0 or
// below.
QString FastestSplitsGapTitle(double diffThreshold);

// "3 (42%)": a rank with its share of the loss, rounded half to even.
QString RankWithLossText(int32_t rank, double share);

class FastestSplits
{
public:
    FastestSplits();

    // Row 0 the titles, rows 1 to 7 the values; as many columns as the live grid.
    const ResultsGrid& Grid() const { return grid_; }
    // For the window model, which reads it (the texts are written only here).
    ResultsGrid& Grid() { return grid_; }
    // The width of each column, copied from the live grid (0: hidden).
    int Width(int column) const { return column >= 0 && column < widths_.size() ? widths_[column] : 0; }

    // The rows the strip shows (pnlSplitsResize): the Hide items and an empty team list hide some.
    static std::array<bool, kFastestSplitsRows> ShownRows(const RaceModel& model, const OptionSet& options);

    // UpdateFastestSplitsTitles: columns, widths, titles and row labels from the live grid; the
    // values are blanked.
    void UpdateTitles(const RaceModel& model, const OptionSet& options, const FastestSplitsInputs& inputs);
    // updateFastestSplits: rows 1 to 7.
    void Fill(RaceModel& model, const OptionSet& options, const FastestSplitsInputs& inputs);

private:
    ResultsGrid grid_;
    QList<int> widths_;
    TCompetitorInfo working_; // the team car as the fill found it
};
