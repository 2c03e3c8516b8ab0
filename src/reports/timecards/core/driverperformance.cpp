/*
 * Works out lap figures for each driver of the chosen cars and keeps them in a report table of the
 * session database. The pairs of driver and car come from the recorded stints, while the laps,
 * green laps, fastest time and two averages come from the laps in the race model. Refresh writes
 * one row per pair, whereas Rebuild drops the table first so that rows no longer wanted disappear.
 * The helpers between them choose the cars to list, find those touched by a change, and convert
 * the "laps to compare" setting, which is a lap count above 1 and a share of the laps up to 1.
 */
#include "reports/timecards/core/driverperformance.h"

#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/lapsbytime.h"
#include "model/lapsort.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/inifile.h"
#include "shared/rounding.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct DriverColumnDef
{
    const char* name;
    const char* type;
};

// The order must match DriverPerformanceColumn, whose values are used as indexes into this array.
// An entry too few would still compile and leave a null name at the end.
constexpr std::array<DriverColumnDef, DriverPerformanceColumnCount> kDriverColumns = {{
    {"P", "VARCHAR(3)"},
    {"Car", "VARCHAR(20)"},
    {"Driver", "VARCHAR(50)"},
    {"Class", "VARCHAR(20)"},
    {"Rating", "VARCHAR(10)"},
    {"Laps", "INTEGER"},
    {"GL", "INTEGER"},
    {"FastTime", "DOUBLE"},
    {"Top_A", "DOUBLE"},
    {"Top_B", "DOUBLE"},
}};

SqlTableSchema DriverPerformanceSchema(const QString& name)
{
    SqlTableSchema schema;
    schema.name = name;
    for (const DriverColumnDef& column : kDriverColumns)
        schema.columns.append({QString::fromLatin1(column.name), QString::fromLatin1(column.type)});
    for (const char* index : {"Car", "Driver", "FastTime"})
        schema.indexes.append({SqlIndexName(name, QString::fromLatin1(index)), {{QString::fromLatin1(index)}}});
    return schema;
}

int Col(DriverPerformanceColumn column)
{
    return int(column);
}

bool IsTeamCar(const RaceModel& model, const QString& number)
{
    // Commas are put around both the list and the number so that only whole numbers match: car 2
    // is not found in "12,24", as ",2," does not occur in ",12,24,". The list must have no blanks
    // around its commas.
    return (QLatin1Char(',') + model.TeamCars + QLatin1Char(','))
        .contains(QLatin1Char(',') + number + QLatin1Char(','));
}

// The lap figures of one driver of a car.
struct DriverLapFigures
{
    QString Driver;
    int Laps = 0;
    int Green = 0;
    int Timed = 0; // timed laps counted into the averages, at most the larger count
    int A = 0;     // the laps of the two averages
    int B = 0;
    // The sum of the lap times counted so far, in the unit of TLapTimes::LapTime.
    int64_t Sum = 0;
    double Fast = 0;
    double TopA = 0;
    double TopB = 0;
};

// The figures of every driver of a car from two walks of its laps in lap-time order: the laps and
// green laps of each driver, then the fastest lap and the averages of each driver's fastest laps.
std::vector<DriverLapFigures> CarDriverLapFigures(const TCompetitorInfo& car, double countA, double countB,
                                                  double divisor)
{
    std::vector<DriverLapFigures> figures;
    // The driver of each lap, found in the order the laps were run, where the driver changes only
    // at a stop: mostly one comparison a lap.
    std::vector<int> driverOfLap(size_t(car.LapTimes.size()), -1);
    // The index of the previous lap's driver in figures.
    int last = -1;
    for (qsizetype n = 0; n < car.LapTimes.size(); ++n) {
        const QString& name = car.LapTimes.at(n).DriverName;
        if (last < 0 || figures[size_t(last)].Driver != name) {
            const auto known = std::find_if(figures.cbegin(), figures.cend(),
                                            [&name](const DriverLapFigures& f) { return f.Driver == name; });
            // For a new driver the search ends at cend(), so this is the current size, which is
            // the index the entry gets when it is appended next. It has to be taken before
            // push_back, which may invalidate the iterators.
            last = int(known - figures.cbegin());
            if (known == figures.cend()) {
                figures.push_back({});
                figures.back().Driver = name;
            }
        }
        driverOfLap[size_t(n)] = last;
    }
    // The driver of a place of the lap-time order; -1 for a lap outside the car's laps.
    const auto driverAt = [&car, &driverOfLap](qsizetype place) {
        const int32_t n = car.LapsByTime.at(place);
        return n >= 0 && size_t(n) < driverOfLap.size() ? driverOfLap[size_t(n)] : -1;
    };
    // The first walk only counts. It must finish before the averages start, as a share such as 25%
    // needs the driver's final number of laps.
    for (qsizetype place = 0; place < car.LapsByTime.size(); ++place) {
        const int driver = driverAt(place);
        if (driver < 0)
            continue;
        DriverLapFigures& f = figures[size_t(driver)];
        ++f.Laps;
        // Any track status beginning with G counts as green.
        if (LapByTime(car, place).TrackStatus.startsWith(QLatin1Char('G')))
            ++f.Green;
    }
    for (DriverLapFigures& f : figures) {
        // With 20 laps, a setting of 0.25 gives 5 laps and a setting of 10 gives 10. The result
        // can be larger than the number of laps driven.
        f.A = LapsToCompare(countA, f.Laps);
        f.B = LapsToCompare(countB, f.Laps);
    }
    for (qsizetype place = 0; place < car.LapsByTime.size(); ++place) {
        const int driver = driverAt(place);
        if (driver < 0)
            continue;
        DriverLapFigures& f = figures[size_t(driver)];
        // Laps beyond the larger of the two counts are not needed. If both counts are 0, no lap is
        // taken and Timed stays 0, which makes Refresh leave the driver out.
        if (f.Timed >= std::max(f.A, f.B))
            continue;
        const TLapTimes& lap = LapByTime(car, place);
        // Laps without a usable time are passed over and do not use up a place in the averages.
        if (lap.LapTime <= 0 || lap.LapTime == UntimedLapTime)
            continue;
        ++f.Timed;
        f.Sum += lap.LapTime;
        // The laps come fastest first, so the first timed one is the driver's best.
        if (f.Timed == 1)
            f.Fast = double(f.Sum) / 1000.0 / divisor;
        // The running sum is turned into an average at the moment the count is reached. With A =
        // 2, B = 3, a divisor of 1 and laps of 60000, 61000 and 62000, Fast is 60.0, TopA 60.5 and
        // TopB 61.0. With fewer timed laps than the count, the average stays 0.
        if (f.Timed == f.A)
            f.TopA = double(f.Sum) / f.Timed / 1000.0 / divisor;
        if (f.Timed == f.B)
            f.TopB = double(f.Sum) / f.Timed / 1000.0 / divisor;
    }
    return figures;
}

} // namespace

int LapsToCompare(double count, int laps)
{
    // Exactly 1 is a share, meaning all laps: 1 with 40 laps gives 40.
    return RoundToInt(count > 1 ? count : count * laps);
}

QString LapsToCompareText(double count)
{
    // Uses the same limit as LapsToCompare, so 10 is shown as "10", 0.25 as "25%" and 1 as "100%".
    if (count > 1)
        return QString::number(RoundToInt64(count));
    return QString::number(count * 100, 'f', 0) + QLatin1Char('%');
}

QString TopLapsTitle(double count)
{
    return QStringLiteral("Top ") + LapsToCompareText(count);
}

std::optional<double> ReadLapsToCompare(const QString& answer)
{
    const QString text = answer.trimmed();
    bool ok = false;
    // A percent sign or a point marks the answer as a share; anything else must be a whole number.
    if (text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('.'))) {
        QString number = text;
        number.remove(QLatin1Char('%'));
        number = number.trimmed();
        double value = QLocale::system().toDouble(number, &ok);
        // The second try accepts a decimal point where the system's own format uses another sign.
        if (!ok)
            value = QLocale::c().toDouble(number, &ok);
        if (!ok)
            return std::nullopt;
        // A percentage is always one: "1%" is a hundredth of the laps, not all of them.
        const bool percent = text.contains(QLatin1Char('%'));
        // "25%", "25.0" and "0.25" all give 0.25: without a percent sign, only a value above 1 is
        // divided.
        return percent || value > 1 ? value / 100 : value;
    }
    // "10" means ten laps, but "1" gives 1, which LapsToCompare takes as all laps. "12,5" is no
    // whole number and gives no value.
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return double(value);
}

QString DriverRating(const IniFile* ratings, const QString& driver)
{
    // Without a ratings file or a driver name the rating is empty, which Refresh still passes to
    // ratingChecked.
    if (!ratings || driver.isEmpty())
        return {};
    return ratings->ReadString(QStringLiteral("Driver Classification"), driver, QString());
}

QStringList FillDriverCarList(const RaceModel& model, const DriverCarListOptions& options, bool& showAllNext)
{
    QStringList cars;
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    // The team's class can be compared only if it has both a name and a valid index. Otherwise
    // ExcludeOtherClasses adds no further cars.
    const bool teamClass = !team.ClassName.isEmpty() && team.ClassIndex >= 0;
    for (const TCompetitorInfo& car : model.ViewCompetitors()) {
        // Team cars, and selected cars if that option is on, are listed whatever the class
        // settings say. The other cars are considered only with ShowAll.
        if (IsTeamCar(model, car.Number) || (options.SelectedCars && car.Selected)) {
            cars.append(car.Number);
            continue;
        }
        if (!options.ShowAll)
            continue;
        if (options.ExcludeOtherClasses) {
            if (teamClass && car.ClassIndex == team.ClassIndex)
                cars.append(car.Number);
        } else if (!car.ClassName.isEmpty() && options.classChecked && options.classChecked(car.ClassName)) {
            cars.append(car.Number);
        }
    }
    // The flag is only ever set here, never cleared, so a list that has cars leaves the caller's
    // value as it was.
    if (cars.isEmpty())
        showAllNext = true;
    return cars;
}

QStringList ChangedDriverCars(const RaceModel& model, const ModelChangeSet& changes, const QStringList& cars)
{
    constexpr CarChanges kinds = CarChangeLaps | CarChangeCrossings | CarChangeEntry;
    // A change that applies to all cars returns the whole list without looking at single cars.
    if (changes.allCarChanges() & kinds)
        return cars;
    QStringList changed;
    for (const int32_t index : changes.changedCars()) {
        // Changes of other kinds are ignored, as are indexes past the end of the current
        // competitor list.
        if (!(changes.carChanges(index) & kinds) || index >= model.CompetitorList.size())
            continue;
        const QString& number = model.CompetitorList.at(index).Number;
        if (cars.contains(number) && !changed.contains(number))
            changed.append(number);
    }
    return changed;
}

QString DriverPerformanceColumnName(DriverPerformanceColumn column)
{
    return QString::fromLatin1(kDriverColumns[size_t(column)].name);
}

DriverPerformanceTable::DriverPerformanceTable(RaceModel& model, SessionDatabase& db, int tag)
    : model_(model), db_(db), tag_(tag)
{
}

DriverPerformanceTable::~DriverPerformanceTable() = default;

QString DriverPerformanceTable::TableBaseName(int tag)
{
    // The process id and the tag are both part of the name, so that two running programs, or two
    // reports of one program, ask for different tables.
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_DriverPerformance_") +
           QString::number(tag);
}

void DriverPerformanceTable::ensureTable()
{
    if (!table_) {
        // The name is chosen once and kept when the table is dropped, so a rebuilt table gets the
        // same name again.
        if (tableName_.isEmpty())
            tableName_ = ReportTable::FreeName(db_.Session, TableBaseName(tag_));
        table_ =
            std::make_unique<ReportTable>(db_.Session, DriverPerformanceSchema(tableName_), QStringLiteral("Driver"));
    }
    table_->ensure();
}

bool DriverPerformanceTable::OpenTable()
{
    // Noted before ensureTable creates the object, so true means that this call made it.
    const bool made = !table_;
    ensureTable();
    return made;
}

void DriverPerformanceTable::Drop()
{
    if (table_) {
        try {
            table_->drop();
        } catch (const SqlError& e) {
            // A failed drop is logged and goes no further. The table object is given up in either
            // case, and the next ensureTable makes a new one.
            qWarning("*** Error in the driver performance report: %s", qPrintable(e.text()));
        }
    }
    table_.reset();
}

void DriverPerformanceTable::Release()
{
    if (table_)
        table_->release();
}

QList<std::pair<QString, QString>> DriverPerformanceTable::DriversOf(const QStringList& cars)
{
    QList<std::pair<QString, QString>> pairs;
    QStringList numbers;
    // Empty and repeated numbers are left out, so each car takes one placeholder in the query.
    for (const QString& car : cars)
        if (!car.isEmpty() && !numbers.contains(car))
            numbers.append(car);
    // Returning here also avoids an empty IN () list.
    if (numbers.isEmpty())
        return pairs;
    // The text already holds the first placeholder and the loop adds the rest: three cars give "IN
    // (?, ?, ?)". DISTINCT reduces a driver's several stints in one car to one pair, while a
    // driver of two cars still gives two.
    QByteArray sql = "SELECT DISTINCT DriverName, Number FROM " + QuoteSqlName(db_.StintsTable->tableName()).toUtf8() +
                     " WHERE DriverName <> '' AND Number IN (?";
    for (qsizetype i = 1; i < numbers.size(); ++i)
        sql += ", ?";
    sql += ')';
    SqlStatement q = db_.Session.prepare(sql);
    // Parameters are numbered from 1, the result columns below from 0.
    for (qsizetype i = 0; i < numbers.size(); ++i)
        q.bindText(int(i + 1), numbers[i]);
    while (q.step())
        if (!q.isNull(0) && !q.isNull(1))
            pairs.append({q.text(0), q.text(1)});
    return pairs;
}

int DriverPerformanceTable::Refresh(const QStringList& cars, const DriverPerformanceOptions& options)
{
    if (!db_.StintsTable || !db_.Session.isOpen())
        return 0;
    ensureTable();
    table_->clearFilter();
    const QList<std::pair<QString, QString>> pairs = DriversOf(cars);
    if (pairs.isEmpty())
        return 0;
    // At least 1, since the lap times are divided by it.
    const double divisor = std::max(1, model_.CurrentSession.TimeDivisor);
    const ArrayOfCompetitors& view = model_.ViewCompetitors();
    // The batch is declared before the writer, so the writer is destroyed first when the function
    // ends.
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    // The figures of a car's drivers, worked out at its first driver listed.
    QHash<QString, std::vector<DriverLapFigures>> figuresByCar;
    int written = 0;
    for (const auto& [driver, number] : pairs) {
        const QString rating = DriverRating(options.Ratings, driver);
        const bool ratingShown = options.ratingChecked ? options.ratingChecked(rating) : true;
        // A driver is left out only if ShowAll and AllRatings are both off and the rating is not
        // checked. With no ratingChecked function every rating counts as checked.
        if (!options.ShowAll && !options.AllRatings && !ratingShown)
            continue;
        const int index = FindCompetitor(model_, number, false);
        if (index < 0 || index >= view.size())
            continue;
        const TCompetitorInfo& car = view.at(index);
        auto known = figuresByCar.find(number);
        if (known == figuresByCar.end())
            known = figuresByCar.insert(number, CarDriverLapFigures(car, options.CountA, options.CountB, divisor));
        const QString& name = driver; // a structured binding is not captured by every compiler
        const auto figures = std::find_if(known->cbegin(), known->cend(),
                                          [&name](const DriverLapFigures& f) { return f.Driver == name; });
        // A driver known from the stints may have no lap under that name, or no timed one. Nothing
        // is written then, and a row from an earlier refresh stays as it is.
        if (figures == known->cend() || figures->Timed == 0)
            continue;
        const int laps = figures->Laps;
        const int green = figures->Green;
        const double fast = figures->Fast;
        const double topA = figures->TopA;
        const double topB = figures->TopB;
        // Driver and car are looked up together, since the same driver can be listed for more than
        // one car.
        writer.start(table_->findRow({QStringLiteral("Driver"), QStringLiteral("Car")}, {driver, number}));
        writer.set(Col(DriverPerformanceColumn::Car), number);
        writer.set(Col(DriverPerformanceColumn::Driver), driver);
        writer.set(Col(DriverPerformanceColumn::Class), car.ClassName);
        writer.set(Col(DriverPerformanceColumn::Rating), rating);
        writer.set(Col(DriverPerformanceColumn::Laps), int64_t(laps));
        writer.set(Col(DriverPerformanceColumn::GL), int64_t(green));
        writer.set(Col(DriverPerformanceColumn::FastTime), fast);
        writer.set(Col(DriverPerformanceColumn::TopA), topA);
        writer.set(Col(DriverPerformanceColumn::TopB), topB);
        writer.post();
        ++written;
    }
    return written;
}

int DriverPerformanceTable::Rebuild(const QStringList& cars, const DriverPerformanceOptions& options)
{
    // The old table goes even when the session is closed or has no stints; the method then returns
    // 0 and leaves no table object behind.
    Drop();
    if (!db_.StintsTable || !db_.Session.isOpen())
        return 0;
    ensureTable();
    return Refresh(cars, options);
}
