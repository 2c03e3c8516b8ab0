/*
 * Runs a settings save through a SettingsSandbox and checks what it leaves behind. A test sets up
 * the sandbox's settings, model, windows or hooks, calls box.Save, and then looks at the ini file,
 * the progress captions or the section names the stub windows recorded. FillEverySetting and
 * ReadBack form a pair for the round trip tests: one changes the values before the save, the other
 * loads them into fresh objects afterwards. PrintMargins, LogFolder and DatabaseFolder are globals
 * outside those objects, so a round trip has to handle them separately.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/programsettingsreader.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowregistry.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "settingstestsupport.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include <clocale>
#include <string>

namespace {

// The file's keys as "Section/Key" in file order.
QStringList KeysInFileOrder(const QString& file)
{
    // A line that starts with '[' sets the current section, a line with '=' adds a key to it, and
    // other lines are skipped. "[Print]" followed by "Top Margin=0.5" gives "Print/Top Margin".
    // Trimming comes first so that a trailing carriage return does not end up where the closing
    // bracket is cut off. The key ends at the first '=', so a value may contain more of them.
    QStringList keys;
    QString section;
    for (const QByteArray& raw : SettingsFolders::Read(file).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.size() - 2);
        else if (line.contains(QLatin1Char('=')))
            keys.append(section + QLatin1Char('/') + line.section(QLatin1Char('='), 0, 0));
    }
    return keys;
}

// Writes in this order grouped by section, as an ini file lays them out.
QStringList GroupedBySection(const QStringList& writes)
{
    // Sections are ranked by their first write. "Application/Version", "Team/TeamCars",
    // "Application/WindowState" therefore becomes "Application/Version",
    // "Application/WindowState", "Team/TeamCars".
    QStringList sections;
    for (const QString& write : writes)
        if (!sections.contains(write.section(QLatin1Char('/'), 0, 0)))
            sections.append(write.section(QLatin1Char('/'), 0, 0));
    // Within a section the keys keep their write order. A key written twice keeps the place of its
    // first write, since it has just one line in the file.
    QStringList grouped;
    for (const QString& section : sections)
        for (const QString& write : writes)
            if (write.section(QLatin1Char('/'), 0, 0) == section && !grouped.contains(write))
                grouped.append(write);
    return grouped;
}

} // namespace

// The starting file has no settings seeded by the test, so the position of a key shows when it was
// written. Moving a write inside the save can break this test even when the values stay the same.
TEST(ProgramSettingsSave, WritesTheKeysInTheListedOrder)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    box.settings.PrintOrientation = 1;
    // Two results columns and one live sections column account for the suffixes _0 and _1 under
    // SessionResults and the single _0 under LiveSections in the list below.
    box.settings.ResultsColumns = {{QStringLiteral("Pos"), 30}, {QStringLiteral("Nr"), 40}};
    box.settings.LiveSectionColumns = {{QStringLiteral("Car"), 50}};
    QString error;
    ASSERT_TRUE(box.Save(error)) << error.toStdString();

    // Listed in the order of the writes, not of the file, so sections recur. Live sections columns
    // write the width before the title, results columns the title before the width. Names are
    // compared letter for letter, so "Righ Margin" and "WarningTheshold" must stay spelled as the
    // file has them.
    const QStringList writes = {
        "Application/Version", "Team/TeamCars", "Layout/TopHeight", "Layout/ResultsWidth", "Layout/MapWidth",
        "Layout/MainPageTabIndex", "Layout/RowsToShade", "PitStops/FuelCapacity", "PitStops/Time",
        "PitStops/PitStopRange", "PitStops/MinimumTime", "PitStops/FuelFlowRate", "Application/WindowState",
        "Application/FontName", "Application/FontSize", "Application/FontStyle", "Application/FontColor",
        "PitStops/Digits", "LiveSections/Digits", "LiveSections/FontName", "LiveSections/FontSize",
        "LiveSections/FontStyle", "LiveSections/FontColor", "QRank/Lap", "Reports/Digits", "RelayServer/Address",
        "RelayServer/Port", "LiveSections/ColumnWidth_0", "LiveSections/ColumnTitle_0", "SessionResults/ColumnTitle_0",
        "SessionResults/ColumnWidth_0", "SessionResults/ColumnTitle_1", "SessionResults/ColumnWidth_1",
        "SessionResults/HoldTime", "SessionResults/MaxLapTime", "SessionResults/LapFactor", "SessionResults/Digits",
        "SessionResults/TowThreshold",
        // second part
        "Playback/Speed", "Print/Top Margin", "Print/Bottom Margin", "Print/Left Margin", "Print/Righ Margin",
        "Playback/Path", "Log/Path", "Database/Path", "Database/LoadPath", "Announcements/FontName",
        "Announcements/FontSize", "Announcements/FontStyle", "Announcements/FontColor", "Announcements/WindowHeight",
        "Application/PrintOrientation", "Colors/Application", "Colors/SessionBest", "Colors/PersonalBest",
        "Colors/TeamCar", "Colors/Highlight", "Colors/Announcement", "Colors/Title", "Colors/Flash", "Colors/LappedCar",
        "Colors/Shaded", "Colors/DeltaR1", "Colors/DeltaR2", "Colors/DeltaR3", "Colors/DeltaR", "Colors/DeltaG",
        "PitStops/WarningTheshold", "PitStops/AlertTheshold", "Colors/Warn", "Colors/Alert",
        "Application/TimingWindows", "Application/Maps", "Application/Graphs", "ClientSocket/Addr",
        "ClientSocket/Port"};
    // Comparing whole lists also catches a key that is missing or one that was added without being
    // listed.
    EXPECT_EQ(KeysInFileOrder(box.folders.SettingsFile()), GroupedBySection(writes));
}

TEST(ProgramSettingsSave, ReportsEveryStepInTheCaption)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    // Gives the car colour step a car to write; the last check of this test looks for its section
    // "7" in CarColors.ini.
    FindCompetitor(box.model, QStringLiteral("7"), true);
    TTallyrig decoder(box.model);
    StubWindow map(QStringLiteral("TrackMap"));
    StubWindow scoreboard(QStringLiteral("F7"));
    // Built as not visible, yet expected to be saved below: a single window is saved whether it
    // shows or not, unlike the timing windows and maps in the next test.
    StubWindow runningOrder(QStringLiteral("frmRunningOrder"), false);
    // Registered in the reverse of the order the captions expect, which shows that the save
    // follows its own order and not that of registration.
    box.windows.Register(WindowKey::RunningOrder, &runningOrder);
    box.windows.Register(WindowKey::Scoreboard, &scoreboard);
    box.windows.Register(WindowKey::PrimaryMap, &map);
    box.store.Decoder = &decoder;
    QStringList captions;
    // Elapsed times differ from run to run, so each number with three decimals becomes "S":
    // "0.012" and "0,012" both turn into it. The copy is needed because replace changes the string
    // in place and the caption is const.
    box.store.Progress = [&](const QString& caption) {
        static const QRegularExpression seconds(QStringLiteral("\\d+[.,]\\d{3}"));
        captions.append(QString(caption).replace(seconds, QStringLiteral("S")));
    };
    QString error;
    ASSERT_TRUE(box.Save(error)) << error.toStdString();

    // Most steps report twice: first the finished step, then the same text with the next step's
    // "Saving ..." added. The punctuation is part of the expectation: the first captions have a
    // full stop after the time, those from the scoreboard on do not. No "Saving" caption comes
    // before "Saved Form Settings", and the closing caption drops the step name.
    const QStringList expected = {
        "Saved Input Settings: S.",
        "Saved Input Settings: S. Saving Car Color Settings.",
        "Saved Car Color Settings: S (S).",
        "Saved Car Color Settings: S (S). Saving Primary Map Settings.",
        "Saved Primary Map Settings: S (S).",
        "Saved Primary Map Settings: S (S). Saving Scoreboard Settings.",
        "Saved Scoreboard Settings: S (S)",
        "Saved Scoreboard Settings: S (S) Saving RunningOrder Settings.",
        "Saved RunningOrder Settings: S (S)",
        "Saved Form Settings: S (S)",
        "Saved Form Settings: S (S) Saving Application Configuration Settings.",
        "Saved Application Configuration Settings: S (S)",
        "Saved Application Configuration Settings: S (S) Saving TimingWindows Settings.",
        "Saved TimingWindows Settings: S (S)",
        "Saved TimingWindows Settings: S (S) Saving Maps Settings.",
        "Saved Maps Settings: S (S)",
        "Saved Maps Settings: S (S) Saving Graphs Settings.",
        "Saved Settings: S (S)",
    };
    EXPECT_EQ(captions, expected);
    // The single windows saved into the image, the scoreboard under "F7"; the decoder's section
    // and the car colours went to their files.
    EXPECT_EQ(scoreboard.savedSections, QStringList{QStringLiteral("F7")});
    // The map and the running order get an empty section name, yet the file must contain
    // "TrackMap", the name this stub was built with. Only the scoreboard is handed a name of its
    // own.
    EXPECT_EQ(map.savedSections, QStringList{QString()});
    EXPECT_EQ(runningOrder.savedSections, QStringList{QString()});
    const IniFile saved(box.folders.SettingsFile());
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("TrackMap")));
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("Tallyrig")));
    EXPECT_TRUE(IniFile(DataFolder + QStringLiteral("CarColors.ini")).SectionExists(QStringLiteral("7")));
}

TEST(ProgramSettingsSave, SavesTheVisibleTimingWindowsNumberedFromZero)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    ASSERT_TRUE(SettingsFolders::Write(box.folders.SettingsFile(), "[TimingWindow_2]\nSaved=old\n"));
    WindowRegistry& windows = box.windows;
    // The hidden window sits between two visible ones, so a number taken from the position in the
    // group would differ from one that counts visible windows.
    StubWindow first(QStringLiteral("F7_0")), hidden(QStringLiteral("F7_1"), false), third(QStringLiteral("F7_2"));
    for (StubWindow* window : {&first, &hidden, &third})
        windows.AddToGroup(WindowGroup::TimingWindows, window);
    // A group may hold a null entry. The save has to step over it without counting it, or the
    // total of 2 below would not hold.
    windows.AddToGroup(WindowGroup::TimingWindows, nullptr);
    StubWindow visibleMap(QStringLiteral("Map_0")), hiddenMap(QStringLiteral("Map_1"), false);
    windows.AddToGroup(WindowGroup::MapWindows, &visibleMap);
    windows.AddToGroup(WindowGroup::MapWindows, &hiddenMap);
    StubWindow graph(QStringLiteral("Graph_0")), hiddenGraph(QStringLiteral("Graph_1"), false);
    windows.AddToGroup(WindowGroup::GraphWindows, &graph);
    windows.AddToGroup(WindowGroup::GraphWindows, &hiddenGraph);

    QString error;
    ASSERT_TRUE(box.Save(error)) << error.toStdString();

    // The first window takes number 0, the hidden one takes none, and the third takes 1 although
    // its own name ends in _2.
    EXPECT_EQ(first.savedSections, QStringList{QStringLiteral("TimingWindow_0")});
    EXPECT_TRUE(hidden.savedSections.isEmpty());
    EXPECT_EQ(third.savedSections, QStringList{QStringLiteral("TimingWindow_1")});
    const IniFile saved(box.folders.SettingsFile());
    // The value under "Saved" is the name of the stub that wrote the section, so these two lines
    // show which window landed under which number.
    EXPECT_EQ(saved.ReadString(QStringLiteral("TimingWindow_0"), QStringLiteral("Saved"), {}), QStringLiteral("F7_0"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("TimingWindow_1"), QStringLiteral("Saved"), {}), QStringLiteral("F7_2"));
    // The default of -1 keeps a missing key apart from a stored count of 0.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Application"), QStringLiteral("TimingWindows"), -1), 2);
    // Maps count the visible ones; graphs every one that exists.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Application"), QStringLiteral("Maps"), -1), 1);
    EXPECT_TRUE(hiddenMap.savedSections.isEmpty());
    // The hidden graph counts and is saved as well, so the total is 2 where the maps, with the
    // same mix of windows, give 1.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Application"), QStringLiteral("Graphs"), -1), 2);
    EXPECT_EQ(hiddenGraph.savedSections.size(), 1);
}

TEST(ProgramSettingsSave, ColumnsThatNoLongerExistLeaveNoKeysBehind)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    // The file starts with ten results columns, 0 to 9, while the settings below have eight, so
    // the entries for 8 and 9 are the stale ones. MaxTrackTime shares their section, which means
    // the save cannot simply erase the section to get rid of them.
    QByteArray file = "[SessionResults]\nMaxTrackTime=2000000\n";
    for (int i = 0; i < 10; ++i)
        file += "ColumnTitle_" + QByteArray::number(i) + "=C" + QByteArray::number(i) + "\nColumnWidth_" +
                QByteArray::number(i) + "=20\n";
    // Column 12 stands alone, with no 1 to 11 before it. A cleanup that stopped at the first
    // missing number after the one current column would leave it behind.
    file += "DiffThreshold=1.2\nLTRThreshold=0.3\n[LiveSections]\nColumnTitle_12=Old\nColumnWidth_12=5\n";
    ASSERT_TRUE(SettingsFolders::Write(box.folders.SettingsFile(), file));

    // Widths run from 30 to 37, so column 7 is expected as "N7" with width 37, replacing the old
    // "C7" with 20.
    for (int i = 0; i < 8; ++i)
        box.settings.ResultsColumns.append({QStringLiteral("N") + QString::number(i), 30 + i});
    box.settings.LiveSectionColumns = {{QStringLiteral("Car"), 40}};
    QString error;
    ASSERT_TRUE(box.Save(error)) << error.toStdString();

    const IniFile saved(box.folders.SettingsFile());
    const QString results = QStringLiteral("SessionResults");
    EXPECT_EQ(saved.ReadString(results, QStringLiteral("ColumnTitle_7"), {}), QStringLiteral("N7"));
    EXPECT_EQ(saved.ReadInteger(results, QStringLiteral("ColumnWidth_7"), 0), 37);
    for (const char* stale : {"ColumnTitle_8", "ColumnWidth_8", "ColumnTitle_9", "ColumnWidth_9"})
        EXPECT_FALSE(saved.ValueExists(results, QLatin1String(stale))) << stale;
    EXPECT_FALSE(saved.ValueExists(QStringLiteral("LiveSections"), QStringLiteral("ColumnTitle_12")));
    // Keys that only a hand edit sets survive the save.
    EXPECT_EQ(saved.ReadInteger(results, QStringLiteral("MaxTrackTime"), 0), 2000000);
    // Both thresholds default to 0 here, so a key lost in the save fails the comparison.
    EXPECT_EQ(saved.ReadFloat(results, QStringLiteral("DiffThreshold"), 0), 1.2);
    EXPECT_EQ(saved.ReadFloat(results, QStringLiteral("LTRThreshold"), 0), 0.3);
}

namespace {

// Every setting away from its default.
void FillEverySetting(AppSettings& s, RaceModel& m, const SettingsFolders& folders)
{
    // Changes the settings, the model and three globals. The caller has to copy or reset the
    // globals itself before reading back, because they are not part of either object.
    s.PrintOrientation = 1;
    s.WindowState = 2;
    s.ResultsFont = {QStringLiteral("Results Font"), 11, 1, 123};
    s.LiveSectionFont = {QStringLiteral("Live Font"), 12, 3, 456};
    s.AnnouncementFont = {QStringLiteral("Notice Font"), 13, 2, 0};
    s.TimingWindowRowSpace = -2;
    s.ClientAddress = QStringLiteral("10.1.2.3");
    s.ClientPort = QStringLiteral("50010");
    s.RelayAddress = QStringLiteral("127.0.0.2");
    s.RelayPort = QStringLiteral("9100");
    s.PlaybackPath = folders.Root() + QStringLiteral("replays");
    // Fractions such as 2.5, 1.75 and 22.25 have an exact binary form, so the tests can compare
    // them without a tolerance.
    s.PlaybackSpeed = 2.5;
    s.DatabaseLoadPath = folders.Root() + QStringLiteral("loads");
    // Both folders are created, so the saved paths name folders that exist when they are read
    // back.
    QDir().mkpath(s.PlaybackPath);
    QDir().mkpath(s.DatabaseLoadPath);
    s.PitStopTime = 16000;
    s.PitStopRange = 3;
    s.FuelFlowRate = 1.75;
    s.MinimumRequiredPitTime = 0; // read by templates only: written by the template save
    s.PitBoxToPitOutTime = 0;
    s.PitStopDigits = 2;
    // Numbers the colours 1 to 17, TeamCar being 1 and Application 17. As no two are alike, two
    // colours swapped between their keys show up in the comparison.
    int32_t colour = 1;
    for (int32_t* c :
         {&s.Colours.TeamCar, &s.Colours.Highlight, &s.Colours.Announcement, &s.Colours.Title, &s.Colours.Flash,
          &s.Colours.LappedCar, &s.Colours.Shaded, &s.Colours.DeltaR1, &s.Colours.DeltaR2, &s.Colours.DeltaR3,
          &s.Colours.DeltaR, &s.Colours.DeltaG, &s.Colours.SessionBest, &s.Colours.PersonalBest, &s.Colours.Warn,
          &s.Colours.Alert, &s.Colours.Application})
        *c = colour++;
    s.RowsToShade = 2;
    s.TopHeight = 210;
    s.ResultsWidth = 640;
    s.MapWidth = 333;
    s.MainPageCount = 3;
    s.MainPageTabIndex = 2;
    // The list of saved keys in the first test has no entry for this field, so after a round trip
    // it holds whatever the reader gives for an absent key. The same goes for the other fields
    // marked read only.
    s.GrowFont = 0; // read only
    s.FastLapMargin = 0;
    s.QRankLap = 4;
    s.AnnouncementHeight = 77;
    s.ResultsColumns = {{QStringLiteral("Pos"), 31}, {QStringLiteral("Nr"), 32}, {QStringLiteral("Gap"), 33}};
    s.ResultsWidthsFromFile = true; // the widths are written, so the read finds them in the file
    // Matches the position of "Nr" in the columns above, counted from zero. This number has no key
    // of its own in the saved list.
    s.NumberColumn = 1;
    s.LapFactor = 6;
    s.HoldTime = 4321.5;
    s.LTRThreshold = 0.1; // read only
    s.DiffThreshold = 1.05;
    s.LiveSectionColumns = {{QStringLiteral("Car"), 41}, {QStringLiteral("S1"), 42}};
    s.LiveSectionWidthsFromFile = true;
    s.ReportDigits = 1;
    // The save writes the number of windows it finds in the groups. The round trip tests add none,
    // so zero is what comes back.
    s.TimingWindows = 0;
    s.Maps = 0;
    s.Graphs = 0;

    // The divisor is not a saved key, which is why the full round trip test gives the model it
    // reads into the same 10 before reading.
    m.CurrentSession.TimeDivisor = 10;
    m.CurrentSession.WarnThreshold = 20;
    m.CurrentSession.AlertThreshold = 25;
    m.TeamCars = QStringLiteral("12,7");
    m.DefaultFuelCapacity = 22.25;
    m.MinimumPitStopTime = 30000;
    m.LiveSectionDigits = 2;
    m.MaxLapTime = 900000;
    m.ResultsDigits = 3;
    m.TowThreshold = 65000;
    // The last value is the right margin, which the comma locale test looks for as 1.125.
    PrintMargins = {0.5, 0.25, 0.75, 1.125};
    LogFolder = folders.Root() + QStringLiteral("mylogs/");
    DatabaseFolder = folders.Root() + QStringLiteral("mydbs/");
}

// Reads back every key the save wrote: the start-up reader, the template reader and the
// live-sections columns.
void ReadBack(AppSettings& s, RaceModel& m)
{
    // MainPageCount is not among the saved keys, so the caller sets it on the settings before
    // coming here. The three readers share one IniFile and fill the same two objects.
    const IniFile ini(ProgramSettingsFileToRead());
    ReadProgramSettings(ini, s, m);
    ReadTemplateSettings(ini, s, m, true);
    ReadLiveSectionColumns(ini, s, ColumnRead::Sequential);
}

} // namespace

TEST(ProgramSettingsSave, EveryKeyReadsBackAsSaved)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    const AppSettings& settings = box.settings;
    FillEverySetting(box.settings, box.model, box.folders);
    QString error;
    ASSERT_TRUE(box.Save(error)) << error.toStdString();
    // The globals still hold what FillEverySetting put there. They are copied and then
    // overwritten, so that matching values after the read can only have come from the file.
    const TPrintMargins savedMargins = PrintMargins;
    const QString savedLogs = LogFolder, savedDatabases = DatabaseFolder;
    PrintMargins = {};
    LogFolder = DataFolder;
    DatabaseFolder = DataFolder;

    AppSettings read;
    // Set by hand since the file does not carry it; the saved tab index of 2 fits within the three
    // pages.
    read.MainPageCount = settings.MainPageCount;
    read.PrintOrientation = 0; // a printer is there
    RaceModel readModel;
    readModel.CurrentSession.TimeDivisor = 10;
    ReadBack(read, readModel);

    // Keys that nothing reads: checked in the file, then taken over for the comparison.
    const IniFile saved(box.folders.SettingsFile());
    EXPECT_EQ(saved.ReadString(QStringLiteral("Application"), QStringLiteral("Version"), {}), settings.ProgramVersion);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Application"), QStringLiteral("WindowState"), 0), 2);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Layout"), QStringLiteral("ResultsWidth"), 0), 640);
    // The saved colour is 0, so the default has to be something else for a missing key to be
    // noticed.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Announcements"), QStringLiteral("FontColor"), -1), 0);
    read.WindowState = settings.WindowState;
    read.ResultsWidth = settings.ResultsWidth;

    EXPECT_TRUE(read == settings);
    // Separate comparisons let a failure name the field and print its value, where the check above
    // can only report false.
    EXPECT_EQ(read.ResultsFont, settings.ResultsFont);
    EXPECT_EQ(read.LiveSectionFont, settings.LiveSectionFont);
    EXPECT_EQ(read.Colours, settings.Colours);
    EXPECT_EQ(read.ResultsColumns, settings.ResultsColumns);
    EXPECT_EQ(read.LiveSectionColumns, settings.LiveSectionColumns);
    EXPECT_EQ(read.PlaybackSpeed, 2.5);
    EXPECT_EQ(read.HoldTime, 4321.5);
    EXPECT_EQ(read.FuelFlowRate, 1.75);
    EXPECT_EQ(readModel.TeamCars, box.model.TeamCars);
    EXPECT_EQ(readModel.DefaultFuelCapacity, 22.25);
    EXPECT_EQ(readModel.MinimumPitStopTime, 30000);
    EXPECT_EQ(readModel.LiveSectionDigits, 2);
    EXPECT_EQ(readModel.MaxLapTime, 900000);
    EXPECT_EQ(readModel.MaxTrackTime, 180000); // not saved: three minutes of the feed's laps
    EXPECT_EQ(readModel.ResultsDigits, 3);
    EXPECT_EQ(readModel.TowThreshold, 65000);
    EXPECT_EQ(readModel.CurrentSession.WarnThreshold, 20);
    EXPECT_EQ(readModel.CurrentSession.AlertThreshold, 25);
    EXPECT_EQ(PrintMargins.Top, savedMargins.Top);
    EXPECT_EQ(PrintMargins.Left, savedMargins.Left);
    EXPECT_EQ(PrintMargins.Bottom, savedMargins.Bottom);
    EXPECT_EQ(PrintMargins.Right, savedMargins.Right);
    EXPECT_EQ(LogFolder, savedLogs);
    EXPECT_EQ(DatabaseFolder, savedDatabases);
}

TEST(ProgramSettingsSave, DecimalNumbersWrittenUnderACommaLocaleReadBackUnderC)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    FillEverySetting(box.settings, box.model, box.folders);

    // A default constructed QLocale is the current default, kept here for the end of the test. The
    // C locale name is copied into a std::string because a later setlocale call may overwrite the
    // buffer it points to.
    const QLocale previous;
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // German writes 22.25 as "22,25". Qt and the C library keep separate locales, so both are
    // switched to cover formatting through either one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // When the locale is not installed, setlocale returns null and changes nothing; the test then
    // runs with just the Qt locale switched.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // when installed
    QString error;
    // The result is kept and asserted after both locales are back to C, since a failing ASSERT
    // leaves the test at once and would otherwise leave German set for later tests.
    const bool savedOk = box.Save(error);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(savedOk) << error.toStdString();

    const QByteArray text = SettingsFolders::Read(box.folders.SettingsFile());
    // The three numbers come from different places, the model, the settings and the global
    // margins, and each must have a point in the file.
    EXPECT_TRUE(text.contains("FuelCapacity=22.25"));
    EXPECT_TRUE(text.contains("HoldTime=4321.5"));
    EXPECT_TRUE(text.contains("Righ Margin=1.125"));
    AppSettings read;
    read.MainPageCount = 3;
    RaceModel readModel;
    ReadBack(read, readModel);
    EXPECT_EQ(read.PlaybackSpeed, box.settings.PlaybackSpeed);
    EXPECT_EQ(read.HoldTime, box.settings.HoldTime);
    EXPECT_EQ(read.FuelFlowRate, box.settings.FuelFlowRate);
    EXPECT_EQ(readModel.DefaultFuelCapacity, box.model.DefaultFuelCapacity);
    EXPECT_EQ(PrintMargins.Right, 1.125);

    QLocale::setDefault(previous);
    std::setlocale(LC_ALL, previousC.c_str());
}

TEST(ProgramSettingsSave, AFailedStepEndsTheSaveAndReachesTheCaller)
{
    struct Case
    {
        const char* name;
        // Prepares one failure in a new sandbox just before the save. A case uses only the
        // arguments it needs; the window is registered in the first two.
        std::function<void(ProgramSettingsStore&, WindowRegistry&, StubWindow&, const SettingsFolders&)> arrange;
        const char* reason; // part of the reported text
    };
    const Case cases[] = {
        {"a window cannot save",
         [](ProgramSettingsStore&, WindowRegistry& windows, StubWindow& window, const SettingsFolders&) {
             // The expected reason joins the name of the step to the text of the stub, so the
             // caller learns both where the save stopped and why.
             window.failSave = true;
             windows.Register(WindowKey::LapChart, &window);
         },
         "LapChart settings: stub failure"},
        {"a timing window cannot save",
         [](ProgramSettingsStore&, WindowRegistry& windows, StubWindow& window, const SettingsFolders&) {
             window.failSave = true;
             windows.AddToGroup(WindowGroup::TimingWindows, &window);
         },
         "timing window settings: stub failure"},
        {"the main window's form settings cannot be written",
         [](ProgramSettingsStore& store, WindowRegistry&, StubWindow&, const SettingsFolders&) {
             // Stands in for the main window's hook. It reports through the error pointer and
             // returns false, and the save must put its own context in front of "disk full".
             store.SaveMainFormSettings = [](IniFile&, const QString&, QString* error) {
                 *error = QStringLiteral("disk full");
                 return false;
             };
         },
         "main window's settings: disk full"},
        {"the file cannot be written",
         [](ProgramSettingsStore&, WindowRegistry&, StubWindow&, const SettingsFolders& folders) {
             // The loop has already written a file at this path, and mkpath cannot create a folder
             // while it is there. Opening a folder for writing then fails whatever the user's
             // rights are. The reason checked is just the file name, as the system's wording can
             // vary.
             QFile::remove(folders.SettingsFile());
             QDir().mkpath(folders.SettingsFile()); // a folder where the file goes
         },
         "corvalo.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox box;
        ASSERT_TRUE(box.folders.IsValid());
        // The earlier content must come through a failed save byte for byte, which means steps
        // that succeeded before the failure may not reach the file either.
        const QByteArray before = "[Layout]\nRowsToShade=3\n";
        ASSERT_TRUE(SettingsFolders::Write(box.folders.SettingsFile(), before));
        StubWindow window(QStringLiteral("Stub"));
        c.arrange(box.store, box.windows, window, box.folders);
        QStringList captions;
        box.store.Progress = [&](const QString& caption) { captions.append(caption); };

        QString error;
        EXPECT_FALSE(box.Save(error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // A finished save ends with "Saved Settings", so that caption must not appear. Calling
        // last() needs a non-empty list, so each case relies on at least one caption having been
        // reported before the failure.
        EXPECT_FALSE(captions.last().startsWith(QLatin1String("Saved Settings")));
        // False for the case that puts a folder at this path, where there is no earlier content
        // left to compare.
        if (QFileInfo(box.folders.SettingsFile()).isFile()) {
            EXPECT_EQ(SettingsFolders::Read(box.folders.SettingsFile()), before);
        }
    }
}

TEST(ProgramSettingsSave, ACarNumberThatCannotNameASectionDoesNotStopTheSave)
{
    SettingsSandbox box;
    ASSERT_TRUE(box.folders.IsValid());
    // The ']' would end a section header early, so this car cannot have a section of its own. Car
    // 8 is added after it to show that the save carries on to the next car and still returns true.
    FindCompetitor(box.model, QStringLiteral("bad]"), true);
    FindCompetitor(box.model, QStringLiteral("8"), true);
    QString error;
    EXPECT_TRUE(box.Save(error)) << error.toStdString();
    EXPECT_TRUE(IniFile(DataFolder + QStringLiteral("CarColors.ini")).SectionExists(QStringLiteral("8")));
}
