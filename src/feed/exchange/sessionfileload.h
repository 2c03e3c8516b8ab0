#pragma once

// A session file loaded while the window goes on answering (Load Session, and Get Session once its
// download is whole): the file is read, inflated and made ready on a copy of the model on a thread
// of its own (StageSessionFile); then, on this object's thread, the session's database is opened
// and written and the model takes the session (AdoptStagedSession). InputBusy is held from the
// start to the end: no feed is decoded meanwhile, and the lines received wait in the input buffer
// to be decoded on top of the loaded session. One load runs at a time in the program.

#include "sessiondb/sessionsnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class InputLoop;
class InputBusyScope;

class SessionFileLoad : public QObject
{
    Q_OBJECT

public:
    explicit SessionFileLoad(InputLoop& loop, QObject* parent = nullptr);
    // Waits for a file still being read; its session is dropped and the model stays as it was.
    ~SessionFileLoad() override;

    // Starts loading `path`. `done` follows on this object's thread with the outcome, the model
    // holding the loaded session when it succeeded and left as it was when not. False, with nothing
    // started, while a load of the program is under way.
    bool Start(const QString& path, const SnapshotLoadHooks& hooks,
               std::function<void(const SessionSnapshotResult& result)> done);
    // Whether this object's load is under way.
    bool Running() const { return running_; }
    // Whether any load of the program is under way.
    static bool AnyRunning();

    // Held while another thread reads the model (the shut-down's save): a load whose file is read
    // waits for it to end before the model takes the session.
    class ModelReadScope
    {
    public:
        ModelReadScope();
        ~ModelReadScope();
        ModelReadScope(const ModelReadScope&) = delete;
        ModelReadScope& operator=(const ModelReadScope&) = delete;
    };

private:
    struct Job;
    // The model takes the staged session, once no other thread reads it.
    void Adopt(const std::shared_ptr<Job>& job);

    InputLoop& loop_;
    SnapshotLoadHooks hooks_;
    std::function<void(const SessionSnapshotResult& result)> done_;
    QPointer<QThread> thread_;
    std::unique_ptr<InputBusyScope> busy_;
    bool running_ = false;
};
