#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Points LogFolder at a new temporary folder for the life of the object and puts the old value
// back afterwards. The process-wide weather log is closed on both ends, so that it opens its file
// in this folder and no file of this folder stays open afterwards.
class ScopedLogFolder
{
public:
    ScopedLogFolder();
    ~ScopedLogFolder();
    ScopedLogFolder(const ScopedLogFolder&) = delete;
    ScopedLogFolder& operator=(const ScopedLogFolder&) = delete;

    bool IsValid() const { return dir_.isValid(); }
    // The folder, ending with "/".
    QString Folder() const { return dir_.path() + QLatin1Char('/'); }
    // The lines of the weather log file the process-wide log has open (without their line ends);
    // empty while it has none open.
    QStringList WeatherLogLines() const;

private:
    QTemporaryDir dir_;
    QString saved_;
};
