// Results grid renderers of the entry: team, sponsor, the make and engine (pictures when an image
// file exists), the driver identifier, the current driver's licence and fast lap, and the laps
// driven on each kind of tyre.

#include "grids/core/entrantpictures.h"
#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/competitorregistry.h"
#include "model/drivercategory.h"
#include "model/lapsbytime.h"
#include "shared/texttokens.h"

#include <algorithm>

namespace {

QString TrimmedEntrantText(const QString& text)
{
    return TrimBlanks(text).toString();
}

// The make or engine as a picture when its image file exists and decodes; else its trimmed text.
void WriteEntrantPictureCell(const ResultCell& cell, const QString& text)
{
    const QString path = EntrantPicturePath(text);
    if (EntrantPicture(path))
        cell.WritePicture(path);
    else
        cell.Write(TrimmedEntrantText(text));
}

// The driver identifier; the feed's second extra entry field goes before it when it differs.
QString EntrantDriverIdText(const TCompetitorInfo& c)
{
    const QString id = QString::number(c.DriverIndex);
    if (c.AdditionalFields.size() >= 2 && c.AdditionalFields.at(1) != id)
        return c.AdditionalFields.at(1) + QLatin1Char('/') + id;
    return id;
}

// A fast lap: its lap number and time (0: none).
struct EntrantDriverFastLap
{
    int32_t Lap = 0;
    int64_t Time = 0;
    bool OfDriver = false; // the current driver's own, else the car's
};

// The fast lap of the driver now in the car when the car knows its drivers, else the car's. The
// driver's entry is looked up on a copy of the car, so a driver missing from the list is added to
// the copy only. Its fast lap is the car's fastest timed lap that the driver drove.
EntrantDriverFastLap EntrantCurrentDriverFastLap(const TCompetitorInfo& c)
{
    if (c.Drivers.isEmpty() || c.DriverName.isEmpty())
        return {c.FastLap, c.FastTime, false};
    TCompetitorInfo copy = c;
    const QString driver = copy.Drivers.at(FindTeamDriver(c.DriverName, copy)).FullName;
    EntrantDriverFastLap fast{0, 0, true};
    for (qsizetype place = 0; place < c.LapsByTime.size(); ++place) {
        const TLapTimes& lap = LapByTime(c, place);
        if (lap.LapTime <= 0)
            break; // laps without a time come last
        if (lap.DriverName == driver) {
            fast.Lap = c.LapsByTime.at(place);
            fast.Time = lap.LapTime;
            break;
        }
    }
    return fast;
}

QString EntrantDriverFastLapText(const TCompetitorInfo& c)
{
    const EntrantDriverFastLap fast = EntrantCurrentDriverFastLap(c);
    return fast.Lap > 0 ? QString::number(fast.Lap) : QString();
}

// The fast lap time below 59:59 of the live session's time units; the driver's needs a time
// above 0, the car's own has no lower bound.
QString EntrantDriverFastTimeText(const ResultCell& cell)
{
    const EntrantDriverFastLap fast = EntrantCurrentDriverFastLap(cell.C);
    const int64_t bound = 3'599'000LL * std::max(cell.Model.CurrentSession.TimeDivisor, 1);
    if ((fast.OfDriver && fast.Time <= 0) || fast.Time >= bound)
        return {};
    return ResultsTimeText(cell.Model, fast.Time, cell.S);
}

// 0 another (primary) tyre, 1 an alternate ("A" anywhere), 2 a wet tyre ("W" anywhere).
int EntrantTyreKind(const QString& tyre)
{
    if (tyre.contains(QLatin1Char('A')))
        return 1;
    return tyre.contains(QLatin1Char('W')) ? 2 : 0;
}

// Laps per tyre kind, "other/alternate/wet": a finished stint counts its laps on its own tyre, a
// stint still running (also one whose end lies before its start) counts the laps up to the lap
// in progress on the car's present tyre.
QString EntrantTyreLapsText(const TCompetitorInfo& c)
{
    int64_t laps[3] = {0, 0, 0};
    for (const TStint& stint : c.Stints) {
        if (stint.EndLap >= stint.StartLap && stint.EndLap < c.CurrentLapIndex)
            laps[EntrantTyreKind(stint.Tire)] += int64_t(stint.EndLap) - stint.StartLap + 1;
        else if (stint.StartLap < c.CurrentLapIndex)
            laps[EntrantTyreKind(c.Tire)] += int64_t(c.CurrentLapIndex) - stint.StartLap;
    }
    return QStringLiteral("%1/%2/%3").arg(laps[0]).arg(laps[1]).arg(laps[2]);
}

} // namespace

void RegisterEntrantColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::Team, [](const ResultCell& cell) { cell.Write(TrimmedEntrantText(cell.C.TeamName)); });
    table.Set(C::Sponsor, [](const ResultCell& cell) { cell.Write(TrimmedEntrantText(cell.C.Sponsor)); });
    table.Set(C::Make, [](const ResultCell& cell) { WriteEntrantPictureCell(cell, cell.C.Vehicle); });
    table.Set(C::Engine, [](const ResultCell& cell) { WriteEntrantPictureCell(cell, cell.C.Engine); });
    table.Set(C::DriverID, [](const ResultCell& cell) { cell.Write(EntrantDriverIdText(cell.C)); });
    table.Set(C::License, [](const ResultCell& cell) { cell.Write(GetDriverCategory(cell.C.DriverName, cell.C)); });
    table.Set(C::DriverFL, [](const ResultCell& cell) { cell.Write(EntrantDriverFastLapText(cell.C)); });
    table.Set(C::DriverFLTime, [](const ResultCell& cell) { cell.Write(EntrantDriverFastTimeText(cell)); });
    table.Set(C::TireLaps, [](const ResultCell& cell) { cell.Write(EntrantTyreLapsText(cell.C)); });
}
