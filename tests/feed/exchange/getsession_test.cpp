/*
 * Downloads a race session over TCP and checks what the client stores, loads, announces and
 * reports as its outcome. Most tests play the server by hand, sending chosen packets once the
 * client's request has arrived; the last two fetch from a real relay running in the same process.
 * A download reads up to a size line, writes the counted bytes to a part file, renames it when
 * whole and then loads it into the model. The input loop is busy from the request until the
 * download ends, whether it succeeds, fails or is aborted. Outcomes collect in a list, which has
 * to be cleared before a second download is awaited.
 */
#include "feed/exchange/getsessionclient.h"
#include "feed/exchange/relayserver.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "shared/apppaths.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/programfolders.h"
#include "support/standintimingserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The seed is fixed, so that two models built from these values are equal. The comparison with a
// separately built reference model depends on it.
ModelBuildParams Race()
{
    ModelBuildParams params;
    params.cars = 5;
    params.laps = 9;
    params.seed = 12;
    return params;
}

// A relay stand-in that answers the request with scripted writes, each its own packet.
class ScriptedRelay
{
public:
    ScriptedRelay()
    {
        // Port 0 lets the system pick a free port, which Port() then reports.
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            // The request may arrive in pieces, so the bytes are gathered and the whole text is
            // searched.
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { request += peer->readAll(); });
        });
    }
    quint16 Port() const { return server.serverPort(); }
    bool WaitForRequest()
    {
        return WaitUntil([&] { return request.contains("$GETSESSION COMPRESSED\r\n"); }, 30s);
    }
    // Sends one packet and waits until it has left.
    void Packet(const QByteArray& bytes)
    {
        // The write is pushed out of Qt's buffer before the call returns, so two calls are not
        // joined there into one write. The wait also runs the event loop, which lets the client
        // work in the meantime.
        peer->write(bytes);
        peer->flush();
        WaitUntil([&] { return peer->bytesToWrite() == 0; }, 30s);
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray request;
};

// The members are declared in the order they depend on each other: the temporary folder, the
// program folders inside it, the input loop, then the client that uses the loop.
class GetSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(folders_.IsValid());
        // Each question is answered with the value it offers, so a command goes ahead with the
        // address and port set on the client.
        kit_.Loop.Prompts.input = [](const QString&, const QString&, const QString& value) {
            return std::optional<QString>(value);
        };
        client_.Address = QStringLiteral("127.0.0.1");
        client_.hooks.setTeamCar = [this] { ++teamCar_; };
        client_.hooks.statusText = [this](const QString& text) { status_.append(text); };
        // The outcomes are kept in a list instead of a flag, so that a download that reports its
        // end twice fails the comparison.
        QObject::connect(&client_, &GetSessionClient::finished, [this](bool loaded) { outcomes_.append(loaded); });
    }

    // Starts a download from the scripted relay and answers up to the request.
    void StartFrom(ScriptedRelay& relay)
    {
        // The port has to be set before the command, which connects with it. On return the relay
        // has seen the request and its peer socket is valid, so packets can be sent.
        client_.Port = QString::number(relay.Port());
        client_.Command();
        ASSERT_TRUE(relay.WaitForRequest());
        EXPECT_TRUE(kit_.Input.IsBusy());
    }

    bool WaitForEnd()
    {
        // Waits for the first outcome only. With an old one still in the list it returns at once.
        return WaitUntil([&] { return !outcomes_.isEmpty(); }, 30s);
    }

    // Gives the bytes a session file of this model would have, by saving and reading back. The
    // same scratch file is overwritten on each call.
    QByteArray SessionFile(const RaceModel& model)
    {
        const QString file = root_.filePath(QStringLiteral("served.bin"));
        EXPECT_TRUE(SaveSessionFile(model, file));
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A missing file reads as empty, the same as an empty one.
    QByteArray InStream() const
    {
        QFile in(DataFolder + QStringLiteral("instream.bin"));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString LastAnnouncement() { return kit_.Loop.Announcements().lines().value(0); }

    QTemporaryDir root_;
    ScopedProgramFolders folders_{root_.path()};
    InputLoopKit kit_;
    GetSessionClient client_{kit_.Loop};
    int teamCar_ = 0;
    QStringList status_;
    QList<bool> outcomes_;
};

} // namespace

TEST_F(GetSessionTest, SnapshotInSeveralPacketsLoadsOnce)
{
    RaceModel served;
    BuildRaceModel(served, Race());
    const QByteArray body = SessionFile(served);
    // The packets below need this length: the first carries 100 bytes and the second runs from
    // there to the middle. At 201 bytes the middle is 100 and the second would be empty; a shorter
    // body would give it a negative length.
    ASSERT_GT(body.size(), 200);

    ScriptedRelay relay;
    StartFrom(relay);
    const qsizetype split = body.size() / 2;
    // Lines before the size line are skipped, also a relayed one holding "SIZE:"; bytes in the
    // size line's packet are snapshot data.
    relay.Packet("Corvalo Relay Server\r\n$F|1|relayed line\r\n$A\xA6\"SIZE:12\"\r\nSIZE:" +
                 QByteArray::number(body.size()) + "\r\n" + body.left(100));
    relay.Packet(body.mid(100, split - 100));
    // The last bytes and the end line in one packet.
    relay.Packet(body.mid(split) + "TRANSFER COMPLETE.\r\n");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcomes_, QList<bool>{true});
    EXPECT_FALSE(kit_.Input.IsBusy());
    EXPECT_EQ(InStream(), body);
    EXPECT_EQ(kit_.Model.CompetitorList.size(), served.CompetitorList.size());
    EXPECT_EQ(teamCar_, 1);
    EXPECT_TRUE(LastAnnouncement().startsWith(QStringLiteral("Session Processed: ")));
    EXPECT_TRUE(status_.contains(QStringLiteral("Get Session - Size:") + QString::number(body.size())));
}

TEST_F(GetSessionTest, ARelayedSessionOfMoreThanASessionHoldsIsRefusedAndLeavesTheModel)
{
    // A lap at place 65535 would lengthen its lap's list of the lap chart to 65,536 slots.
    RaceModel served;
    BuildRaceModel(served, Race());
    served.CompetitorList[1].LapTimes[3].Position = 65535;
    const QByteArray body = SessionFile(served);
    // The client starts with a filled model, so a load that changed or cleared it before refusing
    // would differ from the reference.
    BuildRaceModel(kit_.Model, Race());
    RaceModel reference;
    BuildRaceModel(reference, Race());

    ScriptedRelay relay;
    StartFrom(relay);
    // The transfer itself is sound: the size is right and the end line follows. The refusal
    // therefore comes from the content of the session, not from the download.
    relay.Packet("SIZE:" + QByteArray::number(body.size()) + "\r\n" + body + "TRANSFER COMPLETE.\r\n");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcomes_, QList<bool>{false});
    EXPECT_FALSE(kit_.Input.IsBusy());
    EXPECT_TRUE(LastAnnouncement().startsWith(QStringLiteral("Get Session Failed: more than a session can hold: ")))
        << LastAnnouncement().toStdString();
    EXPECT_TRUE(LastAnnouncement().contains(QStringLiteral("place 65535"))) << LastAnnouncement().toStdString();
    EXPECT_TRUE(SameModelData(kit_.Model, reference));
}

TEST_F(GetSessionTest, SizeThatIsAMultipleOfTheSegmentSizeCompletes)
{
    ScriptedRelay relay;
    StartFrom(relay);
    // The body is 2920 bytes in two packets of 1460, with no shorter packet at the end. No end
    // line is sent and the connection stays open, so the byte count alone has to complete the
    // download.
    const QByteArray body(2 * 1460, 'z');
    relay.Packet("SIZE:2920\r\n");
    relay.Packet(body.left(1460));
    relay.Packet(body.mid(1460));
    ASSERT_TRUE(WaitForEnd());
    // Received whole (the bytes are no session: the load fails, the model stays).
    EXPECT_EQ(InStream(), body);
    EXPECT_EQ(outcomes_, QList<bool>{false});
    EXPECT_FALSE(kit_.Input.IsBusy());
    EXPECT_TRUE(LastAnnouncement().startsWith(QStringLiteral("Get Session Failed: ")));
}

TEST_F(GetSessionTest, BrokenDownloadsEndAndLetTheInputGo)
{
    struct Case
    {
        const char* name;
        QByteArray packet;
        bool close;
        const char* reason;
    };
    // The accepted sizes run from 1 to 1073741824, and the cases sit just outside at 0 and
    // 1073741825. In the three size cases the relay keeps the connection open, so the client has
    // to end the download itself.
    const Case cases[] = {
        {"early close", "SIZE:5000\r\n" + QByteArray(100, 'x'), true,
         "the server closed the connection after 100 bytes"},
        {"size not a number", "SIZE:abc\r\n", false, "size \"abc\" is not a number from 1 to 1073741824"},
        {"size too big", "SIZE:1073741825\r\n", false, "size \"1073741825\" is not a number from 1 to 1073741824"},
        {"size zero", "SIZE:0\r\n", false, "size \"0\" is not a number from 1 to 1073741824"},
    };
    for (const Case& c : cases) {
        // Each case has a relay of its own on a new port but shares the client, so an outcome left
        // from the case before would end the wait too early.
        outcomes_.clear();
        ScriptedRelay relay;
        StartFrom(relay);
        relay.Packet(c.packet);
        if (c.close)
            relay.peer->disconnectFromHost();
        ASSERT_TRUE(WaitForEnd()) << c.name;
        EXPECT_EQ(outcomes_, QList<bool>{false}) << c.name;
        EXPECT_FALSE(kit_.Input.IsBusy()) << c.name;
        EXPECT_EQ(status_.constLast(), QStringLiteral("Get Session - Failed")) << c.name;
        EXPECT_TRUE(
            LastAnnouncement().startsWith(QStringLiteral("Get Session Failed: ") + QString::fromLatin1(c.reason)))
            << c.name << ": " << LastAnnouncement().toStdString();
        // The client has to be idle again, since the next case starts another download with it.
        EXPECT_FALSE(client_.Busy()) << c.name;
    }
}

TEST_F(GetSessionTest, ARefusedConnectionNamesTheServerAndTheReason)
{
    quint16 port = 0;
    {
        QTcpServer closed; // a port nobody listens on once it is closed
        ASSERT_TRUE(closed.listen(QHostAddress(QHostAddress::LocalHost), 0));
        port = closed.serverPort();
    }
    client_.Port = QString::number(port);
    // The command is called directly because nobody will answer: StartFrom would wait for a
    // request that never arrives.
    client_.Command();
    const QString expected =
        QStringLiteral("Get Session - Error: 127.0.0.1:") + QString::number(port) + QStringLiteral(" - ");
    ASSERT_TRUE(WaitUntil([&] { return LastAnnouncement().startsWith(expected); }, 30s))
        << LastAnnouncement().toStdString();
    EXPECT_TRUE(LastAnnouncement().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << LastAnnouncement().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !client_.Busy(); }, 30s));
    // Events still queued for the closed socket are delivered first, so that a late status text
    // would show up in the check below.
    QCoreApplication::processEvents();
    // The closed socket leaves the reason on show.
    EXPECT_TRUE(status_.constLast().startsWith(expected)) << status_.join('|').toStdString();
    EXPECT_FALSE(kit_.Input.IsBusy());
}

TEST_F(GetSessionTest, NoSizeLineInTimeOrInTheFirstMebibyteEndsTheDownload)
{
    struct Case
    {
        const char* name;
        int timeoutMs;
        std::function<void(ScriptedRelay&)> feed;
        const char* reason;
    };
    // Each case reaches one of the two bounds and stays well clear of the other, so the reason
    // given shows which of them ended the download.
    const Case cases[] = {
        // A feed line now and then keeps the connection busy, but never answers.
        {"trickle", 800,
         [this](ScriptedRelay& relay) {
             // Waiting up to 100 ms between lines sends several of them within the 800 ms. Lines
             // that are no size line must not restart that time, or this loop would go on without
             // end.
             while (!WaitUntil([&] { return !outcomes_.isEmpty(); }, 100ms))
                 relay.Packet("$F\xA6"
                              "9999\xA6"
                              "00:00:00\r\n");
         },
         "no size line within 0.8 s"},
        // Megabytes of empty lines: the byte bound ends it, however long a loaded machine takes to
        // deliver them.
        {"line-end flood", 60000, [](ScriptedRelay& relay) { relay.Packet(QByteArray(2 << 20, '\n')); },
         "no size line in the first 1048576 bytes"},
    };
    for (const Case& c : cases) {
        outcomes_.clear();
        // The time is set before the download starts, as the wait for the size line begins with
        // it.
        client_.SizeLineTimeoutMs = c.timeoutMs;
        ScriptedRelay relay;
        StartFrom(relay);
        c.feed(relay);
        ASSERT_TRUE(WaitForEnd()) << c.name;
        EXPECT_EQ(outcomes_, QList<bool>{false}) << c.name;
        EXPECT_FALSE(kit_.Input.IsBusy()) << c.name;
        EXPECT_TRUE(
            LastAnnouncement().startsWith(QStringLiteral("Get Session Failed: ") + QString::fromLatin1(c.reason)))
            << c.name << ": " << LastAnnouncement().toStdString();
    }
}

TEST_F(GetSessionTest, BodyIsWrittenToItsFileAsItArrivesAndNamedWhenWhole)
{
    RaceModel served;
    BuildRaceModel(served, Race());
    const QByteArray body = SessionFile(served);
    // An earlier file is in place, so the test can tell a download written straight over it from
    // one kept apart until whole.
    QFile earlier(DataFolder + QStringLiteral("instream.bin"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier download");
    earlier.close();

    ScriptedRelay relay;
    StartFrom(relay);
    const qsizetype half = body.size() / 2;
    relay.Packet("SIZE:" + QByteArray::number(body.size()) + "\r\n" + body.left(half));
    // The count covers snapshot bytes alone: the size line came in the same packet, yet the number
    // awaited is exactly half the body.
    ASSERT_TRUE(WaitUntil([&] { return client_.BytesReceived() == half; }, 30s));
    // The half received is in a file of its own beside the earlier download, not in memory only.
    QFile part(DataFolder + QStringLiteral("instream.bin.part"));
    // The part file is read through a second handle while the download is still running, so the
    // bytes must already have left the client's own write buffer.
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    EXPECT_EQ(part.readAll(), body.left(half));
    EXPECT_EQ(InStream(), "earlier download");

    relay.Packet(body.mid(half) + "TRANSFER COMPLETE.\r\n");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcomes_, QList<bool>{true});
    EXPECT_EQ(InStream(), body);
    EXPECT_FALSE(QFile::exists(DataFolder + QStringLiteral("instream.bin.part")));
}

TEST_F(GetSessionTest, SilentServerEndsTheDownload)
{
    // The size line does arrive, so the limit on waiting for it is met. What ends this download is
    // the 300 ms without data after it.
    client_.SilenceTimeoutMs = 300;
    ScriptedRelay relay;
    StartFrom(relay);
    relay.Packet("SIZE:5000\r\n");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(kit_.Input.IsBusy());
    EXPECT_TRUE(LastAnnouncement().startsWith(QStringLiteral("Get Session Failed: no data for ")));
}

TEST_F(GetSessionTest, SecondCommandOffersOkOrAbort)
{
    ScriptedRelay relay;
    StartFrom(relay);
    relay.Packet("SIZE:5000\r\n" + QByteArray(10, 'x'));
    // The bytes must be counted before the second command, because the abort text below states how
    // many had arrived.
    ASSERT_TRUE(WaitUntil([&] { return client_.BytesReceived() == 10; }, 30s));

    QStringList asked;
    // The answer true keeps the running download: the client stays busy, and the command starts no
    // second one.
    client_.hooks.confirmContinue = [&](const QString& text) {
        asked.append(text);
        return true; // OK: go on
    };
    client_.Command();
    EXPECT_TRUE(client_.Busy());
    EXPECT_TRUE(kit_.Input.IsBusy());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Get Session in progress. Downloading current session from server: "
                                                "127.0.0.1\r\nOK to continue download, ABORT to stop download.")});

    client_.hooks.confirmContinue = [](const QString&) { return false; }; // Abort
    client_.Command();
    EXPECT_FALSE(client_.Busy());
    EXPECT_FALSE(kit_.Input.IsBusy());
    // 10 of 5000 bytes show as "0.010/5.000 KB", so a KB is 1000 bytes here.
    EXPECT_TRUE(status_.constLast().startsWith(QStringLiteral("Get Session - Aborted: 0.010/5.000 KB (")));
    EXPECT_TRUE(LastAnnouncement().startsWith(QStringLiteral("Get Session Aborted @ ")));
    // One outcome in all: choosing to continue reported nothing, and the abort counts as not
    // loaded.
    EXPECT_EQ(outcomes_, QList<bool>{false});
    EXPECT_FALSE(QFileInfo::exists(DataFolder + QStringLiteral("instream.bin")));
}

TEST_F(GetSessionTest, FetchesTheSessionOfAServingInstance)
{
    // A second input loop with its own model plays the serving program, so both ends of the
    // exchange are real code.
    InputLoopKit serving;
    BuildRaceModel(serving.Model, Race());
    RelayServer relay(serving.Loop);
    relay.settings.Port = QStringLiteral("0");
    relay.hooks.isChecked = [] { return true; };
    // With false the relay starts listening from its settings without asking questions. Port "0"
    // leaves the choice to the system, so the client has to be given the port actually in use.
    relay.Toggle(false);
    ASSERT_TRUE(relay.IsListening());

    client_.Port = QString::number(relay.ListeningPort());
    // Connected before the command, as the request for columns comes while the session is being
    // loaded.
    QList<int> liveSectionColumns;
    QObject::connect(&kit_.Loop, &InputLoop::liveSectionColumnsRequested,
                     [&](int columns) { liveSectionColumns << columns; });
    client_.Command();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcomes_, QList<bool>{true});
    // The live sections are laid out for the fetched session's track, as after Load Session.
    ASSERT_GT(kit_.Model.TrackModel.SectionCount, 0);
    // The number follows from the fetched track: with 3 sections it would be 2 * 3 + 12 = 18
    // columns. A list of one element also shows that the request was made once.
    EXPECT_EQ(liveSectionColumns, QList<int>{2 * kit_.Model.TrackModel.SectionCount + 12});
    EXPECT_EQ(kit_.Model.CompetitorList.size(), serving.Model.CompetitorList.size());
    EXPECT_EQ(kit_.Model.CurrentSession.EventName, serving.Model.CurrentSession.EventName);
    // The bytes received equal a session file saved from the serving model, so the relay sends the
    // ordinary file format.
    EXPECT_EQ(InStream(), SessionFile(serving.Model));
    EXPECT_FALSE(kit_.Input.IsBusy());
}

TEST_F(GetSessionTest, AnotherComputerGetsTheSessionOnceTheRelayItemListsIt)
{
    // This machine's own network address stands for a second computer: the relay sees it as
    // the peer, and it is no loopback address.
    QString other;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && other.isEmpty())
            other = address.toString();
    if (other.isEmpty())
        GTEST_SKIP() << "no network address besides loopback";

    InputLoopKit serving;
    BuildRaceModel(serving.Model, Race());
    RelayServer relay(serving.Loop);
    // The relay listens on all addresses of the machine, because a listener on loopback would not
    // be reached through the other address.
    relay.settings.Address = QStringLiteral("0.0.0.0");
    relay.settings.Port = QStringLiteral("0");
    relay.hooks.isChecked = [] { return true; };
    relay.Toggle(false);
    ASSERT_TRUE(relay.IsListening());

    // Not listed: refused, and announced once however often it dials.
    client_.Address = other;
    // Both attempts fail, and the check after the loop compares the whole announcement list, so a
    // second line for the same peer would fail it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        outcomes_.clear();
        client_.Port = QString::number(relay.ListeningPort());
        client_.Command();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(outcomes_, QList<bool>{false});
    }
    EXPECT_EQ(serving.Loop.Announcements().lines(),
              QStringList{
                  QStringLiteral("Relay: refused ") + other +
                  QStringLiteral(", not in the allowed peers. List it at File > Relay Server (Allowed Peers), "
                                 "kept as [RelayServer] AllowedPeers") +
                  (SettingsPath.isEmpty() ? QString() : QStringLiteral(" in ") + SettingsFile(QStringLiteral(".ini"))) +
                  QLatin1Char('.')});

    // The user lists it through the item's questions.
    QStringList asked;
    // The question about allowed peers gets the new address; the others get back the value they
    // offer, which keeps address and port.
    serving.Loop.Prompts.input = [&](const QString& caption, const QString&, const QString& value) {
        asked.append(caption);
        return std::optional<QString>(caption == QStringLiteral("Relay Server Allowed Peers") ? other : value);
    };
    RelayServer::Settings stored;
    // Captures what the relay passes on for saving, so the test can check that the new peer is
    // part of it.
    relay.hooks.settingsChanged = [&](const RelayServer::Settings& changed) { stored = changed; };
    relay.Toggle(true);
    ASSERT_TRUE(relay.IsListening());
    EXPECT_TRUE(asked.contains(QStringLiteral("Relay Server Allowed Peers")));
    EXPECT_EQ(stored.AllowedPeers, other);

    outcomes_.clear();
    // The port is read again: the relay was started anew with port "0" and may be on a different
    // one.
    client_.Port = QString::number(relay.ListeningPort());
    client_.Command();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcomes_, QList<bool>{true});
    EXPECT_EQ(kit_.Model.CompetitorList.size(), serving.Model.CompetitorList.size());
    EXPECT_EQ(InStream(), SessionFile(serving.Model));
}
