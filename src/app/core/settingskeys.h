#pragma once

// The section and key names of the program settings file and the layout templates, as existing
// files spell them ("Righ Margin", "WarningTheshold" and "AlertTheshold" included). Names compare
// without regard to case, so "Time" and "time" of section PitStops are one key.

#include <QString>

namespace SettingsSection {
inline const QString Application = QStringLiteral("Application");
inline const QString ClientSocket = QStringLiteral("ClientSocket");
inline const QString RelayServer = QStringLiteral("RelayServer");
inline const QString Print = QStringLiteral("Print");
inline const QString Playback = QStringLiteral("Playback");
inline const QString Log = QStringLiteral("Log");
inline const QString Database = QStringLiteral("Database");
inline const QString PitStops = QStringLiteral("PitStops");
inline const QString Colors = QStringLiteral("Colors");
inline const QString Layout = QStringLiteral("Layout");
inline const QString Team = QStringLiteral("Team");
inline const QString Options = QStringLiteral("Options");
inline const QString QRank = QStringLiteral("QRank");
inline const QString Announcements = QStringLiteral("Announcements");
inline const QString SessionResults = QStringLiteral("SessionResults");
inline const QString LiveSections = QStringLiteral("LiveSections");
inline const QString Reports = QStringLiteral("Reports");
inline const QString Telemetry = QStringLiteral("Telemetry");
// The section of the timing window saved as number n: TimingWindowPrefix + n.
inline const QString TimingWindowPrefix = QStringLiteral("TimingWindow_");
// The section of the default timing window.
inline const QString Scoreboard = QStringLiteral("F7");
} // namespace SettingsSection

namespace SettingsKey {
// Application
inline const QString Version = QStringLiteral("Version");
inline const QString Doublebuffered = QStringLiteral("Doublebuffered");
inline const QString UseSectionTime = QStringLiteral("UseSectionTime");
inline const QString PrintOrientation = QStringLiteral("PrintOrientation");
inline const QString WindowState = QStringLiteral("WindowState");
inline const QString TimingWindows = QStringLiteral("TimingWindows");
inline const QString Maps = QStringLiteral("Maps");
inline const QString Graphs = QStringLiteral("Graphs");
// The extra time cards open at the save, by name, comma-separated.
inline const QString TimeCards = QStringLiteral("TimeCards");
inline const QString RowSpace = QStringLiteral("RowSpace");
// Fonts (Application, LiveSections, Announcements)
inline const QString FontName = QStringLiteral("FontName");
inline const QString FontSize = QStringLiteral("FontSize");
inline const QString FontStyle = QStringLiteral("FontStyle");
inline const QString FontColor = QStringLiteral("FontColor");
// ClientSocket, RelayServer
inline const QString Addr = QStringLiteral("Addr");
inline const QString Address = QStringLiteral("Address");
inline const QString Port = QStringLiteral("Port");
inline const QString AllowedPeers = QStringLiteral("AllowedPeers");
// Playback, Log, Database
inline const QString Path = QStringLiteral("Path");
inline const QString Speed = QStringLiteral("Speed");
inline const QString LoadPath = QStringLiteral("LoadPath");
// PitStops
inline const QString Time = QStringLiteral("Time");
inline const QString PitStopRange = QStringLiteral("PitStopRange");
inline const QString FuelFlowRate = QStringLiteral("FuelFlowRate");
inline const QString WarningThreshold = QStringLiteral("WarningTheshold");
inline const QString AlertThreshold = QStringLiteral("AlertTheshold");
inline const QString FuelCapacity = QStringLiteral("FuelCapacity");
inline const QString MinimumTime = QStringLiteral("MinimumTime");
inline const QString MinimumRequiredTime = QStringLiteral("MinimumRequiredTime");
inline const QString PitBoxToPitOutTime = QStringLiteral("PitBoxToPitOutTime");
// PitStops, SessionResults, LiveSections, Reports
inline const QString Digits = QStringLiteral("Digits");
// Colors
inline const QString TeamCar = QStringLiteral("TeamCar");
inline const QString Highlight = QStringLiteral("Highlight");
inline const QString Announcement = QStringLiteral("Announcement");
inline const QString Title = QStringLiteral("Title");
inline const QString Flash = QStringLiteral("Flash");
inline const QString LappedCar = QStringLiteral("LappedCar");
inline const QString Shaded = QStringLiteral("Shaded");
inline const QString DeltaR1 = QStringLiteral("DeltaR1");
inline const QString DeltaR2 = QStringLiteral("DeltaR2");
inline const QString DeltaR3 = QStringLiteral("DeltaR3");
inline const QString DeltaR = QStringLiteral("DeltaR");
inline const QString DeltaG = QStringLiteral("DeltaG");
inline const QString SessionBest = QStringLiteral("SessionBest");
inline const QString PersonalBest = QStringLiteral("PersonalBest");
inline const QString Warn = QStringLiteral("Warn");
inline const QString Alert = QStringLiteral("Alert");
// Colors key "Application" is the section name's spelling: SettingsSection::Application.
// Layout
inline const QString RowsToShade = QStringLiteral("RowsToShade");
inline const QString TopHeight = QStringLiteral("TopHeight");
inline const QString MapWidth = QStringLiteral("MapWidth");
inline const QString MainPageTabIndex = QStringLiteral("MainPageTabIndex");
// The session status panel's "To Go" heading as the user left it.
inline const QString ToGoTitle = QStringLiteral("ToGoTitle");
inline const QString ResultsWidth = QStringLiteral("ResultsWidth");
// Team, Options, QRank, Announcements
inline const QString TeamCars = QStringLiteral("TeamCars");
inline const QString GrowFont = QStringLiteral("GrowFont");
inline const QString BoldFont = QStringLiteral("BoldFont");
inline const QString FastLapMargin = QStringLiteral("FastLapMargin");
inline const QString Lap = QStringLiteral("Lap");
inline const QString WindowHeight = QStringLiteral("WindowHeight");
// SessionResults, LiveSections: ColumnTitlePrefix + i and ColumnWidthPrefix + i, i from 0
inline const QString ColumnTitlePrefix = QStringLiteral("ColumnTitle_");
inline const QString ColumnWidthPrefix = QStringLiteral("ColumnWidth_");
inline const QString MaxLapTime = QStringLiteral("MaxLapTime");
inline const QString MaxTrackTime = QStringLiteral("MaxTrackTime");
inline const QString LapFactor = QStringLiteral("LapFactor");
inline const QString HoldTime = QStringLiteral("HoldTime");
inline const QString TowThreshold = QStringLiteral("TowThreshold");
inline const QString LTRThreshold = QStringLiteral("LTRThreshold");
inline const QString DiffThreshold = QStringLiteral("DiffThreshold");
// Telemetry
inline const QString BrakeThreshold = QStringLiteral("BrakeThreshold");
} // namespace SettingsKey
