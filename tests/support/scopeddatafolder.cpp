/*
 * Keeps the old DataFolder in saved_ while the global names the temporary folder; reads and writes
 * go through Path(), which builds on dir_ and not on the global.
 */
#include "support/scopeddatafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/apppaths.h"

ScopedDataFolder::ScopedDataFolder() : saved_(DataFolder)
{
    DataFolder = Folder();
}

ScopedDataFolder::~ScopedDataFolder()
{
    // Runs before dir_ is destroyed and removes its folder, so DataFolder is not left naming a
    // deleted one.
    DataFolder = saved_;
}

QString ScopedDataFolder::Folder() const
{
    return dir_.path() + QLatin1Char('/');
}

bool ScopedDataFolder::Write(const QString& relative, const QByteArray& bytes) const
{
    const QString path = Path(relative);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ScopedDataFolder::Read(const QString& relative) const
{
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
