#pragma once

// The table of the best-lap analysis (F4): every shown car, or every driver of every shown car,
// with its best lap, the lap's delta to a reference lap, the section times of that lap with their
// deltas and section ranks, and a few figures of the car (laps, last lap, average lap, points,
// practice time).
//
// The rows come from the race model's views (memory mode) or, with "Use Database (MultiSession)",
// from the session database: each car's or driver's best lap over every session the database
// keeps, with that lap's section times from SectionLog (database mode).
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>FastestLaps" with 21 fixed
// columns (IDX, Rank, No, SessionCode, Class, Rating, Driver, BestTime, Delta, FL, ElapsedTime,
// TOD, Laps, LapTime, Average, "± FLT", PTS, PTime, "± PT", Engine, Tow) and, for each section
// that gets columns (a track of at least two sections: a standard section that is not the pit
// lane, or an intermediate, trap-speed or custom one, with a length), the section's time, "Delta"
// + i and "SR" + i, i the section's place in the track's list. Indexes "Rank", "BestTime",
// "QRank" (BestTime, ElapsedTime, No) and one per section column, named like the section.
//
// Rebuild() is the rebuild entry: the table made anew (a section the track gained since gets its
// columns; columns once made are kept) and filled. Refill() keeps the table and fills it again.
// Both run on the main thread; database mode creates the cars that only the database knows,
// holding the input lock while it does. An error of SQLite ends the refresh: the caption then
// carries the error text and the rows written before it stay.

#include "model/laprecords.h"
#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RaceModel;
struct SessionDatabase;

// The window's options the refresh reads (the popup's check items and the main window's "Tow
// Filter").
struct BestLapOptions
{
    bool TowFilter = false;              // main window "Tow Filter": non-tow best laps
    bool ShowByDrivers = false;          // "Show By Drivers"
    bool UseDatabase = false;            // "Use Database (MultiSession)"
    bool ExcludeOtherClasses = true;     // "Exclude Other Classes": the team car's class only
    bool ShowAll = false;                // "Show All Cars"; an empty result checks it
    bool AllRatings = true;              // "All" of "Driver Ratings"
    bool DeltaVsBestSectionTime = false; // "Delta vs Best SectionTime"
    bool ShowSpeed = false;              // "Show As Speed": section deltas as speeds
    bool Floating = true;                // the window floats: its caption names session and time
};

// What the refresh asks of the window; each may be unset.
struct BestLapCalls
{
    // Whether cars of the class are shown: false when the Classes sub-menu has an unchecked item
    // of that class (unset: every class).
    std::function<bool(const QString& className)> classShown;
    // The rating of a driver ("Driver Classification" of the ratings file; empty: none).
    std::function<QString(const QString& driver)> ratingOf;
    // Whether laps of drivers of the rating count: its Driver Ratings item, made when missing
    // (unset: every rating counts).
    std::function<bool(const QString& rating)> ratingShown;
};

// The columns after "IDX", in table order.
enum class BestLapColumn : uint8_t {
    Rank,
    No,
    SessionCode,
    Class,
    Rating,
    Driver,
    BestTime,
    Delta,
    FL,
    ElapsedTime,
    TOD,
    Laps,
    LapTime,
    Average,
    FastLapDiff, // "± FLT"
    PTS,
    PTime,
    PracticeDiff, // "± PT"
    Engine,
    Tow,
};
inline constexpr int kBestLapFixedColumns = 20;
// The column's name in the table ("Rank" ... "Tow").
QString BestLapColumnName(BestLapColumn column);
// The delta and rank columns of the section at place `index` of the track's list.
QString BestLapDeltaColumn(int index);
QString BestLapRankColumn(int index);

// A section of the track that has columns in the table.
struct BestLapSection
{
    int Index = 0; // place in TrackModel.Sections: "Delta" + Index, "SR" + Index
    QString Name;
};

class BestLapTable
{
public:
    // The model and the database outlive the table. `inputLock` (may be null) is held while a car
    // that only the database knows is created.
    BestLapTable(RaceModel& model, SessionDatabase& db, std::mutex* inputLock);
    ~BestLapTable();
    BestLapTable(const BestLapTable&) = delete;
    BestLapTable& operator=(const BestLapTable&) = delete;

    BestLapOptions Options;
    BestLapCalls Calls;

    // The rebuild entry: the table made anew and filled.
    void Rebuild();
    // The update: the table emptied and filled again.
    void Refill();
    // The database was opened again: the table is gone with the old connection.
    void DatabaseReopened();
    // The caption made again for the moment shown now, the rows left as they are: an update that
    // has nothing to read again still stands for the present moment.
    void Restamp();

    // The table, made by the first refresh; null before.
    ReportTable* Table() { return table_.get(); }
    // The lap the deltas of the last refresh were measured against.
    const TLapTimes& ReferenceLap() const { return reference_; }
    // The window caption of the last refresh (with the error text when it failed).
    const QString& Caption() const { return caption_; }
    // The error that ended the last refresh; empty when it ran through.
    const QString& Error() const { return error_; }
    // Whether the table has the columns of the section (by name).
    bool HasSectionColumns(const QString& sectionName) const;
    // The sections that are filled: those with columns whose kind is shown.
    std::vector<BestLapSection> ShownSections() const;

    // The table as plain texts: a title row, then each row with a best time in the order of the
    // table's current index (rank, car, class, driver, best time, delta, each section's time,
    // delta and rank, laps, last lap, fast lap number).
    QList<QStringList> PlainRows();

    // "<process id>FastestLaps".
    static QString TableBaseName();

    // One row of the table while it is computed (public for the computing functions).
    struct Row;

private:
    void refresh(bool rebuild);
    void run(bool rebuild);
    void makeTable(bool rebuild);
    QString caption() const;
    void chooseReference();
    void fillFromModel(std::vector<Row>& rows);
    void fillFromDatabase(std::vector<Row>& rows);
    void rankDrivers(std::vector<Row>& rows) const;
    // Delta of every row with a best time: its time less the fastest one.
    static void MeasureFromFastest(std::vector<Row>& rows);
    // The section pass; returns the rows left under the filter of the last shown section (all
    // rows, or those of the class, when no section is shown).
    size_t passSections(std::vector<Row>& rows) const;
    void writeRows(const std::vector<Row>& rows);
    bool carShown(const QString& number, const QString& className) const;

    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex* inputLock_;
    std::unique_ptr<ReportTable> table_;
    QString tableName_;
    QList<SqlColumn> sectionColumns_; // kept from one structure to the next
    TLapTimes reference_;
    QString caption_;
    QString error_;
    uint64_t indexMadeUnder_ = 0; // connection generation of the SessionLog index
};

// The index on SessionLog that database mode reads the best laps by.
inline constexpr const char* kBestLapLogIndex = "BestLaps";
