#pragma once

// File > "Get Entry List" and "Save Entry List" in the main window: the download of the event's
// entry lists from [EntryList] BaseURL of the program settings (feed/exchange/entrylistdownload.h)
// with its texts in the announcement list, and the save of the running session's entry list
// (model/entrylistwriter.h) to a chosen file. The HTTPS helper they use is the main window's child
// "HttpsDownloader", for later downloads too.

#include <QObject>
#include <QString>

#include <functional>

class EntryListDownload;
class HttpsDownloader;
class TfrmMain;

class EntryListCommands : public QObject
{
    Q_OBJECT

public:
    explicit EntryListCommands(TfrmMain& main);

    // "Get Entry List": starts the downloads (the item is greyed until they end).
    void GetEntryList();
    // "Save Entry List": asks for the file, then writes the entry-list files. True when written.
    bool SaveEntryList();

    // The file "Save Entry List" writes; empty when cancelled. Unset: the save dialog.
    std::function<QString()> chooseSaveFile;

    HttpsDownloader& Http() { return *http_; }
    EntryListDownload& Download() { return *download_; }

private:
    TfrmMain& main_;
    HttpsDownloader* http_;
    EntryListDownload* download_;
};

// Makes the commands (owned by `main`, object name "EntryListCommands") and connects the items.
EntryListCommands& InstallEntryListCommands(TfrmMain& main);
