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
// so a decoding worker has stopped and received lines wait in the input buffer. A session file is
// read on a thread of its own while the window goes on (SessionFileLoad); loadFinished tells the
// end of every load.

#include "shared/coreaction.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class InputLoop;
class SessionFileLoad;

class SessionFileCommands : public QObject
{
    Q_OBJECT

public:
    explicit SessionFileCommands(InputLoop& loop, QObject* parent = nullptr);
    // Waits for a background save still writing (it reads the model).
    ~SessionFileCommands() override;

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
    // SaveAutomatic with the file written on a thread of its own, so that the caller's event loop
    // goes on meanwhile (the shut-down keeps its window answering through a long save). `done`
    // follows on this object's thread with the outcome, announced and with the flags set as
    // SaveTo sets them; at once when there is no usable name. The model is read while the thread
    // writes: until `done`, nothing may change it (the caller keeps every writer away) and InputBusy
    // is held.
    void SaveAutomaticInBackground(std::function<void(bool saved)> done);
    // Whether a background save is under way.
    bool SavingInBackground() const { return !backgroundSave_.isNull(); }

    // "Load Session": asks for the file, then loads it (LoadFrom). False when cancelled.
    bool LoadAsked();
    // Loads `file`: exactly ".bin" is read as a session file, on a thread of its own (true once
    // started; loadFinished follows), any other name restores the latest session of the open
    // session database at once. False, announced, when it failed (the model stays) or another load
    // is under way.
    bool LoadFrom(const QString& file);
    // Whether a session file is being loaded.
    bool Loading() const;

    // "Save Session" (Ctrl+S) and "Load Session" (Ctrl+L) in the File menu.
    std::vector<CoreAction> Actions();

signals:
    // A session was loaded: the "Classes" sub-menus and the analysis windows' class items follow
    // the loaded classes.
    void classesChanged();
    // A load ended (LoadFrom): loaded, or failed with the model as it was.
    void loadFinished(bool loaded);

private:
    QString DateText() const;
    void Announce(const QString& text);

    // Announces a save's outcome and sets the flags (SaveTo's end).
    bool Finish(const QString& file, bool saved, const QString& reason, int failure, std::chrono::nanoseconds elapsed);
    // Announces a load's outcome and, when loaded, lays out what follows the loaded session.
    bool FinishLoad(const QString& file, const QString& failure, std::chrono::steady_clock::duration took);

    InputLoop& loop_;
    QPointer<QThread> backgroundSave_;
    SessionFileLoad* load_ = nullptr;
};

// "yyyy-MM-dd H:mm:ss": the date of the session-file and upload announcements.
QString AnnouncementDateText(const QDateTime& local);
