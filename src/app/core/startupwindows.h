#pragma once

// The windows the program creates at start-up, in their fixed order. The main window comes first,
// then the early objects (created whatever the data folder check says), then, only when the data
// folder was accepted, the remaining windows, each once and hidden.

#include <QList>
#include <QString>

struct StartupWindowEntry
{
    QString ClassName;  // "TfrmLapChart": the kind of window, the key its factory is registered under
    QString ObjectName; // "frmLapChart": the name of the one instance, its settings section and registry key
    QString Caption;
    bool Module = false; // not a window (the web-socket client)
};

// The main window's object name.
inline const QString MainWindowName = QStringLiteral("frmMain");

// The line chart, the flag-times window and the web-socket client, in this order.
const QList<StartupWindowEntry>& EarlyStartupWindows();
// The 28 windows created hidden once the data folder is accepted, in this order.
const QList<StartupWindowEntry>& RemainingStartupWindows();
// The primary track map window, which the main window's initialisation creates.
const StartupWindowEntry& PrimaryMapWindow();
