/*
 * Writes one row per stint of the listed cars from the live competitor list and remembers which
 * stint each row came from. A fill makes the table if needed, empties it together with the row
 * keys, works out the cars and has writeCar() post their stints. Concerns() and KeyOf() depend on
 * the car set and the keys kept by the last fill. The free functions at the end compute the drive
 * time within a window, format a time of day and map double-clicks.
 */
#include "reports/timecards/core/stintreporttable.h"

#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stints.h"
#include "sessiondb/sessiondatabase.h"

#include <QCoreApplication>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct StintColumnDef
{
    const char* name;
    const char* type;
};

// The entries stand in the order of StintColumn, because writeCar() and StintColumnName() use the
// enum value as the column's index. A change has to be made in both and in StintColumnCount; a
// missing entry would compile and leave a column without a name.
constexpr std::array<StintColumnDef, StintColumnCount> kStintColumns = {{
    {"Car", "VARCHAR(20)"},   {"Driver", "VARCHAR(80)"}, {"TOD_IN", "DATETIME"}, {"TOD_OUT", "DATETIME"},
    {"Elapsed_IN", "DOUBLE"}, {"Elapsed_OUT", "DOUBLE"}, {"Lap_IN", "INTEGER"},  {"Lap_OUT", "INTEGER"},
    {"InRank", "INTEGER"},    {"OutRank", "INTEGER"},    {"Laps", "INTEGER"},    {"Average", "DOUBLE"},
    {"GL", "INTEGER"},        {"GLapTime", "DOUBLE"},    {"YL", "INTEGER"},      {"YLapTime", "DOUBLE"},
    {"FL", "INTEGER"},        {"FLapTime", "DOUBLE"},    {"Duration", "DOUBLE"}, {"TimeInWindow", "DOUBLE"},
}};

constexpr double kStintMsPerDay = 86400000.0;

SqlTableSchema StintSchema(const QString& name)
{
    SqlTableSchema schema;
    schema.name = name;
    for (const StintColumnDef& column : kStintColumns)
        schema.columns.append({QString::fromLatin1(column.name), QString::fromLatin1(column.type)});
    const auto index = [&](const char* indexName, const char* column) {
        schema.indexes.append({SqlIndexName(name, QString::fromLatin1(indexName)), {{QString::fromLatin1(column)}}});
    };
    index("Driver", "Driver");
    index("Lap", "Lap_IN");
    index("ElapsedTime", "Elapsed_IN");
    index("TOD", "TOD_IN");
    return schema;
}

int StintCol(StintColumn column)
{
    return int(column);
}

} // namespace

QString StintColumnName(StintColumn column)
{
    return QString::fromLatin1(kStintColumns[size_t(column)].name);
}

StintReportTable::StintReportTable(RaceModel& model, SessionDatabase& db, std::mutex& inputLock, bool perCar, int tag)
    : model_(model), db_(db), inputLock_(inputLock), perCar_(perCar), tag_(tag)
{
}

StintReportTable::~StintReportTable() = default;

QString StintReportTable::TableBaseName(bool perCar, int tag)
{
    QString name = QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_DriveTimes");
    if (perCar)
        name += QLatin1Char('_') + QString::number(tag);
    return name;
}

// The free name is looked for once and kept in tableName_, so a table made again after Drop() has
// the name it had before. ensure() runs on every call, also for an object that Release() left in
// place.
void StintReportTable::ensureTable()
{
    if (!table_) {
        if (tableName_.isEmpty())
            tableName_ = ReportTable::FreeName(db_.Session, TableBaseName(perCar_, tag_));
        table_ = std::make_unique<ReportTable>(db_.Session, StintSchema(tableName_), QStringLiteral("Lap"));
    }
    table_->ensure();
}

bool StintReportTable::OpenTable()
{
    const bool made = !table_;
    ensureTable();
    return made;
}

// A failed drop is logged and goes no further: the object and the keys are let go either way, so
// the next fill starts with a new ReportTable.
void StintReportTable::Drop()
{
    if (table_) {
        try {
            table_->drop();
        } catch (const SqlError& e) {
            qWarning("*** Error in the stint report: %s", qPrintable(e.text()));
        }
    }
    table_.reset();
    keys_.clear();
}

void StintReportTable::Release()
{
    if (table_)
        table_->release();
    keys_.clear();
}

QStringList StintReportTable::ListedCars(const RaceModel& model, const StintReportOptions& options, bool perCar,
                                         QString& carListText)
{
    if (!perCar || carListText.isEmpty())
        carListText = options.IncludeFollowCars ? model.TeamCars : model.ReferenceCompetitor.Number;
    QStringList cars;
    if (options.IncludeAllCars) {
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (!car.Number.startsWith(QLatin1Char('E')) && !car.Number.startsWith(QLatin1String("SC")) &&
                !car.ClassName.isEmpty() && !cars.contains(car.Number))
                cars.append(car.Number);
        return cars;
    }
    for (const QString& part : carListText.split(QLatin1Char(','))) {
        const QString number = part.trimmed();
        if (!number.isEmpty() && !cars.contains(number))
            cars.append(number);
    }
    return cars;
}

bool StintReportTable::RefreshStintTimes(const StintReportOptions& options)
{
    // Tested before anything is touched, so the rows and keys of the previous fill stay as they
    // are while there are no competitors.
    if (model_.CompetitorList.isEmpty())
        return false;
    ensureTable();
    table_->clearFilter();
    keys_.clear();
    table_->empty();
    timeInWindow_ = options.DriveTimes && options.DriveTimes->Window > 0;
    const QStringList cars = ListedCars(model_, options, perCar_, CarListText);
    listed_ = QSet<QString>(cars.begin(), cars.end());
    // Declared before the writer, so it is destroyed after it and spans all the rows posted below.
    const ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    for (const QString& number : cars) {
        // Looked up, never created: a number that names no car adds no rows.
        const int index = FindCompetitor(model_, number, false);
        if (index < 0 || index >= model_.CompetitorList.size())
            continue;
        writeCar(writer, index, options);
    }
    return true;
}

bool StintReportTable::Rebuild(const StintReportOptions& options)
{
    if (model_.CompetitorList.isEmpty())
        return false;
    // Comes after the check for competitors: RefreshStintTimes() refuses an empty list, and the
    // report would be left without its table.
    Drop();
    return RefreshStintTimes(options);
}

void StintReportTable::writeCar(ReportTable::RowWriter& writer, int index, const StintReportOptions& options)
{
    const TSessionInfo& session = model_.CurrentSession;
    const int divisor = std::max(1, session.TimeDivisor);
    // Time units in a second: 1000 with divisor 1, 10000 with divisor 10. Holding the divisor at 1
    // or more keeps the divisions below from dividing by zero.
    const double unit = 1000.0 * divisor;
    {
        // Times of day a stint lacks are written into the live stint.
        TCompetitorInfo& live = model_.CompetitorList[index];
        bool missing = false;
        for (const TStint& stint : live.Stints)
            missing = missing || stint.StartTOD == 0 || (stint.EndTime > 0 && stint.EndTOD == 0);
        // The lock is taken only when something has to be written. A stint still open has EndTime
        // 0 and gets no end time of day.
        if (missing) {
            const std::lock_guard<std::mutex> lock(inputLock_);
            for (TStint& stint : live.Stints) {
                if (stint.StartTOD == 0)
                    stint.StartTOD = ElapsedToDateTime(session, stint.StartTime);
                if (stint.EndTime > 0 && stint.EndTOD == 0)
                    stint.EndTOD = ElapsedToDateTime(session, stint.EndTime);
            }
        }
    }
    const TCompetitorInfo& car = model_.CompetitorList.at(index);
    const QList<TStint>& stints = car.Stints;
    const bool trackClosed =
        session.TrackStatus.startsWith(QLatin1Char('C')) || session.TrackStatus.startsWith(QLatin1Char('K'));
    for (int j = 0; j < stints.size(); ++j) {
        const TStint& stint = stints.at(j);
        const bool last = j == stints.size() - 1;
        writer.start();
        writer.set(StintCol(StintColumn::Car), car.Number);
        writer.set(StintCol(StintColumn::Driver), stint.DriverName);
        writer.set(StintCol(StintColumn::LapIn), int64_t(stint.StartLap));
        writer.set(StintCol(StintColumn::LapOut), int64_t(stint.EndLap));
        const double elapsedOut = stint.EndTime / unit;
        writer.set(StintCol(StintColumn::ElapsedIn), stint.StartTime / unit);
        writer.set(StintCol(StintColumn::ElapsedOut), elapsedOut);
        double duration = 0;
        int64_t end = 0;
        if (elapsedOut > 0) {
            duration = (int64_t(stint.EndTime) - stint.StartTime) / unit;
            end = stint.EndTime;
        } else {
            // An open stint runs up to the session clock: started at 600000 units with divisor 1
            // and the clock at 1500 s, it has lasted 900 s and its window ends at 1500000.
            duration = session.ElapsedSeconds - stint.StartTime / unit;
            end = std::llround(session.ElapsedSeconds * unit);
        }
        writer.set(StintCol(StintColumn::Duration), duration);
        const double inWindow =
            timeInWindow_ ? StintTimeInWindow(stints, j, duration, end, options.DriveTimes->Window, divisor) : -1.0;
        writer.set(StintCol(StintColumn::TimeInWindow), inWindow);
        writer.set(StintCol(StintColumn::TodIn), stint.StartTOD);
        // An open last stint gets an out time only when the track status starts with C or K, taken
        // from the car's time of day: 43200000 units with divisor 1 become 0.5, noon. Otherwise
        // the column is not set.
        if (stint.EndTOD > 0)
            writer.set(StintCol(StintColumn::TodOut), stint.EndTOD);
        else if (last && trackClosed)
            writer.set(StintCol(StintColumn::TodOut), double(car.TimeOfDay) / kStintMsPerDay / divisor);
        writer.set(StintCol(StintColumn::InRank), int64_t(stint.StartRank));
        if (stint.EndRank >= 1)
            writer.set(StintCol(StintColumn::OutRank), int64_t(stint.EndRank));
        else if (last)
            writer.set(StintCol(StintColumn::OutRank), int64_t(car.Position));
        // A first stint opened at the start holds lap 0, which is no lap: its laps count from lap 1.
        const int64_t firstLap = std::max<int64_t>(stint.StartLap, 1);
        // Both end laps count: 11 to 20 are 10 laps, and 0 to 10 are 10 as well. For an open last
        // stint the current lap is left out, so start lap 11 with current index 15 gives 4. The
        // floor of 0 covers an end before the start.
        if (stint.EndLap >= 1)
            writer.set(StintCol(StintColumn::Laps), std::max<int64_t>(int64_t(stint.EndLap) - firstLap + 1, 0));
        else if (last)
            writer.set(StintCol(StintColumn::Laps), std::max<int64_t>(int64_t(car.CurrentLapIndex) - firstLap, 0));
        writer.set(StintCol(StintColumn::Average), stint.AverageLap);
        writer.set(StintCol(StintColumn::GL), int64_t(stint.GreenLaps));
        writer.set(StintCol(StintColumn::GLapTime), stint.AverageGreenLap);
        writer.set(StintCol(StintColumn::YL), int64_t(stint.YellowLaps));
        writer.set(StintCol(StintColumn::YLapTime), stint.AverageYellowLap);
        writer.set(StintCol(StintColumn::FL), int64_t(stint.BestLapNumber));
        writer.set(StintCol(StintColumn::FLapTime), stint.BestLap);
        const int64_t row = writer.post();
        // The laps and the driver go beside the index so that an editor can tell when the index
        // has come to mean another stint.
        keys_[row] = {car.Number, j, stint.StartLap, stint.EndLap, stint.DriverName};
    }
}

// Flags raised for all cars at once settle the answer; otherwise each changed car is tested, and
// an index outside the competitor list is passed over. The listed numbers are those of the last
// fill, so a car added to the list since then counts only after a refill.
bool StintReportTable::Concerns(const ModelChangeSet& changes, const StintReportOptions& options) const
{
    constexpr CarChanges kinds = CarChangeLaps | CarChangeCrossings | CarChangeEntry;
    if (changes.allCarChanges() & kinds)
        return true;
    for (const int32_t index : changes.changedCars()) {
        if (!(changes.carChanges(index) & kinds) || index < 0 || index >= model_.CompetitorList.size())
            continue;
        if (options.IncludeAllCars || listed_.contains(model_.CompetitorList.at(index).Number))
            return true;
    }
    return false;
}

std::optional<StintRowKey> StintReportTable::KeyOf(int64_t rowId) const
{
    const auto at = keys_.find(rowId);
    if (at == keys_.end())
        return std::nullopt;
    return at->second;
}

// Expects the stints in time order and walks back from stint j; other drivers' stints are stepped
// over and add nothing. With divisor 1, window 3600000 and end 7200000 the window opens at
// 3600000: a stint of 1200 s gives 1200, an earlier one from 4200000 to 5400000 adds 1200, and one
// from 3000000 to 4000000 adds the 400 s after the opening, 2800 in all.
double StintTimeInWindow(const QList<TStint>& stints, int j, double durationSeconds, int64_t end, int64_t window,
                         int divisor)
{
    const double unit = 1000.0 * std::max(1, divisor);
    double inside = std::min(durationSeconds, window / unit);
    const QString& driver = stints.at(j).DriverName;
    int k = j - 1;
    while (k >= 0 && end - stints.at(k).StartTime < window) {
        if (stints.at(k).DriverName == driver)
            inside += (int64_t(stints.at(k).EndTime) - stints.at(k).StartTime) / unit;
        --k;
    }
    // The latest earlier stint that began before the window: the part of it inside.
    if (k >= 0 && end - stints.at(k).EndTime < window && stints.at(k).DriverName == driver)
        inside += (stints.at(k).EndTime - (end - window)) / unit;
    return inside;
}

QString StintTimeOfDayText(double dateTime)
{
    if (!(dateTime > 0))
        return {};
    // The whole days are cut off, so 45000.75 gives 0.75 and the text "18:00:00.000".
    const double fraction = dateTime - std::floor(dateTime);
    // A fraction just under 1 can round up to 86400000 ms; the remainder turns that into 0,
    // midnight, where QTime would otherwise be invalid and give no text.
    const auto ms = int(std::llround(fraction * kStintMsPerDay)) % int(kStintMsPerDay);
    return QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// The order of the tests decides: the Car column opens the time card even with Shift held, and
// Shift on another column inserts. Driver is not among the single fields below, so it leads to
// editing the whole stint.
StintDoubleClick StintDoubleClickAction(const QString& field, bool shift, bool carNull)
{
    if (carNull || field.isEmpty())
        return StintDoubleClick::Nothing;
    if (field == QLatin1String("Car"))
        return StintDoubleClick::TimeCard;
    if (shift)
        return StintDoubleClick::InsertStint;
    static const QStringList fields = {QStringLiteral("TOD_IN"),     QStringLiteral("TOD_OUT"),
                                       QStringLiteral("Elapsed_IN"), QStringLiteral("Elapsed_OUT"),
                                       QStringLiteral("Lap_IN"),     QStringLiteral("Lap_OUT")};
    return fields.contains(field) ? StintDoubleClick::EditField : StintDoubleClick::EditStint;
}
