#pragma once

// The lap-time analysis (F3): every lap of every shown car side by side, one column per car in
// running order and one row per lap (by lap number, by a slot of elapsed time, or by the car's own
// lap-time rank), each cell the lap's time or speed followed by its marker letters:
//   "P" a pit lap, "R" a red lap, "Y" a yellow lap, "A" a lap of the car's best qualifying run,
//   "T" a towed lap (only while towed laps are highlighted).
// Under Section Analysis the times are those of one chosen section instead of the lap times.
//
// Above the laps, while averages are shown, summary rows rank the cars by their green average (or
// the average of their fastest N laps), by their fastest lap, by their fastest lap without tow and
// by the tow gain, and give each car's green and yellow averages. Grid rows (row 0 is the title
// row of the cell model):
//   0 "RANK", 1 "Car #", 2 "AVERAGE", 3 "CAR #", 4 "FASTTIME", [5 "NON-TOW", 6 "TOW DELTA"],
//   CarNumberRow "Lap/Car" or "Time/Car", "G Avg", "Y Avg", then the laps from FirstLapRow.
// The tow rows exist on a track of more than five sections that is an oval or while towed laps are
// highlighted; without averages only the car numbers (row 1) stand above the laps.
//
// Each car's figures go into the report table "<pid>AverageTimes" (best, non-tow best, green and
// yellow sums and counts, the green average and the top-N average), from which the rankings are
// read. The table is emptied at the start of each computation, so only the cars shown are ranked.
//
// Calculate() is the whole computation, run on the main thread; it fills the cell model from the
// views, every data cell written anew. Update() is the display tick's: it computes again only the
// columns of the cars whose laps changed (and of cars whose number, name, laps count, best laps or
// qualifying run differ from the last computation), takes every other column from the last one,
// rewrites only the grid columns whose car or content changed, and re-ranks the cars; anything the
// columns share (the options, the layout, the slow-lap and tow limits, the row length of the time
// layout, the session's units, a replayed view) that differs from the last computation makes it
// the whole computation. Both end with the same grid. Each raises the model's slow-lap limit
// (MaxLapTime) to one and a half optimal laps when it is below the optimal lap, under the input
// lock.

#include "sessiondb/reporttable.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class RaceModel;
class ResultsGrid;
struct SessionDatabase;

// The window's options the computation reads (the popup's check items and the main window's
// "m:ss.nnn").
struct LapTimeOptions
{
    bool SectionAnalysis = false; // "Section Analysis"
    QString SelectedSection;      // the checked item of "Select Section" ("&" removed)
    bool ShowAll = true;          // "Show All": else only the selected cars; an empty result checks it
    bool ExcludeOtherClasses = false;
    bool SortByLapTimes = false;    // rows by the car's lap-time rank
    bool VsLaps = true;             // rows by lap number, else by slots of elapsed time
    bool TimeOfDay = false;         // slot titles as times of day
    bool ShowSpeed = false;         // "Show as Speed"
    bool ShowAverages = true;       // the summary rows
    bool TowFilter = false;         // towed laps left out entirely
    bool HighlightTow = false;      // "Highlight Tow Laps": the "T" marker and the tow rows
    bool StintAverages = false;     // a stint's average on its pit lap
    bool Hundredths = false;        // "1/100th (s.nn)"
    bool ExcludeSlowLaps = false;   // laps at or above MaxLapTime shown empty
    bool ExcludeShortStint = false; // stints shorter than MinimumStintLaps shown empty
    bool ShowMinutes = false;       // the main window's "m:ss.nnn"
    int ReportDigits = 4;           // decimals of the tow rows' seconds under "1/100th (s.nn)"
    bool Floating = true;           // the window floats: its caption names session and time

    bool operator==(const LapTimeOptions&) const = default;
};

// What the computation asks of the window; unset: every class is shown.
struct LapTimeCalls
{
    // False when the Classes sub-menu has an unchecked item of that class.
    std::function<bool(const QString& className)> classShown;
};

class LapTimeAnalysis
{
public:
    // The model and the database outlive the analysis. `inputLock` (may be null) is held while the
    // slow-lap limit is raised.
    LapTimeAnalysis(RaceModel& model, SessionDatabase& db, std::mutex* inputLock);
    ~LapTimeAnalysis();
    LapTimeAnalysis(const LapTimeAnalysis&) = delete;
    LapTimeAnalysis& operator=(const LapTimeAnalysis&) = delete;

    LapTimeOptions Options;
    LapTimeCalls Calls;
    // "Exclude Short Stint" minimum (laps), the top-N count and the fraction N is taken from
    // (above 0: N follows the laps run; 0: N is the count).
    int32_t MinimumStintLaps = 0;
    int32_t AverageLapCount = 0;
    double AverageLapFraction = 1.0;

    // The whole computation into `grid` (its row 0 the "RANK" row).
    void Calculate(ResultsGrid& grid);
    // The computation after the cars `changedCars` (competitor indexes of the live list) changed
    // their laps or sections since the last computation into the same grid: only their columns
    // are computed again. The whole computation when there was none, the grid was changed
    // meanwhile, or anything the columns share differs.
    void Update(ResultsGrid& grid, const std::vector<int32_t>& changedCars);
    // Empties every data cell (rows and columns stay).
    static void ClearCells(ResultsGrid& grid);

    // Layout of the last computation.
    int CarNumberRow = 1;
    int FirstLapRow = 2;
    // The index in SelectedSection's track list, -1 when it names no section.
    int SelectedSectionIndex = -1;
    // Smallest FastTime among the shown cars and the competitor index holding it.
    int64_t FastestTime = 0;
    int FastestIndex = 0;
    // The last column that holds a car.
    int LastCarColumn = 0;
    // The cars whose column the last computation made (the others were taken from the one before).
    int ColumnsMade = 0;
    // Under "Sort By LapTimes": the lap number a lap cell shows; -1 for any other cell.
    int LapAt(int column, int row) const;

    // The window caption after a computation, and the one while it computes.
    QString Caption() const;
    QString CalculatingCaption() const;
    // The caption of "# Laps To Average", of "Exclude Slow Laps" and of "Exclude Short Stint".
    QString LapsToAverageCaption() const { return lapsCaption_; }
    QString ExcludeSlowLapsCaption() const;
    QString ExcludeShortStintCaption() const;

    // --- The parameter commands (the input boxes' texts and answers)
    // What "Set Laps To Average" shows: the fraction as "n%", else the count.
    QString LapsToAverageText() const;
    // What the settings dialog's field shows: the fraction with two decimals ("50.00%"), else the
    // count.
    QString LapsToAverageFieldText() const;
    // An answer with "%" sets the fraction, another the count (fraction 0). False, nothing
    // changed, for an answer that is no number. The settings dialog's field uses the same call.
    bool SetLapsToAverage(const QString& answer);
    // The slow-lap limit in seconds as the input box shows it.
    QString SlowLapLimitText() const;
    // Seconds: the new MaxLapTime (under the input lock). False, nothing changed, for an answer
    // that is no number, not positive or beyond a 32-bit race time.
    bool SetSlowLapLimit(const QString& answer);
    // A whole number of laps; false, nothing changed, otherwise.
    bool SetMinimumStintLaps(const QString& answer);

    // The result table; null before the first computation with averages.
    ReportTable* Table() { return table_.get(); }
    // "<process id>AverageTimes".
    static QString TableBaseName();

    // One car's figures (public for the computing functions).
    struct CarFigures;

private:
    struct Shared;
    struct CarColumn;
    bool run(ResultsGrid& grid, bool incremental);
    void makeTable();
    void writeFigures(const std::vector<CarFigures>& figures);
    class Cells;
    int rankings(Cells& cells, int towRows);
    void raiseSlowLapLimit();
    void updateLapsCaption(int32_t n);
    QString sessionStamp() const;

    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex* inputLock_;
    std::unique_ptr<ReportTable> table_;
    QString tableName_;
    QString lapsCaption_ = QStringLiteral("# Laps To Average");
    int lapColumns_ = 0;
    std::vector<int32_t> lapAt_; // by column and row, under Sort By LapTimes
    int lapRows_ = 0;

    // What the last computation left, for the next update: what its columns shared, each car's
    // computed column (by competitor index), each grid column's car (-1 none) and its last
    // written row, and the grid it wrote with its size.
    std::unique_ptr<Shared> shared_;
    std::vector<CarColumn> carColumns_;
    std::vector<int> columnCar_;
    std::vector<int> columnHighest_;
    const ResultsGrid* grid_ = nullptr;
    int gridRows_ = 0;
    int gridColumns_ = 0;
};
