#pragma once

// The split analysis in its window (F1): the window's options and items feed the table of
// reports/analyses/core/splitanalysis.h, whose rows and titles fill the window's grid.

class TAnalysisWindow;
class TfrmMain;

// Gives F1 its report: the rebuild ("Refresh", a toggle of its options, a new session) makes the
// table anew, the tick's update refills it when the change set asks for it.
void WireSplitAnalysis(TAnalysisWindow& window, TfrmMain& main);
