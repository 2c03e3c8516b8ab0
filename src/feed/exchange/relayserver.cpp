/*
 * Serves the feed over TCP: an allowed client gets a banner and then the lines as Relay passes
 * them on, until it sends $GETSESSION. From then on it gets no more live lines but one compressed
 * snapshot of the session, after which its connection closes. Toggle starts and stops the
 * listener, Accept admits clients and ReadClient spots the request. StartSnapshot copies the model
 * and has a worker thread write and compress it; SnapshotReady, SendSnapshot, FeedSnapshot and
 * Sent then carry the result out as the socket drains. connections_, slots_ and building_ have no
 * lock: they belong to this object's thread, which the worker and ReceivedLines reach through
 * queued calls.
 */
#include "feed/exchange/relayserver.h"
#include "shared/timetext.h"

#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "shared/apppaths.h"
#include "shared/compression.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

const QByteArray kBanner = QByteArrayLiteral("Corvalo Relay Server\r\n");
// Follows the last byte of the compressed snapshot and is not part of the length given in the SIZE
// line.
const QByteArray kComplete = QByteArrayLiteral("TRANSFER COMPLETE.\r\n");

const QString kAddressPrompt =
    QStringLiteral("Set Relay Server Listen Address (127.0.0.1: this computer only; 0.0.0.0: every network "
                   "of this computer, serving the allowed peers)");
const QString kAllowedPeersPrompt =
    QStringLiteral("Other computers the relay serves, comma-separated addresses or subnets "
                   "(192.168.1.20, 192.168.1.0/24); no other computer is served. This computer always is.");

// The snapshot goes to the socket in pieces as it drains, so no step of the main thread copies
// the whole of it.
constexpr qsizetype kSendPiece = qsizetype(256) << 10;
// FeedSnapshot adds pieces while less than this 1 MiB waits in the socket, so at most just under
// 1.25 MiB of queued data comes from one round (a last 256 KiB piece on top of almost 1 MiB).
constexpr qint64 kSendAhead = qint64(1) << 20;

// Whether the address is an IPv4-mapped IPv6 address (::ffff:a.b.c.d); only those are IPv4 (not
// the unspecified address "::", which Qt's own conversion also turns into 0.0.0.0).
bool MappedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return bytes[10] == 0xFF && bytes[11] == 0xFF;
}

// IPv4-mapped IPv6 addresses as IPv4, everything else as it is.
QHostAddress Plain(const QHostAddress& address)
{
    if (MappedIPv4(address))
        return QHostAddress(address.toIPv4Address());
    // Without its scope a link-local peer reads the same whichever interface it came in on:
    // fe80::1%eth0 becomes fe80::1, as a list entry does in ReadRelayAllowList.
    QHostAddress plain(address);
    plain.setScopeId(QString());
    return plain;
}

// A byte a client may send: no control byte but TAB, CR and LF.
bool PlainByte(char c)
{
    // The cast matters where char is signed: a byte such as 0xA6, the separator of the feed's
    // lines, would be negative there and fail the comparison with 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
}

// The bytes of a line without its line end (LF, or CR LF).
qsizetype LineLength(QByteArrayView line)
{
    // "$GETSESSION\r\n" has 13 bytes and counts as 11. A CR at the end is left out even when its
    // LF has not come yet, so an unfinished line measures the same before and after its LF
    // arrives.
    qsizetype size = line.size();
    if (size > 0 && line[size - 1] == '\n')
        --size;
    if (size > 0 && line[size - 1] == '\r')
        --size;
    return size;
}

// The most a client's socket reads ahead of the relay.
constexpr qint64 kClientReadBuffer = qint64(64) << 10;

// The program's own lines in a replayed log: "$V¦N¦1¦..." connection lines and "***" notes.
bool ProgramLine(QByteArrayView line)
{
    // The literal is split before the 1 because a hex escape takes every hex digit that follows:
    // "\xA61" would be read as one escape, too large for a char.
    static const QByteArray synthetic = QByteArray("$V\xA6N\xA6"
                                                   "1\xA6");
    return line.startsWith(synthetic) || line.startsWith("***");
}

} // namespace

// One accepted client. The object lives in connections_ and goes when Forget or StopListening
// erases it, so code that may have closed the connection looks it up again with Find before using
// it.
struct RelayServer::Connection
{
    // Not owned through this pointer: Accept takes it from the server's ownership, and whoever
    // removes the connection calls deleteLater on it.
    QTcpSocket* socket = nullptr;
    QString peer;
    // -1 until the client asks for a session, then its slot number from 1 up, and 0 while
    // CloseConnection ends it. A value above 0 keeps live lines away and turns the status texts
    // on.
    int tag = -1;
    QByteArray pending; // received bytes of an unfinished line
    QElapsedTimer requested;
    bool sending = false; // the snapshot is being sent
    QByteArray body;      // the compressed snapshot (shared with the snapshot, not copied)
    qsizetype offset = 0; // of the body, handed to the socket so far
    qint64 written = 0;   // bytes written to the network so far
    // The value of written when the snapshot began; Sent subtracts it, since written also counts
    // the banner and the live lines that went before.
    qint64 writtenAtStart = 0;
    QElapsedTimer transfer;
    QElapsedTimer progress; // since the network last took bytes, or none were waiting
};

// One snapshot being made and the clients it is for. The worker fills in the results while this
// object's thread adds to waiting; the results are read after the worker's queued call has
// arrived, so neither side needs a lock.
struct RelayServer::Snapshot
{
    QByteArray compressed;
    qint64 size = 0; // of the snapshot before compression
    QString error;
    qint64 writeNs = 0; // writing took so long
    qint64 compressNs = 0;
    // QPointer turns null when a socket is deleted, so a later socket at the same memory address
    // cannot be taken for the one that asked.
    std::vector<QPointer<QTcpSocket>> waiting;
};

// Splits the text at commas and sorts each entry into Subnets or, with the reason, into Refused;
// blank entries are skipped. A single address becomes a subnet of its full length, 32 or 128 bits.
// Host names are not looked up, so they end up in Refused.
RelayAllowList ReadRelayAllowList(const QString& allowedPeers)
{
    RelayAllowList list;
    for (const QString& entry : allowedPeers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = entry.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype slash = item.indexOf(QLatin1Char('/'));
        std::pair<QHostAddress, int> subnet;
        if (slash >= 0) {
            // Qt reads an empty address before the prefix as 0.0.0.0: "/0" would list every peer.
            if (item.left(slash).trimmed().isEmpty()) {
                list.Refused.append(QLatin1Char('"') + item + QStringLiteral("\" (no address)"));
                continue;
            }
            subnet = QHostAddress::parseSubnet(item);
        } else {
            const QHostAddress address(item);
            subnet = {address, address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
        // parseSubnet reports text it cannot read with a null address and a prefix of -1; a plain
        // entry that is no address has a null address as well.
        if (subnet.first.isNull() || subnet.second < 0) {
            list.Refused.append(QLatin1Char('"') + item + QStringLiteral("\" (not an address or subnet)"));
            continue;
        }
        if (MappedIPv4(subnet.first) && subnet.second >= 96)
            subnet = {Plain(subnet.first), subnet.second - 96};
        else
            subnet.first.setScopeId(QString());
        // A prefix of 0 ("0.0.0.0/0", "::/0", "::ffff:0:0/96") would serve every peer of the
        // network: the relay's safe default is loopback, so such an entry lists nobody.
        if (subnet.second == 0) {
            list.Refused.append(QLatin1Char('"') + item +
                                QStringLiteral("\" (every peer: name the peers or subnets to serve)"));
            continue;
        }
        list.Subnets.push_back(subnet);
    }
    return list;
}

bool RelayPeerAllowed(const QHostAddress& peer, const RelayAllowList& allowed)
{
    const QHostAddress address = Plain(peer);
    if (address.isLoopback())
        return true;
    return std::any_of(allowed.Subnets.begin(), allowed.Subnets.end(),
                       [&](const auto& subnet) { return address.isInSubnet(subnet.first, subnet.second); });
}

bool RelayPeerAllowed(const QHostAddress& peer, const QString& allowedPeers)
{
    return RelayPeerAllowed(peer, ReadRelayAllowList(allowedPeers));
}

// The message to show when the feed input is set to connect to this computer on the relay's own
// port, where it would reach the relay instead of the feed's server; none when the two differ.
// Ports are compared as text, not as numbers.
std::optional<QString> RelayPortConflict(const QString& relayPort, const QString& inputAddress,
                                         const QString& inputPort)
{
    const bool local = inputAddress.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                       inputAddress == QLatin1String("127.0.0.1");
    if (!local || inputPort != relayPort)
        return std::nullopt;
    return QStringLiteral("RelayServer (") + relayPort + QStringLiteral(") and T&&S Connection (") + inputAddress +
           QLatin1Char(':') + inputPort + QStringLiteral(") cannot be the same.") + QStringLiteral("\r\n") +
           QStringLiteral("RelayServer disabled. Please select a different RelayServer Port and/or change the T&&S "
                          "Server IP");
}

// Takes the state as an int; a value outside the enum matches no case and falls through to the
// last text.
QString GetSessionStateText(int socketState)
{
    switch (QAbstractSocket::SocketState(socketState)) {
    case QAbstractSocket::UnconnectedState:
        return QStringLiteral("Get Session - Closed");
    case QAbstractSocket::HostLookupState:
        return QStringLiteral("Get Session - Opened");
    case QAbstractSocket::ConnectingState:
        return QStringLiteral("Get Session - Connecting");
    case QAbstractSocket::ConnectedState:
        return QStringLiteral("Get Session - Connected");
    case QAbstractSocket::BoundState:
        return QStringLiteral("Get Session - Bound");
    case QAbstractSocket::ListeningState:
        return QStringLiteral("Get Session - Listening");
    case QAbstractSocket::ClosingState:
        return QStringLiteral("Get Session - Closed");
    }
    return QStringLiteral("Get Session - Invalid State");
}

// Slot 0 is never handed out, so two entries give one usable slot to start with; Request adds more
// when needed.
RelayServer::RelayServer(InputLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop), slots_(2, false), stallCheck_(new QTimer(this))
{
    connect(stallCheck_, &QTimer::timeout, this, &RelayServer::CloseStalled);
}

RelayServer::~RelayServer()
{
    // The worker uses this object for its queued call, so it has to end first. The join waits for
    // a snapshot being made to be finished, as nothing cancels it. A call it has already posted is
    // dropped by Qt together with the object.
    if (worker_.joinable())
        worker_.join();
    StopListening();
}

bool RelayServer::IsListening() const
{
    return server_ && server_->isListening();
}

// The port really bound, which differs from the settings when they say 0 and the system picks one;
// 0 while not listening.
quint16 RelayServer::ListeningPort() const
{
    return IsListening() ? server_->serverPort() : 0;
}

QString RelayServer::TimeText() const
{
    return Clock().toString(QStringLiteral("H:mm:ss"));
}

void RelayServer::Announce(const QString& text)
{
    loop_.Announcements().add(text);
}

void RelayServer::Caption(const QString& text)
{
    if (hooks.setCaption)
        hooks.setCaption(text);
}

// Null once the connection has been removed. Socket handlers and loops that close connections rely
// on this to notice that a client has gone in the meantime.
RelayServer::Connection* RelayServer::Find(QTcpSocket* socket)
{
    for (const auto& connection : connections_) {
        if (connection->socket == socket)
            return connection.get();
    }
    return nullptr;
}

// Brings the listener in line with the menu item's check mark. A click (fromItem) on an
// unchecked-to-checked item stops the old listener and asks for the settings anew, a cancelled
// prompt keeping the old value; other calls use the settings as they are and leave a running
// listener alone. When the port conflicts or listening fails, the check mark is taken back.
void RelayServer::Toggle(bool fromItem)
{
    const bool checked = hooks.isChecked && hooks.isChecked();
    if (!checked) {
        // Without the item's click the caption changes only when a listener stops (start-up
        // keeps "Relay Server (" + port + ")").
        if (fromItem || IsListening())
            Caption(QStringLiteral("Relay Server"));
        StopListening();
        return;
    }
    if (fromItem) {
        StopListening();
        Caption(QStringLiteral("Relay Server"));
        settings.Address =
            AskInput(loop_.Prompts, QStringLiteral("Relay Server IP Address"), kAddressPrompt, settings.Address)
                .value_or(settings.Address);
        settings.Port = AskInput(loop_.Prompts, QStringLiteral("Relay Server Port"),
                                 QStringLiteral("Set Relay Server Listen Port"), settings.Port)
                            .value_or(settings.Port);
        AskAllowedPeers();
        if (hooks.settingsChanged)
            hooks.settingsChanged(settings);
        Caption(QStringLiteral("Relay Server (") + settings.Port + QLatin1Char(')'));
    }
    // Tested before the listener starts and also when one is already running, since the feed's
    // address may have changed since; a conflict then stops it.
    if (hooks.inputServer) {
        if (const auto input = hooks.inputServer()) {
            if (const std::optional<QString> conflict = RelayPortConflict(settings.Port, input->first, input->second)) {
                if (hooks.setChecked)
                    hooks.setChecked(false);
                Caption(QStringLiteral("Relay Server"));
                StopListening();
                ShowPromptMessage(loop_.Prompts, *conflict, PromptMessageKind::Error);
                return;
            }
        }
    }
    if (IsListening())
        return;
    bool portOk = false;
    // toUInt gives 0 for text that is no number, and port 0 would mean any free port, hence
    // portOk. The range is tested before the cast to 16 bits, which would turn 70000 into 4464.
    const uint port = settings.Port.trimmed().toUInt(&portOk);
    QHostAddress address;
    // QHostAddress reads numeric addresses and does no name lookup, so "localhost" would otherwise
    // give a null address and a failed start.
    if (settings.Address.trimmed().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else
        address = QHostAddress(settings.Address.trimmed());
    // Read once per listener: Accept checks peers against this copy, and a changed setting counts
    // from the next start.
    allowed_ = ReadRelayAllowList(settings.AllowedPeers);
    refusedPeers_.clear();
    for (const QString& refused : allowed_.Refused)
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Relay Server: AllowedPeers entry ") + refused +
                                         QStringLiteral(" left out"));
    server_ = std::make_unique<QTcpServer>();
    server_->setListenBacklogSize(15);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &RelayServer::Accept);
    if (!portOk || port > 65535 || address.isNull() || !server_->listen(address, quint16(port))) {
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Relay Server could not listen on ") + settings.Address +
                                         QLatin1Char(':') + settings.Port +
                                         (server_ ? QStringLiteral(": ") + server_->errorString() : QString()));
        server_.reset();
        if (hooks.setChecked)
            hooks.setChecked(false);
        Caption(QStringLiteral("Relay Server"));
        return;
    }
    // Four checks per stall time, but no more often than every 50 ms and no less often than every
    // 5 s: a stall time of 10000 ms gives 2500, 60000 gives 5000. A stalled client is thus closed
    // up to one interval late.
    stallCheck_->start(std::clamp(TransferStallMs / 4, 50, 5000));
}

void RelayServer::AskAllowedPeers()
{
    // Asked again while an entry is left out, showing what was typed; a cancel keeps the list.
    QString typed = settings.AllowedPeers;
    // Ends with a cancel or with an answer whose entries are all accepted. An empty answer counts
    // as one: it clears the list, and then this computer alone is served.
    for (;;) {
        const std::optional<QString> answer =
            AskInput(loop_.Prompts, QStringLiteral("Relay Server Allowed Peers"), kAllowedPeersPrompt, typed);
        if (!answer)
            return;
        typed = answer->trimmed();
        const RelayAllowList list = ReadRelayAllowList(typed);
        if (list.Refused.isEmpty()) {
            settings.AllowedPeers = typed;
            return;
        }
        ShowPromptMessage(loop_.Prompts,
                          QStringLiteral("Allowed peers left out: ") + list.Refused.join(QStringLiteral(", ")),
                          PromptMessageKind::Warning);
    }
}

// Closes the listener and drops every client at once, bytes still queued for them included. A
// snapshot being made goes on; SnapshotReady later finds none of these sockets and skips them.
void RelayServer::StopListening()
{
    stallCheck_->stop();
    if (server_) {
        server_->close();
        server_.reset();
    }
    // Every client goes too, the first one first.
    while (!connections_.empty()) {
        QTcpSocket* socket = connections_.front()->socket;
        FreeSlot(connections_.front()->tag);
        connections_.erase(connections_.begin());
        // The connection is already erased and the signals are cut before abort, so the
        // disconnected handler does not run for each client and change the caption.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// For a socket that has not become a Connection: there is no slot or list entry to release, unlike
// in CloseConnection.
void RelayServer::Refuse(QTcpSocket* socket, const QString& address, const QString& reason)
{
    loop_.Model().DebugLog.writeLine(QStringLiteral("*** Relay Server refused: ") + address + QStringLiteral(" (") +
                                     reason + QLatin1Char(')'));
    socket->abort();
    socket->deleteLater();
}

void RelayServer::Accept()
{
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket)
            break;
        // The server is the parent of the sockets it hands out and would delete them when it is
        // reset; from here on deleteLater frees them.
        socket->setParent(nullptr);
        const QHostAddress peer = socket->peerAddress();
        const QString address = Plain(peer).toString();
        if (!RelayPeerAllowed(peer, allowed_)) {
            // Once per address and listener: a client that dials again does not flood the list.
            if (!refusedPeers_.contains(address)) {
                refusedPeers_.insert(address);
                // The user is told where the list is set: the program serves no other computer by itself.
                Announce(QStringLiteral("Relay: refused ") + address +
                         QStringLiteral(", not in the allowed peers. List it at File > Relay Server (Allowed Peers), "
                                        "kept as ") +
                         IniKeyPlace(QStringLiteral("RelayServer"), QStringLiteral("AllowedPeers"),
                                     SettingsPath.isEmpty() ? QString() : SettingsFile(QStringLiteral(".ini"))) +
                         QLatin1Char('.'));
            }
            // The debug log gets a line for each refusal, repeated ones included; just the
            // announcement is limited.
            Refuse(socket, address, QStringLiteral("not an allowed peer"));
            continue;
        }
        if (ConnectionCount() >= MaxConnections) {
            Refuse(socket, address,
                   QStringLiteral("over ") + QString::number(MaxConnections) + QStringLiteral(" connections"));
            continue;
        }
        socket->setReadBufferSize(kClientReadBuffer);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->peer = address;
        connection->progress.start();
        // Stays valid when connections_ grows: the vector moves the unique_ptr, not the Connection
        // itself.
        Connection* raw = connection.get();
        connections_.push_back(std::move(connection));
        // The handlers capture the socket and look the connection up at each signal, because the
        // Connection may be gone by the time one arrives.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Connection* c = Find(socket))
                ReadClient(*c);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 bytes) {
            Connection* c = Find(socket);
            if (!c)
                return;
            c->written += bytes;
            c->progress.start();
            if (!c->sending)
                return;
            FeedSnapshot(*c);
            // Handing over the last piece is not enough: the socket's own queue must be empty as
            // well before the transfer counts as done.
            if (c->offset == c->body.size() && socket->bytesToWrite() == 0)
                Sent(*c);
        });
        connect(socket, &QTcpSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
            Connection* c = Find(socket);
            if (c && c->tag > 0 && hooks.statusText)
                hooks.statusText(GetSessionStateText(int(state)));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The leaving connection is still in connections_ here, so it is taken off the count;
            // Forget removes it right after.
            Caption(QStringLiteral("Relay Server (Port ") + QString::number(ListeningPort()) + QStringLiteral(") - ") +
                    QString::number(qMax(0, ConnectionCount() - 1)));
            Forget(socket);
        });
        Caption(QStringLiteral("Relay Server (") + QString::number(ListeningPort()) + QStringLiteral(") - ") +
                QString::number(ConnectionCount()));
        raw->socket->write(kBanner);
    }
}

// Does nothing for a socket that is no longer listed, so a second call from CloseConnection is
// harmless. It can run inside a signal of the same socket, which is why the socket is freed with
// deleteLater and not at once.
void RelayServer::Forget(QTcpSocket* socket)
{
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [socket](const auto& connection) { return connection->socket == socket; });
    if (found == connections_.end())
        return;
    FreeSlot((*found)->tag);
    connections_.erase(found);
    socket->disconnect(this);
    socket->deleteLater();
}

// Ignores the tags -1 and 0, so callers need not check whether the client ever asked for a
// session.
void RelayServer::FreeSlot(int slot)
{
    if (slot > 0 && size_t(slot) < slots_.size())
        slots_[size_t(slot)] = false;
}

// Ends a connection without sending what is queued. The reference is dead after the abort, so
// callers must return or look the client up again.
void RelayServer::CloseConnection(Connection& connection, const QString& reason)
{
    QTcpSocket* socket = connection.socket;
    loop_.Model().DebugLog.writeLine(QStringLiteral("*** Relay Server refused: ") + connection.peer +
                                     QStringLiteral(" (") + reason + QLatin1Char(')'));
    FreeSlot(connection.tag);
    // With the tag at 0 the state changes caused by abort give no status text, and Forget does not
    // free the slot a second time.
    connection.tag = 0;
    socket->abort(); // emits disconnected: the connection is forgotten there
    // Needed when the socket was already unconnected, as abort then emits no disconnected signal.
    Forget(socket);
}

// Joins what arrived to the unfinished line kept from before and goes through the complete lines.
// Nothing but $GETSESSION has an effect; other lines are dropped.
void RelayServer::ReadClient(Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    const QByteArray data = socket->readAll();
    // A control byte ends the connection as it arrives, not when its line ends.
    if (!std::all_of(data.begin(), data.end(), PlainByte)) {
        CloseConnection(connection, QStringLiteral("control byte in a line"));
        return;
    }
    connection.pending += data;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = connection.pending.indexOf('\n', start);
        const QByteArrayView rest = QByteArrayView(connection.pending).sliced(start);
        const QByteArrayView line = end < 0 ? rest : rest.first(end + 1 - start);
        // Measures the unfinished rest too, so pending cannot keep growing while no LF comes.
        if (LineLength(line) > MaxClientLine) {
            CloseConnection(connection, QStringLiteral("line over 4096 bytes"));
            return;
        }
        if (end < 0)
            break;
        start = end + 1;
        // The text may stand anywhere in the line. A client that already has a slot is not served
        // again, so a repeated request is ignored.
        if (line.contains(QByteArrayView("$GETSESSION")) && connection.tag <= 0) {
            if (std::count(slots_.begin(), slots_.end(), true) >= MaxSessionRequests) {
                CloseConnection(connection, QStringLiteral("over ") + QString::number(MaxSessionRequests) +
                                                QStringLiteral(" session requests at once"));
                return;
            }
            Request(connection);
            // The connection may have been removed during the request; the reference and pending
            // would then no longer exist.
            if (!Find(socket))
                return;
        }
    }
    // Removed after the loop, in one go, because start and the line views refer to positions in
    // pending. What stays is the unfinished line.
    connection.pending.remove(0, start);
}

void RelayServer::Request(Connection& connection)
{
    QElapsedTimer stall;
    stall.start();
    connection.requested.start();
    Announce(QStringLiteral("Session requested by: ") + connection.peer + QStringLiteral(" Creating Snapshot ") +
             AnnouncementDateText(Clock()));
    // The lowest free slot from 1; the list grows by one when all are taken.
    size_t slot = 1;
    // With slots 1 and 2 taken and 1 freed again, the next request gets 1; with both taken it gets
    // 3 and the list grows to four entries.
    while (slot < slots_.size() && slots_[slot])
        ++slot;
    if (slot == slots_.size())
        slots_.push_back(false);
    slots_[slot] = true;
    // From here on Relay passes this client over, so no live line can land between the SIZE line
    // and the snapshot's bytes.
    connection.tag = int(slot);
    emit sessionRequested(int(slot));

    // Requests that come while a snapshot is being made share it: one copy of the model and one
    // compression serve them all.
    if (!building_)
        StartSnapshot();
    // Adding the socket after the worker has started is early enough: SnapshotReady comes as a
    // queued call and cannot run before this method has returned to the event loop.
    building_->waiting.emplace_back(connection.socket);
    times_.RequestNs = stall.nsecsElapsed();
}

void RelayServer::StartSnapshot()
{
    building_ = std::make_shared<Snapshot>();
    std::shared_ptr<RaceModel> copy;
    {
        // Held just for the copy, so that input cannot change the model halfway through it;
        // writing and compressing work on the copy without the lock.
        const std::lock_guard lock(loop_.Input().InputLock);
        copy = loop_.Model().StagingCopy();
    }
    ++snapshotsBuilt_;
    // A finished thread must still be joined before worker_ is assigned again, or the program
    // would terminate. The wait is short: building_ is cleared by the last call the previous
    // worker posted.
    if (worker_.joinable())
        worker_.join();
    std::shared_ptr<Snapshot> snapshot = building_;
    worker_ = std::thread([this, copy, snapshot, started = snapshotWorkerStarted]() mutable {
        if (started)
            started();
        QElapsedTimer timing;
        timing.start();
        auto body = std::make_unique<QBuffer>();
        body->open(QIODevice::ReadWrite);
        QString reason;
        if (!WriteSessionSnapshot(*copy, *body, &reason)) {
            snapshot->error = reason;
        } else {
            snapshot->size = body->size();
            snapshot->writeNs = timing.nsecsElapsed();
            body->seek(0);
            QBuffer packed(&snapshot->compressed);
            packed.open(QIODevice::WriteOnly);
            // An exception that left the thread's function would end the program, so it becomes
            // the snapshot's error text, which SnapshotReady tests before it looks at the bytes.
            try {
                CompressStream(*body, packed, SessionFileCompressionLevel);
            } catch (const std::exception& error) {
                snapshot->error = QString::fromLocal8Bit(error.what());
            }
            // The timer runs on from the start of writing, so the writing time is taken off.
            snapshot->compressNs = timing.nsecsElapsed() - snapshot->writeNs;
        }
        // The snapshot body and the copy of the model go here, not on the main thread.
        body.reset();
        copy.reset();
        QMetaObject::invokeMethod(
            this, [this, snapshot] { SnapshotReady(snapshot); }, Qt::QueuedConnection);
    });
}

// Hands the finished snapshot to every client still there, or closes them when it failed. Clearing
// building_ first makes a request that comes from now on start a fresh snapshot.
void RelayServer::SnapshotReady(std::shared_ptr<Snapshot> snapshot)
{
    QElapsedTimer handing;
    handing.start();
    // The worker has posted this as its last step; it is joined before the next snapshot starts.
    if (building_ == snapshot)
        building_.reset();
    times_.WriteNs = snapshot->writeNs;
    times_.CompressNs = snapshot->compressNs;
    times_.Bytes = snapshot->size;
    times_.Compressed = snapshot->compressed.size();
    for (const QPointer<QTcpSocket>& socket : snapshot->waiting) {
        Connection* connection = socket ? Find(socket.data()) : nullptr;
        if (!connection)
            continue; // the client went while the snapshot was made
        if (!snapshot->error.isEmpty()) {
            loop_.Model().DebugLog.writeLine(QStringLiteral("*** Relay Server: no session for ") + connection->peer +
                                             QStringLiteral(": ") + snapshot->error);
            CloseConnection(*connection, QStringLiteral("the session snapshot could not be made"));
            continue;
        }
        SendSnapshot(*connection, *snapshot);
    }
    times_.SendNs = handing.nsecsElapsed();
}

void RelayServer::SendSnapshot(Connection& connection, const Snapshot& snapshot)
{
    const QString seconds = ElapsedSecondsText(connection.requested);
    Announce(QStringLiteral("Session Save: ") + connection.peer + QStringLiteral(" Session Saved (") +
             QString::number(snapshot.size) + QStringLiteral(" bytes @ ") + TimeText() + QStringLiteral(" (") +
             seconds + QLatin1Char(')'));
    Announce(QStringLiteral("Session Save: ") + connection.peer + QStringLiteral(" Session Compressed ") + TimeText() +
             QStringLiteral(" (") + seconds + QLatin1Char(')'));
    QTcpSocket* socket = connection.socket;
    // The length is that of the compressed bytes, which tells the client where the snapshot ends
    // and the closing text begins.
    socket->write("SIZE:" + QByteArray::number(snapshot.compressed.size()) + "\r\n");
    connection.transfer.start();
    // The SIZE line is queued but not yet written to the network, so the byte count announced in
    // Sent includes it.
    connection.writtenAtStart = connection.written;
    connection.sending = true;
    connection.body = snapshot.compressed;
    connection.offset = 0;
    // Sends the first pieces; each bytesWritten signal brings the next ones, so the main thread
    // never waits for the network.
    FeedSnapshot(connection);
    Announce(QStringLiteral("Session requested by: ") + connection.peer + QStringLiteral(" Sending ") +
             QString::number(snapshot.compressed.size()) + QStringLiteral(" bytes @ ") + TimeText());
}

void RelayServer::FeedSnapshot(Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    while (connection.offset < connection.body.size() && socket->bytesToWrite() < kSendAhead) {
        // The last piece is what remains: a body of 600 KiB goes out as 256, 256 and 88.
        const qsizetype piece = std::min(kSendPiece, connection.body.size() - connection.offset);
        if (socket->write(connection.body.constData() + connection.offset, piece) != piece)
            return; // the socket failed: its state change ends the connection
        connection.offset += piece;
    }
}

void RelayServer::Sent(Connection& connection)
{
    // Cleared before the closing text is written: its own bytesWritten signal would otherwise find
    // the body used up and the queue empty, and call Sent again.
    connection.sending = false;
    connection.body = QByteArray();
    QTcpSocket* socket = connection.socket;
    socket->write(kComplete);
    const int slot = connection.tag;
    FreeSlot(slot);
    Announce(QStringLiteral("Session Sent to: ") + connection.peer + QStringLiteral(" (") +
             QString::number(connection.written - connection.writtenAtStart) + QStringLiteral(" bytes in ") +
             ElapsedSecondsText(connection.transfer) + QStringLiteral(" s) @ ") + TimeText());
    emit sessionSent(slot);
    // The queued bytes go out before the connection closes.
    socket->disconnectFromHost();
}

void RelayServer::CloseStalled()
{
    // A connection with bytes waiting that the network took none of for TransferStallMs: its client
    // stopped reading (or is gone without a word), and what waits for it is let go.
    std::vector<QTcpSocket*> stalled;
    for (const auto& connection : connections_) {
        // An idle client has nothing to take, so its clock is started anew at each check; the
        // stall time then counts from about when bytes began to wait.
        if (connection->socket->bytesToWrite() == 0)
            connection->progress.start();
        else if (connection->progress.hasExpired(TransferStallMs))
            stalled.push_back(connection->socket);
    }
    // Closed in a second loop, since CloseConnection erases from connections_ and would break the
    // iteration above.
    for (QTcpSocket* socket : stalled) {
        if (Connection* connection = Find(socket))
            CloseConnection(*connection, QStringLiteral("no progress for ") +
                                             QString::number(double(TransferStallMs) / 1000.0) + QStringLiteral(" s"));
    }
}

// Copies the bytes because the view need not outlive the call, and queues the work so that Relay
// runs on this object's thread, in the order of the calls.
void RelayServer::ReceivedLines(QByteArrayView lines)
{
    QByteArray copy(lines.data(), lines.size());
    QMetaObject::invokeMethod(
        this, [this, copy] { Relay(copy); }, Qt::QueuedConnection);
}

// Passes a replayed block on without the program's own lines; a last line without LF is kept as it
// is. Relay is called directly here, so this must run on this object's thread.
void RelayServer::ReplayedLines(QByteArrayView lines)
{
    QByteArray kept;
    kept.reserve(lines.size());
    qsizetype start = 0;
    while (start < lines.size()) {
        qsizetype end = lines.indexOf('\n', start);
        end = end < 0 ? lines.size() : end + 1;
        const QByteArrayView line = lines.sliced(start, end - start);
        if (!ProgramLine(line))
            kept.append(line);
        start = end;
    }
    Relay(kept);
}

void RelayServer::Relay(const QByteArray& lines)
{
    // Lines that come while nobody is connected are dropped, not kept: a client gets the feed from
    // the moment it connects.
    if (lines.isEmpty() || connections_.empty() || !IsListening() || !(hooks.isChecked && hooks.isChecked()))
        return;
    std::vector<QTcpSocket*> tooSlow;
    for (const auto& connection : connections_) {
        if (connection->tag > 0 || connection->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (connection->socket->write(lines) < 0)
            continue; // this connection misses the line; the others still get it
        // write just queues, so a client that reads too slowly shows in the bytes waiting. It is
        // noted here and closed after the loop, because closing changes connections_.
        if (connection->socket->bytesToWrite() > MaxUnsentBytes)
            tooSlow.push_back(connection->socket);
    }
    for (QTcpSocket* socket : tooSlow) {
        if (Connection* connection = Find(socket))
            CloseConnection(*connection, QStringLiteral("over 16 MiB unsent"));
    }
}
