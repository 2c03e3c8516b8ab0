/*
 * Carries out what the start-up checks ask of the shell: each function calls the matching
 * StartupServices member if it is set and otherwise uses its own fallback.
 */
#include "shared/startupservices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

void ShowStartupMessage(const StartupServices& services, const QString& text)
{
    if (services.showMessage)
        services.showMessage(text);
    else
        qWarning().noquote() << text;
}

bool AskStartupQuestion(const StartupServices& services, const QString& text)
{
    return services.confirm ? services.confirm(text) : false;
}

bool LaunchProgram(const StartupServices& services, const QString& programFile)
{
    // The fallback is for an unset member only; a launch that reports false is not tried again.
    if (services.launch)
        return services.launch(programFile);
    return QProcess::startDetached(programFile, {});
}

void TerminateApplication(const StartupServices& services)
{
    if (services.terminate)
        services.terminate();
    else
        QCoreApplication::quit();
}
