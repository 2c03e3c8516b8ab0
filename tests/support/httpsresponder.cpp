/*
 * Makes a throwaway key and certificate with the openssl program, listens with them on the
 * loopback address and answers requests from a table of paths. The constructor does all the setup
 * and stops at the first failure, leaving the reason in error_. After that everything is driven by
 * signals: Accept attaches a reader to each connection, which collects the request, records its
 * path, writes one response and closes.
 */
#include "support/httpsresponder.h"

#include <QFile>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        // Clients act on the status number, so any other code can do with a placeholder phrase.
        return "Status";
    }
}

} // namespace

HttpsResponder::HttpsResponder()
{
    // Lives only as long as the constructor: key and certificate are read into memory below, and
    // the files go when it returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // With -nodes the key is written unencrypted, so it can be read without a passphrase. The
    // address is also given as a subject alternative name, where clients look when they match the
    // host.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A program that cannot be started fails here too. It leaves no error output, so the process's
    // own error text is added to the message.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError()) +
                 openssl.errorString();
        return;
    }
    QFile cert(certFile), key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read the made certificate");
        return;
    }
    certificate_ = QSslCertificate(cert.readAll(), QSsl::Pem);
    key_ = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    if (certificate_.isNull() || key_.isNull()) {
        error_ = QStringLiteral("the made certificate cannot be read");
        return;
    }

    // Stays null after any failure above, which is why IsListening and Port test it.
    server_ = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(key_);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(config);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsResponder::Accept);
    connect(server_, &QSslServer::handshakeInterruptedOnError, this,
            [this](QSslSocket*, const QSslError&) { ++failedHandshakes_; });
    connect(server_, &QSslServer::errorOccurred, this,
            [this](QSslSocket*, QAbstractSocket::SocketError) { ++failedHandshakes_; });
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide; Port() gives the number chosen.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        error_ = QStringLiteral("cannot listen: ") + server_->errorString();
}

HttpsResponder::~HttpsResponder() = default;

bool HttpsResponder::IsListening() const
{
    return server_ && server_->isListening() && error_.isEmpty();
}

quint16 HttpsResponder::Port() const
{
    return server_ ? server_->serverPort() : 0;
}

QString HttpsResponder::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(Port());
}

void HttpsResponder::Accept()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (server_->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (!socket)
            continue;
        // One buffer per connection, kept alive by the lambda, because a request may arrive in
        // several pieces.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            // Nothing is answered until the blank line that ends the headers has arrived.
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /a?x=1 HTTP/1.1" gives "/a?x=1" as its second word; a line without a second
            // word gives an empty path.
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            const QByteArray path = words.value(1);
            requests_.append(path);
            // A path served without its query answers every query of it.
            const qsizetype query = path.indexOf('?');
            const QByteArray bare = query < 0 ? path : path.left(query);
            // The exact path wins over the one without its query: "/a?x=1" is looked up first,
            // then "/a", then the 404 is used.
            const Answer answer = answers_.value(path, answers_.value(bare, Answer{404, "not here", {}}));
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + ReasonPhrase(answer.Status) +
                                  "\r\nContent-Length: " + QByteArray::number(answer.Body.size()) +
                                  "\r\nConnection: close\r\n";
            for (const auto& header : answer.Headers)
                response += header.first + ": " + header.second + "\r\n";
            response += "\r\n" + answer.Body;
            socket->write(response);
            // The socket closes only after the response written above has been sent.
            socket->disconnectFromHost();
            request->clear();
        });
    }
}
