/*
 * Fills a temporary table with the laps of the chosen cars and keeps it in step with the race. A
 * refresh makes sure of the table, walks each car's laps in the model or the session log, and
 * inserts a row or rewrites the one known by the same car and elapsed time. rowKeys_ holds that
 * identity with a fingerprint, looked_ and changedEntries_ decide how far back laps are read
 * again, and writes_ collects changed rows until TakeWrites hands them out. TickChanges must see a
 * change set before the refresh that is to show it.
 */
#include "reports/timecards/core/timecardtable.h"

#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/texttokens.h"
#include "shared/timetext.h"

#include <QCoreApplication>
#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr double kCardKilometresPerMile = 1.609344;
constexpr double kCardMillisecondsPerHour = 3600000.0;
constexpr int kCardMaxEntries = 10; // competitor entries of one number
// The kinds of a car's changes that may change its lap rows.
constexpr CarChanges kCardLapChanges = CarChangeLaps | CarChangeSections | CarChangeEntry;
const QString kCardIdentityIndex = QStringLiteral("CarElapsed");
const QString kCardLapSection = QStringLiteral("LAP");

// The fixed columns, in table order around the section columns.
enum CardFixedColumn {
    CardColP,
    CardColCar,
    CardColClass,
    CardColPIC,
    CardColDriver,
    CardColLap,
    CardColLapTime,
    CardColDiff,
    CardColGap,
    CardColStatus,
    CardColSpeed,
    CardColLSP,
    CardColTeam,
    CardColEngine,
    CardColFlag,
    CardColElapsedTime,
    CardColGapOnTrack,
    CardColLeaderLap,
    CardColTOD,
    CardFixedColumnCount
};
// The section columns are put in front of this one, so ElapsedTime, GapOnTrack, LeaderLap and TOD
// must stay together at the end of the enum.
constexpr int kCardFirstColumnsAfterSections = CardColElapsedTime;

struct CardColumnDef
{
    QStringView name;
    const char* type;
};
// Indexed by CardFixedColumn, so the entries must stand in the enum's order; a moved entry would
// put values under another column's name.
const std::array<CardColumnDef, CardFixedColumnCount> kCardColumns = {{
    {u"P", "INTEGER"}, // the position, sorted by its number
    {u"Car", "VARCHAR(6)"},     {u"Class", "VARCHAR(20)"}, {u"PIC", "INTEGER"},        {u"Driver", "VARCHAR(16)"},
    {u"Lap", "INTEGER"},        {u"LapTime", "DOUBLE"},    {u"Diff", "VARCHAR(16)"},   {u"Gap", "VARCHAR(16)"},
    {u"Status", "VARCHAR(1)"},  {u"Speed", "DOUBLE"},      {u"LSP", "INTEGER"},        {u"Team", "VARCHAR(40)"},
    {u"Engine", "VARCHAR(40)"}, {u"Flag", "VARCHAR(1)"},   {u"ElapsedTime", "DOUBLE"}, {u"GapOnTrack", "DOUBLE"},
    {u"LeaderLap", "INTEGER"},  {u"TOD", "DOUBLE"},
}};

std::array<QStringView, CardFixedColumnCount> CardFixedColumnNames()
{
    std::array<QStringView, CardFixedColumnCount> names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = kCardColumns[i].name;
    return names;
}

int CardTimeDivisor(const RaceModel& model)
{
    // At least 1, so that a session without a divisor does not lead to a division by zero.
    return std::max(1, model.CurrentSession.TimeDivisor);
}

double CardSeconds(int64_t raw, int divisor)
{
    // Time units are thousandths of a second split further by the divisor: with divisor 10, raw
    // 654321 is 65.4321 seconds.
    return double(raw) / 1000.0 / divisor;
}

} // namespace

double TimeCardSeconds(const RaceModel& model, int64_t raw)
{
    return CardSeconds(raw, CardTimeDivisor(model));
}

namespace {

// The identity of a lap row's elapsed seconds (0 and -0 alike).
uint64_t CardElapsedKey(double seconds)
{
    // The key is the exact bit pattern, with no tolerance. It still matches after a round trip
    // through the table, because SQLite stores a REAL as the same 64-bit double.
    return seconds == 0 ? 0 : std::bit_cast<uint64_t>(seconds);
}

// Miles (or kilometres for a metric session) × an hour in time units: divided by a time in time
// units it gives the speed.
double CardLengthFactor(const RaceModel& model, double miles)
{
    // With divisor 1, 2.5 miles give 9,000,000; divided by a time of 60000 that is 150 miles per
    // hour, or about 241.4 km/h in a metric session.
    const double factor = miles * kCardMillisecondsPerHour * CardTimeDivisor(model);
    return model.CurrentSession.Metric ? factor * kCardKilometresPerMile : factor;
}

double CardLapSpeed(const RaceModel& model, int64_t lapTime)
{
    const double length = model.CurrentSession.TrackLength;
    if (length <= 0 || lapTime <= 0)
        return 0;
    const double speed = length / double(lapTime) * kCardMillisecondsPerHour * CardTimeDivisor(model);
    return model.CurrentSession.Metric ? speed * kCardKilometresPerMile : speed;
}

bool CardIsIncluded(const TSectionData& section)
{
    return section.Length > 0 && section.Name != kCardLapSection;
}

QString CardDriverOf(const TLapTimes& lap, const TCompetitorInfo& car)
{
    if (!lap.DriverName.isEmpty())
        return lap.DriverName;
    // Trimmed so that a missing first or last name leaves no stray blank.
    return (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
}

SqlTableSchema TimeCardSchema(const QString& name, const RaceModel& model)
{
    SqlTableSchema schema;
    schema.name = name;
    // SQLite takes column names without regard to case, so sections "S1" and "s1" could not both
    // have a column.
    auto has = [&](const QString& column) {
        return std::any_of(schema.columns.cbegin(), schema.columns.cend(),
                           [&](const SqlColumn& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
    };
    auto index = [&](const QString& indexName, QStringList columns) {
        SqlIndex i{SqlIndexName(name, indexName), {}, false};
        for (const QString& c : columns)
            i.columns.append({c});
        schema.indexes.append(i);
    };
    for (int c = 0; c < kCardFirstColumnsAfterSections; ++c)
        schema.columns.append({kCardColumns[c].name.toString(), QString::fromLatin1(kCardColumns[c].type)});
    QStringList sections;
    for (const TSectionData& section : model.TrackModel.Sections) {
        // The columns that follow the sections are not in the schema yet, so has() cannot see
        // them; their names are compared separately.
        if (!CardIsIncluded(section) || has(section.Name) ||
            std::any_of(kCardColumns.begin() + kCardFirstColumnsAfterSections, kCardColumns.end(),
                        [&](const CardColumnDef& d) { return section.Name.compare(d.name, Qt::CaseInsensitive) == 0; }))
            continue;
        schema.columns.append({section.Name, QStringLiteral("DOUBLE")});
        sections << section.Name;
    }
    for (int c = kCardFirstColumnsAfterSections; c < CardFixedColumnCount; ++c)
        schema.columns.append({kCardColumns[c].name.toString(), QString::fromLatin1(kCardColumns[c].type)});
    for (const char* field : {"Car", "Lap", "LapTime", "ElapsedTime", "TOD"})
        index(QString::fromLatin1(field), {QString::fromLatin1(field)});
    for (const QString& section : sections)
        index(section, {section});
    // The look-up of a lap row by its identity.
    index(kCardIdentityIndex, {QStringLiteral("Car"), QStringLiteral("ElapsedTime")});
    return schema;
}

// One row of the session log, as the card reads it.
const char* const kCardLogColumns =
    "Number, TransponderID, LapTime, LapStatus, Status, TrackStatus, ElapsedTime, Laps, FastLap, Driver, Rank, "
    "GapOnTrack, LeaderLap, TOD, TimeBLeader, LapsBLeader, TimeBPrec, LapsBPrec, Laps-LastPitLap AS LSP, "
    "ClassLeaderLap, SessionCode";
// Matches the SELECT list above position by position, because the values are read by number. A
// column added to one must be added to the other at the same place.
enum CardLogColumn {
    CardLogNumber,
    CardLogTransponderID,
    CardLogLapTime,
    CardLogLapStatus,
    CardLogStatus,
    CardLogTrackStatus,
    CardLogElapsedTime,
    CardLogLaps,
    CardLogFastLap,
    CardLogDriver,
    CardLogRank,
    CardLogGapOnTrack,
    CardLogLeaderLap,
    CardLogTOD,
    CardLogTimeBLeader,
    CardLogLapsBLeader,
    CardLogTimeBPrec,
    CardLogLapsBPrec,
    CardLogLSP,
    CardLogClassLeaderLap,
    CardLogSessionCode,
    CardLogColumnCount
};

struct CardLogRow
{
    QVariant values[CardLogColumnCount];
};

bool CardPositive(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() > 0;
}

} // namespace

// The numbers of the fixed columns in the actual table, in the enum's order. Code that uses them
// skips a number below 0.
struct TimeCardTable::Columns
{
    SqlColumnNumbers<CardFixedColumnCount> fixed{CardFixedColumnNames()};
};

// A track section that has a column in the table. Lap rows take its time at index `section`,
// summary rows at `position`, so the two must not be swapped. The speed settings are copied in
// when the list is built, which is why it is built anew for each car.
struct TimeCardTable::SectionColumn
{
    int column = -1;   // in the table
    int position = -1; // in the track model's section list
    int section = -1;  // FindSection of the name
    QString name;
    bool speed = false;
    double factor = 0; // CardLengthFactor of the section's length, for a speed

    // The column's value for a section time (time units): a speed or seconds; false for no time
    // and for an hour or more.
    bool value(int64_t time, int divisor, double& out) const
    {
        // With divisor 1 the largest time accepted is 3599998. On false `out` keeps its old
        // content, so callers must test the result before they use it.
        if (time <= 0 || time >= int64_t(divisor) * 3600000 - 1)
            return false;
        out = speed ? factor / double(time) : CardSeconds(time, divisor);
        return true;
    }
};

namespace {

// Fingerprints: numbers go through a plain mixer, texts through Qt's seeded hash (a seed makes
// it take its fast path where the processor has one).
constexpr size_t kCardPrintSeed = 0x5bd1e995;

uint64_t CardMix(uint64_t print, uint64_t value)
{
    // Each step multiplies the running print before the next value goes in, so the same values in
    // another order give another print. Unsigned overflow wraps by the rules of the language and
    // is part of the mixing.
    print = (print ^ value) * 0x9e3779b97f4a7c15ULL;
    return print ^ (print >> 29);
}

uint64_t CardMix(uint64_t print, const QString& text)
{
    return CardMix(print, qHash(QStringView(text), kCardPrintSeed));
}

// A fingerprint of what a lap row shows (never 0): a lap already on the card whose fingerprint
// changed is written again.
uint64_t CardLapPrint(const TLapTimes& lap, int pitBefore, const std::vector<TimeCardTable::SectionColumn>& sections,
                      uint64_t carPrint)
{
    // Starting from the car's print makes a changed team, class, engine or driver name alter the
    // print of each of its laps. The elapsed time is left out because it is the key the print is
    // stored under. A field newly shown in the lap row has to be mixed in here too, or a later
    // change of it would not reach the table.
    uint64_t h = carPrint;
    for (const int64_t value :
         {int64_t(lap.Position), int64_t(lap.ClassPosition), lap.LapTime, lap.TimeOfDay, int64_t(lap.GapOnTrack),
          int64_t(lap.LeaderLap), int64_t(lap.ClassLeaderLap), int64_t(pitBefore)})
        h = CardMix(h, uint64_t(value));
    for (const QString* text : {&lap.DiffText, &lap.GapText, &lap.Status, &lap.TrackStatus, &lap.DriverName})
        h = CardMix(h, *text);
    // A section the lap has no entry for goes in as -1, so it differs from one with a time of 0.
    for (const TimeCardTable::SectionColumn& s : sections)
        h = CardMix(
            h,
            uint64_t(s.section >= 0 && s.section < lap.Sections.size() ? lap.Sections.at(s.section).SectionTime : -1));
    // The lowest bit is forced on to keep 0 free: readRowKeys and the session-log path store 0,
    // which therefore never equals a computed print and makes addModelLaps write the row again.
    return h | 1;
}

} // namespace

TimeCardTable::TimeCardTable(RaceModel& model, SessionDatabase& db, FeedInput& input, int tag)
    : model_(model), db_(db), input_(input), tag_(tag), columns_(std::make_unique<Columns>())
{
}

TimeCardTable::~TimeCardTable() = default;

QString TimeCardTable::TableBaseName(int tag)
{
    // The process id and the tag keep the tables of several running programs and several cards
    // apart.
    return QStringLiteral("TimeCard_") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
           QString::number(tag);
}

// Blanks and commas both separate, and empty entries are dropped: "12 34,,56" gives 12, 34 and 56.
// Numbers stay text, and one that is given twice is returned twice.
QStringList TimeCardCarNumbers(const QString& carList)
{
    QString text = carList;
    text.replace(QLatin1Char(' '), QLatin1Char(','));
    QStringList numbers;
    const QString comma = QStringLiteral(",");
    while (!text.isEmpty()) {
        const QString number = NextToken(comma, text);
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers;
}

bool TimeCardTable::OpenTable()
{
    // Read before ensureTable() sets table_, so true means that this call made the table object.
    // An SqlError is not caught here and reaches the caller.
    const bool made = !table_;
    ensureTable();
    return made;
}

void TimeCardTable::ensureTable()
{
    if (!table_) {
        // The name is chosen once and outlives DropTable(), so a rebuilt table comes back under
        // the same name.
        if (tableName_.isEmpty())
            tableName_ = ReportTable::FreeName(db_.Session, TableBaseName(tag_));
        table_ = std::make_unique<ReportTable>(db_.Session, TimeCardSchema(tableName_, model_),
                                               QStringLiteral("ElapsedTime"));
        // The index of each field is made when the card is first ordered by it (the shown order,
        // "ElapsedTime", at once): a first fill of every lap of a long race would otherwise write
        // each row into twenty-odd indexes. The identity look-up's index is kept from the start.
        QStringList onDemand;
        for (const SqlIndex& index : table_->schema().indexes) {
            const QString name = TableIndexName(tableName_, index.name);
            if (name != kCardIdentityIndex)
                onDemand << name;
        }
        table_->setIndexesOnDemand(onDemand);
    }
    // When ensure() returns true, the known row numbers may no longer fit the table. They are read
    // again from it, and readers are told to take everything.
    if (table_->ensure()) {
        noteAllWritten();
        readRowKeys();
    }
}

// Lists a row for the next TakeWrites(); a row written twice is listed twice. Once `all` is set
// the list stays empty until the writes are taken, since `all` covers every row.
void TimeCardTable::noteWritten(int64_t row)
{
    // Past a quarter of a day-long race's laps, a reader reads the whole table anyway.
    constexpr size_t kMostListed = 16384;
    if (writes_.all)
        return;
    if (writes_.rows.size() >= kMostListed)
        noteAllWritten();
    else
        writes_.rows.push_back(row);
}

void TimeCardTable::noteAllWritten()
{
    writes_.all = true;
    writes_.rows.clear();
}

TimeCardTable::Writes TimeCardTable::TakeWrites()
{
    Writes taken = std::move(writes_);
    // A moved-from vector has no promised content and `all` would keep its value, so the member is
    // given a fresh state explicitly.
    writes_ = Writes{false, {}};
    return taken;
}

void TimeCardTable::readRowKeys()
{
    rowKeys_.clear();
    forgetLooks();
    // The keys are rebuilt from the stored text and number, the same pair the lap rows were
    // written with. Summary rows without an elapsed time are passed over; they are found by their
    // "Car" text instead.
    SqlStatement& q =
        db_.Session.cached(("SELECT rowid, Car, ElapsedTime FROM " + QuoteSqlName(QStringLiteral("temp")) +
                            QLatin1Char('.') + QuoteSqlName(table_->name()) + " WHERE ElapsedTime IS NOT NULL")
                               .toUtf8());
    while (q.step())
        rowKeys_[q.text(1)][CardElapsedKey(q.real(2))] = {q.int64(0), 0}; // written again at the next refresh
    // The cached statement outlives this call; without the reset it could stay open as a reader of
    // the table.
    q.reset();
}

std::vector<TimeCardTable::SectionColumn> TimeCardTable::sectionColumns() const
{
    std::vector<SectionColumn> columns;
    const SqlTable& t = table_->table();
    const QList<TSectionData>& sections = model_.TrackModel.Sections;
    for (qsizetype k = 0; k < sections.size(); ++k) {
        if (!CardIsIncluded(sections[k]))
            continue;
        SectionColumn c;
        c.column = t.columnIndex(sections[k].Name);
        if (c.column < 0)
            continue; // added after the table was made
        c.position = int(k);
        c.name = sections[k].Name;
        // The look-up goes by name, and both the speed choice and the length come from the section
        // it finds. When it finds none, speed stays false and the lap rows get no value for the
        // column.
        c.section = FindSection(model_, sections[k].Name);
        if (c.section >= 0) {
            const TSectionData& found = sections[c.section];
            // A kind with the letter T is shown as a speed whatever the option says; other
            // sections only with ShowAsSpeed. Without a length there is no speed to work out.
            c.speed = found.Length > 0 && (Options.ShowAsSpeed || found.Kind.contains(QLatin1Char('T')));
            c.factor = CardLengthFactor(model_, found.Length);
        }
        columns.push_back(c);
    }
    return columns;
}

QString TimeCardTable::sessionSuffix() const
{
    const TSessionInfo& s = model_.CurrentSession;
    return QStringLiteral("[") + s.EventName + QLatin1Char('-') + s.TrackName + QLatin1Char(' ') + s.SessionCode +
           QStringLiteral(" at ") + FormatSeconds(s.ElapsedSeconds, true, 3) + QLatin1Char(']');
}

// Brings the given cars up to date, or all cars for an empty list. Cars already on the card but
// not in the list keep their rows. SQL errors are logged here and do not reach the caller.
void TimeCardTable::RefreshTimeCard(const QString& carList)
{
    if (tag_ < 0)
        return;
    // A comparison's time range goes with any refresh of the cars.
    if (table_)
        table_->clearFilter();
    if (carList.isEmpty()) {
        refreshAllCars();
        return;
    }
    try {
        ensureTable();
    } catch (const SqlError& e) {
        qWarning("*** Error in RefreshTimeCard: %s", qPrintable(e.text()));
        return;
    }
    // Made only after ensureTable(), as it needs the table, and kept to the end of the function so
    // that the laps and the summary rows fall into one batch.
    const ReportWriteBatch batch(*table_);
    int car = -1;
    for (const QString& number : TimeCardCarNumbers(carList)) {
        // Caught per car, so that one failing car does not keep the next ones off the card. The -1
        // also stops summary rows from being written for a car whose laps failed.
        try {
            car = refreshCar(number);
        } catch (const SqlError& e) {
            qWarning("*** Error in RefreshTimeCard: car %s: %s", qPrintable(number), qPrintable(e.text()));
            car = -1;
        }
    }
    // Counts the cars on the card, not those in this call: refreshing one car of a two-car card
    // writes no summary.
    if (cars_.size() == 1 && Options.IncludeSessionSummary && car >= 0) {
        try {
            writeSummaryRows(car);
        } catch (const SqlError& e) {
            qWarning("*** Error in RefreshTimeCard: session summary: %s", qPrintable(e.text()));
        }
    }
}

void TimeCardTable::refreshAllCars()
{
    Options.ShowAllCars = true;
    try {
        ensureTable();
    } catch (const SqlError& e) {
        qWarning("*** Error in RefreshTimeCard: %s", qPrintable(e.text()));
        return;
    }
    // The numbers first: a car created meanwhile (session-log mode) does not move the walk.
    QStringList numbers;
    for (const TCompetitorInfo& car : std::as_const(model_.CompetitorList))
        if (!car.Number.isEmpty() && !car.Number.startsWith(QLatin1Char('P')))
            numbers << car.Number;
    // Several entries can share one number, and refreshCar() handles all entries of a number in
    // one go, so each number is needed once.
    numbers.removeDuplicates();
    const ReportWriteBatch batch(*table_);
    for (const QString& number : numbers) {
        try {
            refreshCar(number);
        } catch (const SqlError& e) {
            qWarning("*** Error in RefreshTimeCard: car %s: %s", qPrintable(number), qPrintable(e.text()));
        }
    }
    if (Options.Floating)
        caption_ = QStringLiteral("Time Card for all cars ") + sessionSuffix();
}

int TimeCardTable::refreshCar(const QString& number)
{
    if (!cars_.contains(number))
        cars_ << number;
    // The blanks on both sides make the search match whole numbers: car 1 is not taken as present
    // because the caption holds " 12 ".
    const QString shown = QLatin1Char(' ') + number + QLatin1Char(' ');
    if (!Options.ShowAllCars && Options.Floating && !caption_.contains(shown))
        caption_ += shown;
    // Both ways return the index of the car in CompetitorList, or -1 when there is none; the
    // summary rows need it.
    return Options.IncludeInvalidatedLaps ? addSessionLogLaps(number) : addModelLaps(number);
}

// Writes the laps of each entry that runs under this number. Laps the last look already covered
// are skipped when nothing marked the entry as changed; of the laps read, those with an unchanged
// fingerprint are skipped as well. Returns the last valid entry, or -1.
int TimeCardTable::addModelLaps(const QString& number)
{
    std::array<int32_t, kCardMaxEntries> entries{};
    const int count = std::min(FindCompetitorEntries(model_, number, entries), kCardMaxEntries);
    const std::array<int, CardFixedColumnCount>& col = columns_->fixed.of(table_->table());
    const std::vector<SectionColumn> sections =
        model_.TrackModel.SectorCount > 1 ? sectionColumns() : std::vector<SectionColumn>();
    const int divisor = CardTimeDivisor(model_);
    auto& known = rowKeys_[number];
    // Made at the first row to write: a refresh with nothing new prepares nothing.
    std::optional<ReportTable::RowWriter> writer;
    // To be called only once the writer exists. A fixed column that the table lacks is passed
    // over.
    auto set = [&](int fixed, const auto& value) {
        if (col[size_t(fixed)] >= 0)
            writer->set(col[size_t(fixed)], value);
    };
    int last = -1;
    for (int e = 0; e < count; ++e) {
        const int index = entries[size_t(e)];
        if (index < 0 || index >= model_.CompetitorList.size())
            continue;
        last = index;
        if (size_t(index) >= looked_.size())
            looked_.resize(size_t(index) + 1);
        EntryLook& look = looked_[size_t(index)];
        try {
            const TCompetitorInfo& entry = model_.CompetitorList.at(index);
            // These texts appear in each lap row of the entry, so they belong to each lap's
            // fingerprint; a new team name then rewrites the old rows too.
            uint64_t carPrint = 0;
            for (const QString* text :
                 {&entry.ClassName, &entry.TeamName, &entry.Engine, &entry.FirstName, &entry.LastName})
                carPrint = CardMix(carPrint, *text);
            const qsizetype lapCount = model_.CompetitorList.at(index).LapTimes.size();
            // An entry no change set named since its laps were looked at (with at least one set
            // handed in since) only gained laps: those are read, the others stay as written.
            const bool changed = size_t(index) < changedEntries_.size() && changedEntries_[size_t(index)];
            // A lap list shorter than at the last look also fails this test and is read again from
            // its start.
            const bool onlyNew = look.laps >= 0 && look.laps <= lapCount && look.tick < ticks_ && !changed;
            int lastPit = onlyNew ? look.lastPit : 0;
            // Where the next look may start: after the last completed lap.
            qsizetype resume = onlyNew ? look.laps : 0;
            int resumePit = lastPit;
            // An SQL error leaves the loop before the new look is stored, so this -1 makes the
            // next refresh read the entry in full.
            look.laps = -1; // until this look completes
            for (qsizetype i = resume; i < lapCount; ++i) {
                const TLapTimes* lap = &model_.CompetitorList.at(index).LapTimes.at(i);
                if (lap->Lap <= 0)
                    continue;
                // A lap that came with a time of day only gets its elapsed time from the session's
                // start: 50000 with a start at 20000 becomes 30000. This writes to the shared
                // model, hence the lock and the change mark. It must come before the key is
                // computed, since the elapsed time is the row's identity.
                if (lap->ElapsedTime <= 0 && lap->TimeOfDay > 0) {
                    const std::lock_guard<std::mutex> lock(input_.InputLock);
                    TLapTimes& live = model_.CompetitorList[index].LapTimes[i];
                    live.ElapsedTime = live.TimeOfDay - model_.CurrentSession.StartTimeOfDay;
                    model_.Changes.markCar(index, CarChangeLaps);
                    // The writable access above may detach Qt's shared list and move its elements,
                    // so the old pointer can no longer be used.
                    lap = &model_.CompetitorList.at(index).LapTimes.at(i);
                }
                // Taken before the lap's own status is looked at, so a pit lap still counts from
                // the stop before it. With stops on laps 10 and 15, lap 15 gets an LSP of 5 and
                // lap 16 gets 1.
                const int pitBefore = lastPit;
                // Every lap counts for the laps since the pits, also one already on the card.
                if (lap->Status == QLatin1String("P"))
                    lastPit = int(i);
                // A lap at the end without an elapsed time does not move the resume point and is
                // read again next time. resumePit goes with resume, so that the LSP of laps read
                // later starts from the right stop.
                if (lap->ElapsedTime > 0) {
                    resume = i + 1;
                    resumePit = lastPit;
                }
                const double elapsed = CardSeconds(lap->ElapsedTime, divisor);
                const uint64_t key = CardElapsedKey(elapsed);
                const uint64_t print = CardLapPrint(*lap, pitBefore, sections, carPrint);
                auto found = known.find(key);
                // A lap whose values changed since its row was written (a late section time, an
                // invalidation) has its row written again in place.
                if (found != known.end() && found->second.print == print)
                    continue;
                // Fetched here and not before the loop, because the elapsed-time write above can
                // move the list's elements.
                const TCompetitorInfo& car = model_.CompetitorList.at(index);
                if (!writer)
                    writer.emplace(*table_);
                writer->start(found != known.end() ? found->second.row : -1);
                set(CardColP, int64_t(lap->Position));
                set(CardColCar, number);
                set(CardColClass, car.ClassName);
                set(CardColPIC, int64_t(lap->ClassPosition));
                set(CardColDriver, CardDriverOf(*lap, car));
                set(CardColLap, int64_t(i));
                set(CardColLapTime, CardSeconds(lap->LapTime, divisor));
                set(CardColDiff, lap->DiffText);
                set(CardColGap, lap->GapText);
                set(CardColStatus, lap->Status);
                set(CardColSpeed, CardLapSpeed(model_, lap->LapTime));
                set(CardColLSP, int64_t(int(i) - pitBefore));
                set(CardColTeam, car.TeamName);
                set(CardColEngine, car.Engine);
                set(CardColFlag, lap->TrackStatus);
                set(CardColElapsedTime, elapsed);
                set(CardColGapOnTrack, CardSeconds(lap->GapOnTrack, divisor));
                set(CardColLeaderLap, int64_t(lap->ClassLeaderLap > 0 ? lap->ClassLeaderLap : lap->LeaderLap));
                set(CardColTOD, CardSeconds(lap->TimeOfDay, divisor));
                double value = 0;
                for (const SectionColumn& s : sections)
                    if (s.section >= 0 && s.section < lap->Sections.size() &&
                        s.value(lap->Sections.at(s.section).SectionTime, divisor, value))
                        writer->set(s.column, value);
                // The print is stored with the number of the row just written, so the next refresh
                // can skip the lap until a value it shows changes.
                known[key] = {writer->post(), print};
                noteWritten(known[key].row);
            }
            // The stored tick equals ticks_, so another refresh before the next change set reads
            // all laps again: changes made in between may not have been marked yet. The mark is
            // cleared only here, after the whole walk succeeded.
            look = {resume, resumePit, ticks_};
            if (size_t(index) < changedEntries_.size())
                changedEntries_[size_t(index)] = 0;
        } catch (const SqlError& e) {
            qWarning("*** Error in RefreshTimeCard: car %s: %s", qPrintable(number), qPrintable(e.text()));
        }
    }
    return last;
}

namespace {

// Writes the named columns into the row with this number, or into a new row for -1; returns the
// row's number.
int64_t CardWriteNamedRow(ReportTable& table, int64_t row, const QStringList& columns, const QVariantList& values)
{
    if (row >= 0) {
        table.updateRow(row, columns, values);
        return row;
    }
    // The row number can be asked for only after post(). An error before that leaves the table in
    // the middle of an insert, which the caller has to cancel.
    SqlTable& t = table.table();
    t.insert();
    for (qsizetype i = 0; i < columns.size(); ++i)
        t.setField(columns[i], values[i]);
    t.post();
    return t.rowId();
}

QString CardFixedSeconds(const QVariant& raw, int divisor, int digits)
{
    // Raw 65432 with divisor 1 and 3 digits gives "65.432"; a negative digit count is taken as 0.
    return QString::number(CardSeconds(raw.toLongLong(), divisor), 'f', std::max(0, digits));
}

} // namespace

// Writes a car's laps from the session log, which also holds the invalidated ones. Unlike
// addModelLaps() it compares no fingerprints: each refresh writes all of the car's rows again, in
// place where their key is known. Returns the car's index, or -1 when there is no log or no such
// car.
int TimeCardTable::addSessionLogLaps(const QString& number)
{
    const SqlTable* log = db_.SessionLogTable.get();
    if (!log || !db_.Session.isOpen())
        return -1;
    EnsureSessionLogCarIndex(db_);
    std::vector<CardLogRow> rows;
    {
        // All rows are collected and the statement is reset before the first row is written, so no
        // read of the log is open while the table changes.
        SqlStatement& q = db_.Session.cached(QByteArray("SELECT ") + kCardLogColumns + " FROM " +
                                             QuoteSqlName(log->tableName()).toUtf8() +
                                             " WHERE Number = ? ORDER BY Number, ElapsedTime, Laps");
        q.bindText(1, number);
        while (q.step()) {
            CardLogRow row;
            for (int c = 0; c < int(std::size(row.values)); ++c)
                row.values[c] = q.value(c);
            if (!row.values[CardLogLapTime].isNull())
                rows.push_back(std::move(row));
        }
        q.reset();
    }
    // A car is made only for a number the log holds laps of.
    int car = FindCompetitor(model_, number, false);
    if (car < 0 && !rows.empty()) {
        // Creating a competitor changes the shared model, so it happens under the input lock; the
        // plain look-up before it does not create one.
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        car = FindCompetitor(model_, number, true);
    }
    if (rows.empty())
        return car;

    const TCompetitorInfo none{};
    const TCompetitorInfo& competitor = car >= 0 ? model_.CompetitorList.at(car) : none;
    const int divisor = CardTimeDivisor(model_);
    const int digits = model_.CurrentSession.TimeDigits;
    const std::vector<SectionColumn> sections =
        model_.TrackModel.SectorCount > 1 ? sectionColumns() : std::vector<SectionColumn>();
    const SqlTable* sectionLog = db_.SectionLogTable.get();
    auto& known = rowKeys_[number];
    const QStringList fixed = [] {
        QStringList names;
        for (const CardColumnDef& c : kCardColumns)
            names << c.name.toString();
        return names;
    }();

    for (const CardLogRow& row : rows) {
        try {
            const QVariant* v = row.values;
            QVariantList values(CardFixedColumnCount);
            values[CardColP] = v[CardLogRank];
            values[CardColCar] = number;
            values[CardColClass] = competitor.ClassName;
            // The log query brings no position in class, so it is taken from the model's lap at
            // the same index. It stays null when the model does not hold that lap.
            if (!v[CardLogLaps].isNull() && v[CardLogLaps].toLongLong() > -1 &&
                v[CardLogLaps].toLongLong() < competitor.LapTimes.size())
                values[CardColPIC] = int(competitor.LapTimes.at(qsizetype(v[CardLogLaps].toLongLong())).ClassPosition);
            values[CardColDriver] = v[CardLogDriver];
            values[CardColLap] = v[CardLogLaps];
            values[CardColLapTime] = CardSeconds(v[CardLogLapTime].toLongLong(), divisor);
            // Laps behind take precedence over time. With 2 laps to the leader, none to the car
            // ahead and a time of 1234 to it, Diff is "2L" and Gap is "1.234" (divisor 1, 3
            // digits). A null time leaves its cell null.
            if (CardPositive(v[CardLogLapsBLeader])) {
                values[CardColDiff] = QString::number(v[CardLogLapsBLeader].toLongLong()) + QLatin1Char('L');
                if (CardPositive(v[CardLogLapsBPrec]))
                    values[CardColGap] = QString::number(v[CardLogLapsBPrec].toLongLong()) + QLatin1Char('L');
                else if (!v[CardLogTimeBPrec].isNull())
                    values[CardColGap] = CardFixedSeconds(v[CardLogTimeBPrec], divisor, digits);
            } else {
                if (!v[CardLogTimeBLeader].isNull())
                    values[CardColDiff] = CardFixedSeconds(v[CardLogTimeBLeader], divisor, digits);
                if (!v[CardLogTimeBPrec].isNull())
                    values[CardColGap] = CardFixedSeconds(v[CardLogTimeBPrec], divisor, digits);
            }
            values[CardColStatus] = v[CardLogStatus].toString().toUpper() == QLatin1String("INVALIDATED")
                                        ? QVariant(QStringLiteral("I"))
                                        : v[CardLogLapStatus];
            values[CardColSpeed] = CardLapSpeed(model_, v[CardLogLapTime].toLongLong());
            values[CardColLSP] = v[CardLogLSP];
            values[CardColTeam] = competitor.TeamName;
            values[CardColEngine] = competitor.Engine;
            values[CardColFlag] = v[CardLogTrackStatus];
            const double elapsed = CardSeconds(v[CardLogElapsedTime].toLongLong(), divisor);
            values[CardColElapsedTime] = elapsed;
            values[CardColGapOnTrack] = CardSeconds(v[CardLogGapOnTrack].toLongLong(), divisor);
            values[CardColLeaderLap] = v[CardLogClassLeaderLap];
            if (!v[CardLogTOD].isNull()) {
                // CardSeconds of the day.
                int64_t seconds = int64_t(std::floor(CardSeconds(v[CardLogTOD].toLongLong(), divisor))) % 86400;
                // Whole seconds within one day: with divisor 1, raw 90061500 is 90061 seconds and
                // becomes 3661. The remainder of a negative number is negative in C++, so -1500 is
                // floored to -2 and moved up to 86398.
                values[CardColTOD] = double(seconds < 0 ? seconds + 86400 : seconds);
            }
            QStringList columns = fixed;
            // The lap's section times, by the lap's own session (the log holds every merged
            // session's laps), car and lap.
            if (!sections.empty() && sectionLog && !v[CardLogLaps].isNull()) {
                try {
                    SqlStatement& q = db_.Session.cached(
                        "SELECT Section, SectionTime FROM " + QuoteSqlName(sectionLog->tableName()).toUtf8() +
                        " WHERE Number = ? AND Lap = ? AND SessionCode = ? ORDER BY rowid");
                    q.bindText(1, number);
                    q.bindInt64(2, v[CardLogLaps].toLongLong());
                    q.bindText(3, v[CardLogSessionCode].toString());
                    while (q.step()) {
                        const QString name = q.text(0);
                        auto s = std::find_if(sections.cbegin(), sections.cend(), [&](const SectionColumn& c) {
                            return c.name.compare(name, Qt::CaseInsensitive) == 0;
                        });
                        double value = 0;
                        if (s != sections.cend() && !q.isNull(1) && s->value(q.int64(1), divisor, value)) {
                            // The name is taken from the table by number, because the log may
                            // spell the section with other capitals.
                            columns << table_->table().columnNames()[s->column];
                            values << value;
                        }
                    }
                    q.reset();
                } catch (const SqlError&) {
                    // The lap keeps the sections read so far.
                }
            }
            const uint64_t key = CardElapsedKey(elapsed);
            auto found = known.find(key);
            const int64_t rowId =
                CardWriteNamedRow(*table_, found != known.end() ? found->second.row : -1, columns, values);
            // Print 0 matches no computed fingerprint, so if the card later switches to the
            // model's laps, this row is written again.
            known[key] = {rowId, 0};
            noteWritten(rowId);
        } catch (const SqlError& e) {
            // An error between insert and post leaves a half-made row; cancelling it brings the
            // table back to browsing, so the next lap can be written.
            SqlTable& t = table_->table();
            if (t.state() != SqlTable::State::Browse)
                t.cancel();
            qWarning("*** Error in RefreshTimeCard: a lap of car %s: %s", qPrintable(number), qPrintable(e.text()));
        }
    }
    return car;
}

// Writes the comparison rows of a card with one car: the session's best sections and the car's
// difference to them, then the same for P1's best sections and P1's best lap. Each row is known by
// its text in "Car", so a later refresh updates it in place.
void TimeCardTable::writeSummaryRows(int car)
{
    const RaceModel& m = model_;
    if (car < 0 || car >= m.CompetitorList.size())
        return;
    const TCompetitorInfo& c = m.CompetitorList.at(car);
    const TLapTimes& best = m.SessionBestSections;
    const int divisor = CardTimeDivisor(m);
    const double trackLength = m.CurrentSession.TrackLength;
    const double factor = CardLengthFactor(m, trackLength);
    auto speed = [&](int64_t time) { return trackLength > 0 && time > 0 ? factor / double(time) : 0.0; };
    // The reference's speed minus the car's own, so a slower car gets a positive value, like its
    // time difference. With factor 9,000,000 and times 60000 and 62000 that is 150 - 145.16 =
    // 4.84. A missing time gives 0.
    auto speedDelta = [&](int64_t reference, int64_t own) {
        return trackLength > 0 && reference > 0 && own > 0 ? factor * (1.0 / double(reference) - 1.0 / double(own))
                                                           : 0.0;
    };
    const std::vector<SectionColumn> sections = sectionColumns();

    int p1 = -1;
    const int32_t referenceClass = m.ReferenceCompetitor.ClassIndex;
    // With other classes excluded, P1 is the leader of the reference car's class; otherwise it is
    // entry 1 of the main order, which is why more than one entry is required.
    if (m.ExcludeOtherClasses && referenceClass >= 0 && referenceClass < m.ClassTable.size())
        p1 = m.ClassTable.at(referenceClass).LeaderIndex;
    else if (m.MainOrder.size() > 1)
        p1 = m.MainOrder.at(1).CompetitorIndex;
    const bool hasP1 = p1 >= 0 && p1 < m.CompetitorList.size();

    // One summary row: `lap` gives the section times (minus those of `minus` when given), and with
    // `lapTimes` its flag, elapsed time, gap on track and time of day.
    auto write = [&](const QString& text, const QString& driver, int position, const QString& cls, int pic,
                     int lapNumber, int64_t lapTime, double lapSpeed, const TLapTimes& lap, const TLapTimes* minus,
                     bool lapTimes = false) {
        QStringList columns{QStringLiteral("Car"),     QStringLiteral("Driver"), QStringLiteral("P"),
                            QStringLiteral("Class"),   QStringLiteral("PIC"),    QStringLiteral("Lap"),
                            QStringLiteral("LapTime"), QStringLiteral("Speed")};
        QVariantList values{text, driver, position, cls, pic, lapNumber, CardSeconds(lapTime, divisor), lapSpeed};
        for (const SectionColumn& s : sections) {
            // A difference needs the section in both laps; when either lacks it, the column is
            // left out of the write.
            if (s.position >= lap.Sections.size() || (minus && s.position >= minus->Sections.size()))
                continue;
            int64_t time = lap.Sections.at(s.position).SectionTime;
            if (minus)
                time -= minus->Sections.at(s.position).SectionTime;
            columns << s.name;
            // SectionColumn::value() would reject times of 0 or less, but a car that beats the
            // reference has a negative difference that must be shown.
            values << CardSeconds(time, divisor);
        }
        if (lapTimes) {
            columns << QStringLiteral("Flag") << QStringLiteral("ElapsedTime") << QStringLiteral("GapOnTrack")
                    << QStringLiteral("TOD");
            values << lap.TrackStatus << CardSeconds(lap.ElapsedTime, divisor) << CardSeconds(lap.GapOnTrack, divisor)
                   << CardSeconds(lap.TimeOfDay, divisor);
        }
        noteWritten(CardWriteNamedRow(*table_, table_->findRow({QStringLiteral("Car")}, {text}), columns, values));
    };

    const QString empty;
    write(QStringLiteral("BTL"), QStringLiteral("Best Theoretical"), best.Position, empty, 0, 0, best.LapTime,
          speed(best.LapTime), best, nullptr);
    // With a best of 60000 and the car's own 61500 (divisor 1), LapTime is 1.5 seconds. The
    // section differences are formed the same way, from the car's best sections minus the
    // session's.
    write(QStringLiteral("VsTL"), QStringLiteral("Vs. Best Theoretical"), 0, empty, 0, 0,
          c.BestSections.LapTime - best.LapTime, speedDelta(best.LapTime, c.BestSections.LapTime), c.BestSections,
          &best);
    // The remaining four rows all need a leader to compare with.
    if (!hasP1)
        return;
    const TCompetitorInfo& leader = m.CompetitorList.at(p1);
    QString leaderDriver = leader.BestSections.DriverName;
    // Without a driver name the leader is shown as "#12 - Team", or as "Car #12" when it has no
    // team name either.
    if (leaderDriver.isEmpty())
        leaderDriver = leader.TeamName.isEmpty()
                           ? QStringLiteral("Car #") + leader.Number
                           : QLatin1Char('#') + leader.Number + QStringLiteral(" - ") + leader.TeamName;
    write(QStringLiteral("P1TL"), leaderDriver, leader.Position, empty, 0, 0, leader.BestSections.LapTime,
          speed(leader.BestSections.LapTime), leader.BestSections, nullptr);
    write(QStringLiteral("VsP1TL"), QStringLiteral("Vs. P1 Theoretical"), 0, empty, 0, 0,
          c.BestSections.LapTime - leader.BestSections.LapTime,
          speedDelta(leader.BestSections.LapTime, c.BestSections.LapTime), c.BestSections, &leader.BestSections);
    // The one row that stands for a lap actually driven as a whole, so it alone also carries the
    // flag, elapsed time, gap on track and time of day.
    write(QStringLiteral("P1BL"), leader.BestLap.DriverName, leader.Position, leader.ClassName, leader.ClassPosition,
          leader.BestLap.Lap, leader.BestLap.LapTime, speed(leader.BestLap.LapTime), leader.BestLap, nullptr, true);
    write(QStringLiteral("VsP1BL"), QStringLiteral("Vs. P1 Best Lap"), 0, empty, 0, 0,
          c.BestLap.LapTime - leader.BestLap.LapTime, speedDelta(leader.BestLap.LapTime, c.BestLap.LapTime), c.BestLap,
          &leader.BestLap);
}

void TimeCardTable::Refresh()
{
    if (tag_ < 0)
        return;
    // A card without cars becomes a card of all cars, and ShowAllCars stays set for later
    // refreshes.
    if (cars_.isEmpty())
        Options.ShowAllCars = true;
    if (Options.ShowAllCars) {
        RefreshTimeCard(QString());
        return;
    }
    // The caption is built in three steps: this start, each number added by refreshCar(), and the
    // session text at the end. It must be reset here, or the numbers would be added behind the old
    // session text.
    if (Options.Floating)
        caption_ = QStringLiteral("Time Card for: ");
    // Walks over a copy, because the refresh works on cars_ itself.
    const QStringList cars = cars_;
    for (const QString& number : cars)
        RefreshTimeCard(number);
    if (Options.Floating)
        caption_ += sessionSuffix();
}

// The car list and the options survive DropTable(), so Refresh() fills the new table with the same
// cars.
void TimeCardTable::Rebuild()
{
    if (tag_ < 0)
        return;
    DropTable();
    Refresh();
}

void TimeCardTable::UpdateCarList(const QString& carList)
{
    if (tag_ < 0)
        return;
    if (table_) {
        // The rows about to be removed cannot be listed one by one, so readers are told to take
        // the whole table.
        noteAllWritten();
        try {
            table_->empty();
        } catch (const SqlError& e) {
            qWarning("*** Error in UpdateCarList: %s", qPrintable(e.text()));
        }
    }
    // The known row numbers point to rows that are gone; if they were kept, the refill would try
    // to update those instead of inserting. An empty carList then fills the card with all cars.
    rowKeys_.clear();
    forgetLooks();
    cars_.clear();
    RefreshTimeCard(carList);
}

void TimeCardTable::DropTable()
{
    if (table_) {
        // A failed drop is only logged: the handle and all knowledge of its rows are let go in
        // either case, so the next refresh starts with a new table.
        try {
            table_->drop();
        } catch (const SqlError& e) {
            qWarning("*** Error in the time card: %s", qPrintable(e.text()));
        }
    }
    table_.reset();
    rowKeys_.clear();
    forgetLooks();
    noteAllWritten();
}

// Has to go with every clearing of rowKeys_. A look that was kept would let addModelLaps() skip
// laps that no longer have a row. The change marks can go too, since an entry without a look is
// read in full.
void TimeCardTable::forgetLooks()
{
    looked_.clear();
    changedEntries_.clear();
}

void TimeCardTable::TickChanges(const ModelChangeSet& changes)
{
    // Counted for every change set, also one that names no car: only a look older than the current
    // tick lets addModelLaps() read just the new laps.
    ++ticks_;
    // A change to all cars marks every entry, and the list grows to the number of competitors
    // first. Otherwise only cars with a lap, section or entry change are marked; other kinds do
    // not touch the lap rows.
    if (changes.allCarChanges() & kCardLapChanges) {
        changedEntries_.assign(std::max(changedEntries_.size(), size_t(model_.CompetitorList.size())), 1);
    } else {
        for (const int32_t index : changes.changedCars()) {
            if (!(changes.carChanges(index) & kCardLapChanges))
                continue;
            if (size_t(index) >= changedEntries_.size())
                changedEntries_.resize(size_t(index) + 1, 0);
            changedEntries_[size_t(index)] = 1;
        }
    }
    // The marks above are kept even while there is no table. Only a reopened database or a session
    // reset goes on to a rebuild.
    if (!table_ || !changes.hasSession(SessionChangeDatabaseReopened | SessionChangeReset))
        return;
    // The old connection took the table with it: nothing to drop, the handle is let go.
    if (changes.hasSession(SessionChangeDatabaseReopened))
        table_->release();
    // A refresh would not be enough, because the section columns are fixed when the table is made
    // and the track's sections may be different now.
    Rebuild();
}
