#include "shared/sysinfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>

namespace {

constexpr double kMsPerDay = 86400000.0;

QDate DateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double DateTimeValue(const QDateTime& local)
{
    const qint64 days = DateTimeEpoch().daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double NowDateTimeValue()
{
    return DateTimeValue(QDateTime::currentDateTime());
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
