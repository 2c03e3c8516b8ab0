#include "feed/exchange/sessionfileload.h"

#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"

#include <QTimer>

namespace {

// The loads under way in the program, and the threads other than the model's reading the model
// (main thread only).
int loadsRunning = 0;
int modelReaders = 0;

} // namespace

struct SessionFileLoad::Job
{
    std::unique_ptr<RaceModel> copy;
    StagedSession staged;
};

SessionFileLoad::ModelReadScope::ModelReadScope()
{
    ++modelReaders;
}

SessionFileLoad::ModelReadScope::~ModelReadScope()
{
    --modelReaders;
}

SessionFileLoad::SessionFileLoad(InputLoop& loop, QObject* parent) : QObject(parent), loop_(loop) {}

SessionFileLoad::~SessionFileLoad()
{
    if (thread_) {
        thread_->disconnect(this);
        thread_->wait();
        delete thread_.data();
    }
    if (running_)
        --loadsRunning;
}

bool SessionFileLoad::AnyRunning()
{
    return loadsRunning > 0;
}

bool SessionFileLoad::Start(const QString& path, const SnapshotLoadHooks& hooks,
                            std::function<void(const SessionSnapshotResult& result)> done)
{
    if (AnyRunning())
        return false;
    running_ = true;
    ++loadsRunning;
    hooks_ = hooks;
    done_ = std::move(done);
    // A decoding worker stops first, and none starts until the model has taken the session.
    busy_ = std::make_unique<InputBusyScope>(loop_.Input());
    auto job = std::make_shared<Job>();
    job->copy = loop_.Model().StagingCopy();
    QThread* thread = QThread::create([job, path] { job->staged = StageSessionFile(std::move(job->copy), path); });
    thread->setObjectName(QStringLiteral("SessionLoad"));
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread, job] {
        thread->deleteLater();
        Adopt(job);
    });
    thread->start();
    return true;
}

void SessionFileLoad::Adopt(const std::shared_ptr<Job>& job)
{
    if (modelReaders > 0) {
        QTimer::singleShot(20, this, [this, job] { Adopt(job); });
        return;
    }
    const SessionSnapshotResult result = AdoptStagedSession(loop_.Model(), std::move(job->staged), hooks_);
    busy_.reset();
    running_ = false;
    --loadsRunning;
    const auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(result);
}
