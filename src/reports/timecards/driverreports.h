#pragma once

// Opening the driver reports: the factories of "TfrmDriverPerformance" and "TfrmDriveTimesReport",
// which replace the start-up placeholders of "frmDriverPerformance" and "frmDriveTimesReport".

#include "reports/timecards/driverreportframe.h"

class TfrmMain;

// Registers the factories.
void InstallDriverReports(TfrmMain& main);

// What a driver report reads of the main window.
DriverReportServices DriverReportServicesOf(TfrmMain& main);
