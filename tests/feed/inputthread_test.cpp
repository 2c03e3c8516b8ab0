#include <gtest/gtest.h>

#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/programfolders.h"
#include "support/scopedlogfolder.h"
#include "support/standintimingserver.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

namespace {

int CountOf(const QByteArray& text, const QByteArray& part)
{
    return int(text.count(part));
}

// An input thread on the test's folders, with the input buffer of the test and steps run by hand.
class InputThreadTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which is
    // why TearDown has to cope with a thread that was not made.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        folders_ = std::make_unique<ScopedProgramFolders>(root_.path());
        ASSERT_TRUE(folders_->IsValid());
    }

    void TearDown() override
    {
        if (thread_)
            thread_->Stop();
        // The thread has to go before the fixture's members do: they are destroyed in reverse
        // order, so bufferMutex_ and buffer_ would vanish before thread_ while its callback still
        // refers to them.
        thread_.reset();
    }

    // A thread dialling 127.0.0.1 at `port`, with the idle time-out given.
    InputThread& MakeThread(quint16 port, int idleTimeout = 3)
    {
        // A second call in one test replaces the thread but keeps log_ and buffer_, so the text of
        // both runs adds up. The callback gets just a view of the bytes and runs off the test's
        // thread, hence the copy under the mutex.
        thread_ = std::make_unique<InputThread>(log_, [this](QByteArrayView lines) {
            std::lock_guard lock(bufferMutex_);
            // The log must hold the lines already when they reach the buffer.
            logWhenBuffered_ = ReadAll(log_.FileName());
            buffer_.append(lines.data(), lines.size());
        });
        ServerConnectionSettings settings;
        settings.PrimaryAddr = QStringLiteral("127.0.0.1");
        settings.PrimaryPort = QString::number(port);
        settings.IdleTimeout = idleTimeout;
        thread_->SetSettings(settings);
        // With a zero step the pace is the test's own: idle time grows by one with a RunStep call,
        // not with the wall clock, so time-outs can be tested without waiting for them.
        thread_->step = std::chrono::milliseconds::zero();
        thread_->title = QStringLiteral("Corvalo");
        thread_->version = QStringLiteral("1.2.3.4");
        // These values come back in the expected texts: "Spring Sprint (R1)" in the session
        // header, R1 in the $V lines and "Race 1" in the debug log.
        thread_->sessionProvider = [] {
            RawLogSession session;
            session.EventName = QStringLiteral("Spring Sprint");
            session.SessionCode = QStringLiteral("R1");
            session.RunName = QStringLiteral("Race 1");
            session.TrackName = QStringLiteral("Lime Rock");
            return session;
        };
        // The thread is handed back unstarted, so a test can still connect signals, set the relay
        // hook or open a log before Start.
        return *thread_;
    }

    // Returns a copy taken under the mutex, so it can be compared while more text arrives. Don't
    // call it with bufferMutex_ held: a std::mutex can't be locked twice by one thread.
    QByteArray Buffer()
    {
        std::lock_guard lock(bufferMutex_);
        return buffer_;
    }

    // Asks for the file name on each call, because Start can move the log to another file.
    QByteArray Log() { return ReadAll(log_.FileName()); }

    // Steps once and waits until the dial has ended (connected or closed again).
    void StepAndWaitForConnection(InputThread& thread)
    {
        // Counted before the step, since a refused dial may end at once. The literal is split
        // because C is a hex digit and would be read as part of the \xA6 escape; "Start Log" needs
        // no split.
        const int closed = CountOf(Log(), "\xA6"
                                          "Closed (");
        thread.RunStep();
        // A failed assertion leaves just this helper, so callers check IsConnected themselves. The
        // wait relies on a new Closed line, which repeated failed dials don't write; a test of
        // those has to count connectionClosed signals instead.
        ASSERT_TRUE(WaitUntil([&] {
            return thread.IsConnected() || CountOf(Log(), "\xA6"
                                                          "Closed (") > closed;
        }));
    }

    // Destruction runs from the bottom up, so log_ goes before logFolder_, and folders_ before
    // root_, which removes its directory last.
    QTemporaryDir root_;
    std::unique_ptr<ScopedProgramFolders> folders_;
    ScopedLogFolder logFolder_;
    RawFeedLog log_;
    std::unique_ptr<InputThread> thread_;
    // Guards buffer_ and logWhenBuffered_, both written by the thread's callback.
    std::mutex bufferMutex_;
    QByteArray buffer_;
    QByteArray logWhenBuffered_;
    std::atomic<int> closed_{0}; // connectionClosed signals, counted on the connection's thread
};

} // namespace

TEST_F(InputThreadTest, LinesReachTheLogByteForByteBeforeTheBuffer)
{
    StandInTimingServer server;
    ASSERT_NE(server.Port(), 0);
    // Feed bytes as they come: the separator, Latin-1 text, a lone LF inside a line.
    const QByteArray lines = QByteArray("$H\xA6"
                                        "1\xA6"
                                        "\"00:12:03\"\r\n") +
                             "$A\xA6"
                             "Caf\xE9 \xB0"
                             "F\r\n" +
                             "$E\xA6"
                             "7\xA6odd\nbreak\r\n";
    server.SetGreeting(lines);
    InputThread& thread = MakeThread(server.Port());
    EXPECT_TRUE(thread.Start().isEmpty());
    StepAndWaitForConnection(thread);
    // The bytes may arrive in several pieces, so the test waits for the whole text. Equality also
    // shows that the lone LF neither ends a line nor gets changed.
    ASSERT_TRUE(WaitUntil([&] { return Buffer() == lines; }));
    EXPECT_TRUE(thread.ConnectionUp());

    server.Send("$F\xA6Y\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Buffer().endsWith("$F\xA6Y\r\n"); }));
    {
        std::lock_guard lock(bufferMutex_);
        EXPECT_TRUE(logWhenBuffered_.endsWith("$F\xA6Y\r\n"));
    }
    const QByteArray log = Log();
    // Finds where the Connected line ends, so that what follows can be compared with the feed
    // alone. If that line or its end is missing, indexOf gives -1 and the sum is 1, which the
    // assertion below rejects.
    const qsizetype connectedEnd = log.indexOf("\r\n", log.indexOf("\xA6"
                                                                   "Connected (127.0.0.1:")) +
                                   2;
    ASSERT_GT(connectedEnd, 1);
    EXPECT_EQ(log.mid(connectedEnd), lines + "$F\xA6Y\r\n");
    EXPECT_TRUE(log.startsWith("*** New Session - Spring Sprint (R1) (127.0.0.1:"));
    EXPECT_EQ(CountOf(log, "$V\xA6N\xA6"
                           "1\xA6R1\xA6"
                           "0\xA6"
                           "0\xA6Start Log (127.0.0.1:"),
              1);
}

TEST_F(InputThreadTest, SilentConnectionClosesAfterTheTimeoutAndOneStepAndIsRedialled)
{
    StandInTimingServer server;
    RaceModel model;
    const QString debugPath = logFolder_.Folder() + QStringLiteral("debug.txt");
    ASSERT_TRUE(model.DebugLog.open(debugPath));
    InputThread& thread = MakeThread(server.Port(), 3);
    thread.debugLog = &model.DebugLog;
    thread.Start();
    EXPECT_FALSE(thread.HasSocket());
    StepAndWaitForConnection(thread);
    ASSERT_TRUE(thread.IsConnected());
    EXPECT_TRUE(thread.HasSocket());
    EXPECT_EQ(thread.SocketAddress(), "127.0.0.1");
    EXPECT_EQ(thread.SocketPort(), QString::number(server.Port()));
    EXPECT_EQ(thread.IdleSeconds(), 0);
    // The limit must be passed, not just reached: with a time-out of 3 the steps bring the idle
    // count to 1, 2 and 3 and the connection stays; the fourth step closes it.
    for (int step = 1; step <= 3; ++step) {
        thread.RunStep();
        EXPECT_TRUE(thread.IsConnected()) << "step " << step;
        EXPECT_EQ(thread.IdleSeconds(), step); // the feed warning reads it
    }
    thread.RunStep();
    ASSERT_TRUE(WaitUntil([&] { return !thread.ConnectionUp(); }));
    EXPECT_FALSE(thread.IsConnected());
    const QByteArray debug = ReadAll(debugPath);
    EXPECT_TRUE(debug.startsWith("SocketClosing @ ")) << debug.toStdString();
    EXPECT_TRUE(debug.contains(" - no data for 5 seconds  - Spring Sprint - Race 1 (R1) @")) << debug.toStdString();

    StepAndWaitForConnection(thread);
    EXPECT_TRUE(thread.IsConnected());
    // The client can see the connection as made before the server has accepted it, so the server's
    // count is waited for.
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 2; }));
    const QByteArray log = Log();
    // Two dials give two Start Log and two Connected lines, but one Closed line, because the
    // second connection is still open.
    EXPECT_EQ(CountOf(log, "\xA6Start Log ("), 2);
    EXPECT_EQ(CountOf(log, "\xA6"
                           "Connected ("),
              2);
    EXPECT_EQ(CountOf(log, "\xA6"
                           "Closed ("),
              1);
}

TEST_F(InputThreadTest, AServerThatStaysAwayIsLoggedOnceAndItsReturnWithTheAttempts)
{
    const RefusingPort away;
    ASSERT_NE(away.Port(), 0);
    InputThread& thread = MakeThread(away.Port());
    // Each dial ends before the next step: a step while a dial is still under way waits for it.
    QObject::connect(
        &thread, &InputThread::connectionClosed, &thread, [this] { ++closed_; }, Qt::DirectConnection);
    thread.Start();
    const int startLog = CountOf(Log(), "\xA6Start Log (");
    // Every step dials again; only the first failed dial is written.
    for (int step = 1; step <= 3; ++step) {
        // The signal count climbs to 1, 2 and 3 while the Closed count stays at 1, which proves
        // that the later dials took place and were merely not logged.
        thread.RunStep();
        ASSERT_TRUE(WaitUntil([&] { return closed_.load() == step; })) << "step " << step;
        EXPECT_EQ(CountOf(Log(), "\xA6"
                                 "Closed (127.0.0.1:"),
                  1)
            << "step " << step;
        EXPECT_FALSE(thread.IsConnected());
        EXPECT_EQ(CountOf(Log(), "\xA6Start Log (127.0.0.1:"), startLog + 1) << "step " << step;
    }
    EXPECT_FALSE(thread.ConnectionUp());
    EXPECT_TRUE(Buffer().isEmpty());

    // The server is back (at the address the next dial takes): one line says after how long and
    // how many dials, then the connection's own line.
    StandInTimingServer server;
    ASSERT_NE(server.Port(), 0);
    // Works on a copy of the current settings, so that just the port changes; the next dial takes
    // the new values from SetSettings.
    ServerConnectionSettings settings = thread.Settings();
    settings.PrimaryPort = QString::number(server.Port());
    thread.SetSettings(settings);
    thread.RunStep();
    ASSERT_TRUE(WaitUntil([&] { return thread.IsConnected(); }));
    const QByteArray log = Log();
    // The successful dial adds no Start Log line of its own; the reconnected line stands in for
    // it.
    EXPECT_EQ(CountOf(log, "\xA6Start Log (127.0.0.1:"), startLog + 1);
    EXPECT_EQ(CountOf(log, "\xA6"
                           "Closed ("),
              1);
    // "reconnected after <seconds> s, <attempts> attempts": the three refused dials of the steps
    // above and the one that connected.
    const QRegularExpression back(
        QStringLiteral("\u00A6reconnected after \\d+ s, 4 attempts \\(127\\.0\\.0\\.1:%1\\) ").arg(server.Port()));
    // Latin-1 maps the byte A6 to U+00A6, the character the pattern looks for; decoding the log as
    // UTF-8 would lose it.
    const QString text = QString::fromLatin1(log);
    const QRegularExpressionMatch match = back.match(text);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_EQ(text.count(back), 1);
    EXPECT_LT(match.capturedStart(), text.indexOf(QStringLiteral("\u00A6Connected (127.0.0.1:")));

    // Lost again: the first failed dial is written again.
    server.StopListening();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsConnected(); }));
    thread.RunStep();
    thread.RunStep();
    // The three Closed lines are the first refused dial, the loss of the good connection and the
    // first failed dial after that loss. The good connection in between is what makes a failure
    // worth logging again.
    ASSERT_TRUE(WaitUntil([&] {
        return CountOf(Log(), "\xA6"
                              "Closed (127.0.0.1:") == 3;
    }));
    EXPECT_EQ(CountOf(Log(), "\xA6Start Log (127.0.0.1:"), startLog + 2);
}

TEST_F(InputThreadTest, HangingConnectIsResetAfterTwiceTheTimeout)
{
    HangingTimingServer server;
    ASSERT_NE(server.Port(), 0);
    InputThread& thread = MakeThread(server.Port(), 2);
    thread.Start();
    thread.RunStep(); // dials; the connect hangs
    // A connect under way gets twice the time-out: with 2 that is four steps without a reset, and
    // the fifth step resets it. The line is in the log when RunStep returns, so nothing is polled
    // here.
    for (int step = 1; step <= 4; ++step) {
        thread.RunStep();
        EXPECT_EQ(CountOf(Log(), "\xA6Reset Input Connection (idle) ("), 0) << "step " << step;
    }
    thread.RunStep();
    EXPECT_EQ(CountOf(Log(), "\xA6Reset Input Connection (idle) (127.0.0.1:"), 1);
    EXPECT_FALSE(thread.IsConnected());
    thread.RunStep(); // dials again, without a line: the dial before it failed
    EXPECT_EQ(CountOf(Log(), "\xA6Start Log (127.0.0.1:"), 1);
    EXPECT_FALSE(thread.ConnectionUp());
}

TEST_F(InputThreadTest, SuspendedThreadNeitherDialsNorReads)
{
    StandInTimingServer server;
    InputThread& thread = MakeThread(server.Port(), 2);
    thread.Start();
    thread.Suspend();
    thread.RunStep();
    EXPECT_EQ(server.Accepted(), 0);
    thread.Resume();
    StepAndWaitForConnection(thread);
    ASSERT_TRUE(thread.IsConnected());
    // The server must have taken the client before Send is called below, or there might be no
    // connection yet to send on.
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1; }));

    // Suspensions nest: two calls need two Resume calls before reading goes on.
    thread.Suspend();
    thread.Suspend();
    server.Send("$F\xA6G\r\n");
    // Steps while suspended count no idle time: the connection stays open past the time-out.
    for (int step = 0; step < 5; ++step)
        thread.RunStep();
    EXPECT_TRUE(thread.IsConnected());
    EXPECT_TRUE(Buffer().isEmpty());
    thread.Resume();
    EXPECT_EQ(thread.SuspendCount(), 1);
    thread.RunStep();
    EXPECT_TRUE(Buffer().isEmpty());
    thread.Resume();
    // The text held back during the suspension arrives after the last Resume without a further
    // RunStep.
    ASSERT_TRUE(WaitUntil([&] { return Buffer() == "$F\xA6G\r\n"; }));
    thread.Resume(); // one too many changes nothing
    EXPECT_EQ(thread.SuspendCount(), 0);
}

TEST_F(InputThreadTest, DroppedConnectionIsRedialledAndCutLineStandsOnItsOwn)
{
    StandInTimingServer server;
    InputThread& thread = MakeThread(server.Port());
    thread.Start();
    StepAndWaitForConnection(thread);
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1; }));
    server.Send("$F\xA6G\r\n$C\xA6"
                "12\xA6"
                "1:2");
    // Just the finished line is passed on; the rest, which has no line end yet, is held back until
    // more bytes come or the connection ends.
    ASSERT_TRUE(WaitUntil([&] { return Buffer() == "$F\xA6G\r\n"; }));
    server.DropClients();
    ASSERT_TRUE(WaitUntil([&] { return !thread.ConnectionUp(); }));
    // When the connection ends, the held-back part is delivered with a CR LF added. It is compared
    // without polling, so it must be in the buffer before ConnectionUp turns false.
    EXPECT_EQ(Buffer(), QByteArray("$F\xA6G\r\n$C\xA6"
                                   "12\xA6"
                                   "1:2\r\n"));
    // The same line end goes into the log; without it the $V line of the close would be glued to
    // the cut line.
    EXPECT_TRUE(Log().contains("$C\xA6"
                               "12\xA6"
                               "1:2\r\n$V\xA6N\xA6"
                               "1\xA6R1\xA6"
                               "0\xA6"
                               "0\xA6"
                               "Closed (127.0.0.1:"));

    StepAndWaitForConnection(thread);
    EXPECT_TRUE(thread.IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 2; }));
}

TEST_F(InputThreadTest, RestartAppendsToTheSessionLogWithANewStartLogLine)
{
    StandInTimingServer server;
    server.SetGreeting("$F\xA6G\r\n");
    {
        InputThread& thread = MakeThread(server.Port());
        thread.Start();
        StepAndWaitForConnection(thread);
        ASSERT_TRUE(WaitUntil([&] { return !Buffer().isEmpty(); }));
        thread.Stop();
        EXPECT_FALSE(log_.IsOpen());
    }
    const QString path = log_.FileName();
    {
        InputThread& thread = MakeThread(server.Port());
        thread.Start();
        EXPECT_EQ(log_.FileName(), path);
        StepAndWaitForConnection(thread);
        // The greeting is 6 bytes long, with the separator as one byte, and buffer_ keeps the
        // first run's text, so two runs make 12.
        ASSERT_TRUE(WaitUntil([&] { return Buffer().size() == 2 * 6; }));
        thread.Stop();
    }
    const QByteArray log = ReadAll(path);
    // The second run finds the session's file and writes no second header. Its Start Log,
    // Connected and Closed lines are added to those of the first run; both Closed lines come from
    // Stop, as the server drops nobody.
    EXPECT_EQ(CountOf(log, "*** New Session - "), 1);
    EXPECT_EQ(CountOf(log, "\xA6Start Log ("), 2);
    EXPECT_EQ(CountOf(log, "\xA6"
                           "Connected ("),
              2);
    EXPECT_EQ(CountOf(log, "\xA6"
                           "Closed ("),
              2);
    EXPECT_EQ(CountOf(log, "$F\xA6G\r\n"), 2);
}

TEST_F(InputThreadTest, StartingAgainWithTheLogOpenWritesTheCloseNoteFirst)
{
    const RefusingPort away;
    InputThread& thread = MakeThread(away.Port());
    ASSERT_TRUE(log_.SwitchTo(logFolder_.Folder() + QStringLiteral("earlier.log")));
    thread.Start();
    // The file was empty when Start ran, so the close note is its first text. Start then moves on
    // to the session's own file.
    EXPECT_TRUE(ReadAll(logFolder_.Folder() + QStringLiteral("earlier.log"))
                    .startsWith("*** Close Session from Thread.Execute - Spring Sprint (R1) (127.0.0.1:"));
    EXPECT_NE(log_.FileName(), logFolder_.Folder() + QStringLiteral("earlier.log"));
}

TEST_F(InputThreadTest, RedialUsesTheNewPrimaryServer)
{
    StandInTimingServer first;
    StandInTimingServer second;
    InputThread& thread = MakeThread(first.Port());
    thread.Start();
    StepAndWaitForConnection(thread);
    ASSERT_TRUE(WaitUntil([&] { return first.Accepted() == 1; }));

    // Rotates the addresses and stores them: the second server becomes primary and the first one
    // drops to secondary.
    thread.SaveAddresses(QStringLiteral("127.0.0.1"), QString::number(second.Port()));
    EXPECT_EQ(thread.Settings().SecondaryPort, QString::number(first.Port()));
    // Ends the connection to the first server, so that the next step has to dial and takes the new
    // primary.
    thread.CloseConnection();
    ASSERT_TRUE(WaitUntil([&] { return !thread.ConnectionUp(); }));
    StepAndWaitForConnection(thread);
    EXPECT_TRUE(thread.IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return second.Accepted() == 1; }));
    EXPECT_EQ(first.Accepted(), 1);

    // Reads the file from disk to show that the rotation was saved and not merely held in memory.
    const IniFile ini(SettingsFile(QStringLiteral(".ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Primary"), QStringLiteral("Port"), {}), QString::number(second.Port()));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Secondary"), QStringLiteral("Port"), {}), QString::number(first.Port()));
}

TEST_F(InputThreadTest, RelayHookGetsTheLinesAfterTheBuffer)
{
    StandInTimingServer server;
    InputThread& thread = MakeThread(server.Port());
    QByteArray relayed;
    bool bufferFirst = true;
    std::mutex relayMutex;
    thread.relayLines = [&](QByteArrayView lines) {
        std::lock_guard lock(relayMutex);
        // Buffer() locks bufferMutex_, so the hook must run after the buffer callback has released
        // it. The flag is and-ed, so one piece that came too early keeps it false to the end.
        bufferFirst = bufferFirst && Buffer().endsWith(lines.toByteArray());
        relayed.append(lines.data(), lines.size());
    };
    server.SetGreeting("$F\xA6G\r\n$F\xA6Y\r\n");
    thread.Start();
    StepAndWaitForConnection(thread);
    ASSERT_TRUE(WaitUntil([&] {
        // The lock is held for one look at a time, which lets the hook append between polls.
        std::lock_guard lock(relayMutex);
        return relayed == "$F\xA6G\r\n$F\xA6Y\r\n";
    }));
    std::lock_guard lock(relayMutex);
    EXPECT_TRUE(bufferFirst);
}

TEST(ServerAddresses, EnteredAddressBecomesPrimaryAndThePreviousPrimarySecondary)
{
    struct Case
    {
        const char* entered;
        const char* port;
        const char* primary;
        const char* primaryPort;
        const char* secondary;
        const char* secondaryPort;
    };
    // Starting from primary 10.0.0.1:50003 and secondary 10.0.0.2:50003.
    const Case cases[] = {
        {"10.0.0.9", "50003", "10.0.0.9", "50003", "10.0.0.1", "50003"}, // a new address
        {"10.0.0.2", "50003", "10.0.0.2", "50003", "10.0.0.1", "50003"}, // the secondary again: they swap
        {"10.0.0.1", "50003", "10.0.0.1", "50003", "10.0.0.2", "50003"}, // the primary: nothing changes
        {"10.0.0.1", "50004", "10.0.0.1", "50004", "10.0.0.1", "50003"}, // only the port differs
        {"", "", "", "", "10.0.0.1", "50003"},                           // emptied
    };
    for (const Case& c : cases) {
        ServerConnectionSettings settings;
        settings.PrimaryAddr = QStringLiteral("10.0.0.1");
        settings.SecondaryAddr = QStringLiteral("10.0.0.2");
        settings.SecondaryPort = QStringLiteral("50003");
        settings.rotateTo(QString::fromUtf8(c.entered), QString::fromUtf8(c.port));
        EXPECT_EQ(settings.PrimaryAddr, QString::fromUtf8(c.primary)) << c.entered << ":" << c.port;
        EXPECT_EQ(settings.PrimaryPort, QString::fromUtf8(c.primaryPort)) << c.entered << ":" << c.port;
        EXPECT_EQ(settings.SecondaryAddr, QString::fromUtf8(c.secondary)) << c.entered << ":" << c.port;
        EXPECT_EQ(settings.SecondaryPort, QString::fromUtf8(c.secondaryPort)) << c.entered << ":" << c.port;
    }
}

TEST(ServerAddresses, SettingsAreReadWithTheirDefaults)
{
    QTemporaryDir dir;
    // The file is never created, so loading from it has to yield the defaults.
    IniFile empty(dir.filePath(QStringLiteral("empty.ini")));
    ServerConnectionSettings defaults;
    defaults.load(empty);
    EXPECT_EQ(defaults.PrimaryPort, QStringLiteral("50003"));
    EXPECT_EQ(defaults.LocalAddr, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(defaults.IdleTimeout, 10);
    EXPECT_TRUE(defaults.PrimaryAddr.isEmpty());

    QFile file(dir.filePath(QStringLiteral("set.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Primary]\r\nAddr=timing.local\r\nPort=50010\r\n[Secondary]\r\nAddr=10.1.1.1\r\nPort=50003\r\n"
               "[Application]\r\nIdletimeout=30\r\n");
    // Closing flushes what QFile still buffers; before that the reader could find the file empty.
    file.close();
    ServerConnectionSettings read;
    read.load(IniFile(file.fileName()));
    EXPECT_EQ(read.PrimaryAddr, QStringLiteral("timing.local"));
    EXPECT_EQ(read.PrimaryPort, QStringLiteral("50010"));
    EXPECT_EQ(read.SecondaryAddr, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(read.IdleTimeout, 30);
}
