#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shared/apppaths.h"
#include "shared/platform/instancesemaphore.h"
#include "shared/startup.h"

bool CmdLineHasSwitch(const QString& word, const QStringList& arguments)
{
    const QString wanted = word.toUpper();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].toUpper().contains(wanted))
            return true;
    }
    return false;
}

bool CmdLineHasSwitch(const QString& word)
{
    return CmdLineHasSwitch(word, QCoreApplication::arguments());
}

bool SingleInstanceGuard(const QString& windowClassName)
{
    return SingleInstanceGuard(windowClassName, InstanceGuardOptions{});
}

bool SingleInstanceGuard(const QString& windowClassName, const InstanceGuardOptions& options)
{
    const QStringList arguments = options.arguments.isEmpty() ? QCoreApplication::arguments() : options.arguments;
    const bool replacing = CmdLineHasSwitch(QStringLiteral("UPDATING"), arguments) ||
                           CmdLineHasSwitch(QStringLiteral("INSTALLING"), arguments);
    // Without those words the earlier instance is not waited for; one step still lets a free
    // semaphore be taken.
    const auto wait = options.step * (replacing ? std::max(options.waitSteps, 1) : 1);

    switch (InstanceSemaphore::AcquireForProcess(ApplicationTitle, wait)) {
    case InstanceSemaphore::Result::Acquired:
        return true;
    case InstanceSemaphore::Result::Failed:
        // A semaphore that cannot be used must not keep the program from starting.
        qWarning().noquote() << "Instance check not available:" << InstanceSemaphore::ErrorString();
        return true;
    case InstanceSemaphore::Result::Busy:
        break;
    }

    BringWindowToFront(windowClassName);
    if (options.endProcess) {
        options.endProcess(kInstanceGuardExitCode);
        return false;
    }
    // A thread still waits on the semaphore, so the process ends without running destructors.
    std::fflush(nullptr);
    std::_Exit(kInstanceGuardExitCode);
}
