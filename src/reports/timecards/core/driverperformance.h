#pragma once

// The driver-performance report: one row per driver and car of the listed cars, from the drivers
// that the session's Stints rows name and the laps of the race model: the driver's laps in the
// car, those of them under green, the fastest lap and the mean of the best A and of the best B
// laps (A and B fixed numbers of laps, or shares of the driver's laps).
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>_DriverPerformance_<tag>"
// with the columns P, Car, Driver, Class, Rating, Laps, GL, FastTime, Top_A and Top_B, and the
// indexes "Car", "Driver" (the first order) and "FastTime". A refresh adds and updates rows and
// never removes one; the rebuild makes the table anew.

#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IniFile;
class ModelChangeSet;
class RaceModel;
struct SessionDatabase;

// The number of laps a count stands for among `laps` laps: above 1 the count rounded, else that
// share of the laps; halves round to the even neighbour.
int LapsToCompare(double count, int laps);
// A count as the report shows it: "3", or a share as "25%".
QString LapsToCompareText(double count);
// The title of a Top column: "Top 3", "Top 25%".
QString TopLapsTitle(double count);
// A typed count: with "%" a percentage of the laps, with "." a share (a number above 1 is read as
// percent), else a whole number of laps; nullopt when the text cannot be read.
std::optional<double> ReadLapsToCompare(const QString& answer);

// The rating of a driver: the driver's key in "Driver Classification" of the ratings file (empty
// when absent or without a file).
QString DriverRating(const IniFile* ratings, const QString& driver);

// Which cars a driver report lists.
struct DriverCarListOptions
{
    bool ShowAll = false;            // "Show All Cars"
    bool ExcludeOtherClasses = true; // "Exclude Other Classes"
    bool SelectedCars = false;       // cars picked for the windows (Selected) are listed too
    // Whether the "Classes" item of a class name is there and checked (case-insensitive caption).
    std::function<bool(const QString& className)> classChecked;
};

// The cars a driver report lists, in the order of the viewed cars: the team cars, the selected
// cars (SelectedCars) and, with "Show All Cars", the cars of the team car's class (Exclude Other
// Classes; none while the team car has no class) or of the checked classes. `showAllNext` is set
// when no car qualified (the next rebuild shows all cars).
QStringList FillDriverCarList(const RaceModel& model, const DriverCarListOptions& options, bool& showAllNext);

// The cars a tick's change set names with new laps or a new entry (drivers), among `cars`.
QStringList ChangedDriverCars(const RaceModel& model, const ModelChangeSet& changes, const QStringList& cars);

struct DriverPerformanceOptions
{
    double CountA = 3;
    double CountB = 10;
    bool ShowAll = false;   // "Show All Cars": every driver
    bool AllRatings = true; // the rating item "All"
    // Whether the rating item of a rating is checked; called for every driver met, in the order
    // met (the window adds a missing item then). Unset: every rating is.
    std::function<bool(const QString& rating)> ratingChecked;
    const IniFile* Ratings = nullptr; // "Drivers.txt"
};

enum class DriverPerformanceColumn : int { P, Car, Driver, Class, Rating, Laps, GL, FastTime, TopA, TopB };
inline constexpr int DriverPerformanceColumnCount = 10;
QString DriverPerformanceColumnName(DriverPerformanceColumn column);

class DriverPerformanceTable
{
public:
    // Both outlive the table.
    DriverPerformanceTable(RaceModel& model, SessionDatabase& db, int tag = 0);
    ~DriverPerformanceTable();
    DriverPerformanceTable(const DriverPerformanceTable&) = delete;
    DriverPerformanceTable& operator=(const DriverPerformanceTable&) = delete;

    // The table; null until the first refresh and after Drop().
    ReportTable* Table() { return table_.get(); }
    // Makes the table when there is none; true when it was made.
    bool OpenTable();
    void Drop();
    // The connection was opened again: the handle is let go.
    void Release();

    // Adds or updates the rows of the drivers of `cars` (RefreshReport). Returns the number of rows
    // written. Without a session database or a Stints table nothing happens.
    int Refresh(const QStringList& cars, const DriverPerformanceOptions& options);
    // The rebuild: the table made anew and filled for `cars`.
    int Rebuild(const QStringList& cars, const DriverPerformanceOptions& options);

    static QString TableBaseName(int tag);

private:
    void ensureTable();
    // The pairs of driver and car of the Stints rows of `cars`, as the query returns them.
    QList<std::pair<QString, QString>> DriversOf(const QStringList& cars);

    RaceModel& model_;
    SessionDatabase& db_;
    int tag_;
    QString tableName_;
    std::unique_ptr<ReportTable> table_;
};
