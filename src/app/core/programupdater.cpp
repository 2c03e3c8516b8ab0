/*
 * Asks an update server for the offered version, downloads the update and decides whether it may
 * be installed. CheckUpdate fetches a small ini file, from which ReadVersionFile sets the offered
 * version, address and digest; DownloadUpdate works from those fields, so a check has to come
 * first. FinishDownload gives the arrived file its final name and enables the install when its
 * digest matches. Both requests share busy_, so one runs at a time, and both report their end
 * through a callback that is also called when they stop early.
 */
#include "app/core/programupdater.h"

#include "app/core/programsettingsstore.h"
#include "shared/apppaths.h"
#include "shared/httpsdownloader.h"
#include "shared/inifile.h"
#include "shared/platform/hostinfo.h"
#include "shared/platform/knownfolders.h"
#include "shared/urltext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Used for two files: the program settings, which hold BaseURL, and the version file from the
// server.
const QString UpdaterIniSection = QStringLiteral("Updater");

// N with its extension changed (the name with it appended when the change would give N itself).
QString UpdaterSiblingName(const QString& name, const QString& extension)
{
    // For example prog.zip with .tmp gives prog.tmp, but prog.TMP gives prog.TMP.tmp. Without the
    // second form the temporary or backup file would be the download itself. Case is ignored
    // because some file systems ignore it too.
    const QString changed = ChangeFileExt(name, extension);
    return changed.compare(name, Qt::CaseInsensitive) == 0 ? name + extension : changed;
}

} // namespace

ProgramUpdater::ProgramUpdater(HttpsDownloader& http, QObject* parent) : QObject(parent), http_(http) {}

// --- Rules -------------------------------------------------------------------------------------

std::optional<std::array<int64_t, 4>> ProgramUpdater::VersionNumbers(const QString& version)
{
    // Missing parts stay 0, so 1.2 reads as 1, 2, 0, 0.
    std::array<int64_t, 4> numbers{0, 0, 0, 0};
    const QStringList parts = version.split(QLatin1Char('.'));
    // Parts after the fourth are not looked at: 1.2.3.4.beta still reads as 1, 2, 3, 4.
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        const qlonglong number = part.toLongLong(&ok);
        // toLongLong accepts a leading plus sign, which is refused here. An empty text splits into
        // one empty part and so gives no version either.
        if (!ok || part.startsWith(QLatin1Char('+')))
            return std::nullopt;
        numbers[size_t(i)] = number;
    }
    return numbers;
}

bool ProgramUpdater::VersionIsNewer(const QString& current, const QString& offered)
{
    const auto have = VersionNumbers(current);
    const auto offer = VersionNumbers(offered);
    // False also stands for an unreadable version, so a caller that must tell this from "not
    // newer" has to test VersionNumbers itself, as ReadVersionFile does.
    if (!have || !offer)
        return false;
    return *have < *offer;
}

// An empty result means the file could not be read. An empty file still has a digest of 64 digits,
// so the two cannot be confused.
QString ProgramUpdater::FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Given the device, the hash reads the file piece by piece, so a large download is not held in
    // memory whole.
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool ProgramUpdater::IsSha256Text(const QString& text)
{
    // SHA-256 has 32 bytes, each written as two hexadecimal digits.
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// --- State -------------------------------------------------------------------------------------

QString ProgramUpdater::VersionText() const
{
    switch (state_) {
    case VersionState::NewVersion:
        return QStringLiteral("Current: ") + currentversion + QStringLiteral(". New version available: ") +
               updateversion + QLatin1Char('.');
    case VersionState::UpToDate:
        return QStringLiteral("Current: ") + currentversion + QStringLiteral(" is up to date (") + updateversion +
               QStringLiteral(").");
    case VersionState::Unknown:
        // With no version known yet, or with N/A in its place, the text stays empty.
        if (!updateversion.isEmpty() && updateversion != QLatin1String("N/A"))
            return QStringLiteral("Current: ") + currentversion + QStringLiteral(". Offered version unknown (") +
                   updateversion + QStringLiteral(").");
        break;
    }
    return QString();
}

// Lines are both kept and signalled, so a window opened later can still show the earlier ones.
void ProgramUpdater::AddLog(const QString& line)
{
    log_.append(line);
    emit logged(line);
}

void ProgramUpdater::Message(const QString& text)
{
    if (ShowMessage)
        ShowMessage(text);
}

// Each SetBusy(true) needs a SetBusy(false) when its request ends; until then CheckUpdate and
// DownloadUpdate turn new requests away.
void ProgramUpdater::SetBusy(bool busy)
{
    busy_ = busy;
    emit progress(busy ? QStringLiteral("WaitingHeader") : QStringLiteral("Ready"));
    emit changed();
}

bool ProgramUpdater::Move(const QString& from, const QString& to)
{
    // MoveFile takes the place of the rename when it is set. QFile::rename fails if the target
    // exists, so callers clear the target first.
    return MoveFile ? MoveFile(from, to) : QFile::rename(from, to);
}

QString ProgramUpdater::Program() const
{
    return ProgramFile.isEmpty() ? ProgramFilePath() : ProgramFile;
}

QString ProgramUpdater::DownloadFolder() const
{
    // The order is the path that was set, the user's Downloads folder, then the home folder. The
    // result ends in a separator, so callers append a file name directly.
    QString folder = downloadpath.isEmpty() ? GetKnownFolderPath(KnownFolder::Downloads) : downloadpath;
    if (folder.isEmpty())
        folder = QDir::homePath();
    return WithSeparator(folder);
}

QString ProgramUpdater::UpdateFileName()
{
    // The name comes from the address's path: a query or fragment ("?file=/x.exe") names nothing.
    // The path is cut from the address as written (QUrl would mend a bad escape such as "%zz").
    const qsizetype pathEnd = updateurl.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    QString name;
    try {
        // With no query or fragment pathEnd is -1, and left(-1) gives the whole address. A path
        // ending in prog.zip?x=1 gives prog.zip.
        name = ExtractUrlFileName(updateurl.left(pathEnd), QStringLiteral("/"));
    } catch (const UrlDecodeError&) {
        AddLog(QStringLiteral("*** The update address cannot be decoded: ") + updateurl);
        return QString();
    }
    // The name comes from the server and is appended to the download folder, so it has to pass
    // SafeDownloadName first. An empty return tells the callers to stop; the reason is in the log.
    const std::optional<QString> safe = SafeDownloadName(name);
    if (!safe) {
        AddLog(QStringLiteral("*** The update address names no file that can be saved: ") + updateurl);
        return QString();
    }
    return *safe;
}

// --- Check -------------------------------------------------------------------------------------

void ProgramUpdater::CheckUpdate(std::function<void()> done)
{
    // Holds its own copy of done and is itself copied into the download's callback, which may run
    // after this function has returned.
    auto finish = [done] {
        if (done)
            done();
    };
    if (busy_) {
        AddLog(QStringLiteral("Another request is still running; please try again when it has ended."));
        finish();
        return;
    }
    const IniFile settings(SettingsFile.isEmpty() ? ProgramSettingsFileToRead() : SettingsFile);
    QString base = settings.ReadString(UpdaterIniSection, QStringLiteral("BaseURL"), QString()).trimmed();
    // Trailing slashes go so that exactly one stands before the file name. A base made of slashes
    // alone becomes empty and counts as not set.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty()) {
        AddLog(QStringLiteral("No update server is set ([Updater] BaseURL of the program settings)."));
        finish();
        return;
    }
    QString name = ExecutableName.trimmed();
    // The extension stays part of the name, so prog.exe asks for prog.exe.txt.
    if (name.isEmpty())
        name = QFileInfo(Program()).fileName();
    checkurl = base + QLatin1Char('/') + name + QStringLiteral(".txt");

    const QString refusal = HttpsDownloader::RefusalReason(QUrl(checkurl));
    if (!refusal.isEmpty()) {
        AddLog(QStringLiteral("Could not reach update server: ") + checkurl + QStringLiteral(" (") + refusal +
               QLatin1Char(')'));
        finish();
        return;
    }

    // The query: the version always; the computer's and user's names only when allowed.
    QStringList query;
    // The value is percent-encoded, so a & or = inside it cannot start a new item: a&b becomes
    // a%26b. StrictMode below then takes the query as already encoded.
    auto item = [](const char* key, const QString& value) {
        return QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // The default is false: without the setting neither name is sent.
    if (settings.ReadBool(UpdaterIniSection, QStringLiteral("SendMachineInfo"), false)) {
        query << item("machine", GetLocalComputerName()) << item("user", GetLocalUserName());
    }
    query << item("version", currentversion.trimmed());
    // The query is put on a copy, so checkurl, which is what the log shows, stays free of it.
    QUrl url(checkurl);
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);

    QString cache = CacheFolder.isEmpty() ? GetKnownFolderPath(KnownFolder::InternetCache) : CacheFolder;
    if (cache.isEmpty())
        cache = QDir::tempPath();
    cache = WithSeparator(cache);
    QDir().mkpath(cache);
    const QString localCopy = cache + name + QStringLiteral(".txt");
    AddLog(QStringLiteral("Connecting to server: ") + checkurl);
    SetBusy(true);
    http_.Download(url, localCopy, [this, localCopy, finish](const HttpsDownloader::Result& result) {
        // Cleared before finish runs, so that done may start the next request at once;
        // DownloadUpdate would return without doing anything while busy_ is set.
        SetBusy(false);
        // A failed request leaves the state and the offered version of an earlier check as they
        // were.
        if (!result.Ok) {
            AddLog(QStringLiteral("Could not reach update server: ") + checkurl + QStringLiteral(" (") + result.Error +
                   QLatin1Char(')'));
            finish();
            return;
        }
        ReadVersionFile(localCopy);
        finish();
    });
}

void ProgramUpdater::ReadVersionFile(const QString& localCopy)
{
    if (!QFileInfo::exists(localCopy)) {
        AddLog(localCopy + QStringLiteral(" not found."));
        return;
    }
    const IniFile file(localCopy);
    updateversion = file.ReadString(UpdaterIniSection, QStringLiteral("Version"), QStringLiteral("N/A")).trimmed();
    // A key that is there but empty is treated like a missing one, so N/A is the single mark for
    // no version.
    if (updateversion.isEmpty())
        updateversion = QStringLiteral("N/A");
    if (updateversion == QLatin1String("N/A")) {
        QFile text(localCopy);
        // What the server sent instead of a version goes to the log whole, as it may explain the
        // failure.
        if (text.open(QIODevice::ReadOnly))
            AddLog(QString::fromUtf8(text.readAll()));
        AddLog(
            QStringLiteral("Connection to Server failed. Update Information not available. Please try again later."));
        state_ = VersionState::Unknown;
        emit changed();
        return;
    }
    AddLog(QStringLiteral("Version=") + updateversion);

    const QString date = file.ReadString(UpdaterIniSection, QStringLiteral("date"), QString()).trimmed();
    // An unreadable date does not stop the check; it changes only the log line. A one-digit month
    // such as 3 is logged as 03.
    updatedate = QDate::fromString(date, QStringLiteral("M/d/yyyy"));
    if (updatedate.isValid())
        AddLog(QStringLiteral("Updated ") + updatedate.toString(QStringLiteral("MM/dd/yyyy")));
    else
        AddLog(QStringLiteral("Updated unknown (the date \"") + date + QStringLiteral("\" is not mm/dd/yyyy)"));

    updateurl = file.ReadString(UpdaterIniSection, QStringLiteral("URL"), QString()).trimmed();
    AddLog(QStringLiteral("URL:") + (updateurl.isEmpty() ? QStringLiteral("N/A") : updateurl));
    updatesha256 = file.ReadString(UpdaterIniSection, QStringLiteral("SHA256"), QString()).trimmed();
    AddLog(QStringLiteral("SHA256:") + (updatesha256.isEmpty() ? QStringLiteral("N/A") : updatesha256));

    // A download needs an address, one the downloader does not refuse, and two readable versions.
    // Whether the offered version is newer has no part in it; that is told by state_.
    downloadEnabled_ = !updateurl.isEmpty();
    if (downloadEnabled_) {
        const QString refusal = HttpsDownloader::RefusalReason(QUrl(updateurl));
        if (!refusal.isEmpty()) {
            AddLog(QStringLiteral("*** The update address is refused: ") + refusal + QLatin1Char('.'));
            downloadEnabled_ = false;
        }
    }
    // A version that does not read as numbers tells nothing: neither "up to date" nor a download.
    if (!VersionNumbers(updateversion) || !VersionNumbers(currentversion)) {
        // When neither version can be read, the offered one is named.
        AddLog(QStringLiteral("*** The version \"") + (VersionNumbers(updateversion) ? currentversion : updateversion) +
               QStringLiteral("\" does not read as four numbers: whether an update exists is unknown."));
        downloadEnabled_ = false;
        state_ = VersionState::Unknown;
        emit changed();
        return;
    }
    state_ = VersionIsNewer(currentversion, updateversion) ? VersionState::NewVersion : VersionState::UpToDate;
    emit changed();
}

// --- Download ----------------------------------------------------------------------------------

bool ProgramUpdater::MatchesPublishedDigest(const QString& path, const QString& name)
{
    // The tests run from the published text to the file: the digest must be there, must have the
    // right form, and only then is the file read. Each failure logs its own reason.
    if (updatesha256.isEmpty()) {
        AddLog(QStringLiteral("*** No SHA256 is published for ") + name +
               QStringLiteral(": the update cannot be installed."));
        return false;
    }
    if (!IsSha256Text(updatesha256)) {
        AddLog(QStringLiteral("*** The SHA256 published for ") + name +
               QStringLiteral(" is not 64 hexadecimal digits: the update cannot be installed."));
        return false;
    }
    const QString digest = FileSha256(path);
    if (digest.isEmpty()) {
        AddLog(QStringLiteral("*** ") + name + QStringLiteral(" cannot be read: the update cannot be installed."));
        return false;
    }
    // FileSha256 gives lower-case digits while the published text may use capitals, so case is
    // ignored.
    if (digest.compare(updatesha256, Qt::CaseInsensitive) != 0) {
        AddLog(QStringLiteral("*** ") + name + QStringLiteral(" does not match the published SHA256 (its SHA256 is ") +
               digest + QStringLiteral("): the update cannot be installed."));
        return false;
    }
    return true;
}

void ProgramUpdater::DownloadUpdate(std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    // Nothing is logged here: without an address there is nothing to fetch, and a running request
    // is left alone.
    if (updateurl.isEmpty() || busy_) {
        finish();
        return;
    }
    const QString name = UpdateFileName();
    if (name.isEmpty()) {
        finish();
        return;
    }
    // Asked again although the check did so, because this method does not look at
    // downloadEnabled_.
    const QString refusal = HttpsDownloader::RefusalReason(QUrl(updateurl));
    if (!refusal.isEmpty()) {
        AddLog(QStringLiteral("*** The update address is refused: ") + refusal + QLatin1Char('.'));
        finish();
        return;
    }
    const QString folder = DownloadFolder();
    QDir().mkpath(folder);
    // The data arrives under a temporary name, so a broken transfer does not leave a partial file
    // under the final name.
    const QString tmp = folder + UpdaterSiblingName(name, QStringLiteral(".tmp"));
    // A leftover must go first, since FinishDownload takes the presence of this file as the sign
    // that the download arrived.
    if (QFileInfo::exists(tmp) && !QFile::remove(tmp)) {
        Message(QStringLiteral("Could not download file. Please restart the software and try again."));
        finish();
        return;
    }
    AddLog(QStringLiteral("Downloading ") + updateurl + QStringLiteral(" to ") + folder + name);
    bytesin = 0;
    bytestotal = 0;
    // Off for the whole transfer. FinishDownload alone can turn it on again here, so a failed
    // download leaves it off.
    installEnabled_ = false;
    SetBusy(true);
    http_.Download(
        QUrl(updateurl), tmp,
        [this, folder, name, tmp, finish](const HttpsDownloader::Result& result) {
            SetBusy(false);
            bytesin = result.Bytes;
            if (!result.Ok) {
                QFile::remove(tmp);
                AddLog(QStringLiteral("*** Could not download ") + updateurl + QStringLiteral(": ") + result.Error);
                Message(QStringLiteral("Could not download ") + updateurl + QStringLiteral(": ") + result.Error);
            } else {
                FinishDownload(folder, name, tmp);
            }
            // SetBusy signalled before installEnabled_ had its new value, so listeners are told
            // again now that it is settled.
            emit changed();
            finish();
        },
        [this](int64_t received, int64_t total) {
            bytesin = received;
            bytestotal = total;
            // A total of 0 or less means the size is not known, so no percentage is worked out and
            // nothing is divided by zero. With 512 of 2048 bytes the text ends in 512/2048
            // (25.00%).
            if (total <= 0)
                emit progress(QStringLiteral("Downloading Update:") + QString::number(received));
            else
                emit progress(QStringLiteral("Downloading Update:") + QString::number(received) + QLatin1Char('/') +
                              QString::number(total) + QStringLiteral(" (") +
                              QString::number(100.0 * double(received) / double(total), 'f', 2) + QStringLiteral("%)"));
        });
}

void ProgramUpdater::FinishDownload(const QString& folder, const QString& name, const QString& tmp)
{
    const QString file = folder + name;
    const QString bak = folder + UpdaterSiblingName(name, QStringLiteral(".bak"));
    if (QFileInfo::exists(tmp)) {
        if (QFileInfo::exists(file)) {
            // If the old backup stays, the rename below fails as well, because its target exists.
            // The earlier download then keeps its name and the new data stays in the temporary
            // file.
            if (QFileInfo::exists(bak) && !QFile::remove(bak))
                Message(QStringLiteral("Could not delete previous update file ") + bak + QStringLiteral(".\n") +
                        QStringLiteral("Please rename or delete the file and try to download the update again."));
            if (!QFile::rename(file, bak))
                Message(QStringLiteral("Could not rename ") + file + QStringLiteral(".\n") +
                        QStringLiteral("Please rename or delete the file and try to download the update again."));
        }
        // Moved only when the final name is free, either from the start or because the rename to
        // the backup worked.
        if (!QFileInfo::exists(file) && !QFile::rename(tmp, file))
            Message(QStringLiteral("Could not rename ") + tmp + QStringLiteral(".\n") +
                    QStringLiteral("Please try to download the update again."));
        AddLog(QStringLiteral("Update ") + name + QStringLiteral(" downloaded, ") + QString::number(bytesin) +
               QStringLiteral(" bytes to ") + folder);
    }
    // Only the file that just arrived may be installed; a file left from before is not.
    installEnabled_ = !QFileInfo::exists(tmp) && QFileInfo::exists(file) && MatchesPublishedDigest(file, name);
    if (installEnabled_) {
        AddLog(QStringLiteral("Update downloaded and ready to install."));
        AddLog(QStringLiteral("Please click Install Update to complete the installation."));
    }
}
