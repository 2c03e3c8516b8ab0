#pragma once

// The relay server: a TCP listener that lets other instances of the program follow the session
// without a connection of their own to the timing server.
//
// Protocol (lines end with CR LF):
//  1. on acceptance the server sends "Corvalo Relay Server";
//  2. while "Relay Server" is checked, every feed line the input thread receives (or the replay
//     replays) goes byte for byte to every connection that has not asked for a session (Tag -1);
//  3. a client line holding "$GETSESSION" asks for the session: the connection takes the lowest
//     free slot from 1 as its Tag (no more feed lines), gets "SIZE:" + n, the n bytes of the
//     compressed session snapshot (the bytes of a session file of the same model), and, once they
//     have gone out, "TRANSFER COMPLETE."; then the server closes the connection. Other client
//     lines are ignored.
//
// Safety: the listener binds [RelayServer] Address (loopback by default). Loopback peers are always
// served; any other peer only when [RelayServer] AllowedPeers lists it (addresses or subnets,
// comma-separated, read when the listener starts; an entry that is no address, such as "/0", and
// a subnet of every address, such as "0.0.0.0/0" or "::/0", are left out with a line in the debug
// log; IPv4-mapped IPv6 peers and entries compare as IPv4); others are closed at acceptance, before
// the banner. So are peers past
// MaxConnections. A client line over MaxClientLine bytes (its line end, LF or CR LF, not counted),
// or a control byte other than TAB, CR and LF as soon as it arrives, closes its connection, and so
// does a session request past MaxSessionRequests under way, a subscriber with more than
// MaxUnsentBytes waiting to be sent, and a connection whose waiting bytes make no progress for
// TransferStallMs (a client that stopped reading). Every refusal is a line "*** Relay Server
// refused: " + address + " (" + reason + ")" in the model's debug log.
//
// The snapshot is taken as a copy of the model (RaceModel::StagingCopy, lists shared) under
// InputLock, then written and compressed on a worker thread; requests that arrive meanwhile share
// it. Everything else runs on the main thread; ReceivedLines may be called from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class InputLoop;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The longest line a client may send, and the most a subscriber may have waiting to be sent.
inline constexpr qsizetype MaxClientLine = 4096;
inline constexpr qint64 MaxUnsentBytes = qint64(16) << 20;

// The peers [RelayServer] AllowedPeers lists: comma-separated addresses or "address/prefix"
// subnets. IPv4-mapped IPv6 entries become IPv4 entries (a prefix of 96 + n becomes n). An entry
// with no address, one that is no address, and a subnet of prefix 0 (every peer) are refused.
struct RelayAllowList
{
    std::vector<std::pair<QHostAddress, int>> Subnets; // an address is a subnet of its full length
    QStringList Refused;                               // entries left out: the entry and why
};
RelayAllowList ReadRelayAllowList(const QString& allowedPeers);

// Whether `peer` may use the relay: loopback peers always; others only when the list holds them.
// IPv4-mapped IPv6 peers compare as IPv4.
bool RelayPeerAllowed(const QHostAddress& peer, const RelayAllowList& allowed);
bool RelayPeerAllowed(const QHostAddress& peer, const QString& allowedPeers);

// The refusal of a relay port that equals the timing-server connection's on this host
// ("localhost" in any case, or "127.0.0.1"): the message text, or none when there is no conflict.
std::optional<QString> RelayPortConflict(const QString& relayPort, const QString& inputAddress,
                                         const QString& inputPort);

// "Get Session - " + the name of a socket state ("Connected", "Closed", ...).
QString GetSessionStateText(int socketState);

class RelayServer : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString Address = QStringLiteral("127.0.0.1");
        QString Port = QStringLiteral("9000"); // "0": a port of the system's choice (tests)
        QString AllowedPeers;
    };

    struct Hooks
    {
        // The "Relay Server" item: its check state and caption. Unset: unchecked, no caption.
        std::function<bool()> isChecked;
        std::function<void(bool)> setChecked;
        std::function<void(const QString&)> setCaption;
        // The timing-server connection's address and port while an input thread exists.
        std::function<std::optional<std::pair<QString, QString>>()> inputServer;
        // The one-line status text of the main window (the state texts of served connections).
        std::function<void(const QString&)> statusText;
        // The address or port was changed by the prompts: the settings keep them.
        std::function<void(const Settings&)> settingsChanged;
    };

    explicit RelayServer(InputLoop& loop, QObject* parent = nullptr);
    ~RelayServer() override;
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    Settings settings;
    Hooks hooks;
    // Bounds on what clients may hold (tests lower them).
    int MaxConnections = 64;
    int MaxSessionRequests = 8; // taken slots: snapshots being made or sent
    int TransferStallMs = 30000;
    // The local time of the announcements; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // toggleRelayServer: the listener follows the item. From the menu item (`fromItem`) a checked
    // item asks for the address and port first; without it nothing is asked.
    void Toggle(bool fromItem);
    bool IsListening() const;
    // The port listened on (the system's choice when Port is "0"); 0 when not listening.
    quint16 ListeningPort() const;
    int ConnectionCount() const { return int(connections_.size()); }

    // Lines received from the timing server (any thread): relayed as they are.
    void ReceivedLines(QByteArrayView lines);
    // Lines of a replay (main thread): relayed without the program's own "$V" and "***" lines.
    void ReplayedLines(QByteArrayView lines);

    // Snapshots built so far (one may serve several requests).
    int SnapshotsBuilt() const { return snapshotsBuilt_; }
    // The times of the last snapshot: the main thread's share of the request (the copy of the
    // model under InputLock included), then writing and compressing on the worker.
    struct SnapshotTimes
    {
        qint64 RequestNs = 0;
        qint64 SendNs = 0; // the main thread's share when the snapshot is handed to the sockets
        qint64 WriteNs = 0;
        qint64 CompressNs = 0;
        qint64 Bytes = 0;      // the snapshot
        qint64 Compressed = 0; // what was sent
    };
    SnapshotTimes LastSnapshotTimes() const { return times_; }
    // Runs on the worker before it writes a snapshot (tests hold it there). Unset: nothing.
    std::function<void()> snapshotWorkerStarted;

signals:
    // A connection took a slot (for tests and the status display).
    void sessionRequested(int slot);
    // A snapshot went out whole to a connection.
    void sessionSent(int slot);

private:
    struct Connection;
    struct Snapshot;

    void Accept();
    void ReadClient(Connection& connection);
    void Refuse(QTcpSocket* socket, const QString& address, const QString& reason);
    void CloseConnection(Connection& connection, const QString& reason);
    void Request(Connection& connection);
    void StartSnapshot();
    void SnapshotReady(std::shared_ptr<Snapshot> snapshot);
    void SendSnapshot(Connection& connection, const Snapshot& snapshot);
    void FeedSnapshot(Connection& connection);
    void Sent(Connection& connection);
    void Forget(QTcpSocket* socket);
    void FreeSlot(int slot);
    void Relay(const QByteArray& lines);
    void CloseStalled();
    void StopListening();
    void Announce(const QString& text);
    QString TimeText() const;
    void Caption(const QString& text);
    Connection* Find(QTcpSocket* socket);

    InputLoop& loop_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<bool> slots_; // RelayStreams: slot 0 never used
    RelayAllowList allowed_;  // read when the listener starts
    QTimer* stallCheck_ = nullptr;
    std::shared_ptr<Snapshot> building_;
    std::thread worker_;
    int snapshotsBuilt_ = 0;
    SnapshotTimes times_;
};
