/*
 * Turns clock and file times into date-time values, days since 30 December 1899 with the time of
 * day as the fraction. The current time goes through one shared LocalTimeOffsets, which keeps the
 * last UTC offset; file times take their local time from Qt directly.
 */
#include "shared/sysinfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>

#include <utility>

namespace {

constexpr double kMsInADay = 86400000.0;
// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochDays = 25569.0;
constexpr int64_t kQuarterHourMs = 15 * 60 * 1000;

QDate DateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double DateTimeValue(const QDateTime& local)
{
    const qint64 days = DateTimeEpoch().daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMsInADay;
    // Before the epoch the fraction is subtracted: 29 December 1899 06:00 is day -1 and gives
    // -1.25.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

LocalTimeOffsets::LocalTimeOffsets()
    : LocalTimeOffsets([](int64_t utcMs) { return int32_t(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()); })
{
}

LocalTimeOffsets::LocalTimeOffsets(Source source) : source_(std::move(source)) {}

int64_t LocalTimeOffsets::OffsetMs(int64_t utcMs)
{
    if (utcMs < 0)
        return int64_t(source_(utcMs)) * 1000; // before 1970: not kept
    // The 1 added keeps the first quarter hour of 1970 from matching the initial 0 of the cache.
    const uint64_t quarter = uint64_t(utcMs / kQuarterHourMs) + 1;
    const uint64_t cached = cached_.load(std::memory_order_relaxed);
    if ((cached >> 32) == quarter)
        return int64_t(int32_t(uint32_t(cached))) * 1000;
    const int32_t seconds = source_(utcMs);
    // The cast to unsigned keeps the sign bits of a negative offset, such as -18000, out of the
    // quarter hour above it. Relaxed order is enough, as both halves travel in one atomic word.
    cached_.store((quarter << 32) | uint32_t(seconds), std::memory_order_relaxed);
    return int64_t(seconds) * 1000;
}

double LocalTimeOffsets::LocalDateTimeValue(int64_t utcMs)
{
    return kUnixEpochDays + double(utcMs + OffsetMs(utcMs)) / kMsInADay;
}

double NowDateTimeValue()
{
    static LocalTimeOffsets offsets;
    return offsets.LocalDateTimeValue(QDateTime::currentMSecsSinceEpoch());
}

double GetFileDateTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return NowDateTimeValue();
    QDateTime changed = info.lastModified().toLocalTime();
    const QTime time = changed.time();
    changed.setTime(QTime(time.hour(), time.minute(), time.second() - time.second() % 2));
    return DateTimeValue(changed);
}

bool TextFileIsOpen(const QIODevice* file)
{
    return file && file->isOpen() && (file->isReadable() || file->isWritable());
}
