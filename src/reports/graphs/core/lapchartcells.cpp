#include "reports/graphs/core/lapchartcells.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"

namespace {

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

bool Listed(const TCompetitorInfo& car, const LapChartFilter& filter)
{
    if (filter.ExcludeOtherClasses)
        return car.ClassName == filter.TeamClass;
    return !filter.CheckedClasses || filter.CheckedClasses->contains(car.ClassName);
}

} // namespace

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
        LapChartCell& cell = cells.emplace_back();
        if (lap >= car.LapTimes.size())
            continue;
        const TLapTimes& record = car.LapTimes.at(lap);
        cell.Number = car.Number;
        cell.Markers = FlagMarker(entry.TrackStatus);
        if (record.Status != QLatin1String("T"))
            cell.Markers |= LapChartPit;
        if (record.ClassLeaderLap > record.Lap)
            cell.Markers |= LapChartLapped;
    }
    return cells;
}

int32_t LapChartLastLap(const RaceModel& model)
{
    if (model.MainOrder.size() > 1) {
        const int32_t leader = model.MainOrder.at(1).CompetitorIndex;
        if (leader >= 0 && leader < model.CompetitorList.size())
            return model.CompetitorList.at(leader).Laps + 1;
    }
    return model.CurrentSession.CurrentLap;
}
