/*
 * Fetches an address into a file through Qt's asynchronous network classes. Download checks the
 * address, opens the file, starts the request and returns; the reply's signals do the rest.
 * Redirects are checked one by one, blocks are written as they arrive, and the finished handler
 * settles the result and calls `done`. The handlers share one Transfer, in which the first failure
 * found by the program's own checks is kept until the reply ends.
 */
#include "shared/httpsdownloader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace {

// The state of one download. The handlers hold it by shared pointer, so it outlives the call to
// Download and goes when the last of them is released.
struct Transfer
{
    std::unique_ptr<QFile> File;
    HttpsDownloader::Result Result;
    HttpsDownloader::Done Done;
    QString Failure; // set by our own checks before the reply ends
    int Redirects = 0;
};

} // namespace

HttpsDownloader::HttpsDownloader(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpsDownloader::~HttpsDownloader() = default;

void HttpsDownloader::AddTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    trusted_ += certificates;
}

QString HttpsDownloader::RefusalReason(const QUrl& url)
{
    if (!url.isValid())
        return QStringLiteral("not a valid address");
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("only https addresses are fetched");
    if (url.host().isEmpty())
        return QStringLiteral("the address names no host");
    return QString();
}

void HttpsDownloader::Download(const QUrl& url, const QString& file, Done done, Progress progress)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->Done = std::move(done);
    transfer->Result.FinalUrl = url;
    auto finish = [transfer] {
        if (transfer->File)
            transfer->File->close();
        if (transfer->Done)
            transfer->Done(transfer->Result);
    };

    const QString refusal = RefusalReason(url);
    if (!refusal.isEmpty()) {
        transfer->Result.Error = refusal;
        // Answered from the event loop, so that `done` does not run inside Download even when no
        // request is made. With `this` as context the call is dropped if the downloader is
        // destroyed first.
        QTimer::singleShot(0, this, finish);
        return;
    }
    transfer->File = std::make_unique<QFile>(file);
    if (!transfer->File->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        transfer->Result.Error =
            QStringLiteral("cannot write ") + file + QStringLiteral(": ") + transfer->File->errorString();
        // The error text was taken above; without a file, `finish` has nothing to close.
        transfer->File.reset();
        QTimer::singleShot(0, this, finish);
        return;
    }

    QNetworkRequest request(url);
    // With this policy Qt waits at each redirect until redirectAllowed is emitted, which lets the
    // handler below check the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(TimeoutMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!trusted_.isEmpty())
        ssl.addCaCertificates(trusted_);
    request.setSslConfiguration(ssl);

    QNetworkReply* reply = manager_->get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply, transfer](const QUrl& target) {
        const QString reason = RefusalReason(target);
        if (!reason.isEmpty()) {
            // Failure is set before abort(), because aborting ends the reply and the finished
            // handler must already find the real reason, not just a cancelled request.
            transfer->Failure =
                QStringLiteral("redirect to ") + target.toString() + QStringLiteral(" refused: ") + reason;
            reply->abort();
            return;
        }
        // Noted only once the target has passed, so a refused redirect leaves the last accepted
        // address in the result.
        transfer->Result.FinalUrl = target;
        emit reply->redirectAllowed();
    });
    // A copy: changing MaxBytes later does not touch a transfer that is already running.
    const int64_t maxBytes = MaxBytes;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes, progress] {
        if (!transfer->Failure.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        transfer->Result.Bytes += chunk.size();
        // Tested before writing: the block that passes the limit is counted in Bytes but does not
        // reach the file.
        if (transfer->Result.Bytes > maxBytes) {
            transfer->Failure = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
            reply->abort();
            return;
        }
        if (transfer->File->write(chunk) != chunk.size()) {
            transfer->Failure = QStringLiteral("cannot write ") + transfer->File->fileName() + QStringLiteral(": ") +
                                transfer->File->errorString();
            reply->abort();
            return;
        }
        if (progress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress(transfer->Result.Bytes, length.isValid() ? length.toLongLong() : 0);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, transfer, finish] {
        // The reply is still sending this signal, so it may not be deleted directly here.
        reply->deleteLater();
        HttpsDownloader::Result& result = transfer->Result;
        // Without an answer the attribute is not set and toInt() gives 0.
        result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Takes what is left in the reply since the last readyRead. After a failure the file gets
        // nothing more.
        if (transfer->Failure.isEmpty() && reply->error() == QNetworkReply::NoError) {
            const QByteArray rest = reply->readAll();
            result.Bytes += rest.size();
            if (transfer->File->write(rest) != rest.size())
                transfer->Failure = QStringLiteral("cannot write ") + transfer->File->fileName();
        }
        // The program's own reason comes first, since an abort also leaves a network error on the
        // reply; the HTTP status counts only when neither is there.
        if (!transfer->Failure.isEmpty())
            result.Error = transfer->Failure;
        else if (reply->error() != QNetworkReply::NoError)
            result.Error = reply->errorString();
        else if (result.Status < 200 || result.Status > 299)
            result.Error = QStringLiteral("HTTP status %1").arg(result.Status);
        // QFile buffers its writes, so a full disk may show only here. This must come before Ok is
        // set and `finish` closes the file.
        if (!transfer->File->flush() && result.Error.isEmpty())
            result.Error = QStringLiteral("cannot write ") + transfer->File->fileName();
        result.Ok = result.Error.isEmpty();
        finish();
    });
}
