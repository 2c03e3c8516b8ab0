#pragma once

// The table of a stint report: one row per stint of the listed cars, from the live competitor
// list (the stints are live data, never read back from the database).
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>_DriveTimes" for the stint
// report of the team cars, "<pid>_DriveTimes_<tag>" for a per-car report, with the columns Car,
// Driver, TOD_IN, TOD_OUT, Elapsed_IN, Elapsed_OUT, Lap_IN, Lap_OUT, InRank, OutRank, Laps, Average,
// GL, GLapTime, YL, YLapTime, FL, FLapTime, Duration and TimeInWindow, and the indexes "Driver",
// "Lap" (the first order), "ElapsedTime" and "TOD". TOD_IN and TOD_OUT are date-time values (days
// since 1899-12-30, a bare time of day as the fraction of a day when the session has no date).
//
// A row is known by its car and the stint's index in the car's list (KeyOf): two stints of one car
// with the same start lap are two rows. Car numbers stay whole, whatever their length.
//
// The fill runs on the main thread; its one write into the model, the start and end times of day
// a stint lacks, holds InputLock.

#include "sessiondb/reporttable.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

class ModelChangeSet;
class RaceModel;
struct SessionDatabase;
struct TStint;

// The drive-time window of the drive-times report and the most a driver may drive within it, in
// time units (milliseconds times the divisor); 0: not set.
struct DriveTimeLimits
{
    int64_t Window = 0;
    int64_t Max = 0;
};

// What a window that keeps the drive-time limits offers the stint report.
class DriveTimeSource
{
public:
    virtual ~DriveTimeSource() = default;
    virtual DriveTimeLimits DriveTimes() const = 0;
};

// Which cars a fill lists.
struct StintReportOptions
{
    bool IncludeFollowCars = false; // the team-car list rather than the team car
    bool IncludeAllCars = false;    // every car with a class, but "E..." and "SC..."
    // The drive-time limits; nullopt while no drive-times report exists (TimeInWindow is -1 then).
    std::optional<DriveTimeLimits> DriveTimes;
};

// The stint a row shows.
struct StintRowKey
{
    QString Car;
    int Stint = -1; // index in the car's Stints
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    QString Driver;
};

// The columns of the table, in order.
enum class StintColumn : int {
    Car,
    Driver,
    TodIn,
    TodOut,
    ElapsedIn,
    ElapsedOut,
    LapIn,
    LapOut,
    InRank,
    OutRank,
    Laps,
    Average,
    GL,
    GLapTime,
    YL,
    YLapTime,
    FL,
    FLapTime,
    Duration,
    TimeInWindow,
};
inline constexpr int StintColumnCount = 20;
QString StintColumnName(StintColumn column);

class StintReportTable
{
public:
    // All outlive the table. `perCar`: a per-car report with number `tag`; else the team cars' report.
    StintReportTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, bool perCar, int tag);
    ~StintReportTable();
    StintReportTable(const StintReportTable&) = delete;
    StintReportTable& operator=(const StintReportTable&) = delete;

    bool PerCar() const { return perCar_; }
    // The cars a per-car report lists ("12"); for the team cars' report the list the last fill used.
    QString CarListText;

    // The table; null until the first fill and after Drop().
    ReportTable* Table() { return table_.get(); }
    // Makes the table when there is none, without rows; true when it was made.
    bool OpenTable();
    // Removes the table; the next fill makes it again.
    void Drop();
    // The connection was opened again: the handle is let go (the table went with the connection).
    void Release();

    // Empties the table and writes a row per stint of the listed cars. An empty competitor list
    // changes nothing (false).
    bool RefreshStintTimes(const StintReportOptions& options);
    // The rebuild: the table made anew and filled (an empty competitor list changes nothing).
    bool Rebuild(const StintReportOptions& options);

    // Whether the change set of a display tick names a listed car with laps, crossings or a
    // change of its entry (a driver change), or, with "Include All Cars", any car so.
    bool Concerns(const ModelChangeSet& changes, const StintReportOptions& options) const;

    // The stint of a row (by its row number); nullopt for a row the last fill did not write.
    std::optional<StintRowKey> KeyOf(int64_t rowId) const;
    // Whether the last fill had a drive-time window (TimeInWindow shown).
    bool TimeInWindowShown() const { return timeInWindow_; }

    // The name the table gets before a free one is looked for.
    static QString TableBaseName(bool perCar, int tag);
    // The cars of a fill, in order, each once.
    static QStringList ListedCars(const RaceModel& model, const StintReportOptions& options, bool perCar,
                                  QString& carListText);

private:
    void ensureTable();
    void writeCar(ReportTable::RowWriter& writer, int index, const StintReportOptions& options);

    RaceModel& model_;
    SessionDatabase& db_;
    std::mutex& inputLock_;
    bool perCar_;
    int tag_;
    QString tableName_;
    std::unique_ptr<ReportTable> table_;
    std::unordered_map<int64_t, StintRowKey> keys_;
    QSet<QString> listed_;
    bool timeInWindow_ = false;
};

// The driver's time inside the drive-time window that ends with stint `j` (at session time `end`,
// time units): the stint's own `durationSeconds` up to the window's length, the earlier stints of
// the same driver that began inside the window, and the inside part of the latest earlier one
// that began before it. `window` in time units; seconds returned.
double StintTimeInWindow(const QList<TStint>& stints, int j, double durationSeconds, int64_t end, int64_t window,
                         int divisor);

// The time of day of a date-time value as "hh:mm:ss.zzz"; empty unless the value is above 0.
QString StintTimeOfDayText(double dateTime);

// What a double-click on a stint report cell does.
enum class StintDoubleClick : uint8_t { Nothing, TimeCard, InsertStint, EditField, EditStint };
// `field` the clicked column's field (empty: outside the data columns); `carNull` the row has no car.
StintDoubleClick StintDoubleClickAction(const QString& field, bool shift, bool carNull);
