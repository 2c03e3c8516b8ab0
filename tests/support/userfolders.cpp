/*
 * Records the folder variables and the path globals before the environment changes, so the
 * destructor can undo both its own settings and what a test did to those globals.
 */
#include "support/userfolders.h"

#include <QDir>

#include "shared/apppaths.h"

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

} // namespace

ScopedUserFolders::ScopedUserFolders()
    : dataFolder_(DataFolder), settingsPath_(SettingsPath), databaseFolder_(DatabaseFolder), logFolder_(LogFolder),
      title_(ApplicationTitle)
{
    // Whether a variable was set is kept apart from its value, since qgetenv gives an empty array
    // for an unset variable and an empty one alike; the destructor unsets the first and puts back
    // the second.
    for (const char* name : kVariables)
        environment_.append(Saved{name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    QDir().mkpath(Config());
    QDir().mkpath(Data());
    QDir().mkpath(Path(QStringLiteral("home/.cache")));
    qputenv("HOME", Home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Config().toLocal8Bit());
    qputenv("XDG_DATA_HOME", Data().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", Path(QStringLiteral("home/.cache")).toLocal8Bit());
}

ScopedUserFolders::~ScopedUserFolders()
{
    for (const Saved& saved : environment_) {
        if (saved.set)
            qputenv(saved.name.constData(), saved.value);
        else
            qunsetenv(saved.name.constData());
    }
    DataFolder = dataFolder_;
    SettingsPath = settingsPath_;
    DatabaseFolder = databaseFolder_;
    LogFolder = logFolder_;
    ApplicationTitle = title_;
    SetProgramFilePath(QString());
}
