#pragma once

// F4's report: the best-lap table (core/bestlaptable.h) behind the window. The frame's rebuild
// entry (open, shown again, Refresh, a car selection, a reopened database, a replay jump, a new
// session) makes the table anew; its update (the best-lap dispatcher, the laps of a tick) fills
// it again. The window's options, class items, rating items and the main window's "Tow Filter"
// are read at every refresh; the caption follows the table's.

#include "reports/analyses/core/bestlaptable.h"

#include <QObject>

#include <mutex>

class IniFile;
class RaceModel;
class TAnalysisWindow;
struct SessionDatabase;

// The class items and driver ratings of an analysis window as a report asks them: whether a class
// is shown, a driver's rating ("Driver Classification" of the ratings file) and whether a rating's
// laps count (its Driver Ratings item, made when first met; a driver without a rating counts).
BestLapCalls AnalysisWindowCalls(TAnalysisWindow& window);

class BestLapReport : public QObject
{
    Q_OBJECT

public:
    // A child of the window, named "bestLapReport"; the model, database and lock outlive it.
    BestLapReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock);

    BestLapTable& Table() { return table_; }
    // A rebuild (true) or an update, then the grid refilled.
    void Run(bool rebuild);
    // Fills the grid from the table.
    void DisplayResults();

private:
    void ReadOptions();
    void AfterRun();

    TAnalysisWindow& window_;
    BestLapTable table_;
};
