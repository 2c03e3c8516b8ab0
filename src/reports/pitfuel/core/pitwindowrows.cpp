#include "reports/pitfuel/core/pitwindowrows.h"

#include "model/classpositions.h"
#include "model/fueleconomyfile.h"
#include "model/fuelmodel.h"
#include "model/fuelunits.h"
#include "model/pitplan.h"
#include "model/pitstoptimes.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

// Fuel windows drawn after the first, at most, for one car: a damaged laps-to-go cannot make a
// bar list of millions.
constexpr int kMaxLaterWindows = 1000;
// Stop columns the planned stop count may add, at most.
constexpr int64_t kMaxFloorColumns = 512;

bool StartsWithAny(const QString& text, QLatin1StringView letters)
{
    return !text.isEmpty() && letters.contains(text.at(0));
}

// "P", or "A" / "W" when the text begins with that letter.
QString TireLetter(const QString& tire)
{
    if (tire.startsWith(QLatin1Char('A')))
        return QStringLiteral("A");
    if (tire.startsWith(QLatin1Char('W')))
        return QStringLiteral("W");
    return QStringLiteral("P");
}

// The tyre of the stint that ended at the stop on `pitLap`: that of the lap before the stop, or
// of the stop's own lap when the lap before has none; empty for a stop before lap 1.
QString StintTire(const TCompetitorInfo& car, int32_t pitLap)
{
    if (pitLap < 1)
        return QString();
    const QList<TLapTimes>& laps = car.LapTimes;
    QString tire = pitLap - 1 < laps.size() ? laps.at(pitLap - 1).Tire : QString();
    if (tire.isEmpty() && pitLap < laps.size())
        tire = laps.at(pitLap).Tire;
    return TireLetter(tire);
}

double FuelUsedOn(const TCompetitorInfo& car, int64_t lap)
{
    return lap >= 0 && lap < car.LapTimes.size() ? car.LapTimes.at(lap).FuelUsed : 0.0;
}

// The last entry of the plan not above `lap`, searched from the end; -1 when none.
qsizetype PlannedAtOrBefore(const QList<int32_t>& plan, int64_t lap)
{
    for (qsizetype i = plan.size() - 1; i >= 0; --i)
        if (plan.at(i) <= lap)
            return i;
    return -1;
}

bool MayShowFuelWindow(const TCompetitorInfo& car)
{
    return IsAsciiText(car.Status, "Active") || car.Status.toUpper() == QLatin1String("IN PIT");
}

} // namespace

bool InTeamCarList(const QString& teamCars, const QString& number)
{
    return (QLatin1Char(',') + teamCars + QLatin1Char(',')).contains(QLatin1Char(',') + number + QLatin1Char(','));
}

int64_t LapsPerTank(double capacity, double greenEconomy, double trackLength)
{
    if (!(capacity > 0) || !(greenEconomy > 0) || !(trackLength > 0))
        return 0;
    const double laps = capacity * greenEconomy / trackLength;
    return std::isfinite(laps) ? TruncToInt64(laps) : 0;
}

QString PitWindowTitle(int column)
{
    static const char* const kFixed[] = {"", "Nr", "Name", "Total", "Fuel", "Next(#Rq)", "Stop N", "Pit Time"};
    if (column < 0)
        return QString();
    if (column < 8)
        return QString::fromLatin1(kFixed[column]);
    if (column % 2 == 1)
        return QStringLiteral("Pit Time");
    return QStringLiteral("Stop -") + QString::number((column - 6) / 2);
}

PitWindowGrid::PitWindowGrid()
{
    ensureRows(StartRows);
}

QString PitWindowGrid::Cell(int row, int column) const
{
    if (row < 1 || row > rows_.size() || column < 0 || column >= columns_)
        return QString();
    return rows_.at(row - 1).value(column);
}

QString PitWindowGrid::NumberOf(int row) const
{
    return Cell(row, 1).trimmed();
}

void PitWindowGrid::Reset()
{
    rows_.resize(1);
    clearRow(1);
}

void PitWindowGrid::setCell(int row, int column, const QString& text)
{
    ensureRows(row);
    ensureColumns(column + 1);
    rows_[row - 1][column] = text;
}

void PitWindowGrid::ensureColumns(int count)
{
    if (count <= columns_)
        return;
    columns_ = count;
    for (QStringList& row : rows_)
        row.resize(columns_);
}

void PitWindowGrid::ensureRows(int count)
{
    while (rows_.size() < count)
        rows_.append(QStringList(columns_, QString()));
}

void PitWindowGrid::clearRow(int row)
{
    for (QString& cell : rows_[row - 1])
        cell.clear();
}

PitWindowRefresh PitWindowGrid::Refresh(RaceModel& model, PitWindowOptions& options, const PitWindowSettings& settings)
{
    PitWindowRefresh result;
    if (updating_)
        return result;
    updating_ = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{updating_};

    const TSessionInfo& session = model.ViewSession;
    if (!(session.TrackLength > 0))
        return result;
    result.Ran = true;

    ArrayOfCompetitors& cars = model.ViewCompetitors();
    // Column floor: room for the first car's planned stop count.
    if (session.TotalLaps > 0 && !cars.isEmpty()) {
        const TCompetitorInfo& first = cars.constFirst();
        if (first.FuelCapacity > 0 && first.GreenEconomy > 0) {
            const double stops = double(session.TotalLaps + session.PaceLaps) /
                                 (first.FuelCapacity / (session.TrackLength / first.GreenEconomy));
            if (std::isfinite(stops))
                ensureColumns(int(std::clamp<int64_t>(TruncToInt64(stops), 0, kMaxFloorColumns)));
        }
    }

    std::optional<FuelEconomyFile> fuelFile; // read once for this refresh, at the first car needing it
    const TArrayOfScoreboard& order = model.ViewOrder();
    const bool manyClasses = ViewClassTable(model).size() >= 2;
    const QString& teamClass = model.ReferenceCompetitor.ClassName;
    int row = 0;
    for (qsizetype place = 1; place < order.size(); ++place) {
        const int32_t index = order.at(place).CompetitorIndex;
        if (index < 0 || index >= cars.size())
            continue;
        TCompetitorInfo& car = cars[index];
        const bool wanted = options.ShowAllCars || car.Selected || InTeamCarList(model.TeamCars, car.Number);
        if (!wanted)
            continue;
        if (options.ExcludeOtherClasses && !teamClass.isEmpty() && car.ClassName != teamClass)
            continue;
        if (manyClasses && options.classShown && !options.classShown(car.ClassName))
            continue;
        ++row;
        ensureRows(row);
        if (car.Number.startsWith(QLatin1Char('P')) || car.Position != place) {
            clearRow(row);
            continue;
        }
        if (car.GreenEconomy == 0)
            ApplyFuelEconomy(model, car, fuelFile);
        fillCar(model, car, row, int(place), options, settings, result.Bars);
    }
    result.ShownRows = row;
    // The rows below the cars shown are emptied: a car no longer shown, or a previous session's
    // field, is not listed under them.
    for (int r = row + 1; r <= rows_.size(); ++r)
        clearRow(r);
    if (row == 0) {
        options.ShowAllCars = true;
        result.CheckedShowAll = true;
    }
    return result;
}

void PitWindowGrid::fillCar(RaceModel& model, TCompetitorInfo& car, int row, int place, const PitWindowOptions& options,
                            const PitWindowSettings& settings, QList<PitWindowBar>& bars)
{
    const TSessionInfo& session = model.ViewSession;
    const double trackLength = session.TrackLength;
    const int32_t divisor = SessionTimeDivisor(session);
    const int digits = std::max(0, std::min(settings.PitStopDigits, session.TimeDigits));
    auto bar = [&](int32_t start, int32_t end, int32_t current, bool refuel, int32_t length, const QString& tire) {
        bars.append(PitWindowBar{row, car.Number, start, end, current, refuel, length, tire});
    };

    // The car's last lap for the chart.
    int64_t maxLaps = 0;
    if (options.IndividualMaxLaps && car.Laps > 0)
        maxLaps = int64_t{car.LapsToGo} + car.Laps;
    else if (session.TotalLaps >= 1)
        maxLaps = session.TotalLaps;
    else
        maxLaps = int64_t{session.CurrentLap} + session.ProjectedLaps - 1;

    setCell(row, 0, QString::number(place));
    setCell(row, 1, car.Number);
    const QString lastName = car.LastName.trimmed();
    setCell(row, 2,
            options.FullName || lastName.isEmpty() ? (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed()
                                                   : car.LastName);

    // The stops, newest first from column 6.
    const QList<TSectionTimes>& stops = car.PitLaneTimes;
    const int n = int(std::min<qsizetype>(stops.size(), 100000));
    int64_t total = 0;
    for (int s = 0; s < n; ++s) {
        const TSectionTimes& stop = stops.at(s);
        if (stop.Lap > car.Laps)
            continue;
        if (stop.SectionTime <= PitInElapsed(stop, session))
            total += stop.SectionTime;
        const int32_t previous = s > 0 ? stops.at(s - 1).Lap : 0;
        const int32_t length = stop.Lap - previous;
        if (options.DrawAllPitStops)
            bar(previous, -1, -1, FuelUsedOn(car, stop.Lap) == 0, length, StintTire(car, stop.Lap));
        const int column = (n - s) * 2 + 4;
        setCell(row, column,
                options.IncludeStintLength ? QStringLiteral("%1(%2)").arg(stop.Lap).arg(length)
                                           : QString::number(stop.Lap));
        setCell(row, column + 1, GapTimeText(stop.SectionTime, divisor, digits, model.ShowMinutes));
    }
    for (int column = n * 2 + 6; column < columns_; ++column)
        rows_[row - 1][column].clear();

    // The running clock of a car in the pit lane.
    if (IsAsciiText(car.Status, "In Pit") && StartsWithAny(session.TrackStatus, QLatin1StringView("GRY")) &&
        (car.TrackStatus.isEmpty() || StartsWithAny(car.TrackStatus, QLatin1StringView("GRY"))) && n > 0 &&
        stops.at(n - 1).EntryTime > 0) {
        const int64_t pitIn = PitInElapsed(stops.at(n - 1), session);
        const double t = session.ElapsedSeconds - double(pitIn / 1000) / divisor;
        if (t > 0) {
            setCell(row, 6, QString::number(car.Laps));
            setCell(row, 7, FormatSeconds(t, true, 0));
        }
    }

    if (IsAsciiText(session.RunType, "R")) {
        // A stint that began before the first lap the program received (a race joined in
        // progress) has no known fuel: no fuel in the car and no fuel window until the next stop.
        const bool fuelKnown = FuelStintKnown(car);
        const bool inList = car.Laps < car.LapTimes.size();
        const double capacity = car.FuelCapacity;
        const double green = car.GreenEconomy;
        const double x = FuelUsedOn(car, car.Laps);
        const double y = FuelUsedOn(car, int64_t{car.Laps} - 1);
        const bool fromThisLap = x > 0 || car.Laps == car.LastPitLap || car.Laps == 0;
        const double used = fromThisLap ? x : y;
        if (fuelKnown && inList && capacity > 0 && green > 0) {
            const double inCar = capacity - used;
            // A car that has used more than its tank holds has run dry: it is flagged, not given
            // a negative tank.
            if (inCar < 0)
                setCell(row, 4, QStringLiteral("Empty"));
            else
                setCell(row, 4,
                        session.Metric ? FormatFixedPoint(inCar * LitresPerUsGallon, 3, 1) + QStringLiteral(" L")
                                       : FormatFixedPoint(inCar, 3, 1) + QStringLiteral(" g"));
        } else {
            setCell(row, 4, QString());
        }

        // The lap by which the fuel runs out.
        int64_t next = car.Laps;
        if (!fuelKnown) {
            car.PitWindowLaps = 0;
        } else if (green > 0 && inList) {
            if (capacity - x < 0)
                next = int64_t{car.Laps} + 1;
            else
                next = car.Laps + TruncToInt64((capacity - used) * green / trackLength);
            car.PitWindowLaps = ClampToInt32(next);
        } else {
            next = car.Laps + LapsPerTank(capacity, green, trackLength);
        }

        // A fuel window ending on `end` from the planned stop before it (none while the car is
        // neither running nor in the pit lane), or from lap 1 when no stop is planned before it.
        const QList<int32_t>& plan = car.PlannedPitLaps;
        auto window = [&](int64_t end, int32_t current) {
            const qsizetype found = PlannedAtOrBefore(plan, end);
            if (found < 0)
                bar(1, ClampToInt32(end), current, true, 0, QString());
            else if (MayShowFuelWindow(car))
                bar(plan.at(found), ClampToInt32(end), -1, true, 0, QString());
            return found;
        };
        const bool windowShown = fuelKnown && next < maxLaps;
        qsizetype remaining = 0;
        if (windowShown) {
            const qsizetype found = window(next, -1);
            remaining = found < 0 ? plan.size() + 1 : plan.size() - found;
        }
        if (options.IncludeStintLength && StartsWithAny(session.TrackStatus, QLatin1StringView("CK")))
            setCell(row, 5, QStringLiteral("%1 (%2)").arg(car.Laps).arg(car.Laps - car.LastPitLap));
        else if (windowShown)
            setCell(row, 5, QStringLiteral("%1 (%2)").arg(next).arg(remaining));
        else
            setCell(row, 5, QString());

        // Later fuel windows, a tank apart; a tank lasting less than a lap has none.
        next += LapsPerTank(model.DefaultFuelCapacity, green, trackLength);
        if (car.PlannedPitLaps.isEmpty())
            PlanCarPitLaps(model, car);
        const int64_t tank = LapsPerTank(capacity, green, trackLength);
        if (fuelKnown && !car.PlannedPitLaps.isEmpty() && tank >= 1) {
            for (int drawn = 0; next < maxLaps && drawn < kMaxLaterWindows; ++drawn) {
                window(next, ClampToInt32(int64_t{car.Laps} + 1));
                next += tank;
            }
        }

        setCell(row, 3, FormatSeconds(double(total) / 1000.0 / divisor, true, digits));
    }

    // The running stint and the position marker.
    if (IsAsciiText(car.Status, "IN PIT"))
        bar(0, 0, 0, true, 0, QString());
    else
        bar(ClampToInt32(car.LastPitLap), -1, car.CurrentLapIndex, false, ClampToInt32(car.Laps - car.LastPitLap),
            TireLetter(car.Tire));
}
