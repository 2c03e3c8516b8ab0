#pragma once

// Downloads over HTTPS for the program's own fetches (entry lists, the program update): one
// QNetworkAccessManager per instance, one request at a time or several, each written into a file
// as it arrives and answered once on the instance's thread.
//
// Only https addresses are fetched: any other address is refused before a connection is made. The
// server's certificate is checked against the system's certificate authorities (plus those added
// to this instance alone); a failed check fails the download. A redirect is followed only to
// another https address, at most MaxRedirects times. A transfer that stalls for TimeoutMs or grows
// past MaxBytes is cut off.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;

class HttpsDownloader : public QObject
{
    Q_OBJECT

public:
    explicit HttpsDownloader(QObject* parent = nullptr);
    ~HttpsDownloader() override;

    struct Result
    {
        bool Ok = false;
        QString Error;  // why it failed (empty on success)
        int Status = 0; // the HTTP status of the last answer, 0 when none came
        QUrl FinalUrl;  // the address the body came from (after redirects)
        int64_t Bytes = 0;
    };
    using Done = std::function<void(const Result&)>;
    // Bytes received so far and the announced length of the body (0 or less: not announced).
    using Progress = std::function<void(int64_t received, int64_t total)>;

    // Certificate authorities trusted by this instance besides the system's (a test server's).
    void AddTrustedCertificates(const QList<QSslCertificate>& certificates);

    // Fetches `url` into `file` (created or emptied). `done` runs once, after this call returns,
    // on this object's thread; the file is closed by then and holds what arrived (a failed download
    // may have left part of a body: the caller drops the file).
    // `progress`, when set, runs on this object's thread after each block of the body arrives.
    void Download(const QUrl& url, const QString& file, Done done, Progress progress = {});

    // Why `url` is not fetched at all (empty: it may be): not https, or no host.
    static QString RefusalReason(const QUrl& url);

    int TimeoutMs = 30000;
    int MaxRedirects = 5;
    int64_t MaxBytes = int64_t(64) << 20;

private:
    QNetworkAccessManager* manager_;
    QList<QSslCertificate> trusted_;
};
