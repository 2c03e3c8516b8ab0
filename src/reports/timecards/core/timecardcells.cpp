/*
 * Turns the values of time card and stint report cells into text and style. A column's kind comes
 * from its declared type or its first value, and decides how the cell is placed and coloured. The
 * cell functions take the row's description, start from a banded draft, lay colours over it and
 * finish it. A later background replaces an earlier one, so the order of these steps matters.
 */
#include "reports/timecards/core/timecardcells.h"

#include "grids/core/reportcellstyle.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

using namespace gridstyle;

// The tests run in order and ignore case: "bigint" is Integer, "VARCHAR(20)" is Text. A type that
// matches none, such as DATETIME or an empty one, is judged by the first value, and one that is
// neither a whole number nor a double gives Text.
TimeCardFieldKind TimeCardKindOf(const QString& declaredType, const QVariant& firstValue)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return TimeCardFieldKind::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("CLOB")))
        return TimeCardFieldKind::Text;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return TimeCardFieldKind::Float;
    switch (firstValue.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return TimeCardFieldKind::Integer;
    case QMetaType::Double:
        return TimeCardFieldKind::Float;
    default:
        return TimeCardFieldKind::Text;
    }
}

namespace {

constexpr double kLitresPerGallon = 3.7854118;
constexpr double kCardKmPerMile = 1.609344;

bool ReadsAsClock(const QString& field, const TimeCardNumberFormat& format)
{
    // Has to come first: TOD starts with T and would be turned down by the test below.
    if (field == QLatin1String("ElapsedTime") || field == QLatin1String("TOD"))
        return true;
    return format.ShowMinutes && !format.ShowAsSpeed && field != QLatin1String("Speed") &&
           !field.startsWith(QLatin1Char('T')) && !field.contains(QLatin1String("Fuel")) &&
           !field.toUpper().startsWith(QLatin1String("SP"));
}

} // namespace

QString TimeCardFloatText(const QString& field, const QVariant& value, const TimeCardNumberFormat& format)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Zero counts as no value and leaves the cell empty, as does text that is no number.
    if (!ok || v == 0)
        return {};
    const int digits = std::max(0, format.TimeDigits);
    if (ReadsAsClock(field, format))
        return FormatSeconds(v, true, digits);
    if (format.Mpg && field == QLatin1String("LapFuelUsed") && v > 0 && format.TrackLength > 0) {
        // With 0.5 gallons a lap on a 2.5 mile track this gives 5 miles per gallon, or in metric
        // 1.8927 l over 4.0234 km, about 47.04 l per 100 km. The tests above keep both divisors
        // over zero.
        const double economy =
            format.Metric ? v * kLitresPerGallon / (format.TrackLength * kCardKmPerMile) * 100 : format.TrackLength / v;
        return FormatFixedPoint(economy, 7, digits);
    }
    if (field == QLatin1String("FuelUsed"))
        return FormatFixedPoint(format.Metric ? v * kLitresPerGallon : v, 7, digits);
    if (field == QLatin1String("Pressure"))
        return FormatFixedPoint(v, 6, 2);
    if (field == QLatin1String("WindSpeed"))
        return FormatFixedPoint(v, 3, 0);
    return FormatFixedPoint(v, 7, digits);
}

GridRowStyle DescribeTimeCardRow(RaceModel& model, const GridStyleSettings& settings, const QVariant& car,
                                 bool teamCars)
{
    if (car.isNull())
        return {};
    GridRowStyle row = DescribeRow(model, settings, car.toString().trimmed());
    if (!teamCars || row.Competitor < 0)
        row.TeamRank = 0;
    return row;
}

GridCellStyle StyleTimeCardCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber,
                                std::optional<int> lap, const QString& field, TimeCardFieldKind kind, bool null,
                                const QString& text)
{
    const GridStyleSettings& settings = env.Settings;
    const TCompetitorInfo* car = ViewCar(env, row);
    // The band comes first, then the car's colour and the fastest lap; the class colour at the end
    // replaces any background set before it.
    Draft draft = BandedRowDraft(settings, row, recordNumber);
    ApplyReportCarColour(draft, settings, car);
    if (lap)
        ApplyFastestLap(draft, car, *lap);
    QString shown = text;
    CellPlacement placement = CellPlacement::Centre;
    switch (kind) {
    case TimeCardFieldKind::Text:
        if (null)
            shown = QStringLiteral(" ");
        // Judged by the text passed in, not by the blank shown for null.
        ApplyOneLetterColour(draft, text);
        break;
    case TimeCardFieldKind::Integer:
        break;
    case TimeCardFieldKind::Float:
        placement = CellPlacement::Right;
        break;
    }
    // Integer columns ("P" is one on the card) take the class colour too.
    if (car && kind != TimeCardFieldKind::Float && IsClassColourColumn(field))
        draft.Background = row.ClassColour;
    return FinishStyle(draft, shown, placement, true);
}

QString StintReportFloatText(const QVariant& value, bool showMinutes, int timeDigits)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || v == 0)
        return {};
    const int digits = std::max(0, timeDigits);
    return showMinutes ? FormatSeconds(v, true, digits) : FormatFixedPoint(v, 7, digits);
}

GridCellStyle StyleStintReportCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber,
                                   const QString& field, TimeCardFieldKind kind, bool dateTime, const QVariant& value,
                                   const QString& text, double timeInWindowMax)
{
    const TCompetitorInfo* car = ViewCar(env, row);
    Draft draft = BandedRowDraft(env.Settings, row, recordNumber);
    if (car && (field == QLatin1String("Car") || field == QLatin1String("Driver")))
        draft.Background = row.ClassColour;
    // The limit has to be in seconds, as the report's column is, while DriveTimeLimits counts time
    // units. With 14400 a value of 14400 keeps its colour and 14400.5 turns red; a limit of 0
    // switches the test off.
    if (timeInWindowMax > 0 && field == QLatin1String("TimeInWindow") && value.toDouble() > timeInWindowMax)
        draft.Background = Red;
    QString shown = text;
    CellPlacement placement = CellPlacement::Centre;
    // Tested before the kind, since a date-time column can be classed as Float and would then be
    // placed to the right.
    if (dateTime) {
        // Centred, as the text gives it.
    } else if (kind == TimeCardFieldKind::Text) {
        if (value.isNull())
            shown = QStringLiteral(" ");
        ApplyOneLetterColour(draft, text);
    } else if (kind == TimeCardFieldKind::Float) {
        placement = CellPlacement::Right;
    }
    return FinishStyle(draft, shown, placement, true);
}
