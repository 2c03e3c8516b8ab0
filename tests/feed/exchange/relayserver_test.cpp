/*
 * Starts a relay on a free local port and checks what its TCP clients receive, when it refuses
 * them and whom it lets in. A client first gets a banner and then the feed lines; once it sends a
 * line holding the request, the feed stops for it and it gets a size line, the session bytes and
 * an end line before the connection closes. The tests pass feed lines straight to the relay and
 * watch its signals, captions and debug lines for the result. Limits and settings are changed
 * before the relay starts. The last tests check the list of allowed peers, mostly without a
 * connection.
 */
#include "feed/exchange/relayserver.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/programfolders.h"
#include "support/standintimingserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The first bytes a client gets. Tests compare the whole received text with this in front, so an
// unexpected line anywhere makes them fail.
const QByteArray kBanner = "Corvalo Relay Server\r\n";

// A client of the relay that keeps everything it received.
class RelayClient
{
public:
    // A receiveBuffer above 0 fixes the kernel's receive buffer before the connection is made, so
    // that a client that stops reading holds no more than that (the kernel would otherwise take
    // megabytes from the relay).
    explicit RelayClient(quint16 port, int receiveBuffer = 0)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        if (receiveBuffer <= 0) {
            socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            return;
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The steps run in order and stop at the first failure. The descriptor goes to the Qt
        // socket last, which from then on owns and closes it; after a failure before that, it is
        // closed here.
        const bool connected =
            fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) == 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 && socket.setSocketDescriptor(fd);
        if (!connected && fd >= 0)
            ::close(fd);
        EXPECT_TRUE(connected) << std::strerror(errno);
    }
    bool WaitFor(const QByteArray& text)
    {
        // Searches everything received so far, so text that came earlier ends the wait at once. A
        // test that waits for a second copy of the same text needs another check.
        return WaitUntil([&] { return received.contains(text); }, 30s);
    }
    bool WaitForClose()
    {
        return WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 30s);
    }
    void Send(const QByteArray& bytes)
    {
        // Flushing tries to send at once instead of leaving the bytes until the event loop next
        // runs.
        socket.write(bytes);
        socket.flush();
    }

    QTcpSocket socket;
    QByteArray received;
};

// What follows the banner and the feed lines: "SIZE:" + n, the n bytes, "TRANSFER COMPLETE.".
struct Answer
{
    // Stays -1 when no size line was received, which no real answer can give.
    qint64 size = -1;
    QByteArray body;
    QByteArray after;
};

// Splits at the first "SIZE:", so feed lines before it must not contain that text. With
// "SIZE:3\r\nabcEND" the digits run from 5 to 6, the body is the 3 bytes from 8 on, "abc", and
// "END" is left over. Whatever follows the body stays visible in this way.
Answer ParseAnswer(const QByteArray& received)
{
    Answer answer;
    const qsizetype at = received.indexOf("SIZE:");
    if (at < 0)
        return answer;
    const qsizetype end = received.indexOf("\r\n", at);
    // The 5 is the length of "SIZE:".
    answer.size = received.mid(at + 5, end - at - 5).toLongLong();
    answer.body = received.mid(end + 2, answer.size);
    answer.after = received.mid(end + 2 + answer.size);
    return answer;
}

ModelBuildParams RelayRace()
{
    ModelBuildParams params;
    params.cars = 6;
    params.laps = 12;
    params.seed = 5;
    return params;
}

// The relay refers to the input loop and is declared after it, so it goes away first. The loop's
// model is filled in SetUp and is what the snapshots are made from.
class RelayServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(folders_.IsValid());
        BuildRaceModel(kit_.Model, RelayRace());
        relay_.settings.Port = QStringLiteral("0");
        // These two hooks stand for the menu item: the relay reads the check mark through one and
        // clears it through the other when it refuses to start.
        relay_.hooks.isChecked = [this] { return checked_; };
        relay_.hooks.setChecked = [this](bool checked) { checked_ = checked; };
        relay_.hooks.setCaption = [this](const QString& caption) { captions_.append(caption); };
        kit_.Loop.Prompts.message = [this](const QString& text, PromptMessageKind) { messages_.append(text); };
        // Slot numbers are recorded in the order of the requests. The signal also tells a test
        // that the relay has read a request, which the client cannot see.
        QObject::connect(&relay_, &RelayServer::sessionRequested, [this](int slot) { slotsTaken_.append(slot); });
        QObject::connect(&relay_, &RelayServer::sessionSent, [this](int) { ++sent_; });
    }

    // Limits and settings have to be in place before this call. The listening port is known only
    // afterwards, because the setting is "0".
    void Start()
    {
        relay_.Toggle(false);
        ASSERT_TRUE(relay_.IsListening());
        ASSERT_NE(relay_.ListeningPort(), 0);
    }

    // Waiting for the banner makes sure that the relay has taken the connection. A feed line sent
    // earlier could miss the client.
    std::unique_ptr<RelayClient> Connect(int receiveBuffer = 0)
    {
        auto client = std::make_unique<RelayClient>(relay_.ListeningPort(), receiveBuffer);
        EXPECT_TRUE(client->WaitFor(kBanner));
        return client;
    }

    // The bytes a session file of the current model would have, to compare with the body that a
    // client received.
    QByteArray SessionFileBytes()
    {
        const QString file = root_.filePath(QStringLiteral("same.bin"));
        EXPECT_TRUE(SaveSessionFile(kit_.Model, file));
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir root_;
    ScopedProgramFolders folders_{root_.path()};
    InputLoopKit kit_;
    RelayServer relay_{kit_.Loop};
    bool checked_ = true;
    QStringList captions_;
    QStringList messages_;
    QList<int> slotsTaken_;
    int sent_ = 0;
};

} // namespace

TEST_F(RelayServerTest, FeedLinesThenTheSessionThenTransferCompleteAndClose)
{
    Start();
    auto client = Connect();
    // The caption shows the port and the number of connections, here one.
    EXPECT_EQ(captions_.constLast(),
              QStringLiteral("Relay Server (") + QString::number(relay_.ListeningPort()) + QStringLiteral(") - 1"));
    const QByteArray line = "$F|1|0:10:00|16:10:00|0:50:00|Green\r\n";
    relay_.ReceivedLines(line);
    ASSERT_TRUE(client->WaitFor(line));
    EXPECT_EQ(client->received, kBanner + line);

    client->Send("$GETSESSION COMPRESSED\r\n");
    // Without this wait the next feed line might be handled before the request and would then
    // rightly reach the client.
    ASSERT_TRUE(WaitUntil([&] { return !slotsTaken_.isEmpty(); }, 30s));
    // The connection asked: no feed line reaches it any more.
    relay_.ReceivedLines("$F|2|after the request\r\n");
    ASSERT_TRUE(client->WaitFor("TRANSFER COMPLETE.\r\n"));
    ASSERT_TRUE(client->WaitForClose());

    const Answer answer = ParseAnswer(client->received);
    EXPECT_TRUE(client->received.startsWith(kBanner + line + "SIZE:"));
    EXPECT_FALSE(client->received.contains("after the request"));
    EXPECT_EQ(answer.size, answer.body.size());
    // The relay sends the same bytes that saving the session to disk gives, so a client can treat
    // the body as a session file.
    EXPECT_EQ(answer.body, SessionFileBytes());
    // An exact match: nothing comes between the body and the end line, and nothing after it.
    EXPECT_EQ(answer.after, QByteArray("TRANSFER COMPLETE.\r\n"));
    EXPECT_EQ(slotsTaken_, QList<int>{1});
    const QStringList lines = kit_.Loop.Announcements().lines();
    // The newest announcement comes first, so the one about the finished transfer is on top and
    // the one giving the size is further down.
    EXPECT_TRUE(lines.constFirst().startsWith(QStringLiteral("Session Sent to: 127.0.0.1 (")));
    EXPECT_FALSE(
        lines.filter(QStringLiteral("Sending ") + QString::number(answer.size) + QStringLiteral(" bytes")).isEmpty());
}

TEST_F(RelayServerTest, RequestsDuringOneSnapshotShareItAndSlotsAreReused)
{
    Start();
    std::atomic<bool> release{false};
    // Holds the first snapshot until both requests are in, since otherwise it could be ready
    // before the second arrives. The 60 s limit keeps a failed test from hanging. The flag is
    // atomic because it is set here and read in the worker's hook.
    relay_.snapshotWorkerStarted = [&] { WaitUntil([&] { return release.load(); }, 60s); };
    auto first = Connect();
    auto second = Connect();
    // Any line holding the request asks; the answer is the same.
    first->Send("$GETSESSION COMPRESSED\r\n");
    second->Send("please $GETSESSION now\r\n");
    ASSERT_TRUE(WaitUntil([&] { return slotsTaken_.size() == 2; }, 30s));
    release = true;
    ASSERT_TRUE(first->WaitFor("TRANSFER COMPLETE.\r\n"));
    ASSERT_TRUE(second->WaitFor("TRANSFER COMPLETE.\r\n"));
    EXPECT_EQ(slotsTaken_, (QList<int>{1, 2}));
    // Two requests were answered from one snapshot, and the next line checks that both got equal
    // bytes.
    EXPECT_EQ(relay_.SnapshotsBuilt(), 1);
    EXPECT_EQ(ParseAnswer(first->received).body, ParseAnswer(second->received).body);
    // Both transfers have to be over before the third client asks, or slot 1 might still be taken.
    ASSERT_TRUE(WaitUntil([&] { return sent_ == 2; }, 30s));

    relay_.snapshotWorkerStarted = nullptr;
    auto third = Connect();
    third->Send("$GETSESSION\r\n");
    ASSERT_TRUE(third->WaitFor("TRANSFER COMPLETE.\r\n"));
    // The third request gets slot 1 again instead of a new slot 3. The second snapshot shows that
    // a finished one is not kept for later requests.
    EXPECT_EQ(slotsTaken_, (QList<int>{1, 2, 1}));
    EXPECT_EQ(relay_.SnapshotsBuilt(), 2);
}

TEST_F(RelayServerTest, UncheckedItemRelaysNothing)
{
    // The item is unchecked while the relay goes on listening, so the client stays connected and
    // only the lines are held back.
    Start();
    auto client = Connect();
    checked_ = false;
    relay_.ReceivedLines("$F|not relayed\r\n");
    relay_.ReplayedLines("$F|not replayed either\r\n");
    // The received lines reach the main thread through its event queue.
    QCoreApplication::sendPostedEvents();
    // By now the queued lines have been handled with the item unchecked. Checking it earlier would
    // let them through.
    checked_ = true;
    // Lines arrive in the order they were sent, so once the marker is in, an earlier line would
    // have to be there too. This replaces waiting a fixed time for nothing to happen.
    relay_.ReceivedLines("$F|marker\r\n");
    ASSERT_TRUE(client->WaitFor("$F|marker\r\n"));
    EXPECT_EQ(client->received, kBanner + "$F|marker\r\n");
}

TEST_F(RelayServerTest, ReplayedLinesLeaveOutTheProgramsOwnLines)
{
    Start();
    auto client = Connect();
    // The literal is split because a hex escape takes in all hex digits that follow: "\xA6"
    // directly before "1" would be read as one longer number.
    const QByteArray own = QByteArray("$V\xA6N\xA6"
                                      "1\xA6R1\xA6"
                                      "0\xA6"
                                      "0\xA6"
                                      "Connected (1.2.3.4:50000)\r\n");
    // One block mixes both kinds of line, so the relay has to filter line by line: the program's
    // own line and the comment go, and the two feed lines stay in order.
    relay_.ReplayedLines("$F|one\r\n" + own + "*** Comment - note\r\n$F|two\r\n");
    ASSERT_TRUE(client->WaitFor("$F|two\r\n"));
    EXPECT_EQ(client->received, kBanner + "$F|one\r\n$F|two\r\n");
}

TEST_F(RelayServerTest, BadClientLinesCloseTheConnectionAndUnknownLinesAreIgnored)
{
    Start();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The second case has no line end, so the length is judged while a line is still arriving. The
    // NUL case gives its length, 4 + 1 + 7 + 2 = 14, because a plain string would end at the NUL.
    const Case cases[] = {
        {"long line", QByteArray(5000, 'x') + "\r\n", "line over 4096 bytes"},
        {"long unfinished line", QByteArray(5000, 'x'), "line over 4096 bytes"},
        {"NUL", QByteArray("$GET\0SESSION\r\n", 14), "control byte in a line"},
    };
    for (const Case& c : cases) {
        auto client = Connect();
        client->Send(c.bytes);
        EXPECT_TRUE(client->WaitForClose()) << c.name;
        EXPECT_TRUE(kit_.DebugLines().contains(QStringLiteral("*** Relay Server refused: 127.0.0.1 (") +
                                               QString::fromLatin1(c.reason) + QLatin1Char(')')))
            << c.name;
    }
    // Refused connections leave the count, so they do not use up places under the connection
    // limit.
    EXPECT_EQ(relay_.ConnectionCount(), 0);

    auto client = Connect();
    // A tab is allowed although it is a control character, and an unknown line does not stop the
    // next one from being answered.
    client->Send("HELLO\tthere\r\n");
    client->Send("$GETSESSION\r\n");
    ASSERT_TRUE(client->WaitFor("TRANSFER COMPLETE.\r\n"));
    EXPECT_EQ(slotsTaken_, QList<int>{1});
}

TEST_F(RelayServerTest, LineBoundLeavesOutTheLineEndAndAControlByteClosesAtOnce)
{
    Start();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QByteArray then;    // sent next, finishing the line when it is kept
        const char* reason; // why the connection is closed, or none when it is kept
    };
    // The longest content a line may have, not counting its end.
    const QByteArray full(MaxClientLine, 'A');
    // The bound covers the content alone. In the third case 4096 bytes and a CR are waiting, 4097
    // in all, and the line must be kept because the LF may still come. Control bytes are refused
    // without waiting for a line end, as the last two cases have none.
    const Case cases[] = {
        {"4096 and LF", full + "\n", "", nullptr},
        {"4096 and CR LF", full + "\r\n", "", nullptr},
        {"4096 and CR, LF to come", full + "\r", "\n", nullptr},
        {"4097 and LF", full + "A\n", "", "line over 4096 bytes"},
        {"4097 and CR LF", full + "A\r\n", "", "line over 4096 bytes"},
        {"NUL before any line end", QByteArray(100, '\0'), "", "control byte in a line"},
        {"ESC in an unfinished line", "$GETSESSION\x1b", "", "control byte in a line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The debug lines are copied before connecting, so that a kept connection can be shown to
        // have added none.
        const QStringList before = kit_.DebugLines();
        auto client = Connect();
        client->Send(c.bytes);
        if (c.reason) {
            ASSERT_TRUE(client->WaitForClose());
            EXPECT_TRUE(kit_.DebugLines().contains(QStringLiteral("*** Relay Server refused: 127.0.0.1 (") +
                                                   QString::fromLatin1(c.reason) + QLatin1Char(')')));
            continue;
        }
        // Kept: the request after the line is answered.
        client->Send(c.then + "$GETSESSION\r\n");
        ASSERT_TRUE(client->WaitFor("TRANSFER COMPLETE.\r\n"));
        EXPECT_EQ(kit_.DebugLines(), before);
    }
}

TEST_F(RelayServerTest, ConnectionsAndSessionRequestsPastTheirCapsAreRefused)
{
    // Both limits are lowered to numbers that a few clients can reach. The texts checked below
    // repeat them.
    relay_.MaxConnections = 2;
    relay_.MaxSessionRequests = 1;
    Start();
    std::atomic<bool> release{false};
    // Keeps the first request unfinished, so that the second is really one too many at the same
    // time.
    relay_.snapshotWorkerStarted = [&] { WaitUntil([&] { return release.load(); }, 60s); };
    auto first = Connect();
    auto second = Connect();
    // Made directly instead of through Connect, which expects a banner: this client is closed
    // before it gets one.
    RelayClient third(relay_.ListeningPort());
    ASSERT_TRUE(third.WaitForClose());
    EXPECT_FALSE(third.received.contains("Corvalo Relay Server"));
    EXPECT_TRUE(kit_.DebugLines().contains(QStringLiteral("*** Relay Server refused: 127.0.0.1 (over 2 connections)")));

    first->Send("$GETSESSION\r\n");
    // The first request has to be counted before the second is sent, since the two connections
    // have no fixed order between them.
    ASSERT_TRUE(WaitUntil([&] { return slotsTaken_.size() == 1; }, 30s));
    second->Send("$GETSESSION\r\n");
    // A request over the limit costs the client its connection; it is not put in a queue.
    ASSERT_TRUE(second->WaitForClose());
    EXPECT_TRUE(kit_.DebugLines().contains(
        QStringLiteral("*** Relay Server refused: 127.0.0.1 (over 1 session requests at once)")));
    release = true;
    ASSERT_TRUE(first->WaitFor("TRANSFER COMPLETE.\r\n"));
    // Once the transfer is done, a new request is served.
    ASSERT_TRUE(first->WaitForClose());
    auto again = Connect();
    again->Send("$GETSESSION\r\n");
    ASSERT_TRUE(again->WaitFor("TRANSFER COMPLETE.\r\n"));
}

TEST_F(RelayServerTest, ConnectionWhoseBytesMakeNoProgressIsClosed)
{
    // Short enough for a test, and shown in the refusal text as 0.5 s.
    relay_.TransferStallMs = 500;
    Start();
    auto client = Connect(4096);
    // The client reads no more (nothing takes its bytes, and its buffers are small); what waits for
    // it (well under the 16 MiB bound) goes nowhere.
    QObject::disconnect(&client->socket, &QTcpSocket::readyRead, nullptr, nullptr);
    // Once this much is waiting unread, Qt takes no more from the kernel. Together with the small
    // kernel buffer, that soon stops the flow.
    client->socket.setReadBufferSize(4096);
    // Each block is 1 MiB and a line end. Eight of them stay well below 16 MiB, so the stall time
    // is what closes the connection and not the amount unsent.
    const QByteArray lines = QByteArray(1 << 20, 'x') + "\r\n";
    for (int i = 0; i < 8 && relay_.ConnectionCount() > 0; ++i)
        relay_.ReplayedLines(lines);
    ASSERT_TRUE(WaitUntil([&] { return relay_.ConnectionCount() == 0; }, 60s));
    EXPECT_TRUE(
        kit_.DebugLines().contains(QStringLiteral("*** Relay Server refused: 127.0.0.1 (no progress for 0.5 s)")));
}

TEST_F(RelayServerTest, SubscriberThatStopsReadingIsClosed)
{
    Start();
    auto client = Connect();
    // The client reads no more: what the relay writes piles up on the relay's side.
    client->socket.setReadBufferSize(4096);
    // Up to 40 blocks of 1 MiB go far past 16 MiB, even after the kernel has taken its share. The
    // connection is closed for the amount unsent.
    const QByteArray lines = QByteArray(1 << 20, 'x') + "\r\n";
    // Stops early once the relay has dropped the client, as further lines would have nobody to go
    // to.
    for (int i = 0; i < 40 && relay_.ConnectionCount() > 0; ++i)
        relay_.ReplayedLines(lines);
    ASSERT_TRUE(WaitUntil([&] { return relay_.ConnectionCount() == 0; }, 60s));
    EXPECT_TRUE(kit_.DebugLines().contains(QStringLiteral("*** Relay Server refused: 127.0.0.1 (over 16 MiB unsent)")));
}

TEST_F(RelayServerTest, PortOfALocalTimingServerIsRefused)
{
    // A fixed number is needed here, because the conflict is between two equal ports.
    relay_.settings.Port = QStringLiteral("9000");
    // Three spellings of this machine, one in capitals, so the name has to be compared without
    // regard to case.
    for (const char* address : {"localhost", "LOCALHOST", "127.0.0.1"}) {
        // Set again for each address, because the refusal clears it and an unchecked item would
        // not try to start.
        checked_ = true;
        messages_.clear();
        relay_.hooks.inputServer = [address] {
            return std::optional<std::pair<QString, QString>>({QString::fromLatin1(address), QStringLiteral("9000")});
        };
        relay_.Toggle(false);
        EXPECT_FALSE(relay_.IsListening()) << address;
        EXPECT_FALSE(checked_) << address;
        EXPECT_EQ(captions_.constLast(), QStringLiteral("Relay Server")) << address;
        EXPECT_EQ(messages_, QStringList{QStringLiteral("RelayServer (9000) and T&&S Connection (") +
                                         QString::fromLatin1(address) +
                                         QStringLiteral(":9000) cannot be the same.\r\nRelayServer disabled. Please "
                                                        "select a different RelayServer Port and/or change the T&&S "
                                                        "Server IP")})
            << address;
    }
    // The same port on another address of the machine is no conflict.
    EXPECT_FALSE(RelayPortConflict(QStringLiteral("9000"), QStringLiteral("192.168.1.5"), QStringLiteral("9000")));
    // The other half of the rule: on the same local address, a different port is no conflict
    // either.
    EXPECT_FALSE(RelayPortConflict(QStringLiteral("9000"), QStringLiteral("127.0.0.1"), QStringLiteral("9001")));
}

TEST_F(RelayServerTest, ItemAsksForAddressAndPortAndACancelKeepsThem)
{
    QStringList asked;
    // An empty optional means the question was cancelled. The offered value is recorded as well,
    // which shows what the relay would keep.
    kit_.Loop.Prompts.input = [&](const QString& caption, const QString&, const QString& value) {
        asked.append(caption + QStringLiteral(" | ") + value);
        return std::optional<QString>();
    };
    relay_.Toggle(true);
    // Cancelling the first question does not skip the second, and the relay then starts with the
    // old values. The list is exact, so this loopback address brings no question about allowed
    // peers.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Relay Server IP Address | 127.0.0.1"),
                                  QStringLiteral("Relay Server Port | 0")}));
    EXPECT_TRUE(relay_.IsListening());
    // With the item unchecked, the same call closes the listener, and the caption loses its port
    // and count.
    checked_ = false;
    relay_.Toggle(true);
    EXPECT_FALSE(relay_.IsListening());
    EXPECT_EQ(captions_.constLast(), QStringLiteral("Relay Server"));
}

TEST(RelayPeers, LoopbackAlwaysOthersOnlyWhenListed)
{
    struct Case
    {
        const char* peer;
        const char* allowed;
        bool expected;
    };
    const Case cases[] = {
        {"127.0.0.1", "", true},
        {"::1", "", true},
        {"::ffff:127.0.0.1", "", true},
        {"192.168.1.20", "", false},
        {"192.168.1.20", "192.168.1.20", true},
        {"192.168.1.20", "10.0.0.1, 192.168.1.20", true},
        {"192.168.1.20", "192.168.1.0/24", true},
        {"192.168.2.20", "192.168.1.0/24", false},
        {"::ffff:192.168.1.20", "192.168.1.0/24", true},
        {"::ffff:192.168.1.20", "192.168.1.20", true},
        {"fd00::5", "fd00::/64", true},
        {"fd01::5", "fd00::/64", false},
        {"10.0.0.9", "10.0.0.1", false},
        {"10.0.0.9", "not an address, /33", false},
        // An entry without an address lists nobody (Qt would read it as 0.0.0.0/0).
        {"10.0.0.9", "/0", false},
        {"10.0.0.9", " /0 , 10.0.0.8", false},
        // IPv4-mapped subnets are IPv4 subnets with the prefix less 96.
        {"192.168.1.20", "::ffff:192.168.1.0/120", true},
        {"::ffff:192.168.1.20", "::ffff:192.168.1.0/120", true},
        {"192.168.2.20", "::ffff:192.168.1.0/120", false},
        {"192.168.1.20", "::ffff:192.168.1.20", true},
        // A subnet of every address lists nobody, in any of its spellings.
        {"192.168.1.20", "::/0", false},
        {"::ffff:192.168.1.20", "::/0", false},
        {"fd00::5", "::/0", false},
        {"192.168.1.20", "0.0.0.0/0", false},
        {"192.168.1.20", "10.0.0.0/0", false},
        {"192.168.1.20", "0.0.0.0/0.0.0.0", false},
        {"192.168.1.20", "::ffff:0.0.0.0/96", false},
        {"fd00::5", "fd00::/0", false},
        {"192.168.1.20", "0.0.0.0/0, 192.168.1.20", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelayPeerAllowed(QHostAddress(QString::fromLatin1(c.peer)), QString::fromLatin1(c.allowed)),
                  c.expected)
            << c.peer << " in " << c.allowed;
}

TEST(RelayPeers, EntriesThatAreNoAddressAreLeftOutAndNamed)
{
    const RelayAllowList list =
        ReadRelayAllowList(QStringLiteral("/0, 10.0.0.0/8, bogus, ::ffff:10.1.0.0/112, ::/0, 0.0.0.0/0"));
    // Refused entries keep their order and their spelling, each with its own reason, so a user can
    // find them in the setting.
    EXPECT_EQ(
        list.Refused,
        (QStringList{QStringLiteral("\"/0\" (no address)"), QStringLiteral("\"bogus\" (not an address or subnet)"),
                     QStringLiteral("\"::/0\" (every peer: name the peers or subnets to serve)"),
                     QStringLiteral("\"0.0.0.0/0\" (every peer: name the peers or subnets to serve)")}));
    ASSERT_EQ(list.Subnets.size(), 2U);
    EXPECT_EQ(list.Subnets[1].first, QHostAddress(QStringLiteral("10.1.0.0")));
    // The mapped entry is stored as an IPv4 subnet: 112 - 96 = 16.
    EXPECT_EQ(list.Subnets[1].second, 16);
}

TEST_F(RelayServerTest, AllowListEntryWithoutAddressIsLoggedWhenTheListenerStarts)
{
    // Set before the start, because the list is reported when the listener comes up. The bad entry
    // does not prevent that: Start checks that the relay is listening.
    relay_.settings.AllowedPeers = QStringLiteral("/0");
    Start();
    EXPECT_TRUE(kit_.DebugLines().contains(
        QStringLiteral("*** Relay Server: AllowedPeers entry \"/0\" (no address) left out")));
}
