/*
 * Decides at start-up where the program keeps its data and sets the shared DataFolder and
 * SettingsPath to match. ChooseDataFolder tries the program's own folder first, or the local
 * application data folder when the program runs from a desktop, and falls back to the latter when
 * a test file cannot be written. It returns false, after a message, when neither works.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/apppaths.h"
#include "shared/platform/knownfolders.h"
#include "shared/startup.h"
#include "shared/startupservices.h"

namespace {

// The program runs from a desktop folder: the user's desktop, or any folder named "Desktop".
bool IsDesktopFolder(const QString& folder)
{
    const QString desktop = GetKnownFolderPath(KnownFolder::Desktop);
    if (!desktop.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(desktop))
        return true;
    // cleanPath drops a trailing separator, without which fileName() would be empty and never
    // match.
    return QFileInfo(QDir::cleanPath(folder)).fileName().compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0;
}

// Creates, writes and deletes a small file in the folder.
bool FolderIsWritable(const QString& folder)
{
    // The name is appended directly, so the folder must end with a separator.
    QFile file(folder + QStringLiteral("testfile.tmp"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1() + " Test file.\n";
    // QFile buffers writes, so the flush is needed for a failure such as a full disk to show here.
    const bool written = file.write(line) == line.size() && file.flush();
    file.close();
    const bool removed = file.remove();
    return written && removed;
}

// Sets both paths together, so the settings file stays in the data folder under the program's file
// name.
void UseApplicationDataFolder(const QString& programFile)
{
    DataFolder = ApplicationDataFolder();
    SettingsPath = DataFolder + QFileInfo(programFile).fileName();
}

} // namespace

QString ApplicationDataFolder()
{
    const QString base = GetKnownFolderPath(KnownFolder::LocalAppData);
    if (base.isEmpty())
        return QString();
    // completeBaseName drops the last suffix only: tool.v2.exe gives the folder tool.v2/.
    return WithSeparator(base) + QFileInfo(ProgramFilePath()).completeBaseName() + QLatin1Char('/');
}

bool ChooseDataFolder(const StartupServices& services)
{
    const QString program = ProgramFilePath();
    DataFolder = ProgramFolder();
    SettingsPath = program;

    if (IsDesktopFolder(DataFolder)) {
        UseApplicationDataFolder(program);
        // Shown after the switch, because the text names the new DataFolder.
        ShowStartupMessage(services, QStringLiteral("Running ") + program +
                                         QStringLiteral(" from Desktop is not recommended. Please consider moving ") +
                                         program + QStringLiteral(" to a different location.") + QLatin1Char('\n') +
                                         QStringLiteral("Saving data files to ") + DataFolder);
    }

    // After the desktop switch the folder may not exist yet; the test then fails and the code
    // below creates it.
    if (!DataFolder.isEmpty() && FolderIsWritable(DataFolder))
        return true;

    UseApplicationDataFolder(program);
    if (!DataFolder.isEmpty() && QDir().mkpath(DataFolder) && FolderIsWritable(DataFolder))
        return true;

    ShowStartupMessage(services, QStringLiteral("Cannot create or write to the data folder ") + DataFolder +
                                     QLatin1Char('\n') +
                                     QStringLiteral("The program cannot save its settings and will close."));
    return false;
}
