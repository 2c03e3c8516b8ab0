/*
 * Packs settings files and chosen logs into a zip and hands it to a send function, in two worker
 * jobs with the owner's thread in between. Run asks its questions and gathers the file list first,
 * so the worker gets copies and touches no members. Each job posts its outcome back to the
 * object's thread, where Packed decides whether to send and Sent words the result. A started run
 * ends in Finish, which frees the object for the next one.
 */
#include "feed/exchange/supportpackage.h"

#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// The files of the folder and its subfolders that match the masks, sorted.
QStringList FindFiles(const QString& folder, const QStringList& masks)
{
    QStringList files;
    // An empty path must stop here: QDir takes it as the current directory, and the search would
    // walk that instead.
    if (folder.isEmpty() || !QDir(folder).exists())
        return files;
    QDirIterator it(folder, masks, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order; sorting gives the archive the same order of entries each
    // time.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

bool IsSecretKey(QByteArrayView key)
{
    // WithoutSecrets passes everything before the "=", so the spaces in "Password = x" are trimmed
    // before comparing.
    const QByteArray name = key.trimmed().toByteArray().toLower();
    return name == "password" || name == "key";
}

// The time has no colons, which Windows forbids in file names: 14:07:09 becomes "140709".
QString SupportArchiveName(const QString& dataFolder, const QString& team, const QDateTime& now,
                           const QString& programFile)
{
    // The team name comes from the settings: made safe, it cannot lead the archive out of the folder.
    return WithSeparator(dataFolder) + SafeFileName(team) + QLatin1Char('_') +
           now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QLatin1Char('_') +
           ChangeFileExt(QFileInfo(programFile).fileName(), QStringLiteral("_debugfiles.zip"));
}

// Copies the text line by line, so sections, comments, order and line endings stay as they were.
QByteArray WithoutSecrets(const QByteArray& iniText)
{
    QByteArray out;
    out.reserve(iniText.size());
    qsizetype start = 0;
    while (start < iniText.size()) {
        qsizetype end = iniText.indexOf('\n', start);
        end = end < 0 ? iniText.size() : end + 1;
        QByteArray line = iniText.mid(start, end - start);
        const qsizetype equals = line.indexOf('=');
        // The first "=" splits the line, so a value may hold more of them. A line with no "=", or
        // starting with one, is copied as it is.
        if (equals > 0 && IsSecretKey(line.left(equals))) {
            QByteArray ending;
            if (line.endsWith("\r\n"))
                ending = "\r\n";
            else if (line.endsWith('\n'))
                ending = "\n";
            // "Password=abc" CR LF has its "=" at 8; the 9 bytes up to it stay and the line ending
            // is put back, or the next key would join this line.
            line = line.left(equals + 1) + ending;
        }
        out += line;
        start = end;
    }
    return out;
}

QStringList LogsToPack(const QString& logFolder, LogSelection selection, const QDateTime& now)
{
    if (selection == LogSelection::None)
        return {};
    QStringList logs = FindFiles(logFolder, {QStringLiteral("*.log")});
    if (selection == LogSelection::All)
        return logs;
    const int days = selection == LogSelection::LastWeek ? 7 : 1;
    // A log exactly at the limit is dropped: with LastWeek, one written seven days ago to the
    // minute goes, one written a minute later stays.
    logs.erase(std::remove_if(logs.begin(), logs.end(),
                              [&](const QString& log) { return QFileInfo(log).lastModified().addDays(days) <= now; }),
               logs.end());
    return logs;
}

SupportPackage::SupportPackage(QObject* parent) : QObject(parent) {}

SupportPackage::~SupportPackage()
{
    // Destroying a std::thread that is still joinable ends the program.
    if (worker_.joinable())
        worker_.join();
}

QList<SupportPackage::Entry> SupportPackage::Collect(const QStringList& logs) const
{
    const QDir data(DataFolder);
    QList<Entry> entries;
    for (const QString& file :
         FindFiles(DataFolder, {QStringLiteral("*.ini"), QStringLiteral("*.tee"), QStringLiteral("*.dbg")}))
        entries.append({data.relativeFilePath(file), file, file.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)});
    const QDir logFolder(LogFolder);
    for (const QString& log : logs) {
        QString name = data.relativeFilePath(log);
        // A log outside the data folder, or on another drive, would get a name leading out of the
        // archive. With data in /d/data and logs in /d/raw, "../raw/a/x.log" becomes
        // "logs/a/x.log".
        if (name.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(name))
            name = QStringLiteral("logs/") + logFolder.relativeFilePath(log);
        entries.append({name, log, false});
    }
    return entries;
}

void SupportPackage::StartWorker(std::function<void()> job)
{
    // A thread whose job has ended stays joinable until joined, and assigning over a joinable one
    // ends the program.
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread(std::move(job));
}

bool SupportPackage::Run()
{
    if (running_)
        return false;
    running_ = true;
    emit announcement(QStringLiteral("Packaging configuration and log files."));
    const QDateTime now = Clock();
    archive_ = SupportArchiveName(DataFolder, Team, now, ProgramFile);

    QStringList logs;
    if (hooks.includeLogs && hooks.includeLogs()) {
        // All logs are counted first: up to 9 are packed without a further question, while 10 or
        // more need a selection, and without that hook none are packed.
        const QStringList all = LogsToPack(LogFolder, LogSelection::All, now);
        LogSelection selection = LogSelection::All;
        if (all.size() >= 10)
            selection = hooks.logSelection ? hooks.logSelection(int(all.size())) : LogSelection::None;
        logs = LogsToPack(LogFolder, selection, now);
    }
    const QList<Entry> entries = Collect(logs);
    std::optional<Target> target = hooks.target ? hooks.target() : std::nullopt;
    if (target && target->HostName.trimmed().isEmpty())
        target.reset();

    QPointer<SupportPackage> self(this);
    const QString archive = archive_;
    StartWorker([self, entries, archive, target] {
        ZipWriter zip;
        bool ok = zip.Open(archive);
        for (const Entry& entry : entries) {
            if (!ok)
                break;
            if (entry.BlankSecrets) {
                QFile file(entry.Path);
                if (file.open(QIODevice::ReadOnly))
                    ok = zip.AddBytes(entry.Name, WithoutSecrets(file.readAll()));
                // A settings file that cannot be read is left out.
            } else {
                ok = zip.AddFile(entry.Name, entry.Path);
            }
        }
        // Commit is reached only when every step before it succeeded.
        ok = ok && zip.Commit();
        const QString error = zip.Error();
        // The call is queued to this object's thread, so Packed may use members and emit signals
        // there.
        QMetaObject::invokeMethod(self, [self, ok, error, target] {
            if (self)
                self->Packed(ok, error, target);
        });
    });
    return true;
}

void SupportPackage::Packed(bool ok, const QString& error, std::optional<Target> target)
{
    if (!ok) {
        emit announcement(QStringLiteral("Support archive ") + archive_ + QStringLiteral(" could not be made: ") +
                          error);
        Finish(false);
        return;
    }
    emit announcement(archive_ + QStringLiteral(" archive created."));
    // With nowhere to send, the run still ends with finished(false), although the archive was
    // made.
    if (!target || !target->send) {
        PleaseSend();
        Finish(false);
        return;
    }
    emit announcement(QStringLiteral("Sending ") + archive_);
    QString folder = target->HostDirName.trimmed();
    // Trailing slashes go so that exactly one precedes the name: "/in/" gives "/in/x.zip", and "/"
    // or an empty folder gives "/x.zip".
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString remote = folder + QLatin1Char('/') + QFileInfo(archive_).fileName();
    QPointer<SupportPackage> self(this);
    const QString archive = archive_;
    const Target where = *target;
    StartWorker([self, archive, where, remote] {
        const SupportSendResult result = where.send(archive, remote);
        QMetaObject::invokeMethod(self, [self, result, where, remote] {
            if (self)
                self->Sent(result, where, remote);
        });
    });
}

void SupportPackage::Sent(const SupportSendResult& result, const Target& target, const QString& remote)
{
    const QString host = target.HostName;
    switch (result.Result) {
    case SupportSendResult::Outcome::Sent:
        emit announcement(QStringLiteral("File ") + archive_ + QStringLiteral(" Sent to ") + host + QLatin1Char(':') +
                          remote);
        break;
    case SupportSendResult::Outcome::SentOnRetry:
        emit announcement(QStringLiteral("File ") + archive_ + QStringLiteral(" Sent to ") + host + QLatin1Char('/') +
                          remote + QStringLiteral(" on 2nd attempt."));
        break;
    case SupportSendResult::Outcome::NoConnection:
        emit announcement(QStringLiteral("File ") + archive_ +
                          QStringLiteral(" NOT Sent. Could not connect to server: ") + host);
        PleaseSend();
        Finish(false);
        return;
    case SupportSendResult::Outcome::NotSent:
        emit announcement(QStringLiteral("File ") + archive_ + QStringLiteral(" NOT Sent to ") + host +
                          QLatin1Char('/') + remote);
        PleaseSend();
        Finish(false);
        return;
    }
    // Only the two sent outcomes get here; the failed ones returned above and keep the archive.
    if (hooks.deleteArchive && hooks.deleteArchive())
        QFile::remove(archive_);
    Finish(true);
}

void SupportPackage::PleaseSend()
{
    if (hooks.showMessage)
        hooks.showMessage(QStringLiteral("Please Send file:") + archive_ +
                          QStringLiteral("\r\nto your support contact with a few words on the problem. Thank you."));
}

void SupportPackage::Finish(bool sent)
{
    // Cleared before the signal, so a slot called directly by it can already start the next Run.
    running_ = false;
    emit finished(sent);
}
