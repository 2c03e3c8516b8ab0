/*
 * Holds the process-wide folders and title as plain globals and derives settings paths from them.
 * No lock guards them, so they must be set before other threads read them. ProgramFilePath is the
 * base for the program folder and the fallback settings file, so an override set there moves both.
 */
#include "shared/apppaths.h"

#include <QCoreApplication>
#include <QFileInfo>

QString DataFolder;
QString SettingsPath;
QString DatabaseFolder;
QString LogFolder;
QString ApplicationTitle = DefaultApplicationTitle();

namespace {

// A local static is built on first use, whatever the initialization order of other globals.
QString& ProgramFileOverride()
{
    static QString path;
    return path;
}

} // namespace

QString DefaultApplicationTitle()
{
    return QStringLiteral("Corvalo T&S Analysis (Zandor Zorvik)");
}

void SetProgramFilePath(const QString& path)
{
    ProgramFileOverride() = path;
}

QString ProgramFilePath()
{
    const QString& path = ProgramFileOverride();
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

QString ProgramFolder()
{
    QString folder = QFileInfo(ProgramFilePath()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ChangeFileExt(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must follow at least one character of the file name. In "/a/.ini" slash is 2 and dot
    // 3, so the extension is appended; without a folder slash is -1.
    if (dot > slash + 1)
        return path.left(dot) + extension;
    return path + extension;
}

QString SettingsFile(const QString& extension)
{
    return ChangeFileExt(SettingsPath, extension);
}

QString SettingsFileToRead(const QString& programSettings, const QString& programNamedIni)
{
    // When neither file exists, programSettings is returned, so the result may name a missing
    // file.
    if (!QFileInfo::exists(programSettings) && !programNamedIni.isEmpty() && QFileInfo::exists(programNamedIni))
        return programNamedIni;
    return programSettings;
}

QString ProgramSettingsToRead()
{
    return SettingsFileToRead(SettingsFile(QStringLiteral(".ini")),
                              ChangeFileExt(ProgramFilePath(), QStringLiteral(".ini")));
}

QString IniKeyPlace(const QString& section, const QString& key, const QString& file)
{
    const QString place = QLatin1Char('[') + section + QStringLiteral("] ") + key;
    return file.isEmpty() ? place : place + QStringLiteral(" in ") + file;
}

QString WithSeparator(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
