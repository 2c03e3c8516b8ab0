/*
 * Holds the race model's state together: which lists the views show, which threads may write, and
 * how a whole model is copied and swapped in. PointViewsAtSession chooses the live or replayed
 * source, and the view accessors resolve that choice on each call. A detached running order
 * overrides it until it is shared back or the views are pointed again. Staged work runs on a copy
 * whose state is then moved into the original, which keeps its own owner thread.
 */
#include "model/racemodel.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

RaceModel::RaceModel() : owner_(QThread::currentThread()) {}

std::unique_ptr<RaceModel> RaceModel::StagingCopy() const
{
    std::unique_ptr<RaceModel> copy(new RaceModel(*this));
    copy->owner_ = QThread::currentThread();
    return copy;
}

void RaceModel::AdoptState(RaceModel&& staged)
{
    // The move assignment also copies the staged model's owner_, so this model's owner is saved
    // first and put back afterwards. The writer slot and debug log need no such care, as their own
    // assignments do nothing.
    QThread* const owner = owner_;
    *this = std::move(staged);
    owner_ = owner;
}

namespace {

// The live, the replayed or the empty member, as the view source says.
template <class T> T& Viewed(ViewSource source, T& live, T& replayed, T& none)
{
    switch (source) {
    case ViewSource::Live:
        return live;
    case ViewSource::Replay:
        return replayed;
    case ViewSource::None:
        break;
    }
    return none;
}

} // namespace

ArrayOfCompetitors& RaceModel::ViewCompetitors()
{
    noCompetitors_.clear(); // a caller may have written into the empty view
    return Viewed(viewSource_, CompetitorList, ReplayState.Competitors, noCompetitors_);
}

const ArrayOfCompetitors& RaceModel::ViewCompetitors() const
{
    return Viewed(viewSource_, CompetitorList, ReplayState.Competitors, noCompetitors_);
}

TArrayOfScoreboard& RaceModel::ViewOrder()
{
    if (viewOrderDetached_)
        return detachedOrder_;
    noOrder_.clear();
    return Viewed(viewSource_, MainOrder, ReplayState.MainOrder, noOrder_);
}

const TArrayOfScoreboard& RaceModel::ViewOrder() const
{
    if (viewOrderDetached_)
        return detachedOrder_;
    return Viewed(viewSource_, MainOrder, ReplayState.MainOrder, noOrder_);
}

TArrayOfScoreboard& RaceModel::DetachViewOrder()
{
    if (!viewOrderDetached_) {
        // ViewOrder() must run before the flag is set; afterwards it would return detachedOrder_
        // itself and nothing would be copied.
        detachedOrder_ = ViewOrder();
        detachedOrder_.detach();
        viewOrderDetached_ = true;
    }
    return detachedOrder_;
}

void RaceModel::ShareViewOrderBack()
{
    if (!viewOrderDetached_)
        return;
    // The target is resolved through Viewed() directly, so the array lands in the source list;
    // with no source it goes to noOrder_, which the next non-const ViewOrder() empties.
    viewOrderDetached_ = false;
    noOrder_.clear();
    Viewed(viewSource_, MainOrder, ReplayState.MainOrder, noOrder_) = std::move(detachedOrder_);
    detachedOrder_.clear();
}

std::array<TArrayOfScoreboard*, 9> RaceModel::Orderings()
{
    return {&MainOrder,    &OverallRankOrder, &RollingQualifyingOrder, &NonTowOrder,     &LiveProjectedOrder,
            &LastLapOrder, &TrackOrder,       &PitLaneOrder,           &LeaderTrackOrder};
}

bool RaceModel::isWriterThread() const
{
    QThread* current = QThread::currentThread();
    return current == owner_ || current == writer_.thread.load(std::memory_order_acquire);
}

void RaceModel::assertWriter() const
{
    Q_ASSERT_X(isWriterThread(), "RaceModel::assertWriter",
               "the race model is written from a thread that neither owns it nor holds the input lock");
}

RaceModelWriterScope::RaceModelWriterScope(RaceModel& model)
    : model_(model), previous_(model.writer_.thread.exchange(QThread::currentThread(), std::memory_order_acq_rel))
{
}

RaceModelWriterScope::~RaceModelWriterScope()
{
    // Restoring the previous thread instead of null lets scopes nest, provided they end in reverse
    // order of creation.
    model_.writer_.thread.store(previous_, std::memory_order_release);
}

RaceModel& TheRaceModel()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel; // lives until the process ends, like the globals it holds
        // Without an application object, the model stays owned by whichever thread called first.
        if (QCoreApplication* app = QCoreApplication::instance())
            m->setOwnerThread(app->thread());
        return m;
    }();
    return *model;
}

TSessionInfo& PointViewsAtSession(RaceModel& model)
{
    if (model.ReplayState.Active) {
        model.setViewSource(ViewSource::Replay);
        return model.ReplayState.Session;
    }
    model.setViewSource(ViewSource::Live);
    return model.CurrentSession;
}

void PointViews(RaceModel& model)
{
    model.ViewSession = PointViewsAtSession(model);
}

void WriteBackViewSession(RaceModel& model)
{
    // Goes by the source last pointed at, not by ReplayState.Active, so a replay switched on or
    // off since then does not redirect the copy.
    switch (model.viewSource()) {
    case ViewSource::Live:
        model.CurrentSession = model.ViewSession;
        break;
    case ViewSource::Replay:
        model.ReplayState.Session = model.ViewSession;
        break;
    case ViewSource::None:
        break;
    }
}

void ShowUserMessage(RaceModel& model, const QString& text)
{
    if (model.UserMessage)
        model.UserMessage(text);
    else
        qWarning("%s", qUtf8Printable(text));
}
