#pragma once

// The program settings that belong to the main window and the shell: what the program settings
// file holds beside the race-model options (which live in RaceModel) and the process-wide folders
// and print margins (shared/apppaths.h, shared/printmargins.h). The main window copies its
// widgets' state (panel sizes, fonts, columns, the printer's orientation) into this value before a
// save and applies it after a read; the readers take each value the setting holds as the default
// where a key is read with "current" as its default.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// A font as the settings file keeps it: name, size in points, style bits (1 bold, 2 italic,
// 4 underline, 8 strike-out) and colour (red in the lowest byte).
struct FontSettings
{
    QString Name = QStringLiteral("Sans Serif");
    int Size = 9;
    int Style = 0;
    int32_t Color = 0;

    bool operator==(const FontSettings&) const = default;
};

// One grid column: its title (a column code for the results grid) and its width in pixels.
struct ColumnSetting
{
    QString Title;
    int Width = 64;

    bool operator==(const ColumnSetting&) const = default;
};
using ColumnLayout = QList<ColumnSetting>;

// The colours of section Colors, each a colour integer with red in the lowest byte.
struct ColourSettings
{
    int32_t TeamCar = 42495;         // RGB 255,165,0
    int32_t Highlight = 42495;       // the other team cars
    int32_t Announcement = 16776960; // RGB 0,255,255
    int32_t Title = 12632256;        // grid titles, RGB 192,192,192 (the theme may set another start value)
    int32_t Flash = 255;             // RGB 255,0,0
    int32_t LappedCar = 12632256;
    int32_t Shaded = 12632256; // shaded rows (the theme may set another start value)
    int32_t DeltaR1 = 255;
    int32_t DeltaR2 = 17919; // RGB 255,69,0
    int32_t DeltaR3 = 42495;
    int32_t DeltaR = 13353215;     // RGB 255,192,203
    int32_t DeltaG = 32768;        // RGB 0,128,0
    int32_t SessionBest = 8388736; // RGB 128,0,128
    int32_t PersonalBest = 65280;  // RGB 0,255,0
    int32_t Warn = 42495;
    int32_t Alert = 255;
    int32_t Application = 16777215; // the main window's colour (white in the light theme)

    bool operator==(const ColourSettings&) const = default;
};

// The host the program dials when the settings name no timing server.
QString DefaultTimingServerHost();

struct AppSettings
{
    AppSettings();

    // --- Application
    QString ProgramVersion;              // written as Version: the program's four-number version
    bool DoubleBuffered = true;          // read only
    std::optional<int> PrintOrientation; // 0 portrait, 1 landscape; none (not written) without a printer
    int WindowState = 0;                 // 0 normal, 1 minimised, 2 maximised (written only)
    FontSettings ResultsFont;            // font of the results panel
    int TimingWindows = 0;               // saved window counts as a template read them
    int Maps = 0;
    int Graphs = 0;
    int TimingWindowRowSpace = -2; // RowSpace, given to timing windows opened later

    // --- ClientSocket, RelayServer
    QString ClientAddress;                       // Addr, default DefaultTimingServerHost()
    QString ClientPort = QStringLiteral("9000"); // Get Session: the relays' port
    // The relay listens on the loopback interface unless the user names another address; peers
    // other than loopback ones are served only when AllowedPeers lists them.
    QString RelayAddress = QStringLiteral("127.0.0.1");
    QString RelayPort = QStringLiteral("9000");
    QString RelayAllowedPeers; // AllowedPeers: addresses and subnets, comma-separated

    // --- Playback, Database LoadPath (LogFolder and DatabaseFolder are process-wide)
    QString PlaybackPath;       // replay folder; DataFolder when it names no folder
    double PlaybackSpeed = 1.0; // above 0
    QString DatabaseLoadPath;   // session-load folder; DataFolder when it names no folder

    // --- PitStops (MinimumTime is RaceModel::MinimumPitStopTime, FuelCapacity
    // RaceModel::DefaultFuelCapacity, the thresholds the live session's)
    int PitStopTime = 15000;
    int PitStopRange = 0;
    double FuelFlowRate = 0;
    int MinimumRequiredPitTime = 0;
    int PitBoxToPitOutTime = 0;
    int PitStopDigits = 4;

    ColourSettings Colours;

    // --- Layout. MapMinimumWidth and MainPageCount are limits the main window gives the reader.
    int RowsToShade = 1; // at least 1
    // The session status panel's "To Go" heading at the last save (empty: the panel's own).
    QString StatusToGoTitle;
    int TopHeight = 250;
    int ResultsWidth = 600;
    int MapWidth = 300;
    int MapMinimumWidth = 100;
    int MainPageTabIndex = 0;
    int MainPageCount = 1;

    // --- Team (TeamCars is RaceModel::TeamCars), Options, QRank
    int GrowFont = 0; // points added to the team-car rows' font
    bool BoldFont = false;
    int FastLapMargin = 0;
    int QRankLap = -1;

    // --- Announcements
    FontSettings AnnouncementFont;
    int AnnouncementHeight = 100;

    // --- SessionResults (MaxLapTime, MaxTrackTime, Digits and TowThreshold are in RaceModel)
    ColumnLayout ResultsColumns;
    // The last read of the settings or a template found results column widths in the file: the
    // grid keeps them instead of fitting its columns to their texts.
    bool ResultsWidthsFromFile = false;
    int NumberColumn = -1; // index of the column titled "Nr", -1 none
    int LapFactor = 5;
    double HoldTime = 5000;
    double LTRThreshold = 0.1;
    double DiffThreshold = 1.05;

    // --- LiveSections (Digits is RaceModel::LiveSectionDigits), Reports
    ColumnLayout LiveSectionColumns;
    // As ResultsWidthsFromFile, for the live sections grid.
    bool LiveSectionWidthsFromFile = false;
    FontSettings LiveSectionFont;
    int ReportDigits = 4;

    // --- Telemetry, TrackMap
    int BrakeThreshold = 0;   // the telemetry brake threshold, kept for the templates
    QString MapsFolder;       // the folder of the track maps
    QString TrackMapFileName; // the track map file in use

    bool operator==(const AppSettings&) const = default;
};

// Menu captions that show a setting.
QString TeamCarMenuCaption(const QString& teamCars); // "Set Team Car [12,7]"
QString PlaybackSpeedCaption(double speed);          // "Speed [2.5x]"
QString RelayServerCaption(const QString& port);     // "Relay Server (9000)"
