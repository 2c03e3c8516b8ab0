/*
 * Turns session state into what the static map paints and writes: colour values, temperature text,
 * and the laps and caption of Compare 2 Laps. ChooseCompareLaps resolves each side in two steps,
 * first the car to an index, then the lap text to a record of that competitor, and yields a pair
 * only when both sides succeed. CompareLapsCaption takes finished records and looks up no car or
 * lap itself.
 */
#include "trackmap/staticmaprules.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/gaptext.h"

#include <algorithm>

// Only the first character of the status counts. The last flag matters just for K and W, where one
// starting with Y keeps the caution colour.
uint32_t OutlineColour(const QString& trackStatus, const QString& lastFlag, bool trackFlag, const MapColours& colours)
{
    // front() must not be called on an empty string.
    if (trackStatus.isEmpty())
        return colours.TrackColor;
    switch (trackStatus.front().unicode()) {
    case u'C':
        return trackFlag ? kMapBlue : colours.TrackColor;
    case u'G':
        if (!trackFlag)
            return colours.TrackColor;
        return ColourLightness(colours.BGColor) < 50 ? kMapLime : kMapGreen;
    case u'K':
    case u'W':
        return lastFlag.startsWith(u'Y') ? colours.Caution : colours.TrackColor;
    case u'R':
        return kMapRed;
    case u'Y':
        return colours.Caution;
    default:
        return colours.TrackColor;
    }
}

uint32_t PitLaneColour(char16_t pitState, const MapColours& colours)
{
    switch (pitState) {
    case u'C':
        return kMapRed;
    case u'M':
    case u'P':
        return colours.Caution;
    default:
        return colours.PitColor;
    }
}

QString TemperatureText(double celsius, bool metric)
{
    const double value = metric ? celsius : celsius * 9 / 5 + 32;
    return FormatFixedPoint(value, 4, 1) + (metric ? QStringLiteral("°C") : QStringLiteral("°F"));
}

namespace {

// The competitor a side of Compare 2 Laps names, -1 none.
int CompareCar(RaceModel& model, const QString& car)
{
    // The leader is entry 1, so an order holding only entry 0 has none, and the text goes through
    // the ordinary lookup.
    if ((car == u"P1" || car == u"X") && model.MainOrder.size() > 1)
        return model.MainOrder[1].CompetitorIndex;
    return FindCompetitor(model, car, false);
}

std::optional<TLapTimes> CompareLap(const RaceModel& model, const TCompetitorInfo& competitor, const QString& car,
                                    const QString& lap)
{
    if (lap == u"BL")
        return competitor.BestLap;
    if (lap == u"OPT")
        return car == u"X" ? model.SessionBestSections : competitor.BestSections;
    if (lap == u"RL")
        return competitor.BestRollingLap;
    bool ok = false;
    const int number = lap.toInt(&ok);
    // The number indexes LapTimes directly: with a size of 12, laps 1 to 11 are accepted, while 0,
    // 12 and non-numeric text yield no lap.
    if (!ok || number < 1 || number >= competitor.LapTimes.size())
        return std::nullopt;
    return competitor.LapTimes[number];
}

} // namespace

std::optional<std::pair<TLapTimes, TLapTimes>> ChooseCompareLaps(RaceModel& model, const CompareLapChoice& first,
                                                                 const CompareLapChoice& second)
{
    const int index1 = CompareCar(model, first.Car);
    const int index2 = CompareCar(model, second.Car);
    const qsizetype count = model.CompetitorList.size();
    if (first.Lap.isEmpty() || second.Lap.isEmpty() || index1 < 0 || index2 < 0 || index1 >= count || index2 >= count)
        return std::nullopt;
    const ArrayOfCompetitors& view = model.ViewCompetitors();
    // The check above used CompetitorList, but the laps are read from the view's list, so its size
    // needs its own check.
    if (index1 >= view.size() || index2 >= view.size())
        return std::nullopt;
    std::optional<TLapTimes> lap1 = CompareLap(model, view[index1], first.Car, first.Lap);
    std::optional<TLapTimes> lap2 = CompareLap(model, view[index2], second.Car, second.Lap);
    if (!lap1 || !lap2)
        return std::nullopt;
    return std::make_pair(std::move(*lap1), std::move(*lap2));
}

QString CompareLapsCaption(const RaceModel& model, bool docked, const CompareLapChoice& first, const TLapTimes& lap1,
                           const CompareLapChoice& second, const TLapTimes& lap2)
{
    if (docked)
        return QStringLiteral("Compare Map");
    const TSessionInfo& session = model.ViewSession;
    // A divisor of 0 counts as 1. With divisor 10 a LapTime of 834560 becomes 83.456.
    const int divisor = std::max(session.TimeDivisor, 1);
    auto time = [&](const TLapTimes& lap) {
        return FormatFixedPoint(double(lap.LapTime) / 1000.0 / divisor, 6, session.TimeDigits);
    };
    // The lap number comes from the record, so a choice of BL shows as a number.
    return QStringLiteral("Compare 2 Laps: Car #") + first.Car + QStringLiteral(" Lap ") + QString::number(lap1.Lap) +
           QStringLiteral(" (") + time(lap1) + QStringLiteral(") vs. Car #") + second.Car + QStringLiteral(" Lap ") +
           QString::number(lap2.Lap) + QStringLiteral(" (") + time(lap2) + QStringLiteral(")");
}
