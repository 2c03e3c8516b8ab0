/*
 * Swaps the process-wide folder paths for ones under a root: the constructor saves the old values
 * before overwriting them, and the destructor restores them.
 */
#include "support/programfolders.h"

#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"

#include <QDir>

ScopedProgramFolders::ScopedProgramFolders(const QString& root)
    : dataFolder_(DataFolder), settingsPath_(SettingsPath), databaseFolder_(DatabaseFolder)
{
    const QDir dir(root);
    DataFolder = dir.filePath(QStringLiteral("data/"));
    SettingsPath = DataFolder + QStringLiteral("corvalo");
    DatabaseFolder = dir.filePath(QStringLiteral("db/"));
    valid_ = QDir().mkpath(DataFolder) && QDir().mkpath(DatabaseFolder);
    SetProgramFilePath(dir.filePath(QStringLiteral("bin/corvalo")));
}

ScopedProgramFolders::~ScopedProgramFolders()
{
    // Both connections are closed before the paths change back, so none stays open on files under
    // the root.
    TheSessionDatabase().Session.close();
    TheSessionDatabase().Weather.close();
    SetProgramFilePath(QString());
    DataFolder = dataFolder_;
    SettingsPath = settingsPath_;
    DatabaseFolder = databaseFolder_;
}
