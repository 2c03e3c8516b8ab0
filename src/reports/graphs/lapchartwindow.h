#pragma once

// The lap chart grid "frmLapChart" (F8): the running order of a race lap by lap, one column per lap
// and one row per shown position, over the table of graphs/core/lapchartmodel.h, with a details
// panel of the selected car above it.
//
// The window sits in the analysis window frame (docking, settings, output commands). Its rebuild
// entry (shown, Refresh, an option, Set Font, a session reset, a replay jump) refills every lap;
// the lap dispatcher's call is taken at the next display tick with the tick's change set, which
// writes only the cells that changed. The view follows the newest lap while it shows the last
// columns. Outside races nothing is built.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/graphs/core/lapchartmodel.h"
#include "reports/timecards/timecardwindow.h"

#include <QPoint>

#include <functional>
#include <memory>

class QLabel;
class QTableView;
class TfrmMain;

struct LapChartServices : TimeCardServices
{
    // Opens or brings forward the time card of a car.
    std::function<void(const QString& number)> showTimeCard;
    // Refills the settings dialog's lap-chart tab after an option changed here.
    std::function<void()> settingsDialogF8;
};

class TfrmLapChart : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmLapChart(AnalysisFrameServices frame, LapChartServices services, QWidget* parent);
    ~TfrmLapChart() override;

    LapChartModel& Table() const { return *table_; }
    QTableView& Grid() const { return *grid_; }
    // The value label of the details panel named `name` ("labNr", "labLap", ...).
    QLabel* DetailLabel(const QString& name) const;
    const QString& HighlightCar() const { return highlightCar_; }

    // The filter the options and class items make now.
    LapChartFilter CurrentFilter() const;
    // The "Classes" sub-menu brought up to date with the class table (the popup's opening).
    void ppmMenuPopup();
    // "All Classes" / "Clear Classes".
    void ToggleAllClasses();
    // An option of the settings dialog's tab toggled: the chart rebuilt and the tab refilled.
    void OptionToggled();
    // "Refresh" (F5): every lap's order rebuilt from the elapsed times, then the rebuild entry.
    void RefreshAll();
    // A cell selected (model row and column), the pointer over a cell, a double-click.
    void SelectCell(int row, int column);
    void HoverCell(int row, int column);
    void OpenTimeCard();

    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

private:
    void BuildPopup();
    void BuildTable();
    void UpdateTable(const ModelChangeSet& changes);
    // The caption: "Lap Chart" docked, with the session and time while floating; false outside a race.
    bool Retitle();
    void ApplyLook();
    void ClearDetails();
    void SetHighlightCar(const QString& number);
    void AutoSizeWindow();
    bool IsRace() const;

    LapChartServices services_;
    LapChartModel* table_ = nullptr;
    QTableView* grid_ = nullptr;
    QWidget* host_ = nullptr;
    std::unique_ptr<AnalysisOutput> output_;
    ClassFilter classes_;
    QString highlightCar_;
    QPoint activeCell_{-1, -1}; // model column and row of the last selected data cell
};

// Registers the factory of "TfrmLapChart".
void InstallLapChartWindow(TfrmMain& main);
