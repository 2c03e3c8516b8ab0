#pragma once

// Shared pieces of the program-settings tests: a temporary program layout and stub windows.

#include "app/core/appsettings.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowregistry.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/printmargins.h"
#include "support/programfolders.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program: data folder "data/" with the settings file "data/corvalo.ini", the program
// file "bin/corvalo". LogFolder and the print margins are put back afterwards too.
class SettingsFolders
{
public:
    SettingsFolders() : folders_(dir_.path()), logFolder_(LogFolder), margins_(PrintMargins)
    {
        LogFolder = DataFolder + QStringLiteral("Logfiles/");
        QDir().mkpath(dir_.filePath(QStringLiteral("bin")));
    }
    ~SettingsFolders()
    {
        LogFolder = logFolder_;
        PrintMargins = margins_;
    }

    bool IsValid() const { return dir_.isValid() && folders_.IsValid(); }
    QString Root() const { return dir_.path() + QLatin1Char('/'); }
    QString SettingsFile() const { return DataFolder + QStringLiteral("corvalo.ini"); }
    QString ProgramNamedFile() const { return Root() + QStringLiteral("bin/corvalo.ini"); }

    static bool Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    ScopedProgramFolders folders_;
    QString logFolder_;
    TPrintMargins margins_;
};

// A window that records what it was asked and writes one key where it saves.
class StubWindow : public AnalysisWindow
{
public:
    explicit StubWindow(QString ownSection, bool visible = true) : ownSection_(std::move(ownSection)), visible_(visible)
    {
    }

    bool IsVisible() const override { return visible_; }
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override
    {
        savedSections.append(section);
        if (failSave) {
            *error = QStringLiteral("stub failure");
            return false;
        }
        return ini.WriteString(section.isEmpty() ? ownSection_ : section, QStringLiteral("Saved"), ownSection_);
    }
    void LoadSettings(const IniFile& ini, const QString& section) override
    {
        loaded = ini.ReadString(section.isEmpty() ? ownSection_ : section, QStringLiteral("Saved"), QString());
    }

    QStringList savedSections; // the section argument of every SaveSettings call
    QString loaded;
    bool failSave = false;

private:
    QString ownSection_;
    bool visible_;
};

// A program in a temporary folder with its settings, race model, window registry and store.
struct SettingsSandbox
{
    SettingsFolders folders;
    AppSettings settings;
    RaceModel model;
    WindowRegistry windows;
    ProgramSettingsStore store{settings, model, windows};

    // Saves; the reason of a failure goes to `error`.
    bool Save(QString& error) { return store.saveProgramSettings(&error); }
};
