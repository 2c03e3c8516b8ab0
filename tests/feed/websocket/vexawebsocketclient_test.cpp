/*
 * Exercises the feed client both against a real web-socket server on the loopback address and by
 * handing it text directly, then checks its log files, the ini file and the race model. The
 * fixture puts the program and log folders in temporary places first, because a new client reads
 * its URL from the ini file and starts its logs there. A URL setting must therefore be written
 * before the client is made. On the socket path the health timer drives connecting, and incoming
 * text ends in the shared model and in signals, which the tests wait for with WaitUntil.
 */
#include <gtest/gtest.h>

#include "feed/websocket/vexawebsocketclient.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/programfolders.h"
#include "support/scopedlogfolder.h"
#include "support/standintimingserver.h"
#include "support/testsupport.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <mutex>
#include <utility>

namespace {

// A fixed clock makes the log names (hour 14) and the stamps (14:05:07.250) constant, so the tests
// can compare them as literal text.
QDateTime MayDay()
{
    return QDateTime(QDate(2023, 5, 1), QTime(14, 5, 7, 250));
}

// A web-socket server on 127.0.0.1 (a port of the system's choice) that keeps its connections.
class LoopbackFeedServer
{
public:
    // Each accepted socket goes into clients_ and leaves it in its disconnected handler, so Open()
    // follows the live connections while Accepted() and Closed() only grow. After one drop and one
    // reconnect they read 1, 2 and 1.
    LoopbackFeedServer() : server_(QStringLiteral("feed"), QWebSocketServer::NonSecureMode)
    {
        server_.setMaxPendingConnections(8);
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            // One pass empties the queue: nextPendingConnection returns null when no connection is
            // left, which ends the loop.
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                // Frames of at most 1 MiB (1048576 bytes) split a 17 MiB text into 17 frames, so
                // it is the whole message and not a single frame that passes sixteen mebibytes.
                socket->setOutgoingFrameSize(1 << 20);
                // server_ is the context object of this connection, which lets the destructor cut
                // it by naming &server_ as the receiver.
                QObject::connect(socket, &QWebSocket::disconnected, &server_, [this, socket] {
                    ++closed_;
                    clients_.removeAll(socket);
                    // The socket is still emitting its signal here, so it is deleted later from
                    // the event loop and not at once.
                    socket->deleteLater();
                });
                clients_.append(socket);
                ++accepted_;
            }
        });
    }

    // The server hands its connections over to whoever takes them: those still open are ours to free.
    ~LoopbackFeedServer()
    {
        // The list is emptied before the loop starts, so the loop runs over its own copy and no
        // pointer to a freed socket stays in clients_.
        for (QWebSocket* client : std::exchange(clients_, {})) {
            // Deleting an open socket can emit disconnected. Without this line the handler would
            // run in the middle of the delete and call deleteLater on the same object.
            QObject::disconnect(client, nullptr, &server_, nullptr);
            delete client;
        }
    }
    // The signal handlers capture this, so a copied server would leave them pointing at the wrong
    // object.
    LoopbackFeedServer(const LoopbackFeedServer&) = delete;
    LoopbackFeedServer& operator=(const LoopbackFeedServer&) = delete;

    // Has no scheme, like the value in the settings file; ConnectionUrl puts "ws:" in front. The
    // port is known only after listen.
    QString Url() const { return QStringLiteral("//127.0.0.1:%1/ws/zandor").arg(server_.serverPort()); }
    int Accepted() const { return accepted_; }
    int Closed() const { return closed_; }
    int Open() const { return int(clients_.size()); }
    void Send(const QString& text)
    {
        for (QWebSocket* client : clients_)
            client->sendTextMessage(text);
    }
    void Drop()
    {
        for (QWebSocket* client : clients_)
            client->abort();
    }

private:
    QWebSocketServer server_;
    QList<QWebSocket*> clients_;
    int accepted_ = 0;
    int closed_ = 0;
};

class VexaClientTest : public ::testing::Test
{
protected:
    // The order matters: the program folders are built on the path of root_, so root_ has to be
    // valid first. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        folders_ = std::make_unique<ScopedProgramFolders>(root_.path());
        ASSERT_TRUE(folders_->IsValid());
        ASSERT_TRUE(logs_.IsValid());
    }

    // The client works on the fixture's model_ and lock_, so a test can look at both directly.
    // Tests keep the client in a local variable, which ends before the fixture's members do.
    std::unique_ptr<TVexaWebSocketClient> MakeClient(std::function<QDateTime()> clock = MayDay)
    {
        auto client = std::make_unique<TVexaWebSocketClient>(model_, lock_, nullptr, std::move(clock));
        // A tick of 30 ms keeps the tests that wait for a connect or a reconnect short.
        client->HealthTimer().setInterval(30);
        return client;
    }

    // Call it before MakeClient, since the client takes the URL when it is made. A failing ASSERT
    // leaves only this helper; the calling test goes on.
    void SetUrlSetting(const QString& url)
    {
        IniFile ini(SettingsFile(QStringLiteral(".ini")));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("WebSocketServer"), QStringLiteral("URL"), url));
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Members are destroyed in reverse order, so the folder redirection in folders_ ends before
    // root_ removes the directory it points to.
    QTemporaryDir root_;
    std::unique_ptr<ScopedProgramFolders> folders_;
    ScopedLogFolder logs_;
    RaceModel model_;
    std::mutex lock_;
};

} // namespace

TEST_F(VexaClientTest, LogsAreNamedByTheStartHourAndAppendedBySecondStart)
{
    // The base name of this path, "timing", becomes the prefix of both log names, so it is set
    // before the first client exists.
    SetProgramFilePath(root_.filePath(QStringLiteral("bin/timing.exe")));
    // Each pass makes and destroys one client. With the same clock both passes get the same file
    // names, so the second must add its header line behind the first.
    for (int start = 0; start < 2; ++start) {
        const auto client = MakeClient();
        EXPECT_EQ(client->InputLogFileName(), logs_.Folder() + "timing_2023-05-01_14_WS.log");
        EXPECT_EQ(client->ErrorLogFileName(), logs_.Folder() + "timing_2023-05-01_14_Errors.log");
    }
    const QList<QByteArray> input = ReadAll(logs_.Folder() + "timing_2023-05-01_14_WS.log").split('\n');
    const QList<QByteArray> errors = ReadAll(logs_.Folder() + "timing_2023-05-01_14_Errors.log").split('\n');
    ASSERT_EQ(input.size(), 3); // two lines and the empty text after the last line end
    ASSERT_EQ(errors.size(), 3);
    // The comparison stops after "Thread:", as the thread's identifier is not predictable.
    const QByteArray tail = " @ 2023-05-01 14:05:07.250 Thread:";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(input[i].startsWith("*** VEXA WebSocket Client Log File created by: " +
                                        root_.filePath(QStringLiteral("bin/timing.exe")).toUtf8() + tail));
        EXPECT_TRUE(errors[i].startsWith("*** VEXA WebSocket Client Error File created by: "));
        // Splitting at the line feed leaves the carriage return of the CRLF line end on each line.
        EXPECT_TRUE(input[i].endsWith(" ***\r"));
    }
}

TEST_F(VexaClientTest, UrlComesFromTheSettingsAndIsWrittenBack)
{
    SetUrlSetting(QStringLiteral("//timing.example/ws/zandor"));
    {
        // The block ends the client's life before the file is read again, so the check does not
        // depend on when the client writes its URL.
        const auto client = MakeClient();
        EXPECT_EQ(client->WebSocketServerURL, "//timing.example/ws/zandor");
        EXPECT_EQ(TVexaWebSocketClient::ConnectionUrl(client->WebSocketServerURL).toString(),
                  "ws://timing.example/ws/zandor");
        client->WebSocketServerURL = QStringLiteral("wss://other.example/ws");
    }
    IniFile ini(SettingsFile(QStringLiteral(".ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WebSocketServer"), QStringLiteral("URL"), QString()),
              "wss://other.example/ws");
    EXPECT_TRUE(TVexaWebSocketClient::ConnectionUrl(QString()).isEmpty());
}

TEST_F(VexaClientTest, WithoutUrlAnActivatedTickLogsOnceAndConnectsNowhere)
{
    const auto client = MakeClient();
    EXPECT_TRUE(client->WebSocketServerURL.isEmpty());
    client->SetActivate(true);
    // The ticks are called by hand, so the test needs no running event loop. The second one meets
    // the same missing URL and must not log it again.
    client->tmrHealthTimer();
    client->tmrHealthTimer();
    EXPECT_EQ(client->WebSocketClient().state(), QAbstractSocket::UnconnectedState);
    const QByteArray log = ReadAll(client->InputLogFileName());
    EXPECT_EQ(log.count(", ERROR:no [WebSocketServer] URL set"), 1);
    EXPECT_TRUE(log.contains("2023-05-01 14:05:07.250, ERROR:no [WebSocketServer] URL set\r\n"));
}

TEST_F(VexaClientTest, ConnectsReconnectsAfterADropAndDisconnectsWhenNotWanted)
{
    LoopbackFeedServer server;
    SetUrlSetting(server.Url());
    const auto client = MakeClient();
    int crossings = 0;
    // Despite its name, crossings counts OnNewMessage signals, one for each "$A" line handled.
    QObject::connect(client.get(), &TVexaWebSocketClient::OnNewMessage, [&](const TRCMessage&) { ++crossings; });

    client->SetActivate(true);
    ASSERT_TRUE(WaitUntil([&] { return server.Open() == 1; }));
    // Server and client reach the connected state at different moments, so a test waits for both
    // before it sends anything.
    ASSERT_TRUE(WaitUntil([&] { return client->WebSocketClient().state() == QAbstractSocket::ConnectedState; }));
    // Two lines in one message: one write in the log, both applied.
    const QString text = QStringLiteral("{\"command\":\"$VEXA:TZ\",\"offset\":-4}\r\n"
                                        "{\"command\":\"$A\",\"msgNumber\":1,\"text\":\"Green flag\"}");
    server.Send(text);
    // The "$A" line is the second of the two, so once its signal is here the offset of the first
    // line has been applied too and needs no wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return crossings == 1; }));
    EXPECT_EQ(model_.CurrentSession.TimeZoneOffset, -4);
    const QByteArray log = ReadAll(client->InputLogFileName());
    // The text is logged as it came, with its inner line end kept and one CRLF added at its end.
    EXPECT_TRUE(log.contains("\r\n" + text.toUtf8() + "\r\n"));
    // The peer address and the URL stand next to each other without a separator. The check stops
    // before the port, which differs from run to run.
    EXPECT_TRUE(log.contains(", connected to 127.0.0.1ws://127.0.0.1:"));

    server.Drop();
    // Open() == 1 alone could still be the old connection; the second accept proves that the
    // client came back by itself.
    ASSERT_TRUE(WaitUntil([&] { return server.Accepted() == 2 && server.Open() == 1; }));
    EXPECT_TRUE(ReadAll(client->InputLogFileName()).contains(", disconnected from ws://127.0.0.1:"));

    client->SetActivate(false);
    ASSERT_TRUE(WaitUntil([&] { return server.Open() == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return client->WebSocketClient().state() == QAbstractSocket::UnconnectedState; }));
    // It stays closed.
    QTimer wait;
    wait.setSingleShot(true);
    // 150 ms is five health ticks of 30 ms, enough for an unwanted reconnect to show up as a third
    // accept.
    wait.start(150);
    WaitUntil([&] { return !wait.isActive(); });
    EXPECT_EQ(server.Accepted(), 2);
}

TEST_F(VexaClientTest, MessageOverSixteenMebibytesClosesAndTheNextOneIsApplied)
{
    LoopbackFeedServer server;
    SetUrlSetting(server.Url());
    const auto client = MakeClient();
    client->SetActivate(true);
    ASSERT_TRUE(WaitUntil([&] { return server.Open() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return client->WebSocketClient().state() == QAbstractSocket::ConnectedState; }));

    // 17 << 20 is 17825792 characters of one byte each in UTF-8, one mebibyte above the limit of
    // 16777216.
    server.Send(QString(17 << 20, QLatin1Char('x')));
    // Sending and refusing so much data can take long, hence the wide time limit. The second
    // accept shows that the client closed the connection and opened a new one.
    ASSERT_TRUE(WaitUntil([&] { return server.Accepted() == 2 && server.Open() == 1; }, std::chrono::seconds(120)));
    ASSERT_TRUE(WaitUntil([&] { return client->WebSocketClient().state() == QAbstractSocket::ConnectedState; }));
    const QByteArray log = ReadAll(client->InputLogFileName());
    EXPECT_TRUE(log.contains(", ERROR:")) << log.left(2000).toStdString();
    // 1009 is the web-socket close code for a message that is too big.
    EXPECT_TRUE(log.contains(" Code:1009\r\n"));
    // None of the refused text may reach the input log.
    EXPECT_FALSE(log.contains("xxxxxxxx"));

    server.Send(QStringLiteral("{\"command\":\"$VEXA:TZ\",\"offset\":2}"));
    ASSERT_TRUE(WaitUntil([&] { return model_.CurrentSession.TimeZoneOffset == 2; }));
}

TEST_F(VexaClientTest, NewSessionIsRaisedWithTheInputLockReleased)
{
    const auto client = MakeClient();
    // Differs from the run name "Race" sent below, so the "$R" line counts as a new session.
    model_.CurrentSession.Title = QStringLiteral("Practice");
    bool lockFree = false;
    QObject::connect(client.get(), &TVexaWebSocketClient::OnNewSession, [&] {
        lockFree = lock_.try_lock();
        if (lockFree)
            lock_.unlock();
        model_.CurrentSession = TSessionInfo(); // what the session clearing does to the session
    });
    int messages = 0;
    QObject::connect(client.get(), &TVexaWebSocketClient::OnNewMessage, [&](const TRCMessage& m) {
        EXPECT_EQ(m.rcmessage, "Welcome");
        ++messages;
    });
    client->ReceiveText(QStringLiteral("{\"command\":\"$R\",\"runName\":\"Race\"}\r\n"
                                       "{\"command\":\"$A\",\"msgNumber\":0,\"text\":\"Welcome\"}\r\n"));
    EXPECT_TRUE(lockFree);
    // The handler above replaced the whole session, so this title can only have been set after
    // OnNewSession returned. Setting it earlier would lose it.
    EXPECT_EQ(model_.CurrentSession.Title, "Race");
    EXPECT_EQ(messages, 1);
    // Both lines end in CRLF, so nothing may be left waiting as an unfinished line.
    EXPECT_FALSE(client->Feed().HasInput());
}

TEST_F(VexaClientTest, ReplayedLinesAreAppliedAndTheirErrorsLogged)
{
    const auto client = MakeClient();
    // A replayed line is passed without its line end and goes to the model with no socket
    // involved.
    client->ProcessReplayLine("{\"command\":\"$VEXA:TZ\",\"offset\":5}");
    client->ProcessReplayLine("{\"command\":\"$Q\"}");
    // The same unknown command twice in a row gives one error line plus a repeat count of 1, not
    // two equal lines.
    client->ProcessReplayLine("{\"command\":\"$Q\"}");
    EXPECT_EQ(model_.CurrentSession.TimeZoneOffset, 5);
    client->tmrHealthTimer(); // the error log reaches its file on the health tick
    EXPECT_TRUE(ReadAll(client->ErrorLogFileName())
                    .endsWith("\r\nUnknown Command: {\"command\":\"$Q\"}\r\n\xE2\x80\xA6 repeated 1 times\r\n"));
}

TEST_F(VexaClientTest, EntryLapAndCrossingArriveThroughTheSocket)
{
    LoopbackFeedServer server;
    SetUrlSetting(server.Url());
    // A single section from SF back to SF covers the whole lap. RebuildTrack has to follow these
    // edits, before the feed refers to the line.
    model_.TrackModel.Sections.resize(1);
    model_.TrackModel.Sections[0].Name = QStringLiteral("S1");
    model_.TrackModel.Sections[0].StartLine = QStringLiteral("SF");
    model_.TrackModel.Sections[0].EndLine = QStringLiteral("SF");
    model_.TrackModel.TrackLength = 1.5;
    RebuildTrack(model_, true);
    const auto client = MakeClient();
    int laps = 0;
    QList<int32_t> crossings;
    QObject::connect(client.get(), &TVexaWebSocketClient::OnNewLap, [&] { ++laps; });
    QObject::connect(client.get(), &TVexaWebSocketClient::OnNewCrossing, [&](int32_t line) { crossings << line; });
    client->SetActivate(true);
    ASSERT_TRUE(WaitUntil([&] { return server.Open() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return client->WebSocketClient().state() == QAbstractSocket::ConnectedState; }));

    server.Send(QStringLiteral(R"({"command":"$VEXA:ENTRY","number":"12","zorvikEntryId":5,"teamName":"Blue"})"
                               "\r\n"
                               R"({"command":"$C","number":"12","completedLaps":1,"lastLaptime":88000,"rank":1})"
                               "\r\n"));
    server.Send(QStringLiteral(R"({"command":"$L","number":"12","timestamp":1000,"timeline":"SF"})"));
    // The crossing is the last of the three records sent, so when it arrives the entry and the lap
    // are already in the model and can be checked without further waits.
    ASSERT_TRUE(WaitUntil([&] { return !crossings.isEmpty(); }));
    EXPECT_EQ(laps, 1);
    EXPECT_EQ(crossings, QList<int32_t>({-1}));
    ASSERT_EQ(model_.CompetitorList.size(), 1);
    const TCompetitorInfo& car = model_.CompetitorList[0];
    EXPECT_EQ(car.TeamName, "Blue");
    EXPECT_EQ(car.ZorvikEntryId, 5);
    // LapTimes is indexed by lap number, so lap 1 is at index 1.
    EXPECT_EQ(car.LapTimes.at(1).LapTime, 88000);
    EXPECT_EQ(car.Telemetry.LastLine, "SF");
    // MainOrder is indexed by rank: rank 1 from the "$C" line leads to index 0 of CompetitorList.
    EXPECT_EQ(model_.MainOrder.at(1).CompetitorIndex, 0);
}
