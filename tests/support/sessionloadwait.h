#pragma once

// Lets the event loop run a session-file load that `start` (a call of SessionFileCommands'
// LoadFrom or LoadAsked) begins, until it ends; the load's outcome, false when none started.

#include "feed/exchange/sessionfilecommands.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <optional>

template <class Start> bool WaitForSessionLoad(SessionFileCommands& files, Start&& start)
{
    std::optional<bool> loaded;
    QEventLoop loop;
    QObject::connect(&files, &SessionFileCommands::loadFinished, &loop, [&](bool result) {
        loaded = result;
        loop.quit();
    });
    if (!start())
        return loaded.value_or(false);
    if (!loaded) {
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return loaded.value_or(false);
}

inline bool LoadSessionAndWait(SessionFileCommands& files, const QString& file)
{
    return WaitForSessionLoad(files, [&] { return files.LoadFrom(file); });
}
