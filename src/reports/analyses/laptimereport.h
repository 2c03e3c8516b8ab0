#pragma once

// F3's report: the lap-time analysis (core/laptimeanalysis.h) behind the window. The frame's
// rebuild entry (open, shown again, Refresh, a car selection, a reopened database, a replay jump,
// a new session) clears the grid and computes whatever "Manual Update" says; its update (the lap
// dispatcher's call, at the next display tick) computes again only the columns of the cars whose
// laps or sections changed since the last computation (the report notes every tick's change set),
// and the dispatcher's call is refused while "Manual Update" is checked. Every other computation
// (the commands, the settings dialog, an option) is the whole one. The grid announces only the
// cells that changed. The window's options and class items and the main
// window's "m:ss.nnn" are read at every computation. "# Laps To Average", "Exclude Slow Laps" and
// "Exclude Short Stint" ask through input boxes and retitle their items.
//
// The grid is painted by core/laptimestyle.h; the mouse over a cell gives the hint of its car and
// lap. "Invalidate Lap" marks the lap of the last clicked cell "INVALIDATED" in the race model
// (model/fastlapedit.h) after a confirmation, refreshes every window and computes F3 again; it is
// refused while a replay is shown.

#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/core/laptimeanalysis.h"
#include "reports/analyses/core/laptimestyle.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class RaceModel;
class TAnalysisWindow;
struct SessionDatabase;

class LapTimeReport : public QObject
{
    Q_OBJECT

public:
    // A child of the window, named "lapTimeReport"; the model, database and lock outlive it.
    // `services`: the program's colours, report decimals (unset: 4) and the refresh of every
    // window after an invalidation.
    LapTimeReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock,
                  BestLapReportServices services = {});

    LapTimeAnalysis& Analysis() { return analysis_; }

    // FormShow: with `clear` (no sender) the grid's texts go first.
    void FormShow(bool clear);
    // The whole computation and the grid's layout after it.
    void CalculateLapTimes();

    // The parameter commands.
    void mnuLapsToAverageClick();
    void mnuExcludeSlowLapsClick();
    void mnuExcludeShortStintClick();
    // The settings dialog's "Laps To Average" field: the same values as the command's input box,
    // then the computation. False, nothing changed, for an answer that is no number.
    bool SetLapsToAverage(const QString& answer);

    // The mouse over grid cell (column, row) (row 0: the RANK row; column -1: outside the cells):
    // the grid's hint becomes that cell's, or none.
    void MouseMove(int column, int row);
    // The hint the grid shows now; empty: none.
    QString Hint() const { return hint_; }
    // "Invalidate Lap" for the cell of the last mouse press.
    void InvalidateLap();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The computation: the whole one, or (`update`) that of the cars changed since the last one.
    void Compute(bool update);
    void ReadOptions();
    bool On(const char* name) const;
    void Restyle();

    TAnalysisWindow& window_;
    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex* inputLock_;
    BestLapReportServices services_;
    LapTimeAnalysis analysis_;
    LapTimeCellStyler styler_;
    QString hint_;
    // The cars whose laps or sections changed since the last computation (by competitor index,
    // marked and listed), or all of them.
    std::vector<uint8_t> changedMark_;
    std::vector<int32_t> changedCars_;
    bool allChanged_ = false;
};
