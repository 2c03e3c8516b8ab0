// Results grid renderers of fuel use: the mileage needed to reach the finish, the mileage of the
// last lap and of the stint, and the fuel used in the session, since the last refuel and on the
// last lap. In gallons and miles per gallon, or in litres and litres per 100 km under the live
// session's Metric flag.
//
// The lap records keep the fuel used since the last refuel (FuelUsed, US gallons, back to 0 at a
// refuel). The session's fuel up to a lap is the sum of what each lap added to it. The figures of
// the running stint (fuel used since the refuel, the mileage of the stint and the one needed to
// reach the finish) are empty while its fuel is not known (KnownFuelUsed: a stint begun before
// the first lap the program received).

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "model/fuelmodel.h"
#include "model/fuelunits.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"

#include <cmath>
#include <optional>

namespace {

// Litres per 100 km from US gallons per mile.
constexpr double FuelColumnLitresPer100KmFactor = 100 * LitresPerUsGallon;

// A figure rounded to 6 significant digits with `decimals` fraction digits; an empty text for a
// figure that is not a number (a division by zero).
QString FuelColumnFigureText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    return FormatFixedPoint(value, 6, decimals);
}

// The fuel (US gallons) that lap `lap` added: its rise over the lap before, or, after a refuel
// put the count back, the count itself.
double FuelColumnLapGallons(const TLapTimesArray& laps, qsizetype lap)
{
    if (lap <= 0 || lap >= laps.size())
        return 0;
    const double before = laps.at(lap - 1).FuelUsed;
    const double after = laps.at(lap).FuelUsed;
    return after >= before ? after - before : after;
}

// The fuel used in the session up to the end of lap `lap`, litres.
double FuelColumnSessionLitres(const TLapTimesArray& laps, qsizetype lap)
{
    double gallons = 0;
    for (qsizetype k = 1; k <= lap && k < laps.size(); ++k)
        gallons += FuelColumnLapGallons(laps, k);
    return gallons * LitresPerUsGallon;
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

    // The running stint's fuel, when it is known.
    std::optional<double> StintGallons() const { return KnownFuelUsed(C); }
    bool HasLast() const { return Laps >= 0 && Laps < C.LapTimes.size(); }
    bool HasPrevious() const { return HasLast() && Laps >= 1; }
    // L's session total minus P's: the fuel of the last lap, litres.
    double LastLapLitres() const { return FuelColumnLapGallons(C.LapTimes, Laps) * LitresPerUsGallon; }
};

FuelCellInputs ReadFuelCellInputs(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    return FuelCellInputs{cell.C, cell.C.Laps, model.TrackModel.TrackLength, model.CurrentSession.LapsToGo,
                          model.CurrentSession.Metric};
}

QString FuelColumnTargetMileageText(const FuelCellInputs& f)
{
    const std::optional<double> used = f.StintGallons();
    if (!used)
        return {};
    const double left = f.C.FuelCapacity - *used;
    if (left <= 0)
        return {};
    if (f.Metric)
        return FuelColumnFigureText(left * FuelColumnLitresPer100KmFactor / (f.Miles * f.LapsToGo * KilometresPerMile),
                                    3);
    return FuelColumnFigureText(f.Miles * f.LapsToGo / left, 3);
}

QString FuelColumnLastLapMileageText(const FuelCellInputs& f)
{
    if (!f.HasPrevious())
        return {};
    const double litres = f.LastLapLitres();
    if (litres <= 0)
        return {};
    if (f.Metric)
        return FuelColumnFigureText(litres * 100 / (f.Miles * KilometresPerMile), 3);
    return FuelColumnFigureText(f.Miles / litres * LitresPerUsGallon, 3);
}

QString FuelColumnStintMileageText(const FuelCellInputs& f)
{
    const std::optional<double> used = f.StintGallons();
    if (!used || f.Laps <= 0)
        return {};
    const double gallons = *used;
    if (gallons <= 0)
        return {};
    const double laps = double(f.Laps) - double(f.C.LastPitLap);
    if (f.Metric)
        return FuelColumnFigureText(gallons * FuelColumnLitresPer100KmFactor / (f.Miles * laps * KilometresPerMile), 3);
    return FuelColumnFigureText(f.Miles * laps / gallons, 3);
}

QString FuelColumnTotalText(const FuelCellInputs& f)
{
    if (!f.HasLast())
        return {};
    const double litres = FuelColumnSessionLitres(f.C.LapTimes, f.Laps);
    return FuelColumnFigureText(f.Metric ? litres : litres / LitresPerUsGallon, 2);
}

QString FuelColumnSinceRefuelText(const FuelCellInputs& f)
{
    const std::optional<double> used = f.StintGallons();
    if (!used)
        return {};
    const double gallons = *used;
    return FuelColumnFigureText(f.Metric ? gallons * LitresPerUsGallon : gallons, 2);
}

QString FuelColumnLastLapText(const FuelCellInputs& f)
{
    if (!f.HasPrevious())
        return {};
    const double litres = f.LastLapLitres();
    return FuelColumnFigureText(f.Metric ? litres : litres / LitresPerUsGallon, 2);
}

template <QString (*Text)(const FuelCellInputs&)> void WriteFuelCell(const ResultCell& cell)
{
    cell.Write(Text(ReadFuelCellInputs(cell)));
}

} // namespace

void RegisterFuelColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::TMPG, WriteFuelCell<FuelColumnTargetMileageText>);
    table.Set(C::LMPG, WriteFuelCell<FuelColumnLastLapMileageText>);
    table.Set(C::MPG, WriteFuelCell<FuelColumnStintMileageText>);
    table.Set(C::TotalFuel, WriteFuelCell<FuelColumnTotalText>);
    table.Set(C::FuelUsed, WriteFuelCell<FuelColumnSinceRefuelText>);
    table.Set(C::LFuelUsed, WriteFuelCell<FuelColumnLastLapText>);
}
