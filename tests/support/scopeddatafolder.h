#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points DataFolder at a new temporary folder for the life of the object and puts the old value
// back afterwards. Files of the data folder are written with Write().
class ScopedDataFolder
{
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    bool IsValid() const { return dir_.isValid(); }
    // The folder, ending with "/".
    QString Folder() const;
    // A path inside the folder.
    QString Path(const QString& relative) const { return Folder() + relative; }
    // Writes the file (creating its folders); false when it cannot.
    bool Write(const QString& relative, const QByteArray& bytes) const;
    // The file's bytes; empty when it cannot be read.
    QByteArray Read(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QString saved_;
};
