#pragma once

// The pit-lane monitor's data: the cars in the pit lane now and, in a race, the cars out of their
// last stop, each with the moment it entered the pit lane, its time there and a countdown to the
// minimum stop time, beside a reference order frozen at one timing line of the line chart.
//
// PitLaneBoard holds the orders and the rest of the window's state, rebuilds the rows from the
// live race model (BuildPitLaneRows) and writes them into the window's string table
// (FillPitLaneGrid). Both run without a display. A whole build and fill is one pass over the
// field, so it is also the window's rebuild.
//
// Orders keep slot 0 empty (see runningorderboard.h). Times are integers in milliseconds times the
// session's time divisor. Everything reads the live lists (CompetitorList, CurrentSession,
// PitLaneOrder, MainOrder), not the replayed views.

#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/runningorderboard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class RaceModel;
class ResultsGrid;

// A running-order row with the car's last stop.
struct TPitLaneDetail : TRunningOrderDetail
{
    int32_t PitInElapsed = 0;  // session time the car entered the pit lane
    QString PitTrackStatus;    // flag recorded with the stop
    int32_t PitOutElapsed = 0; // session time it left the pit lane; 0 while it is still there
};

using TPitLaneArray = QList<TPitLaneDetail>;

// The check items the build and the fill read.
struct PitLaneChecks
{
    bool Pause = false;
    bool ShowAllCars = true;
    bool ExcludeOtherClasses = false;
    bool ShowLastStops = true;
    bool SortByPitInTime = false;
    bool HideInactive = false;
    // The check state of the "Classes" item captioned with a class name; none when there is no
    // such item (the class filter then drops the car).
    std::function<std::optional<bool>(const QString& className)> classItem;
};

// The shared pit-stop times the fill reads (the program's "PitStops" values), time units.
struct PitLaneTimes
{
    int32_t MinimumRequiredTime = 0;
    int32_t PitBoxToPitOutTime = 0;
};

class PitLaneBoard
{
public:
    TPitLaneArray DisplayOrder;
    TPitLaneArray FrozenOrder;
    QStringList HiddenCars;
    // Where the frozen order was taken; -1: no freeze. A new window is not frozen: a freeze is
    // taken only in the window it was asked of.
    int32_t FreezeLap = -1;
    int32_t FreezeLine = -1;
    int32_t GapThreshold = 0;
    bool Filling = false;

    PitLaneChecks Checks;
    bool Floating = true; // a floating window shows the freeze and a nested fill in its caption
    QString Caption = QStringLiteral("Pit Lane Monitor");
    // The window colour the check items set (-1: the main window's).
    int32_t WindowColour = -1;
    // The timer's interval in milliseconds (0: stopped); a freeze starts it at 1000.
    int TimerInterval = 500;
    // The line chart's crossings per lap and line (null: none yet).
    const LineChartLapList* LineChartLaps = nullptr;

    // The window lays out its titles again (a freeze).
    std::function<void()> rebuildTitles;
    // A car's class has no item in "Classes": the window makes the class items again.
    std::function<void()> rebuildClassItems;

    // BuildPitLaneRows without the fill: false when paused (the caption marked "PAUSED - ").
    // Writes nothing into the model.
    bool BuildRows(RaceModel& model);
    // BuildPitLaneRows: the rows, then the fill.
    void BuildPitLaneRows(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times);
    // FillPitLaneGrid: both orders into the grid's columns, found by title.
    void FillPitLaneGrid(const RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times);

    // The frozen order from the crossings of `entry` (lap group `lap`, line `line`), taken only
    // while the session's flag is exactly "Y"; `elapsed` the time the caption shows.
    void FreezeAtLap(const RaceModel& model, const LineChartLine& entry, int64_t elapsed, int lap, int line);
    // The freeze in force taken again while its lap group and line exist, else dropped for good.
    void Refreeze(const RaceModel& model);
    // The timer's tick and "Refresh": the freeze taken again, then the rows.
    void Tick(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times);
    void RefreshClick(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times);

    // The car a double-click names: "Nr" the shown row, "Nr-" the frozen row; empty elsewhere.
    QString CarAt(const QString& title, int row) const;
    // "Hide Car": the number joins HiddenCars, leaves the frozen order, and an "Active" car becomes
    // "(Active)".
    void HideCar(RaceModel& model, const QString& number);
    // "Undo": no hidden car and no frozen order.
    void Undo();
    // The check-item handler's caption and colour.
    void ItemToggled(const RaceModel& model);
    // The title row's colour a show gives: silver while a freeze is in force, yellow with a frozen
    // order, else `titleColour`.
    int32_t ShownFixedColour(int32_t titleColour) const;

private:
    bool ClassPasses(const RaceModel& model, const TCompetitorInfo& car, bool rebuild);
    TPitLaneDetail& AddRow(const TCompetitorInfo& car, int& rows);
};

// A pit-time prompt's answer ("Minimum REQUIRED Pit Stop Time", "Pit Box To Pit Out Time") in
// time units: an empty answer is 0 (no countdown); none for a time that cannot be read or does
// not fit.
std::optional<int32_t> ParsePitLaneTime(const QString& answer, int32_t timeDivisor);
// The text such a prompt offers: seconds, short form, 3 decimals.
QString PitLaneTimeText(int32_t units, int32_t timeDivisor);
