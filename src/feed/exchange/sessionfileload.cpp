#include "feed/exchange/sessionfileload.h"

#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "model/trackorder.h"
#include "sessiondb/sessionfile.h"

#include <QTimer>

#include <map>
#include <mutex>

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
    const QStringList carsAsFiled = job->staged.CarsAsFiled;
    const SessionSnapshotResult result = AdoptStagedSession(loop_.Model(), std::move(job->staged), hooks_);
    if (result) {
        // The cars on the track and in the pit lane from the status and last line each car's record
        // holds, as after a restore: the IN PIT list and the maps show the field from the first
        // tick. Cars the orders' rules do not separate stand in the order the saving program held
        // them (the file's), not that of the re-sort by number.
        const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
        RaceModel& model = loop_.Model();
        QList<int32_t> listed;
        std::map<QString, qsizetype> seen; // per number, the cars of that number placed so far
        for (const QString& number : carsAsFiled) {
            const QList<int32_t>& found = model.CompetitorNumbers.Find(model.CompetitorList, number);
            if (qsizetype& next = seen[number]; next < found.size())
                listed.append(found.at(next++));
        }
        BuildTrackOrdersAsListed(model, loop_.Options().isChecked(ProgramOption::MergePitLane), listed);
        model.Changes.markAllCars(CarChangeStanding);
    }
    busy_.reset();
    running_ = false;
    --loadsRunning;
    const auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(result);
}
