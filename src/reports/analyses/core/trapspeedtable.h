#pragma once

// The table of the trap-speed analysis (F2): every shown car, or every driver of every shown car,
// with its best time at each usable speed trap (the speed trap's section exists and has a length)
// and the lap, elapsed time and time of day of that crossing, the speed's difference to the best
// of the list and its rank at the trap, the row's top speed over all traps and the best lap time.
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>TrapSpeed" with ten base
// columns (IDX, Rank, Nr, Class, Rating, Engine, Driver, LapTime, DeltaLap, TopSpeed) and six per
// usable trap n: the trap's name (its time; 999999 stands for none), "Delta" + n, "SR" + n,
// "S" + n + "_Lap", "S" + n + "_ElapsedTime", "S" + n + "_TOD". Indexes "Rank", "LapTime",
// "TopSpeed" (descending) and one per trap, named like the trap.
//
// A delta is stored as (1 / t - 1 / b) x 3 600 000 x divisor: times the trap's length it is the
// speed difference to the best time b (negative when slower). Pit traps are computed and ranked
// but get their final deltas and grid columns only while pit traps are shown.
//
// Rebuild() is the rebuild entry: the table made anew for the current trap list and filled, its
// order chosen again. Refill() keeps the table (its structure and order) and fills it again. Both
// run on the main thread and only read the model.

#include "reports/analyses/core/bestlaptable.h"
#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class RaceModel;
struct SessionDatabase;
struct TSectionData;
struct TCompetitorInfo;

// The window's options the refresh reads.
struct TrapSpeedOptions
{
    bool ShowByDrivers = false;          // "Show By Drivers"
    bool ExcludeOtherClasses = true;     // "Exclude Other Classes": the team car's class only
    bool ShowAll = false;                // "Show All"; an empty list checks it
    bool AllRatings = true;              // "All" of "Driver Ratings"
    bool IncludeInvalidatedLaps = false; // every lap scanned instead of the best sections
    bool SortByTopSpeed = false;         // "Sort By Top Speed"
    bool ShowPitTraps = false;           // "Show Pit Traps"
    bool TowFilter = false;              // main window "Tow Filter": LapTime is the non-tow best lap
    bool Engine = false;                 // "Engine" column
    bool Floating = true;                // the caption names session and time
    bool ShowMinutes = false;            // main window "m:ss.nnn"
    int ReportDigits = 4;
};

// A usable trap of the table.
struct TrapColumns
{
    int Number = 0;  // place in TrackModel.SpeedTraps: "Delta" + Number ...
    int Section = 0; // index of its section in TrackModel.Sections
    QString Name;
    bool Pit = false;  // its section's kind has "P"
    double Length = 0; // miles
};

class TrapSpeedTable
{
public:
    // The model and the database outlive the table.
    TrapSpeedTable(RaceModel& model, SessionDatabase& db);
    ~TrapSpeedTable();
    TrapSpeedTable(const TrapSpeedTable&) = delete;
    TrapSpeedTable& operator=(const TrapSpeedTable&) = delete;

    TrapSpeedOptions Options;
    // Class items and ratings, as F4 asks them.
    BestLapCalls Calls;
    // The title-click order (first and previous sort key); "Rank" to begin with.
    QString SortOrder = QStringLiteral("Rank");
    QString PreviousSortOrder;

    // The rebuild entry: the table made anew and filled, its order chosen.
    void Rebuild();
    // The update: emptied and filled, structure and order kept.
    void Refill();

    // The table, made by the first refresh; null before.
    ReportTable* Table() { return table_.get(); }
    // The usable traps of the current trap list, and those the table has columns for.
    std::vector<TrapColumns> UsableTraps() const;
    const std::vector<TrapColumns>& TableTraps() const { return traps_; }
    // Whether a fill found a shown trap without its columns (the trap list changed): the window
    // asks for one rebuild.
    bool NeedsRebuild() const;
    // The car numbers listed by the last refresh.
    const QStringList& ListedCars() const { return listed_; }
    // The caption of the last refresh.
    QString Caption() const;

    // The grid as texts (row 0 the titles): "P", "Nr", "Class", "Driver", "Best Time",
    // ["TopSpeed"], six per shown trap, ["Rating"], ["Engine"]; rows in the table's current order,
    // column 0 the row key. `ratingShown` tells whether some listed driver has a rating.
    struct Grid
    {
        QList<QStringList> rows;
        bool ratingShown = false;
        int ratingColumn = -1;
    };
    Grid GridTexts();

    // "<process id>TrapSpeed".
    static QString TableBaseName();

    // One row while it is computed (public for the computing functions).
    struct Row;

private:
    void refresh(bool rebuild);
    void makeTable();
    void fillCars(std::vector<Row>& rows) const;
    void fillDrivers(std::vector<Row>& rows) const;
    void takeLap(Row& row, const TLapTimes& lap, int k, const std::vector<int>& sectionOf) const;
    void rankTraps(std::vector<Row>& rows) const;
    void writeRows(const std::vector<Row>& rows);
    bool carListed(const TCompetitorInfo& car) const;
    double referenceDelta(int section, int64_t time) const;
    bool shown(const TrapColumns& trap) const { return Options.ShowPitTraps || !trap.Pit; }

    RaceModel& model_;
    SessionDatabase& db_;
    std::unique_ptr<ReportTable> table_;
    QString tableName_;
    std::vector<TrapColumns> traps_; // the traps the table has columns for
    QStringList clashing_;           // traps whose name another column has: no columns of their own
    QStringList listed_;
};

// The time a trap holds for "no time".
inline constexpr int64_t kTrapNoTime = 999999;
