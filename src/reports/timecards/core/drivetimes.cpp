/*
 * Builds the drive-times report: Stints rows are read sorted by driver, cut into one group per
 * driver (or driver and car), turned into totals and limits by ComputeDriverDriveTimes, and
 * written as one table row per group. Refresh runs that path and makes the table when needed;
 * Rebuild drops the table first. Sums are kept in time units and become seconds only in the
 * results. The widest group seen sets the number of stint column pairs, so a longer group forces a
 * new table. The functions at the end turn stored cells into text and colours without touching the
 * table.
 */
#include "reports/timecards/core/drivetimes.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/drivercategory.h"
#include "model/racemodel.h"
#include "reports/timecards/core/driverperformance.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/colours.h"
#include "shared/gaptext.h"
#include "shared/inifile.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString kRunning = QStringLiteral("RUNNING");
const QString kCompletedMark = QStringLiteral("COMPLETED!");
// The session clock beyond which a running stint is no longer counted (2^31 - 1 milliseconds).
constexpr double kClockLimitSeconds = 2147483.647;

int64_t Whole(double value)
{
    return RoundToInt64(value);
}

// The order is binding: Refresh writes these columns by position, 0 for Car to 8 for LastStint,
// and puts the stint pairs straight after them.
QStringList FixedColumns()
{
    return {QStringLiteral("Car"),       QStringLiteral("Driver"),       QStringLiteral("Class"),
            QStringLiteral("Rating"),    QStringLiteral("TotalTime"),    QStringLiteral("TimeToMax"),
            QStringLiteral("TimeToMin"), QStringLiteral("TimeInWindow"), QStringLiteral("LastStint")};
}

SqlTableSchema DriveTimesSchema(const QString& name, int pairs)
{
    SqlTableSchema schema;
    schema.name = name;
    for (const QString& column : FixedColumns()) {
        const bool text = column == QLatin1String("Car") || column == QLatin1String("Driver") ||
                          column == QLatin1String("Class") || column == QLatin1String("Rating");
        schema.columns.append({column, text ? QStringLiteral("VARCHAR(50)") : QStringLiteral("DOUBLE")});
    }
    // With three pairs the stint columns take positions 9 to 14 and Status is 15, the place
    // Refresh computes as 9 + 2 x pairs.
    for (int k = 1; k <= pairs; ++k) {
        schema.columns.append({QStringLiteral("Stint_%1_In").arg(k), QStringLiteral("DOUBLE")});
        schema.columns.append({QStringLiteral("Stint_%1_Out").arg(k), QStringLiteral("DOUBLE")});
    }
    schema.columns.append({QStringLiteral("Status"), QStringLiteral("VARCHAR(10)")});
    for (const char* index : {"Car", "Driver", "TotalTime"})
        schema.indexes.append({SqlIndexName(name, QString::fromLatin1(index)), {{QString::fromLatin1(index)}}});
    return schema;
}

} // namespace

DriverDriveTimes ComputeDriverDriveTimes(const QList<DriveStintRow>& rows, const DriveTimeFrame& frame)
{
    // Total, s, u and r are in time units. s is the time driven inside the window that ends now, u
    // the part of it from stints that also began inside, and r the time driven since the session's
    // last window opened.
    DriverDriveTimes out;
    const double n = frame.Now;
    const int64_t roundN = Whole(n);
    const double unitsPerSecond = 1000.0 * std::max(1, frame.Divisor);
    const int64_t w = frame.Window;
    const int64_t m = frame.WindowMax;
    const bool windowRules = frame.WindowRules();
    const bool clockCounts = frame.ElapsedSeconds < kClockLimitSeconds;
    int64_t s = 0;
    int64_t u = 0;
    int64_t r = 0;
    int64_t currentStart = -1;

    // In newest-first order only the first row can be the running one, so its open time is added
    // once here and the loop below adds closed stints only. RUNNING without a usable open start,
    // or past the clock limit, is turned into the completed mark.
    if (frame.Reverse && !rows.isEmpty()) {
        // Newest first: the first row decides the running time.
        const DriveStintRow& first = rows.first();
        if (!first.Status.isEmpty())
            out.Status = first.Status;
        if (out.Status == kRunning) {
            if (first.StartTime && *first.StartTime > -1 && !first.EndTime && clockCounts)
                out.Total += roundN - *first.StartTime;
            else
                out.Status = kCompletedMark;
        }
    }
    for (const DriveStintRow& row : rows) {
        std::optional<double> in;
        std::optional<double> outTime;
        if (row.StartTime) {
            in = double(*row.StartTime) / unitsPerSecond;
            currentStart = *row.StartTime;
        }
        const int64_t start = row.StartTime.value_or(0);
        if (row.EndTime) {
            outTime = double(*row.EndTime) / unitsPerSecond;
            out.Total += *row.EndTime - start;
            // A closed stint clears the running start, so a row marked RUNNING that nevertheless
            // has an end is not given running time as well.
            currentStart = -1;
        } else if (row.Status != kRunning) {
            out.NoEndNotRunning = true;
        }
        // Each row adds a pair, even with both times missing, so that pair k stays the driver's
        // k-th row in the chosen order.
        out.Stints.append({in, outTime});
        if (windowRules) {
            // With now at 10h and a window of 6h, the window opens at 4h. A stint from 3h to 5h
            // adds 1h to s and nothing to u; one from 7h to 8h adds 1h to both.
            const double ws = n - double(w);
            if (double(start) <= ws) {
                if (row.EndTime && double(*row.EndTime) > ws)
                    s += Whole(double(*row.EndTime) - std::max(0.0, ws));
                else if (!row.EndTime)
                    // Running since before the window: the window's whole length so far.
                    s += Whole(n - std::max(0.0, ws));
            } else if (row.EndTime) {
                s += *row.EndTime - start;
                u += *row.EndTime - start;
            } else {
                s += Whole(n - double(start));
                u += Whole(n - double(start));
            }
            const double lastWindow = frame.Length - double(w);
            // The last window is the stretch of the window's length that ends with the session.
            // Before it opens r stays 0; afterwards a stint counts from its start or from the
            // opening, whichever is later.
            if (n >= lastWindow) {
                const int64_t lw = TruncToInt64(lastWindow);
                const int64_t now = TruncToInt64(n);
                if (double(start) <= lastWindow) {
                    if (!row.EndTime)
                        r += now - lw;
                    else if (double(*row.EndTime) > lastWindow)
                        r += *row.EndTime - lw;
                } else if (!row.EndTime) {
                    r += now - start;
                } else if (double(*row.EndTime) > lastWindow) {
                    r += *row.EndTime - start;
                }
            }
        }
        // Oldest first, the status is that of the latest row that has one, and the running time is
        // added when that row is reached.
        if (!frame.Reverse) {
            if (!row.Status.isEmpty())
                out.Status = row.Status;
            if (out.Status == kRunning) {
                if (currentStart <= -1 || !clockCounts)
                    out.Status = kCompletedMark;
                else
                    out.Total += roundN - currentStart;
            }
        }
    }

    int64_t v = 0;
    if (frame.Project && windowRules) {
        // Projects when the driver would reach the window's maximum by driving on from now. t is
        // the moment tried, first taken as if no earlier driving dropped out of the window before
        // then.
        int64_t t = Whole(n + double(m) - double(s));
        while (v < m && n + double(m) > double(t)) {
            v = 0;
            // v is the driving in the window that ends at t. Only stints that begin after t - w
            // count, so a stint leaves the sum as a whole once the window's start passes its
            // beginning.
            for (const DriveStintRow& row : rows) {
                const int64_t start = row.StartTime.value_or(0);
                if (start > t - w)
                    v += row.EndTime ? *row.EndTime - start : t - start;
            }
            // A driver out of the car is taken to get in now and drive on.
            if (out.Status != kRunning)
                v += t - roundN;
            // The unused allowance moves t on, by at least one unit while v is below m, so the
            // loop ends when the window is full or t reaches now + m. Example: now 10h, window 6h,
            // maximum 4h, out of the car, one stint from 4:30 to 6:30. t starts at 12h, where that
            // stint has dropped out and v is 2h, so t becomes 14h and the loop stops.
            t += std::max<int64_t>(0, m - v);
        }
        // Turned round so that m - v is the time from now to t, at most m. In the example above v
        // becomes 0 and the driver has the full 4h; a stint from 7h to 9h instead would still
        // count at 12h and leave 2h.
        v = std::max<int64_t>(0, m - (t - roundN));
    }

    out.TotalTime = double(out.Total) / unitsPerSecond;
    // Both differences go below zero once the driver has passed the limit, and the colours test
    // for exactly that.
    out.TimeToMax = double(frame.MaxTime - out.Total) / unitsPerSecond;
    out.TimeToMin = double(frame.MinTime - out.Total) / unitsPerSecond;
    if (windowRules) {
        // The session clock at which a driver must get in to use up the rest of the maximum by the
        // finish. For a session of 86400 seconds, a maximum of 4h and 1h already driven in the
        // last window, it is 86400 - 10800 = 75600.
        out.LastStint = frame.SessionLength - double(m - r) / unitsPerSecond;
        if (frame.Project)
            out.TimeInWindow = double(m - v) / unitsPerSecond;
        else if (s > m)
            out.TimeInWindow = double(m - s) / unitsPerSecond;
        else
            out.TimeInWindow = double(m - u) / unitsPerSecond;
    }
    return out;
}

DriveTimesTable::DriveTimesTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, int tag)
    : model_(model), db_(db), inputLock_(inputLock), tag_(tag)
{
}

DriveTimesTable::~DriveTimesTable() = default;

QString DriveTimesTable::TableBaseName(int tag)
{
    // The process id is part of the name; process 4711 with tag 0 gives "Stint47110".
    return QStringLiteral("Stint") + QString::number(QCoreApplication::applicationPid()) + QString::number(tag);
}

bool DriveTimesTable::ensureTable()
{
    // The columns are fixed when the table is made, so a table with fewer pairs than the longest
    // group needs is dropped and made again. The name is kept and used for the new one.
    if (table_ && tablePairs_ < MaxStintID)
        Drop();
    bool made = false;
    if (!table_) {
        if (tableName_.isEmpty())
            tableName_ = ReportTable::FreeName(db_.Session, TableBaseName(tag_));
        tablePairs_ = MaxStintID;
        table_ = std::make_unique<ReportTable>(db_.Session, DriveTimesSchema(tableName_, tablePairs_),
                                               QStringLiteral("Driver"));
        made = true;
    }
    // ensure() stands first so that it also runs for a table object just made. True tells Refresh
    // that the rows must all be written.
    return table_->ensure() || made;
}

void DriveTimesTable::Drop()
{
    if (table_) {
        // A failed drop is only logged, so the object is let go in either case and the next
        // ensureTable starts with a new one.
        try {
            table_->drop();
        } catch (const SqlError& e) {
            qWarning("*** Error in the drive-times report: %s", qPrintable(e.text()));
        }
    }
    table_.reset();
}

void DriveTimesTable::Release()
{
    // The object is kept, so the next refresh calls ensure() on it again instead of choosing a
    // name and schema anew.
    if (table_)
        table_->release();
}

double DriveTimesTable::DrivenSeconds(const QString& car)
{
    // Without a table the answer is 0, which CarsDrivenEnough reads as a car that has not been
    // driven.
    if (!table_ || !db_.Session.isOpen())
        return 0;
    SqlStatement q =
        db_.Session.prepare("SELECT TotalTime FROM " + QuoteSqlName(table_->name()).toUtf8() + " WHERE Car = ?");
    q.bindText(1, car);
    // Adds up the rows that carry this car. With one row per driver, a driver's whole total
    // belongs to the car of the first row of the group.
    double total = 0;
    while (q.step())
        total += q.isNull(0) ? 0.0 : q.real(0);
    return total;
}

QList<std::pair<QString, QString>> DriveTimesTable::RatedDrivers()
{
    QList<std::pair<QString, QString>> rated;
    if (!table_ || !db_.Session.isOpen())
        return rated;
    // Row order is the order in which SaveDriverClassifications then writes the pairs.
    SqlStatement q = db_.Session.prepare("SELECT Driver, Rating FROM " + QuoteSqlName(table_->name()).toUtf8() +
                                         " WHERE Rating IS NOT NULL AND Rating <> '' ORDER BY rowid");
    while (q.step())
        rated.append({q.isNull(0) ? QString() : q.text(0), q.text(1)});
    return rated;
}

QList<DriveStintRow> DriveTimesTable::ReadRows(const QStringList& cars, const DriveTimesOptions& options)
{
    QList<DriveStintRow> rows;
    QStringList numbers;
    // Blank numbers are left out and repeated ones taken once, after trimming. An empty list
    // returns early, since the query text below always has at least one place in its IN list.
    for (const QString& car : cars)
        if (!car.trimmed().isEmpty() && !numbers.contains(car.trimmed()))
            numbers.append(car.trimmed());
    if (numbers.isEmpty())
        return rows;
    QByteArray sql = "SELECT Number, DriverName, Class, StartTime, EndTime, Status FROM " +
                     QuoteSqlName(db_.StintsTable->tableName()).toUtf8() + " WHERE SessionCode = ? AND Number IN (?";
    for (qsizetype i = 1; i < numbers.size(); ++i)
        sql += ", ?";
    // Refresh forms groups from neighbouring rows, so driver, and car when they are kept apart,
    // must lead the order. IDX settles equal start times.
    sql += ") ORDER BY DriverName ASC, ";
    if (options.ByDriverAndCar)
        sql += "Number ASC, ";
    sql += options.Reverse ? "StartTime DESC, IDX DESC" : "StartTime ASC, IDX ASC";
    SqlStatement q = db_.Session.prepare(sql);
    q.bindText(1, model_.CurrentSession.SessionCode);
    // Place 1 is the session code, so the cars start at place 2; three cars give "IN (?, ?, ?)"
    // bound at 2, 3 and 4.
    for (qsizetype i = 0; i < numbers.size(); ++i)
        q.bindText(int(i + 2), numbers[i]);
    while (q.step()) {
        DriveStintRow row;
        row.Number = q.text(0);
        row.Driver = q.isNull(1) ? QString() : q.text(1);
        row.Class = q.isNull(2) ? QString() : q.text(2);
        // A missing start or end stays unset instead of becoming 0: an unset end is what marks a
        // stint as open in the calculation.
        if (!q.isNull(3))
            row.StartTime = q.int64(3);
        if (!q.isNull(4))
            row.EndTime = q.int64(4);
        row.Status = q.isNull(5) ? QString() : q.text(5);
        rows.append(row);
    }
    return rows;
}

void DriveTimesTable::ClassLimits(const QString& car, const DriveTimesOptions& options, int64_t startMax,
                                  int64_t startMin)
{
    // The class table is read and filled under the input lock, the same lock under which
    // SetClassDriveLimits stores its answers.
    std::lock_guard<std::mutex> lock(inputLock_);
    const int index = FindCompetitor(model_, car, true);
    const int classIndex = index >= 0 ? model_.CompetitorList.at(index).ClassIndex : -1;
    if (classIndex < 0 || classIndex >= model_.ClassTable.size()) {
        // A car without a class: the limits in force when the refresh began.
        MaxTime = startMax;
        MinTime = startMin;
        return;
    }
    auto& leader = model_.ClassTable[classIndex];
    // A negative maximum marks a class whose limits have not been read yet. Both are then read
    // together and kept in the record, so later calls skip the file; a class without a key gets 0.
    if (leader.MaximumDriveTime < 0) {
        const IniFile file(options.ClassColorsFile);
        leader.MaximumDriveTime = file.ReadInteger(QStringLiteral("MaximumDriveTimes"), leader.ClassName, 0);
        leader.MinimumDriveTime = file.ReadInteger(QStringLiteral("MinimumDriveTimes"), leader.ClassName, 0);
    }
    MaxTime = leader.MaximumDriveTime;
    MinTime = leader.MinimumDriveTime;
}

int DriveTimesTable::Refresh(const QStringList& cars, const DriveTimesOptions& options, const QStringList* changed)
{
    // ReadRows uses the Stints table without testing it, so this check must come first.
    if (!db_.StintsTable || !db_.Session.isOpen())
        return 0;
    const QList<DriveStintRow> rows = ReadRows(cars, options);
    // The groups: consecutive rows of one driver (and car).
    QList<QList<DriveStintRow>> groups;
    for (const DriveStintRow& row : rows) {
        if (row.Driver.isEmpty())
            continue;
        // A driver of two cars forms one group unless driver and car are kept apart; rows without
        // a driver name belong to no group.
        const bool same = !groups.isEmpty() && groups.last().first().Driver == row.Driver &&
                          (!options.ByDriverAndCar || groups.last().first().Number == row.Number);
        if (!same)
            groups.emplaceBack();
        groups.last().append(row);
    }
    // Must precede ensureTable, which compares this number with the pairs the table has.
    for (const QList<DriveStintRow>& group : groups)
        MaxStintID = std::max(MaxStintID, int(group.size()));
    // A table made (or opened) anew holds none of the rows: every driver is written.
    if (ensureTable())
        changed = nullptr;
    table_->clearFilter();
    NoEndNotRunning = false;

    // The clock and length come from the viewed session, while the divisor, like the session code
    // in ReadRows, comes from the current one.
    const TSessionInfo& view = model_.ViewSession;
    DriveTimeFrame frame;
    frame.Divisor = std::max(1, model_.CurrentSession.TimeDivisor);
    frame.Now = view.ElapsedSeconds * 1000.0 * frame.Divisor;
    frame.Length = view.SessionLength * 1000.0 * frame.Divisor;
    frame.ElapsedSeconds = view.ElapsedSeconds;
    frame.SessionLength = view.SessionLength;
    frame.Window = options.Window;
    frame.WindowMax = options.WindowMax;
    frame.Reverse = options.Reverse;
    frame.Project = options.Project;
    // ClassLimits overwrites MaxTime and MinTime for each group, so the starting values are kept
    // for cars without a class; they would otherwise inherit the limits of the group before.
    const int64_t startMax = MaxTime;
    const int64_t startMin = MinTime;

    const QStringList fixed = FixedColumns();
    const int statusColumn = int(fixed.size()) + 2 * tablePairs_;
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    const QByteArray oldRowSql = "SELECT * FROM " + QuoteSqlName(table_->name()).toUtf8() + " WHERE rowid = ?";
    int written = 0;
    for (const QList<DriveStintRow>& group : groups) {
        // The change filter works on whole groups, not in the query, because a driver's totals
        // need all of the driver's rows even when just one car changed.
        if (changed && std::none_of(group.cbegin(), group.cend(),
                                    [changed](const DriveStintRow& row) { return changed->contains(row.Number); }))
            continue;
        const QString& driver = group.first().Driver;
        const QString& car = group.first().Number;
        ClassLimits(car, options, startMax, startMin);
        const int index = FindCompetitor(model_, car, false);
        // The rating comes from the competitor's entry when the car is known, else from the
        // ratings file.
        QString rating = index >= 0 && index < model_.CompetitorList.size()
                             ? GetDriverCategory(driver, model_.CompetitorList.at(index))
                             : DriverRating(options.Ratings, driver);
        // Called ahead of the filter, so the callback sees the rating of each group that gets this
        // far, even when ShowAll or AllRatings makes its answer irrelevant.
        const bool ratingShown = options.ratingChecked ? options.ratingChecked(rating) : true;
        if (!options.ShowAll && !options.AllRatings && !ratingShown)
            continue;
        if (rating.size() > LongestRating.size())
            LongestRating = rating;
        frame.MaxTime = MaxTime;
        frame.MinTime = MinTime;
        const DriverDriveTimes times = ComputeDriverDriveTimes(group, frame);
        NoEndNotRunning = NoEndNotRunning || times.NoEndNotRunning;

        // The key matches the grouping: Driver alone, or Driver and Car, so a group finds the row
        // it wrote before.
        QStringList keys{QStringLiteral("Driver")};
        QVariantList values{driver};
        if (options.ByDriverAndCar) {
            keys << QStringLiteral("Car");
            values << car;
        }
        const int64_t id = table_->findRow(keys, values);
        // The row's present cells, in table order, fill in wherever the new calculation has no
        // value. For a new row the list is empty and the defaults given to old.value() apply.
        QVariantList old;
        if (id >= 0) {
            SqlStatement& q = db_.Session.cached(oldRowSql);
            q.bindInt64(1, id);
            if (q.step())
                for (int c = 0; c < q.columnCount(); ++c)
                    old << q.value(c);
            q.reset();
        }
        writer.start(id);
        writer.set(0, car);
        writer.set(1, driver);
        writer.set(2, !group.first().Class.isEmpty() ? QVariant(group.first().Class) : old.value(2));
        writer.set(3, rating);
        writer.set(4, times.TotalTime);
        writer.set(5, times.TimeToMax);
        writer.set(6, times.TimeToMin);
        writer.set(7, times.TimeInWindow);
        writer.set(8, times.LastStint ? QVariant(*times.LastStint) : old.value(8));
        for (int k = 0; k < tablePairs_; ++k) {
            const int in = int(fixed.size()) + 2 * k;
            if (k < times.Stints.size()) {
                const auto& [start, end] = times.Stints[k];
                // A side without a time keeps the old cell, or -1 in a new row; pairs past the
                // driver's last stint are treated alike. DriveTimesFloatText shows a negative
                // stint time as blank in its clock and time-of-day forms.
                writer.set(in, start ? QVariant(*start) : old.value(in, -1.0));
                writer.set(in + 1, end ? QVariant(*end) : old.value(in + 1, -1.0));
            } else {
                writer.set(in, old.value(in, -1.0));
                writer.set(in + 1, old.value(in + 1, -1.0));
            }
        }
        writer.set(statusColumn, times.Status.isEmpty() ? old.value(statusColumn) : QVariant(times.Status));
        try {
            writer.post();
            ++written;
        } catch (const SqlError& e) {
            // The row stays as it was; the other drivers are still done.
            qWarning("*** Error writing the drive times of %s: %s", qPrintable(driver), qPrintable(e.text()));
        }
    }
    return written;
}

int DriveTimesTable::Rebuild(const QStringList& cars, const DriveTimesOptions& options)
{
    Drop();
    if (!db_.StintsTable || !db_.Session.isOpen())
        return 0;
    // The drop leaves no table object, so this call makes one and writes every group that passes
    // the rating filter.
    return Refresh(cars, options);
}

QString DriveTimesFloatText(const QString& field, const QVariant& value, const DriveTimesTextOptions& options)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text that is not a number and an exact 0 both give an empty cell.
    if (!ok || v == 0)
        return {};
    const int digits = std::max(0, options.TimeDigits);
    // Comes before the tests by field, so decimal hours apply to each numeric column: 9000 seconds
    // become 2.5.
    if (options.ShowHours)
        return FormatFixedPoint(double(RoundToInt64(v)) / 3600.0, 6, 4);
    if (field.contains(QLatin1String("Stint_"))) {
        if (v < 0)
            return {};
        double shown = v;
        // Stint times count from the session start. With a start at 82800 (23:00), a stint time of
        // 7200 gives 90000, which passes midnight and becomes 3600.
        if (options.TimesInTod) {
            shown += options.StartTimeOfDay;
            if (shown > 86400)
                shown -= 86400;
        }
        return FormatSeconds(shown, true, digits);
    }
    // Tested before the general "Time" case because it is cut, not rounded: 3599.9 seconds show as
    // 59:59 here, while the other time columns round to 1:00:00.
    if (field == QLatin1String("TotalTime"))
        return options.TotalWithMs ? FormatSeconds(v, true, digits) : FormatSeconds(double(TruncToInt64(v)), true, 0);
    if (!options.ShowMinutes)
        return FormatFixedPoint(v, 7, digits);
    if (field.contains(QLatin1String("Time")) || field == QLatin1String("LastStint"))
        return FormatSeconds(double(RoundToInt64(v)), true, 0);
    return FormatSeconds(v, true, digits);
}

std::optional<DriveTimesColours> DriveTimesLimitColours(const QString& field, double value, double elapsedSeconds,
                                                        double remainingSeconds)
{
    constexpr uint32_t black = RgbColour(0, 0, 0);
    constexpr uint32_t white = RgbColour(255, 255, 255);
    constexpr uint32_t red = RgbColour(255, 0, 0);
    constexpr uint32_t lime = RgbColour(0, 255, 0);
    constexpr uint32_t yellow = RgbColour(255, 255, 0);
    constexpr uint32_t fuchsia = RgbColour(255, 0, 255);
    // Red while the clock has not reached the computed time, lime from then on: with 75600 in the
    // cell, 72000 elapsed is red.
    if (field == QLatin1String("LastStint"))
        return value > elapsedSeconds ? DriveTimesColours{red, white} : DriveTimesColours{lime, black};
    // Lime once the minimum is passed, red when more is missing than the session has left, yellow
    // within half an hour of that. With 7200 seconds left, 7300 is red, 6000 yellow and 3000 keeps
    // its colours.
    if (field == QLatin1String("TimeToMin")) {
        if (value < 0)
            return DriveTimesColours{lime, black};
        if (value > remainingSeconds)
            return DriveTimesColours{red, white};
        if (value > remainingSeconds - 1800)
            return DriveTimesColours{yellow, black};
        return std::nullopt;
    }
    // The bounds are tested from low to high: over the limit, under 15 minutes left, under 30
    // minutes, and enough.
    if (field.contains(QLatin1String("TimeInWindow")) || field.contains(QLatin1String("TimeToMax"))) {
        if (value < 0)
            return DriveTimesColours{red, white};
        if (value < 900)
            return DriveTimesColours{fuchsia, black};
        if (value < 1800)
            return DriveTimesColours{yellow, black};
        return DriveTimesColours{lime, black};
    }
    return std::nullopt;
}

void ApplyDriveTimesColours(GridCellStyle& style, uint32_t gridColour, uint32_t textColour, const QString& field,
                            int column, const QVariant& value, const QString& rowStatus, bool carFound,
                            const QString& carStatus, double elapsedSeconds, double remainingSeconds)
{
    constexpr uint32_t black = RgbColour(0, 0, 0);
    constexpr uint32_t white = RgbColour(255, 255, 255);
    // The colours are laid in steps, each over the last: the cell's own or the grid's (a negative
    // style colour means unset), the limit colours, the darker stint columns, then the running or
    // pit state.
    uint32_t background = style.Background >= 0 ? uint32_t(style.Background) : gridColour;
    uint32_t text = style.TextColour >= 0 ? uint32_t(style.TextColour) : textColour;
    if (const std::optional<DriveTimesColours> limit =
            DriveTimesLimitColours(field, value.toDouble(), elapsedSeconds, remainingSeconds)) {
        background = limit->Background;
        text = limit->Foreground;
    }
    // In table order the first stint column is 9, so the odd columns are the In times, and the
    // shading sets each In apart from its Out.
    if (field.contains(QLatin1String("Stint_")) && column % 2 == 1)
        background = DarkenColour(background, 25);
    if (field == QLatin1String("TotalTime") || field == QLatin1String("Status")) {
        // A running driver is lime whatever the car's status says. Otherwise a known car that is
        // not "Active" is black in the pit and dark blue in any other state; an unknown car leaves
        // the colours alone.
        if (rowStatus == kRunning) {
            background = RgbColour(0, 255, 0);
            text = black;
        } else if (carFound && carStatus != QLatin1String("Active")) {
            background = carStatus.toUpper() == QLatin1String("IN PIT") ? black : RgbColour(0, 0, 128);
            text = white;
        }
    }
    style.Background = int32_t(background);
    // The text is fitted last, because only now is the final background known.
    style.TextColour = int32_t(ContrastColour(background, text));
}
