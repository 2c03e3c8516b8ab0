#pragma once

#include <QString>
#include <QTemporaryDir>

// Makes every feed log impossible to create for the life of the object: LogFolder points below a
// plain file, and the fallback folder "logfiles" of DataFolder is a plain file as well (a folder
// of that name is removed first). The old LogFolder is put back afterwards; the fallback file stays.
class BlockedLogFolders
{
public:
    BlockedLogFolders();
    ~BlockedLogFolders();
    BlockedLogFolders(const BlockedLogFolders&) = delete;
    BlockedLogFolders& operator=(const BlockedLogFolders&) = delete;

    bool IsValid() const { return valid_; }

private:
    QTemporaryDir dir_;
    QString saved_;
    bool valid_ = false;
};
