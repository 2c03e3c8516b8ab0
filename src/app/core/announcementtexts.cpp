/*
 * Holds the stateless rules behind the announcements: composing a timed message, recognising its
 * repeat, ageing the tint and writing the list out. RaceControlText puts the " - " after the time,
 * and WithoutClock looks for that same separator, so the two must change together.
 */
#include "app/core/announcementtexts.h"

#include "shared/timetext.h"

#include <QSaveFile>

QString RaceControlText(const QString& message, double timestamp, int32_t offsetHours)
{
    // Negated so that a NaN time stamp also yields the bare message.
    if (!(timestamp > 1.0))
        return message;
    // Date-times count in days: an offset of 6 hours takes 0.25 off the stamp.
    return FormatClockTime(timestamp - offsetHours / 24.0) + QStringLiteral(" - ") + message;
}

namespace {

// The bar's text without a leading "h:mm:ss - " or "hh:mm:ss - ".
QStringView WithoutClock(QStringView text)
{
    const qsizetype dash = text.indexOf(QStringLiteral(" - "));
    // The separator stands at 7 after "9:05:09" and at 8 after "14:05:09"; a text without one
    // gives -1 and leaves here too.
    if (dash < 7 || dash > 8)
        return text;
    const QStringView clock = text.first(dash);
    // Minutes and seconds with their colons take 6 characters, so "14:05:09" gives 2 and the
    // colons must stand at 2 and 5.
    const qsizetype first = clock.size() - 6; // length of the hours
    if (clock.at(first) != u':' || clock.at(first + 3) != u':')
        return text;
    for (qsizetype i = 0; i < clock.size(); ++i) {
        if (i != first && i != first + 3 && !clock.at(i).isDigit())
            return text;
    }
    return text.mid(dash + 3);
}

} // namespace

bool RepeatsBarText(const QString& barText, const QString& shown)
{
    if (barText.isEmpty())
        return false;
    return barText == shown || WithoutClock(barText) == shown;
}

bool TintHasFaded(const QDateTime& lastAdded, const QDateTime& now)
{
    // A clock set back since the entry counts as time passed.
    const qint64 elapsed = lastAdded.msecsTo(now);
    return elapsed > 2000 || elapsed < 0;
}

bool SaveAnnouncementLines(const QStringList& lines, const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
