#pragma once

// The running-order window "Running Order" (class TfrmRunningOrder, F9): the order in which the
// cars run on track beside a frozen or blend-line reference order, in one string grid with a
// popup menu of commands and options.
//
// Its orders, refresh and fill are the core's RunningOrderBoard (live/core/runningorderboard.h),
// its settings, title row and prompts live/core/runningorderwindowrules.h, its cell colours
// live/core/runningorderstyle.h; the window holds the menu, the timer, the grid's gestures and
// the wiring to the main window. Refreshed by the crossing dispatcher after every crossing message
// while its "Refresh Rate" is 0, else by its timer, and by show and the menu.

#include "app/core/classfilter.h"
#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"
#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/runningorderboard.h"
#include "reports/live/core/runningorderstyle.h"
#include "reports/live/core/runningorderwindowrules.h"
#include "reports/live/livewindows.h"

#include <QPointer>

#include <functional>

class LiveSectionsView;
class QAction;
class ReportGrid;
class QEvent;
class ResultsGrid;
class QMenu;
class QTimer;
class RaceModel;

// What the window takes from the main window; every function may be unset.
struct RunningOrderWindowServices
{
    RaceModel* Model = nullptr;
    // The program's colours and team settings for the cells.
    std::function<GridStyleSettings()> styleSettings;
    // The main window's time texts and pit-stop settings for the fill.
    std::function<RunningOrderFillSettings()> fillSettings;
    // The main window's colour (the plain cells' background).
    std::function<int32_t()> windowColour;
    // Runs `change` while the feed's input is held (the class colours and LSP thresholds, which
    // the decoder reads).
    std::function<void(const std::function<void()>& change)> underInputLock;
    // The settings dialog's F9 tab takes the window's check states.
    std::function<void()> settingsDialogF9;
    // Docks the window beside the results ("Dock to Main", "Dock to Results").
    std::function<void(QWidget* window)> dockBesideResults;
    // The line chart's crossings per lap and line (the program's line chart model; none while unset).
    const LineChartLapList* LineChartLaps = nullptr;
};

class TfrmRunningOrder : public TLiveWindow
{
    Q_OBJECT

public:
    TfrmRunningOrder(const StartupWindowEntry& entry, AnalysisFrameServices services, RunningOrderWindowServices order,
                     QWidget* parent);
    ~TfrmRunningOrder() override;

    RunningOrderBoard& Board() { return board_; }
    RunningOrderOptions& Options() { return options_; }
    QTimer& Timer() { return *timer_; }
    QMenu* ClassesMenu() const { return classMenu_; }
    QMenu* LspMenu() const { return lspMenu_; }

    // The end of creation, after the settings were read: "Show Details" checked, the order modes
    // hidden and disabled, the titles laid out.
    void FinishCreate();

    // --- Refresh
    // RefreshRunningOrder: the shown order from the model, the fill, the caption and the colours.
    void RefreshRunningOrder();
    // FillRunningOrderGrid alone (the orders as they are).
    void FillGrid();
    // The crossing dispatcher's event refreshes at once while "Refresh Rate" is 0.
    void Refresh(RefreshEvent event) override;
    // The timer: the freeze taken again, then the refresh.
    void TimerTick();
    // The blend line crossed (`car` a copy of the live record): the blend-line order and the grid.
    void BlendLineCrossing(const TCompetitorInfo& car);

    // --- Titles and menus
    // UpdateTitles: the title row from "RunningOrder.fields" (`reset`: the defaults), the widths,
    // the file written back and the window fitted to the columns.
    void UpdateTitles(bool reset = false);
    // ppmMenuPopup: the "Classes" and "LSP Thresholds" items of the session's classes.
    void PrepareMenu();
    // Whether a class of the session has no item in "Classes" yet.
    bool ClassItemsMissing() const;
    // "LSP Threshold for " + class.
    void SetLspThreshold(const QString& className);
    // The check-item handler (toggleMenuItem).
    void ToggleItem(QAction* sender);
    bool Checked(const QString& name) const;

    // --- Gestures on the grid (column, grid row)
    void HideCarAt(int column, int row);
    void ClassColourAt(int column, int row);
    int ClickedCol = -1;
    int ClickedRow = -1;

    // --- Commands
    void ClearFreeze();
    void FreezeField();
    void Undo();
    void SetLeader();
    void RefreshClick();
    void SetHighlightGap();
    void SetRefreshRate();
    void SetGapPrecision();
    void SetPassAroundColour();
    void HideColumn();
    void SetGridFont();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs `change` under the feed's input lock (unset: at once).
    void UnderInputLock(const std::function<void()>& change);
    void AddMenu();
    QAction* AddCheck(const QString& name, const QString& caption, const QKeySequence& shortcut, bool checked,
                      bool handler = true, QMenu* menu = nullptr);
    // The board's check items from the menu, and back after an operation changed them.
    void ReadChecks();
    void ShowChecks();
    // Caption and timer from the board.
    void ShowBoardState();
    void Restyle();
    RunningOrderFillSettings FillSettings() const;
    void LoadOwnSettings(const IniFile& ini, const QString& section);
    void SaveOwnSettings(IniFile& ini, const QString& section);
    void SaveTitleRow();

    RunningOrderWindowServices order_;
    RunningOrderBoard board_;
    RunningOrderOptions options_;
    RunningOrderPaintState paint_;
    QTimer* timer_ = nullptr;
    QMenu* classMenu_ = nullptr;
    QMenu* lspMenu_ = nullptr;
    QMenu* highlightMenu_ = nullptr;
    ClassFilter classes_;      // the states of the class items when they are made
    int32_t fixedColour_ = -1; // the fixed cells' colour; -1: the program's title colour
};

// The grid of the running order and of the pit-lane monitor: cells styled by `style` while
// `model` gives a race (a cell whose styling fails keeps its text), the mouse on its cells and
// titles goes to `window`'s event filter, and a moved column calls `columnMoved`.
void SetUpLiveOrderGrid(
    QWidget* window, ReportGrid& results, std::function<RaceModel*()> model,
    std::function<GridCellStyle(RaceModel& model, const ResultsGrid& grid, int column, int row)> style,
    std::function<void()> columnMoved);
// Undoes SetUpLiveOrderGrid when the window goes (the grid's view outlives this part of it): no
// cell is styled and no mouse event reaches the window from there on. Null results: nothing.
void TearDownLiveOrderGrid(QWidget* window, ReportGrid* results);

// The gestures the running order and the pit-lane monitor share.
// The cell under a mouse press, release or double-click on a live window's grid (`column`, grid
// `row`: 0 the title row, -1 outside the cells); false for any other event or object.
bool LiveGridMouseCell(LiveSectionsView& view, QObject* watched, QEvent* event, int& column, int& row);
// "Hide Car " + number + "?" with Yes and Abort; true for Yes.
bool ConfirmHideCar(const QString& caption, const QString& number);
// A click on a "CLS" cell: the colour dialog on that class's colour; true when a colour was chosen
// and stored for the class (under the input lock when given).
bool PickClassColourAt(QWidget* parent, RaceModel& model, const ResultsGrid& grid, int column, int row,
                       const std::function<void(const std::function<void()>& change)>& underInputLock);

// The F9 window, made by the live windows' factory: its services from the main window, and the
// input loop's pit-lane crossings, class changes and new sessions connected.
TfrmRunningOrder* MakeRunningOrderWindow(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent);
