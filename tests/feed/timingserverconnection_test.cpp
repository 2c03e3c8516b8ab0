#include <gtest/gtest.h>

#include "feed/rawfeedlog.h"
#include "feed/timingserverconnection.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/blockedlogfolders.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"
#include "support/scopedlogfolder.h"
#include "support/standintimingserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <mutex>
#include <optional>

namespace {

QByteArray Bytes(std::string_view withBars)
{
    const std::string line = FeedLine(withBars);
    // The explicit size copies the whole line whatever bytes it holds. The line $F|G becomes 6
    // bytes, the buffer size several tests wait for.
    return QByteArray(line.data(), qsizetype(line.size()));
}

// The connection on an input loop with a decoder and a session database of its own, the program's
// folders in a temporary folder, scripted text inputs, and steps run by hand.
class TimingServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(folders_.IsValid());
        kit_.Loop.Prompts.input = [this](const QString& caption, const QString& prompt, const QString& value) {
            inputsAsked_.append(caption + QStringLiteral(" | ") + prompt + QStringLiteral(" | ") + value);
            // An empty queue leaves the answer unset, which means the user cancelled. An empty
            // string in the queue is different: the input was confirmed without text.
            std::optional<QString> answer;
            if (!inputAnswers_.empty()) {
                answer = inputAnswers_.front();
                inputAnswers_.pop_front();
            }
            return answer;
        };
        // With a zero step the thread does not work by itself; each test calls RunStep() where it
        // wants a dial.
        connection_.step = std::chrono::milliseconds::zero();
    }

    // The program settings file with the primary server given.
    void WriteServer(const QString& address, const QString& port)
    {
        IniFile ini(SettingsFile(QStringLiteral(".ini")));
        ini.WriteString(QStringLiteral("Primary"), QStringLiteral("Addr"), address);
        ini.WriteString(QStringLiteral("Primary"), QStringLiteral("Port"), port);
        // The file must be written before the connection reads it, since both sides meet only
        // through the settings file.
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Clicks "Connect T&&S".
    void ClickConnect() { connection_.Actions()[0].trigger(); }

    // Connects to the stand-in server through the menu item and waits until the server has the client.
    void ConnectTo(StandInTimingServer& server)
    {
        // The address is asked for before the port, so the answers must be queued in that order.
        inputAnswers_ = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
        ClickConnect();
        // A failed assertion leaves only this helper, not the calling test, so the checks that
        // follow in the test still run.
        ASSERT_NE(connection_.Thread(), nullptr);
        connection_.Thread()->RunStep();
        // Both ends must agree: the client can see the connection as open before the server has
        // accepted it.
        ASSERT_TRUE(WaitUntil([&] { return connection_.Thread()->IsConnected() && server.Connected() == 1; }));
    }

    size_t BufferSize() { return kit_.Input.Size(); }

    QTemporaryDir root_;
    // The order of the members matters: root_ has to exist before its path is used here, and kit_
    // and log_ before the connection that is built on both.
    ScopedProgramFolders folders_{root_.path()};
    ScopedLogFolder logFolder_;
    InputLoopKit kit_;
    RawFeedLog log_;
    TimingServerConnection connection_{kit_.Loop, log_};
    std::deque<QString> inputAnswers_;
    QStringList inputsAsked_;
};

} // namespace

TEST_F(TimingServerConnectionTest, ActionsCarryTheirCaptionsShortcutsAndMenus)
{
    const std::vector<CoreAction> actions = connection_.Actions();
    // Other tests pick the actions by position: 0 connects, 1 starts a new log and 2 inserts a
    // message. A new action placed between them would break those tests.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].objectName, QStringLiteral("mnuConnecttoTimingScoring"));
    // The doubled ampersand shows as a single one in a Qt menu, where one alone would mark a
    // shortcut letter.
    EXPECT_EQ(actions[0].caption, QStringLiteral("Connect T&&S"));
    EXPECT_EQ(actions[0].shortcut, QStringLiteral("Shift+F10"));
    EXPECT_TRUE(actions[0].checkable);
    EXPECT_FALSE(actions[0].isChecked());
    EXPECT_EQ(actions[1].objectName, QStringLiteral("mnuNewLogfile"));
    EXPECT_EQ(actions[1].caption, QStringLiteral("Logfile"));
    EXPECT_EQ(actions[1].menu, QStringLiteral("File/New"));
    EXPECT_TRUE(actions[1].shortcut.isEmpty());
    EXPECT_EQ(actions[2].objectName, QStringLiteral("mnuInsertMessage"));
    EXPECT_EQ(actions[2].caption, QStringLiteral("Insert Message"));
    EXPECT_EQ(actions[2].shortcut, QStringLiteral("Ctrl+Alt+I"));
    EXPECT_EQ(actions[2].menu, QStringLiteral("Help"));
    // The check state is the program option the main window saves with its check items.
    EXPECT_EQ(OptionSet::FindByItemName(QStringLiteral("mnuConnecttoTimingScoring")).value_or(ProgramOption::Count),
              ProgramOption::ConnectTimingScoring);
}

TEST_F(TimingServerConnectionTest, ConnectAsksForTheServerAndReceivedLinesAreDecoded)
{
    WriteServer(QStringLiteral("10.9.9.9"), QStringLiteral("50007"));
    StandInTimingServer server;
    server.SetGreeting(Bytes("$R|0|1|R24|Grand Prix|GP|Race 1|R|66535C80"));
    ConnectTo(server);

    EXPECT_TRUE(connection_.Actions()[0].isChecked());
    EXPECT_EQ(inputsAsked_,
              (QStringList{QStringLiteral("Timing and Scoring Server | Please enter the Timing and Scoring IP "
                                          "Address. | 10.9.9.9"),
                           QStringLiteral("Timing and Scoring Server | Please enter the Timing and Scoring Port "
                                          "Number | 50007")}));
    const IniFile ini(SettingsFile(QStringLiteral(".ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Primary"), QStringLiteral("Addr"), {}), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Secondary"), QStringLiteral("Addr"), {}), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Secondary"), QStringLiteral("Port"), {}), QStringLiteral("50007"));

    ASSERT_TRUE(WaitUntil([&] { return BufferSize() > 5; }));
    // Received bytes only wait in the buffer; the session is filled when the loop drains it on
    // this thread.
    kit_.Loop.ProcessFeedInput();
    EXPECT_EQ(kit_.Model.CurrentSession.SessionCode, QStringLiteral("R24"));
    EXPECT_EQ(kit_.Model.CurrentSession.EventName, QStringLiteral("Grand Prix"));
    EXPECT_TRUE(ReadAll(log_.FileName()).contains(Bytes("$R|0|1|R24|Grand Prix|GP|Race 1|R|66535C80")));
}

TEST_F(TimingServerConnectionTest, ShellAsksForTheServerOnlyWhenNoneIsSet)
{
    StandInTimingServer server;
    WriteServer(QStringLiteral("127.0.0.1"), QString::number(server.Port()));
    // The shell connects only while the item is checked, so the option has to be set first.
    // Nothing is asked because a server is stored.
    kit_.Options.setChecked(ProgramOption::ConnectTimingScoring, true);
    connection_.ConnectToTimingScoring(TimingServerConnection::Sender::Shell);
    EXPECT_TRUE(inputsAsked_.isEmpty());
    ASSERT_NE(connection_.Thread(), nullptr);
    EXPECT_TRUE(connection_.Thread()->IsStarted());
    connection_.Thread()->RunStep();
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 1; }));

    connection_.RestartInputThread();
    WriteServer(QString(), QString());
    // This restart comes after the server was emptied, so the new thread has no address and stays
    // unstarted until the next connect asks for one.
    connection_.RestartInputThread();
    EXPECT_FALSE(connection_.Thread()->IsStarted());
    inputAnswers_ = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    connection_.ConnectToTimingScoring(TimingServerConnection::Sender::Shell);
    EXPECT_EQ(inputsAsked_.size(), 2);
    EXPECT_EQ(connection_.Thread()->Settings().PrimaryPort, QString::number(server.Port()));
}

// Suspensions are counted, and a connect takes back exactly one. That undoes the pause of a loaded
// file, but a second pause, held by a running replay loop, must survive until that loop resumes
// the thread itself.
TEST_F(TimingServerConnectionTest, ConnectResumesASuspendedThreadOnce)
{
    StandInTimingServer server;
    WriteServer(QStringLiteral("127.0.0.1"), QString::number(server.Port()));
    kit_.Options.setChecked(ProgramOption::ConnectTimingScoring, true);
    struct Case
    {
        const char* what;
        int suspensions;
        int leftAfterConnect;
    };
    const Case cases[] = {
        {"a replay file was loaded and closed again", 1, 0},
        {"the replay loop still runs on a loaded file", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection_.RestartInputThread();
        // The thread is fetched again after each restart, so that no pass works on the one of the
        // pass before.
        InputThread& thread = *connection_.Thread();
        for (int i = 0; i < c.suspensions; ++i)
            thread.Suspend();
        connection_.ConnectToTimingScoring(TimingServerConnection::Sender::Shell);
        EXPECT_TRUE(thread.IsStarted());
        EXPECT_EQ(thread.SuspendCount(), c.leftAfterConnect);
        // Counting the start lines in the log shows whether a step dialled. The count before the
        // step is subtracted, since earlier passes may have left lines there.
        const auto dials = [&] { return ReadAll(log_.FileName()).count("\xA6Start Log ("); };
        const qsizetype dialsBefore = dials();
        thread.RunStep(); // a dial writes its "Start Log" line before the step returns
        if (c.leftAfterConnect == 0) {
            EXPECT_EQ(dials(), dialsBefore + 1);
            EXPECT_TRUE(WaitUntil([&] { return thread.IsConnected() && connection_.InputConnectionOpen(); }));
        } else {
            // Still paused: no dial until the loop's own Resume().
            EXPECT_EQ(dials(), dialsBefore);
            EXPECT_FALSE(thread.IsConnected());
            thread.Resume();
            thread.RunStep();
            EXPECT_TRUE(WaitUntil([&] { return thread.IsConnected(); }));
        }
    }
    EXPECT_TRUE(inputsAsked_.isEmpty());
}

TEST_F(TimingServerConnectionTest, DisconnectUnchecksAndEndsTheLiveConnection)
{
    StandInTimingServer server;
    server.SetGreeting(Bytes("$F|G"));
    ConnectTo(server);
    ASSERT_TRUE(WaitUntil([&] { return BufferSize() == 6 && connection_.ConnectionUp(); }));
    // The name is noted while the log is open, because the closing line is read from the file
    // after the disconnect.
    const QString path = log_.FileName();
    QList<bool> announced;
    QObject::connect(&kit_.Options, &OptionSet::changed, [&](ProgramOption option, bool checked) {
        if (option == ProgramOption::ConnectTimingScoring)
            announced.append(checked);
    });

    connection_.Disconnect();
    EXPECT_EQ(announced, QList<bool>{false}); // the main window unchecks its item
    EXPECT_FALSE(connection_.Actions()[0].isChecked());
    EXPECT_EQ(connection_.Thread(), nullptr);
    EXPECT_FALSE(connection_.InputConnectionOpen());
    EXPECT_FALSE(connection_.ConnectionUp());
    EXPECT_FALSE(log_.IsOpen());
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would swallow it and no longer mean the byte A6.
    EXPECT_TRUE(ReadAll(path).contains("\xA6"
                                       "Closed (127.0.0.1:"));
    EXPECT_FALSE(bool(kit_.Loop.hooks.writeRawLogLine));
    // The 6 bytes already received stay in the buffer, to be decoded by the next drain.
    EXPECT_EQ(BufferSize(), 6u);
    EXPECT_TRUE(WaitUntil([&] { return server.Connected() == 0; }));

    // Not checked: nothing, and no thread is made for it.
    connection_.Disconnect();
    connection_.ConnectToTimingScoring(TimingServerConnection::Sender::Shell);
    EXPECT_EQ(connection_.Thread(), nullptr);
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(inputsAsked_.size(), 2); // only the first connect asked
}

TEST_F(TimingServerConnectionTest, DisconnectEndsAnOpenConnectionWhoseItemWasUncheckedWithoutItsCommand)
{
    StandInTimingServer server;
    ConnectTo(server);
    // Changing the option does not run the menu command, so the connection stays open behind an
    // unchecked item. Disconnect() therefore has to look at the connection as well as at the check
    // state.
    kit_.Options.setChecked(ProgramOption::ConnectTimingScoring, false);
    ASSERT_TRUE(connection_.InputConnectionOpen());

    connection_.Disconnect();
    EXPECT_EQ(connection_.Thread(), nullptr);
    EXPECT_FALSE(connection_.InputConnectionOpen());
    EXPECT_FALSE(connection_.Actions()[0].isChecked());
    EXPECT_TRUE(WaitUntil([&] { return server.Connected() == 0; }));
}

TEST_F(TimingServerConnectionTest, RelayServerFollowsItsItemWhenAThreadIsMadeAndAtEveryConnect)
{
    int toggles = 0;
    connection_.toggleRelayServer = [&] { ++toggles; };
    connection_.CreateInputThread();
    EXPECT_EQ(toggles, 1);
    StandInTimingServer server;
    ConnectTo(server);
    // One call came from making the thread and one from the connect; a connect that finds a thread
    // already there must not toggle twice.
    EXPECT_EQ(toggles, 2);
}

// Cancel of the address connects nothing: no port question, the item unchecked, no input thread,
// the stored server as it was and a notice of how to connect. A cancelled port keeps the one offered.
TEST_F(TimingServerConnectionTest, CancelledAddressConnectsNothingAndACancelledPortKeepsTheOfferedOne)
{
    WriteServer(QStringLiteral("10.9.9.9"), QStringLiteral("50007"));
    inputAnswers_.clear();
    ClickConnect();
    ASSERT_EQ(inputsAsked_.size(), 1);
    EXPECT_TRUE(inputsAsked_[0].contains(QStringLiteral("Please enter the Timing and Scoring IP Address.")));
    EXPECT_FALSE(connection_.Actions()[0].isChecked());
    EXPECT_EQ(connection_.Thread(), nullptr);
    EXPECT_TRUE(kit_.Loop.Announcements().lines().value(0).contains(QStringLiteral("Connect T&S")));
    {
        // The reader lives in its own block, so it is gone before the next connect works with the
        // settings file.
        const IniFile ini(SettingsFile(QStringLiteral(".ini")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Primary"), QStringLiteral("Addr"), {}), QStringLiteral("10.9.9.9"));
        EXPECT_TRUE(ini.ReadString(QStringLiteral("Secondary"), QStringLiteral("Addr"), {}).isEmpty());
    }

    inputAnswers_ = {QStringLiteral("10.9.9.9")}; // the port input is cancelled
    ClickConnect();
    // One question from the cancelled click plus address and port from this one make 3.
    ASSERT_EQ(inputsAsked_.size(), 3);
    ASSERT_NE(connection_.Thread(), nullptr);
    EXPECT_EQ(connection_.Thread()->Settings().PrimaryAddr, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(connection_.Thread()->Settings().PrimaryPort, QStringLiteral("50007"));
    // The address entered equals the stored one, so there is no replaced server to keep as the
    // secondary.
    EXPECT_TRUE(connection_.Thread()->Settings().SecondaryAddr.isEmpty());
}

TEST_F(TimingServerConnectionTest, UncheckingEndsTheThreadAndKeepsTheReceivedLines)
{
    StandInTimingServer server;
    server.SetGreeting(Bytes("$F|G"));
    // Starting from true makes the call visible: only the hook can turn the flag to false. It is
    // set again before the second click for the same reason.
    bool webSocketActive = true;
    connection_.setWebSocketActive = [&](bool active) { webSocketActive = active; };
    ConnectTo(server);
    EXPECT_FALSE(webSocketActive); // follows "Vexa WebSocket", unchecked
    ASSERT_TRUE(WaitUntil([&] { return BufferSize() == 6; }));
    // The loop's notes (the session end) go into the session's log.
    ASSERT_TRUE(bool(kit_.Loop.hooks.writeRawLogLine));
    // The hook adds the line end itself, and the note lands directly behind the received line in
    // the same file.
    kit_.Loop.hooks.writeRawLogLine(QStringLiteral("*** Session Finished - x"));
    const QString path = log_.FileName();
    EXPECT_TRUE(ReadAll(path).endsWith(Bytes("$F|G") + "*** Session Finished - x\r\n"));

    webSocketActive = true;
    ClickConnect();
    EXPECT_FALSE(webSocketActive);
    EXPECT_FALSE(connection_.Actions()[0].isChecked());
    EXPECT_EQ(connection_.Thread(), nullptr);
    EXPECT_FALSE(log_.IsOpen());
    EXPECT_FALSE(bool(kit_.Loop.hooks.writeRawLogLine));
    EXPECT_FALSE(bool(kit_.Loop.hooks.startNewRawLog));
    // What was received waits for the next drain.
    EXPECT_EQ(BufferSize(), 6u);
    EXPECT_TRUE(ReadAll(path).contains("\xA6"
                                       "Closed (127.0.0.1:"));
}

TEST_F(TimingServerConnectionTest, InsertMessageWritesACommentLineAlsoWithoutText)
{
    StandInTimingServer server;
    ConnectTo(server);
    const QString path = log_.FileName();
    // Drops the two questions of the connect, so that only those for the messages are compared.
    inputsAsked_.clear();
    // Two answers serve three clicks: an empty text, a real one, and then none, which acts as a
    // cancel.
    inputAnswers_ = {QString(), QStringLiteral("Car 7 black flag")};
    connection_.Actions()[2].trigger();
    connection_.Actions()[2].trigger();
    connection_.Actions()[2].trigger(); // cancelled: nothing written
    EXPECT_EQ(inputsAsked_, QStringList(3, QStringLiteral("Add Comment | Insert Message in Logfile | ")));
    const QByteArray log = ReadAll(path);
    // With an empty text the two spaces around it meet, so the pattern has a double space before
    // the at sign.
    const QRegularExpression empty(
        QStringLiteral("\r\n\\*\\*\\* Comment -  @\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\*\\*\\*\r\n"));
    EXPECT_TRUE(empty.match(QString::fromLatin1(log)).hasMatch()) << log.toStdString();
    EXPECT_EQ(log.count("*** Comment - "), 2);
    EXPECT_EQ(log.count("*** Comment - Car 7 black flag @"), 1);
}

TEST_F(TimingServerConnectionTest, InsertMessageOfflineSaysWhyAndAsksForNoText)
{
    // This answer must stay unused: without a connection the command shows a message before it
    // would ask for any text.
    inputAnswers_ = {QStringLiteral("lost")};
    connection_.InsertMessage();
    EXPECT_TRUE(inputsAsked_.isEmpty());
    const QStringList messages = kit_.Calls(QStringLiteral("message "));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("not connected to the timing server")))
        << messages[0].toStdString();
    EXPECT_FALSE(log_.IsOpen());
    // Not even an empty log file may be left behind by the refused command.
    EXPECT_TRUE(QDir(logFolder_.Folder()).isEmpty());
}

TEST_F(TimingServerConnectionTest, NewLogfileClosesTheSessionAndOpensTheNextLog)
{
    StandInTimingServer server;
    server.SetGreeting(Bytes("$R|0|1|R24|Grand Prix|GP|Race 1|R|66535C80"));
    ConnectTo(server);
    ASSERT_TRUE(WaitUntil([&] { return BufferSize() > 5; }));
    kit_.Loop.ProcessFeedInput();
    // The session's own log (the drain's hook took the log to the session's name).
    connection_.NewSession();
    // The name is kept because the command moves on to another file, and the end of this one is
    // checked afterwards.
    const QString sessionLog = log_.FileName();
    EXPECT_TRUE(sessionLog.endsWith(QStringLiteral("Grand Prix()-Race 1_(R24)_") +
                                    QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                    QStringLiteral(".log")))
        << sessionLog.toStdString();

    // A session close as the program's: the run name gets the time, the log between sessions opens.
    kit_.Loop.hooks.closeSession = [&](bool addRunTime) {
        EXPECT_TRUE(addRunTime);
        kit_.Model.CurrentSession.RunName += QStringLiteral("(2024-05-26_163005)");
        // SwitchTo() writes its text to the log being left, which is why the session's log ends
        // with that line.
        log_.SwitchTo(logFolder_.Folder() + QStringLiteral("between.log"), QStringLiteral("*** Close Session - x"));
    };
    connection_.Actions()[1].trigger();
    const QByteArray closed = ReadAll(sessionLog);
    EXPECT_TRUE(closed.contains("\r\n*** CloseFile in NewLogFile - Grand Prix (R24) Track:"));
    EXPECT_TRUE(closed.endsWith("*** Close Session - x\r\n"));
    EXPECT_TRUE(log_.FileName().endsWith(QStringLiteral("Grand Prix()-Race 1(2024-05-26_163005)_(R24)_") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                         QStringLiteral(".log")));
    EXPECT_TRUE(ReadAll(log_.FileName()).startsWith("*** New Session - Grand Prix (R24) (127.0.0.1:"));
}

TEST_F(TimingServerConnectionTest, LiveNewSessionOpensTheLogOfTheNewSession)
{
    StandInTimingServer server;
    ConnectTo(server);
    server.Send(Bytes("$R|0|1|R24|Grand Prix|GP|Race 1|R|66535C80"));
    ASSERT_TRUE(WaitUntil([&] { return BufferSize() > 5; }));
    kit_.Loop.ProcessFeedInput();
    // Draining the first session message has already switched the log to that session's name, so
    // this is the name the second session must replace.
    const QString first = log_.FileName();

    server.Send(Bytes("$R|0|2|R25|Grand Prix|GP|Race 2|R|66535C80"));
    ASSERT_TRUE(WaitUntil([&] { return BufferSize() > 5; }));
    kit_.Loop.ProcessFeedInput();
    EXPECT_NE(log_.FileName(), first);
    EXPECT_TRUE(log_.FileName().contains(QStringLiteral("Grand Prix()-Race 2_(R25)_")));
    EXPECT_TRUE(ReadAll(log_.FileName()).startsWith("*** New Session - Grand Prix (R25) (127.0.0.1:"));

    // Lines received from now on go into the new log.
    server.Send(Bytes("$F|G"));
    // The wait looks at the log rather than the buffer, since the question is which file the input
    // thread now writes to.
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(log_.FileName()).endsWith(Bytes("$F|G")); }));
    EXPECT_FALSE(ReadAll(first).contains(Bytes("$F|G")));
}

TEST_F(TimingServerConnectionTest, LogThatCannotBeOpenedIsReportedAndTheFeedGoesOn)
{
    // Neither the log folder nor the fallback folder can be made.
    const BlockedLogFolders blocked;
    ASSERT_TRUE(blocked.IsValid());

    StandInTimingServer server;
    server.SetGreeting(Bytes("$F|G"));
    ConnectTo(server);
    const QStringList messages = kit_.Calls(QStringLiteral("message "));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("message Could not open logifle. Please check write permissions for file ") + DataFolder +
        QStringLiteral("logfiles/")));
    // The announcements keep it once the message is closed.
    EXPECT_TRUE(kit_.Loop.Announcements().contains(QStringLiteral("Feed log not written: ") + messages[0].mid(8)))
        << kit_.Loop.Announcements().lines().join(QLatin1Char('|')).toStdString();
    // A missing log must not stop reception: the 6 bytes of the greeting still reach the buffer.
    EXPECT_TRUE(WaitUntil([&] { return BufferSize() == 6; }));
    EXPECT_FALSE(log_.IsOpen());
}

TEST_F(TimingServerConnectionTest, RelayGetsTheReceivedLines)
{
    StandInTimingServer server;
    // The lock guards the collected bytes, as lines can be delivered while the wait below compares
    // them.
    std::mutex mutex;
    QByteArray relayed;
    connection_.SetRelayLines([&](QByteArrayView lines) {
        const std::lock_guard lock(mutex);
        // The two lines may come in one piece or in several, so the pieces are joined and the
        // total is compared.
        relayed.append(lines.data(), lines.size());
    });
    server.SetGreeting(Bytes("$F|G") + Bytes("$F|Y"));
    ConnectTo(server);
    EXPECT_TRUE(WaitUntil([&] {
        const std::lock_guard lock(mutex);
        return relayed == Bytes("$F|G") + Bytes("$F|Y");
    }));
    // The callback refers to local variables of this test, while the connection lives on until the
    // fixture is destroyed, so it has to be removed before they go.
    connection_.SetRelayLines(nullptr);
}
