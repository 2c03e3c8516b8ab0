/*
 * Turns the recorded crossing order of a lap into the cells of a lap chart. LapChartColumn makes
 * one lap's cells, each with a car number and marker bits. Text spells the markers as letters,
 * LapChartCellStyle shows them as colours, a frame and a top line, and LapChartCellDetails works
 * out the times and gaps behind one cell. A cell keeps only the number, so the later steps look
 * the car up in the model again.
 */
#include "reports/graphs/core/lapchartcells.h"

#include "model/competitorregistry.h"
#include "grids/core/gridcellstyle.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/timetext.h"

namespace {

// Only the first letter counts, in upper case, and at most one marker comes back, so a cell never
// carries two flags from here.
uint8_t FlagMarker(const QString& trackStatus)
{
    if (trackStatus.startsWith(QLatin1Char('Y')))
        return LapChartYellow;
    if (trackStatus.startsWith(QLatin1Char('R')))
        return LapChartRed;
    if (trackStatus.startsWith(QLatin1Char('K')) || trackStatus.startsWith(QLatin1Char('C')))
        return LapChartBlack;
    return 0;
}

// ExcludeOtherClasses wins over the checked classes. Without it, an unset CheckedClasses lists
// every car, whereas an empty one lists none.
bool Listed(const TCompetitorInfo& car, const LapChartFilter& filter)
{
    if (filter.ExcludeOtherClasses)
        return car.ClassName == filter.TeamClass;
    return !filter.CheckedClasses || filter.CheckedClasses->contains(car.ClassName);
}

} // namespace

// The letters follow the order of the table below: car 12 under yellow, in the pits and lapped
// reads 12YP-. A cell without a number gives an empty text whatever its markers.
QString LapChartCell::Text() const
{
    if (Number.isEmpty())
        return {};
    QString text = Number;
    const std::pair<uint8_t, char> shown[] = {
        {LapChartYellow, 'Y'}, {LapChartRed, 'R'}, {LapChartBlack, 'K'}, {LapChartPit, 'P'}, {LapChartLapped, '-'}};
    for (const auto& [marker, letter] : shown)
        if (Markers & marker)
            text += QLatin1Char(letter);
    return text;
}

std::vector<LapChartCell> LapChartColumn(RaceModel& model, int32_t lap, const LapChartFilter& filter)
{
    std::vector<LapChartCell> cells;
    if (lap < 0 || lap >= model.LapChartOrders.size())
        return cells;
    const QList<TLapInfo>& order = model.LapChartOrders.at(lap);
    const ArrayOfCompetitors& cars = model.CompetitorList;
    for (qsizetype i = 1; i < order.size(); ++i) {
        const TLapInfo& entry = order.at(i);
        const int index = FindCompetitor(model, entry.Number, false);
        if (index < 0 || index >= cars.size())
            continue;
        const TCompetitorInfo& car = cars.at(index);
        if (!Listed(car, filter))
            continue;
        // The cell is added before the lap is checked, so a car with no record of it leaves a
        // blank cell and the rows below keep their places. Unknown or unlisted cars, skipped
        // above, take up no row.
        LapChartCell& cell = cells.emplace_back();
        if (lap >= car.LapTimes.size())
            continue;
        const TLapTimes& record = car.LapTimes.at(lap);
        cell.Number = car.Number;
        cell.Markers = FlagMarker(entry.TrackStatus);
        if (record.Status != QLatin1String("T"))
            cell.Markers |= LapChartPit;
        // Lapped is judged against the class leader, not the overall one: a car on its lap 48 with
        // its class leader on lap 50 is marked.
        if (record.ClassLeaderLap > record.Lap)
            cell.Markers |= LapChartLapped;
    }
    return cells;
}

// Goes one past the Laps of the car in position 1, so 50 gives 51. Without a valid car there, the
// session's current lap is used.
int32_t LapChartLastLap(const RaceModel& model)
{
    if (model.MainOrder.size() > 1) {
        const int32_t leader = model.MainOrder.at(1).CompetitorIndex;
        if (leader >= 0 && leader < model.CompetitorList.size())
            return model.CompetitorList.at(leader).Laps + 1;
    }
    return model.CurrentSession.CurrentLap;
}

namespace {

// The added commas make only whole entries match: 1 is not found in 12,21. A space after a comma
// would prevent a match.
bool LapChartInList(const QString& list, const QString& number)
{
    return !list.isEmpty() && (QLatin1Char(',') + list + QLatin1Char(',')).contains(QLatin1Char(',') + number + QLatin1Char(','));
}

} // namespace

// The background is settled in rising precedence: row shading, flag, class colour, then
// highlighted car, team car or team cars. The text colour has to come last, as it is fitted to the
// final background.
LapChartStyle LapChartCellStyle(RaceModel& model, const LapChartCell& cell, int row, const LapChartLook& look)
{
    constexpr uint32_t yellow = RgbColour(255, 255, 0);
    LapChartStyle shown;
    GridCellStyle& style = shown.Cell;
    style.Placement = CellPlacement::Right;
    style.Text = cell.Number;
    // With RowsToShade at 3, rows 0 to 2 get the window colour and rows 3 to 5 the shade. The
    // lower limit of 1 prevents a division by zero.
    uint32_t background = (row / std::max(1, look.RowsToShade)) % 2 == 1 ? look.ShadeColour : look.WindowColour;
    if (cell.Markers & LapChartYellow)
        background = yellow;
    else if (cell.Markers & LapChartBlack)
        background = 0;
    else if (cell.Markers & LapChartRed)
        background = RgbColour(255, 0, 0);
    style.Bold = LapChartInList(look.TeamCars, cell.Number);
    const int index = cell.Number.isEmpty() ? -1 : FindCompetitor(model, cell.Number, false);
    const TCompetitorInfo* car = index >= 0 && index < model.CompetitorList.size()
                                     ? &std::as_const(model.CompetitorList).at(index)
                                     : nullptr;
    if (look.UseClassColors && car)
        background = static_cast<uint32_t>(ClassColour(model, car->ClassName));
    uint32_t text = 0;
    if (look.CarColors && car && static_cast<uint32_t>(car->CarColor) != look.DefaultCarColour)
        text = static_cast<uint32_t>(car->CarColor);
    const bool flagged = (cell.Markers & LapChartYellow) != 0;
    if (!cell.Number.isEmpty() && cell.Number == look.HighlightCar)
        background = flagged ? BrightenColour(look.HighlightColour, 25) : look.HighlightColour;
    else if (!cell.Number.isEmpty() && cell.Number == look.TeamCar)
        background = flagged ? DarkenColour(yellow, 50) : look.TeamCarColour;
    else if (look.HighlightTeamCars && LapChartInList(look.TeamCars, cell.Number))
        background = flagged ? BrightenColour(look.HighlightColour, 25) : look.HighlightColour;
    style.Background = static_cast<int32_t>(background);
    style.TextColour = static_cast<int32_t>(ContrastColour(background, text));
    if (cell.Markers & LapChartPit)
        style.Frame = static_cast<int32_t>(look.PitColour);
    shown.TopLine = (cell.Markers & LapChartLapped) != 0;
    return shown;
}

std::optional<LapChartDetails> LapChartCellDetails(RaceModel& model, int32_t lap, const LapChartCell& cell,
                                                   const LapChartCell& above)
{
    const TCompetitorInfo* car = nullptr;
    if (const int index = cell.Number.isEmpty() ? -1 : FindCompetitor(model, cell.Number, false);
        index >= 0 && index < model.CompetitorList.size())
        car = &std::as_const(model.CompetitorList).at(index);
    if (!car || lap < 0 || lap >= car->LapTimes.size())
        return std::nullopt;
    const TSessionInfo& session = model.CurrentSession;
    // Times are in milliseconds times the divisor: with a TimeDivisor of 10, 953450 units are
    // 95.345 s.
    const double divisor = 1000.0 * std::max(1, session.TimeDivisor);
    const auto seconds = [&](int64_t units) { return FormatSeconds(double(units) / divisor, true, session.TimeDigits); };
    const TLapTimes& record = car->LapTimes.at(lap);
    LapChartDetails details;
    details.Number = car->Number;
    details.Driver = record.DriverName;
    details.Lap = QString::number(lap);
    details.LapTime = seconds(record.LapTime);
    details.ElapsedTime = seconds(record.ElapsedTime);
    if (lap < model.LapChartOrders.size() && model.LapChartOrders.at(lap).size() > 1) {
        // Entry 1 is the first car of the whole order, so this leader may belong to a class that
        // the chart leaves out.
        const TLapInfo& leader = model.LapChartOrders.at(lap).at(1);
        details.Leader = leader.Number;
        details.BehindLeader = seconds(record.ElapsedTime - leader.ElapsedTime);
    }
    // The car in front is the one shown a row above, whatever the class filter leaves out.
    if (const int front = above.Number.isEmpty() ? -1 : FindCompetitor(model, above.Number, false);
        front >= 0 && front < model.CompetitorList.size()) {
        const TCompetitorInfo& other = std::as_const(model.CompetitorList).at(front);
        if (lap < other.LapTimes.size()) {
            details.CarInFront = other.Number;
            // Positive when this car ended the lap later than the one above: 4812.5 s against 4810
            // s gives 2.5 s.
            details.GapBehind = seconds(record.ElapsedTime - other.LapTimes.at(lap).ElapsedTime);
        }
    }
    return details;
}
