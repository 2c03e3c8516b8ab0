#include "reports/graphs/core/driverlog.h"

#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"

namespace {

// Columns 0 to 7 of both reads.
constexpr int kDriver = 0, kLap = 1, kTime = 2, kElapsed = 3, kTimeOfDay = 4, kTrackStatus = 5, kLapStatus = 6,
              kGap = 7;

// Leaves a cached statement ready for its next use, also when a read throws.
struct StatementReset
{
    SqlStatement& statement;
    ~StatementReset() { statement.reset(); }
};

std::optional<int64_t> OptionalInt(const SqlStatement& q, int column)
{
    if (q.isNull(column))
        return std::nullopt;
    return q.int64(column);
}

std::vector<DriverLogRow> ReadRows(SqlStatement& q)
{
    const StatementReset reset{q};
    std::vector<DriverLogRow> rows;
    while (q.step()) {
        DriverLogRow& row = rows.emplace_back();
        row.Driver = q.text(kDriver);
        row.Lap = q.int64(kLap);
        row.Time = q.int64(kTime);
        row.ElapsedTime = OptionalInt(q, kElapsed);
        row.TimeOfDay = OptionalInt(q, kTimeOfDay);
        row.TrackStatus = q.text(kTrackStatus);
        row.LapStatus = q.text(kLapStatus);
        row.GapOnTrack = q.int64(kGap);
    }
    return rows;
}

} // namespace

std::vector<DriverLogRow> ReadDriverLaps(SessionDatabase& db, const QString& number, DriverLapOrder order)
{
    const SqlTable* log = db.SessionLogTable.get();
    if (!log || !db.Session.isOpen())
        return {};
    EnsureSessionLogCarIndex(db);
    const char* orderBy = order == DriverLapOrder::LatestFirst ? " ORDER BY Number, Driver, Laps DESC"
                          : order == DriverLapOrder::ByLap     ? " ORDER BY Number, Driver, Laps"
                                                               : " ORDER BY Number, Driver, LapTime";
    SqlStatement& q = db.Session.cached(
        "SELECT Driver, Laps, LapTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack FROM " +
        QuoteSqlName(log->tableName()).toUtf8() + " WHERE Number = ? AND Driver <> '' AND LapTime > 0" + orderBy);
    q.bindText(1, number);
    return ReadRows(q);
}

std::vector<DriverLogRow> ReadDriverSections(SessionDatabase& db, const QString& number, const QString& section)
{
    const SqlTable* log = db.SectionLogTable.get();
    if (!log || !db.Session.isOpen())
        return {};
    // "+Section" keeps the planner off the one-column Section index (all cars' rows of the section,
    // fetched one by one) and on "CarLap" (Number, Lap, Section), whose entries are tested for the
    // section before their rows are read.
    SqlStatement& q = db.Session.cached(
        "SELECT Driver, Lap, SectionTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack FROM " +
        QuoteSqlName(log->tableName()).toUtf8() +
        " WHERE Number = ? AND Driver <> '' AND +Section = ? AND SectionTime > 0 ORDER BY Number, Driver, Lap");
    q.bindText(1, number);
    q.bindText(2, section);
    return ReadRows(q);
}
