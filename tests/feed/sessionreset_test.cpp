/*
 * Drives the input loop's session commands (clear, new track, new weather, filter, injected line)
 * and the track definition update that names and switches the session database. The tests work
 * through an InputLoopKit, which records captions, database switches and display calls as text
 * lines, so a test can compare what was called and in which order. State is set in the kit's model
 * or by feeding messages, then one command runs, then model, log and files are read back. Tests
 * that run several cases in a loop either build a fresh kit per case or reset the state they
 * compare, because log and model would otherwise carry over.
 */
#include <gtest/gtest.h>

#include "feed/decodersettings.h"
#include "feed/tallyrig.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace {

// A 2.5-mile track: S1 from SF to A, S2 from A to SF, the pit lane from PI to PO.
// The same with lap sections L1 and L2.
const std::string LapSections = "$T|0|0|R24|Speedway|Grand Venue|2.5|3|L1|63360|SF|A|L2|95040|A|SF|PIT|15840|PI|PO";

// Gives -1 when the query yields no row, so a count that could not be read fails a comparison with
// 0 as well as one with "greater than 0".
int64_t CountRows(SqlDatabase& database, const char* table)
{
    // A table name cannot be bound as an SQL parameter, so it is quoted as an identifier and
    // joined into the text.
    SqlStatement count = database.prepare(QByteArray("SELECT COUNT(*) FROM ") + QuoteSqlName(table).toUtf8());
    return count.step() ? count.int64(0) : -1;
}

// GoogleTest builds a new fixture object for each test, so the kit, its model and its log start
// fresh every time.
class SessionResetTest : public ::testing::Test
{
protected:
    // Returns a reference into the kit's model: what a test writes here is what the loop reads.
    TSessionInfo& session() { return kit.Model.CurrentSession; }
    TTrackData& track() { return kit.Model.TrackModel; }

    InputLoopKit kit;
};

TEST_F(SessionResetTest, ClearDataLeavesAnEmptyModelAndAnEmptiedDefaultDatabase)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ScopedProgramFolders folders(root.path());
    ASSERT_TRUE(folders.IsValid());
    // The program's own database files.
    kit.Loop.hooks.openSessionDatabase = nullptr;
    kit.Loop.hooks.defaultDatabaseFileName = nullptr;
    kit.Loop.hooks.openDatabaseFileName = nullptr;
    const QString defaultFile = DatabaseFolder + QStringLiteral("corvalo.abs");
    ASSERT_TRUE(CreateSessionDatabase(kit.Model, defaultFile, true).TablesPrepared);

    RaceFeedSettings settings;
    settings.cars = 4;
    settings.hours = 0.05;
    settings.lines = 6;
    settings.sections = 5;
    kit.Input.Append(GenerateRaceFeedText(settings));
    // Stops at four bytes or fewer rather than at empty, so a short remainder that forms no
    // message cannot keep the loop running.
    while (kit.Input.Size() > 4)
        kit.Loop.ProcessFeedInput();
    RaceModel& model = kit.Model;
    ASSERT_EQ(model.CompetitorList.size(), 4);
    // The checks before the clear matter as much as those after it: zero rows at the end would
    // prove nothing if the race had stored none.
    ASSERT_GT(CountRows(model.Database->Session, "SessionLog"), 0);
    ASSERT_FALSE(model.CrossingHistory.Lines().isEmpty());
    kit.Loop.Announcements().add(QStringLiteral("an old note"));
    // The log is compared as a whole at the end, so the calls made while the race was decoded must
    // go first.
    kit.Log.clear();
    // The session's flag totals of the race so far, which the next session must not count on from.
    ASSERT_GT(model.CurrentSession.GreenLaps, 0);
    ASSERT_GT(model.CurrentSession.AverageSpeed, 0.0);

    kit.Loop.ClearData(true);

    EXPECT_TRUE(model.CompetitorList.isEmpty());
    EXPECT_TRUE(model.ClassTable.isEmpty());
    // An ordering may keep one entry after the clear, unlike the lists around it, which must be
    // empty.
    for (TArrayOfScoreboard* order : model.Orderings())
        EXPECT_LE(order->size(), 1);
    EXPECT_EQ(model.CrossingHistory.Count(), 0);
    EXPECT_TRUE(model.TimeLineCrossings.isEmpty());
    EXPECT_TRUE(model.LapChartOrders.isEmpty());
    EXPECT_TRUE(model.LapLeaderLaps.isEmpty());
    EXPECT_TRUE(model.FlagHistory.isEmpty());
    EXPECT_TRUE(model.Announcements.isEmpty());
    EXPECT_TRUE(model.SessionBestSections.Sections.isEmpty());
    EXPECT_EQ(model.SessionBestSections.LapTime, 0);
    EXPECT_TRUE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_EQ(model.TeamCarIndex, -1);
    EXPECT_EQ(model.ReferenceCompetitor.Laps, 0);
    EXPECT_TRUE(model.TrackModel.Sections.isEmpty());
    EXPECT_TRUE(model.TrackModel.TimeLines.isEmpty());
    EXPECT_TRUE(model.TrackModel.LastTrackMessage.isEmpty());
    EXPECT_EQ(model.TrackModel.SectionCount, 0);
    EXPECT_EQ(model.CurrentSession.SessionCode, "");
    EXPECT_EQ(model.CurrentSession.TrackStatus, "U");
    EXPECT_EQ(model.CurrentSession.StartTimeOfDay, 0);
    EXPECT_EQ(model.CurrentSession.GreenTime, 0.0);
    EXPECT_EQ(model.CurrentSession.GreenLaps, 0);
    EXPECT_EQ(model.CurrentSession.YellowLaps, 0);
    EXPECT_EQ(model.CurrentSession.AverageSpeed, 0.0);
    EXPECT_TRUE(kit.Loop.Announcements().lines().isEmpty());
    EXPECT_TRUE(model.Changes.hasSession(SessionChangeReset));

    ASSERT_NE(model.Database, nullptr);
    // The session had moved on to a file of its own or stayed in the default one; either way the
    // clear must end in the default file. Absolute paths are compared so that two spellings of one
    // path count as equal.
    EXPECT_EQ(QFileInfo(model.Database->Session.fileName()).absoluteFilePath(),
              QFileInfo(defaultFile).absoluteFilePath());
    for (const char* table : {"Competitors", "Session", "SessionLog", "SectionLog", "LineCrossingLog", "Stints",
                              "FlagTimes", "SessionInfo", "SectionInfo"})
        EXPECT_EQ(CountRows(model.Database->Session, table), 0) << table;

    // The windows: cleared from the command, the live sections grid back to 12 columns, the
    // announcement bars emptied.
    EXPECT_EQ(kit.Log, (QStringList{"clearing", "columns 12", "shown ", "cleared true"}));
    // The clear takes the input's turn while it works and must give it back, or the next drain
    // could not start.
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(SessionResetTest, ClearDataFromInsideADrainTakesItsTurn)
{
    kit.AppendRaw("text");
    // Takes the decoding turn as a running drain would, so the clear below finds the input already
    // busy.
    ASSERT_TRUE(kit.Input.TryStartDecoding());
    kit.Loop.ClearData(false); // would wait for ever if the drain's own turn did not count
    // The turn belongs to the drain that took it: the nested clear must leave it held, and it ends
    // with the release on the next line.
    EXPECT_TRUE(kit.Input.IsBusy());
    kit.Input.ReleaseBusy();
    EXPECT_FALSE(kit.Input.IsBusy());
    EXPECT_TRUE(kit.Called("cleared false"));
}

TEST_F(SessionResetTest, SessionDatabaseIsNamedAfterEventAndCode)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ScopedProgramFolders folders(root.path());
    struct Case
    {
        const char* what;
        const char* code;
        const char* series;
        bool replaying;
        bool fileExists;
        bool defaultOpen;
        // The expected name is checked even where no switch follows, because naming the session
        // and opening its database are separate calls.
        const char* file;   // in DatabaseFolder
        const char* opened; // "true"/"false": emptied; nullptr: no switch
    };
    // With the code "R:2/4" the colon and the slash each become an underscore, giving "Grand
    // Prix_R_2_4.abs". With an empty code the series and run name take its place: "GT" and "Race"
    // give "Grand Prix_GT_Race.abs". A replay gets the "_replay" suffix only when the plain file
    // already exists, so the stored session is not overwritten.
    const Case cases[] = {
        {"plain", "R24", "Series", false, false, true, "Grand Prix_R24.abs", "false"},
        {"awkward characters", "R:2/4", "Series", false, false, true, "Grand Prix_R_2_4.abs", "false"},
        {"no code: series and run", "", "GT", false, false, true, "Grand Prix_GT_Race.abs", "false"},
        {"replay over a stored session", "R24", "Series", true, true, true, "Grand Prix_R24_replay.abs", "true"},
        {"replay of a new session", "R24", "Series", true, false, true, "Grand Prix_R24.abs", "false"},
        {"a database the user chose", "R24", "Series", false, false, false, "Grand Prix_R24.abs", nullptr},
    };
    for (const Case& c : cases) {
        InputLoopKit fresh;
        fresh.Model.CurrentSession.EventName = QStringLiteral("Grand Prix");
        fresh.Model.CurrentSession.RunName = QStringLiteral("Race");
        fresh.Model.CurrentSession.SessionCode = QString::fromLatin1(c.code);
        fresh.Model.CurrentSession.Series = QString::fromLatin1(c.series);
        fresh.ReplayLoaded = c.replaying;
        // An open file other than the default one counts as the user's choice, and the loop must
        // then leave it open.
        if (!c.defaultOpen)
            fresh.OpenDatabaseFile = QStringLiteral("/db/chosen.abs");
        const QString stored = DatabaseFolder + QStringLiteral("Grand Prix_R24.abs");
        // An empty file is enough, since its existence alone decides the name. It closes at the
        // end of this block, before the update runs.
        if (c.fileExists) {
            QFile file(stored);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        fresh.Loop.UpdateTrackDefinition(false);
        // Removed before the next case: "replay of a new session" expects the plain name and would
        // get the suffix if the file from the case before it were still there.
        QFile::remove(stored);

        const QString file = DatabaseFolder + QLatin1String(c.file);
        EXPECT_EQ(fresh.Calls("named"), QStringList{"named " + file}) << c.what;
        // A null expectation turns into an empty list, which demands that no database call was
        // made at all.
        EXPECT_EQ(fresh.Calls("database"),
                  c.opened ? QStringList{"database " + file + " " + QLatin1String(c.opened)} : QStringList{})
            << c.what;
        EXPECT_TRUE(fresh.Loop.TrackLayoutChanged) << c.what;
    }
}

TEST_F(SessionResetTest, NewTrackDefinitionLaysOutTheLiveSectionsAndNamesTheSession)
{
    session().EventName = QStringLiteral("Grand Prix");
    session().RunName = QStringLiteral("Race");
    // The title is a global that outlives the fixture, so the test puts the default back at its
    // end. The checks between are EXPECTs, which do not return early and skip that.
    ApplicationTitle = QStringLiteral("Corvalo T&S");
    kit.Drain({LapSections});
    // The whole log is compared, which fixes the order too: the columns and layout come first,
    // then the caption, then the name, the database switch and last the report of success.
    EXPECT_EQ(kit.Log,
              (QStringList{"columns 18", "layout true", "caption Corvalo T&S - Corvalo Grand Venue Race (R24)",
                           "named " + DatabaseFolder + "Grand Prix_R24.abs",
                           "database " + DatabaseFolder + "Grand Prix_R24.abs false", "trackdefinition true"}));
    EXPECT_TRUE(track().SectionLinesComplete); // stored: the same section counts do not update it again
    ApplicationTitle = DefaultApplicationTitle();
}

// The forced code "new" (a run under the code of the one before) names no session: the database is
// named by the start the run message gave.
TEST_F(SessionResetTest, SessionCodeNewOnlySwitchesTheDatabase)
{
    session().EventName = QStringLiteral("Grand Prix");
    session().SessionCode = QStringLiteral("new");
    // 1749906000 is 2025-06-14 13:00:00 UTC; in the file name the colons of the time become
    // hyphens, giving "13-00-00".
    kit.Feed.Rig.RunStartDateTime = UnixSecondsToDateTime(1749906000);
    kit.Loop.UpdateTrackDefinition(true);
    // These two lines are the complete log: no layout, caption or track definition call comes with
    // them. The trailing "true" says the database is opened emptied.
    EXPECT_EQ(kit.Log, (QStringList{"named " + DatabaseFolder + "Grand Prix_2025-06-14 13-00-00.abs",
                                    "database " + DatabaseFolder + "Grand Prix_2025-06-14 13-00-00.abs true"}));
}

TEST_F(SessionResetTest, TrackFromADefinitionFileIgnoresTrackMessages)
{
    // The flag outranks the argument: even an update called with true returns without a log entry
    // or a layout change.
    track().CustomDefined = true;
    session().EventName = QStringLiteral("Grand Prix");
    kit.Loop.UpdateTrackDefinition(true);
    EXPECT_TRUE(kit.Log.isEmpty());
    EXPECT_FALSE(kit.Loop.TrackLayoutChanged);
}

TEST_F(SessionResetTest, TrackDefinitionFailureEndsTheDrain)
{
    session().EventName = QStringLiteral("Grand Prix");
    // Stands in for a database that cannot be opened, so the update fails midway, after the track
    // message itself was decoded.
    kit.Loop.hooks.openSessionDatabase = [](const QString&, bool) { throw SqlError(QStringLiteral("disk full")); };
    // Two messages in one drain: the first triggers the failing update, the second shows whether
    // decoding went on after it.
    kit.Drain({SpeedwayTrack, "$A|N||R24|2||N|66535C80|Track limits at turn 4"});
    EXPECT_TRUE(kit.Called("caption Error in UpdateTrackDefintion"));
    EXPECT_TRUE(kit.DebugLines().filter("*** Error in UpdateTrackDefinition").size() == 1);
    EXPECT_TRUE(kit.Called("trackdefinition false"));
    EXPECT_FALSE(kit.Called("shown")); // the announcement waits for the next drain
    // The undecoded announcement is still in the input, so the failure postpones it and does not
    // lose it.
    EXPECT_GT(kit.Input.Size(), 0u);
}

TEST_F(SessionResetTest, MissingControlLinesBecomeTheDefaultLines)
{
    kit.Feed.Feed(LapSections);
    session().EventName = QStringLiteral("Grand Prix");
    kit.Loop.hooks.trackMapExists = [] { return true; };
    // The map's name decides the outcome: with "track_PQ.csv" the unknown line names stay as they
    // are, with "map.csv" they are replaced and the track file is saved.
    for (const char* map : {"track_PQ.csv", "map.csv"}) {
        kit.Log.clear();
        kit.Model.MapFileName = kit.Feed.Folder.filePath(QString::fromLatin1(map)); // its definition file goes there
        kit.Loop.LiveSectionColumns = 0;
        // Neither name is a time line of the fed track, whose lines are SF, A, PI and PO.
        track().SFLine = QStringLiteral("FINISH");
        track().PitSFLine = QStringLiteral("PITFINISH");
        kit.Loop.UpdateTrackDefinition(false);
        const bool pq = QLatin1String(map) == QLatin1String("track_PQ.csv");
        EXPECT_EQ(track().SFLine, pq ? "FINISH" : "SF") << map;
        EXPECT_EQ(track().PitSFLine, pq ? "PITFINISH" : "SF") << map; // no "SFP" line either: the SF line
        EXPECT_EQ(kit.Called("savetrackfile"), !pq) << map;
        // The warning names the line that was missing and the default taken. For the pit line it
        // says SFP, although the value ends as SF because the track has no SFP line.
        EXPECT_EQ(kit.Called("caption Warning: SF Track line (FINISH) not found, changing to default SF. Please check "
                             "SF settings."),
                  !pq)
            << map;
        EXPECT_EQ(kit.Called("caption Warning: SF Pit line (PITFINISH) not found, changing to default SFP. Please "
                             "check SFP settings."),
                  !pq)
            << map;
    }
}

TEST_F(SessionResetTest, SessionFilterIsKeptOnlyWithAWildcardAndAYes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString settings = folder.filePath(QStringLiteral("corvalo.ini"));
    struct Case
    {
        const char* entered;
        // No value means the question is closed unanswered or, for input without a wildcard, never
        // asked.
        std::optional<PromptAnswer> answer;
        const char* stored; // nullptr: no key
        const char* caption;
    };
    // Each case starts with "OLD*" stored. "r*" with Yes replaces it by "R*", with No the key is
    // deleted, and without an answer it stays. "R24" and the empty text have no wildcard, so the
    // key is deleted without a question. The filter itself applies in all five cases.
    const Case cases[] = {
        {"r*", PromptAnswer::Yes, "R*", "Filter Session (R*)"},
        {"r*", PromptAnswer::No, nullptr, "Filter Session (R*)"},
        {"r*", std::nullopt, "OLD*", "Filter Session (R*)"}, // closed without an answer: the file stays
        {"R24", std::nullopt, nullptr, "Filter Session (R24)"},
        {"", std::nullopt, nullptr, "Filter Session (disabled)"},
    };
    for (const Case& c : cases) {
        {
            // Written to disk in a block of its own, so this object is gone before the loop opens
            // the same file.
            IniFile ini(settings);
            ini.WriteString(QStringLiteral("Tallyrig"), QStringLiteral("SessionFilter"), QStringLiteral("OLD*"));
            ASSERT_TRUE(ini.UpdateFile());
        }
        InputLoopKit fresh;
        fresh.Loop.Prompts.input = [&c](const QString& caption, const QString& prompt, const QString&) {
            EXPECT_EQ(caption, "Session Filter");
            EXPECT_EQ(prompt, "Only process data for session (clear to disable filter):");
            return std::optional<QString>(QString::fromLatin1(c.entered));
        };
        // An empty answer queue is how the kit plays a question closed without an answer.
        if (c.answer)
            fresh.Answers.push_back(*c.answer);
        fresh.Loop.SetSessionCode(true, settings);

        EXPECT_EQ(fresh.Model.SessionFilter, QString::fromLatin1(c.entered).toUpper()) << c.entered;
        EXPECT_EQ(fresh.Calls("filtercaption"), QStringList{QStringLiteral("filtercaption ") + c.caption}) << c.entered;
        const bool wildcard = QByteArray(c.entered).contains('*');
        EXPECT_EQ(fresh.Questions,
                  wildcard ? QStringList{"Save SessionFilter (restore filter between sessions)?"} : QStringList{})
            << c.entered;
        // Opened anew after the command, so the checks see what reached the disk.
        const IniFile ini(settings);
        EXPECT_EQ(ini.ValueExists(QStringLiteral("Tallyrig"), QStringLiteral("SessionFilter")), c.stored != nullptr)
            << c.entered;
        if (c.stored) {
            EXPECT_EQ(ini.ReadString(QStringLiteral("Tallyrig"), QStringLiteral("SessionFilter"), QString()), c.stored);
        }
    }
}

TEST_F(SessionResetTest, CancelledFilterInputKeepsTheFilter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    kit.Model.SessionFilter = QStringLiteral("R24");
    // An empty optional means the input was cancelled. That differs from an entered empty text,
    // which disables the filter.
    kit.Loop.Prompts.input = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
    kit.Loop.SetSessionCode(true, folder.filePath(QStringLiteral("corvalo.ini")));
    EXPECT_EQ(kit.Model.SessionFilter, "R24");
}

TEST_F(SessionResetTest, InjectedTrackMessageIsAppliedAndTheTrackSwitchRestored)
{
    // Both starting states are needed: with one alone, code that simply set the switch to that
    // value at the end would pass.
    for (const bool switchedOn : {false, true}) {
        InputLoopKit fresh;
        fresh.Feed.Rig.Switches[SwitchTrack] = switchedOn;
        fresh.Loop.InjectFeedLine(QString::fromLatin1(FeedMessage(SpeedwayTrack)));
        // The three sections arrive even when the switch was off, so the injection must turn it on
        // for the time of decoding.
        EXPECT_EQ(fresh.Model.TrackModel.SectionCount, 3) << switchedOn;
        EXPECT_EQ(fresh.Feed.Rig.Switches[SwitchTrack], switchedOn);
        EXPECT_TRUE(fresh.Called("monitors")) << switchedOn;
    }
}

TEST_F(SessionResetTest, InjectedLineThatFailsStillRestoresTheSwitch)
{
    // A timeline layout whose decoder fails passes the failure on (its type's rule).
    kit.Feed.Rig.Switches[SwitchTrack] = false;
    // Replaces the decoder for 'U' messages with one that throws, to take the injection out
    // through its error path.
    kit.Feed.Rig.SetDecoder('U', [](FeedContext&) -> int32_t { throw std::runtime_error("damaged"); });
    kit.Loop.InjectFeedLine(QString::fromLatin1(FeedMessage("$U|0|0|R24|SF|0|SFP|0")));
    // Reaching this line shows that the exception did not leave InjectFeedLine; the switch must be
    // back to off all the same.
    EXPECT_FALSE(kit.Feed.Rig.Switches[SwitchTrack]);
    EXPECT_TRUE(kit.DebugLines().filter("*** Error in InjectFeedLine").size() == 1);
}

TEST_F(SessionResetTest, NewTrackMakesTheSameTrackMessageApplyAgain)
{
    kit.Feed.Feed(SpeedwayTrack);
    ASSERT_FALSE(track().TimeLines.isEmpty());
    // Emptied by hand as a probe: the list fills again only if the message is really applied.
    track().TimeLines.clear();
    kit.Feed.Feed(SpeedwayTrack); // the same message: not applied again
    EXPECT_TRUE(track().TimeLines.isEmpty());
    kit.Loop.NewTrack();
    // The remembered message is overwritten with a text that no track message equals, so the next
    // one counts as new even if unchanged.
    EXPECT_EQ(track().LastTrackMessage, "X");
    kit.Feed.Feed(SpeedwayTrack);
    EXPECT_FALSE(track().TimeLines.isEmpty());
}

TEST_F(SessionResetTest, NewWeatherEmptiesTheWeatherTable)
{
    SqlTable& weather = *kit.Feed.Database.WeatherTable;
    weather.insert();
    weather.setField(u"TrackStatus", QStringLiteral("G"));
    weather.post();
    ASSERT_EQ(kit.Feed.WeatherRows().size(), 1);
    kit.Loop.NewWeather();
    EXPECT_TRUE(kit.Feed.WeatherRows().isEmpty());
    // The table must stay open after it is emptied, ready for the next weather row.
    EXPECT_TRUE(weather.isOpen());
}

TEST_F(SessionResetTest, CommandsAreOfferedAsActions)
{
    kit.Model.SessionFilter = QStringLiteral("R*");
    // The list reflects the state at the time of the call: the filter's caption carries the
    // current "R*".
    std::vector<CoreAction> actions = kit.Loop.Actions();
    QStringList names;
    for (const CoreAction& action : actions)
        names << action.objectName + "|" + action.caption + "|" + action.shortcut + "|" + action.menu;
    EXPECT_EQ(names,
              (QStringList{"mnuNew|&Session|Ctrl+N|File/New", "mnuNewTrack|&Track||File/New",
                           "mnuNewWeather|&Weather||File/New", "mnuFilterSession|Filter Session (R*)||Options"}));
    // The positions are those checked above: 1 is the new track command, 0 the new session
    // command, which clears with true.
    actions[1].trigger();
    EXPECT_EQ(track().LastTrackMessage, "X");
    actions[0].trigger();
    EXPECT_TRUE(kit.Called("cleared true"));
}

} // namespace
