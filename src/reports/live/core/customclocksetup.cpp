/*
 * Converts the text of setup prompts into numbers and proposes text for them in return. Date-times
 * are days since 1899-12-30 with the time of day as the fraction, durations are seconds, and
 * transparency is an alpha value. The functions share no state and can be called in any order.
 * Readers answer nullopt for text they refuse, while the numeric helpers pull their input into
 * range instead.
 */
#include "reports/live/core/customclocksetup.h"

#include "shared/timetext.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Day 0 of the date-time values.
const QDate kClockDayZero(1899, 12, 30);

// Tried from first to last, and each must match the whole text: "14:30" fails the AM/PM forms and
// is read by "H:mm", which also takes "2:30" as half past two in the morning.
constexpr const char* kClockTimeFormats[] = {
    "h:mm:ss AP", "h:mm:ss.zzz AP", "h:mm AP", "h:mm:ssAP", "h:mmAP", "h AP", "hAP", "H:mm:ss", "H:mm:ss.zzz", "H:mm"};
constexpr const char* kClockDateFormats[] = {"M/d/yyyy", "yyyy-MM-dd"};

// 2:30 PM is 52200000 ms, so it gives about 0.6042.
double ClockDayFraction(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

bool NamesTimeOfDay(const QString& answer)
{
    return answer.contains(QLatin1Char('A')) || answer.contains(QLatin1Char('P')) || answer.contains(QLatin1Char('M'));
}

std::optional<double> ReadClockDateTime(const QString& text)
{
    // Runs of blanks become one, so the split below at the first blank leaves no stray blanks in
    // the time part.
    const QString typed = text.simplified();
    for (const char* format : kClockTimeFormats) {
        const QTime time = QTime::fromString(typed, QString::fromLatin1(format));
        if (time.isValid())
            return ClockDayFraction(time);
    }
    // Times alone come first because "2:30 PM" holds a blank too; only a text that failed them is
    // split into date and time.
    const qsizetype space = typed.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return std::nullopt;
    const QString timePart = typed.mid(space + 1);
    for (const char* dateFormat : kClockDateFormats) {
        const QDate date = QDate::fromString(typed.left(space), QString::fromLatin1(dateFormat));
        if (!date.isValid())
            continue;
        for (const char* format : kClockTimeFormats) {
            const QTime time = QTime::fromString(timePart, QString::fromLatin1(format));
            if (time.isValid())
                return double(kClockDayZero.daysTo(date)) + ClockDayFraction(time);
        }
    }
    return std::nullopt;
}

QString ClockDateTimeText(double dateTime)
{
    const double day = std::floor(dateTime);
    // A fraction just below 1 can round up to 86400000 ms, which is no valid QTime, so it is held
    // at the last millisecond of the day.
    const int ms = std::clamp(int(std::llround((dateTime - day) * 86400000.0)), 0, 86399999);
    const QString time = QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("h:mm:ss AP"));
    if (dateTime <= 1)
        return time;
    return kClockDayZero.addDays(qint64(day)).toString(QStringLiteral("M/d/yyyy")) + QLatin1Char(' ') + time;
}

std::optional<double> ReadCountdownDuration(const QString& answer)
{
    const std::optional<int32_t> ms = ReadTimeTextMs(answer.trimmed());
    if (!ms || *ms < 0 || *ms >= 86400000)
        return std::nullopt;
    return *ms / 1000.0;
}

QString CountdownProposal(double days)
{
    return FormatSeconds(days * 86400.0, false, 3);
}

QString PenaltyProposal(const QString& sessionCode)
{
    return sessionCode.size() >= 2 && sessionCode.startsWith(QLatin1Char('A')) ? QStringLiteral("4:00")
                                                                               : QStringLiteral("8:00");
}

int ClockAlphaFromPercent(int percent)
{
    // 50 % is 127.5 and becomes 128; 0 % is raised to 10.
    return int(std::clamp<long long>(std::llround(percent * 255.0 / 100.0), 10, 255));
}

QRect ClockWindowPlacement(int left, int top, int width, int height, const QRect& desktop)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    width = std::clamp(width, MinClockWindowSide, std::max(MinClockWindowSide, desktop.width()));
    height = std::clamp(height, MinClockWindowSide, std::max(MinClockWindowSide, desktop.height()));
    // In 64 bits: a stored position near the end of the integers plus a side must not wrap.
    const auto place = [](int at, int size, int start, int extent) {
        // On a desktop from 0 to 1920 a window 400 wide starts at 1520 at most, so a stored 1800
        // becomes 1520.
        const int64_t last = std::max<int64_t>(start, int64_t(start) + extent - size);
        return int(std::clamp<int64_t>(at, start, last));
    };
    return QRect(place(left, width, desktop.x(), desktop.width()), place(top, height, desktop.y(), desktop.height()),
                 width, height);
}

int ClockPercentFromAlpha(int alpha)
{
    return int(std::lround(alpha * 100.0 / 255.0));
}

std::optional<int> ReadStageCount(const QString& answer)
{
    bool ok = false;
    // A blank answer fails the conversion too, so it is refused and not read as 0.
    const int count = answer.trimmed().toInt(&ok);
    if (!ok || count < 0 || count > MaxClockStages)
        return std::nullopt;
    return count;
}

QString StageCountError(const QString& answer)
{
    return QLatin1Char('"') + answer + QStringLiteral("\" is not a valid number of stages. Please try again.");
}
