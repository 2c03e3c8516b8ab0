/*
 * Redirects LogFolder between two closes of the shared weather log and reads back the file that
 * log has open.
 */
#include "support/scopedlogfolder.h"

#include "sessiondb/weatherlog.h"
#include "shared/apppaths.h"

#include <QFile>
#include <QStringList>

ScopedLogFolder::ScopedLogFolder() : saved_(LogFolder)
{
    ProcessWeatherLog().Close();
    LogFolder = Folder();
}

ScopedLogFolder::~ScopedLogFolder()
{
    ProcessWeatherLog().Close();
    LogFolder = saved_;
}

QStringList ScopedLogFolder::WeatherLogLines() const
{
    QFile file(ProcessWeatherLog().FilePath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A closing newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and that
    // last one is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
