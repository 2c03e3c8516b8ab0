#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/core/statuspanelmodel.h"
#include "app/programwiring.h"
#include "app/statuspanel.h"
#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "programkit.h"
#include "racefeedgen/racefeedgenerator.h"
#include "support/blockedlogfolders.h"
#include "support/standintimingserver.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QTableWidget>
#include <QTest>

namespace {

// A cell without an item reads as empty text, so a missing cell fails a comparison with non-empty
// text instead of crashing the test.
QString Cell(const TfrmMain& main, int row, int column)
{
    const QTableWidgetItem* item = main.sgdSessionStatus->item(row, column);
    return item ? item->text() : QString();
}

// The grid shows what the panel computed.
void ExpectGridShowsThePanel(TfrmMain& main)
{
    const StatusPanelModel& panel = main.StatusPanel();
    // Row 0 holds the titles and row 1 the values; the streamed column number tells which column
    // of the loop failed.
    for (int column = 0; column < StatusPanelModel::Columns; ++column) {
        EXPECT_EQ(Cell(main, 0, column), panel.Title(column)) << column;
        EXPECT_EQ(Cell(main, 1, column), panel.Value(column)) << column;
    }
    EXPECT_EQ(main.imgPitStatus->Word(), panel.FlagWord());
}

// visualRect answers in viewport coordinates, so the point is only right for events sent to the
// grid's viewport, not to the grid itself.
QPoint CellCentre(const TfrmMain& main, int row, int column)
{
    return main.sgdSessionStatus->visualRect(main.sgdSessionStatus->model()->index(row, column)).center();
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(const TfrmMain& main, int row, int column)
{
    QWidget* viewport = main.sgdSessionStatus->viewport();
    const QPoint at = CellCentre(main, row, column);
    // This first click also reaches whatever the cell does on a single click, as it would for a
    // user.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// A short race of the feed generator, ready to be decoded.
std::string ShortRaceFeed()
{
    RaceFeedSettings settings;
    settings.cars = 6;
    // 0.08 hours are 288 seconds, which at 40 seconds a lap gives about seven laps: short to
    // decode, yet enough for the check that more than two laps were run.
    settings.hours = 0.08;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.pitEveryMinutes = 0;
    return GenerateRaceFeedText(settings);
}

} // namespace

TEST(StatusPanelWindow, FollowsAGeneratedRaceToTheChequeredFlag)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    // Watches the grid's model for as long as the test runs; in Fatal mode an inconsistent model
    // change ends the program at the point where it happens.
    QAbstractItemModelTester tester(main.sgdSessionStatus->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(Cell(main, 0, 0), "Time");
    EXPECT_EQ(Cell(main, 0, 1), "Elapsed");
    EXPECT_EQ(Cell(main, 0, 2), "To Go");

    FeedBuffer buffer(ShortRaceFeed());
    TTallyrig& rig = *main.Decoder();
    int messages = 0;
    QSet<QString> words;
    // A result of -1 ends the feed; any other result means there may be more to decode.
    for (int32_t result = rig.ProcessMessage(buffer); result != -1; result = rig.ProcessMessage(buffer)) {
        // The counter rises on every message, but the displays are refreshed and compared only at
        // 50, 100, 150 and so on.
        if (++messages % 50 != 0)
            continue;
        main.triggerUpdateDisplays();
        ExpectGridShowsThePanel(main);
        words.insert(main.imgPitStatus->Word());
    }
    // Up to 49 messages may have been decoded since the last refresh: after 1234 messages it was
    // at 1200. Without this call the checks below would read an outdated grid.
    main.triggerUpdateDisplays();
    ExpectGridShowsThePanel(main);
    EXPECT_TRUE(words.contains("GREEN"));
    const TSessionInfo& session = kit.model.CurrentSession;
    // Only the first letter is compared, so further characters in the status do not matter. The
    // checks that follow hold only for a finished race, hence the assertion.
    ASSERT_TRUE(session.TrackStatus.startsWith('K')) << session.TrackStatus.toStdString();
    EXPECT_EQ(main.imgPitStatus->Word(), "CHECKERED");
    EXPECT_EQ(main.imgPitStatus->Background(), StatusColour::Black);
    EXPECT_EQ(Cell(main, 1, 0), session.TimeOfDayText);
    // At the flag no laps are left and the text is wrapped in asterisks: a race of 7 laps reads
    // "*0 / 7*".
    EXPECT_EQ(Cell(main, 1, 2), "*0 / " + QString::number(session.TotalLaps) + "*");
    EXPECT_GT(session.TotalLaps, 2);
    EXPECT_EQ(Cell(main, 1, 4), QString::number(session.YellowLaps) + " L");

    // The flag word is drawn on the flag's colour.
    const QImage image = main.imgPitStatus->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // A pixel next to the corner is sampled to get the background rather than a letter of the
    // word.
    EXPECT_EQ(image.pixelColor(1, 1), ColourToQColor(StatusColour::Black));
}

TEST(StatusPanelWindow, TitleClicksSwitchWhatTheColumnsShow)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    TSessionInfo& s = kit.model.CurrentSession;
    s.RunType = "R";
    s.TrackStatus = "G";
    s.SessionState = "In Progress";
    s.TotalLaps = 30;
    s.TimeRemainingText = "12:34.567";
    // All three race kinds are set explicitly, so the expected text does not depend on which one
    // was checked at the start.
    main.Item("mnuTimedRace")->setChecked(false);
    main.Item("mnuTimeDistanceRace")->setChecked(false);
    main.Item("mnuDistanceRace")->setChecked(true);
    main.triggerUpdateDisplays();
    EXPECT_EQ(Cell(main, 1, 2), "30 / 30");
    EXPECT_EQ(main.imgPitStatus->Word(), "GREEN");

    QWidget* viewport = main.sgdSessionStatus->viewport();
    // In a distance race the first click leaves the value at "30 / 30", so only the title proves
    // the switch. No refresh is called between clicks and checks: the click itself has to update
    // the grid.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(main, 0, 2));
    EXPECT_EQ(Cell(main, 0, 2), "LapsToGo");
    EXPECT_EQ(Cell(main, 1, 2), "30 / 30");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(main, 0, 2));
    EXPECT_EQ(Cell(main, 0, 2), "TimeToGo");
    // The remaining time was set to "12:34.567"; the column drops the fraction.
    EXPECT_EQ(Cell(main, 1, 2), "12:34");

    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(main, 0, 1));
    EXPECT_TRUE(main.Item("mnuSessionTime")->isChecked());
    EXPECT_EQ(Cell(main, 0, 1), "Session");
    // This click lands on the value row, not the title row, and has to switch the column back just
    // the same.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(main, 1, 1));
    EXPECT_FALSE(main.Item("mnuSessionTime")->isChecked());
    EXPECT_EQ(Cell(main, 0, 1), "Elapsed");
}

TEST(StatusPanelWindow, DoubleClickOnTheTimeColumnSetsTheTimeOfDayOffset)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    // The scripted dialogs hand this text to the program as the user's input, so it must be in
    // place before the double click opens the question.
    kit.dialogs.inputs = {"2"};
    DoubleClick(main, 1, 0);
    EXPECT_EQ(kit.model.CurrentSession.TimeOfDayOffsetHours, 2);
    ASSERT_FALSE(kit.dialogs.questions.isEmpty());
    EXPECT_EQ(kit.dialogs.questions.last(), "Hours to offset TOD");
    // Text that is not a number must leave the offset of 2 from the first entry as it was.
    kit.dialogs.inputs = {"x"};
    DoubleClick(main, 1, 0);
    EXPECT_EQ(kit.model.CurrentSession.TimeOfDayOffsetHours, 2);

    // A correction shows at once: yellow laps of a race.
    kit.model.CurrentSession.RunType = "R";
    kit.model.CurrentSession.TrackStatus = "G";
    kit.model.CurrentSession.CurrentLap = 12;
    kit.dialogs.inputs = {"3"};
    DoubleClick(main, 1, 4);
    EXPECT_EQ(kit.dialogs.questions.last(), "Enter Number of Yellow Laps in race.");
    // 8 is what remains of the 11 laps before lap 12 once the 3 yellow ones are taken off; the
    // current lap is not counted.
    EXPECT_EQ(kit.model.CurrentSession.GreenLaps, 8);
    EXPECT_EQ(Cell(main, 1, 4), "3 L");
}

TEST(StatusPanelWindow, TrackStatusCommandsSetTheFlag)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    kit.model.CurrentSession.SessionState = "In Progress";
    QAction* menu = main.Item("mnuTrackStatus");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    // The commands are reached through their own actions, so they work although their menu is
    // hidden. The session's status changes at once, while the label is read after a refresh.
    main.Item("mnuFlagYELLOW")->trigger();
    EXPECT_EQ(kit.model.CurrentSession.TrackStatus, "Y");
    main.triggerUpdateDisplays();
    EXPECT_EQ(main.imgPitStatus->Word(), "YELLOW");
    EXPECT_EQ(main.imgPitStatus->Background(), StatusColour::Yellow);
    main.Item("mnuFlagGREEN")->trigger();
    EXPECT_EQ(kit.model.CurrentSession.TrackStatus, "G");
    main.triggerUpdateDisplays();
    EXPECT_EQ(main.imgPitStatus->Word(), "GREEN");
}

TEST(StatusPanelWindow, TimedRaceOutOfTimeChecksTimeDistanceRace)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    kit.model.CurrentSession.TrackStatus = "G";
    main.triggerUpdateDisplays();
    // Kept to show at the end that switching the race kind leaves the flag word alone.
    const QString word = main.imgPitStatus->Word();
    // A timed race that ran out of time switches the race kind.
    TSessionInfo& s = kit.model.CurrentSession;
    s.RunType = "R";
    s.RemainingSeconds = 0;
    s.LapsToGo = 5;
    main.Item("mnuTimedRace")->setChecked(true);
    // The refresh does more than draw: with no seconds left but 5 laps to go it moves the check
    // from the timed race to the time-distance race.
    main.triggerUpdateDisplays();
    EXPECT_TRUE(main.Item("mnuTimeDistanceRace")->isChecked());
    EXPECT_FALSE(main.Item("mnuTimedRace")->isChecked());
    EXPECT_EQ(main.imgPitStatus->Word(), word);
}

// A feed log that cannot be made: the feed goes on unlogged, and the status panel says so under
// the flag word (the reason as its tip) beside the announcement, until the connection ends.
TEST(StatusPanelWindow, AFeedLogThatCannotBeMadeShowsUnderTheFlagWord)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    // Must exist before the connect command below, because connecting is what tries to make the
    // log. As a named local it lasts to the end of the test.
    const BlockedLogFolders blocked;
    ASSERT_TRUE(blocked.IsValid());

    StandInTimingServer server;
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    QAction* connect = main.Item("mnuConnecttoTimingScoring");
    connect->trigger();
    // The connection is made asynchronously, so the test waits for the server to see it before
    // refreshing.
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1; }));
    main.triggerUpdateDisplays();

    // The failure is reported in exactly one message box; its text is then expected again in the
    // announcement and in the tip.
    ASSERT_EQ(kit.dialogs.messages.size(), 1);
    const QString failure = kit.dialogs.messages[0];
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Could not open logifle."))) << failure.toStdString();
    EXPECT_TRUE(main.Announcements().Lines().contains(QStringLiteral("Feed log not written: ") + failure))
        << main.Announcements().Lines().join(u'\n').toStdString();
    EXPECT_EQ(main.imgPitStatus->Notice(), QStringLiteral("FEED NOT LOGGED"));
    EXPECT_EQ(main.imgPitStatus->toolTip(), failure);
    const QImage image = main.imgPitStatus->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The notice lies along the bottom edge, so the sample is taken just above it instead of at
    // the top, where the flag's colour is.
    EXPECT_EQ(image.pixelColor(1, image.height() - 2), ColourToQColor(StatusColour::Red));

    // Disconnected: nothing goes unlogged any more.
    connect->trigger();
    // The same menu action that connected also disconnects; the notice and its tip are gone at the
    // next refresh.
    main.triggerUpdateDisplays();
    EXPECT_TRUE(main.imgPitStatus->Notice().isEmpty());
    EXPECT_TRUE(main.imgPitStatus->toolTip().isEmpty());
}
