/*
 * Fills the shell's settings, the race model's options and a few process-wide values from an ini
 * image. One reader serves start-up and another serves layout templates; both use the same small
 * helpers for fonts, limits and clamped sizes, while the two column readers share one loop that a
 * rule steers. Many reads pass the value already held as the default, so the caller must put
 * sensible start values in place first. Other keys fall back on fixed numbers, and a missing key
 * then resets the setting.
 */
#include "app/core/programsettingsreader.h"

#include "app/core/settingsfolders.h"
#include "app/core/settingskeys.h"
#include "app/core/teamcars.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/printmargins.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace S = SettingsSection;
namespace K = SettingsKey;

namespace {

// A decimal number that is finite; "nan" and "inf" give the default as any other non-number does.
double ReadNumber(const IniFile& ini, const QString& section, const QString& key, double defaultValue)
{
    const double value = ini.ReadFloat(section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

// The slow-lap and track-time limits absent from the file: two and three minutes in the unit of
// the laps they are compared with, the feed's (not the divisor in force while the settings are
// read, which the decoder option "use 0.1ms" has just set to 10 until the first message: ten
// times too long then). A stored value is read as it is.
int32_t DefaultMaxLapTime()
{
    // 120000 is two minutes in milliseconds. With a feed divisor of 1 the limit is 120000, with 10
    // it is 1200000, which is the same two minutes in tenths of a millisecond.
    return FeedTimeDivisor * 120000;
}

int32_t DefaultMaxTrackTime()
{
    return FeedTimeDivisor * 180000;
}

// Each part defaults to what the font already holds, so a section with only a size changes the
// size alone. Without withColour a colour in the file is ignored and the present one stays.
void ReadFont(const IniFile& ini, const QString& section, FontSettings& font, bool withColour)
{
    font.Name = ini.ReadString(section, K::FontName, font.Name);
    font.Size = ini.ReadInteger(section, K::FontSize, font.Size);
    font.Style = ini.ReadInteger(section, K::FontStyle, font.Style);
    if (withColour)
        font.Color = ini.ReadInteger(section, K::FontColor, font.Color);
}

// The minimum applies to the fallback as well as to the stored value: with a minimum of 200, a
// stored 150 gives 200, and so does a missing key while the current width is 150.
int ReadMapWidth(const IniFile& ini, const AppSettings& settings)
{
    return std::max(settings.MapMinimumWidth, ini.ReadInteger(S::Layout, K::MapWidth, settings.MapWidth));
}

// A missing key gives 1, not the current setting, so loading a file without it resets the shading.
int ReadRowsToShade(const IniFile& ini)
{
    return std::max(1, ini.ReadInteger(S::Layout, K::RowsToShade, 1));
}

// The callback runs after a column's width and title are stored and gets the column's place in the
// layout, so it can rename the title or remember the position. The result counts the columns
// accepted, which can be fewer than the indexes read.
int ReadColumns(const IniFile& ini, const QString& section, ColumnLayout& columns, ColumnRead rule,
                const std::function<void(ColumnSetting& column, int index)>& adjust)
{
    // This rule walks the layout, not the file: a gap in the keys does not end it, the
    // MaxLayoutColumns limit plays no part, and the callback runs even for a column the file does
    // not mention.
    if (rule == ColumnRead::ExistingOnly) {
        for (int i = 0; i < columns.size(); ++i) {
            ColumnSetting& column = columns[i];
            column.Width = ini.ReadInteger(section, K::ColumnWidthPrefix + QString::number(i), column.Width);
            column.Title = ini.ReadString(section, K::ColumnTitlePrefix + QString::number(i), column.Title);
            adjust(column, i);
        }
        return int(columns.size());
    }

    // Counts accepted columns while index counts the keys read. The two drift apart as soon as an
    // untitled column is skipped.
    int taken = 0;
    int index = 0;
    for (;; ++index) {
        const QString widthKey = K::ColumnWidthPrefix + QString::number(index);
        // The width key alone decides where the list ends. With widths for 0, 1 and 3, columns 0
        // and 1 are read and 3 is never reached; a title without a width ends the list too.
        if (!ini.ValueExists(section, widthKey))
            break;
        // Tested after the key is known to exist, so a list of exactly 512 columns gives no
        // warning and a 513th does. It also bounds how far a settings file can make the layout
        // grow.
        if (index >= MaxLayoutColumns) {
            qWarning().noquote() << QStringLiteral("[%1] of %2 lists more than %3 columns: the rest are ignored.")
                                        .arg(section, ini.FileName())
                                        .arg(MaxLayoutColumns);
            break;
        }
        // A copy, because the resize below may move the elements. It is taken at the source index,
        // which is still unmodified under Packed: the target never exceeds the index, so earlier
        // rounds wrote only to lower places.
        const ColumnSetting current = index < columns.size() ? columns.at(index) : ColumnSetting{};
        const QString title = ini.ReadString(section, K::ColumnTitlePrefix + QString::number(index), current.Title);
        // Only Sequential keeps untitled columns. For the other rules the skip also drops the
        // width, so the column's current width stays, and the index still moves on.
        if (title.isEmpty() && rule != ColumnRead::Sequential)
            continue;
        // Take the titles "Nr", empty and "Gap" in an empty title-less layout. Packed puts them in
        // columns 0 and 1; Positional puts them in 0 and 2 and leaves 1 alone. Both count 2 taken.
        const int target = rule == ColumnRead::Packed ? taken : index;
        // Under Positional this can add more than one column: if the first titled index is 2 in an
        // empty layout, columns 0 and 1 are created with default values.
        if (columns.size() <= target)
            columns.resize(target + 1);
        ColumnSetting& column = columns[target];
        column.Width = ini.ReadInteger(section, widthKey, current.Width);
        column.Title = title;
        adjust(column, target);
        ++taken;
    }
    // Cuts off columns left from a longer layout. Sequential does so even when nothing was read,
    // which leaves an empty layout; Packed needs at least one titled column first.
    if (rule == ColumnRead::Sequential || (rule == ColumnRead::Packed && taken > 0))
        columns.resize(taken);
    return taken;
}

} // namespace

int ReadResultsColumns(const IniFile& ini, AppSettings& settings, ColumnRead rule)
{
    // Looks at the file and not at the layout, so it tells stored widths from defaults even after
    // the columns have been filled.
    settings.ResultsWidthsFromFile = ini.ValueExists(S::SessionResults, K::ColumnWidthPrefix + QLatin1Char('0'));
    return ReadColumns(ini, S::SessionResults, settings.ResultsColumns, rule, [&](ColumnSetting& column, int index) {
        if (column.Title == QLatin1String("LastTime"))
            column.Title = QStringLiteral("LapTime");
        // The index is the column's final place: under Packed, an untitled column 0 followed by
        // "Nr" gives NumberColumn 0. If no column has this title the old number stays, and if
        // several do, the last one counts.
        if (column.Title == QLatin1String("Nr"))
            settings.NumberColumn = index;
    });
}

int ReadLiveSectionColumns(const IniFile& ini, AppSettings& settings, ColumnRead rule)
{
    settings.LiveSectionWidthsFromFile = ini.ValueExists(S::LiveSections, K::ColumnWidthPrefix + QLatin1Char('0'));
    // The comparison is exact and case-sensitive, so only "Laps" is changed. The position is not
    // needed here.
    return ReadColumns(ini, S::LiveSections, settings.LiveSectionColumns, rule, [](ColumnSetting& column, int) {
        if (column.Title == QLatin1String("Laps"))
            column.Title = QStringLiteral("Lap");
    });
}

// The settings must already hold the minimum map width, the page count and the start colours,
// since they serve below as limits or defaults.
void ReadProgramSettings(const IniFile& ini, AppSettings& settings, RaceModel& model)
{
    // Connections and folders.
    LoadPrintMargins(ini, PrintMargins);
    settings.ClientAddress = ini.ReadString(S::ClientSocket, K::Addr, DefaultTimingServerHost());
    settings.PlaybackPath = ExistingFolderOrDataFolder(ini.ReadString(S::Playback, K::Path, QString()));
    // The folder in force is the default, so a missing key passes the current one through the
    // folder rule. The next line does the same for the databases.
    LogFolder = SettingsFolder(ini.ReadString(S::Log, K::Path, LogFolder), QStringLiteral("Logfiles"));
    DatabaseFolder = SettingsFolder(ini.ReadString(S::Database, K::Path, DatabaseFolder), QStringLiteral("Databases"));
    settings.DatabaseLoadPath =
        ExistingFolderOrDataFolder(ini.ReadString(S::Database, K::LoadPath, settings.DatabaseLoadPath));
    const double speed = ReadNumber(ini, S::Playback, K::Speed, 1.0);
    // ReadNumber has already replaced text and non-finite values; this catches zero and negative
    // speeds, so a stored 0 or -2 plays at 1.0.
    settings.PlaybackSpeed = speed > 0 ? speed : 1.0;
    settings.RelayAddress = ini.ReadString(S::RelayServer, K::Address, QStringLiteral("127.0.0.1"));
    // Must be read before ClientPort, which takes it as its default: with a relay port of 9100 and
    // no client port in the file, ClientPort becomes 9100 too.
    settings.RelayPort = ini.ReadString(S::RelayServer, K::Port, QStringLiteral("9000"));
    // Get Session asks another program's relay: it offers the port the relays listen on, not the
    // timing server's.
    settings.ClientPort = ini.ReadString(S::ClientSocket, K::Port, settings.RelayPort);
    settings.RelayAllowedPeers = ini.ReadString(S::RelayServer, K::AllowedPeers, QString());

    // Pit stops.
    settings.PitStopTime = ini.ReadInteger(S::PitStops, K::Time, 15000);
    settings.PitStopRange = ini.ReadInteger(S::PitStops, K::PitStopRange, 0);
    settings.FuelFlowRate = ReadNumber(ini, S::PitStops, K::FuelFlowRate, 0);
    model.CurrentSession.WarnThreshold = ini.ReadInteger(S::PitStops, K::WarningThreshold, 32);
    model.CurrentSession.AlertThreshold = ini.ReadInteger(S::PitStops, K::AlertThreshold, 34);
    const double capacity = ReadNumber(ini, S::PitStops, K::FuelCapacity, 18.5);
    model.DefaultFuelCapacity = capacity > 2 ? capacity : 18.5;

    // Colours: fixed defaults, except the delta, best, warning, alert and window colours, and the
    // title and shaded colours whose start values the theme sets, which keep the value they hold.
    ColourSettings& c = settings.Colours;
    c.TeamCar = ini.ReadInteger(S::Colors, K::TeamCar, 42495);
    c.Highlight = ini.ReadInteger(S::Colors, K::Highlight, 42495);
    c.Announcement = ini.ReadInteger(S::Colors, K::Announcement, 16776960);
    c.Title = ini.ReadInteger(S::Colors, K::Title, c.Title);
    c.Flash = ini.ReadInteger(S::Colors, K::Flash, 255);
    c.LappedCar = ini.ReadInteger(S::Colors, K::LappedCar, 12632256);
    c.Shaded = ini.ReadInteger(S::Colors, K::Shaded, c.Shaded);
    c.DeltaR1 = ini.ReadInteger(S::Colors, K::DeltaR1, c.DeltaR1);
    c.DeltaR2 = ini.ReadInteger(S::Colors, K::DeltaR2, c.DeltaR2);
    c.DeltaR3 = ini.ReadInteger(S::Colors, K::DeltaR3, c.DeltaR3);
    c.DeltaR = ini.ReadInteger(S::Colors, K::DeltaR, c.DeltaR);
    c.DeltaG = ini.ReadInteger(S::Colors, K::DeltaG, c.DeltaG);
    c.SessionBest = ini.ReadInteger(S::Colors, K::SessionBest, c.SessionBest);
    c.PersonalBest = ini.ReadInteger(S::Colors, K::PersonalBest, c.PersonalBest);
    c.Warn = ini.ReadInteger(S::Colors, K::Warn, c.Warn);
    c.Alert = ini.ReadInteger(S::Colors, K::Alert, c.Alert);
    // The key name is taken from the section constants: this is the entry called Application
    // inside the Colors section.
    c.Application = ini.ReadInteger(S::Colors, S::Application, c.Application);

    // Layout, team, options.
    settings.RowsToShade = ReadRowsToShade(ini);
    settings.GrowFont = ini.ReadInteger(S::Team, K::GrowFont, 0);
    settings.BoldFont = ini.ReadBool(S::Team, K::BoldFont, false);
    model.UseSectionTime = ini.ReadBool(S::Application, K::UseSectionTime, false);
    settings.DoubleBuffered = ini.ReadBool(S::Application, K::Doublebuffered, true);
    settings.FastLapMargin = ini.ReadInteger(S::Options, K::FastLapMargin, 0);
    settings.QRankLap = ini.ReadInteger(S::QRank, K::Lap, -1);
    // The call is made even when the key is missing, with an empty list. OptionToggle::Toggle
    // repeats the lookup later with the list the model holds, when more cars may be known.
    ApplyTeamCars(model, ini.ReadString(S::Team, K::TeamCars, QString()));
    settings.TopHeight = ini.ReadInteger(S::Layout, K::TopHeight, settings.TopHeight);
    settings.MapWidth = ReadMapWidth(ini, settings);
    const int page = ini.ReadInteger(S::Layout, K::MainPageTabIndex, 0);
    // Pages count from 0, so with 5 pages the values 0 to 4 are kept, while 5 or -1 opens the
    // first page.
    settings.MainPageTabIndex = page >= 0 && page < settings.MainPageCount ? page : 0;
    settings.StatusToGoTitle = ini.ReadString(S::Layout, K::ToGoTitle, settings.StatusToGoTitle);
    ReadFont(ini, S::Announcements, settings.AnnouncementFont, false);
    settings.AnnouncementHeight = ini.ReadInteger(S::Announcements, K::WindowHeight, settings.AnnouncementHeight);

    // Results.
    ReadResultsColumns(ini, settings, ColumnRead::Positional);
    if (settings.PrintOrientation) {
        const int orientation = ini.ReadInteger(S::Application, K::PrintOrientation, *settings.PrintOrientation);
        // Any other number is ignored and the orientation already held stays, so a stored 2
        // changes nothing.
        if (orientation == 0 || orientation == 1)
            settings.PrintOrientation = orientation;
    }
    model.MaxLapTime = ini.ReadInteger(S::SessionResults, K::MaxLapTime, DefaultMaxLapTime());
    model.MaxTrackTime = ini.ReadInteger(S::SessionResults, K::MaxTrackTime, DefaultMaxTrackTime());
    settings.LapFactor = ini.ReadInteger(S::SessionResults, K::LapFactor, 5);
    model.ResultsDigits = ini.ReadInteger(S::SessionResults, K::Digits, 4);
}

void ReadTemplateSettings(const IniFile& ini, AppSettings& settings, RaceModel& model, bool programSettings)
{
    if (programSettings) {
        ReadFont(ini, S::Application, settings.ResultsFont, true);
        // The live-sections font starts as a copy of the results font just read, so whatever its
        // own section leaves out is inherited. If that section gives only a name, size, style and
        // colour come from the results font. The order of these three lines matters.
        settings.LiveSectionFont = settings.ResultsFont;
        ReadFont(ini, S::LiveSections, settings.LiveSectionFont, true);
        ColourSettings& c = settings.Colours;
        c.TeamCar = ini.ReadInteger(S::Colors, K::TeamCar, c.TeamCar);
        c.Highlight = ini.ReadInteger(S::Colors, K::Highlight, 42495);
        // A missing title colour gives this fixed value here, and so does a missing shaded colour
        // below. ReadProgramSettings instead keeps the colours held for both, so the two readers
        // differ for the same file.
        c.Title = ini.ReadInteger(S::Colors, K::Title, 12632256);
        c.Flash = ini.ReadInteger(S::Colors, K::Flash, 255);
        c.LappedCar = ini.ReadInteger(S::Colors, K::LappedCar, 12632256);
        c.Shaded = ini.ReadInteger(S::Colors, K::Shaded, 12632256);
        model.CurrentSession.WarnThreshold = ini.ReadInteger(S::PitStops, K::WarningThreshold, 32);
        model.CurrentSession.AlertThreshold = ini.ReadInteger(S::PitStops, K::AlertThreshold, 34);
        c.Warn = ini.ReadInteger(S::Colors, K::Warn, c.Warn);
        c.Alert = ini.ReadInteger(S::Colors, K::Alert, c.Alert);
        settings.RowsToShade = ReadRowsToShade(ini);
        model.MaxLapTime = ini.ReadInteger(S::SessionResults, K::MaxLapTime, DefaultMaxLapTime());
        model.MaxTrackTime = ini.ReadInteger(S::SessionResults, K::MaxTrackTime, DefaultMaxTrackTime());
    }
    // The row spacing and the three counts below do not fall back on current values: a template
    // without these keys resets them to -2 and 0.
    settings.TimingWindowRowSpace = ini.ReadInteger(S::Application, K::RowSpace, -2);
    settings.TimingWindows = ini.ReadInteger(S::Application, K::TimingWindows, 0);
    settings.Maps = ini.ReadInteger(S::Application, K::Maps, 0);
    settings.Graphs = ini.ReadInteger(S::Application, K::Graphs, 0);
    // Keeps the held value when the key is missing or not finite, unlike LTRThreshold and
    // DiffThreshold, which return to 0.1 and 1.05.
    settings.HoldTime = ReadNumber(ini, S::SessionResults, K::HoldTime, settings.HoldTime);
    settings.LTRThreshold = ReadNumber(ini, S::SessionResults, K::LTRThreshold, 0.1);
    model.TowThreshold = ini.ReadInteger(S::SessionResults, K::TowThreshold, model.TowThreshold);
    settings.DiffThreshold = ReadNumber(ini, S::SessionResults, K::DiffThreshold, 1.05);
    settings.TopHeight = ini.ReadInteger(S::Layout, K::TopHeight, settings.TopHeight);
    settings.MapWidth = ReadMapWidth(ini, settings);
    settings.StatusToGoTitle = ini.ReadString(S::Layout, K::ToGoTitle, settings.StatusToGoTitle);
    // From here on a missing key changes nothing, so a template can set some of the digits and pit
    // times and leave the others as they are.
    model.LiveSectionDigits = ini.ReadInteger(S::LiveSections, K::Digits, model.LiveSectionDigits);
    settings.ReportDigits = ini.ReadInteger(S::Reports, K::Digits, settings.ReportDigits);
    settings.PitStopDigits = ini.ReadInteger(S::PitStops, K::Digits, settings.PitStopDigits);
    model.MinimumPitStopTime = ini.ReadInteger(S::PitStops, K::MinimumTime, model.MinimumPitStopTime);
    settings.MinimumRequiredPitTime =
        ini.ReadInteger(S::PitStops, K::MinimumRequiredTime, settings.MinimumRequiredPitTime);
    settings.PitBoxToPitOutTime = ini.ReadInteger(S::PitStops, K::PitBoxToPitOutTime, settings.PitBoxToPitOutTime);
}
