#include "app/core/databaserotation.h"

#include "sessiondb/databasehelpers.h"
#include "sessiondb/sqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// How long the check waits for another connection to let the file go.
constexpr int kHeldCheckTimeoutMs = 200;

const QStringList& CompanionSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// Opens the file for this connection alone and closes it again. SQLite keeps a shared lock on a
// WAL database while any connection has it open, so this fails while another running instance
// uses the file, or when the file is damaged. Closing the last connection also writes the WAL
// back into the file and removes it, so the file can then be moved alone.
bool TakeAndRelease(const QString& file)
{
    try {
        SqlDatabase db;
        SqlDatabase::OpenOptions options;
        options.create = false;
        options.exclusive = true;
        options.busyTimeoutMs = kHeldCheckTimeoutMs;
        db.open(file, options);
        db.close();
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

// Removes the database file and the companions SQLite keeps beside it. False when one stays.
bool RemoveDatabaseFiles(const QString& file)
{
    QStringList names{file};
    for (const QString& suffix : CompanionSuffixes())
        names << file + suffix;
    bool removed = true;
    for (const QString& name : names)
        if (QFileInfo::exists(name) && !QFile::remove(name))
            removed = false;
    return removed;
}

// A file name in `folder` that no file has yet: "<program>_<yyyyMMdd-hhmmss>_<pid>.abs".
QString FreshDatabaseName(const QString& folder, const QString& programName)
{
    const QString stem = programName + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) + QLatin1Char('_') +
                         QString::number(QCoreApplication::applicationPid());
    QString name = folder + stem + QStringLiteral(".abs");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder + stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".abs");
    return name;
}

DatabaseRotation LeftInPlace(const QString& folder, const QString& programName, const QString& current,
                             const QString& reason)
{
    DatabaseRotation rotation;
    rotation.FileName = FreshDatabaseName(folder, programName);
    rotation.Announcement =
        QStringLiteral("Previous session database %1 %2; it is kept as it is and this session uses %3.")
            .arg(current, reason, rotation.FileName);
    return rotation;
}

} // namespace

QString LastDatabaseName()
{
    return QStringLiteral("lastdatabase.abs");
}

DatabaseRotation RotateSessionDatabase(const QString& folder, const QString& programName)
{
    const QString current = folder + programName + QStringLiteral(".abs");
    DatabaseRotation rotation;
    rotation.FileName = current;
    if (!QFileInfo::exists(current))
        return rotation;

    if (!TakeAndRelease(current))
        return LeftInPlace(folder, programName, current, QStringLiteral("is in use or cannot be read"));
    // A run whose session had a file of its own leaves this one as it began: empty but for the
    // run information the feed sends before the session's file is opened. The previous run's
    // "lastdatabase.abs" stays, rather than being replaced by a database without a session.
    if (!DatabaseFileHoldsRows(current, kHeldCheckTimeoutMs, {QStringLiteral("SessionInfo")}))
        return rotation;

    const QString last = folder + LastDatabaseName();
    if (!RemoveDatabaseFiles(last))
        return LeftInPlace(folder, programName, current, QStringLiteral("cannot replace ") + last);
    if (!QFile::rename(current, last))
        return LeftInPlace(folder, programName, current, QStringLiteral("cannot be moved to ") + last);
    // A journal left beside the file belongs to it: it moves along (none is left after a clean
    // close; one that cannot be moved is removed so that it never meets the new file).
    for (const QString& suffix : CompanionSuffixes()) {
        if (QFileInfo::exists(current + suffix) && !QFile::rename(current + suffix, last + suffix))
            QFile::remove(current + suffix);
    }
    rotation.Rotated = true;
    return rotation;
}
