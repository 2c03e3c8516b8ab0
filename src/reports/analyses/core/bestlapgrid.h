#pragma once

// The best-lap analysis (F4) as a grid: its title row, the width rules of its columns and the
// cell texts written from its table (bestlaptable.h) into the window's text table.
//
// Two layouts: with fewer than 2 standard sections (TrackModel.SectorCount) the fixed 17 columns
// ("P", "No", "Class", "Driver", "BestTime", "Delta", "FL", "Laps", "LapTime", "± FLT", "PTS",
// "PTime", "± PT", "ElapsedTime", "TOD", "Average" after the IDX column); otherwise columns 1 to
// 6, then per section with a group (a kind with "S", "C", "I" or "T" and no "P", a length, a name
// the track finds, not "STOPTIME") its time, delta and rank ("R" + characters 2 and 3 of its
// name), then "Engine", "FL", "ElapsedTime", "TOD" and, by drivers, "Rating". A track with
// sections but fewer than 2 standard ones shows the fixed layout and no groups.

#include <QString>
#include <QStringList>

#include <cstdint>

class RaceModel;
class ReportTable;
class ResultsGrid;
struct TLapTimes;

struct BestLapGridOptions
{
    // The window's items.
    bool ShowAsSpeed = false;   // "Show As Speed"
    bool ShowByDrivers = false; // "Show By Drivers"
    bool Engine = false;        // "Engine"
    bool ExcludeOtherClasses = true;
    bool HideDeltas = false;
    bool HideSectionTimes = false;
    bool HideSectionRank = false;
    bool StandardSections = true;
    bool IntermediateSections = false;
    bool TrapSpeedSections = false;
    bool CustomSections = false;
    // The main window's options and settings.
    bool ShowMinutes = false;
    bool DeltaPercentage = false;
    int ReportDigits = 4;
};

// Whether the track has the section layout (2 or more standard sections).
bool BestLapSectionLayout(const RaceModel& model);
// Whether section `place` of the track has a group in the section layout.
bool BestLapSectionHasGroup(const RaceModel& model, int place);

// The title row (column 0 empty).
QStringList BestLapTitles(const RaceModel& model, const BestLapGridOptions& options);

// The text a column's width is measured from; empty: hidden. One entry per title.
QStringList BestLapColumnSamples(const RaceModel& model, const QStringList& titles, const BestLapGridOptions& options);

enum class BestLapFillEnd : uint8_t {
    NoTable,        // no table, or not open: nothing written
    Filled,         // every row written
    MissingSection, // a section with a group has no column: nothing written, the table is to be made again
};

// Writes the grid's data rows from the table: the rows with a best time (above 0, below ten
// hours) in the table's current order, under the class of the team car with Exclude Other Classes
// (the filter is set here on the table). The data cells are emptied first; the row count becomes
// the rows plus 1, at least 2. `reference` is the lap the table's deltas were measured against.
BestLapFillEnd FillBestLapGrid(RaceModel& model, ReportTable* table, const TLapTimes& reference,
                               const BestLapGridOptions& options, ResultsGrid& grid);
