#pragma once

// The settings dialog in the program: its factory (made once at start-up, hidden) and the main
// window's entry points that open it or write into it.

#include "app/setup/core/reportbindings.h"

class TfrmMain;
class TfrmSetup;

// Registers the dialog's factory and connects "Configuration", "Track Editor", "Set Fuel Economy",
// the option changes, the status tick and the processed-message count to it.
void InstallSetupDialog(TfrmMain& main);

// The dialog once start-up made it; null before.
TfrmSetup* FindSetupDialog(const TfrmMain& main);

// Fills a sub-tab of the dialog's Reports tab from its report window (the report windows call it
// after their option changes); with `whileShowing` only while the dialog shows that sub-tab.
// Nothing happens before start-up made the dialog.
void FillSetupReportPage(const TfrmMain& main, ReportPage page, bool whileShowing = false);
