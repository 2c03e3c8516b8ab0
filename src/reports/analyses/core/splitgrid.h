#pragma once

// The split analysis (F1) as a grid: the cell texts written from its table "FastestSplits"
// (splitanalysis.h) into the window's text table, and the width rules of its columns.
//
// The grid's title row is the table's (SplitAnalysisTable::Titles): "Pos", "Nr", "Class",
// "Driver", "Theoretical", "Delta", "FL-OL", then one group per section column of the table (the
// section, its delta, its rank, then Lap, Elapsed and TOD, or the four columns of Average Times),
// then "Rating" and "Engine". Under "Sort by Individual Sections" a group is the car number, the
// section and its delta (no rank), and each group is written in the row of its own section rank,
// so every group reads in its own order.
//
// Times are table values in milliseconds times the session's time divisor; texts come from the
// shared time texts (FormatSeconds and the fixed-point texts of gaps).

#include <QString>
#include <QStringList>

#include <cstdint>

class RaceModel;
class ReportTable;
class ResultsGrid;

// What the texts and widths depend on: the window's items and the main window's options.
struct SplitGridOptions
{
    // The window's items.
    bool ShowAsSpeed = false;              // "Show as Speed"
    bool AverageTimes = false;             // "Average Times"
    bool SortByIndividualSections = false; // "Sort by Individual Sections"
    bool ShowByDrivers = false;            // "Show by Drivers"
    bool Engine = true;                    // "Engine"
    bool ExcludeOtherClasses = true;       // "Exclude Other Classes"
    bool VsP1 = false;                     // "Vs. P1"
    bool VsCar = false;                    // "Vs. Car #"
    QString CompareCarNumber;              // the car of "Vs. Car #"
    bool HideDeltas = false;
    bool HideSectionTimes = false;
    bool HideSectionRank = false;
    bool IncludeLap = false;
    bool IncludeElapsedTime = false;
    bool IncludeTOD = false;
    bool StandardSections = true;
    bool IntermediateSections = false;
    bool LogicalSections = false;
    bool SpeedTraps = false;
    bool PitSections = false;
    bool CustomSections = false;
    // The main window's options and settings.
    bool ShowMinutes = false;     // "m:ss.nnn": times as clock texts
    bool DeltaPercentage = false; // "Delta %": deltas as percentages
    int ReportDigits = 4;         // the reports' decimals
};

// How a fill ended.
enum class SplitFillEnd : uint8_t {
    NoTable,        // no table, or not open: nothing written
    Filled,         // every row written
    MissingSection, // a section of the track has no column: the fill stopped there
};

// Writes every data cell of the grid from the table, in the table's current order under the class
// filter of Exclude Other Classes (set here on the table). The data cells are emptied first (the
// titles stay); the row count becomes the rows read plus 1, at least 2. `sectionColumns` are the
// table's section columns by place in the track's list (SplitAnalysisTable::SectionColumns): a
// section without one (empty name, a name that clashes) has no group; a section whose name the
// table lacks ends the fill (MissingSection) with the rows written so far.
SplitFillEnd FillSplitGrid(RaceModel& model, ReportTable* table, const QStringList& sectionColumns,
                           const SplitGridOptions& options, ResultsGrid& grid);

// The rebuilds a fill asks for: after a fill that met a missing section the attempts rise by one
// and a rebuild is asked while they are then below 2; a completed fill (or no table) sets them to 0.
bool SplitRebuildAsked(SplitFillEnd end, int& refreshAttempts);

// The text a column's width is measured from, by the width rules of the titles, the section kinds
// and the items; empty: the column is hidden (width 0). One entry per title.
QStringList SplitColumnSamples(const RaceModel& model, const QStringList& titles, const SplitGridOptions& options,
                               int firstSectionColumn, int sectionColumnCount);

// The texts of single values, as the grid shows them (exposed for the tests).
struct SplitNumberFormat
{
    int TimeDigits = 3;   // the session's decimals (Ds)
    int ReportDigits = 4; // the reports' decimals
    int TimeDivisor = 1;
    bool Metric = false;
    double TrackLength = 0; // miles
    bool ShowMinutes = false;
    int Dt() const;           // section times, time deltas, the theoretical lap as a clock
    int Dp() const;           // percentages, speed differences, section speeds
    double SpeedUnit() const; // 1, or kilometres per mile when metric
};
// A time of the table as a clock text (ShowMinutes) or fixed seconds, with `decimals`.
QString SplitTimeText(int64_t value, const SplitNumberFormat& format, int decimals);
// The theoretical lap: a clock text with Dt, or seconds with the session's decimals.
QString SplitLapText(int64_t value, const SplitNumberFormat& format);
