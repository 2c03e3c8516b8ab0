#include "feed/inputloop.h"

#include "feed/drainpace.h"
#include "feed/draintransaction.h"

#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/platform/svatimer.h"
#include "shared/ticktimes.h"

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// The decoding worker: a thread that runs RunWorkerPass() again and again until it is stopped,
// resting 10 ms whenever a pass found nothing to decode.
class InputLoop::WorkerThread
{
public:
    explicit WorkerThread(InputLoop& loop) : loop_(loop), thread_([this] { Run(); }) {}
    ~WorkerThread()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    void Run()
    {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    return;
            }
            if (loop_.RunWorkerPass())
                continue;
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_; });
        }
    }

    InputLoop& loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above exists
};

InputLoop::InputLoop(FeedInput& input, TTallyrig& rig, RaceModel& model, OptionSet& options, QObject* parent)
    : QObject(parent), input_(input), rig_(rig), model_(model), options_(options),
      tick_(std::make_unique<TSVATimer>(this))
{
    tick_->setObjectName(QStringLiteral("tmrProcessInput"));
    tick_->SetThreadPriority(TThreadPriority::tpHigher);
    tick_->SetInterval(125);
    // While a backlog's next slice waits in the event queue the tick leaves the backlog to it: two
    // slices back to back would hold up the events queued between them.
    tick_->OnTimer = [this](QObject*) {
        if (!nextSliceQueued_)
            TakeTurn(true);
    };
    // Questions nobody can answer are written to the model's debug output.
    Prompts.log = [this](const QString& line) { model_.DebugLog.writeLine(line); };
}

InputLoop::~InputLoop()
{
    StopWorker();
    CommitDrainTransaction();
    if (openTransaction_)
        openTransaction_->Forget(); // another owner's transaction level is open in it
    tick_->SetEnabled(false);
}

void InputLoop::StartTick()
{
    tick_->SetEnabled(true);
}

void InputLoop::StopTick()
{
    tick_->SetEnabled(false);
    // No slice follows: what the last ones decoded is committed.
    if (!input_.IsBusy())
        CommitDrainTransaction();
}

void InputLoop::ProcessInputTimer()
{
    TakeTurn(false);
}

void InputLoop::TakeTurn(bool giveWayToCommit)
{
    const ticktimes::Scope timed("InputTurn");
    try {
        const bool drains = !input_.IsBusy() && !model_.RestoreInProgress && input_.Size() > 5 &&
                            !options_.isChecked(ProgramOption::UseThread) &&
                            !options_.isChecked(ProgramOption::VexaWebSocket);
        // The transaction a backlog's slices share ends once no slice follows (the rest of the
        // backlog went elsewhere, a restore or another kind of decoding begins).
        if (!drains && !input_.IsBusy()) {
            const ticktimes::Scope timed("Drain commit at the end");
            CommitDrainTransaction();
        }
        if (input_.IsBusy() || model_.RestoreInProgress || input_.Size() <= 5)
            return;
        if (options_.isChecked(ProgramOption::UseThread)) {
            if (!WorkerActive())
                StartWorker();
            return;
        }
        if (!options_.isChecked(ProgramOption::VexaWebSocket)) {
            const bool giveWay =
                giveWayToCommit && (CommitStillQueued() || DrainWritesBehind(rig_, model_, ResumeDrainWrites));
            if (!giveWay)
                ProcessFeedInput();
            // A backlog: the next slice follows once the events that waited have run (and the
            // drain before is stored, and the database thread has caught up with the writes).
            const bool behind = giveWay || (stoppedAtSlice_ && DrainWritesBehind(rig_, model_, ResumeDrainWrites));
            if ((giveWay || stoppedAtSlice_) && !nextSliceQueued_) {
                nextSliceQueued_ = true;
                QTimer::singleShot(behind ? CommitPoll : std::chrono::milliseconds(0), this, [this] {
                    nextSliceQueued_ = false;
                    TakeTurn(true);
                });
            }
        }
    } catch (const std::exception&) {
        model_.DebugLog.writeLine(QStringLiteral("*** Error in ProcessingInString"));
    }
}

void InputLoop::StartWorker()
{
    if (!worker_)
        worker_ = std::make_unique<WorkerThread>(*this);
}

void InputLoop::StopWorker()
{
    worker_.reset();
}

DisplayViews InputLoop::TakeDisplayViews()
{
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    PointViews(model_);
    DisplayViews views;
    views.Competitors = model_.ViewCompetitors();
    views.Order = model_.ViewOrder();
    views.Session = model_.ViewSession;
    // The web-socket handlers write the model without a drain: in that mode what they marked
    // counts here (a drain or the worker has noted its own changes already).
    if (options_.isChecked(ProgramOption::VexaWebSocket) && !model_.Changes.isEmpty())
        SessionChanged.store(true, std::memory_order_relaxed);
    views.Changes = model_.Changes.takeMarks();
    return views;
}
