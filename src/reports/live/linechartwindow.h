#pragma once

// The line chart ("Line Chart", class TfrmLineChart): follows the crossings of the session through
// the program's line chart model (live/core/linechartmodel.h), which the running orders freeze
// their orders from. The crossing dispatcher's call notes that crossings arrived; the display tick
// reads them while the window is shown; "Refresh", a new session, a replay jump and a reopened
// database read the whole table again.

#include "reports/live/livewindows.h"

class LineChartModel;

class TfrmLineChart : public TLiveWindow
{
    Q_OBJECT

public:
    // `chart` outlives the window.
    TfrmLineChart(const StartupWindowEntry& entry, AnalysisFrameServices frame, LineChartModel& chart,
                  QWidget* parent);
    ~TfrmLineChart() override;

    LineChartModel& Chart() const { return chart_; }

    // --- RefreshTarget
    void Refresh(RefreshEvent event) override;
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LineChartModel& chart_;
};
