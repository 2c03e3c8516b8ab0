/*
 * Fills the services a report frame needs from the main window; parts that are missing stay null,
 * which the frame accepts.
 */
#include "app/analysisframeservices.h"

#include "app/core/docksites.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"

#include <QPointer>

AnalysisFrameServices MainWindowFrameServices(TfrmMain& main)
{
    AnalysisFrameServices services;
    if (WindowManagement* management = FindWindowManagement(main))
        services.Docks = &management->Docks();
    services.DockLocks = &main.Docks();
    services.MainWindow = &main;
    // The frame keeps the callback, so it holds a guarded pointer: once the main window is gone
    // the title text is empty.
    QPointer<TfrmMain> owner(&main);
    services.EventAndTrack = [owner] {
        if (!owner)
            return QString();
        const TSessionInfo& session = owner->Model().CurrentSession;
        return session.EventName + QLatin1Char('-') + session.TrackName;
    };
    services.SettingsFile = [] { return SettingsFile(QStringLiteral(".ini")); };
    return services;
}
