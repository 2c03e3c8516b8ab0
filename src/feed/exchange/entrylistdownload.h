#pragma once

// "Get Entry List": fetches the published entry lists of the event from [EntryList] BaseURL over
// HTTPS, "/Logfiles/ZandorEntryList.txt" and ".ini", then "/Logfiles/Zandor" + class + ".txt" and
// ".ini" for every class of ClassTable (2 + 2n requests, one after the other), and imports the
// list of its class into every car (ImportEntryList).
//
// Each file is received into the Downloads folder as "<name>.tmp"; a complete one replaces
// "<name>" there (the one it replaces kept as "<name>.bak") and then moves into the data folder,
// where the import reads it: the two event-wide lists under their own names, each class's list
// under the name the import looks for (the class name's part before the first "/", made safe as a
// file name). A file replaced in the data folder is kept as "<name>.bak". The class name is
// percent-encoded in the address. A failed request announces "<url> not found.", drops its
// ".tmp" and keeps every earlier file; the other paths are still tried and the import still runs.

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

class HttpsDownloader;
class RaceModel;

struct EntryListRequest
{
    QString Url;
    QString DownloadName; // in the Downloads folder; empty: the name is refused
    QString TargetName;   // in the data folder
};

// The requests for `baseUrl` (a trailing "/" is dropped) and the classes, in order.
std::vector<EntryListRequest> EntryListRequests(const QString& baseUrl, const QStringList& classNames);

// The file name a downloaded URL keeps (ExtractUrlFileName, percent-decoded); empty when it is not
// a safe name inside a folder (SafeDownloadName) or cannot be decoded.
QString EntryListDownloadName(const QString& url);

// The file the entry-list import reads for a class: the part of the class name before the first
// "/", made safe as a file name, with `extension` (".txt", ".ini").
QString EntryListClassFileName(const QString& className, const QString& extension);

class EntryListDownload : public QObject
{
    Q_OBJECT

public:
    // Imports into `model` while holding `modelLock` (the feed input's InputLock); all three
    // outlive the command.
    EntryListDownload(RaceModel& model, std::mutex& modelLock, HttpsDownloader& http, QObject* parent = nullptr);

    // Where files are received (empty: the user's Downloads folder, else the data folder) and where
    // they go (empty: DataFolder).
    QString DownloadFolder;
    QString TargetFolder;
    // The settings file that holds [EntryList] BaseURL, named by the notice of a missing address.
    QString SettingsFileName;

    // Starts the downloads; false when a run is under way or `baseUrl` is empty (announced with
    // the key to set and its file: the program knows no entry-list server of its own).
    bool Start(const QString& baseUrl);
    bool Running() const { return next_ >= 0; }

signals:
    void announcement(const QString& text);
    // All requests were tried and the import ran; `files` is the number of files that arrived.
    void finished(int files);

private:
    void RequestNext();
    void Arrived(const EntryListRequest& request, bool ok, const QString& error);
    void ImportAll();
    QString DownloadPath(const QString& name) const;
    QString TargetPath(const QString& name) const;

    RaceModel& model_;
    std::mutex& lock_;
    HttpsDownloader& http_;
    std::vector<EntryListRequest> requests_;
    int next_ = -1;
    int files_ = 0;
};
