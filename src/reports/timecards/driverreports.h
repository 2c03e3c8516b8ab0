#pragma once

// Opening the driver reports: the factory of "TfrmDriverPerformance", which replaces the start-up
// placeholder of "frmDriverPerformance".

class TfrmMain;

// Registers the factory.
void InstallDriverReports(TfrmMain& main);
