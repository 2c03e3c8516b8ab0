#pragma once

// The drive-times report: per driver (or per driver and car) of the listed cars the time driven in
// the session, the time left to the class maximum, the time still needed for the class minimum,
// the time left within a rolling drive window, the earliest start of a final stint and the in and
// out times of every stint, from the session's Stints rows.
//
// The table is a report table (sessiondb/reporttable.h) named "Stint<pid><tag>" with the columns
// Car, Driver, Class, Rating, TotalTime, TimeToMax, TimeToMin, TimeInWindow, LastStint, the pairs
// Stint_<k>_In and Stint_<k>_Out (k = 1 .. MaxStintID; -1 for none) and Status, and the indexes
// "Car", "Driver" (the first order) and "TotalTime". A refresh edits the row of each driver it
// meets or adds one; it never deletes a row. The table is made with as many stint pairs as the
// driver with the most stints needs (MaxStintID only grows): made again, empty, when one more is
// needed.

#include "grids/core/gridcellstyle.h"
#include "sessiondb/reporttable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QVariant>

class IniFile;
class RaceModel;
struct SessionDatabase;

// One Stints row as the report reads it.
struct DriveStintRow
{
    QString Number;
    QString Driver;
    QString Class;
    QString Status;
    std::optional<int64_t> StartTime; // time units
    std::optional<int64_t> EndTime;   // none while the stint runs
};

// The clock and the limits of one computation, in time units (milliseconds times the divisor).
struct DriveTimeFrame
{
    double Now = 0;            // N: the viewed session's elapsed time
    double Length = 0;         // L: the viewed session's length
    double ElapsedSeconds = 0; // the viewed session's clock
    double SessionLength = 0;  // seconds
    int Divisor = 1;
    int64_t MaxTime = 0;   // the class maximum
    int64_t MinTime = 0;   // the class minimum
    int64_t Window = 0;    // W: the drive window; 0 or less: no window rules
    int64_t WindowMax = 0; // M: the most a driver may drive in any window; 0 or less: none
    bool Reverse = false;  // the rows come newest first
    bool Project = false;  // "Project Time in Window"
    // The window rules apply: W > 0, M > 0 and L > W.
    bool WindowRules() const { return Window > 0 && WindowMax > 0 && Length > double(Window); }
};

// What one driver's rows give.
struct DriverDriveTimes
{
    int64_t Total = 0; // time units
    double TotalTime = 0;
    double TimeToMax = 0;
    double TimeToMin = 0;
    double TimeInWindow = 0;
    std::optional<double> LastStint; // none while the window rules are off (the row keeps its value)
    QString Status;
    // Per stint in the rows' order: its start and end in seconds (nullopt: the row has none).
    QList<std::pair<std::optional<double>, std::optional<double>>> Stints;
    // A stint without end time whose status is not "RUNNING".
    bool NoEndNotRunning = false;
};

// The values of one driver from the driver's rows, in the order of the report (oldest first, or
// newest first when `frame.Reverse`).
DriverDriveTimes ComputeDriverDriveTimes(const QList<DriveStintRow>& rows, const DriveTimeFrame& frame);

struct DriveTimesOptions
{
    bool ByDriverAndCar = false; // "By Driver and Car": a row per driver and car
    bool Reverse = false;        // "Reverse Stints"
    bool Project = false;        // "Project Time in Window"
    bool ShowAll = false;        // "Show All Cars": every driver
    bool AllRatings = true;      // the rating item "All"
    int64_t Window = 0;          // DriveTimeWindow
    int64_t WindowMax = 0;       // DriveTimeMax
    // Whether the rating item of a rating is checked; called for every driver met (the window adds
    // a missing item then). Unset: every rating is.
    std::function<bool(const QString& rating)> ratingChecked;
    const IniFile* Ratings = nullptr; // "Drivers.txt"
    QString ClassColorsFile;          // "ClassColors.ini" of the data folder
};

class DriveTimesTable
{
public:
    // All outlive the table.
    DriveTimesTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, int tag = 0);
    ~DriveTimesTable();
    DriveTimesTable(const DriveTimesTable&) = delete;
    DriveTimesTable& operator=(const DriveTimesTable&) = delete;

    ReportTable* Table() { return table_.get(); }
    void Drop();
    void Release();

    // The class limits of the driver met last (time units); kept by the window's settings.
    int64_t MaxTime = 0;
    int64_t MinTime = 0;
    // The stint column pairs of the table; only grows.
    int MaxStintID = 1;
    // The longest rating met.
    QString LongestRating;
    // A stint without an end time was not marked "RUNNING" in the last refresh.
    bool NoEndNotRunning = false;

    // Edits or adds the rows of the drivers of `cars` (RefreshStintTimes); with `changed`, only the
    // drivers with a stint in one of those cars (their stints in every car of `cars` counted).
    // Returns the rows written. Without a session database nothing happens.
    int Refresh(const QStringList& cars, const DriveTimesOptions& options, const QStringList* changed = nullptr);
    // The table made anew, then filled.
    int Rebuild(const QStringList& cars, const DriveTimesOptions& options);

    // The TotalTime of the car's rows (seconds; 0 without a table).
    double DrivenSeconds(const QString& car);
    // Driver and rating of every row with a rating, in the table's order.
    QList<std::pair<QString, QString>> RatedDrivers();

    static QString TableBaseName(int tag);

private:
    // True when the table was made or opened anew.
    bool ensureTable();
    QList<DriveStintRow> ReadRows(const QStringList& cars, const DriveTimesOptions& options);
    // The class limits of a car (made when the model lacks it).
    void ClassLimits(const QString& car, const DriveTimesOptions& options, int64_t startMax, int64_t startMin);

    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex& inputLock_;
    int tag_;
    QString tableName_;
    int tablePairs_ = 0;
    std::unique_ptr<ReportTable> table_;
};

// What the text of a drive-times cell depends on.
struct DriveTimesTextOptions
{
    bool ShowHours = false;   // "Show Hours": every time in hours
    bool TimesInTod = false;  // "Times in TOD": stint times as times of day
    bool TotalWithMs = false; // "TotalTime w/ms"
    bool ShowMinutes = false; // the main window's "m:ss.nnn"
    int TimeDigits = 3;
    double StartTimeOfDay = 0; // seconds
};

// The text of a float cell (seconds): empty for none or 0; hours with 4 decimals with "Show Hours";
// a stint time as a clock text (empty when negative), or as a time of day; TotalTime whole seconds
// or with the time digits; the other times a plain number, or whole clock texts with "m:ss.nnn".
QString DriveTimesFloatText(const QString& field, const QVariant& value, const DriveTimesTextOptions& options);

// The colours a limit gives a cell (background, text); nullopt for a field with no limit rule.
// LastStint: red after the session clock, else lime. TimeToMin: lime below 0, red beyond the
// time remaining, yellow within 1800 s of it. TimeInWindow and TimeToMax: red below 0, fuchsia
// below 900, yellow below 1800, else lime.
struct DriveTimesColours
{
    uint32_t Background = 0;
    uint32_t Foreground = 0;
};
std::optional<DriveTimesColours> DriveTimesLimitColours(const QString& field, double value, double elapsedSeconds,
                                                        double remainingSeconds);

// The drive-times colours over a cell's base style (bands, team and car colours, class colours in
// Car, Driver and Class; a background of -1 is `gridColour`, a text colour of -1 `textColour`):
// the limit colours, stint columns of an odd column index darkened by a quarter, TotalTime and
// Status on lime while the row's stint runs, else, for a car found whose status is not "Active",
// white on black ("IN PIT") or on navy; the text is then made legible on the background.
void ApplyDriveTimesColours(GridCellStyle& style, uint32_t gridColour, uint32_t textColour, const QString& field,
                            int column, const QVariant& value, const QString& rowStatus, bool carFound,
                            const QString& carStatus, double elapsedSeconds, double remainingSeconds);
