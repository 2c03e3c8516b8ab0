#pragma once

// Lets the event loop run the slices of a restore that `started` (the return of a restore
// command) until it ends; the restore's outcome, false when none started or it did not end within
// five minutes (a bound that only keeps a broken restore from hanging the test run).

#include "feed/databasecommands.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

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
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    loop.exec();
    return restored;
}
