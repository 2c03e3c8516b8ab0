#pragma once

// A small HTTPS server on 127.0.0.1 for tests of the program's downloads: a QSslServer with a
// certificate made for this run (by the openssl program), answering each request from a table of
// paths with a status, headers and a body, then closing the connection. Only a client that adds
// Certificate() to its trusted authorities accepts it. It runs on the thread that made it: the
// test waits for results by running that thread's events (WaitUntil, standintimingserver.h).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

class QSslServer;

class HttpsResponder : public QObject
{
public:
    HttpsResponder();
    ~HttpsResponder() override;

    // False when the certificate could not be made or the server does not listen (Error() says why).
    bool IsListening() const;
    QString Error() const { return error_; }
    quint16 Port() const;
    // "https://127.0.0.1:<port>"
    QString BaseUrl() const;
    QSslCertificate Certificate() const { return certificate_; }

    struct Answer
    {
        int Status = 200;
        QByteArray Body;
        QList<QPair<QByteArray, QByteArray>> Headers;
    };
    // The answer to a request of `path` (as sent, percent-encoded; a path served without a query
    // also answers the requests of it with any query); unknown paths get 404.
    void Serve(const QByteArray& path, const Answer& answer) { answers_.insert(path, answer); }
    void Serve(const QByteArray& path, const QByteArray& body) { answers_.insert(path, Answer{200, body, {}}); }
    // A redirect to `location`.
    void Redirect(const QByteArray& path, const QByteArray& location)
    {
        answers_.insert(path, Answer{302, QByteArray(), {{"Location", location}}});
    }

    // The paths requested, in order of arrival.
    const QList<QByteArray>& Requests() const { return requests_; }
    // Connections whose TLS handshake failed (a client that did not trust the certificate).
    int FailedHandshakes() const { return failedHandshakes_; }

private:
    void Accept();

    QSslServer* server_ = nullptr;
    QSslCertificate certificate_;
    QSslKey key_;
    QString error_;
    QHash<QByteArray, Answer> answers_;
    QList<QByteArray> requests_;
    int failedHandshakes_ = 0;
};
