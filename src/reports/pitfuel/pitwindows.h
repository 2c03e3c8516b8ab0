#pragma once

// "Pit Windows" (TfrmPitWindows, object name "frmPitWindows"): the pit-stop grid beside, across a
// splitter, the chart of every shown car's stints, stops and fuel windows. It refreshes on its
// own 500 ms timer while it can be seen; the main window's display tick refreshes it only while
// that timer is stopped. Its rows, bars and commands are computed in the core
// (reports/pitfuel/core).

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/pitfuel/core/pitwindowcommands.h"
#include "reports/pitfuel/core/pitwindowrows.h"

#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

class QMenu;
class QSplitter;
class QTableView;
class PitWindowsModel;
class PitChartView;
class DockManager;
class IniFile;
class RaceModel;
class TfrmMain;
struct AppSettings;

// What the window takes from the main window.
struct PitWindowsServices
{
    RaceModel* Model = nullptr;
    std::mutex* InputLock = nullptr;
    // The program settings (colours, rows to shade, font growth, pit-time digits); unset: defaults.
    std::function<const AppSettings*()> settings;
    // "Set Fuel Economy": the settings dialog on its "Pit Stops" tab (unset: nothing).
    std::function<void()> setFuelEconomy;
    // The questions of the commands.
    UserPrompts prompts;
};

class TfrmPitWindows : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmPitWindows(AnalysisFrameServices frame, PitWindowsServices services, QWidget* parent);
    ~TfrmPitWindows() override;

    PitWindowsModel& Model() { return *model_; }
    QTableView& Grid() { return *grid_; }
    const QImage& Chart() const;
    QTimer& Timer() { return timer_; }
    ClassFilter& Classes() { return classes_; }
    PitWindowCommands& Commands() { return *commands_; }
    QMenu* ClassMenu() const { return classMenu_; }
    // What the last refresh did.
    const PitWindowRefresh& LastRefresh() const { return last_; }

    // The timer's tick: one refresh while the window can be seen.
    void UpdateDisplay();
    // The main window's display tick: nothing while the window's own timer runs.
    void RefreshPitStops();
    // One refresh of the grid and the chart (a failure is caught; the next one starts afresh).
    void UpdatePitStops();
    // The cell last clicked (row from 1 over the data rows; -1 none).
    void SetActiveCell(int row, int column);
    // The popup opens: the class items follow the session's classes.
    void PrepareClassItems();
    // "All", "My Class", a class item, "Show All Cars", "Exclude Other Classes": the grid is cut
    // back to one data row for the next refresh to fill.
    void ToggleMenuItem(const QString& itemName);
    // "Set Font": the grid's and the chart's font.
    void ApplyFont(const QFont& font);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddMenu();
    QAction* AddCheck(const QString& name, const QString& caption, bool checked);
    PitWindowOptions Options() const;
    void FitRowHeight();
    // Draws the chart; the caller holds the model (a refresh).
    void PaintChart();
    // Draws the chart outside a refresh (a resize, a new font), the model held meanwhile.
    void RepaintChart();

    PitWindowsServices services_;
    PitWindowsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    PitChartView* chart_ = nullptr;
    QSplitter* splitter_ = nullptr;
    std::unique_ptr<AnalysisOutput> output_;
    std::unique_ptr<PitWindowCommands> commands_;
    std::mutex ownLock_;
    ClassFilter classes_;
    QMenu* classMenu_ = nullptr;
    QTimer timer_;
    PitWindowRefresh last_;
    int activeRow_ = -1;
    int activeColumn_ = -1;
};

// Registers the factory of "TfrmPitWindows" and fills the display loop's pit-windows step.
// At the program's first start (settings that say nothing of its docking) the window is docked
// onto the live-sections tabs.
void DockPitWindowsAtFirstStart(TfrmPitWindows& window, const IniFile& settings, DockManager* docks);

void InstallPitWindows(TfrmMain& main);
