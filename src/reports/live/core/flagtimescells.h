#pragma once

// The texts and colours of the flag-times window: one row per flag period of the session database's
// FlagTimes table, which the feed decoder writes (the last period's row is edited while it runs).

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

enum class FlagTimesFieldKind : uint8_t { Text, Integer, Float, DateTime, Other };
enum class FlagTimesAlign : uint8_t { Centre, Right };

// The kind of a FlagTimes column by its declared SQL type: IDX (the row number) is "other" and
// shows no text.
FlagTimesFieldKind FlagTimesKindOf(const QString& field, const QString& declaredType);

// The row's colour by its track status: lime for "GREEN" in any case or exactly "G", yellow for
// "YELLOW" or "Y", red for "RED" or "R"; nullopt keeps the grid's colour (a lowercase "g" too).
std::optional<uint32_t> FlagTimesStatusColour(const QString& trackStatus);

// A cell's text: strings as stored (a blank for null); times (GreenTime, YellowTime, RedTime and
// ElapsedTime in time units, as the decoder writes them; Duration in seconds) as short clock texts
// without decimals; other floats (AverageSpeed) with three decimals, empty for null or 0; TOD in
// the system's short date and long time form.
QString FlagTimesCellText(const QString& field, FlagTimesFieldKind kind, const QVariant& value, int timeDivisor);
FlagTimesAlign FlagTimesAlignment(FlagTimesFieldKind kind);
// A date-time value (days since 1899-12-30, the time of day as the fraction) as a local date-time.
QDateTime FlagTimesDateTime(double value);

// The width of a column after "Reset Columns", from the width of a text in the grid's font: 0 hides
// IDX and SessionCode.
template <typename TextWidth> int FlagTimesColumnWidth(const QString& field, TextWidth textWidth)
{
    if (field == QLatin1String("IDX") || field == QLatin1String("SessionCode"))
        return 0;
    if (field == QLatin1String("TOD"))
        return textWidth(QStringLiteral("mm/dd/yyy hh:mm:ss AM")) + 10;
    if (field == QLatin1String("ElapsedTime"))
        return textWidth(QStringLiteral("00:00:00.000")) + 10;
    if (field == QLatin1String("Comment"))
        return textWidth(QString(25, QLatin1Char('X'))) + 10;
    return textWidth(QStringLiteral("000.0000")) + 10;
}
