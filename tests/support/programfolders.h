#pragma once

#include <QString>

// Points the program's process-wide folders into `root` for the life of the object: DataFolder
// "data/", SettingsPath "data/corvalo", DatabaseFolder "db/" (both folders created) and the
// program file "bin/corvalo". Afterwards it closes the connections of the program's session
// database and puts the old folders back (the program file path is cleared).
class ScopedProgramFolders
{
public:
    explicit ScopedProgramFolders(const QString& root);
    ~ScopedProgramFolders();
    ScopedProgramFolders(const ScopedProgramFolders&) = delete;
    ScopedProgramFolders& operator=(const ScopedProgramFolders&) = delete;

    // Whether both folders could be created.
    bool IsValid() const { return valid_; }

private:
    QString dataFolder_, settingsPath_, databaseFolder_;
    bool valid_ = false;
};
