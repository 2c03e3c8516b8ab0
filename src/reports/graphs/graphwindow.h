#pragma once

// The graph window "Graphing Analysis": one chart of a chosen type for a list of cars, in the
// analysis window frame. The main instance "frmGraphAnalysis" is made at start-up; the extra
// windows "frmGraphAnalysis_" + slot of the group GraphWindows by "Add Graph" and the layout
// templates. Its options are the check items of its popup menu "ppmChart", kept as a ChartMenu
// that the QMenu mirrors; its chart is drawn from the ChartPlan of the core's ChartRefresh.
//
// Refresh: the frame's rebuild (shown, a dispatcher's Rebuild, a replaced view, a reset or a
// reopened database) and every menu command rebuild the chart; the display tick's change set
// updates only the series of the listed cars that changed. A refresh without a sender (the lap
// dispatcher, crossings on an extra window, the tick) only marks the caption " (PAUSED)" while
// "Pause" is checked.

#include "app/analysiswindowframe.h"
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/graphchart.h"
#include "shared/userprompts.h"

#include <QHash>

#include <functional>
#include <memory>
#include <mutex>

class QActionGroup;
class QTimer;
class RaceModel;
class TfrmMain;

struct GraphWindowServices
{
    RaceModel* Model = nullptr;
    // Held while "My Class" and "Clear All Cars" change the cars (may be null).
    std::mutex* InputLock = nullptr;
    // Holds the live model against the decoding worker for one refresh (unset: nothing to hold).
    std::function<std::shared_ptr<void>()> holdModel;
    // The questions of the menu commands.
    UserPrompts Prompts;
    // The chart builders (null: the program's).
    const ChartBuilderRegistry* Builders = nullptr;
    // The main instance takes the crossing dispatcher's refresh with a sender.
    bool MainInstance = false;
    // The chart editor: the edits, or none when cancelled (unset: the dialog).
    std::function<std::optional<ChartEdits>(const ChartEdits& edits)> editChart;
    // The program settings file that the base-lap colour is written to (unset: the program's).
    std::function<QString()> SettingsFile;
};

class TfrmGraphAnalysis : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    // `name` the window's name and settings section; `parent` as for the frame.
    TfrmGraphAnalysis(const QString& name, AnalysisFrameServices frame, GraphWindowServices services, QWidget* parent);
    ~TfrmGraphAnalysis() override;

    GraphWindowState State;
    const ChartMenu& Menu() const { return menu_; }
    GraphChart& Chart() { return *chart_; }
    ChartRefresh& Charts() { return refresh_; }
    QMenu* ppmChart() const { return Popup(); }
    QAction* MenuItem(const QString& name) const { return actions_.value(name); }
    QTimer* UpdateTimer() const { return tmrUpdate_; }
    // The commands of other parts of the window (colours, car list editing, line widths, ...) by
    // item name; an item without one refreshes the chart after its check changed.
    QHash<QString, std::function<void()>> commands;

    // A click on a menu item: the menu's own check handling, then the item's handler.
    void ClickItem(const QString& name);
    // The menu handler; `sender` empty for a call without a sender.
    void toggleChartMenuItem(const QString& sender);
    // Rebuilds the chart (`withSender`: a command, the timer, the show handler or a dispatcher
    // that passes its own).
    void RefreshChart(bool withSender);
    // Adds a car to the car list when it is not there (after trimming the surplus series): its
    // index, or 0 when it was listed already. No refresh.
    int AddCarToGraphList(const QString& car);
    void TrimSurplusSeries();
    // Runs when the popup menu opens (section items, "My Class" caption).
    void ppmChartPopup();

    // --- The chart's mouse
    // A click on legend row `index`: Ctrl opens the chart editor; Shift adds or takes away that
    // series' highlight, a click without it highlights the series alone; the right button makes
    // the next popup the per-car menu. Nothing with fewer than two series.
    void ClickLegend(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // A click on point `dataIndex` of series `index`: its highlight with the point in the hint.
    void ClickSeries(int index, int dataIndex, Qt::KeyboardModifiers modifiers);
    // A click on the title: the average lap of the gap chart against the average lap.
    void ClickTitle();
    // A click on the left axis ("Set Min/Max") or the bottom one (its bounds asked for).
    void ClickAxis(bool bottom);
    // A wheel step at chart height `y`: with Shift it zooms the left axis (true).
    bool WheelChart(double y, bool forward, Qt::KeyboardModifiers modifiers);
    // The chart was zoomed: under "Telemetry" the window pauses.
    void ChartZoomed();
    // A plain click on the chart: the popup is the chart's menu again.
    void PlainChartClick();
    // The popup the chart shows next.
    QMenu* ChartPopup() const;
    // The index of the series whose legend row is at `at` (chart coordinates), or -1.
    int LegendRowAt(const QPoint& at) const;
    QMenu* ppmEditCar() const { return ppmEditCar_; }
    // "Color", "Line Width", "Shape" or "Shape Size" of the highlighted car (`what` -1: colour).
    void EditCarStyle(int what);
    // The look that the "Dark Mode" check gives the chart, and with `window` the one that "Stay On
    // Top" and "Hide Borders" give a floating window.
    void ApplyWindowLook(bool window);

    // --- AnalysisWindow and RefreshTarget
    void LoadSettings(const IniFile& ini, const QString& section) override;
    void Refresh(RefreshEvent event) override;

private:
    void BuildMenu();
    QAction* MakeAction(const ChartMenuItem& item);
    // Shows the menu state in the QMenu (when it changed, or `always`).
    void MirrorMenu(bool always = false);
    void ApplyEffects(const ChartMenuEffects& effects, bool withSender);
    void UpdateChart(const ModelChangeSet& changes);
    // Hidden: no; without a sender while paused: the caption marked, no.
    bool RefreshAllowed(bool withSender);
    // Runs `refresh` under the model hold with the chart's repaint off; draws when it says so.
    void Redraw(const std::function<bool()>& refresh);
    bool MarkPaused();
    void ShowChart();
    void ReadOwnSettings(const IniFile& ini, const QString& section);
    void SaveOwnSettings(IniFile& ini, const QString& section);
    void LoadChartTemplate();
    void SaveChartTemplate();
    // "Save Settings" / "Load Settings": a chart template in a file of the user's choice.
    void SaveChartSettings();
    void LoadChartSettings();
    void ShowChartEditor();
    void SetBaseLapColour();
    void BuildCarMenu();
    RaceModel& Model();
    void ConnectChart();
    // Every series back to its own look before another is highlighted.
    void RestoreSeries();
    void Highlight(int index, Qt::KeyboardModifiers modifiers, const QString& hint, bool carPopup);

    GraphWindowServices services_;
    std::unique_ptr<GraphChart> chart_;
    ChartMenu menu_;
    ChartRefresh refresh_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> subMenus_;
    QHash<QString, QActionGroup*> radioGroups_;
    QTimer* tmrUpdate_ = nullptr;
    bool senderDue_ = false; // a dispatcher passed its own sender since the last tick
    int rebuilds_ = 0;       // the frame's rebuilds so far
    QMenu* ppmEditCar_ = nullptr;
    bool carPopup_ = false;              // a legend row was right-clicked: the per-car menu pops up
    bool legendRightClickTaken_ = false; // the press of this right click on a legend row was taken
    std::unique_ptr<RaceModel> noModel_;
};

// The fixed values of the graph window named `name`.
AnalysisWindowDesign GraphWindowDesign(const QString& name);

// Registers the factory of TfrmGraphAnalysis with the window set (the main instance and the
// extra windows).
void InstallGraphWindows(TfrmMain& main);
