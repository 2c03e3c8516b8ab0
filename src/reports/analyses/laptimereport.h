#pragma once

// F3's report: the lap-time analysis (core/laptimeanalysis.h) behind the window. The frame's
// rebuild entry (open, shown again, Refresh, a car selection, a reopened database, a replay jump,
// a new session) clears the grid and computes whatever "Manual Update" says; its update (the lap
// dispatcher's call, at the next display tick) computes again, and the dispatcher's call is
// refused while "Manual Update" is checked. The window's options and class items and the main
// window's "m:ss.nnn" are read at every computation. "# Laps To Average", "Exclude Slow Laps" and
// "Exclude Short Stint" ask through input boxes and retitle their items.

#include "reports/analyses/core/laptimeanalysis.h"

#include <QObject>

#include <functional>
#include <mutex>

class RaceModel;
class TAnalysisWindow;
struct SessionDatabase;

class LapTimeReport : public QObject
{
    Q_OBJECT

public:
    // A child of the window, named "lapTimeReport"; the model, database and lock outlive it.
    LapTimeReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock);

    LapTimeAnalysis& Analysis() { return analysis_; }
    // The program's report decimals (unset: 4).
    std::function<int()> reportDigits;

    // FormShow: with `clear` (no sender) the grid's texts go first.
    void FormShow(bool clear);
    // The computation and the grid's layout after it.
    void CalculateLapTimes();

    // The parameter commands.
    void mnuLapsToAverageClick();
    void mnuExcludeSlowLapsClick();
    void mnuExcludeShortStintClick();
    // The settings dialog's "Laps To Average" field: the same values as the command's input box,
    // then the computation. False, nothing changed, for an answer that is no number.
    bool SetLapsToAverage(const QString& answer);

private:
    void ReadOptions();
    bool On(const char* name) const;

    TAnalysisWindow& window_;
    SessionDatabase& db_;
    LapTimeAnalysis analysis_;
};
