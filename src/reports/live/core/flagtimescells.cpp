/*
 * Decides how a flag period's values look. A column's declared SQL type gives its kind, and the
 * kind together with the column's name selects the text format and the alignment; the track status
 * separately gives a colour. The functions keep no state, so a caller can work out the kinds once
 * and reuse them for every cell.
 */
#include "reports/live/core/flagtimescells.h"

#include "feed/rawlogtext.h"
#include "shared/colours.h"
#include "shared/timetext.h"

#include <QDateTime>

#include <cmath>

namespace {

// Case matters: "GreenTime" matches, "TOD" and "Duration" do not, so Duration needs its own branch
// in the float texts.
bool IsFlagTimesTimeField(const QString& field)
{
    return field.contains(QLatin1String("Time"));
}

} // namespace

QDateTime FlagTimesDateTime(double value)
{
    // Floor, not truncation, keeps the time part positive: 1.25 is 1899-12-31 06:00 and -0.25 is
    // 1899-12-29 18:00. A fraction that rounds up to a full day carries over into the next one.
    const double days = std::floor(value);
    const qint64 ms = std::llround((value - days) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

FlagTimesFieldKind FlagTimesKindOf(const QString& field, const QString& declaredType)
{
    if (field == QLatin1String("IDX"))
        return FlagTimesFieldKind::Other;
    // Declared types are matched by parts of their name and the first hit wins: "VARCHAR(20)" is
    // text, "DATETIME" is found by "DATE", and an empty or unknown type ends as Other.
    const QString type = declaredType.toUpper();
    if (type.startsWith(QLatin1String("VARCHAR")) || type.contains(QLatin1String("CHAR")) ||
        type.contains(QLatin1String("TEXT")))
        return FlagTimesFieldKind::Text;
    if (type.contains(QLatin1String("INT")))
        return FlagTimesFieldKind::Integer;
    if (type.contains(QLatin1String("DOUBLE")) || type.contains(QLatin1String("FLOAT")) ||
        type.contains(QLatin1String("REAL")))
        return FlagTimesFieldKind::Float;
    if (type.contains(QLatin1String("DATE")))
        return FlagTimesFieldKind::DateTime;
    return FlagTimesFieldKind::Other;
}

std::optional<uint32_t> FlagTimesStatusColour(const QString& trackStatus)
{
    const auto is = [&trackStatus](const char* word, const char* letter) {
        return trackStatus.compare(QLatin1String(word), Qt::CaseInsensitive) == 0 ||
               trackStatus == QLatin1String(letter);
    };
    if (is("GREEN", "G"))
        return RgbColour(0, 255, 0);
    if (is("YELLOW", "Y"))
        return RgbColour(255, 255, 0);
    if (is("RED", "R"))
        return RgbColour(255, 0, 0);
    return std::nullopt;
}

QString FlagTimesCellText(const QString& field, FlagTimesFieldKind kind, const QVariant& value, int timeDivisor)
{
    switch (kind) {
    case FlagTimesFieldKind::Text:
        return value.isNull() ? QStringLiteral(" ") : value.toString();
    case FlagTimesFieldKind::Integer:
        if (value.isNull())
            return {};
        // With a divisor of 10, 900000 units are 90 seconds. The max keeps a divisor of 0 or less
        // from dividing by zero or turning the sign. Unlike in the float case, 0 is shown here.
        if (IsFlagTimesTimeField(field))
            return FormatSeconds(value.toDouble() / 1000.0 / std::max(timeDivisor, 1), true, 0);
        return value.toString();
    case FlagTimesFieldKind::Float: {
        if (value.isNull() || value.toString().isEmpty())
            return {};
        const double number = value.toDouble();
        // Text that is no number also converts to 0, so it leaves the cell empty.
        if (number == 0)
            return {};
        // The decoder stores the elapsed time in time units; Duration is in seconds.
        if (IsFlagTimesTimeField(field))
            return FormatSeconds(number / 1000.0 / std::max(timeDivisor, 1), true, 0);
        if (field == QLatin1String("Duration"))
            return FormatSeconds(number, true, 0);
        return QString::number(number, 'f', 3);
    }
    case FlagTimesFieldKind::DateTime:
        if (value.isNull() || value.toString().isEmpty())
            return {};
        return LocaleDateTimeText(FlagTimesDateTime(value.toDouble()));
    case FlagTimesFieldKind::Other:
        break;
    }
    return {};
}

FlagTimesAlign FlagTimesAlignment(FlagTimesFieldKind kind)
{
    return kind == FlagTimesFieldKind::Float ? FlagTimesAlign::Right : FlagTimesAlign::Centre;
}
