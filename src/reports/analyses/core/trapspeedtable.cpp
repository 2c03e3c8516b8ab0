/*
 * Finds the fastest time of each listed car or driver over each speed trap's section, ranks them,
 * stores them in an SQL report table and reads that table back as grid texts. Rebuild makes the
 * table with columns for the current traps, while Refill keeps the columns; both then fill rows in
 * memory, rank them and replace the table's contents. The member traps_ is set when the table is
 * made and gives the order of the trap cells in every row, so rows and columns must come from the
 * same traps_. A second is 1000 times the session's time divisor in stored units, and speeds are
 * section length over time.
 */
#include "reports/analyses/core/trapspeedtable.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrecords.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr double kTrapKmPerMile = 1.609344;

// The base columns after IDX, in table order.
const char* const kTrapBaseColumns[] = {"Rank",   "Nr",      "Class",    "Rating",  "Engine",
                                        "Driver", "LapTime", "DeltaLap", "TopSpeed"};
// Paired by index with kTrapBaseColumns, so both arrays must keep the same length and order.
// writeRows also addresses the names by fixed index, for example 3 for Rating and 8 for TopSpeed.
const char* const kTrapBaseTypes[] = {"INTEGER",     "VARCHAR(4)", "VARCHAR(20)", "VARCHAR(10)", "VARCHAR(20)",
                                      "VARCHAR(80)", "INTEGER",    "INTEGER",     "DOUBLE"};

QString TrapDeltaColumn(int n)
{
    // Companion columns carry the trap's index in the track's list, not its name: trap 2 gets
    // Delta2, SR2, S2_Lap, S2_ElapsedTime and S2_TOD.
    return QStringLiteral("Delta") + QString::number(n);
}
QString TrapRankColumn(int n)
{
    return QStringLiteral("SR") + QString::number(n);
}
QString TrapFieldColumn(int n, const char* field)
{
    return QLatin1Char('S') + QString::number(n) + QLatin1Char('_') + QLatin1String(field);
}

} // namespace

// One table row before it is written. A trap value without content leaves its column unset.
struct TrapSpeedTable::Row
{
    struct Trap
    {
        // Three states mean no usable time: no value, 0 (a driver's first lap had none) and
        // kTrapNoTime, which sorts behind the real times.
        std::optional<int64_t> time;
        std::optional<double> delta;
        std::optional<int64_t> rank;
        std::optional<int64_t> lap;
        std::optional<int64_t> elapsed;
        std::optional<int64_t> tod;
    };
    int64_t rank = 0;
    QString number;
    QString className;
    QString rating;
    QString engine;
    QString driver;
    int64_t lapTime = 0;
    double topSpeed = 0;
    std::vector<Trap> traps; // by the table's traps
};

TrapSpeedTable::TrapSpeedTable(RaceModel& model, SessionDatabase& db) : model_(model), db_(db) {}

TrapSpeedTable::~TrapSpeedTable() = default;

QString TrapSpeedTable::TableBaseName()
{
    // The process id keeps tables of programs running at the same time apart.
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("TrapSpeed");
}

// Joins each trap to the track section of the same name. Traps without a name, a section or a
// positive length are left out, since a speed is computed from the length. The number is the place
// in the track's list, so it may have gaps: if trap 1 is skipped, the result holds 0 and 2.
std::vector<TrapColumns> TrapSpeedTable::UsableTraps() const
{
    std::vector<TrapColumns> traps;
    const TTrackData& track = model_.TrackModel;
    for (int n = 0; n < track.SpeedTraps.size(); ++n) {
        const QString& name = track.SpeedTraps[n].Name;
        const int d = name.isEmpty() ? -1 : FindSection(model_, name);
        if (d < 0 || d >= track.Sections.size() || track.Sections[d].Length <= 0)
            continue;
        traps.push_back({n, d, name, SectionKindHas(track.Sections[d], u'P'), track.Sections[d].Length});
    }
    return traps;
}

// True when a shown trap has no columns yet. Clashing names are passed over because a rebuild
// would give them no columns either, and the answer would stay true after every rebuild.
bool TrapSpeedTable::NeedsRebuild() const
{
    for (const TrapColumns& trap : UsableTraps())
        if (shown(trap) && !clashing_.contains(trap.Name) &&
            std::none_of(traps_.cbegin(), traps_.cend(),
                         [&](const TrapColumns& t) { return t.Number == trap.Number && t.Name == trap.Name; }))
            return true;
    return false;
}

void TrapSpeedTable::makeTable()
{
    if (table_)
        table_->drop();
    // The name is chosen once and reused by later rebuilds, after the old table has been dropped.
    if (tableName_.isEmpty())
        tableName_ = ReportTable::FreeName(db_.Session, TableBaseName());
    SqlTableSchema schema;
    schema.name = tableName_;
    schema.columns.append({QStringLiteral("IDX"), QStringLiteral("INTEGER"), true});
    for (size_t c = 0; c < std::size(kTrapBaseColumns); ++c)
        schema.columns.append({QString::fromLatin1(kTrapBaseColumns[c]), QString::fromLatin1(kTrapBaseTypes[c])});
    // Ignores case because SQLite does so for column names: a trap called "rank" clashes with the
    // base column Rank.
    const auto defined = [&](const QString& name) {
        return std::any_of(schema.columns.cbegin(), schema.columns.cend(),
                           [&](const SqlColumn& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    const auto index = [&](const QString& name, const QString& column, bool descending) {
        schema.indexes.append({SqlIndexName(tableName_, name), {{column, descending}}, false});
    };
    index(QStringLiteral("Rank"), QStringLiteral("Rank"), false);
    index(QStringLiteral("LapTime"), QStringLiteral("LapTime"), false);
    // Descending, to match the "TopSpeed DESC" order that refresh asks for.
    index(QStringLiteral("TopSpeed"), QStringLiteral("TopSpeed"), true);
    // Both lists are rebuilt together with the schema, so they describe exactly the table made
    // here.
    traps_.clear();
    clashing_.clear();
    for (const TrapColumns& trap : UsableTraps()) {
        // A trap whose name is a column already (a second trap of the name) gets no columns.
        if (defined(trap.Name)) {
            clashing_.append(trap.Name);
            continue;
        }
        schema.columns.append({trap.Name, QStringLiteral("INTEGER")});
        schema.columns.append({TrapDeltaColumn(trap.Number), QStringLiteral("DOUBLE")});
        schema.columns.append({TrapRankColumn(trap.Number), QStringLiteral("INTEGER")});
        for (const char* field : {"Lap", "ElapsedTime", "TOD"})
            schema.columns.append({TrapFieldColumn(trap.Number, field), QStringLiteral("INTEGER")});
        // Index names must be unique in an SQLite database, so a trap whose index name is already
        // listed goes without an index.
        if (std::none_of(schema.indexes.cbegin(), schema.indexes.cend(), [&](const SqlIndex& i) {
                return i.name.compare(SqlIndexName(tableName_, trap.Name), Qt::CaseInsensitive) == 0;
            }))
            index(trap.Name, trap.Name, false);
        // Only traps that got columns are kept. Their order here is the index used for Row::traps.
        traps_.push_back(trap);
    }
    table_ = std::make_unique<ReportTable>(db_.Session, schema, QStringLiteral("Rank"));
    table_->ensure();
}

void TrapSpeedTable::Rebuild()
{
    refresh(true);
}

void TrapSpeedTable::Refill()
{
    refresh(false);
}

// Shared path of Rebuild and Refill. A refill before the first rebuild makes the table too, but
// applies no sort order.
void TrapSpeedTable::refresh(bool rebuild)
{
    if (rebuild || !table_)
        makeTable();
    // A reopened connection made the table again (empty).
    table_->ensure();
    // The second pass runs only when the first found no rows and ShowAll was off. The option is
    // changed for good, so later refreshes show every car as well.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Row> rows;
        if (Options.ShowByDrivers)
            fillDrivers(rows);
        else
            fillCars(rows);
        rankTraps(rows);
        table_->clearFilter();
        table_->empty();
        writeRows(rows);
        // Car numbers without repeats, in row order; with drivers shown, one car can have several
        // rows.
        listed_.clear();
        for (const Row& row : rows)
            if (!listed_.contains(row.number))
                listed_.append(row.number);
        // An empty list shows every car and runs once more.
        if (!rows.empty() || Options.ShowAll)
            break;
        Options.ShowAll = true;
    }
    // A refill leaves the sort order alone; only a rebuilt table needs it set again.
    if (rebuild) {
        if (SortOrder.isEmpty())
            SortOrder = QStringLiteral("Rank");
        try {
            if (Options.SortByTopSpeed)
                table_->sortBy(QStringLiteral("TopSpeed DESC"), SortOrder);
            else
                table_->sortBy(SortOrder, PreviousSortOrder);
        } catch (const SqlError&) {
            // The earlier order stays.
        }
    }
}

bool TrapSpeedTable::carListed(const TCompetitorInfo& car) const
{
    // These cars are dropped even under ShowAll: numbers starting with "P" or "UN", and cars
    // without a lap.
    if (car.Number.startsWith(QLatin1Char('P')) || car.Number.startsWith(QLatin1String("UN")) || car.Laps <= 0)
        return false;
    if (!car.Selected && !Options.ShowAll)
        return false;
    // The class filter counts only with two or more classes and a callback set.
    if (model_.ClassTable.size() >= 2 && Calls.classShown && !Calls.classShown(car.ClassName))
        return false;
    const QString& teamClass = model_.ReferenceCompetitor.ClassName;
    // Without a class for the reference car nothing is excluded.
    return !(Options.ExcludeOtherClasses && !teamClass.isEmpty() && car.ClassName != teamClass);
}

// The delta of a time against the class's (under Exclude Other Classes) or the session's best
// time of the section; 0 without one.
double TrapSpeedTable::referenceDelta(int section, int64_t time) const
{
    if (time <= 0)
        return 0;
    // Raised to at least 1 so that a divisor of zero cannot wipe out the result.
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    const TCompetitorInfo& team = model_.ReferenceCompetitor;
    int64_t reference = 0;
    // The class best is preferred. When it is missing or not positive, the session best below
    // takes its place.
    if (Options.ExcludeOtherClasses && !team.Number.isEmpty() && team.ClassIndex >= 0 &&
        team.ClassIndex < model_.ClassTable.size()) {
        const TLapTimes& best = model_.ClassTable[team.ClassIndex].BestSections;
        if (section < best.Sections.size())
            reference = best.Sections[section].SectionTime;
    }
    if (reference <= 0 && section < model_.SessionBestSections.Sections.size())
        reference = model_.SessionBestSections.Sections[section].SectionTime;
    if (reference <= 0)
        return 0;
    // A speed difference per unit of length; GridTexts multiplies it by the trap's length. With
    // divisor 1, time 4000 and reference 3600 it is 900 - 1000 = -100, and a length of 0.1 makes
    // that -10.
    return (1.0 / double(time) - 1.0 / double(reference)) * 3600000.0 * divisor;
}

// One row for each listed car that has a position; fillDrivers sets no such condition.
void TrapSpeedTable::fillCars(std::vector<Row>& rows) const
{
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    const auto speed = [&](const TrapColumns& trap, int64_t t) {
        // The time is scaled to an hour: with divisor 1, a length of 0.05 in 1000 units gives 180.
        return trap.Length / double(t) * 3600000.0 * divisor;
    };
    for (const TCompetitorInfo& car : model_.ViewCompetitors()) {
        if (!carListed(car) || car.Position <= 0)
            continue;
        Row row;
        row.rank = Options.ExcludeOtherClasses ? car.ClassPosition : car.Position;
        row.number = car.Number;
        row.className = car.ClassName;
        row.engine = car.Engine;
        const QString both = car.FirstName + car.LastName;
        // Normally the last name alone; both names are joined when the last is empty or either
        // contains a slash.
        row.driver = car.LastName.isEmpty() || both.contains(QLatin1Char('/'))
                         ? car.FirstName + QLatin1Char(' ') + car.LastName
                         : car.LastName;
        // Sized before the cells are filled, one for each entry of traps_.
        row.traps.resize(traps_.size());
        for (size_t n = 0; n < traps_.size(); ++n) {
            const TrapColumns& trap = traps_[n];
            Row::Trap& cell = row.traps[n];
            const int d = trap.Section;
            // Copies a section time with its lap and clock values and raises the row's top speed.
            // For shown traps rankTraps later replaces the delta set here.
            const auto take = [&](const TSectionTimes& s, int64_t t) {
                cell.time = t;
                cell.lap = s.Lap;
                cell.elapsed = s.ElapsedTime;
                cell.tod = s.TimeOfDay;
                cell.delta = referenceDelta(d, t);
                row.topSpeed = std::max(row.topSpeed, speed(trap, t));
            };
            // Two sources: the car's stored best sections, or a scan over all its laps when
            // invalidated laps count too.
            if (!Options.IncludeInvalidatedLaps) {
                if (d >= car.BestSections.Sections.size())
                    continue;
                const TSectionTimes& s = car.BestSections.Sections[d];
                if (s.SectionTime < 1) {
                    // The placeholder is above 0, so rankTraps still ranks the car, behind the
                    // real times; GridTexts leaves its cells blank.
                    cell.time = kTrapNoTime;
                    cell.delta = 0;
                    cell.lap = cell.elapsed = cell.tod = 0;
                } else {
                    take(s, s.SectionTime);
                }
                continue;
            }
            // Every lap, whatever its status; an equal later time does not replace an earlier one.
            for (const TLapTimes& lap : car.LapTimes) {
                // Laps may hold fewer sections than the track, so the index is checked for each
                // lap.
                if (d >= lap.Sections.size())
                    continue;
                const TSectionTimes& s = lap.Sections[d];
                if (s.SectionTime > 0 && (!cell.time || s.SectionTime < *cell.time))
                    take(s, s.SectionTime);
            }
        }
        row.lapTime = model_.TowFilter ? car.BestLap.LapTime : car.FastTime;
        rows.push_back(std::move(row));
    }
}

// Makes one row for each pair of car number and driver name. The first lap of a pair creates the
// row, and takeLap merges the later ones into it.
void TrapSpeedTable::fillDrivers(std::vector<Row>& rows) const
{
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    const auto speed = [&](const TrapColumns& trap, int64_t t) {
        return trap.Length / double(t) * 3600000.0 * divisor;
    };
    // Each trap's section, found once.
    std::vector<int> sectionOf(traps_.size());
    // The section is looked up again by name, so a trap whose section has gone gets -1 and is
    // handled as having no time.
    for (size_t n = 0; n < traps_.size(); ++n)
        sectionOf[n] = FindSection(model_, traps_[n].Name);
    constexpr size_t kNoRow = size_t(-1);
    QHash<QString, size_t> rowOf; // number and untrimmed driver name
    for (const TCompetitorInfo& car : model_.ViewCompetitors()) {
        if (!carListed(car))
            continue;
        // A driver's laps follow each other: the row of the lap before serves while the name stays.
        QString lastDriver;
        size_t lastRow = kNoRow;
        bool lastKnown = false;
        for (int k = 0; k < car.LapTimes.size(); ++k) {
            const TLapTimes& lap = car.LapTimes[k];
            // The same name as on the lap before needs no new lookup. lastRow equal to kNoRow then
            // means that the name was rejected, and its laps are skipped without asking the
            // callbacks again.
            if (lastKnown && lap.DriverName == lastDriver) {
                if (lastRow == kNoRow)
                    continue;
                takeLap(rows[lastRow], lap, k, sectionOf);
                continue;
            }
            lastKnown = true;
            lastDriver = lap.DriverName;
            lastRow = kNoRow;
            if (lap.DriverName.trimmed().isEmpty())
                continue;
            const QString rating = Calls.ratingOf ? Calls.ratingOf(lap.DriverName.trimmed()) : QString();
            // Without a callback every rating counts as shown, and AllRatings overrides the
            // callback's answer.
            const bool ratingShown = !Calls.ratingShown || Calls.ratingShown(rating);
            if (!Options.AllRatings && !ratingShown)
                continue;
            // The separator keeps pairs apart: number "1" with driver "2A" must not give the same
            // key as "12" with "A".
            const QString key = car.Number + QChar(0x1F) + lap.DriverName;
            auto found = rowOf.constFind(key);
            if (found == rowOf.cend()) {
                Row row;
                row.rank = Options.ExcludeOtherClasses ? car.ClassPosition : car.Position;
                row.number = car.Number;
                row.className = car.ClassName;
                row.driver = lap.DriverName;
                row.rating = rating;
                // May be 0 when the first lap has no time; takeLap replaces a 0 with the next
                // lap's value.
                row.lapTime = lap.LapTime;
                row.traps.resize(traps_.size());
                for (size_t n = 0; n < traps_.size(); ++n) {
                    const TrapColumns& trap = traps_[n];
                    Row::Trap& cell = row.traps[n];
                    const int d = sectionOf[n];
                    if (d < 0) {
                        cell.time = kTrapNoTime;
                        cell.delta = 0;
                        cell.lap = cell.elapsed = cell.tod = 0;
                        continue;
                    }
                    int64_t t = 0;
                    if (d < lap.Sections.size() && lap.Sections[d].SectionTime > 0) {
                        const TSectionTimes& s = lap.Sections[d];
                        t = s.SectionTime;
                        // The lap's index in the car's list, whereas fillCars takes the lap number
                        // stored with the section.
                        cell.lap = k;
                        cell.elapsed = s.ElapsedTime;
                        cell.tod = s.TimeOfDay;
                        row.topSpeed = std::max(row.topSpeed, speed(trap, t));
                    } else {
                        cell.lap = cell.elapsed = cell.tod = 0;
                    }
                    // 0 marks a trap without a time so far. takeLap accepts the first positive
                    // time over it, and rankTraps gives it no rank.
                    cell.time = t;
                    cell.delta = referenceDelta(d, t);
                }
                // The index is taken before push_back, while rows.size() is still the place of the
                // new row. Indexes are stored because references would break when the vector
                // grows.
                rowOf.insert(key, rows.size());
                lastRow = rows.size();
                rows.push_back(std::move(row));
                continue;
            }
            // Reached when a driver takes over the car again after someone else: the laps join the
            // driver's earlier row.
            lastRow = *found;
            takeLap(rows[lastRow], lap, k, sectionOf);
        }
    }
}

// A further lap of a driver's row: a better time at a trap, a better lap.
void TrapSpeedTable::takeLap(Row& row, const TLapTimes& lap, int k, const std::vector<int>& sectionOf) const
{
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    for (size_t n = 0; n < traps_.size(); ++n) {
        const int d = sectionOf[n];
        if (d < 0 || d >= lap.Sections.size() || lap.Sections[d].SectionTime <= 0)
            continue;
        Row::Trap& cell = row.traps[n];
        const TSectionTimes& s = lap.Sections[d];
        // Strictly smaller, so of two equal times the earlier lap stays.
        if (!cell.time || *cell.time == 0 || s.SectionTime < *cell.time) {
            cell.time = s.SectionTime;
            cell.lap = k;
            cell.elapsed = s.ElapsedTime;
            cell.tod = s.TimeOfDay;
            row.topSpeed = std::max(row.topSpeed, traps_[n].Length / double(s.SectionTime) * 3600000.0 * divisor);
        }
    }
    // After the first positive value only a faster one replaces it: 0, 95000, 96000, 94000 end as
    // 94000.
    if (row.lapTime == 0 || (lap.LapTime >= 1 && lap.LapTime < row.lapTime))
        row.lapTime = lap.LapTime;
}

// Ranks at every trap (the time order, 999999 last; equal times by row order) and, at every
// shown trap, the deltas to the best time of the list.
void TrapSpeedTable::rankTraps(std::vector<Row>& rows) const
{
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    std::vector<size_t> order;
    // Each trap is ranked by itself. Rows without a positive time stay out of the order and keep
    // an empty rank.
    for (size_t n = 0; n < traps_.size(); ++n) {
        order.clear();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].traps[n].time.value_or(0) > 0)
                order.push_back(r);
        // The filter above left only rows with a time, so reading the optional values is valid.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return *rows[a].traps[n].time < *rows[b].traps[n].time; });
        // Ties get consecutive ranks: 900, 900 and 950 become 1, 2 and 3, so exactly one row holds
        // rank 1.
        for (size_t k = 0; k < order.size(); ++k)
            rows[order[k]].traps[n].rank = int64_t(k) + 1;
        // Hidden traps keep their ranks, but their deltas stay as the fill left them.
        if (!shown(traps_[n]) || order.empty())
            continue;
        const int64_t best = *rows[order.front()].traps[n].time;
        for (const size_t r : order) {
            Row::Trap& cell = rows[r].traps[n];
            // Replaces the delta against the class or session best: here the fastest row of the
            // list is the reference and gets 0, slower rows get a negative value.
            cell.delta = best < 1 ? 0.0 : (1.0 / double(*cell.time) - 1.0 / double(best)) * 3600000.0 * divisor;
        }
    }
}

void TrapSpeedTable::writeRows(const std::vector<Row>& rows)
{
    const QStringList& names = table_->table().columnNames();
    // Positions are looked up once, before the rows are written; -1 stands for a column the table
    // lacks.
    const auto at = [&](const QString& name) {
        for (int c = 0; c < names.size(); ++c)
            if (names[c].compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    int base[std::size(kTrapBaseColumns)];
    for (size_t c = 0; c < std::size(kTrapBaseColumns); ++c)
        base[c] = at(QString::fromLatin1(kTrapBaseColumns[c]));
    struct TrapAt
    {
        int time, delta, rank, lap, elapsed, tod;
    };
    std::vector<TrapAt> trapAt;
    for (const TrapColumns& trap : traps_)
        trapAt.push_back({at(trap.Name), at(TrapDeltaColumn(trap.Number)), at(TrapRankColumn(trap.Number)),
                          at(TrapFieldColumn(trap.Number, "Lap")), at(TrapFieldColumn(trap.Number, "ElapsedTime")),
                          at(TrapFieldColumn(trap.Number, "TOD"))});
    // Declared before the writer, so it is destroyed after it and spans the whole loop.
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    // Skips columns that were not found and values that are empty, leaving those columns unset.
    const auto set = [&](int column, const auto& value) {
        if (column >= 0 && value)
            writer.set(column, *value);
    };
    for (const Row& row : rows) {
        writer.start();
        writer.set(base[0], row.rank);
        writer.set(base[1], row.number);
        writer.set(base[2], row.className);
        // Each mode fills its own column: fillDrivers sets no engine and fillCars no rating.
        if (Options.ShowByDrivers)
            writer.set(base[3], row.rating);
        else
            writer.set(base[4], row.engine);
        writer.set(base[5], row.driver);
        writer.set(base[6], row.lapTime);
        writer.set(base[8], row.topSpeed);
        for (size_t n = 0; n < traps_.size(); ++n) {
            const Row::Trap& cell = row.traps[n];
            const TrapAt& c = trapAt[n];
            set(c.time, cell.time);
            set(c.delta, cell.delta);
            set(c.rank, cell.rank);
            set(c.lap, cell.lap);
            set(c.elapsed, cell.elapsed);
            set(c.tod, cell.tod);
        }
        writer.post();
    }
}

QString TrapSpeedTable::Caption() const
{
    const TSessionInfo& session = model_.ViewSession;
    const QString base =
        Options.ShowByDrivers ? QStringLiteral("F2 - Driver Trap Speeds") : QStringLiteral("F2 - Trap Speeds");
    // The session code and time appear only on a floating window, and only once time has elapsed.
    if (!Options.Floating || session.ElapsedSeconds <= 0)
        return base;
    return base + QStringLiteral(" [") + session.SessionCode + QStringLiteral(" at ") +
           FormatSeconds(session.ElapsedSeconds, true, 3) + QLatin1Char(']');
}

// Reads the table back in its current order and formats it. Row 0 holds the titles, and each later
// row must append its cells under the same conditions and in the same order as the titles, or the
// columns shift.
TrapSpeedTable::Grid TrapSpeedTable::GridTexts()
{
    Grid grid;
    // Before the first refresh there is no table, and the grid has not even a title row.
    if (!table_)
        return grid;
    const TSessionInfo& session = model_.ViewSession;
    const double divisor = std::max(1, session.TimeDivisor);
    // Trap and lap times are scaled by the viewed session's divisor; elapsed time and time of day
    // use the current session's.
    const double currentDivisor = std::max(1, model_.CurrentSession.TimeDivisor);
    // Lengths and speeds are stored unconverted; the change to kilometres happens only for
    // display.
    const double metric = session.Metric ? kTrapKmPerMile : 1.0;
    const int speedDigits = std::min(Options.ReportDigits, 3);
    const int lapDigits = std::min(session.TimeDigits, Options.ReportDigits);
    // StyleTrapSpeedCell relies on these positions: it finds the car by column 2 and places
    // columns 1, 3 and 4 by number.
    QStringList titles{QString(),
                       QStringLiteral("P"),
                       QStringLiteral("Nr"),
                       QStringLiteral("Class"),
                       QStringLiteral("Driver"),
                       QStringLiteral("Best Time")};
    const bool topSpeed = model_.TrackModel.SpeedTraps.size() >= 2 || Options.SortByTopSpeed;
    if (topSpeed)
        titles << QStringLiteral("TopSpeed");
    // The shown traps in list order, each with its place among the table's traps.
    std::vector<size_t> shownTraps;
    // A trap is shown only if it is usable now and also has columns in the table. Both number and
    // name must agree, because the track's list may have changed since the table was made.
    for (const TrapColumns& trap : UsableTraps()) {
        if (!shown(trap))
            continue;
        for (size_t n = 0; n < traps_.size(); ++n)
            if (traps_[n].Number == trap.Number && traps_[n].Name == trap.Name) {
                shownTraps.push_back(n);
                // These six titles are how the styling recognises a trap's block; changing
                // "Delta", "R" or "TOD" or their order would lose the session-best colour.
                titles << trap.Name << QStringLiteral("Delta") << QStringLiteral("R") << QStringLiteral("Lap")
                       << QStringLiteral("Elapsed") << QStringLiteral("TOD");
            }
    }
    if (Options.ShowByDrivers) {
        // Taken before the title is appended, so it is the index of the Rating column.
        grid.ratingColumn = int(titles.size());
        titles << QStringLiteral("Rating");
    }
    if (Options.Engine)
        titles << QStringLiteral("Engine");
    grid.rows.append(titles);

    const QStringList& names = table_->table().columnNames();
    const auto at = [&](const QString& name) {
        for (int c = 0; c < names.size(); ++c)
            if (names[c].compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int cRank = at(QStringLiteral("Rank")), cNr = at(QStringLiteral("Nr")), cClass = at(QStringLiteral("Class"));
    const int cRating = at(QStringLiteral("Rating")), cEngine = at(QStringLiteral("Engine"));
    const int cDriver = at(QStringLiteral("Driver")), cLap = at(QStringLiteral("LapTime"));
    const int cTop = at(QStringLiteral("TopSpeed"));
    const auto seconds = [&](double units) {
        const double s = units / 1000.0 / divisor;
        return Options.ShowMinutes ? FormatSeconds(s, true, lapDigits) : FormatFixedPoint(s, 7, lapDigits);
    };
    const auto clock = [&](const QVariant& v) {
        return v.isNull() ? QString()
                          : FormatSeconds(double(v.toLongLong()) / 1000.0 / currentDivisor, true,
                                          model_.CurrentSession.TimeDigits);
    };
    // Removes the filter so that all rows are read.
    table_->clearFilter();
    for (const auto& [rowId, values] : table_->readRows()) {
        const auto& rowValues = values; // a lambda cannot capture a structured binding in every compiler
        const auto value = [&rowValues](int column) { return ReportValueAt(rowValues, column); };
        QStringList row{QString::number(rowId), value(cRank).toString(), value(cNr).toString(),
                        value(cClass).toString(), value(cDriver).toString()};
        const int64_t lapTime = value(cLap).toLongLong();
        // Blank for a missing lap time and for one of about an hour or more, 3600 seconds being
        // 3600000 units at divisor 1.
        row << (lapTime > 0 && double(lapTime) < 3599999.0 * currentDivisor ? seconds(double(lapTime)) : QString());
        if (topSpeed) {
            const double top = value(cTop).toDouble();
            row << (top > 0 ? FormatFixedPoint(top * metric, 7, speedDigits) : QString());
        }
        for (const size_t n : shownTraps) {
            const TrapColumns& trap = traps_[n];
            const int64_t t = value(at(trap.Name)).toLongLong();
            // Missing and placeholder times still add six empty cells, which keeps the following
            // traps under their titles.
            if (t <= 0 || t >= kTrapNoTime) {
                for (int k = 0; k < 6; ++k)
                    row << QString();
                continue;
            }
            // Converted once here, so the speed and the delta below come out in the same unit.
            const double length = trap.Length * metric;
            const QVariant rank = value(at(TrapRankColumn(trap.Number)));
            const QVariant lap = value(at(TrapFieldColumn(trap.Number, "Lap")));
            row << FormatFixedPoint(length / double(t) * 3600000.0 * divisor, 7, speedDigits)
                << FormatFixedPoint(length * value(at(TrapDeltaColumn(trap.Number))).toDouble(), 7, speedDigits)
                << (rank.isNull() ? QStringLiteral("N/A") : QString::number(rank.toLongLong()))
                << (lap.isNull() ? QString() : QString::number(lap.toLongLong()))
                << clock(value(at(TrapFieldColumn(trap.Number, "ElapsedTime"))))
                << clock(value(at(TrapFieldColumn(trap.Number, "TOD"))));
        }
        if (Options.ShowByDrivers) {
            const QString rating = value(cRating).toString();
            // Turns true at the first row with a rating and stays so; an empty Rating column can
            // be told by it.
            grid.ratingShown = grid.ratingShown || !rating.isEmpty();
            row << rating;
        }
        if (Options.Engine)
            row << value(cEngine).toString();
        grid.rows.append(row);
    }
    return grid;
}
