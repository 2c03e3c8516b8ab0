#pragma once

// The pit-stop analysis table: one row per pit stop of the listed cars, from the live competitor
// list: the laps around the stop, the pit-lane time, in-lap and out-lap, their total and the time
// lost against a base lap, ranks before and after, the stint the stop ends (laps, time, green and
// yellow laps, fuel used), and at the chequered flag a row for the stint still running.
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>_PitStop_<tag>" with the 38
// columns of PitStopColumns() and the indexes "Car", "Lap", "ElapsedTime" (the first order), "TOD"
// and "CarLap" (Car, Lap: the row of a stop). A rebuild makes it anew in one transaction. All
// times in seconds.

#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class RaceModel;
struct SessionDatabase;
struct UserPrompts;

// The options of the window's popup menu that a rebuild reads.
struct PitStopTableOptions
{
    bool ShowAllCars = true;           // "Show All Cars"
    bool ExcludeOtherClasses = false;  // "Exclude Other Classes"
    bool TimeLostVsLeader = false;     // "Timelost vs. Leader"
    bool ShowPrePitLaptimes = true;    // "Show Pre Pit Laptimes"
    bool ShowPostPitLaptimes = true;   // "Show Post Pit Laptimes"
    bool AddPitStopAtChecker = false;  // "Add Pit Stop At Checker"
    bool ExcludeNonGreenStops = false; // "Exclude non-Green Stops": only rows of Flag "G"
    bool UseCustomFilter = false;      // "Custom Filter"
    // The class items: whether cars of a class are listed; unset: all are.
    std::function<bool(const QString& className)> classShown;
};

// The columns, in table order.
const QStringList& PitStopColumns();

class PitStopTable
{
public:
    // All outlive the table.
    PitStopTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, int tag);
    ~PitStopTable();
    PitStopTable(const PitStopTable&) = delete;
    PitStopTable& operator=(const PitStopTable&) = delete;

    // The table; null before the first rebuild and after Drop().
    ReportTable* Table() { return table_.get(); }
    static QString TableBaseName(int tag);

    // The custom filter: its text as typed and the filter read from it. A text that is not a filter
    // is refused with a message (through `prompts`) and the previous filter is kept (false).
    bool SetCustomFilter(const QString& text, const UserPrompts& prompts);
    const QString& CustomFilterText() const { return customText_; }

    // Drops the table and makes it anew with a row per stop of the listed cars, then the totals
    // and the filter. A car whose rows fail is left out and named in FailedCars(). False when the
    // competitor list is empty (the table is left as it was).
    bool Rebuild(const PitStopTableOptions& options);
    // The cars the last rebuild listed, and those it had to leave out.
    const QStringList& ListedCars() const { return listed_; }
    const QStringList& FailedCars() const { return failed_; }

    // "Set Base Laptime" on the row: the answer ("1:23.4" as a time text, else a decimal number)
    // becomes the base lap of every row of the row's lap, and their time lost follows. False,
    // changing nothing, for an answer that is neither or a row that does not exist.
    bool SetBaseLaptime(int64_t rowId, const QString& answer);

    // "Delete Empty PITLANE stops": every car's stops of pit-lane time 0 removed from the live
    // model (holding the input lock); then the rebuild. Returns the cars changed.
    int DeleteEmptyPitStops(const PitStopTableOptions& options);

    // The drop; the next rebuild makes the table again.
    void Drop();
    // The connection was opened again: the handle is let go.
    void Release();

private:
    bool separatePitLine() const;
    void ensureTable();
    void applyFilter(const PitStopTableOptions& options);
    void writeCar(int index, const PitStopTableOptions& options);
    void runTotals();

    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex& inputLock_;
    int tag_;
    QString tableName_;
    std::unique_ptr<ReportTable> table_;
    QString customText_;
    ReportFilter custom_;
    QStringList listed_;
    QStringList failed_;
};
