// Database mode of the best-lap table: each car's (or driver's) best lap over every session the
// session database keeps, with that lap's section times from SectionLog.

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/analyses/core/bestlaprows.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <QHash>

#include <algorithm>

namespace {

QByteArray BestLapTableSql(const std::unique_ptr<SqlTable>& table, const char* what)
{
    if (!table || !table->isOpen())
        throw SqlError(QStringLiteral("Table %1 is not open").arg(QLatin1String(what)));
    return QuoteSqlName(table->tableName()).toUtf8();
}

} // namespace

void BestLapTable::fillFromDatabase(std::vector<Row>& rows)
{
    const QByteArray sessionLog = BestLapTableSql(db_.SessionLogTable, "SessionLog");
    const QByteArray sectionLog = BestLapTableSql(db_.SectionLogTable, "SectionLog");
    // Both indexes are made at the first refresh on each opened database: (Number, Driver,
    // LapTime) serves a driver's best lap, (Number, LapTime) a car's, whose laps it gives fastest
    // first across its drivers (without it SQLite sorts every lap of the car).
    uint64_t carIndexMadeUnder = indexMadeUnder_;
    EnsureSessionTableIndex(db_.Session, db_.SessionLogTable.get(), QString::fromLatin1(kBestLapLogIndex),
                            {QStringLiteral("Number"), QStringLiteral("Driver"), QStringLiteral("LapTime")},
                            indexMadeUnder_);
    EnsureSessionTableIndex(db_.Session, db_.SessionLogTable.get(), QStringLiteral("BestLapsByCar"),
                            {QStringLiteral("Number"), QStringLiteral("LapTime")}, carIndexMadeUnder);
    const bool byDrivers = Options.ShowByDrivers;
    SqlStatement list = db_.Session.prepare(
        byDrivers ? "SELECT DISTINCT Number, Driver, Class FROM " + sessionLog + " ORDER BY Number, Driver, Class"
                  : "SELECT DISTINCT Number, Class FROM " + BestLapTableSql(db_.CompetitorsTable, "Competitors") +
                        " ORDER BY Number, Class");
    // The best lap: a timed, counted lap no faster than the car's fast time then, neither
    // invalidated nor deleted (the feed's marks), above the tow threshold under the tow filter.
    QByteArray bestSql = "SELECT Driver, LapTime, Laps, MinGapOnStraights, ElapsedTime, TOD, SessionCode FROM " +
                         sessionLog + " WHERE Number = ?1";
    if (byDrivers)
        bestSql += " AND Driver = ?2";
    bestSql += " AND LapTime > 0 AND Laps IS NOT NULL AND LapTime >= FastTime"
               " AND (Status IS NULL OR upper(Status) NOT IN ('INVALIDATED', 'DELETED'))";
    if (Options.TowFilter)
        bestSql += " AND MinGapOnStraights > ?3";
    bestSql += " ORDER BY LapTime ASC, rowid ASC LIMIT 1";
    SqlStatement best = db_.Session.prepare(bestSql);
    // A section logged twice on the lap counts with its first row. Ordered by section first, the
    // rows come straight from SectionLog's (Number, Lap, Section) index; ordered by rowid alone,
    // SQLite reads them through the Lap index, every car's rows of that lap.
    SqlStatement sectionsOf =
        db_.Session.prepare("SELECT Section, SectionTime FROM " + sectionLog +
                            " WHERE SessionCode = ?1 AND Number = ?2 AND Lap = ?3 ORDER BY Section, rowid");
    const std::vector<BestLapSection> shown = ShownSections();
    int64_t base = 0;
    while (list.step()) {
        const QString number = list.text(0);
        const QString driver = byDrivers ? list.text(1) : QString();
        const QString className = list.text(byDrivers ? 2 : 1);
        if (number.trimmed().isEmpty())
            continue;
        int index = -1;
        {
            // A car only the database knows gets a record of its own.
            std::unique_lock<std::mutex> lock;
            if (inputLock_)
                lock = std::unique_lock<std::mutex>(*inputLock_);
            index = FindCompetitor(model_, number, true);
        }
        const ArrayOfCompetitors& cars = model_.ViewCompetitors();
        if (!carShown(number, className) ||
            (!Options.ShowAll && (index < 0 || index >= cars.size() || !cars[index].Selected)))
            continue;
        best.reset();
        best.bindText(1, number);
        if (byDrivers)
            best.bindText(2, driver);
        if (Options.TowFilter)
            best.bindInt64(3, model_.TowThreshold);
        if (!best.step())
            continue;
        rows.emplace_back(shown.size());
        Row& row = rows.back();
        const QString bestDriver = best.text(0);
        const int64_t bestTime = best.int64(1);
        row.set(BestLapColumn::No, number);
        row.set(BestLapColumn::Class, className);
        row.set(BestLapColumn::Rating, Calls.ratingOf ? Calls.ratingOf(bestDriver) : QString());
        row.set(BestLapColumn::Driver, bestDriver);
        row.set(BestLapColumn::BestTime, bestTime);
        row.set(BestLapColumn::FL, best.value(2));
        row.set(BestLapColumn::Tow, best.value(3));
        row.set(BestLapColumn::ElapsedTime, best.value(4));
        row.set(BestLapColumn::TOD, best.value(5));
        const QString sessionCode = best.text(6);
        row.set(BestLapColumn::SessionCode, sessionCode);
        if (base == 0 || bestTime < base)
            base = bestTime;
        const int64_t lap = best.int64(2);
        best.reset();
        if (shown.empty())
            continue;
        QHash<QString, int64_t> times;
        sectionsOf.reset();
        sectionsOf.bindText(1, sessionCode);
        sectionsOf.bindText(2, number);
        sectionsOf.bindInt64(3, lap);
        while (sectionsOf.step()) {
            const QString section = sectionsOf.text(0);
            if (!times.contains(section))
                times.insert(section, sectionsOf.int64(1));
        }
        for (size_t s = 0; s < shown.size(); ++s)
            row.sections[s] = {times.value(shown[s].Name, 0), int64_t(0), int64_t(0)};
    }
    // Ranks and deltas against the best of them all.
    std::vector<Row*> ordered;
    for (Row& row : rows)
        ordered.push_back(&row);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Row* a, const Row* b) {
        return a->value(BestLapColumn::BestTime).toLongLong() < b->value(BestLapColumn::BestTime).toLongLong();
    });
    int position = 0;
    for (Row* row : ordered) {
        row->set(BestLapColumn::Rank, ++position);
        row->set(BestLapColumn::Delta, row->value(BestLapColumn::BestTime).toLongLong() - base);
    }
}
