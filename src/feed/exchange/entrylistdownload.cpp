/*
 * Works through a list of HTTPS requests one at a time: Start builds the list, RequestNext begins
 * a download, and its callback Arrived puts the file in place and calls RequestNext again. Once
 * the list is used up, ImportAll reads the files into the cars and reports how many arrived. next_
 * is both the position in the list and the running flag, with -1 meaning idle. The model lock is
 * taken only to copy the class names and for the import, so it is free while the downloads run.
 */
#include "feed/exchange/entrylistdownload.h"

#include "model/entrylist.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/httpsdownloader.h"
#include "shared/platform/knownfolders.h"
#include "shared/urltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kPathPrefix = QStringLiteral("/Logfiles/Zandor");

// Puts `from` in the place of `to`, keeping a file that was there as "<to>.bak". False when the
// move failed (the earlier file is then put back where it can be).
bool ReplaceKeepingBackup(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite, so the old backup has to go before `to` can take its name,
    // and `to` has to be moved aside before `from` can take its place.
    const QString backup = to + QStringLiteral(".bak");
    const bool hadFile = QFileInfo::exists(to);
    if (hadFile) {
        QFile::remove(backup);
        if (!QFile::rename(to, backup))
            return false;
    }
    if (QFile::rename(from, to))
        return true;
    if (hadFile)
        QFile::rename(backup, to);
    return false;
}

} // namespace

std::vector<EntryListRequest> EntryListRequests(const QString& baseUrl, const QStringList& classNames)
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    std::vector<EntryListRequest> requests;
    for (const char* extension : {".txt", ".ini"}) {
        const QString url = base + kPathPrefix + QStringLiteral("EntryList") + QLatin1String(extension);
        const QString name = EntryListDownloadName(url);
        requests.push_back({url, name, name});
    }
    for (const QString& className : classNames) {
        for (const char* extension : {".txt", ".ini"}) {
            const QString ext = QLatin1String(extension);
            // Percent-encoding also turns "/" into "%2F", so a class such as "GT 3/Am" stays one
            // path segment, "GT%203%2FAm".
            const QString url = base + kPathPrefix + QString::fromLatin1(QUrl::toPercentEncoding(className)) + ext;
            const QString name = EntryListClassFileName(className, ext);
            // A refused name still yields a request, with an empty DownloadName, so that
            // RequestNext can announce it instead of dropping it silently.
            requests.push_back({url, SafeDownloadName(name).value_or(QString()), name});
        }
    }
    return requests;
}

QString EntryListDownloadName(const QString& url)
{
    // A name that cannot be decoded ends up like an unsafe one: both give an empty string, which
    // callers take as refused.
    try {
        return SafeDownloadName(ExtractUrlFileName(url, QStringLiteral("/"))).value_or(QString());
    } catch (const UrlDecodeError&) {
        return QString();
    }
}

QString EntryListClassFileName(const QString& className, const QString& extension)
{
    // For "GT3/Am" the list name is "GT3"; a name without a slash goes to SafeFileName untrimmed.
    const qsizetype slash = className.indexOf(QLatin1Char('/'));
    const QString listName = slash < 0 ? className : className.left(slash).trimmed();
    return SafeFileName(listName) + extension;
}

EntryListDownload::EntryListDownload(RaceModel& model, std::mutex& modelLock, HttpsDownloader& http, QObject* parent)
    : QObject(parent), model_(model), lock_(modelLock), http_(http)
{
}

QString EntryListDownload::DownloadPath(const QString& name) const
{
    QString folder = DownloadFolder;
    if (folder.isEmpty())
        folder = GetKnownFolderPath(KnownFolder::Downloads);
    if (folder.isEmpty())
        folder = DataFolder;
    return WithSeparator(folder) + name;
}

QString EntryListDownload::TargetPath(const QString& name) const
{
    return WithSeparator(TargetFolder.isEmpty() ? DataFolder : TargetFolder) + name;
}

bool EntryListDownload::Start(const QString& baseUrl)
{
    if (Running())
        return false;
    if (baseUrl.trimmed().isEmpty()) {
        emit announcement(QStringLiteral("Get Entry List: no entry-list server is set. Set its address "
                                         "(https://host) as ") +
                          IniKeyPlace(QStringLiteral("EntryList"), QStringLiteral("BaseURL"), SettingsFileName) +
                          QLatin1Char('.'));
        return false;
    }
    QStringList classes;
    {
        // The names are copied so that the lock can be let go before the first download starts.
        const std::lock_guard<std::mutex> lock(lock_);
        for (const TClassLeader& leader : model_.ClassTable)
            classes << leader.ClassName;
    }
    requests_ = EntryListRequests(baseUrl, classes);
    // From here Running() is true and a second Start is refused. The list holds at least the two
    // event-wide requests, even with no classes.
    next_ = 0;
    files_ = 0;
    RequestNext();
    return true;
}

void EntryListDownload::RequestNext()
{
    while (next_ < int(requests_.size())) {
        // Copied, because the callback needs the request later. next_ is advanced before the
        // download starts, so the RequestNext called from Arrived picks the following entry.
        const EntryListRequest request = requests_[size_t(next_)];
        ++next_;
        if (request.DownloadName.isEmpty()) {
            emit announcement(request.Url + QStringLiteral(" not found."));
            emit announcement(QStringLiteral("Get Entry List: the file name of ") + request.Url +
                              QStringLiteral(" is refused."));
            continue;
        }
        const QString temporary = DownloadPath(ChangeFileExt(request.DownloadName, QStringLiteral(".tmp")));
        QDir().mkpath(QFileInfo(temporary).absolutePath());
        QFile::remove(temporary);
        emit announcement(QStringLiteral("Downloading ") + request.Url + QStringLiteral(" to ") +
                          DownloadPath(request.DownloadName));
        http_.Download(QUrl(request.Url), temporary, [this, request](const HttpsDownloader::Result& result) {
            Arrived(request, result.Ok, result.Error);
        });
        // One download at a time: the callback carries the run on. Only refused names keep the
        // loop going.
        return;
    }
    ImportAll();
}

void EntryListDownload::Arrived(const EntryListRequest& request, bool ok, const QString& error)
{
    // Formed from the request in the same way as in RequestNext, so both must change together.
    const QString temporary = DownloadPath(ChangeFileExt(request.DownloadName, QStringLiteral(".tmp")));
    if (!ok) {
        QFile::remove(temporary);
        emit announcement(request.Url + QStringLiteral(" not found."));
        if (!error.isEmpty())
            emit announcement(QStringLiteral("Get Entry List: ") + error);
        RequestNext();
        return;
    }
    const QString downloaded = DownloadPath(request.DownloadName);
    const QString target = TargetPath(request.TargetName);
    // The second move is tried only after the first succeeded. A failure of either is announced
    // and the run goes on with the next request.
    if (!ReplaceKeepingBackup(temporary, downloaded) || !ReplaceKeepingBackup(downloaded, target)) {
        emit announcement(QStringLiteral("Get Entry List: ") + request.Url + QStringLiteral(" could not be moved to ") +
                          target);
    } else {
        ++files_;
        emit announcement(QStringLiteral("Downloaded ") + downloaded + QStringLiteral(", renamed to ") + target);
    }
    RequestNext();
}

void EntryListDownload::ImportAll()
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        model_.assertWriter();
        for (qsizetype i = 0; i < model_.CompetitorList.size(); ++i)
            ImportEntryList(model_, model_.CompetitorList[i]);
        // Marks every car, whether or not a list had an entry for it.
        model_.Changes.markAllCars(CarChangeEntry);
    }
    // Set before the signal, so a slot of finished() can start a new run. The lock is already
    // released here, so such a slot may take it too.
    next_ = -1;
    emit finished(files_);
}
