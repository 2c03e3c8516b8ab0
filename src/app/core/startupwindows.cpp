/*
 * Supplies the start-up tables that decide which windows are created and in which order. A small
 * helper builds each entry from a class name and a caption, so the object name is derived in one
 * place and cannot drift from the class name. Each table is a function-local static: it is built
 * on the first call, and later calls return a reference to the same object.
 */
#include "app/core/startupwindows.h"

namespace {

// "TfrmLapChart" gives the object name "frmLapChart" and "TF1" gives "F1". The first character is
// dropped unchecked, so a name without the leading "T" would lose a letter of its own.
StartupWindowEntry Window(const char* className, const char* caption, bool module = false)
{
    StartupWindowEntry entry;
    entry.ClassName = QString::fromLatin1(className);
    // The instance is named after its class without the leading "T".
    entry.ObjectName = entry.ClassName.mid(1);
    // Captions are read as UTF-8 because one of them, "Replay Remote (βeta)", holds a letter
    // outside ASCII; class names are plain ASCII.
    entry.Caption = QString::fromUtf8(caption);
    entry.Module = module;
    return entry;
}

} // namespace

const QList<StartupWindowEntry>& EarlyStartupWindows()
{
    static const QList<StartupWindowEntry> windows = {
        Window("TfrmLineChart", "Line Chart"),
        Window("TfrmFlagTimes", "Flag Times"),
        Window("TVexaWebSocketClient", "Vexa WebSocket", true),
    };
    return windows;
}

const QList<StartupWindowEntry>& RemainingStartupWindows()
{
    static const QList<StartupWindowEntry> windows = {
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

const StartupWindowEntry& PrimaryMapWindow()
{
    static const StartupWindowEntry map = Window("TfrmCarTracker", "Track Map");
    return map;
}
