#pragma once

// Opening the stint reports: the factory of "TfrmStintReport" (the team cars' report
// "frmStintReport" made at start-up, and every per-car window "StintReport_<n>"), ShowStintReport
// for the drive-times report's double-click, and the shut-down step that closes them.

#include <QString>

class TfrmMain;
class TfrmStintReport;

// Registers the factory and fills the main window's shut-down step.
void InstallStintReports(TfrmMain& main);

// Opens the per-car window of a car number: the first per-car window that is hidden or already
// shows that car, else a new one. Returns the window; null when none could be made.
TfrmStintReport* ShowStintReport(TfrmMain& main, const QString& carNumber);
