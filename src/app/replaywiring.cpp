#include "app/replaywiring.h"

#include "app/core/displayloop.h"
#include "app/mainwindow.h"
#include "app/replaymenu.h"
#include "feed/exchange/relayserver.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"

ReplayLoop& InstallReplay(TfrmMain& main, InputLoop& loop)
{
    auto* replay = new ReplayLoop(loop, &main);
    new ReplayMenu(*replay, &main, main.Menus().menu(QStringLiteral("mnuReplay")));

    QObject::connect(replay, &ReplayLoop::playbackSpeedChanged, &main,
                     [&main](double speed) { main.Settings().PlaybackSpeed = speed; });
    QObject::connect(replay, &ReplayLoop::stateChanged, &main,
                     [&main, replay] { main.Settings().PlaybackPath = replay->ReplayFolder; });
    QObject::connect(replay, &ReplayLoop::captionRequested, &main, &TfrmMain::SetCaption);
    // Replayed lines go to the relay's subscribers as received lines do.
    replay->hooks.relayLines = [&main](QByteArrayView lines) { main.Relay().ReplayedLines(lines); };
    // The end of a replay: the last lines decoded and the windows painted before the time it took
    // is shown (the message box holds the screen until it is answered).
    replay->hooks.showEndState = [&main] {
        main.Loop().ProcessInputTimer();
        main.triggerUpdateDisplays();
        main.repaint();
    };

    // The display tick writes the Replay menu's progress and, at speed 99, refreshes only the
    // caption and the status panel.
    DisplayLoop::Hooks& display = main.Display().hooks;
    display.replayFile = [replay] {
        return DisplayLoop::Hooks::ReplayFile{replay->IsLoaded(), replay->Position(), replay->Size(),
                                              replay->IsPlaying()};
    };
    display.replayAtFullSpeed = [replay] { return replay->WithoutDisplay(); };

    MainWindowSteps& steps = main.steps;
    steps.replayPlaying = [replay] { return replay->IsPlaying(); };
    steps.toggleReplayPlay = [replay] { replay->TogglePlay(); };
    steps.replayFileOpen = [replay] { return replay->IsLoaded(); };
    steps.closeReplayFile = [replay] { replay->CloseFile(); };
    // Initialisation, after the program settings were read: no stop point, their speed and folder.
    steps.clearReplayStopPoint = [&main, replay] {
        replay->ClearStopPoints();
        replay->SetPlaybackSpeed(main.Settings().PlaybackSpeed);
        replay->ReplayFolder = main.Settings().PlaybackPath;
    };
    steps.loadAndPlayReplay = [replay](const QString& file) {
        if (replay->LoadFile(file) == ReplayLoop::LoadResult::Loaded)
            replay->Play();
    };
    return *replay;
}
