/*
 * Checks how the settings file is read into the application settings, the race model and a few
 * global folder and print values, and how the file itself is chosen and written back. The tests
 * write a small file into a folder set made for them, read it and compare the result, often
 * starting from values that differ from the expected ones so that an untouched field shows up.
 * Three kinds of key need telling apart: those with a fixed default, those that keep their current
 * value when absent, and those whose value is corrected when out of range. Team car lists, folder
 * fallbacks and grid columns have rules of their own. What the caller knows beforehand, such as
 * the number of pages or the cars in the field, has to be set before the read.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/programsettingsreader.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingsfolders.h"
#include "app/core/teamcars.h"
#include "app/core/windowregistry.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "settingstestsupport.h"
#include "shared/numberformat.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

// One row of the rule table: a file text, the state before the read, and a function that picks out
// the value to compare. Every value is returned as a double so that numbers, indexes and a port
// held as text fit the same table.
struct KeyCase
{
    const char* name;
    const char* file; // the settings file's text
    int32_t divisor;  // the live session's time divisor
    std::function<double(const AppSettings&, const RaceModel&)> value;
    double expected;
};

// These named functions have the shape of KeyCase::value and serve the keys that appear in several
// rows; a key used once has a lambda in its row.
double FuelCapacity(const AppSettings&, const RaceModel& m)
{
    return m.DefaultFuelCapacity;
}
double PlaybackSpeed(const AppSettings& s, const RaceModel&)
{
    return s.PlaybackSpeed;
}
double MaxLapTime(const AppSettings&, const RaceModel& m)
{
    return m.MaxLapTime;
}
double PitStopTime(const AppSettings& s, const RaceModel&)
{
    return s.PitStopTime;
}

} // namespace

TEST(ProgramSettingsReader, AppliesTheValueRulesOfEachKey)
{
    // Section and key names are matched without regard to case, as the "[pitstops]" row shows. A
    // comma is accepted as decimal separator, so "2,5" reads as 2.5. A map width of 40 is raised
    // to 100, whereas a page index out of range goes back to 0 and not to the nearest page.
    const KeyCase cases[] = {
        {"fuel capacity of 2 is too small", "[PitStops]\nFuelCapacity=2\n", 1, FuelCapacity, 18.5},
        {"fuel capacity just above 2 stays", "[PitStops]\nFuelCapacity=2.1\n", 1, FuelCapacity, 2.1},
        {"fuel capacity not a number", "[PitStops]\nFuelCapacity=lots\n", 1, FuelCapacity, 18.5},
        {"fuel capacity nan", "[PitStops]\nFuelCapacity=nan\n", 1, FuelCapacity, 18.5},
        {"playback speed 0", "[Playback]\nSpeed=0\n", 1, PlaybackSpeed, 1.0},
        {"playback speed below 0", "[Playback]\nSpeed=-2\n", 1, PlaybackSpeed, 1.0},
        {"playback speed with a comma", "[Playback]\nSpeed=2,5\n", 1, PlaybackSpeed, 2.5},
        {"rows to shade 0", "[Layout]\nRowsToShade=0\n", 1,
         [](const AppSettings& s, const RaceModel&) { return double(s.RowsToShade); }, 1},
        {"rows to shade 3", "[Layout]\nRowsToShade=3\n", 1,
         [](const AppSettings& s, const RaceModel&) { return double(s.RowsToShade); }, 3},
        // The decoder option "use 0.1ms" holds divisor 10 while the settings are read, but the feed's
        // laps are measured in milliseconds: two minutes of those, not twenty.
        {"max lap time absent, divisor 10 before the first message", "", 10, MaxLapTime, 120000},
        {"max lap time absent, divisor 1", "", 1, MaxLapTime, 120000},
        {"max lap time absent, no session yet", "", 0, MaxLapTime, 120000},
        {"max lap time set", "[SessionResults]\nMaxLapTime=99000\n", 10, MaxLapTime, 99000},
        {"max track time absent, divisor 10 before the first message", "", 10,
         [](const AppSettings&, const RaceModel& m) { return double(m.MaxTrackTime); }, 180000},
        {"max lap time stored at divisor 10 is read as it is", "[SessionResults]\nMaxLapTime=1200000\n", 1, MaxLapTime,
         1200000},
        {"pit-stop time written as Time", "[PitStops]\nTime=21000\n", 1, PitStopTime, 21000},
        {"pit-stop time read as time", "[pitstops]\ntime=22000\n", 1, PitStopTime, 22000},
        {"pit-stop time not a number", "[PitStops]\nTime=1a\n", 1, PitStopTime, 15000},
        {"map width below the panel's minimum", "[Layout]\nMapWidth=40\n", 1,
         [](const AppSettings& s, const RaceModel&) { return double(s.MapWidth); }, 100},
        {"page index past the last page", "[Layout]\nMainPageTabIndex=3\n", 1,
         [](const AppSettings& s, const RaceModel&) { return double(s.MainPageTabIndex); }, 0},
        {"page index below 0", "[Layout]\nMainPageTabIndex=-1\n", 1,
         [](const AppSettings& s, const RaceModel&) { return double(s.MainPageTabIndex); }, 0},
        {"warning threshold as spelled in files", "[PitStops]\nWarningTheshold=40\n", 1,
         [](const AppSettings&, const RaceModel& m) { return double(m.CurrentSession.WarnThreshold); }, 40},
        {"alert threshold absent", "", 1,
         [](const AppSettings&, const RaceModel& m) { return double(m.CurrentSession.AlertThreshold); }, 34},
        {"results digits absent", "", 1, [](const AppSettings&, const RaceModel& m) { return double(m.ResultsDigits); },
         4},
        {"QRank lap absent", "", 1, [](const AppSettings& s, const RaceModel&) { return double(s.QRankLap); }, -1},
        // Get Session asks another program's relay: without a port of its own, the relay setting's.
        {"get session port absent", "[RelayServer]\nPort=9100\n", 1,
         [](const AppSettings& s, const RaceModel&) { return s.ClientPort.toDouble(); }, 9100},
        {"get session port set", "[RelayServer]\nPort=9100\n[ClientSocket]\nPort=9200\n", 1,
         [](const AppSettings& s, const RaceModel&) { return s.ClientPort.toDouble(); }, 9200},
    };

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFolders folders;
        ASSERT_TRUE(folders.IsValid());
        ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), c.file));
        AppSettings settings;
        // The reader checks the page index against this count, so it is set before the read. With
        // two pages, 0 and 1 are valid and both 3 and -1 become 0.
        settings.MainPageCount = 2;
        RaceModel model;
        // Set before the read, so a reader that scaled its defaults by the divisor would fail the
        // rows with 10 or 0.
        model.CurrentSession.TimeDivisor = c.divisor;
        ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);
        // Compares with a small tolerance, since values such as 2.1 have no exact binary form.
        EXPECT_DOUBLE_EQ(c.value(settings, model), c.expected);
    }
}

// Nothing is written to the settings file, so every value checked here comes from the reader's
// defaults.
TEST(ProgramSettingsReader, MissingFileGivesEveryDefault)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    AppSettings settings;
    RaceModel model;
    // Starts at a valid-looking index, so the -1 expected below has to be set by the read.
    model.TeamCarIndex = 0;
    ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);

    // An untouched settings object serves as the reference for the colours, so their numbers need
    // not be repeated here.
    const AppSettings defaults;
    EXPECT_EQ(settings.ClientAddress, DefaultTimingServerHost());
    // The relay listens on loopback unless the user names another address, and serves no other peer.
    EXPECT_EQ(settings.RelayAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.RelayPort, QStringLiteral("9000"));
    // Get Session offers the port the relays listen on.
    EXPECT_EQ(settings.ClientPort, settings.RelayPort);
    EXPECT_TRUE(settings.RelayAllowedPeers.isEmpty());
    EXPECT_EQ(settings.Colours, defaults.Colours);
    EXPECT_EQ(settings.PlaybackPath, DataFolder);
    EXPECT_EQ(settings.DatabaseLoadPath, DataFolder);
    // The log folder is a global, not a member of the settings. It ends in a slash, so file names
    // can be appended directly.
    EXPECT_EQ(LogFolder, DataFolder + QStringLiteral("Logfiles/"));
    EXPECT_EQ(model.TeamCars, QString());
    EXPECT_EQ(model.TeamCarIndex, -1);
    EXPECT_EQ(model.DefaultFuelCapacity, 18.5);
    EXPECT_EQ(model.CurrentSession.WarnThreshold, 32);
    EXPECT_FALSE(model.UseSectionTime);
    EXPECT_TRUE(settings.DoubleBuffered);
    EXPECT_EQ(settings.LapFactor, 5);
    EXPECT_TRUE(settings.ResultsColumns.isEmpty());
    // No value means the file did not name an orientation, which is different from any orientation
    // number.
    EXPECT_FALSE(settings.PrintOrientation.has_value());
    EXPECT_EQ(PrintMargins.Top + PrintMargins.Left + PrintMargins.Bottom + PrintMargins.Right, 0);
}

// For some keys an absent entry means "leave it as it is", so what was in the settings before the
// read survives. Flash is the counterexample: its 5 is replaced by the fixed default 255.
TEST(ProgramSettingsReader, KeysWithoutAFixedDefaultKeepTheirValue)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), "[Colors]\nDeltaR=1\n"));
    AppSettings settings;
    // These start values are ones the reader would not supply itself, so finding them afterwards
    // shows they were kept.
    settings.Colours.DeltaG = 77;
    settings.Colours.Shaded = 6908265; // the dark theme's start value
    settings.Colours.Flash = 5;        // Flash has a fixed default
    settings.TopHeight = 321;
    settings.PrintOrientation = 1;
    RaceModel model;
    ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);
    EXPECT_EQ(settings.Colours.DeltaR, 1);
    EXPECT_EQ(settings.Colours.DeltaG, 77);
    EXPECT_EQ(settings.Colours.Shaded, 6908265);
    EXPECT_EQ(settings.Colours.Flash, 255);
    EXPECT_EQ(settings.TopHeight, 321);
    EXPECT_EQ(settings.PrintOrientation, 1);
}

// Blanks and commas both separate, and a run of them in any mix becomes one comma. For " 12, 7
// ,3,,9 " the outer blanks vanish, ", " and " ," shrink to a comma and ",," to one, leaving
// "12,7,3,9". A text of separators only becomes empty.
TEST(TeamCars, NormalisationCollapsesEveryRunOfSeparators)
{
    const std::pair<const char*, const char*> cases[] = {
        {" 12, 7 ,3,,9 ", "12,7,3,9"},
        {"12, 7", "12,7"},
        {"12 ,  7", "12,7"},
        {"12,7", "12,7"},
        {"12 7", "12,7"},
        {",12,", "12"},
        {"", ""},
        {" , ", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NormaliseTeamCars(QString::fromLatin1(text)), QString::fromLatin1(expected));
    }
}

TEST(TeamCars, ReadListSetsTheTeamCarAndItsCaption)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), "[Team]\nTeamCars=12, 7\n"));
    AppSettings settings;
    RaceModel model;
    // Car 7 is added first, so car 12 is not the first entry. A reader that simply took index 0
    // would pick the wrong car.
    FindCompetitor(model, QStringLiteral("7"), true);
    const int twelve = FindCompetitor(model, QStringLiteral("12"), true);
    // The cars have to be in the model by now, because the read looks the team car up in the
    // field.
    ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);
    EXPECT_EQ(model.TeamCars, QStringLiteral("12,7"));
    EXPECT_EQ(TeamCarMenuCaption(model.TeamCars), QStringLiteral("Set Team Car [12,7]"));
    EXPECT_EQ(model.TeamCarIndex, twelve);
    EXPECT_EQ(model.ReferenceCompetitor.Number, QStringLiteral("12"));

    // An empty list leaves no team car, although the model starts with index 0.
    ApplyTeamCars(model, QStringLiteral(" , "));
    // Separators alone normalise to an empty list, which also clears the copy of the reference
    // car.
    EXPECT_EQ(model.TeamCarIndex, -1);
    EXPECT_TRUE(model.ReferenceCompetitor.Number.isEmpty());
    // A car not in the field yet is not created.
    ApplyTeamCars(model, QStringLiteral("99"));
    EXPECT_EQ(model.TeamCarIndex, -1);
    // Still the two cars added above, so looking up an unknown number did not extend the field.
    EXPECT_EQ(model.CompetitorList.size(), 2);
}

// A saved folder is created if possible. If not, the named fallback below the data folder is used,
// and if that cannot be created either, the data folder itself. Each row runs for both fallback
// names.
TEST(SettingsFolders, LogAndDatabaseFoldersFallBackWhenTheyCannotBeCreated)
{
    struct Case
    {
        const char* name;
        // The saved value, given the root of the temporary folder; prepares what is in the way.
        std::function<QString(const QString& root)> value;
        // An empty string stands for the data folder itself, the last resort.
        const char* expected; // below DataFolder, or "<value>" for the saved folder itself
    };
    const Case cases[] = {
        {"creatable", [](const QString& root) { return root + QStringLiteral("logs/a/b"); }, "<value>"},
        {"relative, inside the data folder", [](const QString&) { return QStringLiteral("mine"); }, "mine/"},
        {"uncreatable: a file is in the way",
         [](const QString& root) {
             // A plain file where a folder is needed: "file/logs" cannot be created below it.
             SettingsFolders::Write(root + QStringLiteral("file"), "x");
             return root + QStringLiteral("file/logs");
         },
         "<fallback>"},
        {"both uncreatable",
         [](const QString& root) {
             SettingsFolders::Write(root + QStringLiteral("file"), "x");
             // Takes the names of both fallback folders as well, so only the data folder remains.
             SettingsFolders::Write(DataFolder + QStringLiteral("Logfiles"), "x");
             SettingsFolders::Write(DataFolder + QStringLiteral("Databases"), "x");
             return root + QStringLiteral("file/logs");
         },
         ""},
        {"drive letter", [](const QString&) { return QStringLiteral("Q:/Timing/Logs"); }, "<fallback>"},
        {"backslashes", [](const QString&) { return QStringLiteral("C:\\Timing\\Logs\\"); }, "<fallback>"},
        {"empty", [](const QString&) { return QString(); }, "<fallback>"},
    };
    for (const Case& c : cases) {
        for (const QString& fallback : {QStringLiteral("Logfiles"), QStringLiteral("Databases")}) {
            SCOPED_TRACE(std::string(c.name) + " / " + fallback.toStdString());
            // New folders for every pass, so an obstacle left by one case does not affect the
            // next.
            SettingsFolders folders;
            ASSERT_TRUE(folders.IsValid());
            // Called before SettingsFolder, because for some rows this call also puts the
            // obstacles in place.
            const QString value = c.value(folders.Root());
            const QString folder = SettingsFolder(value, fallback);
            // Worked out from the marker: a relative "mine" gives the data folder plus "mine/",
            // while the two markers below replace this with the saved folder or the fallback, each
            // with a slash at the end.
            QString expected = DataFolder + QString::fromLatin1(c.expected);
            if (QLatin1String(c.expected) == QLatin1String("<value>"))
                expected = value + QLatin1Char('/');
            else if (QLatin1String(c.expected) == QLatin1String("<fallback>"))
                expected = DataFolder + fallback + QLatin1Char('/');
            EXPECT_EQ(folder, expected);
            // The returned folder must really exist, so the call has to create it and not only
            // build its name.
            EXPECT_TRUE(QFileInfo(folder).isDir());
            // A foreign path is never created as a literal name, here or in the working folder.
            for (const QString& where : {DataFolder, QDir::currentPath(), folders.Root()})
                for (const QString& entry : QDir(where).entryList())
                    EXPECT_FALSE(entry.contains(QLatin1Char('\\')) || entry.contains(QLatin1Char(':')))
                        << entry.toStdString();
        }
    }
}

// Two kinds of folder are told apart. Log and database folders are written to, so they are created
// or replaced by the fallback; load and playback folders are only used if they already exist,
// otherwise the data folder is offered.
TEST(SettingsFolders, TheReaderAppliesTheFolderRules)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    const QString replays = folders.Root() + QStringLiteral("replays");
    // Created beforehand, because a playback folder that does not exist would not be kept.
    ASSERT_TRUE(QDir().mkpath(replays));
    // "dbs" and "none" are both absent before the read. The first must be created as the database
    // folder, and the second must not be, as it is only a load path.
    ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(),
                                       "[Log]\nPath=D:\\Logs\n[Database]\nPath=" + (folders.Root() + "dbs").toUtf8() +
                                           "\nLoadPath=" + (folders.Root() + "none").toUtf8() +
                                           "\n[Playback]\nPath=" + replays.toUtf8() + "\n"));
    AppSettings settings;
    RaceModel model;
    ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);
    EXPECT_EQ(LogFolder, DataFolder + QStringLiteral("Logfiles/"));
    EXPECT_EQ(DatabaseFolder, folders.Root() + QStringLiteral("dbs/"));
    EXPECT_EQ(settings.DatabaseLoadPath, DataFolder);
    // Kept exactly as written, without the slash that the log and database folders gain.
    EXPECT_EQ(settings.PlaybackPath, replays);
    EXPECT_FALSE(QFileInfo::exists(folders.Root() + QStringLiteral("none")));
}

// Reading prefers the settings file and falls back to the one named after the program; writing
// goes to the settings file alone. Different row counts, 3 and 5, show which file was read, and 1
// shows the default when neither exists.
TEST(ProgramSettingsFileRule, ReadsTheFirstFileThatExistsAndWritesTheSettingsFile)
{
    struct Case
    {
        const char* name;
        bool settingsFile;
        bool programNamed;
        int expectedRows; // RowsToShade: 3 from the settings file, 5 from the program-named one
    };
    const Case cases[] = {
        {"both exist", true, true, 3},
        {"only the program's own", false, true, 5},
        {"neither", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox box;
        const SettingsFolders& folders = box.folders;
        ASSERT_TRUE(folders.IsValid());
        if (c.settingsFile) {
            ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), "[Layout]\nRowsToShade=3\n"));
        }
        if (c.programNamed) {
            ASSERT_TRUE(SettingsFolders::Write(folders.ProgramNamedFile(), "[Layout]\nRowsToShade=5\n"));
        }
        // Taken before loading and saving, so the last check can show that the program-named file
        // was neither changed nor created.
        const QByteArray programNamedBefore = SettingsFolders::Read(folders.ProgramNamedFile());

        box.store.Load();
        EXPECT_EQ(box.settings.RowsToShade, c.expectedRows);
        // The target for writing stays the settings file even when the values came from the other
        // one.
        EXPECT_EQ(ProgramSettingsFile(), folders.SettingsFile());

        QString error;
        ASSERT_TRUE(box.Save(error)) << error.toStdString();
        // In the second case this carries the 5 over into a settings file that did not exist
        // before. The fallback 0 is none of the expected counts, so a missing key fails.
        EXPECT_EQ(
            IniFile(folders.SettingsFile()).ReadInteger(QStringLiteral("Layout"), QStringLiteral("RowsToShade"), 0),
            c.expectedRows);
        EXPECT_EQ(SettingsFolders::Read(folders.ProgramNamedFile()), programNamedBefore);
    }
}

// A positional read puts each titled column at its own index. Index 2 has an empty title, so the
// column already there, "C" with width 3, stays and the file's 50 is ignored. Index 4 has no title
// key at all, which ends the list, so "Gap" at 5 is never reached. The title "LastTime" is taken
// over as "LapTime".
TEST(ProgramSettingsReader, ResultsColumnsTakeTheirIndexAndKeepColumnsWithoutTitle)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), "[SessionResults]\n"
                                                               "ColumnTitle_0=Pos\nColumnWidth_0=30\n"
                                                               "ColumnTitle_1=Nr\nColumnWidth_1=40\n"
                                                               "ColumnTitle_2=\nColumnWidth_2=50\n"
                                                               "ColumnTitle_3=LastTime\nColumnWidth_3=60\n"
                                                               "ColumnTitle_5=Gap\n"));
    AppSettings settings;
    // Three columns are there beforehand, so the test can tell a replaced column from a kept one;
    // index 3 is added by the read.
    settings.ResultsColumns = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}};
    RaceModel model;
    ReadProgramSettings(IniFile(folders.SettingsFile()), settings, model);
    const ColumnLayout expected = {{QStringLiteral("Pos"), 30},
                                   {QStringLiteral("Nr"), 40},
                                   {QStringLiteral("C"), 3},
                                   {QStringLiteral("LapTime"), 60}};
    EXPECT_EQ(settings.ResultsColumns, expected);
    // The reader also notes where the car number is shown: "Nr" stands at index 1.
    EXPECT_EQ(settings.NumberColumn, 1);

    // Packed, as a template reads them: the untitled index is skipped.
    AppSettings packed;
    // The result is the number of columns taken: 0, 1 and 3 have titles, so three are stored one
    // after the other.
    EXPECT_EQ(ReadResultsColumns(IniFile(folders.SettingsFile()), packed, ColumnRead::Packed), 3);
    const ColumnLayout expectedPacked = {
        {QStringLiteral("Pos"), 30}, {QStringLiteral("Nr"), 40}, {QStringLiteral("LapTime"), 60}};
    EXPECT_EQ(packed.ResultsColumns, expectedPacked);
}

// The mark for each grid depends on widths, not titles: a file with titles only leaves it false.
// The two grids are marked separately, as the row with results widths alone shows.
TEST(ProgramSettingsReader, ColumnWidthsFoundInTheFileAreMarkedAsTheFilesToKeep)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        bool resultsFromFile, liveFromFile;
    };
    const Case cases[] = {
        {"widths of both grids",
         "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\n"
         "[LiveSections]\nColumnTitle_0=Car\nColumnWidth_0=40\n",
         true, true},
        {"titles only", "[SessionResults]\nColumnTitle_0=Pos\n[LiveSections]\nColumnTitle_0=Car\n", false, false},
        {"results widths only", "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\n", true, false},
        {"no columns", "[Layout]\nRowsToShade=2\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFolders folders;
        ASSERT_TRUE(folders.IsValid());
        ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), c.text));
        const IniFile ini(folders.SettingsFile());
        // A read starts from the marks of the read before, which it replaces.
        AppSettings settings;
        // Set to the opposite of what is expected, so both true and false have to be written by
        // the read.
        settings.ResultsWidthsFromFile = !c.resultsFromFile;
        settings.LiveSectionWidthsFromFile = !c.liveFromFile;
        ReadResultsColumns(ini, settings, ColumnRead::Positional);
        ReadLiveSectionColumns(ini, settings, ColumnRead::Sequential);
        EXPECT_EQ(settings.ResultsWidthsFromFile, c.resultsFromFile);
        EXPECT_EQ(settings.LiveSectionWidthsFromFile, c.liveFromFile);
    }
}

// The cap applies to both grids and to all three read rules, so an overlong file cannot produce an
// endless layout.
TEST(ProgramSettingsReader, ColumnListsStopAtTheColumnCap)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    QByteArray text = "[SessionResults]\n";
    QByteArray live = "[LiveSections]\n";
    // Writes twenty columns more than allowed, numbered without a gap so that only the cap can end
    // the list.
    for (int i = 0; i < MaxLayoutColumns + 20; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "ColumnTitle_" + n + "=T" + n + "\nColumnWidth_" + n + "=10\n";
        live += "ColumnTitle_" + n + "=L" + n + "\nColumnWidth_" + n + "=10\n";
    }
    ASSERT_TRUE(SettingsFolders::Write(folders.SettingsFile(), text + live));
    const IniFile ini(folders.SettingsFile());
    for (const ColumnRead rule : {ColumnRead::Positional, ColumnRead::Packed, ColumnRead::Sequential}) {
        // New settings for each rule, because a positional read builds on the columns already
        // there.
        AppSettings settings;
        EXPECT_EQ(ReadResultsColumns(ini, settings, rule), MaxLayoutColumns);
        EXPECT_EQ(settings.ResultsColumns.size(), MaxLayoutColumns);
        // Titles are numbered from 0, so the last one kept is the cap minus 1: the surplus is cut
        // from the end, not from the front.
        EXPECT_EQ(settings.ResultsColumns.last().Title, QStringLiteral("T%1").arg(MaxLayoutColumns - 1));
        EXPECT_EQ(ReadLiveSectionColumns(ini, settings, rule), MaxLayoutColumns);
        EXPECT_EQ(settings.LiveSectionColumns.size(), MaxLayoutColumns);
    }
}

TEST(ProgramSettingsReader, CaptionsShowTheSettings)
{
    EXPECT_EQ(RelayServerCaption(QStringLiteral("9000")), QStringLiteral("Relay Server (9000)"));
    // The speed is shown with the program's own separator, so the expected text is built from it
    // and the test passes under any locale.
    const QChar point = ProgramNumberFormat().decimalSeparator;
    EXPECT_EQ(PlaybackSpeedCaption(1.0), QStringLiteral("Speed [1x]"));
    EXPECT_EQ(PlaybackSpeedCaption(2.5), QStringLiteral("Speed [2") + point + QStringLiteral("5x]"));
    // A whole number gets no decimals, and its own final zero must survive: 10 is not shortened to
    // 1.
    EXPECT_EQ(PlaybackSpeedCaption(10), QStringLiteral("Speed [10x]"));
}
