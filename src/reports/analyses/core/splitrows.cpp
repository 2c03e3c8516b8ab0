/*
 * Builds the rows of the split analysis, either from the race model in memory or from the session
 * database. Memory rows come one per car, or one per driver by scanning the car's laps; database
 * rows come from a list of cars or drivers with one query per section. Both the averages of the
 * memory mode and the whole database mode pass their section query to a shared statistics step,
 * which relies on the times arriving fastest first. Each row's section values run parallel to the
 * table's section list, so the same index names the same section in both.
 */
#include "reports/analyses/core/splitrows.h"

#include "feed/feedinput.h"
#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QHash>

#include <mutex>

namespace {

// "Number, Section" of a SectionLog query, each a bound value; the rest by mode.
QByteArray SplitSectionTimesSql(const SqlTable& log, bool database, bool byDriver, bool limited)
{
    // The placeholders are number, section, then the driver if asked for, then the limit; callers
    // must bind in that order. The text depends only on the table and the flags, so one cached
    // statement serves all cars and sections.
    QByteArray sql = database ? "SELECT SectionTime, Lap, ElapsedTime, TOD FROM " : "SELECT SectionTime FROM ";
    sql += QuoteSqlName(log.tableName()).toUtf8();
    sql += " WHERE Number = ? AND Section = ? AND TrackStatus = 'G' AND SectionTime > 0";
    if (database)
        sql += " AND Lap IS NOT NULL";
    // A driver without a name is the rows logged without one.
    if (byDriver)
        sql += " AND IFNULL(Driver, '') = ?";
    // Fastest first, so a limit of 1 gives the best time and a larger limit the best few.
    sql += " ORDER BY SectionTime ASC";
    if (limited)
        sql += " LIMIT ?";
    return sql;
}

// The lap and the sections of a row are both read through this choice, so they come from the same
// kind of record.
const TLapTimes& SplitModeRecord(const TCompetitorInfo& car, bool rolling)
{
    return rolling ? car.BestRollingLap : car.BestSections;
}

QString SplitCarRowDriver(const TCompetitorInfo& car)
{
    // A slash in either name is taken as several drivers, and the last name alone would then lose
    // part of the text: "A" and "B/C" give "A B/C", while "A" and "B" give "B".
    if (car.LastName.isEmpty() || (car.FirstName + car.LastName).contains(QLatin1Char('/')))
        return car.FirstName + QLatin1Char(' ') + car.LastName;
    return car.LastName;
}

// The car's driver in a row of the database mode: its driver now, or all of them.
QString SplitCarDrivers(const TCompetitorInfo& car)
{
    if (car.Drivers.size() < 2)
        return car.DriverName;
    QStringList names;
    for (const TTeamDriver& driver : car.Drivers)
        names << driver.FullName;
    return names.join(QLatin1Char('/'));
}

} // namespace

// --- Memory rows -------------------------------------------------------------------------------------

void SplitAnalysisTable::memoryRows(std::vector<Row>& rows)
{
    // Only carRow with averages queries the section log in this mode. Driver rows are worked out
    // from the laps in memory and need no index.
    if (Options.AverageTimes && !Options.ShowByDrivers)
        EnsureSectionLogTimeIndex(db_);
    for (const TCompetitorInfo& car : model_.ViewCompetitors()) {
        if (!carEnters(car, true))
            continue;
        if (Options.ShowByDrivers)
            driverRows(car, rows);
        else if (car.Position > 0)
            carRow(car, rows);
    }
}

// Adds one row for a car, from its best record or, with averages, from the section log. Best
// Rolling Lap takes precedence over Average Times.
void SplitAnalysisTable::carRow(const TCompetitorInfo& car, std::vector<Row>& rows)
{
    Row row;
    // Sized before any section is filled, because statistics and the loop below index it by
    // section.
    row.sections.resize(sections_.size());
    row.rank = Options.ExcludeOtherClasses ? car.ClassPosition : car.Position;
    row.no = car.Number;
    row.cls = car.ClassName;
    row.engine = car.Engine;
    row.driver = SplitCarRowDriver(car);
    const bool rolling = Options.BestRollingLap;
    const bool average = !rolling && Options.AverageTimes;
    // With averages only the fastest lap is set here, and the lap time and its deltas stay unset.
    if (average)
        row.fLapTime = car.BestLap.LapTime;
    else {
        // The reference lap: P1's, the compared car's, the class's best sections or the session's.
        const ArrayOfCompetitors& cars = model_.ViewCompetitors();
        const ArrayOfLeaders& classes = ViewClassTable(model_);
        int64_t reference = 0;
        const int32_t referenceClass = model_.ReferenceCompetitor.ClassIndex;
        // The first case that applies wins. In the class case the reference competitor's class
        // only has to be valid; the reference itself is the best of this car's own class. Rolling
        // laps change the reference only for the two comparisons with a car.
        if (Options.VsP1 && referenceIndex_ >= 0 && referenceIndex_ < cars.size())
            reference = SplitModeRecord(cars.at(referenceIndex_), rolling).LapTime;
        else if (Options.VsCar && compareCarIndex_ >= 0)
            reference = SplitModeRecord(cars.at(compareCarIndex_), rolling).LapTime;
        else if (Options.ExcludeOtherClasses && referenceClass >= 0 && referenceClass < classes.size() &&
                 car.ClassIndex >= 0 && car.ClassIndex < classes.size())
            reference = classes.at(car.ClassIndex).BestSections.LapTime;
        else
            reference = model_.viewSource() == ViewSource::Replay ? model_.ReplayState.SessionBestSections.LapTime
                                                                  : model_.SessionBestSections.LapTime;
        // An optimal lap of an hour or more holds the "no time" of a section not run yet: no
        // theoretical lap, and such a reference counts as none.
        const int64_t noLap = OneHourTime(model_.ViewSession);
        const auto known = [noLap](int64_t time) { return time >= 1 && time < noLap; };
        const TLapTimes& record = SplitModeRecord(car, rolling);
        if (!known(reference))
            reference = 0;
        if (known(record.LapTime)) {
            row.lapTime = record.LapTime;
            // 90500 against a reference of 90000 stores 500. With a reference of 0 the delta is
            // the whole lap, 90500.
            row.deltaLap = record.LapTime - reference;
            // Left unset without a known best lap. A best lap of 91000 with a record of 90500
            // gives 500.
            if (known(car.BestLap.LapTime))
                row.deltaFL2OL = car.BestLap.LapTime - record.LapTime;
        }
    }

    const SqlTable* log = db_.SectionLogTable.get();
    const bool limited = Options.AverageCount > 1;
    const int32_t noTime = OneHourTime(model_.ViewSession);
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        SplitSectionValues& values = row.sections[s];
        if (average) {
            // The section's values stay unset when there is no log to query.
            if (!log || !db_.Session.isOpen())
                continue;
            // The statement is shared through the cache, so it is bound afresh for each section;
            // statistics resets it after reading.
            SqlStatement& query = db_.Session.cached(SplitSectionTimesSql(*log, false, false, limited));
            query.bindText(1, car.Number);
            query.bindText(2, section.name);
            if (limited)
                query.bindInt64(3, SplitAverageNumber(Options.AverageCount));
            // The query was built with database off and selects the time alone, so false keeps
            // statistics from reading columns that aren't there.
            statistics(query, s, row, false);
            continue;
        }
        // Looked up by name, because the record's sections follow the model's current track list,
        // which need not match the index s.
        const int k = FindSection(model_, section.name);
        const TLapTimes& record = SplitModeRecord(car, rolling);
        if (k < 0 || k >= record.Sections.size())
            continue;
        // The lap engine keeps an hour in a best section that has no time yet.
        const TSectionTimes& best = record.Sections.at(k);
        if (best.SectionTime >= 1 && best.SectionTime < noTime) {
            values.value = best.SectionTime;
            values.lap = best.Lap;
            values.elapsed = best.ElapsedTime;
            values.tod = best.TimeOfDay;
        } else {
            // FillSplitGrid accepts only values below this marker, so the section shows as blank.
            values.value = kNoSplitTime;
            values.delta = 0;
            values.sr = 0;
            // For a rolling record these three stay unset instead of 0.
            if (!rolling)
                values.lap = values.elapsed = values.tod = 0;
        }
    }
    rows.push_back(std::move(row));
}

// Makes one row per driver in a single pass over the car's laps. A driver's first lap creates the
// row, and later laps replace a section or the lap time only when they are faster or nothing was
// there.
void SplitAnalysisTable::driverRows(const TCompetitorInfo& car, std::vector<Row>& rows)
{
    // An average over several times belongs to no single lap, so lap, elapsed time and time of day
    // are then not kept.
    const bool keepLaps = !(Options.AverageTimes && Options.AverageCount > 1);
    QHash<QString, size_t> byDriver; // the car's driver rows
    // Laps are read from index 1. The bound takes the smaller of the lap count and the last index:
    // 30 laps with a list of 25 entries stop at 24, and an empty list gives -1, so the loop
    // doesn't run.
    const qsizetype last = std::min<qsizetype>(car.Laps, car.LapTimes.size() - 1);
    for (qsizetype k = 1; k <= last; ++k) {
        const TLapTimes& lap = car.LapTimes.at(k);
        if (lap.DriverName.trimmed().isEmpty())
            continue;
        const QString rating = Services.rating ? Services.rating(lap.DriverName) : QString();
        // Runs for each lap before the driver is looked up, so a driver whose rating isn't shown
        // never gets a row.
        if (Services.ratingShown && !Services.ratingShown(rating))
            continue;
        const auto found = byDriver.constFind(lap.DriverName);
        if (found == byDriver.cend()) {
            Row row;
            row.sections.resize(sections_.size());
            row.no = car.Number;
            row.cls = car.ClassName;
            row.driver = lap.DriverName;
            row.rating = rating;
            row.fLapTime = lap.LapTime;
            row.engine = car.Engine;
            for (size_t s = 0; s < sections_.size(); ++s) {
                const int n = sections_[s].position;
                SplitSectionValues& values = row.sections[s];
                const bool has = n < lap.Sections.size();
                // A 0 may be stored here; the comparison further down treats it as no time, so the
                // first real time replaces it.
                values.value = has ? lap.Sections.at(n).SectionTime : 0;
                values.delta = 0;
                values.sr = 0;
                if (keepLaps) {
                    values.lap = k;
                    if (has) {
                        values.elapsed = lap.Sections.at(n).ElapsedTime;
                        values.tod = lap.Sections.at(n).TimeOfDay;
                    }
                }
            }
            // Stores the index the row is about to get, so it must come before push_back. An index
            // is kept and not a pointer, because the vector may move its rows as it grows.
            byDriver.insert(lap.DriverName, rows.size());
            rows.push_back(std::move(row));
            continue;
        }
        // The reference holds because this branch adds no rows.
        Row& row = rows[*found];
        for (size_t s = 0; s < sections_.size(); ++s) {
            const int n = sections_[s].position;
            if (n >= lap.Sections.size() || lap.Sections.at(n).SectionTime <= 0)
                continue;
            const TSectionTimes& section = lap.Sections.at(n);
            SplitSectionValues& values = row.sections[s];
            // Equal times are skipped too, so the earliest lap keeps a tie: with 20000 stored,
            // 20000 changes nothing and 19500 replaces it along with its lap data.
            if (values.value && *values.value != 0 && *values.value <= section.SectionTime)
                continue;
            values.value = section.SectionTime;
            if (keepLaps) {
                values.lap = k;
                values.elapsed = section.ElapsedTime;
                values.tod = section.TimeOfDay;
            }
        }
        // Zero counts as no lap yet: laps of 0, 91000 and 90400 leave 90400, and a later 0 doesn't
        // replace it.
        if (!row.fLapTime || *row.fLapTime == 0 || (lap.LapTime > 0 && lap.LapTime < *row.fLapTime))
            row.fLapTime = lap.LapTime;
    }
}

// --- Section statistics ---------------------------------------------------------------------------

void SplitAnalysisTable::statistics(SqlStatement& query, size_t section, Row& row, bool database)
{
    // Kept in step with the times, one entry for each, so that an index into one fits the other.
    struct Taken
    {
        QVariant lap, elapsed, tod;
    };
    std::vector<int64_t> times;
    std::vector<Taken> rest;
    try {
        while (query.step()) {
            if (query.isNull(0))
                break;
            times.push_back(query.int64(0));
            if (database)
                rest.push_back(Taken{query.value(1), query.value(2), query.value(3)});
        }
    } catch (...) {
        // The statement goes back to the cache's next user, so it must not be left in the middle
        // of a read when a step throws.
        query.reset();
        throw;
    }
    query.reset();
    // The times are passed on in the query's order, fastest first.
    const SplitSectionStatistics taken = TakeSplitTimes(times, Options.AverageTimes, Options.AverageCount);
    SplitSectionValues& values = row.sections[section];
    values.value = taken.value;
    values.t05 = taken.t05;
    values.t10 = taken.t10;
    values.sd = taken.sd;
    values.median = taken.median;
    // Delta and rank start at 0 in both modes, as they can't be known from one row alone.
    values.delta = 0;
    values.sr = 0;
    // The lap, elapsed time and time of day of the last time taken (with a count of times there
    // is no one lap).
    if (database && taken.taken > 0 && !(Options.AverageTimes && Options.AverageCount > 1)) {
        // With one time taken this is entry 0, the fastest. The count is tested above zero first,
        // which keeps the index from going below the start.
        const Taken& at = rest[size_t(taken.taken - 1)];
        // A null column leaves the value unset, so it stays distinct from a stored 0.
        const auto set = [](SplitValue& value, const QVariant& from) {
            if (!from.isNull())
                value = from.toLongLong();
        };
        set(values.lap, at.lap);
        set(values.elapsed, at.elapsed);
        set(values.tod, at.tod);
    }
}

// --- Database rows -----------------------------------------------------------------------------------

void SplitAnalysisTable::databaseRows(std::vector<Row>& rows)
{
    setCaption(QStringLiteral("Updating using database..."));
    const SqlTable* log = db_.SectionLogTable.get();
    const SqlTable* listTable = Options.ShowByDrivers ? db_.SessionLogTable.get() : db_.CompetitorsTable.get();
    if (!log || !listTable || !db_.Session.isOpen())
        return;
    EnsureSectionLogTimeIndex(db_);
    struct Listed
    {
        QString number, driver, cls;
    };
    // The list is read to its end and its statement closed before the work per car starts, so that
    // statement isn't open while cars are registered and sections queried.
    std::vector<Listed> listed;
    {
        // Distinct over all selected columns: a number listed under two classes gives two entries.
        const QByteArray sql = Options.ShowByDrivers
                                   ? "SELECT DISTINCT Number, Driver, Class FROM " +
                                         QuoteSqlName(listTable->tableName()).toUtf8() + " ORDER BY Number, Driver"
                                   : "SELECT DISTINCT Number, Class FROM " +
                                         QuoteSqlName(listTable->tableName()).toUtf8() + " ORDER BY Number";
        SqlStatement list = db_.Session.prepare(sql);
        while (list.step()) {
            if (Options.ShowByDrivers)
                listed.push_back(Listed{list.text(0), list.text(1), list.text(2)});
            else
                listed.push_back(Listed{list.text(0), QString(), list.text(1)});
        }
    }
    const QString scope = referenceClass();
    // Without averages one row is enough, as the query sorts by time. With averages the limit
    // applies only for a count above 1; otherwise all matching times are read.
    const bool limited = !Options.AverageTimes || Options.AverageCount > 1;
    const int64_t limit = Options.AverageTimes ? SplitAverageNumber(Options.AverageCount) : 1;
    for (const Listed& entry : listed) {
        // A row without a number names no car.
        if (entry.number.trimmed().isEmpty())
            continue;
        // Every number listed is a car of the race model, also one only the database knew.
        if (FindCompetitor(model_, entry.number, false) < 0) {
            // The lookup with true may add the car, so it runs under the input lock. The view's
            // competitors are fetched only after this, so that the reference isn't taken before
            // the list may have grown.
            const std::lock_guard<std::mutex> lock(input_.InputLock);
            FindCompetitor(model_, entry.number, true);
        }
        // Tested after the registration, so these numbers are known to the model but get no row.
        if (entry.number.startsWith(QLatin1Char('P')) || entry.number.startsWith(QLatin1String("UN")))
            continue;
        const int car = viewIndexOf(entry.number);
        const ArrayOfCompetitors& cars = model_.ViewCompetitors();
        // The index is tested before it is used. A car missing from the view is listed only with
        // Show All.
        if (!Options.ShowAll && (car < 0 || !cars.at(car).Selected))
            continue;
        if (classItemUnchecked(entry.cls) || (!scope.isEmpty() && entry.cls != scope))
            continue;
        // An entry without a driver is captioned like a car row and gets the car's drivers as its
        // text, while its section queries still look for rows logged without a driver.
        const bool namedDriver = Options.ShowByDrivers && !entry.driver.isEmpty();
        setCaption(QStringLiteral("Updating ") + entry.cls + QStringLiteral(" Car ") + entry.number +
                   (namedDriver ? QStringLiteral(" (") + entry.driver + QLatin1Char(')') : QString()) +
                   QStringLiteral(" using database..."));

        Row row;
        row.sections.resize(sections_.size());
        row.no = entry.number;
        row.cls = entry.cls;
        // A null result leaves the engine unset. The lookup uses class and number together, so the
        // same number in another class isn't picked up.
        if (SqlTable* competitors = db_.CompetitorsTable.get()) {
            const QVariant engine = competitors->lookup(QStringLiteral("Class;Number"), {entry.cls, entry.number},
                                                        QStringLiteral("Engine"));
            if (!engine.isNull())
                row.engine = engine.toString();
        }
        if (namedDriver) {
            row.driver = entry.driver;
            row.rating = Services.rating ? Services.rating(entry.driver) : QString();
        } else if (car >= 0)
            row.driver = SplitCarDrivers(cars.at(car));
        for (size_t s = 0; s < sections_.size(); ++s) {
            // The statement's text is the same for each section, and only the bound values change.
            SqlStatement& query = db_.Session.cached(SplitSectionTimesSql(*log, true, Options.ShowByDrivers, limited));
            int parameter = 1;
            query.bindText(parameter++, entry.number);
            query.bindText(parameter++, sections_[s].name);
            if (Options.ShowByDrivers)
                query.bindText(parameter++, entry.driver);
            // The limit is parameter 3 in car rows and 4 in driver rows, which is why the position
            // is counted and not written out.
            if (limited)
                query.bindInt64(parameter, limit);
            statistics(query, s, row, true);
        }
        rows.push_back(std::move(row));
    }
}
