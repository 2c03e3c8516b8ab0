/*
 * Keeps a database table with a row per listed car in step with the race model. Refresh() and
 * Rebuild() both lead to run(), which opens the table, works out the reference cars in
 * references(), chooses the cars to look at, computes their rows and posts those that differ.
 * stored_ mirrors what was written and byNumber_ finds entries in it by padded number; both must
 * be cleared whenever the table is emptied, or they would name rows that are gone. SortBy(),
 * RowCompetitor() and RowTexts() work on the filled table or its rows.
 */
#include "reports/live/core/scoreboardtable.h"

#include "grids/core/teamcargaps.h"
#include "model/changeset.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One column of the table. The name is also the code and the sort key of the field. It is UTF-8,
// since the two difference columns start with a plus-minus sign, so it must be read with
// fromUtf8().
struct ScoreboardFieldDef
{
    const char* name;
    const char* type;
};

// In table order (ScoreboardField).
constexpr std::array<ScoreboardFieldDef, kScoreboardFields> kScoreboardFieldDefs = {{
    {"IDX", "INTEGER"},         {"CK", "VARCHAR(1)"},       {"P", "INTEGER"},
    {"Nr", "VARCHAR(4)"},       {"ResultID", "INTEGER"},    {"QualID", "INTEGER"},
    {"Name", "VARCHAR(80)"},    {"FastTime", "INTEGER"},    {"Gap", "VARCHAR(10)"},
    {"Gap SPD", "VARCHAR(10)"}, {"FL", "INTEGER"},          {"ElapsedTime", "INTEGER"},
    {"Laps", "INTEGER"},        {"LapTime", "INTEGER"},     {"\xC2\xB1 FLT", "INTEGER"},
    {"PTS", "INTEGER"},         {"PTime", "INTEGER"},       {"\xC2\xB1 PT", "INTEGER"},
    {"Gap2Us", "VARCHAR(10)"},  {"Diff", "VARCHAR(10)"},    {"Diff SPD", "VARCHAR(10)"},
    {"CLASS", "VARCHAR(20)"},   {"Status", "VARCHAR(10)"},  {"PIC", "INTEGER"},
    {"STINT", "INTEGER"},       {"LSP", "INTEGER"},         {"Pits", "INTEGER"},
    {"BestSpeed", "DOUBLE"},    {"LastSpeed", "DOUBLE"},    {"Pace", "DOUBLE"},
    {"Make", "VARCHAR(20)"},    {"Sponsor", "VARCHAR(20)"}, {"Average", "INTEGER"},
    {"OR", "INTEGER"},          {"LapsDown", "INTEGER"},    {"BestTime", "INTEGER"},
    {"St", "INTEGER"},          {"Led", "INTEGER"},         {"LPit", "INTEGER"},
    {"OutingLaps", "INTEGER"},  {"MSP", "INTEGER"},         {"ThisPit", "INTEGER"},
    {"LastPit", "INTEGER"},     {"MaxL", "INTEGER"},        {"L2G", "INTEGER"},
    {"RollAvg", "INTEGER"},     {"GapOnTrack", "INTEGER"},  {"GapToNext", "INTEGER"},
    {"Optimal", "INTEGER"},     {"Proj.", "INTEGER"},       {"P+", "INTEGER"},
    {"LLR", "INTEGER"},         {"Imp", "INTEGER"},         {"CLSDiff", "VARCHAR(10)"},
    {"CLSGap", "VARCHAR(10)"},  {"Chassis", "VARCHAR(40)"}, {"TireSupplier", "VARCHAR(40)"},
    {"Team", "VARCHAR(40)"},    {"Engine", "VARCHAR(40)"},  {"BP", "INTEGER"},
    {"WP", "INTEGER"},          {"TowFL", "INTEGER"},       {"TowLL", "INTEGER"},
    {"NTR", "INTEGER"},         {"NTFLap", "INTEGER"},      {"NTFTime", "INTEGER"},
    {"NTFSpeed", "DOUBLE"},
}};

using SbField = ScoreboardField;

// Overall ranks from here on are no rank.
constexpr int64_t kScoreboardNoRank = 99999;

// The fields by their names, spelt as they are (`lower` false) or in lower case.
const QHash<QString, int>& ScoreboardFieldsByName(bool lower)
{
    // Each map is built once, on the first call, and shared from then on.
    const auto make = [](bool lowerCase) {
        QHash<QString, int> byName;
        for (int f = 0; f < kScoreboardFields; ++f) {
            const QString name = QString::fromUtf8(kScoreboardFieldDefs[size_t(f)].name);
            byName.insert(lowerCase ? name.toLower() : name, f);
        }
        return byName;
    };
    static const QHash<QString, int> exact = make(false);
    static const QHash<QString, int> lowerCase = make(true);
    return lower ? lowerCase : exact;
}

// The number as the table keeps it: padded on the left with blanks to three characters. A longer
// number is kept whole: cut to three, car 1234 would be stored, drawn and found as car 123.
QString ScoreboardPaddedNumber(const QString& number)
{
    // "7" becomes "  7" and "42" becomes " 42". The padded form is also the key of byNumber_, so
    // lookups must pad in the same way, and comparisons with a car's Number must trim.
    return number.size() >= 3 ? number : QString(3 - number.size(), QLatin1Char(' ')) + number;
}

bool ScoreboardHiddenNumber(const QString& number)
{
    // Cars without a number, or whose number starts with "P" or "UN" in upper case, never get a
    // row.
    return number.isEmpty() || number.startsWith(QLatin1Char('P')) || number.startsWith(QLatin1String("UN"));
}

// A speed number of the table: fixed notation, three decimals.
QString ScoreboardSpeedNumber(double speed)
{
    return FormatFixedPoint(speed, 7, 3);
}

} // namespace

QString ScoreboardFieldName(ScoreboardField field)
{
    return QString::fromUtf8(kScoreboardFieldDefs[size_t(field)].name);
}

int ScoreboardFieldOf(const QString& code)
{
    // "LD" is a second code for the LapsDown column and no field name, so neither map would find
    // it. It is matched in this spelling alone.
    if (code == QLatin1String("LD"))
        return int(SbField::LapsDown);
    // A window's codes are mostly spelt as the field names: found as they are without a copy.
    const QHash<QString, int>& exact = ScoreboardFieldsByName(false);
    if (const auto found = exact.constFind(code); found != exact.constEnd())
        return *found;
    // The slower way, for codes in another case: "fasttime" finds FastTime. An unknown code gives
    // -1.
    return ScoreboardFieldsByName(true).value(code.toLower(), -1);
}

QStringList ScoreboardChooserCodes()
{
    QStringList codes;
    for (int f = 0; f < kScoreboardFields; ++f)
        codes.append(ScoreboardFieldName(ScoreboardField(f)));
    // These two are offered beside the fields but are no columns: ScoreboardFieldOf() turns "LD"
    // into LapsDown and gives -1 for "POS".
    codes << QStringLiteral("POS") << QStringLiteral("LD");
    return codes;
}

// What every row depends on beside its own car, worked out once per refresh.
struct ScoreboardTable::References
{
    bool race = false;
    bool ovalPractice = false;   // an oval, neither race nor qualifying
    bool ovalQualifying = false; // qualifying on an oval
    double length = 0;           // TrackLength, miles
    double factor = 3600000;     // to miles (or kilometres, metric) per hour
    int divisor = 1;
    int digits = 0;
    // May name the leader while the total and laps below stay 0; the total, not this index, tells
    // whether there is a time to measure against.
    int qualifyingCar = -1; // the reference car of qualifying; -1 none
    int64_t qualifyingTotal = 0;
    int64_t qualifyingLaps = 0;
    int teamCar = -1;
    int leader = -1;
    int lapReferenceCar = -1;

    // length × factor × divisor: divided by a lap time, a speed.
    double SpeedTimes() const { return length * factor * divisor; }
    QString Seconds(int64_t difference) const
    {
        // Differences are in milliseconds times the divisor: 12340 with divisor 10 is 1.234 s. A
        // negative digit count is taken as 0.
        return FormatFixedPoint(double(difference) / 1000.0 / divisor, 7, std::max(digits, 0));
    }
};

ScoreboardTable::ScoreboardTable(RaceModel& model, SessionDatabase& db, int tag) : model_(model), db_(db), tag_(tag) {}

ScoreboardTable::~ScoreboardTable() = default;

QString ScoreboardTable::TableName(int tag)
{
    // The process id keeps two running programs apart and the tag keeps tables of one program
    // apart: process 4120 with tag 2 gives "4120_Scoreboard_2".
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_Scoreboard_") + QString::number(tag);
}

void ScoreboardTable::Refresh(const ModelChangeSet& changes)
{
    run(&changes);
}

void ScoreboardTable::Rebuild()
{
    // A null change set stands for "everything may have changed" and forces the table to be
    // emptied and refilled.
    run(nullptr);
}

void ScoreboardTable::DatabaseReopened()
{
    // Releases the table and no more; rows are written again by the next run().
    if (table_)
        table_->release();
}

void ScoreboardTable::makeTable()
{
    SqlTableSchema schema;
    schema.name = TableName(tag_);
    // Columns are added in the order of ScoreboardField, because run() later writes each value by
    // its field number.
    for (int f = 0; f < kScoreboardFields; ++f)
        schema.columns.append({ScoreboardFieldName(ScoreboardField(f)),
                               QString::fromLatin1(kScoreboardFieldDefs[size_t(f)].type), f == int(SbField::IDX)});
    // "P" is the order that AutoDisplayMode selects in run(). SQLite index names are unique within
    // a database, not within a table, so the table's name goes into them.
    for (const char* index : {"P", "FastTime"})
        schema.indexes.append(
            {SqlIndexName(schema.name, QString::fromLatin1(index)), {{QString::fromLatin1(index)}}, false});
    table_ = std::make_unique<ReportTable>(db_.Session, schema);
}

void ScoreboardTable::run(const ModelChangeSet* changes)
{
    // The null test stands first: the tests to its right end the evaluation before `changes` would
    // be read when there is none.
    bool rebuild = changes == nullptr || RebuildPending || !table_ || !table_->isOpen() ||
                   changes->hasSession(SessionChangeReset | SessionChangeViewReplaced | SessionChangeDatabaseReopened);
    if (!table_ || !table_->isOpen()) {
        // A failed first attempt throws the table object away and starts over with a new one; a
        // second failure goes to the caller. On success table_ is set and ensured, which the rest
        // of run() relies on.
        for (int attempt = 0;; ++attempt) {
            try {
                if (!table_)
                    makeTable();
                table_->ensure();
                break;
            } catch (const SqlError&) {
                table_.reset();
                if (attempt > 0)
                    throw;
            }
        }
        // stored_ says nothing reliable about a table that was just opened, so it is refilled from
        // scratch.
        rebuild = true;
    }
    if (rebuild) {
        // The table, stored_ and byNumber_ are emptied together because stored_ holds ids of rows
        // that vanish here. tableEmptied() is called after that and before new rows are written,
        // so its receiver meets an empty table.
        RebuildPending = false;
        table_->empty();
        stored_.clear();
        byNumber_.clear();
        if (tableEmptied)
            tableEmptied();
    }
    // Must come before the dependencies are collected: references() also sets reference_, whose
    // LapTime is one of them.
    const References refs = references();
    // Runs on each refresh, so in this mode an order chosen through SortBy() lasts until the next
    // run.
    if (Options.AutoDisplayMode) {
        table_->setCurrentIndex(QStringLiteral("P"));
        SortFields = QStringLiteral("P");
    }

    const TSessionInfo& session = model_.ViewSession;
    // Values that can alter rows of cars that did not change themselves. If one differs from the
    // last run, each listed car is computed again; a new input of computeRow() that is not the
    // car's own belongs here too. ElapsedSeconds is included because STINT is counted from the
    // session clock.
    const QVariantList dependencies{refs.leader,
                                    refs.lapReferenceCar,
                                    qlonglong(reference_.LapTime),
                                    refs.qualifyingCar,
                                    qlonglong(refs.qualifyingTotal),
                                    qlonglong(refs.qualifyingLaps),
                                    refs.teamCar,
                                    model_.TeamCarIndex,
                                    session.ElapsedSeconds,
                                    session.SessionCode,
                                    session.RunType,
                                    session.TrackLength,
                                    session.Metric,
                                    session.TimeDivisor,
                                    model_.TrackModel.Oval,
                                    Options.ExcludeOtherClasses};
    const bool everyRow = rebuild || dependencies != lastDependencies_;
    lastDependencies_ = dependencies;
    // `changes` can be dereferenced here: a null one has set rebuild and with it everyRow. The
    // flags are by view index, one for each car.
    const std::vector<char> write =
        everyRow ? std::vector<char>(size_t(model_.ViewCompetitors().size()), 1) : carsToWrite(*changes, refs);

    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    // Declared before the writer, so the writer is destroyed first and the batch ends after it.
    ReportWriteBatch batch(*table_);
    // Created with the first row that differs; a refresh that changes nothing makes no writer.
    std::unique_ptr<ReportTable::RowWriter> writer;
    // Starts from the previous answer, which therefore stays when no listed car has an ElapsedTime
    // above 0.
    QString longest = longestRunningCar_;
    int64_t longestTime = 0;
    QVariantList values;
    for (int i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars[i];
        // Skips the car but removes nothing: a row written while it was listed stays until the
        // table is emptied by a rebuild.
        if (!listed(car))
            continue;
        // Stands before the write test so that unchanged cars take part as well. Of equal times
        // the first car in the view list wins.
        if (car.ElapsedTime > longestTime) {
            longestTime = car.ElapsedTime;
            longest = car.Number;
        }
        if (!write[size_t(i)])
            continue;
        const QString number = ScoreboardPaddedNumber(car.Number);
        // An existing row is the starting point for the new values, because computeRow() leaves
        // some fields untouched under certain conditions. A new row starts with null values. IDX
        // is not held, so field f sits at place f - 1.
        const int place = findStored(number, car.TransponderID, car.QualID);
        if (place >= 0)
            values = stored_[size_t(place)].values;
        else
            values = QVariantList(kScoreboardFields - 1);
        computeRow(i, refs, values);
        // Being chosen for writing means being computed; a row that comes out the same costs no
        // database write.
        if (place >= 0 && values == stored_[size_t(place)].values)
            continue;
        if (!writer)
            writer = std::make_unique<ReportTable::RowWriter>(*table_);
        // -1 asks the writer for a new row, whose id post() returns; otherwise the stored id
        // selects the row to change.
        const int64_t rowId = place >= 0 ? stored_[size_t(place)].rowId : -1;
        writer->start(rowId);
        if (rowId >= 0)
            writer->set(0, rowId);
        for (int f = 1; f < kScoreboardFields; ++f)
            writer->set(f, values[f - 1]);
        const int64_t written = writer->post();
        if (place >= 0) {
            stored_[size_t(place)].values = values;
        } else {
            // The size is taken before the entry is appended, so it is the place the new entry
            // will get. Swapping the two lines would index one too far.
            byNumber_[number].push_back(int(stored_.size()));
            stored_.push_back({written, values});
        }
    }
    longestRunningCar_ = longest;
    // Tests the whole table, not just this run. The loop is already over, so switching ShowAll on
    // adds no rows here; the callback lets the owner react.
    if (stored_.empty() && !Options.ShowAll) {
        Options.ShowAll = true;
        if (showAllChecked)
            showAllChecked();
    }
}

ScoreboardTable::References ScoreboardTable::references()
{
    // Works out what the rows are measured against. Besides its result it sets the member
    // reference_, which run() and computeRow() read. Indexes that do not point into the view list
    // end up as -1.
    References refs;
    const TSessionInfo& session = model_.ViewSession;
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    const TArrayOfScoreboard& order = model_.ViewOrder();
    const TArrayOfScoreboard& overall = model_.OverallRankOrder;
    const auto valid = [&](int index) { return index >= 0 && index < cars.size(); };
    refs.race = session.RunType == QLatin1String("R");
    const bool qualifying = session.RunType == QLatin1String("Q");
    const bool oval = model_.TrackModel.Oval;
    refs.ovalPractice = oval && !refs.race && !qualifying;
    refs.ovalQualifying = oval && qualifying;
    refs.length = session.TrackLength;
    // 3600000 is the milliseconds of an hour. In metric sessions the kilometre conversion sits in
    // this factor, so refs.length must not be converted as well.
    refs.factor = session.Metric ? 3600000.0 * KilometresPerMile : 3600000.0;
    // Used as a divisor throughout, hence at least 1.
    refs.divisor = std::max(session.TimeDivisor, 1);
    refs.digits = session.TimeDigits;
    refs.teamCar = valid(model_.TeamCarIndex) ? model_.TeamCarIndex : -1;

    // Entry 0 of an ordering holds no car, so the leader is entry 1 and the list needs two entries
    // to have one.
    if (order.size() >= 2 && valid(order[1].CompetitorIndex)) {
        refs.leader = order[1].CompetitorIndex;
        // In a race the lap reference is the first car of the overall ranking if there is one; in
        // other sessions it is the leader.
        const bool fastest = refs.race && overall.size() >= 2 && valid(overall[1].CompetitorIndex);
        refs.lapReferenceCar = fastest ? overall[1].CompetitorIndex : refs.leader;
        const TCompetitorInfo& car = cars[refs.lapReferenceCar];
        reference_ = car.BestLap;
        // A best lap without a usable time borrows the car's FastTime. Only LapTime is replaced;
        // the rest of the record stays that of BestLap.
        if (reference_.LapTime == 0 || reference_.LapTime > kScoreboardNoTime)
            reference_.LapTime = car.FastTime;
        // The first of the overall ranking serves as the reference only after it has completed a
        // qualifying lap.
        if (qualifying && overall.size() >= 2 && valid(overall[1].CompetitorIndex) &&
            cars[overall[1].CompetitorIndex].QualifyingLapCount >= 1) {
            refs.qualifyingCar = overall[1].CompetitorIndex;
            refs.qualifyingTotal = cars[refs.qualifyingCar].QualifyingTotal;
            refs.qualifyingLaps = cars[refs.qualifyingCar].QualifyingLapCount;
        } else {
            // The total stays 0 on this path, so on an oval in qualifying "Diff" shows "---" and
            // "Diff SPD" is empty.
            refs.qualifyingCar = refs.leader;
        }
    } else {
        // Without a leader the car references stay -1 and lap times are measured against the best
        // of the session.
        reference_ = model_.SessionBestSections;
    }
    return refs;
}

// Tells whether a car belongs in the table. ShowAll lets unselected cars in, but not those with a
// hidden number, without a position or of a class switched off. The class test needs at least two
// entries in ClassTable and a callback; without either, no class is left out.
bool ScoreboardTable::listed(const TCompetitorInfo& car) const
{
    if (ScoreboardHiddenNumber(car.Number) || car.Position < 1)
        return false;
    if (model_.ClassTable.size() >= 2 && Options.classShown && !Options.classShown(car.ClassName))
        return false;
    return Options.ShowAll || car.Selected;
}

// Picks the cars whose rows can differ after a partial change: the changed ones and those measured
// against them. It relies on run() having compared the shared dependencies first, and is not used
// when one of them changed.
std::vector<char> ScoreboardTable::carsToWrite(const ModelChangeSet& changes, const References& refs) const
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    const size_t count = size_t(cars.size());
    if (changes.allCarChanges() != 0 || changes.hasSession(SessionChangeInfo | SessionChangeTrack))
        return std::vector<char>(count, 1);
    std::vector<char> named(count, 0);
    // The cast turns a negative index into a huge one, so the single comparison rejects both ends.
    for (const int32_t index : changes.changedCars())
        if (size_t(index) < count)
            named[size_t(index)] = 1;
    const auto isNamed = [&](int index) { return index >= 0 && size_t(index) < count && named[size_t(index)]; };
    // The cars every row is measured against.
    if (isNamed(refs.leader) || isNamed(refs.lapReferenceCar) || isNamed(refs.qualifyingCar) || isNamed(refs.teamCar))
        return std::vector<char>(count, 1);
    // The first car on track is the follower for the last one and for cars whose own follower is
    // not active, so a change to it can reach many rows.
    const TArrayOfScoreboard& track = model_.LeaderTrackOrder;
    if (track.size() >= 2 && isNamed(track[1].CompetitorIndex))
        return std::vector<char>(count, 1);
    // The car ahead in the order, ahead in qualifying, and next on track.
    const TArrayOfScoreboard& order = model_.ViewOrder();
    const TArrayOfScoreboard& overall = model_.OverallRankOrder;
    // Neighbours are tested against `named`, never against `write`, so a change spreads one step
    // and does not run down the whole order.
    std::vector<char> write = named;
    for (size_t i = 0; i < count; ++i) {
        const TCompetitorInfo& car = cars[qsizetype(i)];
        if (car.Position >= 2 && car.Position < order.size() && isNamed(order[car.Position - 1].CompetitorIndex))
            write[i] = 1;
        if (car.QRank >= 2 && car.QRank < overall.size() && isNamed(overall[car.QRank - 1].CompetitorIndex))
            write[i] = 1;
        // The car behind counts here, not the one ahead: GapToNext is read from the GapOnTrack of
        // the car one place further on.
        const qsizetype next = qsizetype(car.TrackPosition) + 1;
        if (next >= 1 && next < track.size() && isNamed(track[next].CompetitorIndex))
            write[i] = 1;
    }
    return write;
}

// Finds the place in stored_ of a car's row, or -1. One number can have several rows: if car 7 was
// stored with transponder 501 and now comes with 502, it is not found and gets a second row.
int ScoreboardTable::findStored(const QString& number, int32_t transponder, int32_t qualId) const
{
    const auto found = byNumber_.constFind(number);
    if (found == byNumber_.cend())
        return -1;
    const QString& code = model_.ViewSession.SessionCode;
    // In these two sessions a car without a QualID is matched by number alone, so a changed
    // transponder keeps the same row; the first entry of that number is taken.
    const bool byNumber = qualId < 1 && (code == QLatin1String("IQ03") || code == QLatin1String("IQ04"));
    constexpr int result = int(SbField::ResultID) - 1;
    constexpr int qual = int(SbField::QualID) - 1;
    for (const int place : *found) {
        const QVariantList& values = stored_[size_t(place)].values;
        if (byNumber)
            return place;
        if (values[result].toLongLong() != transponder)
            continue;
        // A QualID below 1 is not compared; the transponder alone then decides.
        if (qualId >= 1 && values[qual].toLongLong() != qualId)
            continue;
        return place;
    }
    return -1;
}

// Fills the row in place and leaves a field untouched where no set() is reached, such as "Gap2Us"
// without a team car or TowFL without a lap entry. It must therefore be given the stored values or
// a list of kScoreboardFields - 1 nulls.
void ScoreboardTable::computeRow(int competitor, const References& refs, QVariantList& values) const
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    const TCompetitorInfo& car = cars[competitor];
    const TSessionInfo& session = model_.ViewSession;
    const auto valid = [&](int index) { return index >= 0 && index < cars.size(); };
    const auto set = [&](ScoreboardField field, const QVariant& value) { values[int(field) - 1] = value; };
    // A missing time is stored as kScoreboardNoTime, since 0 would come first in a rising order.
    const auto time = [](int64_t value) { return qlonglong(value < 1 ? kScoreboardNoTime : value); };

    set(SbField::CK, car.Selected ? QStringLiteral("X") : QStringLiteral(" "));
    set(SbField::P, Options.ExcludeOtherClasses ? car.ClassPosition : car.Position);
    set(SbField::Nr, ScoreboardPaddedNumber(car.Number));
    set(SbField::ResultID, car.TransponderID);
    set(SbField::QualID, car.QualID);
    // A slash in the name is taken as several drivers sharing the car; the row then shows
    // DriverName instead of the last name, as it does when there is no last name.
    const bool teamEntry = (car.FirstName + car.LastName).contains(QLatin1Char('/'));
    set(SbField::Name, car.LastName.isEmpty() || teamEntry ? car.DriverName : car.LastName);
    set(SbField::FastTime, time(car.FastTime));
    set(SbField::FL, car.FastLap);
    set(SbField::ElapsedTime, qlonglong(car.ElapsedTime));
    set(SbField::Laps, car.Laps);
    set(SbField::LapTime, time(car.LastLapTime));
    set(SbField::FastLapDiff, qlonglong(car.LastLapTime < 1 ? 0 : car.LastLapTime - car.FastTime));
    // In a race the points for the position held now are added to the car's own. The list starts
    // at 0, so position 1 takes entry 0; positions beyond its end add nothing.
    int64_t points = car.Points;
    if (refs.race && car.Position >= 1 && car.Position <= model_.PointsByPosition.size())
        points += model_.PointsByPosition[car.Position - 1];
    set(SbField::PTS, qlonglong(points));
    set(SbField::PTime, qlonglong(car.PracticeTime));
    set(SbField::PracticeDiff,
        qlonglong(car.LastLapTime < 1 || car.PracticeTime < 1 ? 0 : car.LastLapTime - car.PracticeTime));

    // Gaps and speed differences.
    const double speedTimes = refs.SpeedTimes();
    if (refs.ovalQualifying) {
        // Laps per time unit; multiplied by speedTimes it is a speed. On 2.5 miles with divisor 1,
        // speedTimes is 9000000: 4 laps in 160000 give 225, 4 laps in 180000 give 200, so "Diff
        // SPD" is 25 for the slower car.
        const auto average = [](int64_t laps, int64_t total) { return double(laps) / double(total); };
        if (car.QualifyingLapCount < 1 || car.QualifyingTotal < 1 || refs.qualifyingTotal < 1)
            set(SbField::DiffSPD, QString());
        else
            set(SbField::DiffSPD,
                ScoreboardSpeedNumber(speedTimes * (average(refs.qualifyingLaps, refs.qualifyingTotal) -
                                                    average(car.QualifyingLapCount, car.QualifyingTotal))));
        int ahead = -1;
        const TArrayOfScoreboard& overall = model_.OverallRankOrder;
        if (car.QRank >= 2 && car.QRank < overall.size() && valid(overall[car.QRank - 1].CompetitorIndex))
            ahead = overall[car.QRank - 1].CompetitorIndex;
        // Both totals are divisors in the average, so both must be above 0. "Gap" is the car's own
        // total minus that of the car ranked one better, so it is positive when this car took
        // longer.
        const bool withAhead = ahead >= 0 && cars[ahead].QualifyingTotal > 0 && car.QualifyingTotal > 0;
        set(SbField::GapSPD,
            withAhead ? ScoreboardSpeedNumber(speedTimes *
                                              (average(cars[ahead].QualifyingLapCount, cars[ahead].QualifyingTotal) -
                                               average(car.QualifyingLapCount, car.QualifyingTotal)))
                      : QString());
        set(SbField::Gap,
            withAhead ? refs.Seconds(int64_t(car.QualifyingTotal) - cars[ahead].QualifyingTotal) : QString());
        // Without a reference this field shows "---", while the other gap fields are left empty.
        const bool withReference = refs.qualifyingCar >= 0 && refs.qualifyingTotal > 0 && car.QualifyingTotal > 0;
        set(SbField::Diff,
            withReference ? refs.Seconds(car.QualifyingTotal - refs.qualifyingTotal) : QStringLiteral("---"));
        const bool withTeam = refs.teamCar >= 0 && cars[refs.teamCar].QualifyingTotal > 0 && car.QualifyingTotal > 0;
        set(SbField::Gap2Us,
            withTeam ? refs.Seconds(int64_t(car.QualifyingTotal) - cars[refs.teamCar].QualifyingTotal) : QString());
    } else {
        if (refs.ovalPractice) {
            // speedTimes already gives kilometres per hour in metric sessions, so FastLapSpeed is
            // brought to the same unit before subtracting. On 2.5 miles a reference lap of 45000
            // is 200 mph; a car at 197.5 shows 2.5.
            const double unit = session.Metric ? KilometresPerMile : 1.0;
            const int64_t referenceTime = reference_.LapTime;
            set(SbField::DiffSPD,
                car.FastLapSpeed > 0 && referenceTime > 0
                    ? ScoreboardSpeedNumber(speedTimes / double(referenceTime) - car.FastLapSpeed * unit)
                    : QString());
            const TArrayOfScoreboard& order = model_.ViewOrder();
            QString gap;
            if (car.Position >= 2 && car.Position < order.size() && valid(order[car.Position - 1].CompetitorIndex)) {
                const double aheadSpeed = cars[order[car.Position - 1].CompetitorIndex].FastLapSpeed;
                if (aheadSpeed > 0 && car.FastLapSpeed > 0)
                    gap = ScoreboardSpeedNumber(aheadSpeed - car.FastLapSpeed);
            }
            set(SbField::GapSPD, gap);
        }
        if (model_.TeamCarIndex >= 0)
            set(SbField::Gap2Us, FormatGap2Us(model_, car));
        set(SbField::Gap, car.GapText);
        set(SbField::Diff, car.DiffText);
    }

    set(SbField::CLASS, car.ClassName);
    // The qualifying status steps in when the car has no status or is in the pits, without its
    // round prefix: "Round 1 / Group 2" becomes "Group 2".
    QString status = car.Status;
    if ((status.isEmpty() || status == QLatin1String("IN PIT")) && !car.QStatus.isEmpty())
        status = QString(car.QStatus).remove(QStringLiteral("Round 1 / "));
    set(SbField::Status, status);
    set(SbField::PIC, car.ClassPosition);
    set(SbField::STINT,
        qlonglong(std::nearbyint(session.ElapsedSeconds - double(car.StintStartElapsed) / 1000.0 / refs.divisor)));
    set(SbField::LSP, qlonglong(std::max<int64_t>(car.Laps - car.LastPitLap, 0)));
    set(SbField::Pits, qlonglong(car.PitStops));
    set(SbField::BestSpeed, car.FastLapSpeed);
    set(SbField::LastSpeed, car.LastLapSpeed);
    set(SbField::Pace, car.SpeedDiffToLeader);
    set(SbField::Make, car.Vehicle);
    set(SbField::Sponsor, car.Sponsor);
    set(SbField::Average,
        time(refs.ovalQualifying && (car.QualifyingLapCount < 1 || car.QualifyingTotal < 1 || refs.qualifyingTotal < 1)
                 ? 0
                 : car.AverageLap));
    set(SbField::OR, qlonglong(car.OverallRank < 1 ? kScoreboardNoRank : car.OverallRank));
    set(SbField::LapsDown, refs.race ? car.LapsBehindLeader : 0);
    set(SbField::BestTime, qlonglong(car.OverallBestTime));
    set(SbField::St, qlonglong(car.StartPosition));
    set(SbField::Led, qlonglong(car.LapsLed));
    set(SbField::LPit, qlonglong(car.LastPitLap));
    set(SbField::OutingLaps, qlonglong(car.Laps - car.LastPitLap));
    // Converted here because this length is used without refs.factor. MSP counts thousandths of a
    // mile, or metres in metric: 10 laps since the pit stop on 2.5 miles give 25000.
    const double length = session.Metric ? session.TrackLength * KilometresPerMile : session.TrackLength;
    set(SbField::MSP, qlonglong(std::nearbyint(double(car.Laps - car.LastPitLap) * length * 1000.0)));
    // The newest stop is the last entry: ThisPit takes it and LastPit the one before; each is 0
    // when there is no such stop.
    const QList<TSectionTimes>& stops = car.PitLaneTimes;
    set(SbField::ThisPit, stops.isEmpty() ? 0 : stops.last().SectionTime);
    set(SbField::LastPit, stops.size() < 2 ? 0 : stops[stops.size() - 2].SectionTime);
    set(SbField::MaxL, car.LapsToGo + car.Laps);
    set(SbField::L2G, car.LapsToGo);
    set(SbField::RollAvg, car.AverageGreenLap);

    // Track gaps: to the car ahead, and of the car behind (the first on track follows the last).
    const bool active = car.Status == QLatin1String("Active");
    int next = -1;
    if (active) {
        const TArrayOfScoreboard& track = model_.LeaderTrackOrder;
        const qsizetype following = qsizetype(car.TrackPosition) + 1;
        qsizetype at = -1;
        // With places 1 to 5 filled, the car in place 2 looks at place 3, and the car in place 5
        // finds no place 6 and wraps to 1. A follower that is not active also leads to place 1,
        // not to the next active car.
        if (following >= 1 && following < track.size()) {
            const int index = track[following].CompetitorIndex;
            if (valid(index))
                at = cars[index].Status == QLatin1String("Active") ? following : 1;
        } else if (track.size() >= 2) {
            at = 1;
        }
        if (at >= 1 && valid(track[at].CompetitorIndex))
            next = track[at].CompetitorIndex;
    }
    set(SbField::GapOnTrack, active ? car.GapOnTrack : -1);
    set(SbField::GapToNext, next >= 0 ? cars[next].GapOnTrack : -1);

    set(SbField::Optimal, qlonglong(car.BestSections.LapTime));
    set(SbField::Proj, car.ProjectedLapTime);
    set(SbField::PPlus, car.ProjectedRank);
    set(SbField::LLR, car.LastLapRank);
    set(SbField::Imp, qlonglong(car.StartPosition - car.Position));
    set(SbField::CLSDiff, car.ClassDiffText);
    set(SbField::CLSGap, car.ClassGapText);
    set(SbField::Chassis, car.Chassis);
    set(SbField::TireSupplier, car.TireSupplier);
    set(SbField::Team, car.TeamName);
    set(SbField::Engine, car.Engine);
    set(SbField::BP, car.BestPosition);
    set(SbField::WP, car.WorstPosition);
    // LapTimes is indexed by lap number. A lap without an entry leaves the old value in the row.
    if (car.FastLap >= 0 && car.FastLap < car.LapTimes.size())
        set(SbField::TowFL, car.LapTimes[car.FastLap].MinimumGap);
    if (car.Laps >= 0 && car.Laps < car.LapTimes.size())
        set(SbField::TowLL, car.LapTimes[car.Laps].MinimumGap);
    set(SbField::NTR, car.NonTowRank);
    set(SbField::NTFLap, car.NonTowFastLap);
    set(SbField::NTFTime, car.NonTowFastTime);
    set(SbField::NTFSpeed,
        car.NonTowFastTime < 1 ? 0.0 : length / double(car.NonTowFastTime) * 3600000.0 * refs.divisor);
}

namespace {

// A sort key of the form "Field" or "Field DESC" with the table's own spelling of the field;
// empty when it names none.
QString ScoreboardSortKey(const QString& text)
{
    // "fasttime desc" gives "FastTime DESC". Splitting at blanks means that a field whose own name
    // holds one, such as "Gap SPD", gives no key.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2 ||
        (words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
        return {};
    // Starts after IDX, which is no sort key. Returning the table's own spelling means that no
    // caller text reaches the database.
    for (int f = 1; f < kScoreboardFields; ++f) {
        const QString name = ScoreboardFieldName(ScoreboardField(f));
        if (name.compare(words[0], Qt::CaseInsensitive) == 0)
            return words.size() == 2 ? name + QStringLiteral(" DESC") : name;
    }
    return {};
}

} // namespace

bool ScoreboardTable::SortBy(const QString& fields, const QString& previous)
{
    const QString first = ScoreboardSortKey(fields);
    if (first.isEmpty() || !table_)
        return false;
    QString second = ScoreboardSortKey(previous);
    // Compares the field names without "DESC", so "Laps" after "Laps DESC" leaves no second key;
    // ordering by the same field twice would add nothing.
    if (second.section(QLatin1Char(' '), 0, 0) == first.section(QLatin1Char(' '), 0, 0))
        second.clear();
    try {
        table_->sortBy(first, second);
    } catch (const SqlError&) {
        return false;
    }
    // Set after the table has accepted the order, so a failure keeps the old value. It holds the
    // caller's text, not the normalised key.
    SortFields = fields;
    return true;
}

int ScoreboardTable::RowCompetitor(const QVariantList& row) const
{
    // This is a full table row with IDX in front, so the field number is the place itself, without
    // the - 1 used for stored_.
    if (row.size() <= int(SbField::Nr))
        return -1;
    const QString number = row[int(SbField::Nr)].toString().trimmed();
    if (number.isEmpty())
        return -1;
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    // Compares with the trimmed number, as the table pads it. If two cars share a number, the
    // first in the view list is returned.
    for (int i = 0; i < cars.size(); ++i)
        if (cars[i].Number == number)
            return i;
    return -1;
}

QStringList ScoreboardTable::RowTexts()
{
    QStringList texts;
    if (!table_ || !table_->isOpen())
        return texts;
    // Removes a filter set on the table and does not restore it, so that the texts cover the whole
    // table.
    table_->clearFilter();
    for (const auto& [rowId, values] : table_->readRows()) {
        QStringList fields;
        // IDX is left out because row ids depend on the order in which rows were inserted. Sorting
        // the joined texts below then makes the result independent of the table's current order.
        for (int f = 1; f < values.size(); ++f)
            fields.append(values[f].isNull() ? QStringLiteral("-") : values[f].toString());
        texts.append(fields.join(QLatin1Char('|')));
    }
    texts.sort();
    return texts;
}
