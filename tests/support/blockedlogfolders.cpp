/*
 * Puts plain files where log directories would be needed, and keeps in valid_ whether that worked.
 */
#include "support/blockedlogfolders.h"

#include "shared/apppaths.h"

#include <QDir>
#include <QFile>

namespace {

bool MakePlainFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

BlockedLogFolders::BlockedLogFolders() : saved_(LogFolder)
{
    const QString plain = dir_.filePath(QStringLiteral("plain"));
    // DataFolder has to end in a separator, since the name is simply appended.
    const QString fallback = DataFolder + QStringLiteral("logfiles");
    QDir(fallback).removeRecursively();
    valid_ = dir_.isValid() && MakePlainFile(plain) && MakePlainFile(fallback);
    LogFolder = plain + QLatin1Char('/');
}

BlockedLogFolders::~BlockedLogFolders()
{
    LogFolder = saved_;
}
