/*
 * Turns a saved folder text into a folder to use, in steps: foreign or empty texts are dropped,
 * relative ones are put under DataFolder, and DataFolder itself is the last resort.
 */
#include "app/core/settingsfolders.h"

#include "shared/apppaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A usable absolute form of the saved folder, or an empty text.
QString LocalFolder(const QString& value)
{
    if (value.isEmpty() || IsForeignPath(value))
        return QString();
    // Joined as plain text, so DataFolder has to end with "/": "/d/" and "logs" give "/d/logs".
    return QDir::isRelativePath(value) ? DataFolder + value : value;
}

bool MakeFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

} // namespace

bool IsForeignPath(const QString& path)
{
    if (path.contains(QLatin1Char('\\')))
        return true;
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

QString SettingsFolder(const QString& value, const QString& fallbackName)
{
    const QString folder = LocalFolder(value);
    if (MakeFolder(folder))
        return WithSlash(folder);
    const QString fallback = WithSlash(DataFolder + fallbackName);
    // With an empty DataFolder the fallback would be a relative path, created in whatever the
    // current directory is.
    if (!DataFolder.isEmpty() && MakeFolder(fallback))
        return fallback;
    return DataFolder;
}

QString ExistingFolderOrDataFolder(const QString& value)
{
    const QString folder = LocalFolder(value);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : DataFolder;
}
