#pragma once

// The line chart's crossings, read from the session's LineCrossingLog table: per lap group and
// timing line the cars in the order they crossed, with the grid the line chart shows them in.
//
// One object serves the whole program (TheLineChartModel): the line chart shows it, the running
// orders and the pit-lane monitor freeze their orders at one of its lap groups and lines. It reads
// only the rows added since its last look (by the table's IDX, a bound parameter), places each
// crossing in a lap group and keeps each car's LineChartColumn and the session's
// LastLineCrossingIndex. It writes no row.
//
// Grid addressing: column c >= 1 shows group (c - 1) / n, timing line (c - 1) % n, n being the
// number of timing lines of the track; row 0 holds each group's lap label in the group's first
// column, row 1 the timing-line names, row r >= 2 crossing r - 2 of the column; column 0 of row
// r >= 2 shows r - 1. Cell texts are made from the crossings when asked, by one rule.
//
// Following the feed: NoteCrossings() (the crossing dispatcher, after each crossing message) only
// notes that crossings arrived; TickChanges() (once per display tick) reads what arrived, or
// rebuilds after a replay jump or a reopened database. ClearLineChart() followed by its full read
// is the one rebuild. Main thread only.

#include "reports/live/core/linechartlaps.h"

#include <QString>

#include <cstdint>
#include <functional>

class ModelChangeSet;
class RaceModel;
struct SessionDatabase;
struct TCompetitorInfo;

// One row of LineCrossingLog as the line chart places it.
struct LineChartCrossingRow
{
    QString TimeLine;
    QString Number;
    int32_t ElapsedTime = 0;
    int32_t Lap = 0;
    QString TrackStatus;
    QString CrossingStatus;
    int32_t TimeOfDay = 0;
    int32_t LeaderLap = -1; // -1: the row has none
};

class LineChartModel
{
public:
    // Both outlive the object (or the next Bind); `database` may be null (nothing is read).
    LineChartModel(RaceModel& model, SessionDatabase* database);
    // Follows another race model and session database from now on: the chart starts empty and
    // hidden.
    void Bind(RaceModel& model, SessionDatabase* database);
    LineChartModel(const LineChartModel&) = delete;
    LineChartModel& operator=(const LineChartModel&) = delete;

    const LineChartLapList& Laps() const { return laps_; }

    // Counts the rebuilds (the chart emptied before a full read): a view of the grid starts over
    // when it changed.
    uint64_t Generation() const { return generation_; }
    // The first lap group changed (a group added, a crossing placed or moved) since the last call;
    // -1 when none.
    int TakeFirstChangedGroup();

    // Whether the chart is shown: reads happen only then (ClearLineChart empties it even so).
    bool Shown() const { return shown_; }
    // Becoming shown reads what arrived meanwhile.
    void SetShown(bool shown);

    // Crossings arrived: the next TickChanges reads them. No database work.
    void NoteCrossings() { crossingsNoted_ = true; }
    // Crossings were noted that no TickChanges has read yet.
    bool CrossingsNoted() const { return crossingsNoted_; }
    // Once per display tick: a replay jump or a reopened session database rebuilds; otherwise,
    // when crossings were noted, the rows added since the last look are read. Query errors are
    // thrown (SqlError).
    void TickChanges(const ModelChangeSet& changes);

    // Reads the rows after LastLineCrossingIndex in order of time of day, elapsed time, time stamp
    // and IDX, and places each (AddLineCrossing). A row lacking a required value is skipped but
    // still moves the index on; a failure placing one row skips that row. Outside races the
    // change from red to green first moves every car's column on to the last group; in a race
    // nothing is read until the running order has a leader. Nothing while no session database
    // with a LineCrossingLog table is open. Returns the rows read; errors while stepping through
    // the rows are thrown (SqlError) and keep what was placed.
    int ReadLineCrossings();

    // Places one crossing. A crossing on a timing line the track does not know ("P" read as "T"
    // for the look-up) is skipped, and so is a race crossing whose leader lap lies beyond the
    // highest lap seen + 1 (logged).
    void AddLineCrossing(const LineChartCrossingRow& row);

    // Empties the chart, every car's column and the race leader; then, when the track has timing
    // lines, reads the whole table again (when shown).
    void ClearLineChart();
    // Stamps the flag periods on the laps, crossings and LineCrossingLog rows
    // (ApplyFlagHistoryToLaps), then reads the whole table again so the chart shows the new
    // flags. A failure to stamp the table is thrown after the re-read.
    void RefreshCrossingFlags();

    // --- The grid ----------------------------------------------------------------------------------
    int TimeLineCount() const;
    int ColumnCount() const;
    int RowCount() const { return rowCount_; }
    // The text of a cell: lap labels in row 0, timing-line names in row 1, crossings below (the car
    // number with its markers: "U" unflagged, "Y" yellow, "R" red, "K" chequered or "C", "P" pit
    // lane, and in a race "-" when on a lower lap than the first car of the column); column 0 the
    // row numbers.
    QString CellText(int column, int row) const;
    // Columns of pit lines, of lines without a known distance and of blank names stay hidden.
    bool ColumnHidden(int column) const;
    // The lap label of group g ("12 L (1:23:45.6789)"); empty while its first line has no crossing.
    QString LapLabel(int group) const;
    // The lap index rows: group g's lap padded to three characters and the time of day of its first
    // crossing ("hh:mm:ss"); empty texts while it has none.
    QString IndexLap(int group) const;
    QString IndexTime(int group) const;

    // The caption the placement sets for the window ("Lap Leader", "Error labeling top row.");
    // empty while none. It stays until the window clears it.
    const QString& Caption() const { return caption_; }
    void ClearCaption() { caption_.clear(); }
    // Called when the placement sets a caption.
    std::function<void(const QString& caption)> captionChanged;

    // The date-time each new group is stamped with (at least just past the last group's); the
    // current local date-time unless set.
    std::function<double()> clock;

private:
    const QList<TCrossingInfo>* ListOf(int group, int line) const;
    void AppendGroup();
    void EnsureLine(int group, int line);
    int PlaceRaceCrossing(const LineChartCrossingRow& row, const TCompetitorInfo* car, int g, int t, bool& record);
    void SetCaption(const QString& caption);
    void Emptied();
    void MarkChanged(int group);
    void FullRefresh();
    void ForgetPlacement(); // no groups, rows, laps or car columns placed
    void TakeOutPlacedCrossings();
    bool IsRace() const;
    QString CrossingText(const QList<TCrossingInfo>& list, qsizetype k) const;

    RaceModel* race_;
    SessionDatabase* database_;
    LineChartLapList laps_;
    int rowCount_ = 5;
    int32_t highestLap_ = 0;
    int32_t highestLeaderLap_ = 0; // the highest leader lap of the race rows placed
    bool metInProgress_ = false;   // the rows began in a race in progress, before its lap was known
    QString previousTrackStatus_;
    QString raceLeaderNumber_;
    QString caption_;
    bool shown_ = false;
    bool crossingsNoted_ = false;
    uint64_t generation_ = 0;
    int firstChanged_ = -1;
};

// The program's line chart model, over TheRaceModel() and TheSessionDatabase() until bound to the
// main window's model.
LineChartModel& TheLineChartModel();
