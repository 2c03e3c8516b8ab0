/*
 * Parses typed stop points, offers them back as text and tests them against the session. In the
 * time and lap members -1 means none, and an unreadable answer yields the same -1, so it switches
 * that point off. CheckStopPoints changes the points it is given: a reached point is cleared as
 * its message is made, so the next check does not report it again.
 */
#include "feed/replay/replaystoppoints.h"

#include "model/sessionrecords.h"
#include "shared/numberformat.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <QTime>

#include <optional>

namespace {

const QString TimeOfDayMark = QStringLiteral("TOD=");

// Whole seconds of a time text, or -1 when it cannot be read.
int32_t SecondsOfTimeText(const QString& text)
{
    const std::optional<int32_t> ms = ReadTimeTextMs(text);
    if (!ms)
        return -1;
    return RoundToInt(*ms / 1000.0);
}

bool StartsWithFlagLetter(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case 'C':
    case 'G':
    case 'K':
    case 'R':
    case 'Y':
        return true;
    default:
        return false;
    }
}

QString ClockText(int32_t seconds)
{
    return FormatSeconds(seconds, false, 0);
}

bool FlagReached(const QString& stopFlag, const QString& status)
{
    // Without this test an unset stop flag would equal an empty track status and count as reached.
    if (stopFlag.isEmpty() || status.isEmpty())
        return false;
    if (stopFlag.size() == 1 && QStringView(stopFlag).compare(QStringView(status).left(1), Qt::CaseInsensitive) == 0)
        return true;
    return stopFlag.compare(status, Qt::CaseInsensitive) == 0;
}

} // namespace

StopPointKind SetStopPoint(ReplayStopPoints& points, const QString& answer)
{
    // Tested before the colon, because a time of day holds colons too and would otherwise be
    // stored as an elapsed time. "TOD=13:05:00" becomes 47100 seconds.
    if (answer.contains(TimeOfDayMark)) {
        QString text = answer;
        text.remove(text.indexOf(TimeOfDayMark), TimeOfDayMark.size());
        points.StopTimeOfDay = SecondsOfTimeText(text.trimmed());
        return StopPointKind::TimeOfDay;
    }
    if (answer.contains(QLatin1Char(':'))) {
        points.StopElapsed = SecondsOfTimeText(answer.trimmed());
        return StopPointKind::Elapsed;
    }
    if (StartsWithFlagLetter(answer)) {
        points.StopFlag = answer;
        return StopPointKind::Flag;
    }
    points.StopLap = ParseInt32Text(QStringView(answer).trimmed()).value_or(-1);
    return StopPointKind::Lap;
}

QString StopPointDefaultText(const ReplayStopPoints& points)
{
    if (!points.StopFlag.isEmpty())
        return points.StopFlag;
    if (points.StopTimeOfDay >= 0)
        return TimeOfDayMark + ClockText(points.StopTimeOfDay);
    if (points.StopElapsed >= 0)
        return ClockText(points.StopElapsed);
    if (points.StopLap >= 0)
        return QString::number(points.StopLap);
    return QString();
}

QStringList CheckStopPoints(ReplayStopPoints& points, const TSessionInfo& session, const QString& took, bool firstOnly)
{
    QStringList messages;
    const QString tail = QStringLiteral(". ") + took + QLatin1Char('.');
    // Returns whether the caller must stop checking; points not yet looked at then stay set for a
    // later check.
    const auto reached = [&](const QString& message) {
        messages.append(message + tail);
        return firstOnly;
    };

    if (points.StopLap >= 0 && session.CurrentLap == points.StopLap) {
        // The value is copied first, since the message needs it after the member is cleared.
        const int32_t lap = points.StopLap;
        points.StopLap = -1;
        if (reached(QStringLiteral("Replay paused on Lap ") + QString::number(lap)))
            return messages;
    }
    // At least, not equal: the session clock can pass the exact second between two checks.
    if (points.StopElapsed >= 0 && session.ElapsedSeconds >= points.StopElapsed) {
        const int32_t elapsed = points.StopElapsed;
        points.StopElapsed = -1;
        if (reached(QStringLiteral("Replay paused at ") + ClockText(elapsed)))
            return messages;
    }
    if (FlagReached(points.StopFlag, session.TrackStatus)) {
        const QString flag = points.StopFlag;
        points.StopFlag.clear();
        if (reached(QStringLiteral("Replay paused at Flag=") + flag))
            return messages;
    }
    if (points.StopTimeOfDay >= 0) {
        // The time of day in the session's time units; 64-bit, so any divisor fits.
        const int64_t divisor = session.TimeDivisor > 0 ? session.TimeDivisor : 1;
        // 13:05:00 with a divisor of 10 is 47100 * 1000 * 10 = 471000000 units; with a divisor of
        // 100 it would no longer fit 32 bits.
        if (session.TimeOfDayMs >= int64_t(points.StopTimeOfDay) * 1000 * divisor) {
            const int32_t timeOfDay = points.StopTimeOfDay;
            points.StopTimeOfDay = -1;
            reached(QStringLiteral("Replay paused at ") + ClockText(timeOfDay));
        }
    }
    return messages;
}

QString StopTimeText(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // Whole days are dropped, so 90000000 ms (25 hours) shows as "1:00:00.000"; the remainder
    // stays below 86400000 and fits an int.
    return QTime::fromMSecsSinceStartOfDay(int(milliseconds % 86400000)).toString(QStringLiteral("h:mm:ss.zzz"));
}
