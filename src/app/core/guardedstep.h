#pragma once

// One step of the display loop or the refresh commands that may fail on its own: a step that
// throws is reported by name and the loop goes on with the next step.

#include "shared/ticktimes.h"

#include <QString>

#include <exception>
#include <functional>

// Runs `step`; when it throws, hands "Error in <name>" to `report` (when set) and returns false.
template <class Step>
bool RunGuardedStep(const char* name, Step&& step, const std::function<void(const QString&)>& report)
{
    const ticktimes::Scope timed(name);
    try {
        step();
        return true;
    } catch (...) {
        if (report)
            report(QStringLiteral("Error in ") + QLatin1String(name));
        return false;
    }
}
