#pragma once

// Readers of the program settings file and the layout templates. Each reads its keys from an ini
// image into the shell's settings (AppSettings), the race model's options and the process-wide
// folders and print margins, applying the value rules: a missing key or a value that is not a
// number gives the key's default, and nothing is reported.

#include "app/core/appsettings.h"

class IniFile;
class RaceModel;

// What the main window's initialisation reads from the program settings file:
// - the connection and relay-server addresses, the print margins (PrintMargins), the replay folder
//   and speed, the log and database folders (LogFolder, DatabaseFolder: the folder rule of
//   settingsfolders.h with the fall-backs "Logfiles" and "Databases") and the session-load folder;
// - the pit-stop figures, the warning and alert thresholds of the live session, the default fuel
//   capacity (2 or less gives 18.5), the colours, RowsToShade (at least 1), the panel sizes
//   (MapWidth at least MapMinimumWidth; a MainPageTabIndex outside MainPageCount gives 0), the
//   team-car list (normalised and looked up, teamcars.h), the team-row font, the fast-lap margin,
//   the QRank lap, the announcement list's font and height;
// - the results columns (ReadResultsColumns, ColumnRead::Positional), MaxLapTime and MaxTrackTime
//   (defaults 120000 and 180000 times the live session's time divisor, 1 while it has none),
//   LapFactor and the result digits, UseSectionTime and Doublebuffered;
// - PrintOrientation only when the settings hold one (the main window puts the printer's current
//   orientation there first; without a printer it stays unset).
void ReadProgramSettings(const IniFile& ini, AppSettings& settings, RaceModel& model);

// The plain values a layout template sets (the template loader handles the windows and the
// columns itself): the window counts and row spacing of section Application, HoldTime,
// LTRThreshold, TowThreshold, DiffThreshold, TopHeight, MapWidth and the digits and minimum pit
// times. With `programSettings` (the program settings file loaded as a template) also the results
// and live-sections fonts, the team, highlight, title, flash, lapped-car, shaded, warning and
// alert colours, the warning and alert thresholds, RowsToShade, MaxLapTime and MaxTrackTime.
void ReadTemplateSettings(const IniFile& ini, AppSettings& settings, RaceModel& model, bool programSettings);

// The most columns a column list of the settings gives a grid: more than a grid can show side by
// side. The keys of further indexes are ignored, with a logged line.
inline constexpr int MaxLayoutColumns = 512;

// How a list of "ColumnTitle_" + i / "ColumnWidth_" + i keys (i from 0, up to the first i without
// a width key, at most MaxLayoutColumns) becomes a column layout. Defaults are the current title
// and width of the column.
enum class ColumnRead {
    // Column i takes the keys of index i; an empty title leaves the column as it was. The layout
    // only grows (start-up).
    Positional,
    // The columns with a title, packed from column 0; the layout then has that many columns, or
    // stays as it was when no column had a title (template results columns).
    Packed,
    // Column i takes the keys of index i, empty titles too; the layout then has one column per
    // index read (template live-sections columns).
    Sequential,
    // Every column the layout has reads its keys of the same index; the count does not change.
    ExistingOnly,
};

// The results columns of section SessionResults: a title "LastTime" becomes "LapTime", and the
// column titled "Nr" becomes NumberColumn. Returns the number of columns that took a title from
// the file; with Positional the caller sets its default columns when not even "ColumnWidth_0"
// exists.
int ReadResultsColumns(const IniFile& ini, AppSettings& settings, ColumnRead rule);

// The live-sections columns of section LiveSections: a title "Laps" becomes "Lap". Returns the
// number of columns read.
int ReadLiveSectionColumns(const IniFile& ini, AppSettings& settings, ColumnRead rule);
