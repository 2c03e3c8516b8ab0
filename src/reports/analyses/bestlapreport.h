#pragma once

// F4's report: the best-lap table (core/bestlaptable.h) behind the window. The frame's rebuild
// entry (open, shown again, Refresh, a car selection, a reopened database, a replay jump, a new
// session) makes the table anew; its update (the best-lap dispatcher, the laps of a tick) fills
// it again. The window's options, class items, rating items and the main window's "Tow Filter"
// are read at every refresh; the caption follows the table's.
//
// The grid (core/bestlapgrid.h) is laid out, filled and painted (core/analysiscellstyle.h) from
// the table. "Invalidate Fast Lap" and "Reset Invalidated Laps" correct a car's laps in the race
// model (model/fastlapedit.h) and refresh every window; both are refused while a replay is shown.

#include "grids/core/gridstylesettings.h"
#include "reports/analyses/core/analysiscellstyle.h"
#include "reports/analyses/core/bestlaptable.h"

#include <QObject>

#include <functional>
#include <mutex>

class IniFile;
class RaceModel;
class TAnalysisWindow;
struct BestLapGridOptions;
struct SessionDatabase;

// What the report asks of the program; each may be unset.
struct BestLapReportServices
{
    // The program's colours and options for the painter.
    std::function<GridStyleSettings()> gridStyle;
    // The reports' decimals.
    std::function<int()> reportDigits;
    // Every window refreshes its best laps, sections and laps (after a lap correction).
    std::function<void()> refreshWindows;
};

// The class items and driver ratings of an analysis window as a report asks them: whether a class
// is shown, a driver's rating ("Driver Classification" of the ratings file) and whether a rating's
// laps count (its Driver Ratings item, made when first met; a driver without a rating counts).
BestLapCalls AnalysisWindowCalls(TAnalysisWindow& window);

class BestLapReport : public QObject
{
    Q_OBJECT

public:
    // A child of the window, named "bestLapReport"; the model, database and lock outlive it.
    BestLapReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock,
                  BestLapReportServices services = {});

    BestLapTable& Table() { return table_; }
    // A rebuild (true) or an update, then the grid refilled.
    void Run(bool rebuild);
    // Fills the grid from the table.
    void DisplayResults();
    // The column widths of the titles, the kinds and the items.
    void SetColumnWidths();
    // The mouse over title `column` (onTitles) or elsewhere: the fixed columns become 1 over the
    // first titles and the identity columns again elsewhere.
    void ToggleFixedColumns(int column, bool onTitles);
    // "Invalidate Fast Lap" and "Reset Invalidated Laps" for the car of the active row.
    void InvalidateFastLap();
    void ResetInvalidatedLaps();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadOptions();
    void AfterRun();
    BestLapGridOptions GridOptions() const;
    void SetHeaders(const BestLapGridOptions& options);
    // The competitor of the active row's number, asked for when the row names none; -1: none.
    int ChosenCar(QString& number) const;
    bool RefusedWhileReplaying() const;
    void RefreshWindows();

    TAnalysisWindow& window_;
    RaceModel& model_;
    std::mutex* inputLock_;
    BestLapReportServices services_;
    BestLapTable table_;
    AnalysisCellStyler styler_;
    bool rebuildAsked_ = false; // a missing section column asked for a rebuild
};
