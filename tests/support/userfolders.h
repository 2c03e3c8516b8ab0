#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Points the user's home, settings, data and cache folders into a new temporary folder for the
// life of the object, and puts back afterwards the environment and the program's process-wide
// folders, title and program file path.
class ScopedUserFolders
{
public:
    ScopedUserFolders();
    ~ScopedUserFolders();
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    bool IsValid() const { return dir_.isValid(); }
    // A path inside the temporary folder.
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString Config() const { return Path(QStringLiteral("home/.config")); }
    QString Data() const { return Path(QStringLiteral("home/.local/share")); }

private:
    struct Saved
    {
        QByteArray name;
        bool set;
        QByteArray value;
    };
    QTemporaryDir dir_;
    QList<Saved> environment_;
    QString dataFolder_, settingsPath_, databaseFolder_, logFolder_, title_;
};
