/*
 * Packs a log into a zip and, when a host is set, sends it by FTP on a worker thread. Upload
 * queues a job, Run takes the jobs one by one, and Work writes the zip, hands it to SendFileByFtp
 * and reports the outcome. Texts and signals go back through queued calls, so they are emitted in
 * the thread of the LogUploader object. mutex_ guards the queue and the two state flags, while
 * cancel_ is read without it from the transfer's progress callback.
 */
#include "feed/exchange/logupload.h"

#include "feed/exchange/sessionfilecommands.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/zipwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

const QString kFtpSection = QStringLiteral("FTP");

// libcurl's global setup belongs to the whole process; call_once keeps it to one run even when
// several threads send at the same time.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets a unique_ptr own the handle, so every return of SendFileByFtp cleans it up.
struct CurlCloser
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* user)
{
    auto* file = static_cast<QFile*>(user);
    const qint64 read = file->read(buffer, qint64(size * count));
    // Zero tells libcurl that the file is at its end. A read error must abort instead, or it would
    // look like that end.
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

int CancelProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. Without a flag the
    // transfer cannot be cancelled.
    return cancel && cancel->load() ? 1 : 0;
}

// The URL of a file on the server: "ftp://" + host (with its port) + "/" + the remote path, each
// part of the path percent-encoded. None when the host is no plain host name or address.
std::optional<QByteArray> FtpUrl(const QString& hostName, const QString& remoteFile)
{
    QUrl server;
    server.setScheme(QStringLiteral("ftp"));
    server.setAuthority(hostName.trimmed(), QUrl::StrictMode);
    // The authority may carry a port, as in "host:2121", but a name with an account in front,
    // "user@host", is refused.
    if (!server.isValid() || server.host().isEmpty() || !server.userInfo().isEmpty())
        return std::nullopt;
    QByteArray url = "ftp://" + server.authority(QUrl::FullyEncoded).toUtf8();
    // Empty parts are skipped, so "/logs//a b.zip" becomes "/logs/a%20b.zip".
    for (const QString& part : remoteFile.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += '/' + QUrl::toPercentEncoding(part);
    return url;
}

// Tells failures to reach or enter the server, a refused login included, from those during the
// transfer. SendFileByFtp does not try again after one of these.
bool NoConnection(CURLcode code, CURL* handle)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return true;
    // This code covers both a connect and a transfer that took too long; a connect time of 0 means
    // that no connection came about.
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
        return connected == 0;
    }
    default:
        return false;
    }
}

} // namespace

QString UploadSettingsFile()
{
    // The file belonging to the current settings goes first, but only when it exists; otherwise
    // the common one in the data folder is named, whether it exists or not.
    const QString beside = SettingsFile(QStringLiteral("_logging.config"));
    if (!SettingsPath.isEmpty() && QFileInfo::exists(beside))
        return beside;
    return DataFolder + QStringLiteral("logging.config");
}

std::optional<UploadSettings> ReadUploadSettings(const QString& file)
{
    return ReadUploadSettings(file, kFtpSection);
}

std::optional<UploadSettings> ReadUploadSettings(const QString& file, const QString& section)
{
    // Only a missing file gives no settings. Missing keys fall back to empty texts and passive
    // mode, and an empty HostName later means that nothing is sent.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    const IniFile ini(file);
    UploadSettings settings;
    settings.HostName = ini.ReadString(section, QStringLiteral("HostName"), QString());
    settings.UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
    settings.Password = ini.ReadString(section, QStringLiteral("Password"), QString());
    settings.Passive = ini.ReadBool(section, QStringLiteral("Passive"), true);
    settings.HostDirName = ini.ReadString(section, QStringLiteral("HostDirName"), QString());
    return settings;
}

QString LogZipFileName(const QString& logPath)
{
    // "race.LOG" becomes "race.zip", while "race.txt" keeps its extension and becomes
    // "race.txt.zip".
    if (logPath.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
        return logPath.left(logPath.size() - 4) + QStringLiteral(".zip");
    return logPath + QStringLiteral(".zip");
}

bool WriteLogZip(const QString& zipPath, const QString& logPath, qint64 logBytes, const QString& csvPath,
                 QString* error)
{
    ZipWriter zip;
    // The chain stops at the first step that fails, so Commit is reached only when all the files
    // were added.
    const bool written = zip.Open(zipPath) && zip.AddFile(QFileInfo(logPath).fileName(), logPath, logBytes) &&
                         (csvPath.isEmpty() || zip.AddFile(QFileInfo(csvPath).fileName(), csvPath)) && zip.Commit();
    if (!written && error)
        *error = zip.Error();
    return written;
}

QString WithoutAccount(const QString& text, const UploadSettings& settings)
{
    QString result = text;
    // The password goes first because it may contain the user name: with "log" and "log12" the
    // other order would leave "***12". Empty values are skipped, as an empty search text matches
    // at every position.
    for (const QString& secret : {settings.Password, settings.UserName}) {
        if (!secret.isEmpty())
            result.replace(secret, QStringLiteral("***"));
    }
    return result;
}

FtpResult SendFileByFtp(const UploadSettings& settings, const QString& localFile, const QString& remoteFile,
                        const std::atomic<bool>* cancel)
{
    FtpResult result;
    const std::optional<QByteArray> url = FtpUrl(settings.HostName, remoteFile);
    if (!url) {
        result.Outcome = FtpOutcome::NoConnection;
        result.Error = QStringLiteral("not a host name");
        return result;
    }
    InitCurlOnce();
    std::unique_ptr<CURL, CurlCloser> handle(curl_easy_init());
    if (!handle) {
        result.Error = QStringLiteral("libcurl could not start");
        return result;
    }
    CURL* h = handle.get();
    const QByteArray user = settings.UserName.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url->constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Limits on connecting, on the server's answers and on a stall (under 1 byte per second for 60
    // s). There is no limit on the total time, so a large log may take long on a slow line.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    // Passive is libcurl's default. "-" asks for active mode with the local address chosen by
    // libcurl.
    if (!settings.Passive)
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromFile);
    // libcurl calls the progress function only when this is 0, so cancelling depends on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CancelProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));

    // Each attempt opens the file anew, so the second one sends it from its first byte. The read
    // pointer refers to this round's QFile and has to be set again each time.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QFile file(localFile);
        if (!file.open(QIODevice::ReadOnly)) {
            result.Outcome = FtpOutcome::NotSent;
            result.Error = localFile + QStringLiteral(": ") + file.errorString();
            return result;
        }
        curl_easy_setopt(h, CURLOPT_READDATA, &file);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        // Emptied so that a message of the first attempt is not shown for the second. When libcurl
        // leaves it empty, the general text for the code is used.
        errorText[0] = '\0';
        const CURLcode code = curl_easy_perform(h);
        if (code == CURLE_OK) {
            result.Outcome = attempt == 1 ? FtpOutcome::Sent : FtpOutcome::SentOnRetry;
            result.Error.clear();
            return result;
        }
        const QString text = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        result.Error = WithoutAccount(text, settings);
        // Only the first attempt can end as NoConnection. If the second fails, for whatever
        // reason, the outcome is NotSent.
        if (attempt == 1 && NoConnection(code, h)) {
            result.Outcome = FtpOutcome::NoConnection;
            return result;
        }
        // A cancelled transfer is not tried again.
        if (code == CURLE_ABORTED_BY_CALLBACK)
            break;
    }
    result.Outcome = FtpOutcome::NotSent;
    return result;
}

LogUploader::LogUploader(QObject* parent) : QObject(parent)
{
    worker_ = std::thread([this] { Run(); });
}

LogUploader::~LogUploader()
{
    {
        // Jobs still waiting are dropped. The flag is set under the lock, so the worker cannot
        // miss it between testing its condition and going to sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    // Stops a transfer that is running, so that join() does not have to wait for its end.
    cancel_ = true;
    wake_.notify_all();
    worker_.join();
}

void LogUploader::Upload(const Job& job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    wake_.notify_all();
}

bool LogUploader::Idle() const
{
    const std::lock_guard lock(mutex_);
    // A job leaves the queue before it is worked on, so an empty queue alone does not mean idle.
    return jobs_.empty() && !busy_;
}

void LogUploader::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested again after each wake-up, and stopping goes before any job left.
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        const Job job = jobs_.front();
        jobs_.pop_front();
        busy_ = true;
        // Released for the whole job, so Upload and Idle do not have to wait for a transfer.
        lock.unlock();
        Work(job);
        lock.lock();
        busy_ = false;
        // Queued after the texts the job posted, so those arrive first. busy_ is already false, so
        // a slot sees Idle() as true unless more jobs wait.
        QMetaObject::invokeMethod(
            this, [this] { emit jobFinished(); }, Qt::QueuedConnection);
    }
}

void LogUploader::Post(const QString& text, bool announce)
{
    // The text is captured by value because Work has moved on by the time the call runs.
    QMetaObject::invokeMethod(
        this,
        [this, text, announce] {
            if (announce)
                emit announcement(text);
            else
                emit debugLine(text);
        },
        Qt::QueuedConnection);
}

void LogUploader::Work(const Job& job)
{
    const bool request = job.From == Origin::Request;
    const QString zip = LogZipFileName(job.LogPath);
    const QString host = job.Settings.HostName;
    // Clock is called on the worker thread, so a replacement must be able to run there.
    auto now = [this] { return QStringLiteral(" @ ") + AnnouncementDateText(Clock()); };

    QString error;
    if (!WriteLogZip(zip, job.LogPath, job.LogBytes, job.CsvPath, &error)) {
        Post(QStringLiteral("*** Log zip not written: ") + error, false);
        // Without a host nobody expects an upload, so only the debug line tells of the failed zip.
        if (!host.isEmpty())
            Post(QStringLiteral("File ") + zip + QStringLiteral(" NOT Sent.") + (request ? now() : QString()), true);
        return;
    }
    if (host.isEmpty())
        return;

    // "logs" and "race.zip" give "logs/race.zip". An empty directory gives "/race.zip", whose
    // leading slash FtpUrl skips.
    const QString remote = job.Settings.HostDirName + QLatin1Char('/') + QFileInfo(zip).fileName();
    const FtpResult sent = SendFileByFtp(job.Settings, zip, remote, &cancel_);
    // Empty after success, also on the second attempt, so only a failed upload leaves this line.
    if (!sent.Error.isEmpty())
        Post(QStringLiteral("*** Upload of ") + zip + QStringLiteral(" to ") + host + QStringLiteral(": ") + sent.Error,
             false);
    switch (sent.Outcome) {
    case FtpOutcome::Sent:
        Post(QStringLiteral("File ") + zip + QStringLiteral(" Sent to ") + host + QLatin1Char(':') + remote + now(),
             true);
        break;
    case FtpOutcome::SentOnRetry:
        Post(QStringLiteral("File ") + zip + QStringLiteral(" Sent to ") + host + QLatin1Char('/') + remote +
                 QStringLiteral(" on 2nd attempt.") + now(),
             true);
        break;
    case FtpOutcome::NotSent:
        Post(QStringLiteral("File ") + zip + QStringLiteral(" NOT Sent.") + (request ? now() : QString()), true);
        break;
    case FtpOutcome::NoConnection:
        // An upload the user asked for gets this extra line, and the time on the line after it.
        if (request)
            Post(QStringLiteral("Could not connect to ") + host, true);
        Post(QStringLiteral("File ") + zip + QStringLiteral(" NOT Sent. Could not connect to server: ") + host +
                 (request ? now() : QString()),
             true);
        break;
    }
}
