/*
 * Works out the yellow bands and the position marker from the race model and the menu's checks.
 * LapStatusBackdrop asks YellowBandsWanted first, then takes TimeBands on a time axis or LapBands
 * on the lap axis; the marker has its own conditions and can appear without bands. Running orders
 * are read from index 1 on, so an order of size 1 or less counts as having no cars.
 */
#include "reports/graphs/core/chartbands.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/graphs/core/chartmenu.h"
#include "reports/graphs/core/graphstate.h"
#include "shared/rounding.h"

namespace {

bool BandsInRace(const RaceModel& model)
{
    return model.CurrentSession.RunType.toUpper() == QLatin1String("R");
}

bool YellowBandsWanted(const RaceModel& model, const ChartMenu& menu)
{
    if (!menu.Shown(QStringLiteral("mnuLapStatus")) || !menu.On(QStringLiteral("mnuLapStatus")) || !BandsInRace(model))
        return false;
    // Gap analysis settles the matter: the sorting, tow and "mnuvsLSP" items below count only
    // without it.
    if (menu.On(QStringLiteral("mnuGapAnalysis")))
        return true;
    return !menu.On(QStringLiteral("mnuSortByLapTimes")) && !menu.On(QStringLiteral("mnuExcludeTow")) &&
           !(menu.Shown(QStringLiteral("mnuvsLSP")) && menu.On(QStringLiteral("mnuvsLSP")));
}

// The team car in the viewed list, or none.
const TCompetitorInfo* BandTeamCar(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // An index outside the list gives null, and the callers then fall back to the running order or
    // the viewed session.
    return model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size() ? &cars.at(model.TeamCarIndex) : nullptr;
}

// The time-axis bands: lap i spans the leader's moments of laps i-1 and i+1.
void TimeBands(const RaceModel& model, bool timeOfDay, std::vector<ChartBand>& out)
{
    const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
    const qsizetype count = orders.size();
    const double unitsPerDay = double(UnitsPerDay(model.CurrentSession));
    const int64_t start = timeOfDay ? int64_t(model.CurrentSession.StartTimeOfDay) : 0;
    // Entry 1 is the lap's leader. The start time is added only for the time of day axis; callers
    // must have checked that the entry exists.
    const auto at = [&](qsizetype lap) { return double(orders.at(lap).at(1).ElapsedTime + start) / unitsPerDay; };
    // The first and last orders get no band of their own, as each band needs a neighbour on both
    // sides. A yellow lap 5 runs from the leader's time at lap 4 to that at lap 6, so bands of
    // successive yellow laps overlap. Fewer than three orders give none.
    for (qsizetype i = 1; i <= count - 2; ++i) {
        const qsizetype a = std::max<qsizetype>(i - 1, 0);
        const qsizetype b = std::min<qsizetype>(i + 1, count - 1);
        if (orders.at(a).size() <= 1 || orders.at(b).size() <= 1)
            continue;
        if (orders.at(i).size() > 1 && orders.at(i).at(1).TrackStatus == QLatin1String("Y"))
            out.push_back({at(a), at(b)});
    }
}

// Whether lap `lap` ran under caution for the lap axis.
bool LapIsYellow(RaceModel& model, const TCompetitorInfo* team, int lap, bool last)
{
    const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
    const bool ordered = lap < orders.size() && orders.at(lap).size() > 1;
    if (team) {
        // The team car's own status wins whenever it has one; an empty status falls through to the
        // running order.
        if (lap < team->LapTimes.size() && !team->LapTimes.at(lap).TrackStatus.isEmpty())
            return team->LapTimes.at(lap).TrackStatus.startsWith(QLatin1Char('Y'));
        if (!ordered)
            return false;
        // The first car of the team car's class in the lap's order, else its last car.
        const QList<TLapInfo>& order = orders.at(lap);
        const TLapInfo* chosen = &order.last();
        // The last entry is left out of the search because `chosen` already points at it. A number
        // that FindCompetitor does not know gives a negative index and is passed over.
        for (qsizetype k = 1; k < order.size() - 1; ++k) {
            const int index = FindCompetitor(model, order.at(k).Number, false);
            if (index >= 0 && model.CompetitorList.at(index).ClassIndex == team->ClassIndex) {
                chosen = &order.at(k);
                break;
            }
        }
        return chosen->TrackStatus.startsWith(QLatin1Char('Y'));
    }
    if (!ordered)
        return false;
    const QString& status = orders.at(lap).at(1).TrackStatus;
    // The axis' last lap takes a status that merely begins with "Y"; earlier laps need exactly
    // "Y".
    return last ? status.startsWith(QLatin1Char('Y')) : status == QLatin1String("Y");
}

void LapBands(RaceModel& model, double axisMin, double axisMax, std::vector<ChartBand>& out)
{
    const TCompetitorInfo* team = BandTeamCar(model);
    const int first = RoundToInt(axisMin);
    const int last = RoundToInt(axisMax);
    // On an axis of 0..20, yellow laps 1, 7 and 20 give the bands 1..2, 6..8 and 19..20: the last
    // lap must not reach past the axis, and earlier bands do not start before lap 1.
    for (int lap = std::max(first, 1); lap <= last; ++lap) {
        if (!LapIsYellow(model, team, lap, lap == last))
            continue;
        if (lap == last)
            out.push_back({double(lap - 1), double(lap)});
        else
            out.push_back({double(std::max(lap - 1, 1)), double(lap + 1)});
    }
}

std::optional<double> MarkerPosition(const RaceModel& model, const ChartMenu& menu)
{
    // Team car times are in the session's own units, hence this divisor; the viewed session's are
    // milliseconds and seconds and have fixed ones. Either way the result is a fraction of a day.
    const double unitsPerDay = double(UnitsPerDay(model.CurrentSession));
    const bool timeOfDay = menu.On(QStringLiteral("mnuvsTimeOfDay"));
    const bool elapsed = menu.On(QStringLiteral("mnuvsElapsedTime"));
    if (const TCompetitorInfo* team = BandTeamCar(model)) {
        if (timeOfDay)
            return double(team->TimeOfDay) / unitsPerDay;
        if (elapsed)
            return double(team->ElapsedTime) / unitsPerDay;
        return double(team->Laps);
    }
    const TSessionInfo& view = model.ViewSession;
    if (timeOfDay)
        return double(view.TimeOfDayMs) / 86400000.0;
    if (elapsed)
        return view.ElapsedSeconds / 86400.0;
    return double(view.CurrentLap - 1);
}

} // namespace

ChartBackdrop LapStatusBackdrop(RaceModel& model, const ChartMenu& menu, const GraphWindowState& state, double axisMin,
                                double axisMax)
{
    ChartBackdrop backdrop;
    if (YellowBandsWanted(model, menu)) {
        if (menu.On(QStringLiteral("mnuvsTimeOfDay")))
            TimeBands(model, true, backdrop.Yellow);
        else if (menu.On(QStringLiteral("mnuvsElapsedTime")))
            TimeBands(model, false, backdrop.Yellow);
        else
            LapBands(model, axisMin, axisMax, backdrop.Yellow);
    }
    // Extrapolation needs both a lap count above 0 and the menu item, and the marker is drawn for
    // gap charts only.
    if (state.ExtrapolateLaps > 0 && BandsInRace(model) && menu.On(QStringLiteral("mnuExtrapolateLaps")) &&
        menu.On(QStringLiteral("mnuGapAnalysis")))
        backdrop.Marker = MarkerPosition(model, menu);
    return backdrop;
}
