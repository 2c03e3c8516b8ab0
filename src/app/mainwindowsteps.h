#pragma once

// The steps of the main window's start-up, first show, reload and shut-down that belong to other
// parts of the program. Each is a named hook the owning part fills when it is built (the results
// grid, the live sections grid, the options, the layout templates, the track map, the display
// loop, the connection, the replay, ...). An unset hook means that part does not exist yet: its
// step is skipped, and what it would set keeps its value.
//
// The hooks run on the main thread, in the order the main window calls them (see mainwindow.h).

#include "app/core/displaycaption.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QObject;

struct MainWindowSteps
{
    // --- Initialisation (InitForm), in call order -------------------------------------------
    // Creates the primary track map window when it does not exist and attaches it to the main
    // window's map image (window management). Unset: the start-up placeholder map.
    std::function<void()> enableTrackMap;
    // Sort by QRank+ with no sender: restores its check state and caption from QRankLap (options).
    std::function<void()> setSortByQRankPlus;
    // The program settings file loaded as a layout template (the main window as sender), when no
    // template item is checked (layout templates). Unset: only its plain values are read
    // (ReadTemplateSettings).
    std::function<void(QObject* sender)> loadTemplate;
    // The template "Auto" chose (its item's name): checked, and loaded unless its file is the one
    // on screen (layout templates). Unset: loadTemplate with the item.
    std::function<void(const QString& item)> loadAutomaticTemplate;
    // The default result columns for the session type (results grid).
    std::function<void()> setDefaultResultsColumns;
    // The live sections' titles (live sections grid).
    std::function<void()> updateLiveSectionTitles;
    // The live sections' column widths for the sender (live sections grid).
    std::function<void(QObject* sender)> setLiveSectionColumnWidths;
    // The settings' live sections columns onto the grid as they are (after a settings or layout
    // reader changed them); with `programSettings` also the live sections font and a width pass
    // (live sections grid).
    std::function<void(bool programSettings)> applyLiveSectionColumns;
    // The live sections layout file of the track kind (layout templates).
    std::function<void()> loadLiveSectionLayout;
    // The result columns' widths and the grid's size (results grid).
    std::function<void()> setResultsColumnWidths;
    std::function<void()> sizeResultsGrid;
    // The fourteen entries of the heat-map colour scale (grid colouring).
    std::function<void()> fillHeatMapScale;
    // Applies the side effects of an option item; a null sender applies every option (options).
    std::function<void(QObject* sender)> toggleMenuItem;
    // Clears the replay's stop point (replay).
    std::function<void()> clearReplayStopPoint;

    // --- First show (FormShow) ------------------------------------------------------------------
    // The primary track map (track map). Start-up loads its map only when it exists and holds no
    // track points yet.
    struct TrackMap
    {
        std::function<bool()> exists;
        std::function<bool()> pointsEmpty;
        // The file the map window's open dialog holds (its current map file); empty: none.
        std::function<QString()> currentMapFile;
        // The maps folder (ending with "/"); unset: DataFolder.
        std::function<QString()> mapsFolder;
        // Loads a map file; false or an exception when it cannot.
        std::function<bool(const QString& file)> load;
        // After loading: the map window re-docks and shows itself, and every map window runs its show step.
        std::function<void()> afterLoad;
    } trackMap;
    // A newer program version, as the announcement and caption texts (program update). The check
    // runs in the background, so start-up goes on at once; `announce` runs when it found one.
    struct UpdateNotice
    {
        QString Date;           // short date format
        QString UpdateVersion;  // the newer version
        QString CurrentVersion; // this program's version
    };
    std::function<void(std::function<void(const UpdateNotice& notice)> announce)> checkForUpdate;
    // When the previous run ended without a clean shut-down while a session's database was open,
    // asks whether to continue that session and restores it on Yes; from here on this run's own
    // mark is kept (session database commands). Runs before the connection is made.
    std::function<void()> continueAfterUncleanEnd;
    // The connection to the timing server (timing-server connection).
    std::function<bool()> inputConnectionOpen;    // the input thread exists and its socket is open
    std::function<void()> connectToTimingScoring; // connects without asking when it knows the server
    // The web-socket client's events and its health tick (web-socket feed client).
    std::function<void()> startWebSocketClient;
    // The display tick (500 ms) and the status tick (1 s) (display loop, status panel).
    std::function<void()> displayTick;
    std::function<void()> statusTick;
    // Puts a progress or race-control text into the announcement list (announcements). Unset: the
    // text goes on top of the list as it is.
    std::function<void(const QString& text)> addAnnouncement;
    // What the caption shows of other parts (display loop). The input thread's socket: its state
    // and server address; none without input thread or socket.
    std::function<std::optional<MainCaptionState::Connection>()> inputConnection;
    // The default timing server host: a connection to it shows nothing in the caption.
    std::function<QString()> defaultTimingHost;
    // While a session loads: the competitor row being restored and the number of rows.
    std::function<std::pair<int64_t, int64_t>()> sessionLoadProgress;

    // --- Replay (log replay) --------------------------------------------------------------------
    std::function<bool()> replayPlaying;    // "Play" shows "Pause"
    std::function<void()> toggleReplayPlay; // clicks "Play"
    std::function<bool()> replayFileOpen;   // "Close File" is enabled
    std::function<void()> closeReplayFile;  // clicks "Close File"
    // Loads a replay file as Replay > Load File does and plays it.
    std::function<void(const QString& file)> loadAndPlayReplay;

    // --- Shut-down (FormClose) ------------------------------------------------------------------
    // Stops the display timers of other windows (drive-times report, track map) and sets the
    // replay remote's play button to ">".
    std::function<void()> stopWindowTimers;
    // Tells the input thread to end, closes its socket, and waits until it has ended.
    std::function<void()> endInputThread;
    // Closes the stint report.
    std::function<void()> closeStintReport;
    // "No" to "Save Settings": the parts that write their settings once more when they are
    // destroyed (the dock host's placement, the web-socket address) leave the file as it is.
    std::function<void()> keepSettingsFile;
    // The settings save of the layout templates with no sender (the program settings first, then
    // the template of the checked item). Unset: the program settings alone.
    std::function<bool(QString* error)> saveTemplate;
    // Saves the session file without asking, on a thread of its own while the event loop goes on
    // (session files); `done` follows on the main thread with the outcome. Unset: the automatic
    // ".bin" name, written before the call returns.
    std::function<void(std::function<void(bool saved)> done)> saveSessionStream;
    // Writes the results CSV without asking (results grid); the file written, empty when none.
    // The session close calls it under "AutoSave CSV". Unset: no CSV is written.
    std::function<QString()> saveResultsCsv;
    // Frees the analysis map windows and the class sub-menus' items.
    std::function<void()> releaseWindows;
    // The shut-down ended cleanly: the run's mark is removed (session database commands).
    std::function<void()> markCleanEnd;

    // --- Settings reload ("Load Settings") --------------------------------------------------
    // Extra windows (time cards, graph windows, timing and custom windows, the analysis maps)
    // re-read their settings from the image; the registry's windows are walked by the main window.
    std::function<void(const class IniFile& ini)> reloadExtraWindows;
    // The settings dialog re-reads what it keeps from the data folder (the recent server addresses)
    // while the chosen file's folder is the data folder. Unset: nothing.
    std::function<void()> reloadSettingsDialog;
};
