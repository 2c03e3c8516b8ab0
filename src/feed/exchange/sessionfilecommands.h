#pragma once

// File > "Save Session" (Ctrl+S) and "Load Session" (Ctrl+L): the session file of the live race
// model (sessiondb/sessionfile.h) under a name the user picks, or under the automatic name when
// the session close or the shut-down saves it; and the load of a session file, or of the latest
// session of the open session database when the chosen file is no ".bin" file.
//
// Every outcome is an announcement of the input loop's list ("Session Saved ...",
// "ERROR: Session NOT Saved ...", "COMPRESS ERROR: Session NOT Saved ...", "Session Loading ...",
// "Session Loaded ...", "ERROR: Session NOT Loaded ..."). A failed save leaves an existing file as
// it was; a failed load leaves the model as it was.
//
// Both commands run on the main thread and hold InputBusy while they read or replace the model,
// so a decoding worker has stopped and received lines wait in the input buffer.

#include "shared/coreaction.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class InputLoop;

class SessionFileCommands : public QObject
{
    Q_OBJECT

public:
    explicit SessionFileCommands(InputLoop& loop, QObject* parent = nullptr);

    struct Hooks
    {
        // The save and open dialogs ("Save Session", "Load Session"; "Session File|*.bin"),
        // proposing a file: the chosen file, or none when cancelled. Unset: nothing is chosen.
        std::function<std::optional<QString>(const QString& proposed)> chooseSaveFile;
        std::function<std::optional<QString>(const QString& proposed)> chooseLoadFile;
        // Selects the team car again without asking (after a load). Unset: nothing.
        std::function<void()> setTeamCar;
    };
    Hooks hooks;

    // The local time of the announcements; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // The clock a load's duration is measured on (tests set their own).
    std::function<std::chrono::steady_clock::time_point()> Ticks = [] { return std::chrono::steady_clock::now(); };

    // The session database's file with ".bin" in place of its extension (the dialogs propose it);
    // without a session database, "session.bin" in DatabaseFolder.
    QString ProposedFileName() const;
    // The automatic name (AutomaticSessionFileName in the session database's folder); empty when
    // the session's texts give no usable file name.
    QString AutomaticFileName() const;

    // "Save Session": asks for the file, then saves it. False when cancelled or failed.
    bool SaveAsked();
    // The save without asking (session close, shut-down): the automatic name. False when failed.
    bool SaveAutomatic();
    // Saves the live model to `file` and announces the outcome; on success clears GreenFlagSeen
    // and SessionChanged of the loop.
    bool SaveTo(const QString& file);

    // "Load Session": asks for the file, then loads it. False when cancelled or failed.
    bool LoadAsked();
    // Loads `file`: exactly ".bin" is read as a session file, any other name restores the latest
    // session of the open session database. False, announced, when it failed (the model stays).
    bool LoadFrom(const QString& file);

    // "Save Session" (Ctrl+S) and "Load Session" (Ctrl+L) in the File menu.
    std::vector<CoreAction> Actions();

signals:
    // A session was loaded: the "Classes" sub-menus and the analysis windows' class items follow
    // the loaded classes.
    void classesChanged();

private:
    QString DateText() const;
    void Announce(const QString& text);

    InputLoop& loop_;
};

// "yyyy-MM-dd H:mm:ss": the date of the session-file and upload announcements.
QString AnnouncementDateText(const QDateTime& local);
