/*
 * Computes the best-lap rows in memory, then writes them to a report table. Rebuild() and Refill()
 * both go through refresh(), which turns an exception into error and caption text, and run(),
 * where makeTable() must come first because ShownSections() depends on the columns it records.
 * After that chooseReference() sets reference_, a fill step builds the rows, the ranking and
 * section passes add deltas and ranks, and writeRows() stores them. Row::sections is indexed by
 * place in ShownSections(), which several steps call anew, so the track's sections must not change
 * during a run. PlainRows() reads the stored table back as text.
 */
#include "reports/analyses/core/bestlaptable.h"

#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "model/trackrecords.h"
#include "model/vieworderings.h"
#include "reports/analyses/core/bestlaprows.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/texttokens.h"
#include "shared/timetext.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace {

struct BestLapFixedColumnDef
{
    // UTF-8, since two of the names hold a plus-minus sign; reading it as Latin-1 would give a
    // name that no lookup finds.
    const char* name;
    const char* type;
};

// The columns after "IDX", in table order (BestLapColumn).
const BestLapFixedColumnDef kBestLapFixedColumnDefs[kBestLapFixedColumns] = {
    {"Rank", "INTEGER"},        {"No", "VARCHAR(4)"},      {"SessionCode", "VARCHAR(4)"},
    {"Class", "VARCHAR(20)"},   {"Rating", "VARCHAR(10)"}, {"Driver", "VARCHAR(80)"},
    {"BestTime", "INTEGER"},    {"Delta", "INTEGER"},      {"FL", "INTEGER"},
    {"ElapsedTime", "INTEGER"}, {"TOD", "INTEGER"},        {"Laps", "INTEGER"},
    {"LapTime", "INTEGER"},     {"Average", "INTEGER"},    {"\xC2\xB1 FLT", "INTEGER"},
    {"PTS", "INTEGER"},         {"PTime", "INTEGER"},      {"\xC2\xB1 PT", "INTEGER"},
    {"Engine", "VARCHAR(20)"},  {"Tow", "INTEGER"},
};

// The section placeholder of car mode where the reference lap lacks the section (no time shown).
constexpr int64_t kBestLapNoSectionTime = 3599999;
// A time of day from here on is not stored (car mode).
constexpr int64_t kBestLapDayLimit = 864000000;

// SQLite takes column names that differ in case alone as the same name, so every comparison of
// column or index names here goes through this function.
bool BestLapSameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A section gets columns: a track of at least two sections, a length, and a standard section that
// is not the pit lane, or an intermediate, trap-speed or custom one.
bool BestLapGetsColumns(const TTrackData& track, const TSectionData& section)
{
    if (track.SectionCount < 2 || section.Length <= 0)
        return false;
    return (SectionKindHas(section, u'S') && !SectionKindHas(section, u'P')) || SectionKindHas(section, u'C') ||
           SectionKindHas(section, u'T') || SectionKindHas(section, u'I');
}

// A section is filled when its kind is one of these (and the table has its columns).
bool BestLapKindShown(const TSectionData& section)
{
    return (SectionKindHas(section, u'S') || SectionKindHas(section, u'C') || SectionKindHas(section, u'I') ||
            SectionKindHas(section, u'T')) &&
           !SectionKindHas(section, u'P');
}

// The place of a column among the table's columns (names compare as SQLite's do), or -1.
int BestLapColumnAt(const QStringList& names, const QString& name)
{
    for (int c = 0; c < names.size(); ++c)
        if (BestLapSameName(names[c], name))
            return c;
    return -1;
}

// Compares case-sensitively: "P12" and "UN3" are hidden, "p12" is not.
bool BestLapHiddenNumber(const QString& number)
{
    return number.startsWith(QLatin1Char('P')) || number.startsWith(QLatin1String("UN"));
}

} // namespace

// The enumerator is used directly as the place in kBestLapFixedColumnDefs, so the enum and that
// array must keep the same order and length.
QString BestLapColumnName(BestLapColumn column)
{
    return QString::fromUtf8(kBestLapFixedColumnDefs[size_t(column)].name);
}

// The index counts the track's whole section list, including sections that get no columns, so the
// numbers in the table may have gaps.
QString BestLapDeltaColumn(int index)
{
    return QStringLiteral("Delta") + QString::number(index);
}

QString BestLapRankColumn(int index)
{
    return QStringLiteral("SR") + QString::number(index);
}

BestLapTable::BestLapTable(RaceModel& model, SessionDatabase& db, std::mutex* inputLock)
    : model_(model), db_(db), inputLock_(inputLock)
{
}

BestLapTable::~BestLapTable() = default;

QString BestLapTable::TableBaseName()
{
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("FastestLaps");
}

void BestLapTable::Rebuild()
{
    refresh(true);
}

void BestLapTable::Refill()
{
    refresh(false);
}

// Builds the text the same way refresh() does, so the error of a failed refresh stays visible
// until the next refresh clears it.
void BestLapTable::Restamp()
{
    caption_ = caption();
    if (!error_.isEmpty())
        caption_ += QStringLiteral(" - ") + error_;
}

// The ReportTable object stays, so the next Refill() passes straight through makeTable() and
// relies on the ensure() call in run() to have a table under the new connection.
void BestLapTable::DatabaseReopened()
{
    if (table_)
        table_->release();
}

// The list also holds the delta and rank columns, so this answers for "Delta3" as well as for a
// section name. A section named like a fixed column, such as "Laps", is not in the list and gets
// false.
bool BestLapTable::HasSectionColumns(const QString& sectionName) const
{
    return std::any_of(sectionColumns_.cbegin(), sectionColumns_.cend(),
                       [&](const SqlColumn& c) { return BestLapSameName(c.name, sectionName); });
}

// Requires all three columns of a section, so a section the track gained after the last rebuild is
// left out until Rebuild() makes its columns. The result keeps track order, and its places index
// Row::sections.
std::vector<BestLapSection> BestLapTable::ShownSections() const
{
    std::vector<BestLapSection> shown;
    const QList<TSectionData>& sections = model_.TrackModel.Sections;
    for (int i = 0; i < sections.size(); ++i) {
        const TSectionData& section = sections[i];
        if (!BestLapKindShown(section) || section.Name.isEmpty() || !HasSectionColumns(section.Name) ||
            !HasSectionColumns(BestLapDeltaColumn(i)) || !HasSectionColumns(BestLapRankColumn(i)))
            continue;
        shown.push_back({i, section.Name});
    }
    return shown;
}

// The tow threshold appears only in the stamped title. With a TowThreshold of 1500 and a divisor
// of 1 it reads "(1.50 )"; the lower bound of 1 on the divisor prevents a division by zero.
QString BestLapTable::caption() const
{
    const TSessionInfo& session = model_.ViewSession;
    const bool stamped = Options.Floating && session.ElapsedSeconds > 0;
    const QString stamp = QStringLiteral(" [") + session.SessionCode + QStringLiteral(" at ") +
                          FormatSeconds(session.ElapsedSeconds, true, 3) + QLatin1Char(']');
    if (Options.TowFilter) {
        const QString title = QStringLiteral("F4 - Best Non-Tow Lap Analysis");
        if (!stamped)
            return title;
        const double divisor = std::max(1, model_.CurrentSession.TimeDivisor);
        return title + QStringLiteral(" (") + QString::number(model_.TowThreshold / 1000.0 / divisor, 'f', 2) +
               QStringLiteral(" )") + stamp;
    }
    const QString title = Options.ShowByDrivers ? QStringLiteral("F4 - Driver Best Lap Analysis")
                                                : QStringLiteral("F4 - Best Lap Analysis");
    return stamped ? title + stamp : title;
}

// The plain caption is set before the run so that a failure can append its text to it. Clearing
// error_ first matters too, because PlainRows() returns nothing while it holds text.
void BestLapTable::refresh(bool rebuild)
{
    error_.clear();
    caption_ = caption();
    try {
        run(rebuild);
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        caption_ += QStringLiteral(" - ") + error_;
    }
}

// An existing table is left alone unless a rebuild is asked for, so Refill() adds no section
// columns. The first refresh makes the table whichever entry was used.
void BestLapTable::makeTable(bool rebuild)
{
    if (table_ && !rebuild)
        return;
    if (table_)
        table_->drop();
    // Section columns once made are kept; a section the track gained since gets its columns.
    const TTrackData& track = model_.TrackModel;
    QList<SqlColumn> fixed;
    fixed.append({QStringLiteral("IDX"), QStringLiteral("INTEGER"), true});
    for (const BestLapFixedColumnDef& c : kBestLapFixedColumnDefs)
        fixed.append({QString::fromUtf8(c.name), QString::fromLatin1(c.type)});
    // Looks through the fixed and the section columns, because SQLite refuses a table with the
    // same column name twice. A name found here is not added again, which also makes the loop
    // below harmless to repeat on each rebuild.
    const auto defined = [&](const QString& name) {
        return std::any_of(fixed.cbegin(), fixed.cend(),
                           [&](const SqlColumn& c) { return BestLapSameName(c.name, name); }) ||
               HasSectionColumns(name);
    };
    // A section "S1" at place 3 adds "S1", "Delta3" and "SR3". New names go to the end of
    // sectionColumns_, so the columns already known keep their order.
    for (int i = 0; i < track.Sections.size(); ++i) {
        const TSectionData& section = track.Sections[i];
        if (section.Name.isEmpty() || !BestLapGetsColumns(track, section))
            continue;
        for (const QString& name : {section.Name, BestLapDeltaColumn(i), BestLapRankColumn(i)})
            if (!defined(name))
                sectionColumns_.append({name, QStringLiteral("INTEGER")});
    }
    // The name is chosen once and kept, so a later rebuild makes the table under the name it just
    // dropped.
    if (tableName_.isEmpty())
        tableName_ = ReportTable::FreeName(db_.Session, TableBaseName());
    SqlTableSchema schema;
    schema.name = tableName_;
    schema.columns = fixed + sectionColumns_;
    // Index names are shared by a whole SQLite database, not by one table, so the table's name
    // goes into each of them.
    const auto index = [&](const QString& name, const QStringList& columns) {
        SqlIndex i{SqlIndexName(tableName_, name), {}, false};
        for (const QString& c : columns)
            i.columns.append({c});
        schema.indexes.append(i);
    };
    index(QStringLiteral("Rank"), {QStringLiteral("Rank")});
    index(QStringLiteral("BestTime"), {QStringLiteral("BestTime")});
    index(QStringLiteral("QRank"), {QStringLiteral("BestTime"), QStringLiteral("ElapsedTime"), QStringLiteral("No")});
    // One index per section column, named like the section (a name an index has already is
    // skipped).
    for (const TSectionData& section : track.Sections)
        if (HasSectionColumns(section.Name) && BestLapGetsColumns(track, section) &&
            std::none_of(schema.indexes.cbegin(), schema.indexes.cend(), [&](const SqlIndex& i) {
                return BestLapSameName(i.name, SqlIndexName(tableName_, section.Name));
            }))
            index(section.Name, {section.Name});
    table_ = std::make_unique<ReportTable>(db_.Session, schema, QStringLiteral("Rank"));
    table_->ensure();
}

void BestLapTable::run(bool rebuild)
{
    makeTable(rebuild);
    // Needed for a refill, where makeTable() returns early without looking at the database.
    table_->ensure();
    // Two passes at most. If the first leaves nothing under the filter and ShowAll is off, it
    // turns ShowAll on and the second takes in unselected cars as well. ShowAll is then set, so
    // the second pass ends the run even when it finds nothing. The option stays on for later
    // refreshes.
    for (int pass = 0; pass < 2; ++pass) {
        // Must come before the fill, since car rows take their delta from reference_ as they are
        // built.
        chooseReference();
        std::vector<Row> rows;
        if (Options.UseDatabase)
            fillFromDatabase(rows);
        else
            fillFromModel(rows);
        // Without a reference lap time (the session's bests before every section was run, or a
        // lap not yet run) the deltas are measured from the fastest best lap, as a driver ranking
        // does, not from 0 (a delta equal to the lap).
        if (!Options.UseDatabase && !Options.ShowByDrivers &&
            !(reference_.LapTime >= 1 && reference_.LapTime < OneHourTime(model_.ViewSession)))
            MeasureFromFastest(rows);
        if (Options.ShowByDrivers)
            rankDrivers(rows);
        // The old rows are emptied only after every value is computed, so on a refill an exception
        // in the steps above leaves the previous rows in place.
        const size_t left = passSections(rows);
        table_->empty();
        writeRows(rows);
        // An empty result shows every car and runs once more.
        if (left > 0 || Options.ShowAll)
            return;
        Options.ShowAll = true;
    }
}

// Picks the lap that deltas are measured against and copies it into reference_. With the class
// filter on, the team's class leader comes first; otherwise the non-tow leader under the tow
// filter, then the overall leader in a race, then the car in first place. The session's best
// sections stand in when no usable lap is found.
void BestLapTable::chooseReference()
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    const TArrayOfScoreboard& order = model_.ViewOrder();
    const auto valid = [&](int index) { return index >= 0 && index < cars.size(); };
    const auto bestOf = [&](const TCompetitorInfo& car) -> const TLapTimes& {
        return Options.TowFilter ? car.NonTowBestLap : car.BestLap;
    };
    // Place 0 of an ordering is not a car here; the leader is at place 1, hence the size checks of
    // at least two before reading it.
    const int p1 = order.size() > 1 ? order[1].CompetitorIndex : -1;
    const bool race = model_.ViewSession.RunType == QLatin1String("R");
    // The orderings of the moment the views show (a replayed moment's, not the live session's end).
    const TArrayOfScoreboard& overall = ViewOrdering(model_, &RaceModel::OverallRankOrder);
    const int overallLeader = race && overall.size() >= 2 ? overall[1].CompetitorIndex : -1;
    // This branch returns without testing whether the lap was run. An unrun lap can therefore end
    // up in reference_, and run() handles that for car rows in memory mode by measuring from the
    // fastest best lap.
    if (Options.ExcludeOtherClasses) {
        const TCompetitorInfo& team = model_.ReferenceCompetitor;
        const ArrayOfLeaders& classes = ViewClassTable(model_);
        if (!team.Number.isEmpty() && team.ClassIndex >= 0 && team.ClassIndex < classes.size() &&
            valid(classes[team.ClassIndex].LeaderIndex)) {
            reference_ = bestOf(cars[classes[team.ClassIndex].LeaderIndex]);
            return;
        }
        if (!valid(p1))
            reference_ = model_.SessionBestSections;
        else if (valid(overallLeader))
            reference_ = cars[overallLeader].BestLap;
        else
            reference_ = bestOf(cars[p1]);
        return;
    }
    // A best not yet run holds one hour (a race met in progress: the leaders' fast laps came
    // before the program did); it is no lap to measure the others against.
    const auto unrun = [&](const TLapTimes& lap) { return lap.LapTime >= OneHourTime(model_.ViewSession); };
    // The section pass reads the reference by track place, so a leading lap whose section count
    // differs from the track's is not used.
    if (!valid(p1) || cars[p1].BestLap.Sections.size() != model_.TrackModel.Sections.size() ||
        unrun(cars[p1].BestLap)) {
        reference_ = model_.SessionBestSections;
        return;
    }
    const TArrayOfScoreboard& nonTow = ViewOrdering(model_, &RaceModel::NonTowOrder);
    const int nonTowLeader = nonTow.size() >= 2 ? nonTow[1].CompetitorIndex : -1;
    if (Options.TowFilter && valid(nonTowLeader))
        reference_ = cars[nonTowLeader].NonTowBestLap;
    else if (valid(overallLeader))
        reference_ = cars[overallLeader].BestLap;
    else
        reference_ = cars[p1].BestLap;
    // The lap chosen may belong to another car than the one in first place tested above, so it
    // needs its own test.
    if (unrun(reference_))
        reference_ = model_.SessionBestSections;
}

// The window's class choice is asked for only when the view has at least two classes, and the team
// class filter does nothing while the team's class is unknown. Otherwise either could hide every
// car.
bool BestLapTable::carShown(const QString& number, const QString& className) const
{
    if (BestLapHiddenNumber(number))
        return false;
    if (Calls.classShown && ViewClassTable(model_).size() >= 2 && !Calls.classShown(className))
        return false;
    const QString& teamClass = model_.ReferenceCompetitor.ClassName;
    return !(Options.ExcludeOtherClasses && !teamClass.isEmpty() && className != teamClass);
}

// Car mode adds one row per shown car. Driver mode goes through all laps of the car and keeps one
// row per pair of car number and driver, replacing its lap whenever a faster one turns up. A
// driver who ran in two cars therefore has two rows.
void BestLapTable::fillFromModel(std::vector<Row>& rows)
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    const std::vector<BestLapSection> shown = ShownSections();
    const bool sectioned = model_.TrackModel.SectorCount >= 2;
    // Holds places rather than pointers, because adding to rows can move its elements.
    QHash<QString, size_t> driverRows; // "No" + tab + "Driver"
    for (const TCompetitorInfo& car : cars) {
        if (car.Position < 1 || (!Options.ShowAll && !car.Selected) || !carShown(car.Number, car.ClassName))
            continue;
        // In driver mode this is a placeholder that rankDrivers() overwrites.
        const int rank =
            Options.ExcludeOtherClasses ? car.ClassPosition : (Options.TowFilter ? car.NonTowRank : car.Position);
        if (Options.ShowByDrivers) {
            for (const TLapTimes& lap : car.LapTimes) {
                if (lap.DriverName.trimmed().isEmpty())
                    continue;
                const QString rating = Calls.ratingOf ? Calls.ratingOf(lap.DriverName) : QString();
                // ratingShown is asked before AllRatings on purpose: the call also makes a missing
                // menu item for the rating, and with the operands swapped it would be skipped
                // whenever all ratings count.
                const bool ratingCounts = !Calls.ratingShown || Calls.ratingShown(rating) || Options.AllRatings;
                // Invalidated laps never stand as a driver's best (as in car mode), nor towed
                // laps under the tow filter.
                if (!ratingCounts || lap.LapTime < 1 || IsInvalidatedLapStatus(lap.Status) ||
                    (Options.TowFilter && lap.Status == QLatin1String("TOWLAP")))
                    continue;
                // The tab keeps the parts apart; without it car "1" with driver "2X" and car "12"
                // with driver "X" would share a key.
                const QString key = car.Number + QLatin1Char('\t') + lap.DriverName;
                const auto found = driverRows.constFind(key);
                Row* row = nullptr;
                if (found != driverRows.cend()) {
                    row = &rows[*found];
                    // A tie keeps the earlier lap: after 90500, another 90500 is passed over and
                    // 90400 replaces it.
                    const int64_t best = row->value(BestLapColumn::BestTime).toLongLong();
                    if (best != 0 && lap.LapTime >= best)
                        continue;
                    row->set(BestLapColumn::BestTime, lap.LapTime);
                    for (size_t s = 0; s < shown.size(); ++s)
                        if (shown[s].Index < lap.Sections.size())
                            row->sections[s].time = int64_t(lap.Sections[shown[s].Index].SectionTime);
                } else {
                    driverRows.insert(key, rows.size());
                    rows.emplace_back(shown.size());
                    row = &rows.back();
                    row->set(BestLapColumn::Rank, rank);
                    row->set(BestLapColumn::No, car.Number);
                    row->set(BestLapColumn::Class, car.ClassName);
                    row->set(BestLapColumn::Driver, lap.DriverName);
                    row->set(BestLapColumn::Rating, rating);
                    row->set(BestLapColumn::BestTime, lap.LapTime);
                    for (size_t s = 0; s < shown.size(); ++s) {
                        const int i = shown[s].Index;
                        // Delta and rank start at 0, not unset, so a section without a time is
                        // written as zeros; passSections() changes only those with a time above 0.
                        row->sections[s] = {i < lap.Sections.size() ? int64_t(lap.Sections[i].SectionTime) : 0,
                                            int64_t(0), int64_t(0)};
                    }
                }
                // Reached for a driver's first counting lap and for each improvement, so these
                // four values always belong to the lap in BestTime.
                row->set(BestLapColumn::FL, lap.Lap);
                row->set(BestLapColumn::Tow, lap.MinGapOnStraights);
                row->set(BestLapColumn::ElapsedTime, lap.ElapsedTime);
                row->set(BestLapColumn::TOD, lap.TimeOfDay);
            }
            continue;
        }
        rows.emplace_back(shown.size());
        Row& row = rows.back();
        row.set(BestLapColumn::Rank, rank);
        // A short number is padded on the left, "7" to two spaces and 7, so that as text it sorts
        // before "12" padded the same way. Driver rows keep the number as it is.
        row.set(BestLapColumn::No, car.Number.size() < 3 ? PadLeft(car.Number, 3, QStringLiteral(" ")) : car.Number);
        row.set(BestLapColumn::Class, car.ClassName);
        // Static so that the reference below can bind to it without copying a lap and stays valid.
        static const TLapTimes kNoLap;
        const TLapTimes& lap = Options.TowFilter                                       ? car.NonTowBestLap
                               : car.FastLap >= 0 && car.FastLap < car.LapTimes.size() ? car.LapTimes[car.FastLap]
                                                                                       : kNoLap;
        row.set(BestLapColumn::Driver, lap.DriverName.isEmpty() ? car.LastName.trimmed() : lap.DriverName.trimmed());
        row.set(BestLapColumn::BestTime, lap.LapTime);
        row.set(BestLapColumn::Delta, lap.LapTime - reference_.LapTime);
        row.set(BestLapColumn::Average, car.AverageLap);
        row.set(BestLapColumn::Engine, car.Engine);
        if (sectioned)
            for (size_t s = 0; s < shown.size(); ++s) {
                const int i = shown[s].Index;
                // The reference must have this section too. Otherwise the row gets the
                // placeholder, which is above 0: the row still takes part in the section pass,
                // ranked behind the times below it, and PlainRows() shows the time as blank.
                const bool timed =
                    i < lap.Sections.size() && lap.Sections[i].SectionTime >= 1 && i < reference_.Sections.size();
                row.sections[s].time = timed ? int64_t(lap.Sections[i].SectionTime) : kBestLapNoSectionTime;
            }
        row.set(BestLapColumn::FL, lap.Lap);
        row.set(BestLapColumn::Tow, lap.MinGapOnStraights);
        row.set(BestLapColumn::ElapsedTime, lap.ElapsedTime);
        if (lap.TimeOfDay < kBestLapDayLimit)
            row.set(BestLapColumn::TOD, lap.TimeOfDay);
        row.set(BestLapColumn::Laps, car.Laps);
        row.set(BestLapColumn::LapTime, car.LastLapTime);
        // Last lap less best lap: 91200 against 90500 gives 700, and 0 means the last lap equalled
        // the best.
        row.set(BestLapColumn::FastLapDiff, car.LastLapTime - lap.LapTime);
        row.set(BestLapColumn::PTS, car.Points);
        row.set(BestLapColumn::PTime, car.PracticeTime);
        row.set(BestLapColumn::PracticeDiff, car.LastLapTime - car.PracticeTime);
    }
}

void BestLapTable::MeasureFromFastest(std::vector<Row>& rows)
{
    // A base of 0 means no time found yet. Best times 90500, 91200 and 0 give deltas 0 and 700,
    // and the third row keeps what it had.
    int64_t base = 0;
    for (const Row& row : rows) {
        const int64_t time = row.value(BestLapColumn::BestTime).toLongLong();
        if (time > 0 && (base == 0 || time < base))
            base = time;
    }
    for (Row& row : rows) {
        const int64_t time = row.value(BestLapColumn::BestTime).toLongLong();
        if (time > 0)
            row.set(BestLapColumn::Delta, time - base);
    }
}

// Sorts pointers, so the rows stay in their order and must not be added to meanwhile. Equal times
// get different ranks in row order: 90500, 90500 and 91000 become ranks 1, 2 and 3 with deltas 0,
// 0 and 500.
void BestLapTable::rankDrivers(std::vector<Row>& rows) const
{
    const QString& teamClass = model_.ReferenceCompetitor.ClassName;
    const bool classOnly = Options.ExcludeOtherClasses && !teamClass.isEmpty();
    std::vector<Row*> ranked;
    for (Row& row : rows)
        if ((!classOnly || row.value(BestLapColumn::Class).toString() == teamClass) &&
            !row.value(BestLapColumn::BestTime).isNull())
            ranked.push_back(&row);
    std::stable_sort(ranked.begin(), ranked.end(), [](const Row* a, const Row* b) {
        return a->value(BestLapColumn::BestTime).toLongLong() < b->value(BestLapColumn::BestTime).toLongLong();
    });
    const int64_t base = ranked.empty() ? 0 : ranked.front()->value(BestLapColumn::BestTime).toLongLong();
    int position = 0;
    for (Row* row : ranked) {
        row->set(BestLapColumn::Delta, row->value(BestLapColumn::BestTime).toLongLong() - base);
        row->set(BestLapColumn::Rank, ++position);
    }
}

// Handles each shown section on its own: gathers the rows with a time there, sorts them, then sets
// delta and rank. The count returned is overwritten by every section, and run() uses it to decide
// whether to show all cars.
size_t BestLapTable::passSections(std::vector<Row>& rows) const
{
    const QString& teamClass = model_.ReferenceCompetitor.ClassName;
    const bool classOnly = Options.ExcludeOtherClasses && !teamClass.isEmpty();
    const auto inClass = [&](const Row& row) {
        return !classOnly || row.value(BestLapColumn::Class).toString() == teamClass;
    };
    const std::vector<BestLapSection> shown = ShownSections();
    // Without a section pass the count is that of the driver ranking's filter (or of every row).
    size_t left = Options.ShowByDrivers ? size_t(std::count_if(rows.cbegin(), rows.cend(), inClass)) : rows.size();
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    for (size_t s = 0; s < shown.size(); ++s) {
        const int i = shown[s].Index;
        const TSectionData& section = model_.TrackModel.Sections[i];
        std::vector<Row*> ordered;
        for (Row& row : rows)
            if (row.sections[s].time.value_or(0) > 0 && inClass(row))
                ordered.push_back(&row);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [s](const Row* a, const Row* b) { return *a->sections[s].time < *b->sections[s].time; });
        left = ordered.size();
        // A reference section of one hour or more was never run: the fastest row's time serves.
        const bool referenceTimed = i < reference_.Sections.size() && reference_.Sections[i].SectionTime > 0 &&
                                    reference_.Sections[i].SectionTime < OneHourTime(model_.ViewSession);
        int64_t d = 0;
        // Against the fastest row no time delta is negative. Against the reference lap a row that
        // was quicker in the section gets a negative one.
        if (!ordered.empty() && (Options.DeltaVsBestSectionTime || !referenceTimed))
            d = *ordered.front()->sections[s].time;
        else if (i < reference_.Sections.size())
            d = reference_.Sections[i].SectionTime;
        const bool speed = Options.ShowSpeed || SectionKindHas(section, u'T');
        // The length is taken as miles and converted to kilometres for a metric session. Times are
        // in thousandths of a second multiplied by the divisor, which the formula below undoes.
        // Over 1 mile with divisor 1, t = 30000 against d = 36000 is 120 less 100 mph, stored as
        // 20000. The sign is opposite to the time delta, which would be -6000.
        const double miles = model_.ViewSession.Metric ? section.Length * 1.609344 : section.Length;
        int position = 0;
        for (Row* row : ordered) {
            BestLapSectionValues& v = row->sections[s];
            const int64_t t = *v.time;
            if (d < 1)
                v.delta = 0;
            else if (speed)
                v.delta = std::llround(miles * (1.0 / double(t) - 1.0 / double(d)) * 3600000.0 * divisor * 1000.0);
            else
                v.delta = t - d;
            v.rank = ++position;
        }
    }
    return left;
}

// Looks up the column places by name once, before the rows. A column the table lacks gives -1 and
// is skipped, and an unset value is never handed to the writer.
void BestLapTable::writeRows(const std::vector<Row>& rows)
{
    const QStringList& names = table_->table().columnNames();
    const auto column = [&](const QString& name) { return BestLapColumnAt(names, name); };
    std::array<int, kBestLapFixedColumns> fixed{};
    for (int c = 0; c < kBestLapFixedColumns; ++c)
        fixed[size_t(c)] = column(BestLapColumnName(BestLapColumn(c)));
    const std::vector<BestLapSection> shown = ShownSections();
    // Runs parallel to shown and to Row::sections; the three places are those of time, delta and
    // rank.
    std::vector<std::array<int, 3>> sectionAt;
    for (const BestLapSection& s : shown)
        sectionAt.push_back({column(s.Name), column(BestLapDeltaColumn(s.Index)), column(BestLapRankColumn(s.Index))});
    // Declared before the writer, so the writer is destroyed first and the batch ends after it,
    // also when an exception leaves the loop.
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    for (const Row& row : rows) {
        writer.start();
        for (size_t c = 0; c < fixed.size(); ++c)
            if (fixed[c] >= 0 && !row.values[c].isNull())
                writer.set(fixed[c], row.values[c]);
        for (size_t s = 0; s < shown.size(); ++s) {
            const BestLapSectionValues& v = row.sections[s];
            const std::array<int, 3>& at = sectionAt[s];
            if (v.time && at[0] >= 0)
                writer.set(at[0], *v.time);
            if (v.delta && at[1] >= 0)
                writer.set(at[1], *v.delta);
            if (v.rank && at[2] >= 0)
                writer.set(at[2], *v.rank);
        }
        writer.post();
    }
}

QList<QStringList> BestLapTable::PlainRows()
{
    QList<QStringList> out;
    if (!table_ || !error_.isEmpty())
        return out;
    const std::vector<BestLapSection> shown = ShownSections();
    QStringList titles{QStringLiteral("P"),      QStringLiteral("No"),       QStringLiteral("Class"),
                       QStringLiteral("Driver"), QStringLiteral("BestTime"), QStringLiteral("Delta")};
    for (const BestLapSection& s : shown)
        titles << s.Name << QStringLiteral("Delta") << QStringLiteral("SR");
    titles << QStringLiteral("Laps") << QStringLiteral("LapTime") << QStringLiteral("FL");
    out.append(titles);
    // Stored units per second: with divisor 1 a time of 90500 is 90.5 seconds, with divisor 10 it
    // takes 905000.
    const double units = 1000.0 * std::max(1, model_.ViewSession.TimeDivisor);
    const auto time = [&](const QVariant& v) {
        return v.isNull() || v.toLongLong() <= 0 || v.toLongLong() >= kBestLapNoSectionTime
                   ? QString()
                   : FormatSeconds(double(v.toLongLong()) / units, true, 3);
    };
    const auto delta = [&](const QVariant& v) {
        return v.isNull() ? QString() : QString::number(double(v.toLongLong()) / units, 'f', 3);
    };
    const QStringList& names = table_->table().columnNames();
    const auto at = [&](const QString& name) { return BestLapColumnAt(names, name); };
    const auto fixed = [&](BestLapColumn c) { return at(BestLapColumnName(c)); };
    for (const auto& rowEntry : table_->readRows()) {
        const auto& values = rowEntry.second;
        const auto value = [&](int column) { return column >= 0 ? values[column] : QVariant(); };
        // A null converts to 0 here, so rows without a best time and rows with a missing column
        // value are dropped alike.
        if (value(fixed(BestLapColumn::BestTime)).toLongLong() <= 0)
            continue;
        QStringList row{value(fixed(BestLapColumn::Rank)).toString(),  value(fixed(BestLapColumn::No)).toString(),
                        value(fixed(BestLapColumn::Class)).toString(), value(fixed(BestLapColumn::Driver)).toString(),
                        time(value(fixed(BestLapColumn::BestTime))),   delta(value(fixed(BestLapColumn::Delta)))};
        for (const BestLapSection& s : shown) {
            // A speed delta is in thousandths of the speed unit.
            const QVariant d = value(at(BestLapDeltaColumn(s.Index)));
            // This must match the speed rule in passSections(), because the table does not record
            // which kind of delta it holds. After ShowSpeed changes, the table has to be filled
            // again before its deltas are read here.
            const bool speed = Options.ShowSpeed || SectionKindHas(model_.TrackModel.Sections[s.Index], u'T');
            row << time(value(at(s.Name)))
                << (speed && !d.isNull() ? QString::number(double(d.toLongLong()) / 1000.0, 'f', 3) : delta(d))
                << value(at(BestLapRankColumn(s.Index))).toString();
        }
        row << value(fixed(BestLapColumn::Laps)).toString() << time(value(fixed(BestLapColumn::LapTime)))
            << value(fixed(BestLapColumn::FL)).toString();
        out.append(row);
    }
    return out;
}
