// Results grid renderers of fuel use: the mileage needed to reach the finish, the mileage of the
// last lap and of the stint, and the fuel used in the session, since the last refuel and on the
// last lap. In gallons and miles per gallon, or in litres and litres per 100 km under the live
// session's Metric flag.
//
// The lap records keep the fuel used since the last refuel (FuelUsed, US gallons, back to 0 at a
// refuel). The session's fuel up to a lap is the sum of what each lap added to it.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"

#include <cmath>

namespace {

constexpr double LitresPerGallon = 3.7854118;
// Litres per 100 km from US gallons per mile.
constexpr double LitresPer100KmPerGallonPerMile = 100 * LitresPerGallon;

// A figure rounded to 6 significant digits with `decimals` fraction digits; an empty text for a
// figure that is not a number (a division by zero).
QString FuelFigureText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    return FormatFixedPoint(value, 6, decimals);
}

// The fuel (US gallons) that lap `lap` added: its rise over the lap before, or, after a refuel
// put the count back, the count itself.
double FuelOfLap(const TLapTimesArray& laps, qsizetype lap)
{
    if (lap <= 0 || lap >= laps.size())
        return 0;
    const double before = laps.at(lap - 1).FuelUsed;
    const double after = laps.at(lap).FuelUsed;
    return after >= before ? after - before : after;
}

// The fuel used in the session up to the end of lap `lap`, litres.
double SessionFuelLitres(const TLapTimesArray& laps, qsizetype lap)
{
    double gallons = 0;
    for (qsizetype k = 1; k <= lap && k < laps.size(); ++k)
        gallons += FuelOfLap(laps, k);
    return gallons * LitresPerGallon;
}

// What every fuel cell reads: the last completed lap's record L (and the one before, P), the track
// length and the live session's units and laps to go. No record for L: no figure at all.
struct FuelCellInputs
{
    const TCompetitorInfo& C;
    int32_t Laps = 0; // N, laps completed; L has index N
    double Miles = 0; // T, the live track's length
    int32_t LapsToGo = 0;
    bool Metric = false;

    const TLapTimes& Last() const { return C.LapTimes.at(Laps); }
    bool HasLast() const { return Laps >= 0 && Laps < C.LapTimes.size(); }
    bool HasPrevious() const { return HasLast() && Laps >= 1; }
    // L's session total minus P's: the fuel of the last lap, litres.
    double LastLapLitres() const { return FuelOfLap(C.LapTimes, Laps) * LitresPerGallon; }
};

FuelCellInputs ReadFuelCellInputs(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    return FuelCellInputs{cell.C, cell.C.Laps, model.TrackModel.TrackLength, model.CurrentSession.LapsToGo,
                          model.CurrentSession.Metric};
}

QString TargetMileageText(const FuelCellInputs& f)
{
    if (!f.HasLast())
        return {};
    const double left = f.C.FuelCapacity - f.Last().FuelUsed;
    if (left <= 0)
        return {};
    if (f.Metric)
        return FuelFigureText(left * LitresPer100KmPerGallonPerMile / (f.Miles * f.LapsToGo * KilometresPerMile), 3);
    return FuelFigureText(f.Miles * f.LapsToGo / left, 3);
}

QString LastLapMileageText(const FuelCellInputs& f)
{
    if (!f.HasPrevious())
        return {};
    const double litres = f.LastLapLitres();
    if (litres <= 0)
        return {};
    if (f.Metric)
        return FuelFigureText(litres * 100 / (f.Miles * KilometresPerMile), 3);
    return FuelFigureText(f.Miles / litres * LitresPerGallon, 3);
}

QString StintMileageText(const FuelCellInputs& f)
{
    if (!f.HasLast() || f.Laps <= 0)
        return {};
    const double gallons = f.Last().FuelUsed;
    if (gallons <= 0)
        return {};
    const double laps = double(f.Laps) - double(f.C.LastPitLap);
    if (f.Metric)
        return FuelFigureText(gallons * LitresPer100KmPerGallonPerMile / (f.Miles * laps * KilometresPerMile), 3);
    return FuelFigureText(f.Miles * laps / gallons, 3);
}

QString TotalFuelText(const FuelCellInputs& f)
{
    if (!f.HasLast())
        return {};
    const double litres = SessionFuelLitres(f.C.LapTimes, f.Laps);
    return FuelFigureText(f.Metric ? litres : litres / LitresPerGallon, 2);
}

QString FuelSinceRefuelText(const FuelCellInputs& f)
{
    if (!f.HasLast())
        return {};
    const double gallons = f.Last().FuelUsed;
    return FuelFigureText(f.Metric ? gallons * LitresPerGallon : gallons, 2);
}

QString LastLapFuelText(const FuelCellInputs& f)
{
    if (!f.HasPrevious())
        return {};
    const double litres = f.LastLapLitres();
    return FuelFigureText(f.Metric ? litres : litres / LitresPerGallon, 2);
}

template <QString (*Text)(const FuelCellInputs&)> void WriteFuelCell(const ResultCell& cell)
{
    cell.Write(Text(ReadFuelCellInputs(cell)));
}

} // namespace

void RegisterFuelColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::TMPG, WriteFuelCell<TargetMileageText>);
    table.Set(C::LMPG, WriteFuelCell<LastLapMileageText>);
    table.Set(C::MPG, WriteFuelCell<StintMileageText>);
    table.Set(C::TotalFuel, WriteFuelCell<TotalFuelText>);
    table.Set(C::FuelUsed, WriteFuelCell<FuelSinceRefuelText>);
    table.Set(C::LFuelUsed, WriteFuelCell<LastLapFuelText>);
}
