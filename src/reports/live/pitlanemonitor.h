#pragma once

// The pit-lane monitor "Pit Lane Monitor" (class TfrmPitLaneMonitor, Alt+F9): the cars in the pit
// lane and, in a race, the cars out of their last stop, with the countdown to the minimum stop
// time, in one string grid with a popup menu of commands and options.
//
// Its rows, fill and freeze are the core's PitLaneBoard (live/core/pitlaneboard.h), its settings
// and title row live/core/pitlanewindowrules.h, its cell colours live/core/pitlanestyle.h; the
// window holds the menu, its own timer (500 ms while visible; the crossing dispatcher does not
// call it), the grid's gestures and the wiring to the main window.

#include "app/core/classfilter.h"
#include "grids/core/gridstylesettings.h"
#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/pitlaneboard.h"
#include "reports/live/core/pitlanestyle.h"
#include "reports/live/core/pitlanewindowrules.h"
#include "reports/live/livewindows.h"

#include <functional>
#include <memory>

struct AppSettings;
class QAction;
class QMenu;
class RaceModel;
class ResultsGrid;
class TickClock;
class TSVATimer;

// What the window takes from the main window; every member may be unset.
struct PitLaneMonitorServices
{
    RaceModel* Model = nullptr;
    // The program settings holding the shared pit-stop times ("PitStops").
    AppSettings* Settings = nullptr;
    std::function<GridStyleSettings()> styleSettings;
    // Runs `change` while the feed's input is held (the class colours).
    std::function<void(const std::function<void()>& change)> underInputLock;
    // The settings dialog's F9 tab takes the window's check states.
    std::function<void()> settingsDialogF9;
    const LineChartLapList* LineChartLaps = nullptr;
    // Paces the refresh timer (a test steps it); unset: the steady clock.
    std::shared_ptr<TickClock> Clock;
};

class TfrmPitLaneMonitor : public TLiveWindow
{
    Q_OBJECT

public:
    TfrmPitLaneMonitor(const StartupWindowEntry& entry, AnalysisFrameServices services, PitLaneMonitorServices pit,
                       QWidget* parent);
    ~TfrmPitLaneMonitor() override;

    PitLaneBoard& Board() { return board_; }
    TSVATimer& Timer() const { return *timer_; }
    QMenu* ClassesMenu() const { return classMenu_; }

    // The end of creation, after the settings were read: "Show Details" checked, the titles laid out.
    void FinishCreate();

    // BuildPitLaneRows (with the fill), FillPitLaneGrid alone, and the timer's tick.
    void BuildRows();
    void FillGrid();
    void TimerTick();

    // UpdateTitles: the title row from "PitLaneMonitor.fields" (`reset`: the defaults), the widths
    // by title, the file written back.
    void UpdateTitles(bool reset = false);
    // ppmMenuPopup: the class items of the session's classes.
    void PrepareMenu();
    // toggleMenuItem.
    void ToggleItem(QAction* sender);

    // Gestures on the grid (column, grid row).
    void HideCarAt(int column, int row);
    int ClickedCol = -1;
    int ClickedRow = -1;

    // Commands.
    void RefreshClick();
    void SetRefreshRate();
    void SetPitTime(bool minimum);
    void Undo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddMenu();
    QAction* AddCheck(const QString& name, const QString& caption, const QKeySequence& shortcut, bool checked,
                      bool handler);
    void ReadChecks();
    // Runs one step of the board on the model and the grid, then shows its result.
    void RunBoard(const std::function<void(RaceModel&, ResultsGrid&, const PitLaneTimes&)>& step);
    void ShowBoardState();
    void Restyle();
    PitLaneTimes Times() const;
    void LoadOwnSettings(const IniFile& ini, const QString& section);
    void SaveOwnSettings(IniFile& ini, const QString& section);

    PitLaneMonitorServices pit_;
    PitLaneBoard board_;
    PitLaneOptions options_;
    PitLanePaintState paint_;
    TSVATimer* timer_ = nullptr;
    QMenu* classMenu_ = nullptr;
    ClassFilter classes_;
    int32_t fixedColour_ = -1; // the title row's colour; -1: the program's title colour
};

// The window's services from the main window (`clock` null: the steady clock).
PitLaneMonitorServices PitLaneMonitorServicesOf(TfrmMain& main, std::shared_ptr<TickClock> clock = nullptr);
// The window made by the live windows' factory, following new sessions and class changes.
TfrmPitLaneMonitor* MakePitLaneMonitor(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent);
