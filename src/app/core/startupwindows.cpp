#include "app/core/startupwindows.h"

namespace {

StartupWindowSpec Window(const char* className, const char* caption, bool module = false)
{
    StartupWindowSpec spec;
    spec.ClassName = QString::fromLatin1(className);
    // The instance is named after its class without the leading "T".
    spec.ObjectName = spec.ClassName.mid(1);
    spec.Caption = QString::fromUtf8(caption);
    spec.Module = module;
    return spec;
}

} // namespace

const QList<StartupWindowSpec>& EarlyStartupWindows()
{
    static const QList<StartupWindowSpec> windows = {
        Window("TfrmLineChart", "Line Chart"),
        Window("TfrmFlagTimes", "Flag Times"),
        Window("TVexaWebSocketClient", "Vexa WebSocket", true),
    };
    return windows;
}

const QList<StartupWindowSpec>& RemainingStartupWindows()
{
    static const QList<StartupWindowSpec> windows = {
        Window("TfrmPostPitCar", "Post Pit Car"),
        Window("TfrmDriverPerformance", "Driver Performance"),
        Window("TfrmPitWindows", "Pit Windows"),
        Window("TfrmLegend", "Legend"),
        Window("TfrmLinearMap", "Linear Map"),
        Window("TfrmDockHost", "Corvalo"),
        Window("TOrvaneUpdater", "About"),
        Window("TfrmLapChart", "Lap Chart"),
        Window("TF1", "Best Splits"),
        Window("TF2", "Trap Speeds"),
        Window("TF3", "Lap Times"),
        Window("TF4", "Best Laps"),
        Window("TfrmAlert", "Alert"),
        Window("TfrmReplayRemote", "Replay Remote (βeta)"),
        Window("TfrmTimeCard", "Time Card"),
        Window("TfrmGraphAnalysis", "Graphing Analysis"),
        Window("TfrmLapChartGraph", "Graph"),
        Window("TfrmQuickPrint", "QuickPrint"),
        Window("TfrmRunningOrder", "Running Order"),
        Window("TfrmCSVImporter", "CSV Importer"),
        Window("TfrmWindowManager", "Window Manager"),
        Window("TfrmExcelInterface", "Excel Interface"),
        Window("TfrmTimeLineAudit", "Time Line Audit"),
        Window("TfrmDriveTimesReport", "Drive Times Report"),
        Window("TfrmStintReport", "Stint Times Report"),
        Window("TfrmPitStopAnalysis", "Pit Stop Analysis"),
        Window("TfrmPitLaneMonitor", "Pit Lane Monitor"),
        Window("TfrmSetup", "Settings"),
    };
    return windows;
}

const StartupWindowSpec& PrimaryMapWindow()
{
    static const StartupWindowSpec map = Window("TfrmCarTracker", "Track Map");
    return map;
}
