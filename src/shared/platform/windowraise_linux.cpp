/*
 * Finds the running instance through a local socket whose path both sides compute alike.
 * BringWindowToFront connects, writes one line, "RAISE " plus the class name, and gets no answer
 * back; Listen sets up the server and hands the name in each such line to the stored callback.
 * Requests arrive through Qt signals, so the listener's thread needs a running event loop.
 */
#include "shared/platform/windowraise.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "shared/apppaths.h"

namespace {

// Limits each blocking wait separately: one BringWindowToFront call has up to three, so it can
// take about 6 s.
constexpr int kConnectWaitMs = 2000;
constexpr qint64 kMaxRequest = 1024;
const QByteArray kRaiseCommand("RAISE ");

} // namespace

QString WindowRaiseServerName()
{
    // Hashing turns any title, even one with a slash, into 16 hex digits that are valid in a file
    // name.
    const QByteArray hash = QCryptographicHash::hash(ApplicationTitle.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString name = QStringLiteral("corvalo-raise-%1").arg(QString::fromLatin1(hash.left(16)));
    // The user's runtime folder is private to the user; without one the socket goes to the
    // temporary folder under a name that holds the user id.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + name;
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-%1").arg(::getuid());
}

bool BringWindowToFront(const QString& windowClassName)
{
    QLocalSocket socket;
    socket.connectToServer(WindowRaiseServerName());
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(kRaiseCommand + windowClassName.toUtf8() + '\n');
    const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectWaitMs);
    return sent;
}

struct WindowRaiseListener::Private
{
    QLocalServer server;
    Callback callback;
};

WindowRaiseListener::WindowRaiseListener() : d_(std::make_unique<Private>()) {}

WindowRaiseListener::~WindowRaiseListener() = default;

bool WindowRaiseListener::IsListening() const
{
    return d_->server.isListening();
}

bool WindowRaiseListener::Listen(Callback callback)
{
    d_->callback = std::move(callback);
    const QString name = WindowRaiseServerName();
    // A socket that answers belongs to a running instance; one that does not was left behind.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectWaitMs))
        return false;
    // This must come after the probe: it deletes the socket file, and a live instance could then
    // no longer be reached.
    QLocalServer::removeServer(name);
    if (!d_->server.listen(name))
        return false;
    QObject::connect(&d_->server, &QLocalServer::newConnection, &d_->server, [this] {
        while (QLocalSocket* socket = d_->server.nextPendingConnection()) {
            auto readRequests = [this, socket] {
                while (socket->canReadLine()) {
                    // Trimming takes off the line end, and also the blank of a request without a
                    // name: the "RAISE" that is left fails the prefix test and is ignored.
                    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
                    if (line.startsWith(kRaiseCommand) && d_->callback)
                        d_->callback(QString::fromUtf8(line.mid(kRaiseCommand.size())));
                }
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort(); // no request is that long
            };
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, readRequests);
            // Bytes that came before readyRead was connected may raise no further signal, so they
            // are read here.
            readRequests();
        }
    });
    return true;
}
