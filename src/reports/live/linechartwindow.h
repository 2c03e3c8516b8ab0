#pragma once

// The line chart ("Line Chart", class TfrmLineChart): the crossings of the session per lap group
// and timing line, one column per line and group, from the program's line chart model
// (live/core/linechartmodel.h), which the running orders freeze their orders from.
//
// The crossing dispatcher's call notes that crossings arrived; the display tick reads them while
// the window is shown and the grids follow (new groups as inserted columns, new rows as inserted
// rows) unless paused, scrolled away or held by "Lock Top". "Refresh", a new session, a replay jump
// and a reopened database read the whole table again. The detail strip describes the selected
// crossing; a double-click on a timing-line title freezes a running order of the chart's own at
// that group and line, one on a crossing opens the car's time card.

#include "reports/live/core/linechartcells.h"
#include "reports/live/livewindows.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class LineChartHeader;
class LineChartIndexModel;
class LineChartModel;
class LineChartTableModel;
class QLabel;
class QPushButton;
class QTableView;
class RaceModel;
class TfrmRunningOrder;

// What the window takes from the main window; every function may be unset.
struct LineChartWindowServices
{
    RaceModel* Model = nullptr;
    // [Colors] "Title", "Shaded", "Highlight" and the main window's colour.
    std::function<LineChartColours()> colours;
    // Opens or brings forward a car's time card (ShowTimeCard).
    std::function<void(const QString& number)> showTimeCard;
    // Adds the car to the most recently opened time card, or opens its own when none is open.
    std::function<void(const QString& number)> addCarToTimeCard;
    // "Add To LapTime Chart": the main graph window's AddCarToGraphList.
    std::function<void(const QString& number)> addCarToGraphList;
    // The chart's own running order window, made on the first call and kept; null or a throw when
    // it cannot be made.
    std::function<TfrmRunningOrder*()> freezeWindow;
};

class TfrmLineChart : public TLiveWindow
{
    Q_OBJECT

public:
    // `chart` outlives the window.
    TfrmLineChart(const StartupWindowEntry& entry, AnalysisFrameServices frame, LineChartModel& chart,
                  LineChartWindowServices services, QWidget* parent);
    ~TfrmLineChart() override;

    LineChartModel& Chart() const { return chart_; }
    LineChartTableModel& Table() const { return *table_; }
    LineChartIndexModel& Index() const { return *index_; }
    QTableView* sgdResults() const { return results_; }
    QTableView* sgdIndex() const { return indexView_; }

    // --- RefreshTarget
    void Refresh(RefreshEvent event) override;
    void TickChanges(const ModelChangeSet& changes) override;

    // "Refresh" (F5): the whole table read again.
    void FullRefresh();
    // The grids brought up to date with the chart, the view following as the window's state says.
    void SyncGrids();

    // --- The detail strip and the highlight
    // Selecting the cell at grid `column`, `row` (row 2: the first crossing).
    void SelectCell(int column, int row);
    QString LabelText(const QString& name) const;
    QString HighlightedCar;
    void SetHighlightedCar(const QString& car);
    void HighlightCarClick();
    // The car under the mouse ("Highlight MouseOver Car").
    void HoverCell(int column, int row);

    // --- Gestures (grid column and row as the chart addresses them)
    int ClickedCol = -1;
    int ClickedRow = -1;
    Qt::KeyboardModifiers ClickShift;
    void DoubleClick();
    void AddToLapTimeChart();
    // The lap index row `row` (>= 1) was selected: the crossing grid scrolls to its lap.
    void SelectIndexRow(int row);

    // --- Scrolling
    bool Paused() const;
    void PauseScroll();
    void PageLeft();
    void PageRight();
    LineChartViewport Viewport() const;
    void ScrollTo(int topRow, int leftColumn);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Output;
    void AddMenu();
    void BuildContent();
    LineChartCrossingStyle StyleNow() const;
    void Restyle();
    void HideLineColumns(int from);
    void FreezeAt(int column);
    void ApplyDetail(const LineChartDetail& detail);
    void KeepLockTop();
    // The grid's columns that are not hidden, in order, and the view counted in them.
    QList<int> ShownColumns() const;
    LineChartViewport ShownViewport(const QList<int>& shown) const;
    void Page(bool right);
    // The grids laid out for the window's font (row heights, column widths, the index grid).
    void LayOutForFont();

    LineChartModel& chart_;
    LineChartWindowServices services_;
    std::unique_ptr<Output> output_;
    LineChartTableModel* table_ = nullptr;
    LineChartIndexModel* index_ = nullptr;
    QTableView* results_ = nullptr;
    QTableView* indexView_ = nullptr;
    LineChartHeader* header_ = nullptr;
    QPushButton* btnPause_ = nullptr;
    QList<QLabel*> labels_;
    bool syncing_ = false;
    QFont laidOutFont_;
};
