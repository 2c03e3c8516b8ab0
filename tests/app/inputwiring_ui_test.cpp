#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/timingserverconnection.h"
#include "feed/websocket/vexawebsocketclient.h"
#include "shared/platform/svatimer.h"
#include "support/standintimingserver.h"
#include "support/testsupport.h"

#include <QFile>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace {

// The first lines of the bundled sample: version, run, track, timelines and the first entries.
QByteArray SampleStart(int lines)
{
    QFile file(QStringLiteral(CORVALO_TEST_DATA) + "/../../samples/cota-sample.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text;
    for (int i = 0; i < lines && !file.atEnd(); ++i)
        text += file.readLine();
    return text;
}

} // namespace

TEST(InputWiring, TickDecodesFromTheFirstShowAndStopsAtShutDown)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Create());
    EXPECT_FALSE(kit.main->Loop().Tick().Enabled());

    kit.main->show();
    ASSERT_TRUE(WaitFor([&] { return kit.main->Loop().Tick().Enabled(); }));
    EXPECT_EQ(kit.main->Loop().Tick().Interval(), 125u);

    const QByteArray feed = SampleStart(12);
    ASSERT_FALSE(feed.isEmpty());
    kit.input.Append(std::string_view(feed.constData(), size_t(feed.size())));
    ASSERT_TRUE(WaitFor([&] { return !kit.model.CompetitorList.isEmpty(); }));
    EXPECT_EQ(kit.model.CurrentSession.RunName, "Sunday 7 hour");
    EXPECT_TRUE(kit.main->Loop().SessionChanged);
    // The views were pointed at the live lists before the tick started.
    EXPECT_EQ(kit.model.ViewCompetitors().size(), kit.model.CompetitorList.size());

    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No}; // close, do not save the settings
    ASSERT_TRUE(kit.Close());
    EXPECT_FALSE(kit.main->Loop().Tick().Enabled());
}

TEST(InputWiring, OptionItemsAndTheOptionSetFollowEachOther)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start());
    QAction* auto_ = kit.main->Item("mnuAutoTemplate");
    QAction* raceOval = kit.main->Item("mnuRaceOval");
    QAction* raceRoad = kit.main->Item("mnuRaceRoad");

    // A click on the item reaches the option.
    const bool autoBefore = auto_->isChecked();
    auto_->trigger();
    EXPECT_EQ(kit.options.isChecked(ProgramOption::AutoTemplate), !autoBefore);

    // Core code checking an option checks the item, and its radio partner is unchecked in both.
    kit.options.setChecked(ProgramOption::RaceOval, true);
    EXPECT_TRUE(raceOval->isChecked());
    raceRoad->trigger();
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::RaceRoad));
    EXPECT_FALSE(kit.options.isChecked(ProgramOption::RaceOval));
    EXPECT_FALSE(raceOval->isChecked());

    // Every mirrored item shows its option.
    for (const ProgramOptionInfo& info : OptionSet::All()) {
        if (QAction* item = kit.main->Item(info.itemName)) {
            SCOPED_TRACE(info.itemName);
            EXPECT_EQ(item->isChecked(), kit.options.isChecked(info.option));
        }
    }
}

TEST(InputWiring, SavedCheckStatesReachTheOptionsAtStartUp)
{
    ProgramKit kit({"-offline"});
    kit.WriteSettings("frmMain", "mnuIgnoreNewSessionPrompt", "1");
    kit.WriteSettings("frmMain", "mnuAutoTemplate", "0");
    kit.WriteSettings("frmMain", "mnuPracticeRoad", "1");
    ASSERT_TRUE(kit.Start());
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::IgnoreNewSessionPrompt));
    EXPECT_FALSE(kit.options.isChecked(ProgramOption::AutoTemplate));
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::PracticeRoad));
}

TEST(InputWiring, LoopCommandsSitInTheMenusAndAskThroughTheDialogs)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start());
    QMenu* newMenu = kit.main->Menus().menu("mnuNew");
    ASSERT_NE(newMenu, nullptr);
    for (const char* name : {"mnuNewTrack", "mnuNewWeather"})
        EXPECT_TRUE(newMenu->actions().contains(kit.main->Item(name))) << name;
    EXPECT_TRUE(kit.main->Menus().menu("mnuOptions")->actions().contains(kit.main->Item("mnuFilterSession")));

    // Options > Filter Session asks for the filter; its caption follows.
    QAction* filter = kit.main->Item("mnuFilterSession");
    EXPECT_EQ(filter->text(), "Filter Session (disabled)");
    kit.dialogs.inputs = {"r72"}; // the sample's session
    filter->trigger();
    EXPECT_EQ(kit.model.SessionFilter, "R72");
    EXPECT_EQ(filter->text(), "Filter Session (R72)");
    // A cancelled input changes nothing.
    filter->trigger();
    EXPECT_EQ(kit.model.SessionFilter, "R72");

    // File > New > Session empties the session; its note shows in the announcement list.
    const QByteArray feed = SampleStart(12);
    kit.input.Append(std::string_view(feed.constData(), size_t(feed.size())));
    ASSERT_TRUE(WaitFor([&] { return !kit.model.CompetitorList.isEmpty(); }));
    kit.main->Item("mnuNew")->trigger();
    EXPECT_TRUE(kit.model.CompetitorList.isEmpty());
    kit.main->AddAnnouncement("Progress note");
    EXPECT_EQ(kit.main->lstAnnouncements->item(0)->text(), "Progress note");
}

TEST(InputWiring, WebSocketClientIsAnEarlyObjectWhoseEventsReachTheLoop)
{
    struct Factories
    {
        ~Factories() { WindowSet::ClearFactories(); }
    } factories;
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    auto* ws = qobject_cast<TVexaWebSocketClient*>(kit.windows->Find("VexaWebSocketClient"));
    ASSERT_NE(ws, nullptr);

    int laps = 0;
    QList<int> crossings;
    QObject::connect(&kit.main->Loop(), &InputLoop::lapRefreshRequested, [&] { ++laps; });
    QObject::connect(&kit.main->Loop(), &InputLoop::liveRefreshRequested,
                     [&](int competitor) { crossings.append(competitor); });
    emit ws->OnNewLap();
    emit ws->OnNewCrossing(-1);
    EXPECT_EQ(laps, 1);
    EXPECT_EQ(crossings, QList<int>{-1});

    TRCMessage message;
    message.rcmessage = "Pit lane open";
    emit ws->OnNewMessage(message);
    EXPECT_EQ(kit.main->lstAnnouncements->item(0)->text(), "Pit lane open");

    kit.model.CompetitorList.append(TCompetitorInfo{});
    emit ws->OnNewSession();
    EXPECT_TRUE(kit.model.CompetitorList.isEmpty());

    // The connect command follows "Vexa WebSocket" while "Connect T&&S" is checked, and turns the
    // web-socket feed off while it is not.
    kit.main->Item("mnuVexaWebSocket")->trigger();
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::VexaWebSocket));
    EXPECT_FALSE(ws->activate());
    kit.options.setChecked(ProgramOption::ConnectTimingScoring, true);
    // No server is known yet: the connect asks for it (a cancelled address would connect nothing).
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QStringLiteral("50003")};
    kit.main->steps.connectToTimingScoring();
    EXPECT_TRUE(ws->activate());
}

// The program knows no web-socket server of its own: checking "Vexa WebSocket" while connected
// says which key to set and where, once; the key set meanwhile is read when the item is checked again.
TEST(InputWiring, VexaWebSocketWithoutAServerSaysWhichKeyToSetAndWhere)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    auto* ws = qobject_cast<TVexaWebSocketClient*>(kit.windows->Find("VexaWebSocketClient"));
    ASSERT_NE(ws, nullptr);
    StandInTimingServer server;
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    kit.main->Item("mnuConnecttoTimingScoring")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1 && kit.main->steps.inputConnectionOpen(); }));

    QAction* item = kit.main->Item("mnuVexaWebSocket");
    item->trigger();
    ASSERT_TRUE(ws->activate());
    const QString notice = QStringLiteral("Vexa WebSocket: no web-socket server is set. Set its address "
                                          "(ws://host/path) as [WebSocketServer] URL in ") +
                           kit.SettingsFile() + QStringLiteral(", then check Vexa WebSocket again.");
    EXPECT_EQ(kit.main->Announcements().Lines().count(notice), 1)
        << kit.main->Announcements().Lines().join(u'\n').toStdString();
    kit.main->steps.connectToTimingScoring(); // a later connect of the shell says it no more
    EXPECT_EQ(kit.main->Announcements().Lines().count(notice), 1);

    // Set by hand meanwhile: unchecked and checked again, the item reads it.
    item->trigger();
    kit.WriteSettings(QStringLiteral("WebSocketServer"), QStringLiteral("URL"), QStringLiteral("//127.0.0.1:9/ws"));
    item->trigger();
    EXPECT_EQ(ws->WebSocketServerURL, QStringLiteral("//127.0.0.1:9/ws"));
    EXPECT_EQ(kit.main->Announcements().Lines().count(notice), 1);
}

TEST(InputWiring, ConnectionCommandsSitInTheMenusAndConnectToTheTimingServer)
{
    ProgramKit kit({"-offline"});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    QAction* connect = kit.main->Item("mnuConnecttoTimingScoring");
    QAction* logfile = kit.main->Item("mnuNewLogfile");
    QAction* message = kit.main->Item("mnuInsertMessage");
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(logfile, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(connect->shortcut(), QKeySequence(QStringLiteral("Shift+F10")));
    EXPECT_EQ(message->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+I")));
    EXPECT_EQ(logfile->text(), QStringLiteral("Logfile"));
    // The shell made the input thread at start-up without starting it.
    ASSERT_NE(kit.main->Connection().Thread(), nullptr);
    EXPECT_FALSE(kit.main->Connection().Thread()->IsStarted());

    StandInTimingServer server;
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    connect->trigger();
    EXPECT_TRUE(connect->isChecked());
    EXPECT_TRUE(kit.options.isChecked(ProgramOption::ConnectTimingScoring));
    EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("Please enter the Timing and Scoring IP Address.")));
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1 && kit.main->steps.inputConnectionOpen(); }));

    // Unchecked: the connection ends, and the item follows a drop from core code as well.
    connect->trigger();
    EXPECT_FALSE(connect->isChecked());
    EXPECT_EQ(kit.main->Connection().Thread(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return server.Connected() == 0; }));
    kit.options.setChecked(ProgramOption::ConnectTimingScoring, true);
    EXPECT_TRUE(connect->isChecked());
    kit.main->Connection().Disconnect();
    EXPECT_FALSE(connect->isChecked());
}

// A first start without arguments knows no timing server and asks for its address. Cancel leaves
// the program unconnected for this run: no port question, "Connect T&S" unchecked, a notice in the
// announcements saying how to connect, and no question at later activations of the window; the
// menu item asks again.
TEST(InputWiring, CancelOfTheServerAddressAtTheFirstStartAsksNoMoreAndSaysHowToConnect)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    const QString addressPrompt = QStringLiteral("Please enter the Timing and Scoring IP Address.");
    ASSERT_EQ(kit.dialogs.questions, QStringList{addressPrompt});
    QAction* connect = kit.main->Item("mnuConnecttoTimingScoring");
    EXPECT_FALSE(connect->isChecked());
    EXPECT_FALSE(kit.options.isChecked(ProgramOption::ConnectTimingScoring));
    EXPECT_EQ(kit.main->Connection().Thread(), nullptr);
    const QStringList notices = kit.main->Announcements().Lines().filter(QStringLiteral("Connect T&S"));
    EXPECT_EQ(notices.size(), 1) << kit.main->Announcements().Lines().join(QLatin1Char('\n')).toStdString();

    // The window activated again and again, with another window active in between.
    QWidget other;
    other.show();
    for (int i = 0; i < 3; ++i) {
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        kit.main->activateWindow();
        QTRY_VERIFY(kit.main->isActiveWindow());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(kit.dialogs.questions, QStringList{addressPrompt});

    // The user connects later from File: the item asks for the address again.
    connect->trigger();
    EXPECT_EQ(kit.dialogs.questions, (QStringList{addressPrompt, addressPrompt}));
    EXPECT_FALSE(connect->isChecked());
}
