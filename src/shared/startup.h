#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include "shared/platform/elevation.h"
#include "shared/platform/windowraise.h"

// The start-up checks of the program: where its data lives, the records of the versions that have
// run, and the guard that keeps an installing or updating start from running beside the instance
// it replaces. They run before any other window is created.

// What the checks ask of the shell: messages, one Yes/No question, starting a replaced program
// file and ending the application. Unset members fall back to a log line, No, a detached start
// and QCoreApplication::quit().
struct StartupServices
{
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& text)> confirm; // true for Yes
    std::function<bool(const QString& programFile)> launch;
    // Clears the main window's show, hide, close and resize handlers and ends the application.
    std::function<void()> terminate;
};

// Fixes DataFolder and SettingsPath and records this version's location in the user registry; at
// the first start of a new version it offers to replace an older copy of the program found
// elsewhere. True when the program may go on; false when it has to end (a replacement was made and
// the new copy started, a replacement failed, or no usable data folder could be found).
bool RegisterProgramVersion(const StartupServices& services);

// Chooses DataFolder and SettingsPath (the first part of RegisterProgramVersion): the program's
// folder, or the user's data folder for the program when the program runs from the desktop folder
// or its folder cannot be written to. False, after a message, when that folder cannot be used
// either.
bool ChooseDataFolder(const StartupServices& services);

// The user's data folder for the program: the user's data folder, "/", the program file's name
// without its extension and "/".
QString ApplicationDataFolder();

// The registry key of the version records: "Software\Vardex\" + the application title.
QString VersionRegistryKey();
// The file name of the backup of a program file of the given version: the name with "_V" and
// the version put before its extension ("corvalo" of 0.9.0.0 gives "corvalo_V0.9.0.0",
// "Timing.exe" of 5.1.0.7 gives "Timing_V5.1.0.7.exe").
QString VersionBackupName(const QString& programFile, const QString& version);

// Removes the records of all versions but keeps "Application", optionally deleting the program
// files they name (only regular files called like the program or its backup of that version, never
// the running program), then records the running version again. Always true.
bool CleanVersionRegistry(bool deleteFiles);

// True when any argument after the program path holds the word, compared in upper case; a part of
// an argument is enough ("-updating" and "/UPDATING=1" both hold UPDATING).
bool CmdLineHasSwitch(const QString& word, const QStringList& arguments);
bool CmdLineHasSwitch(const QString& word); // on the process's own arguments

struct InstanceGuardOptions
{
    QStringList arguments;                // empty: the process's own arguments
    int waitSteps = 30;                   // steps to wait for an earlier instance
    std::chrono::milliseconds step{1000}; // with "INSTALLING" or "UPDATING"
    // Unset: the process ends at once. Set: it is called and the guard returns false.
    std::function<void(int exitCode)> endProcess;
};

// Keeps a second instance from running beside one that holds the instance semaphore (named by
// the application title). Started with "INSTALLING" or "UPDATING", it waits up to 30 x 1 s for the
// earlier instance to end; when the semaphore stays taken (or at once without those words) it asks
// the running instance to raise its window of the given class and ends this process. True when
// the program may go on; the semaphore is then held until this process ends.
bool SingleInstanceGuard(const QString& windowClassName);
bool SingleInstanceGuard(const QString& windowClassName, const InstanceGuardOptions& options);

// The exit code of a process that the guard ends.
constexpr int kInstanceGuardExitCode = 0;

// The switch of the diagnostic trace of the car-position estimate: always off.
constexpr bool TraceEnabled()
{
    return false;
}
