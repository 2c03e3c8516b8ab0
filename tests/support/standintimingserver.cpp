/*
 * Serves given bytes over loopback TCP from a separate thread. StandInTimingServer hands each
 * command to StandInServerCore as a blocking queued call, so the Qt sockets are used on that
 * thread only and a command has run when the call returns. The port and the counters are atomics
 * written there and read by the caller. Plain system sockets provide the ports that refuse or
 * hang.
 */
#include "support/standintimingserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The listener and its clients, living on the server's thread.
class StandInServerCore : public QObject
{
public:
    explicit StandInServerCore(StandInTimingServer& owner) : owner_(owner) {}

    quint16 Listen()
    {
        // Created here and not in the constructor, which runs on the caller's thread; Listen()
        // runs on the server's thread, where the listener then belongs.
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, &StandInServerCore::Accept);
        return server_->serverPort();
    }

    void SetGreeting(const QByteArray& bytes) { greeting_ = bytes; }

    void Send(const QByteArray& bytes)
    {
        for (QTcpSocket* client : clients_)
            if (client) {
                client->write(bytes);
                client->flush();
            }
    }

    void DropClients()
    {
        // The list is emptied before the sockets close, so their disconnected handlers find
        // nothing to remove and cannot take connected_ below the 0 set at the end.
        const QList<QPointer<QTcpSocket>> clients = clients_;
        clients_.clear();
        for (QTcpSocket* client : clients)
            if (client) {
                client->disconnectFromHost();
                client->deleteLater();
            }
        owner_.connected_ = 0;
    }

    void StopListening()
    {
        // Read before close(), after which serverPort() is 0. A second call, as from the
        // destructor after an explicit stop, therefore passes 0 and KeepPort does nothing.
        const quint16 port = server_->serverPort();
        server_->close();
        owner_.KeepPort(port);
        DropClients();
    }

private:
    void Accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* client = server_->nextPendingConnection()) {
            ++owner_.accepted_;
            ++owner_.connected_;
            clients_.append(client);
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                if (clients_.removeAll(client) > 0)
                    --owner_.connected_;
                client->deleteLater();
            });
            if (!greeting_.isEmpty()) {
                client->write(greeting_);
                client->flush();
            }
        }
    }

    StandInTimingServer& owner_;
    QTcpServer* server_ = nullptr;
    QList<QPointer<QTcpSocket>> clients_;
    QByteArray greeting_;
};

StandInTimingServer::StandInTimingServer() : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("StandInTimingServer"));
    core_ = new StandInServerCore(*this);
    core_->moveToThread(thread_.get());
    // core_ has no parent, since an object with one cannot be moved to another thread; the end of
    // the thread deletes it, and its listener with it.
    QObject::connect(thread_.get(), &QThread::finished, core_, &QObject::deleteLater);
    thread_->start();
    // Waits for Listen(), so Port() is settled when the constructor returns. Such a call made from
    // the server's own thread would deadlock.
    QMetaObject::invokeMethod(
        core_, [this] { port_ = core_->Listen(); }, Qt::BlockingQueuedConnection);
}

StandInTimingServer::~StandInTimingServer()
{
    // Must come before quit(): with the event loop gone, nothing would answer the call and it
    // would block forever.
    QMetaObject::invokeMethod(
        core_, [this] { core_->StopListening(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    // keptPort_ is written on the server's thread, so it is read only after wait().
    if (keptPort_ >= 0)
        ::close(keptPort_);
}

void StandInTimingServer::SetGreeting(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(
        core_, [this, bytes] { core_->SetGreeting(bytes); }, Qt::BlockingQueuedConnection);
}

void StandInTimingServer::Send(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(
        core_, [this, bytes] { core_->Send(bytes); }, Qt::BlockingQueuedConnection);
}

void StandInTimingServer::DropClients()
{
    QMetaObject::invokeMethod(
        core_, [this] { core_->DropClients(); }, Qt::BlockingQueuedConnection);
}

void StandInTimingServer::StopListening()
{
    QMetaObject::invokeMethod(
        core_, [this] { core_->StopListening(); }, Qt::BlockingQueuedConnection);
}

namespace {

// A TCP socket bound to 127.0.0.1:`port` (0: one the system chooses) that does not listen, or -1.
// `shared` binds beside the closed listener's connections that still hold the port.
int BoundLoopbackSocket(quint16 port, bool shared)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;
    const int on = 1;
    if (shared)
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

quint16 BoundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

void StandInTimingServer::KeepPort(quint16 port)
{
    if (keptPort_ < 0 && port != 0)
        keptPort_ = BoundLoopbackSocket(port, true);
}

// socket_ is declared before port_ and so is initialised first; a failed bind gives -1, which
// BoundPort turns into port 0.
RefusingPort::RefusingPort() : socket_(BoundLoopbackSocket(0, false)), port_(BoundPort(socket_)) {}

RefusingPort::~RefusingPort()
{
    if (socket_ >= 0)
        ::close(socket_);
}

HangingTimingServer::HangingTimingServer()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose; getsockname then writes the chosen port into
    // address, which the filler dials.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // A queue of one waiting connection, taken by the filler: later handshakes go unanswered.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (filler_ < 0)
        return;
    ::fcntl(filler_, F_SETFL, O_NONBLOCK);
    ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The connect does not block, so poll waits up to two seconds for it to finish. port_ is set
    // only after that, and an earlier return leaves it 0.
    pollfd wait{filler_, POLLOUT, 0};
    if (::poll(&wait, 1, 2000) == 1)
        port_ = ntohs(address.sin_port);
}

HangingTimingServer::~HangingTimingServer()
{
    if (filler_ >= 0)
        ::close(filler_);
    if (listener_ >= 0)
        ::close(listener_);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        // Returns at once when no events are pending, so the short sleep below keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
