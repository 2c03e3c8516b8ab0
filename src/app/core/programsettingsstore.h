#pragma once

// The program settings file: which file is read and written, the main window's reading of it and
// the ordered save of the whole program's settings.

#include "app/core/appsettings.h"

#include <QString>

#include <functional>

class IniFile;
class RaceModel;
class TTallyrig;
class WindowRegistry;

// The program settings file the writers write: SettingsPath with ".ini".
QString ProgramSettingsFile();
// The program file's own ".ini" in the program's folder, read when the first does not exist.
QString ProgramNamedSettingsFile();
// The settings-file rule: ProgramSettingsFile() when it exists, else ProgramNamedSettingsFile()
// when that exists, else ProgramSettingsFile().
QString ProgramSettingsFileToRead();

class ProgramSettingsStore
{
public:
    ProgramSettingsStore(AppSettings& settings, RaceModel& model, WindowRegistry& windows);

    // The decoder whose section the save writes first; none: that step is skipped.
    TTallyrig* Decoder = nullptr;
    // Writes the main window's own form settings (placement, no labels) into the image; grid
    // column files go into `columnFolder`, the folder of the settings file. False, with the reason
    // in `error`, when it fails. Unset: that step writes nothing.
    std::function<bool(IniFile& ini, const QString& columnFolder, QString* error)> SaveMainFormSettings;
    // Receives each caption of the save ("Saved Input Settings: 0.002.", ...) for the main
    // window's caption.
    std::function<void(const QString& caption)> Progress;

    // Reads the file chosen by the settings-file rule (ReadProgramSettings); a missing file gives
    // every default.
    void Load();

    // Saves the program's settings in this order, each step reported through Progress:
    //  1. the decoder's settings ("Saved Input Settings: T."),
    //  2. the car colours of every competitor ("Saved Car Color Settings: T (D)."),
    //  3. the image of ProgramSettingsFile() is opened;
    //  4. the primary, best-lap, best-splits and best-rolling-lap maps that exist,
    //  5. the graph window, pit-stop analysis, scoreboard (section "F7"), lap chart and running
    //     order that exist,
    //  6. the main window's form settings,
    //  7, 9. the main window's keys (SessionResults and LiveSections written anew: keys of columns
    //     that no longer exist go; other keys of those sections are kept),
    //  10. each visible timing window as "TimingWindow_" + n and Application TimingWindows = n,
    //  11. each visible map window of the group, Application Maps = their count,
    //  12. each graph window of the group, Application Graphs = their count,
    //  13. the client socket's address and port,
    //  14. the image is written to the file ("Saved Settings: T (D)").
    // T is the seconds since the save began, D since the step began. The first failure ends the
    // save: false, with the reason in `error`.
    bool saveProgramSettings(QString* error = nullptr);

private:
    AppSettings& settings_;
    RaceModel& model_;
    WindowRegistry& windows_;
};
