#include "reports/live/linechartwindow.h"

#include "reports/live/core/linechartmodel.h"

TfrmLineChart::TfrmLineChart(const StartupWindowEntry& entry, AnalysisFrameServices frame, LineChartModel& chart,
                             QWidget* parent)
    : TLiveWindow(entry, std::move(frame), parent), chart_(chart)
{
}

TfrmLineChart::~TfrmLineChart()
{
    chart_.SetShown(false);
}

void TfrmLineChart::Refresh(RefreshEvent event)
{
    TLiveWindow::Refresh(event);
    if (event == RefreshEvent::Crossings)
        chart_.NoteCrossings();
    else if (event == RefreshEvent::Rebuild)
        chart_.ClearLineChart();
}

void TfrmLineChart::TickChanges(const ModelChangeSet& changes)
{
    TLiveWindow::TickChanges(changes);
    chart_.TickChanges(changes);
}

void TfrmLineChart::showEvent(QShowEvent* event)
{
    TLiveWindow::showEvent(event);
    chart_.SetShown(CanBeSeen());
}

void TfrmLineChart::hideEvent(QHideEvent* event)
{
    TLiveWindow::hideEvent(event);
    chart_.SetShown(false);
}
