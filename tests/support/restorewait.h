#pragma once

// Lets the event loop run the slices of a restore that `started` (the return of a restore
// command) until it ends; the restore's outcome, false when none started.

#include "feed/databasecommands.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

inline bool WaitForRestore(DatabaseCommands& commands, bool started)
{
    if (!started || !commands.RestoreRunning())
        return false;
    bool restored = false;
    QEventLoop loop;
    QObject::connect(&commands, &DatabaseCommands::restoreFinished, &loop, [&](bool result) {
        restored = result;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return restored;
}
