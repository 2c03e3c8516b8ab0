/*
 * Turns the pit-lane visits of the cars in the race model into a report table in the session
 * database, one row per car and lap of a stop. Rebuild picks the cars and hands each to writeCar,
 * which lets StopRows compute the values and posts them; runTotals then derives the sums in SQL,
 * and the filter comes last. StopRows works in the model's integer time units and stores seconds,
 * leaving unknown values null. The later edits, such as a typed base lap, work on the finished
 * table, so a Rebuild replaces them with values from the model.
 */
#include "reports/pitfuel/core/pitstoptable.h"

#include "reports/pitfuel/core/pitwindowrows.h"

#include "model/competitorregistry.h"
#include "model/fuelmodel.h"
#include "model/fuelunits.h"
#include "model/pitstoptimes.h"
#include "model/racemodel.h"
#include "model/stintedits.h"
#include "model/timeunits.h"
#include "sessiondb/reportfiltertext.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/asciitext.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <QCoreApplication>

#include <array>
#include <cmath>

namespace {

// The columns by number.
struct PitCol
{
    // The order is that of kColumns, because a value's position in RowValues is also its column
    // number when the row is written. PitMinus4 to PitMinus1 and PitPlus1 to PitPlus4 must stay
    // contiguous and ascending, as the lap loops compute their columns from PitMinus1 and
    // PitPlus1.
    enum : int {
        P,
        Car,
        Class,
        Driver,
        Stop,
        Lap,
        BaseLap,
        InLap,
        PitLane,
        OutLap,
        Total,
        Average,
        TimeLost,
        PitMinus4,
        PitMinus3,
        PitMinus2,
        PitMinus1,
        PitPlus1,
        PitPlus2,
        PitPlus3,
        PitPlus4,
        Flag,
        InRank,
        OutRank,
        ElapsedTime,
        StintTime,
        ClsInRank,
        ClsOutRank,
        InDriver,
        OutElapsedTime,
        GapOnTrack,
        LSP,
        GL,
        YL,
        FuelUsed,
        FuelEconomy,
        TOD,
        Engine,
        ColumnCount
    };
};

struct ColumnDef
{
    const char* name;
    const char* type;
};

// Entries stand in PitCol order. Too many fail to compile, but a missing one compiles and leaves a
// null name at the end. Names such as Pit+4 hold an operator sign and have to be quoted in SQL.
constexpr std::array<ColumnDef, PitCol::ColumnCount> kColumns{{
    {"P", "VARCHAR(3)"},       {"Car", "VARCHAR(3)"},       {"Class", "VARCHAR(20)"},
    {"Driver", "VARCHAR(16)"}, {"Stop", "INTEGER"},         {"Lap", "INTEGER"},
    {"BaseLap", "DOUBLE"},     {"InLap", "DOUBLE"},         {"PitLane", "DOUBLE"},
    {"OutLap", "DOUBLE"},      {"Total", "DOUBLE"},         {"Average", "DOUBLE"},
    {"TimeLost", "DOUBLE"},    {"Pit-4", "DOUBLE"},         {"Pit-3", "DOUBLE"},
    {"Pit-2", "DOUBLE"},       {"Pit-1", "DOUBLE"},         {"Pit+1", "DOUBLE"},
    {"Pit+2", "DOUBLE"},       {"Pit+3", "DOUBLE"},         {"Pit+4", "DOUBLE"},
    {"Flag", "VARCHAR(1)"},    {"InRank", "INTEGER"},       {"OutRank", "INTEGER"},
    {"ElapsedTime", "DOUBLE"}, {"StintTime", "DOUBLE"},     {"ClsInRank", "INTEGER"},
    {"ClsOutRank", "INTEGER"}, {"InDriver", "VARCHAR(16)"}, {"OutElapsedTime", "DOUBLE"},
    {"GapOnTrack", "DOUBLE"},  {"LSP", "INTEGER"},          {"GL", "INTEGER"},
    {"YL", "INTEGER"},         {"FuelUsed", "DOUBLE"},      {"FuelEconomy", "DOUBLE"},
    {"TOD", "DOUBLE"},         {"Engine", "VARCHAR(20)"},
}};

// Index names are built from the table name because SQLite keeps them unique across a whole
// database, not per table. The Car and Lap index serves the lookup writeCar makes before it posts
// a row.
SqlTableSchema PitStopSchema(const QString& name)
{
    SqlTableSchema schema;
    schema.name = name;
    for (const ColumnDef& column : kColumns)
        schema.columns.append({QString::fromLatin1(column.name), QString::fromLatin1(column.type)});
    const auto index = [&](const char* indexName, QList<SqlIndexColumn> columns) {
        schema.indexes.append({SqlIndexName(name, QString::fromLatin1(indexName)), std::move(columns)});
    };
    index("Car", {{QStringLiteral("Car")}});
    index("Lap", {{QStringLiteral("Lap")}});
    index("ElapsedTime", {{QStringLiteral("ElapsedTime")}});
    index("TOD", {{QStringLiteral("TOD")}});
    index("CarLap", {{QStringLiteral("Car")}, {QStringLiteral("Lap")}});
    return schema;
}

// One row's values, null unless set.
using RowValues = std::array<QVariant, PitCol::ColumnCount>;

// Lap numbers index LapTimes directly. Callers pass neighbours such as lap - 1 or lap + 4
// unchecked, so both ends are tested here.
bool InList(const TCompetitorInfo& car, int64_t lap)
{
    return lap >= 0 && lap < car.LapTimes.size();
}

// The name recorded on the lap wins; a lap outside the list or without a name falls back to the
// car's LastName.
QString DriverOf(const TCompetitorInfo& car, int64_t lap)
{
    if (InList(car, lap) && !car.LapTimes.at(lap).DriverName.isEmpty())
        return car.LapTimes.at(lap).DriverName;
    return car.LastName;
}

// Computes the rows of one car without changing the model. It holds references to the model, the
// car and the options, so it must not outlive them, nor may CompetitorList be resized while it is
// in use.
class StopRows
{
public:
    StopRows(const RaceModel& model, const TCompetitorInfo& car, const PitStopTableOptions& options)
        : model_(model), car_(car), options_(options), session_(model.CurrentSession),
          divisor_(double(SessionTimeDivisor(model.CurrentSession)) * 1000.0)
    {
    }

    // The divisor is the session's own factor times 1000. With a factor of 10, for example,
    // 1,234,560 units become 123.456 seconds.
    double Seconds(int64_t units) const { return double(units) / divisor_; }

    // The section time of `section` on lap `lap`, when the lap holds it.
    std::optional<int64_t> SectionOf(int64_t lap, int section) const
    {
        // An empty result means the lap has no such section, which StopRow keeps apart from a
        // section recorded with time 0. A negative section number counts as missing.
        if (section < 0 || !InList(car_, lap) || section >= car_.LapTimes.at(lap).Sections.size())
            return std::nullopt;
        return car_.LapTimes.at(lap).Sections.at(section).SectionTime;
    }

    // Takes the positions from the laps on either side of the stop: for lap 12, the in ranks come
    // from lap 11 and the out ranks from lap 13. A lap not in the list leaves its two columns
    // null.
    void Ranks(RowValues& row, int64_t lap) const
    {
        if (InList(car_, lap - 1)) {
            row[PitCol::InRank] = car_.LapTimes.at(lap - 1).Position;
            row[PitCol::ClsInRank] = car_.LapTimes.at(lap - 1).ClassPosition;
        }
        if (InList(car_, lap + 1)) {
            row[PitCol::OutRank] = car_.LapTimes.at(lap + 1).Position;
            row[PitCol::ClsOutRank] = car_.LapTimes.at(lap + 1).ClassPosition;
        }
    }

    // A time of 0 or less counts as unknown and leaves the column null. writeCar relies on this
    // when it tests whether Pit+4 is filled.
    void LapTimeInto(RowValues& row, int column, int64_t lap) const
    {
        if (InList(car_, lap) && car_.LapTimes.at(lap).LapTime > 0)
            row[column] = Seconds(car_.LapTimes.at(lap).LapTime);
    }

    void PreLaps(RowValues& row, int64_t lap) const
    {
        // Counts backwards from the stop: for lap 10, Pit-1 gets lap 9 and Pit-4 gets lap 6.
        for (int k = 1; k <= 4; ++k)
            LapTimeInto(row, PitCol::PitMinus1 - (k - 1), lap - k);
    }

    // The stint of `laps` laps ending on lap `last`: its green and yellow laps and their fuel.
    void Stint(RowValues& row, int64_t last, int64_t laps) const
    {
        row[PitCol::LSP] = qint64(laps);
        int64_t green = 0;
        int64_t yellow = 0;
        // With last = 20 and laps = 8 this covers laps 13 to 20. A lap missing from the list
        // counts as green, so green and yellow still add up to the stint length. Two stops on one
        // lap give the second a stint of 0 laps, and the loop does not run.
        for (int64_t lap = last - laps + 1; lap <= last; ++lap) {
            if (InList(car_, lap) && car_.LapTimes.at(lap).TrackStatus.startsWith(QLatin1Char('Y')))
                ++yellow;
            else
                ++green;
        }
        row[PitCol::GL] = qint64(green);
        row[PitCol::YL] = qint64(yellow);
        // A stint begun before the first lap the program received has no known fuel.
        if (car_.GreenEconomy > 0 && car_.YellowEconomy > 0 && StintFuelKnown(car_, last - laps + 1)) {
            // Laps times track length divided by economy gives gallons. Ten green laps of 2.5
            // miles at 5 mpg use 5, two yellow ones at 10 mpg use 0.5, together 5.5 gallons or
            // about 20.8 litres. The test that both economies are above 0 also prevents a division
            // by zero.
            double fuel = double(green) * session_.TrackLength / car_.GreenEconomy +
                          double(yellow) * session_.TrackLength / car_.YellowEconomy;
            if (session_.Metric)
                fuel *= LitresPerUsGallon;
            row[PitCol::FuelUsed] = fuel;
        }
    }

    void Common(RowValues& row) const
    {
        row[PitCol::Car] = car_.Number;
        row[PitCol::Class] = car_.ClassName;
        row[PitCol::Engine] = car_.Engine;
    }

    // Builds the row of stop number d, an index into PitLaneTimes. The flag `separate` comes from
    // separatePitLine and, with the order of the pit lines, selects one of the two layouts below.
    RowValues StopRow(qsizetype d, bool separate) const
    {
        const TSectionTimes& s = car_.PitLaneTimes.at(d);
        const TSectionTimes* before = d > 0 ? &car_.PitLaneTimes.at(d - 1) : nullptr;
        const int64_t lap = s.Lap;
        RowValues row;
        Common(row);
        if (InList(car_, lap))
            row[PitCol::P] = QString::number(car_.LapTimes.at(lap).Position);
        row[PitCol::Lap] = qint64(lap);
        row[PitCol::Stop] = qint64(d);
        const int64_t pitInLine = model_.PitInLineIndex;
        const int64_t pitOutLine = model_.PitOutLineIndex;
        // Which lap names the driver before the stop depends on the line order: the stop's own lap
        // when the pit-out line comes before the pit-in line, otherwise the lap before. The driver
        // after the stop is read from the following lap.
        row[PitCol::Driver] = DriverOf(car_, pitOutLine < pitInLine ? lap : lap - 1);
        row[PitCol::InDriver] = DriverOf(car_, lap + 1);
        const int64_t pitInElapsed = PitInElapsed(s, session_);
        row[PitCol::StintTime] = Seconds(pitInElapsed - s.SectionTime - (before ? PitInElapsed(*before, session_) : 0));
        // Without a usable elapsed time the two date stamps stand in. They count in days, hence
        // the factor 86400: a difference of 0.01 days is 864 seconds. If either stamp is missing
        // too, the column stays null.
        if (pitInElapsed > 0)
            row[PitCol::ElapsedTime] = Seconds(pitInElapsed);
        else if (session_.StartDateTime > 0 && s.EntryDateTime > 0)
            row[PitCol::ElapsedTime] = (s.EntryDateTime - session_.StartDateTime) * 86400.0;
        row[PitCol::PitLane] = Seconds(s.SectionTime);
        // The entry's own time of day is preferred; the lap's time of day is the substitute when
        // no entry time was recorded.
        if (s.EntryTime > 0)
            row[PitCol::TOD] = Seconds(s.EntryTime);
        else if (lap > 0 && InList(car_, lap))
            row[PitCol::TOD] = Seconds(car_.LapTimes.at(lap).TimeOfDay);
        // Cut to one letter because the green-stop filter compares the whole column with "G".
        row[PitCol::Flag] = s.TrackStatus.text().left(1);
        row[PitCol::GapOnTrack] = Seconds(s.GapOnTrack);
        if (s.SectionTime > 0 && row[PitCol::ElapsedTime].isValid())
            row[PitCol::OutElapsedTime] = row[PitCol::ElapsedTime].toDouble() + Seconds(s.SectionTime);
        else
            row[PitCol::OutElapsedTime] = Seconds(pitInElapsed);
        // The first stint counts from lap 1, later ones from the lap after the previous stop.
        // Stops on laps 12 and 30 give stints of 12 and 18 laps. `before` is null only for d == 0,
        // which the condition handles first.
        Stint(row, lap, d == 0 ? lap : lap - before->Lap);
        BaseLapInto(row, lap);

        const int inSection = model_.TrackModel.PitInSection;
        const int outSection = model_.TrackModel.PitOutSection;
        if (separate && pitOutLine <= pitInLine) {
            // Layout A: the pit lane has a line of its own, reached after the pit-in line.
            if (const std::optional<int64_t> in = SectionOf(lap, inSection))
                row[PitCol::InLap] = Seconds(*in);
            Ranks(row, lap);
            // In this layout the out lap belongs to the lap after the stop, so its section is
            // looked up on lap + 1.
            if (const std::optional<int64_t> out = SectionOf(lap + 1, outSection))
                row[PitCol::OutLap] = Seconds(*out);
            if (options_.ShowPrePitLaptimes)
                PreLaps(row, lap);
            // Lap + 1 is already the out lap, so the laps after the stop start one later: for a
            // stop on lap 10, Pit+1 is lap 12 and Pit+4 is lap 15.
            if (options_.ShowPostPitLaptimes)
                for (int k = 1; k <= 4; ++k)
                    LapTimeInto(row, PitCol::PitPlus1 + k - 1, lap + k + 1);
            return row;
        }
        // Layout B.
        if (InList(car_, lap)) {
            // With the pit-in line after the pit-out line, a positive section time is required.
            // With the opposite order even 0 is accepted, but not before the next lap also holds
            // that section. If the two lines are equal, InLap stays null.
            const std::optional<int64_t> in = SectionOf(lap, inSection);
            if (in && pitInLine > pitOutLine && *in > 0)
                row[PitCol::InLap] = Seconds(*in);
            else if (inSection >= 0 && pitInLine < pitOutLine && in && SectionOf(lap + 1, inSection))
                row[PitCol::InLap] = Seconds(*in);
            const std::optional<int64_t> out = SectionOf(lap, outSection);
            // Starts at 0, so an out lap that is not known is stored as 0 rather than null;
            // runTotals demands a value above 0 and therefore leaves such a row without a total.
            // When the pit-in line comes first, a 0 on this lap makes the next lap's section be
            // used.
            double outLap = 0;
            if (out && pitInLine > pitOutLine && *out > 0)
                outLap = Seconds(*out);
            else if (out && pitInLine < pitOutLine)
                outLap = *out > 0 ? Seconds(*out) : Seconds(SectionOf(lap + 1, outSection).value_or(0));
            row[PitCol::OutLap] = outLap;
            Ranks(row, lap);
        }
        PreLaps(row, lap);
        // Here the laps after the stop start right at lap + 1, so a stop on lap 10 has lap 11 as
        // Pit+1 and lap 14 as Pit+4.
        for (int k = 1; k <= 4; ++k)
            LapTimeInto(row, PitCol::PitPlus1 + k - 1, lap + k);
        return row;
    }

    // The checker row of a car whose running stint ends at the flag: the previous stop is its last
    // one, or a stop on lap 0 at time 0 when it has none (the model is left as it is).
    RowValues CheckerRow() const
    {
        const qsizetype n = car_.PitLaneTimes.size();
        const TSectionTimes previous = n > 0 ? car_.PitLaneTimes.constLast() : TSectionTimes();
        RowValues row;
        Common(row);
        row[PitCol::P] = QString::number(car_.Position);
        row[PitCol::Lap] = qint64(car_.Laps);
        row[PitCol::Stop] = qint64(n + 2);
        row[PitCol::Driver] = DriverOf(car_, car_.Laps);
        // The stint runs from the last pit entry to the car's current elapsed time.
        row[PitCol::StintTime] = Seconds(car_.ElapsedTime - PitInElapsed(previous, session_));
        row[PitCol::ElapsedTime] = Seconds(car_.ElapsedTime);
        Stint(row, car_.Laps, int64_t{car_.Laps} - previous.Lap);
        // For run type R the pit times are written as 0, not null. runTotals skips zeros, so this
        // row gets no total, average or time lost.
        if (IsAsciiText(session_.RunType, "R")) {
            row[PitCol::BaseLap] = 0.0;
            row[PitCol::PitLane] = 0.0;
            row[PitCol::InLap] = 0.0;
            row[PitCol::OutLap] = 0.0;
            row[PitCol::TOD] = Seconds(car_.TimeOfDay);
            row[PitCol::Flag] = car_.TrackStatus.left(1);
            row[PitCol::GapOnTrack] = Seconds(car_.GapOnTrack);
            // Nothing follows this row, so the current position serves as both the in and the out
            // rank.
            row[PitCol::InRank] = row[PitCol::OutRank] = car_.Position;
            row[PitCol::ClsInRank] = row[PitCol::ClsOutRank] = car_.ClassPosition;
            if (options_.ShowPrePitLaptimes)
                PreLaps(row, car_.Laps);
        }
        return row;
    }

private:
    // Looks up the car of a lap-chart entry; null for an entry without a number or one that
    // matches no competitor. The pointer leads into CompetitorList and holds while that list is
    // unchanged. The const_cast is needed because FindCompetitor takes a non-const model.
    const TCompetitorInfo* CarOf(const TLapInfo& entry) const
    {
        if (entry.Number.isEmpty())
            return nullptr;
        const int index = FindCompetitor(const_cast<RaceModel&>(model_), entry.Number, false);
        return index >= 0 ? &model_.CompetitorList.at(index) : nullptr;
    }

    // Returns 0 for a lap the car does not have, which the loop in BaseLapInto reads as "no time
    // yet" and stops on.
    static int64_t ElapsedAt(const TCompetitorInfo& car, int64_t lap)
    {
        return InList(car, lap) ? car.LapTimes.at(lap).ElapsedTime : 0;
    }

    // Sets the lap time that a stop is measured against. Unless run type R and the leader option
    // are both set, this is the car's own lap before the stop, and a stop on lap 1 has none.
    void BaseLapInto(RowValues& row, int64_t lap) const
    {
        if (!IsAsciiText(session_.RunType, "R") || !options_.TimeLostVsLeader) {
            if (lap > 1)
                LapTimeInto(row, PitCol::BaseLap, lap - 1);
            return;
        }
        // Leader mode: the lap of the car that led on track when this car came in.
        const QList<QList<TLapInfo>>& chart = model_.LapChartOrders;
        if (lap < 1 || lap >= chart.size() || chart.at(lap).size() < 2)
            return;
        const TCompetitorInfo* first = CarOf(chart.at(lap).at(1));
        if (!first)
            return;
        const int64_t own = ElapsedAt(car_, lap);
        // The first car of this lap completed it later than this one did, so this car was itself
        // ahead. The value -1 marks that, and since runTotals needs a base lap above 0, no time
        // lost is computed.
        if (ElapsedAt(*first, lap) > own) {
            row[PitCol::BaseLap] = -1.0;
            return;
        }
        // The search begins one lap after the stop, held to the last lap in the chart.
        int64_t j = std::min<int64_t>(lap + 1, chart.size() - 1);
        const TCompetitorInfo* reference = nullptr;
        const QList<TLapInfo>& order = chart.at(j);
        // Slot 1 is tried first, then slot 0, then the others in order; the first entry that
        // resolves to a car becomes the reference.
        for (qsizetype slot : {qsizetype(1), qsizetype(0)})
            if (!reference && slot < order.size())
                reference = CarOf(order.at(slot));
        for (qsizetype slot = 2; !reference && slot < order.size(); ++slot)
            reference = CarOf(order.at(slot));
        if (!reference)
            return;
        // Moves forward while the reference finished lap j before this car's own elapsed time,
        // switching to the car in slot 1 of each new lap. For a stop on lap 10 with an own time of
        // 1000 s, a reference at 950 s on lap 11 and 1040 s on lap 12 ends the loop with j = 12.
        // It also ends where the chart or the reference's laps run out.
        while (InList(*reference, j) && ElapsedAt(*reference, j) > 0 && ElapsedAt(*reference, j) < own) {
            if (j + 1 >= chart.size() || !InList(*reference, j + 1))
                break;
            ++j;
            if (chart.at(j).size() >= 2)
                if (const TCompetitorInfo* next = CarOf(chart.at(j).at(1)))
                    reference = next;
        }
        // Steps back from the lap that ended the search, so 12 becomes 11 in the example above.
        --j;
        if (!InList(*reference, j) || j < 0)
            return;
        // The Status of that lap decides which time is taken: with j = 11 it is lap 10's time, or
        // lap 11's own when the Status is "T". Below lap 2 it is the lap itself.
        if (reference->LapTimes.at(j).Status != QLatin1String("T") && j >= 2)
            row[PitCol::BaseLap] = Seconds(reference->LapTimes.at(j - 1).LapTime);
        else
            row[PitCol::BaseLap] = Seconds(reference->LapTimes.at(j).LapTime);
    }

    const RaceModel& model_;
    const TCompetitorInfo& car_;
    const PitStopTableOptions& options_;
    const TSessionInfo& session_;
    // Session time units per second.
    double divisor_;
};

} // namespace

// Built once on the first call, in PitCol order. SetCustomFilter checks the column names of a
// typed filter against it.
const QStringList& PitStopColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const ColumnDef& column : kColumns)
            list.append(QString::fromLatin1(column.name));
        return list;
    }();
    return columns;
}

// Keeps references to the model, the database and the lock, so all three must outlive this object.
// No table is made before the first Rebuild.
PitStopTable::PitStopTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, int tag)
    : model_(model), db_(db), inputLock_(inputLock), tag_(tag)
{
}

PitStopTable::~PitStopTable() = default;

// The process id keeps programs that share a database apart, and the tag separates tables within
// one program: process 4120 with tag 2 gives 4120_PitStop_2.
QString PitStopTable::TableBaseName(int tag)
{
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_PitStop_") + QString::number(tag);
}

// Tells whether the pit lane has a start/finish line of its own. The answer shapes the rows and
// also sets the lap count used for averages and time lost, so after a change of the track's lines
// the table needs a Rebuild before SetBaseLaptime is used.
bool PitStopTable::separatePitLine() const
{
    return model_.TrackModel.PitSFLine != model_.TrackModel.SFLine;
}

// Must run before anything else that uses table_. The free name is searched for once and kept even
// across Drop, so a table made later reuses it.
void PitStopTable::ensureTable()
{
    if (!table_) {
        if (tableName_.isEmpty())
            tableName_ = ReportTable::FreeName(db_.Session, TableBaseName(tag_));
        table_ = std::make_unique<ReportTable>(db_.Session, PitStopSchema(tableName_), QStringLiteral("ElapsedTime"));
    }
    table_->ensure();
}

// A database error is logged and not passed on, and the table object is given up either way.
// SetBaseLaptime then returns false until a Rebuild makes a new one.
void PitStopTable::Drop()
{
    if (table_) {
        try {
            table_->drop();
        } catch (const SqlError& e) {
            qWarning("*** Error in the pit-stop analysis: %s", qPrintable(e.text()));
        }
    }
    table_.reset();
}

// Unlike Drop, this keeps the table object for further use.
void PitStopTable::Release()
{
    if (table_)
        table_->release();
}

// A text that cannot be parsed is reported and leaves the previous filter in force. An accepted
// one is merely stored; it reaches the table at the next Rebuild with UseCustomFilter set.
bool PitStopTable::SetCustomFilter(const QString& text, const UserPrompts& prompts)
{
    QString error;
    std::optional<ReportFilter> filter = ParseReportFilterText(text, PitStopColumns(), &error);
    if (!filter) {
        ShowPromptMessage(prompts, QStringLiteral("The filter \"") + text + QStringLiteral("\" is not used: ") + error,
                          PromptMessageKind::Warning);
        return false;
    }
    customText_ = text;
    custom_ = std::move(*filter);
    return true;
}

// The green-stop filter takes precedence, so a custom filter has no effect while
// ExcludeNonGreenStops is set.
void PitStopTable::applyFilter(const PitStopTableOptions& options)
{
    if (options.ExcludeNonGreenStops)
        table_->setFilter(
            {ReportCondition{QStringLiteral("Flag"), ReportCondition::Op::Equal, QStringLiteral("G"), {}}});
    else if (options.UseCustomFilter)
        table_->setFilter(custom_);
    else
        table_->clearFilter();
}

// Returns false without any competitors and then leaves the table and both car lists as they were.
// Once cars are present it returns true even if some of them failed; those are found in failed_.
bool PitStopTable::Rebuild(const PitStopTableOptions& options)
{
    if (model_.CompetitorList.isEmpty())
        return false;
    listed_.clear();
    failed_.clear();
    ensureTable();
    {
        // Made anew and filled in one transaction.
        ReportWriteBatch batch(*table_);
        table_->drop();
        table_->ensure();
        for (int index = 0; index < model_.CompetitorList.size(); ++index) {
            const TCompetitorInfo& car = model_.CompetitorList.at(index);
            // Selected cars and team cars skip all the exclusions below.
            const bool chosen = car.Selected || InTeamCarList(model_.TeamCars, car.Number);
            if (!chosen) {
                const QString& teamClass = model_.ReferenceCompetitor.ClassName;
                // Other cars need ShowAllCars and must pass each further test. The team class
                // excludes nothing while it is empty, and the class choice counts only when there
                // are at least two classes. Numbers beginning with SC or E are left out.
                if (!options.ShowAllCars ||
                    (options.ExcludeOtherClasses && !teamClass.isEmpty() && car.ClassName != teamClass) ||
                    (model_.ClassTable.size() >= 2 && options.classShown && !options.classShown(car.ClassName)) ||
                    car.Number.startsWith(QLatin1String("SC")) || car.Number.startsWith(QLatin1Char('E')))
                    continue;
            }
            listed_.append(car.Number);
            // An exception costs just the one car: it is logged and the loop goes on. The number
            // was added to listed_ beforehand, so a failed car appears in both lists.
            try {
                writeCar(index, options);
            } catch (const std::exception& e) {
                qWarning("*** Error in the pit-stop analysis, car %s: %s", qPrintable(car.Number), e.what());
                failed_.append(car.Number);
            }
        }
        // Runs inside the same batch, after the last row, because it updates the whole table at
        // once.
        runTotals();
    }
    applyFilter(options);
    return true;
}

void PitStopTable::writeCar(int index, const PitStopTableOptions& options)
{
    const TCompetitorInfo& car = model_.CompetitorList.at(index);
    const StopRows rows(model_, car, options);
    const bool separate = separatePitLine();
    ReportTable::RowWriter writer(*table_);
    SqlStatement& pitPlus4 =
        db_.Session.cached("SELECT \"Pit+4\" FROM " + QuoteSqlName(table_->name()).toUtf8() + " WHERE rowid = ?");
    // The row of the car and lap is written anew, unless its laps after the stop are all known: a
    // second stop on that lap is then left out.
    auto write = [&](const RowValues& values) {
        // Car and lap together identify a row; a negative result means there is none yet.
        const int64_t found =
            table_->findRow({QStringLiteral("Car"), QStringLiteral("Lap")}, {values[PitCol::Car], values[PitCol::Lap]});
        if (found >= 0) {
            pitPlus4.bindInt64(1, found);
            const bool complete = pitPlus4.step() && !pitPlus4.isNull(0);
            // The statement is cached and shared, so it is reset on both paths, and only after the
            // column was read, since a reset discards the current row.
            pitPlus4.reset();
            if (complete)
                return;
        }
        writer.start(found);
        // Nulls are written as well, so that an overwritten row keeps no value of the earlier
        // stop.
        for (int column = 0; column < PitCol::ColumnCount; ++column)
            writer.set(column, values[column]);
        writer.post();
    };
    // Entries on lap 0 get no row but still use up a stop number: if entry 0 is on lap 0, the
    // first stop shown is number 1.
    for (qsizetype d = 0; d < car.PitLaneTimes.size(); ++d)
        if (car.PitLaneTimes.at(d).Lap >= 1)
            write(rows.StopRow(d, separate));
    const TSessionInfo& session = model_.CurrentSession;
    const auto startsWithAny = [](const QString& text, const char* letters) {
        return !text.isEmpty() && QLatin1StringView(letters).contains(text.at(0));
    };
    // The checker row needs both the session and the car to show one of the listed status letters,
    // and a last stop before the current lap. With 50 laps done, a last stop on lap 38 gives a
    // final stint of 12 laps, while one on lap 50 gives no row.
    if (options.AddPitStopAtChecker && startsWithAny(session.TrackStatus, "CKU") &&
        startsWithAny(car.TrackStatus, "CK") &&
        (car.PitLaneTimes.isEmpty() || car.PitLaneTimes.constLast().Lap < car.Laps))
        write(rows.CheckerRow());
}

// The order matters, since the average and the time lost are computed from the total. In SQL a
// comparison with null is not true, so rows lacking a part are skipped and keep null.
void PitStopTable::runTotals()
{
    const QByteArray table = QuoteSqlName(table_->name()).toUtf8();
    SqlDatabase& db = db_.Session;
    db.cached("UPDATE " + table +
              " SET Total = InLap + PitLane + OutLap WHERE InLap > 0 AND PitLane > 0 AND OutLap > 0")
        .execute();
    // With a separate pit line the total spans two laps. An in lap of 60, a lane time of 45 and an
    // out lap of 65 make 170, an average of 85 and, against a base lap of 62, a loss of 170 - 124
    // = 46 seconds.
    const QByteArray laps = separatePitLine() ? "2" : "1";
    db.cached("UPDATE " + table + " SET Average = Total / " + laps + " WHERE Total > 0").execute();
    db.cached("UPDATE " + table + " SET TimeLost = Total - " + laps + " * BaseLap WHERE Total > 0 AND BaseLap > 0")
        .execute();
}

// Applies a typed base lap to the chosen row and to all rows of the same lap, whichever car they
// belong to. Returns false, with nothing changed, without a table, for an unreadable answer or for
// an unknown row.
bool PitStopTable::SetBaseLaptime(int64_t rowId, const QString& answer)
{
    if (!table_)
        return false;
    // A colon marks a clock time such as 1:32.5; other answers are read as plain seconds.
    const std::optional<double> value =
        answer.contains(QLatin1Char(':')) ? ReadTimeText(answer.trimmed()) : ParseDecimalText(answer);
    if (!value || !std::isfinite(*value))
        return false;
    const QByteArray table = QuoteSqlName(table_->name()).toUtf8();
    SqlDatabase& db = db_.Session;
    SqlStatement& lapOf = db.cached("SELECT Lap FROM " + table + " WHERE rowid = ?");
    lapOf.bindInt64(1, rowId);
    const bool found = lapOf.step();
    const QVariant lap = found ? lapOf.value(0) : QVariant();
    // Ends the read before the updates; the lap was copied out beforehand because the reset drops
    // the row.
    lapOf.reset();
    if (!found)
        return false;
    const QByteArray laps = separatePitLine() ? "2" : "1";
    ReportWriteBatch batch(*table_);
    // The value is bound twice because an UPDATE reads the old column values: using BaseLap in the
    // second expression would compute with the previous base lap.
    SqlStatement& own =
        db.cached("UPDATE " + table + " SET BaseLap = ?, TimeLost = Total - " + laps + " * ? WHERE rowid = ?");
    own.bindDouble(1, *value);
    own.bindDouble(2, *value);
    own.bindInt64(3, rowId);
    own.execute();
    // IS is used in place of = so that a null lap matches too.
    SqlStatement& sameLap = db.cached("UPDATE " + table + " SET BaseLap = ? WHERE Lap IS ?");
    sameLap.bindDouble(1, *value);
    sameLap.bind(2, lap);
    sameLap.execute();
    // Recomputes the loss for the other rows that just received the new base lap; rows without a
    // total or a positive base lap are left alone.
    db.cached("UPDATE " + table + " SET TimeLost = Total - " + laps + " * BaseLap WHERE Total > 0 AND BaseLap > 0")
        .execute();
    return true;
}

// Changes the race model itself, not just the table, and returns the result of RemoveEmptyPitStops
// whether or not the Rebuild found any cars.
int PitStopTable::DeleteEmptyPitStops(const PitStopTableOptions& options)
{
    int changed = 0;
    {
        // Held for the change of the model alone; the inner block releases it before the table is
        // rebuilt.
        const std::lock_guard lock(inputLock_);
        changed = RemoveEmptyPitStops(model_);
    }
    Rebuild(options);
    return changed;
}
