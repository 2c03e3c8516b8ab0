#pragma once

// The pit windows' grid and chart bars: one refresh turns the viewed cars (ViewOrder,
// ViewCompetitors, ViewSession) into the texts of the pit-stop grid and the list of bars the chart
// draws for each shown car (its stints, its fuel windows and its position marker).
//
// Grid: column 0 the place, 1 "Nr", 2 "Name", 3 "Total", 4 "Fuel", 5 "Next(#Rq)", then the stops
// newest first: column 6 the newest stop's lap ("Stop N") and 7 its pit time, 8 and 9 the stop
// before ("Stop -1"), and so on. The grid starts with 8 columns and 20 data rows; it grows as a
// refresh needs and only shrinks through Reset(). Rows below the cars a refresh shows are emptied.
//
// Writes into the model: a car whose green economy is 0 gets the fuel model (GetFuelEconomy) in
// its view entry, every shown race car its next pit lap (PitWindowLaps), and a car without a plan
// its planned stops (PlanCarPitLaps).
//
// A car whose running stint began before the first lap the program received (FuelStintKnown: a
// race joined in progress, until the car's next stop) shows no fuel in the car, no next pit lap
// and no fuel window, and its PitWindowLaps is 0.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class RaceModel;
struct TCompetitorInfo;

// The check items of the window's popup menu that a refresh reads.
struct PitWindowOptions
{
    bool DrawAllPitStops = true;     // "Draw All PitStops": the stints of completed stops
    bool IncludeStintLength = true;  // "Include Stint length"
    bool ShowAllCars = true;         // "Show All Cars"; a refresh without a shown car checks it
    bool IndividualMaxLaps = true;   // "Individual Max Laps": each car's laps to go sets its last lap
    bool FullName = true;            // "Full Name"
    bool ExcludeOtherClasses = true; // "Exclude Other Classes": only the team car's class
    // The class items ("Classes" sub-menu): whether cars of a class are shown; unset: all are.
    std::function<bool(const QString& className)> classShown;
};

// One bar of the chart in a car's row, as the chart draws it: a fuel window when StartLap is 0 or
// more and EndLap above 0; a stint with its pit marker when StartLap is 0 or more and EndLap
// negative; a position marker when CurrentLap is 0 or more.
struct PitWindowBar
{
    int Row = 0; // data row of the grid, from 1
    QString Number;
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    int32_t CurrentLap = -1;
    bool Refuel = false;
    int32_t StintLength = 0;
    QString Tire; // "P", "A" or "W"; empty for a fuel window

    friend bool operator==(const PitWindowBar&, const PitWindowBar&) = default;
};

// What a refresh did besides the grid's texts.
struct PitWindowRefresh
{
    bool Ran = false;            // false: a refresh was already running, or no track length
    QList<PitWindowBar> Bars;    // in drawing order
    int ShownRows = 0;           // rows given to cars (1 .. ShownRows)
    bool CheckedShowAll = false; // no car qualified: "Show All Cars" was checked
};

// The grid's column titles: "" "Nr" "Name" "Total" "Fuel" "Next(#Rq)" "Stop N" "Pit Time", then
// "Stop -" + k and "Pit Time" by turns.
QString PitWindowTitle(int column);

// Settings a refresh reads besides the model's.
struct PitWindowSettings
{
    int PitStopDigits = 4; // decimals of pit times, at most the session's TimeDigits
};

class PitWindowGrid
{
public:
    static constexpr int StartColumns = 8;
    static constexpr int StartRows = 20;

    PitWindowGrid();

    int ColumnCount() const { return columns_; }
    int RowCount() const { return int(rows_.size()); } // data rows, from 1
    // The text of a data row (from 1) and column; empty outside the grid.
    QString Cell(int row, int column) const;
    // The car number of a data row ("Nr", trimmed); empty when none.
    QString NumberOf(int row) const;

    // Cut back to one data row (the menu commands that change which cars show).
    void Reset();
    // At least this many data rows and columns (new cells empty).
    void GrowTo(int rows, int columns)
    {
        ensureColumns(columns);
        ensureRows(rows);
    }

    // One refresh (see above). Returns at once while another refresh runs.
    PitWindowRefresh Refresh(RaceModel& model, PitWindowOptions& options, const PitWindowSettings& settings);

private:
    void setCell(int row, int column, const QString& text);
    void ensureColumns(int count);
    void ensureRows(int count);
    void clearRow(int row);
    void fillCar(RaceModel& model, TCompetitorInfo& car, int row, int place, const PitWindowOptions& options,
                 const PitWindowSettings& settings, QList<PitWindowBar>& bars);

    QList<QStringList> rows_; // rows_[r - 1] holds row r, columns_ texts
    int columns_ = StartColumns;
    bool updating_ = false;
};

// Whether `number` is one of the comma-separated team cars.
bool InTeamCarList(const QString& teamCars, const QString& number);

// The laps one tank lasts, Trunc(capacity x green economy / track length); 0 when a figure is not
// above 0 or the result is not a number.
int64_t LapsPerTank(double capacity, double greenEconomy, double trackLength);
