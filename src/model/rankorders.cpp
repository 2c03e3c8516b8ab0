#include "model/rankorders.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/vieworderings.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Last lap times from here on are left where they were appended: the pass goes on in front of them.
constexpr int64_t UnsortedLastLapTime = 1073741824;

// One counter per class of the class table, for the class ranks of an ordering.
class ClassCounters
{
public:
    explicit ClassCounters(const ArrayOfLeaders& classes) : counts_(classes.size(), 0) {}
    // The next rank in the car's class; 0 when its class index is outside the class table.
    int32_t Next(int32_t classIndex)
    {
        if (classIndex < 0 || classIndex >= counts_.size())
            return 0;
        return ++counts_[classIndex];
    }

private:
    QVarLengthArray<int32_t, 32> counts_;
};

// Four figures compared in turn, as an ordering's rule put into a key.
struct SortKey
{
    int64_t first = 0;
    int64_t second = 0;
    int64_t third = 0;
    int64_t fourth = 0;
    auto operator<=>(const SortKey&) const = default;
};

// Orders the cars by a best time, cars without one behind, among themselves by laps and elapsed
// time. A car takes part with an active number and a best time above 0 or an elapsed time.
template <class BestTime>
void OrderByBestTime(const ArrayOfCompetitors& cars, TArrayOfScoreboard& order, BestTime bestTime)
{
    OrderingInsertion insertion(order, cars.size());
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars.at(i);
        if (car.ActiveNumber.isEmpty() || (bestTime(car) <= 0 && car.ElapsedTime < 0))
            continue;
        insertion.Insert(static_cast<int32_t>(i), [&](int32_t a, int32_t b) {
            const TCompetitorInfo& carA = cars.at(a);
            const TCompetitorInfo& carB = cars.at(b);
            const int64_t timeA = bestTime(carA);
            const int64_t timeB = bestTime(carB);
            if (timeA >= 1)
                return timeB < 1 || timeB > timeA;
            if (timeB >= 1)
                return false;
            return carA.Laps > carB.Laps || (carA.Laps == carB.Laps && carA.ElapsedTime < carB.ElapsedTime);
        });
    }
    insertion.CutToPlaced();
}

// The cars of an ordering in a sequence that takes a car anywhere in O(log n): a tree by position
// (a treap keyed implicitly by the size of the left side) in which every node also holds the
// smallest of two keys over its subtree, so that the last car whose key is at most a bound is
// found by one descent.
class KeyedSequence
{
public:
    enum Key { First = 0, Second = 1 };
    // A key that holds no car back.
    static constexpr int64_t None = std::numeric_limits<int64_t>::max();

    // Empties the sequence, keeping its storage for the next ordering.
    void Clear(qsizetype capacity)
    {
        nodes_.clear();
        nodes_.reserve(size_t(std::max<qsizetype>(capacity, 0)));
        root_ = -1;
    }

    // Inserts a car with its two keys at place `at` (0: front; Size(): back).
    void Insert(qsizetype at, int32_t car, int64_t first, int64_t second)
    {
        nodes_.push_back(Node{car, NextPriority(), {first, second}, {first, second}});
        const int added = static_cast<int>(nodes_.size() - 1);
        auto [front, back] = Split(root_, at);
        root_ = Merge(Merge(front, added), back);
    }

    // The place of the last car whose `key` is at most `bound`; -1 when there is none.
    qsizetype LastAtMost(Key key, int64_t bound) const
    {
        qsizetype before = 0;
        qsizetype found = -1;
        int t = root_;
        while (t >= 0 && Least(t, key) <= bound) {
            const Node& n = nodes_[size_t(t)];
            if (Least(n.right, key) <= bound) {
                before += Size(n.left) + 1;
                t = n.right;
            } else if (n.key[key] <= bound) {
                found = before + Size(n.left);
                break;
            } else {
                t = n.left;
            }
        }
        return found;
    }

    qsizetype Size() const { return Size(root_); }

    // The cars front to back.
    template <class Visit> void ForEach(Visit&& visit)
    {
        std::vector<int>& stack = stack_;
        stack.clear();
        int t = root_;
        while (t >= 0 || !stack.empty()) {
            while (t >= 0) {
                stack.push_back(t);
                t = nodes_[size_t(t)].left;
            }
            t = stack.back();
            stack.pop_back();
            visit(nodes_[size_t(t)].car);
            t = nodes_[size_t(t)].right;
        }
    }

private:
    struct Node
    {
        int32_t car = 0;
        uint32_t priority = 0;
        int64_t key[2] = {0, 0};
        int64_t least[2] = {0, 0};
        int left = -1;
        int right = -1;
        qsizetype size = 1;
    };

    qsizetype Size(int t) const { return t < 0 ? 0 : nodes_[size_t(t)].size; }
    int64_t Least(int t, Key key) const { return t < 0 ? None : nodes_[size_t(t)].least[key]; }

    void Update(int t)
    {
        Node& n = nodes_[size_t(t)];
        n.size = 1 + Size(n.left) + Size(n.right);
        for (int k = 0; k < 2; ++k)
            n.least[k] = std::min({n.key[k], Least(n.left, Key(k)), Least(n.right, Key(k))});
    }

    // The first `count` cars of t, and the rest.
    std::pair<int, int> Split(int t, qsizetype count)
    {
        if (t < 0)
            return {-1, -1};
        Node& n = nodes_[size_t(t)];
        if (Size(n.left) >= count) {
            auto [front, back] = Split(n.left, count);
            nodes_[size_t(t)].left = back;
            Update(t);
            return {front, t};
        }
        auto [front, back] = Split(n.right, count - Size(n.left) - 1);
        nodes_[size_t(t)].right = front;
        Update(t);
        return {t, back};
    }

    int Merge(int front, int back)
    {
        if (front < 0)
            return back;
        if (back < 0)
            return front;
        if (nodes_[size_t(front)].priority > nodes_[size_t(back)].priority) {
            const int right = Merge(nodes_[size_t(front)].right, back);
            nodes_[size_t(front)].right = right;
            Update(front);
            return front;
        }
        const int left = Merge(front, nodes_[size_t(back)].left);
        nodes_[size_t(back)].left = left;
        Update(back);
        return back;
    }

    uint32_t NextPriority()
    {
        // xorshift: a fixed sequence, so that the shape (and the cost) repeats from run to run.
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }

    std::vector<Node> nodes_;
    std::vector<int> stack_;
    int root_ = -1;
    uint32_t seed_ = 2463534242u;
};

// KeyedSequence in flat lists, searched from the back one car at a time. For a field of up to
// MostCars cars a search passes fewer cars than a descent of the tree costs in steps.
class FlatKeyedSequence
{
public:
    static constexpr qsizetype MostCars = 128;

    void Clear(qsizetype capacity)
    {
        const size_t room = size_t(std::max<qsizetype>(capacity, 0));
        cars_.clear();
        cars_.reserve(room);
        for (std::vector<int64_t>& keys : keys_) {
            keys.clear();
            keys.reserve(room);
        }
    }

    void Insert(qsizetype at, int32_t car, int64_t first, int64_t second)
    {
        cars_.insert(cars_.begin() + at, car);
        keys_[KeyedSequence::First].insert(keys_[KeyedSequence::First].begin() + at, first);
        keys_[KeyedSequence::Second].insert(keys_[KeyedSequence::Second].begin() + at, second);
    }

    qsizetype LastAtMost(KeyedSequence::Key key, int64_t bound) const
    {
        const int64_t* keys = keys_[key].data();
        qsizetype place = Size() - 1;
        while (place >= 0 && keys[place] > bound)
            --place;
        return place;
    }

    qsizetype Size() const { return qsizetype(cars_.size()); }

    template <class Visit> void ForEach(Visit&& visit)
    {
        for (const int32_t car : cars_)
            visit(car);
    }

private:
    std::vector<int32_t> cars_;
    std::vector<int64_t> keys_[2];
};

// The last-lap order by stable insertion, one step per car passed: needed while a car has a last
// lap time of UnsortedLastLapTime or more, whose pass goes on in front of it.
void LastLapOrderByInsertion(const ArrayOfCompetitors& list, const QVarLengthArray<bool, 128>& running,
                             TArrayOfScoreboard& order)
{
    const qsizetype count = list.size();
    OrderingInsertion insertion(order, count);
    for (qsizetype i = 0; i < count; ++i) {
        if (list.at(i).ActiveNumber.isEmpty())
            continue;
        insertion.Insert(static_cast<int32_t>(i), [&](int32_t a, int32_t b) {
            const TCompetitorInfo& carA = list.at(a);
            const TCompetitorInfo& carB = list.at(b);
            if (carA.LastLapTime >= UnsortedLastLapTime)
                return OrderStep::PassesOn;
            bool ahead = false;
            if (running[a])
                ahead = !running[b] || carA.LastLapTime < carB.LastLapTime;
            else
                ahead = carA.Position < carB.Position;
            return ahead ? OrderStep::GoesAhead : OrderStep::Stays;
        });
    }
    insertion.CutToPlaced();
}

// LastLapRank and LastLapClassRank of the cars in the order.
void WriteLastLapRanks(RaceModel& model, ArrayOfCompetitors& cars, const TArrayOfScoreboard& order)
{
    const ArrayOfCompetitors& list = cars;
    ClassCounters classes(model.ClassTable);
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order[k].CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        TCompetitorInfo& car = cars[index];
        car.LastLapRank = static_cast<int32_t>(k);
        if (const int32_t rank = classes.Next(car.ClassIndex))
            car.LastLapClassRank = rank;
    }
}

// The live projected order placed car by car in list order, by bisection until the first car
// without a line (in a race), then by one comparison per car passed, as the rule then asks.
void ProjectedOrderByInsertion(const ArrayOfCompetitors& list, const QVarLengthArray<int32_t, 128>& placed, bool race,
                               TArrayOfScoreboard& order)
{
    const auto ahead = [&](int32_t a, int32_t b) {
        const TCompetitorInfo& carA = list.at(a);
        const TCompetitorInfo& carB = list.at(b);
        if (!race)
            return carA.ProjectedBestTime >= 1 &&
                   (carB.ProjectedBestTime < 1 || carB.ProjectedBestTime > carA.ProjectedBestTime);
        if (carA.CurrentLapIndex != carB.CurrentLapIndex)
            return carA.CurrentLapIndex > carB.CurrentLapIndex;
        const int32_t lineA = carA.Telemetry.CurrentTimeLine;
        const int32_t lineB = carB.Telemetry.CurrentTimeLine;
        if (lineA < 0 || lineB < 0)
            return false; // a car with no line passes nobody on its lap
        if (lineA != lineB)
            return lineA > lineB;
        if (carA.SectionEntryElapsed != carB.SectionEntryElapsed)
            return carA.SectionEntryElapsed < carB.SectionEntryElapsed;
        return carA.TimeOfDay < carB.TimeOfDay;
    };
    OrderingInsertion insertion(order, list.size());
    bool bisect = true;
    for (const int32_t i : placed) {
        bisect = bisect && (!race || list.at(i).Telemetry.CurrentTimeLine >= 0);
        if (bisect)
            insertion.InsertSorted(i, ahead);
        else
            insertion.Insert(i, ahead);
    }
    insertion.CutToPlaced();
}

// The live projected order of the last rebuild on this thread, which the next one starts from.
KeptOrder<SortKey>& KeptProjectedOrder()
{
    thread_local KeptOrder<SortKey> kept;
    return kept;
}

} // namespace

void ForgetKeptProjectedOrder()
{
    KeptProjectedOrder().Forget();
}

void ComputeLastLapRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    const ArrayOfCompetitors& list = cars;
    const qsizetype count = list.size();
    const double now = SessionTimeUnits(model.ViewSession.ElapsedSeconds, model.ViewSession.TimeDivisor);

    // Running: crossed the line within two of its own last lap times.
    QVarLengthArray<bool, 128> running(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TCompetitorInfo& car = list.at(i);
        running[i] = car.LastLapTime > 0 && IsActiveStatus(car) &&
                     static_cast<double>(car.ElapsedTime) + 2.0 * static_cast<double>(car.LastLapTime) > now;
    }

    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LastLapOrder);
    bool unsorted = false;
    for (qsizetype i = 0; i < count && !unsorted; ++i)
        unsorted = !list.at(i).ActiveNumber.isEmpty() && list.at(i).LastLapTime >= UnsortedLastLapTime;
    if (!unsorted) {
        // Each car appended at the back moves forward past every car it goes ahead of: a running
        // car past the cars that are not running and the running cars with a longer last lap, any
        // other car past the cars of a higher position. It stops behind the last car that holds
        // it back, which the sequence finds: for a large field in O(log n) (the tree), else by a
        // search of flat lists from the back. One per thread, kept: an ordering after every
        // completed lap allocates nothing.
        const auto place = [&](auto& sequence) {
            sequence.Clear(count);
            for (qsizetype i = 0; i < count; ++i) {
                const TCompetitorInfo& car = list.at(i);
                if (car.ActiveNumber.isEmpty())
                    continue;
                const qsizetype behind = running[i] ? sequence.LastAtMost(KeyedSequence::First, car.LastLapTime)
                                                    : sequence.LastAtMost(KeyedSequence::Second, car.Position);
                sequence.Insert(behind + 1, static_cast<int32_t>(i), running[i] ? car.LastLapTime : KeyedSequence::None,
                                car.Position);
            }
            order.resize(sequence.Size() + 1);
            qsizetype slot = 1;
            sequence.ForEach([&](int32_t car) { order[slot++] = TScoreboard{car, 0}; });
        };
        if (count <= FlatKeyedSequence::MostCars) {
            thread_local FlatKeyedSequence sequence;
            place(sequence);
        } else {
            thread_local KeyedSequence sequence;
            place(sequence);
        }
    } else {
        LastLapOrderByInsertion(list, running, order);
    }
    WriteLastLapRanks(model, cars, order);
}

void ComputeLiveProjectedRank(RaceModel& model)
{
    const QString& trackStatus = model.ViewSession.TrackStatus;
    if (trackStatus.isEmpty() || trackStatus.startsWith(QLatin1Char('C')) || trackStatus.startsWith(QLatin1Char('U')))
        return;
    const bool race = IsRaceSession(model.ViewSession);
    ArrayOfCompetitors& list = model.ViewCompetitors();
    const qsizetype count = list.size();
    // The ranks of the cars are written below: the list is unshared once, then read and written in place.
    TCompetitorInfo* cars = count == 0 ? nullptr : list.data();
    PrefetchLeadingFields(cars, count);

    // The rule as a key, read out of each car in one pass: in a race by lap and line (both
    // descending), time at the line and time of day; else by the best projected time, cars without
    // one (below 1) behind. As long as no car is without a line it is a strict weak ordering, and
    // the order is sorted by it; else the cars are placed one by one (ProjectedOrderByInsertion).
    QVarLengthArray<SortKey, 128> sortKeys(count);
    QVarLengthArray<int32_t, 128> placed;
    KeptOrder<SortKey>& kept = KeptProjectedOrder();
    kept.Begin(count);
    bool sorted = true;
    for (qsizetype i = 0; i < count; ++i) {
        const TCompetitorInfo& car = cars[i];
        if (car.ActiveNumber.isEmpty())
            continue;
        placed.append(static_cast<int32_t>(i));
        if (race) {
            const int32_t line = car.Telemetry.CurrentTimeLine;
            sorted = sorted && line >= 0;
            sortKeys[i] =
                SortKey{-int64_t{car.CurrentLapIndex}, -int64_t{line}, car.SectionEntryElapsed, car.TimeOfDay};
        } else if (car.ProjectedBestTime >= 1) {
            sortKeys[i] = SortKey{0, car.ProjectedBestTime, 0, 0};
        } else {
            sortKeys[i] = SortKey{1, 0, 0, 0};
        }
        kept.Note(static_cast<int32_t>(i), sortKeys[i]);
    }

    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LiveProjectedOrder);
    if (sorted) {
        kept.Finish(order, placed.constData(), placed.size(), count, sortKeys.constData());
    } else {
        kept.Forget();
        ProjectedOrderByInsertion(list, placed, race, order);
    }

    ClassCounters classes(model.ClassTable);
    ArrayOfLeaders& leaders = ViewProjectedClassTable(model);
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order.at(k).CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        TCompetitorInfo& car = cars[index];
        car.LiveProjectedRank = static_cast<int32_t>(k);
        if (race)
            car.ProjectedRank = static_cast<int32_t>(k);
        const int32_t classRank = classes.Next(car.ClassIndex);
        if (classRank == 0)
            continue;
        car.ProjectedClassRank = classRank;
        if (classRank == 1) {
            if (leaders.size() < car.ClassIndex + 1) {
                leaders.resize(car.ClassIndex + 1);
                leaders[car.ClassIndex].ClassName = car.ClassName;
            }
            leaders[car.ClassIndex].LeaderIndex = index;
            leaders[car.ClassIndex].LeaderLaps = car.Laps;
        }
    }
}

void ComputeNonTowRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::NonTowOrder);
    OrderByBestTime(cars, order, [](const TCompetitorInfo& car) { return int64_t{car.NonTowFastTime}; });
    for (qsizetype k = 1; k < order.size(); ++k)
        if (IsCompetitorIndex(cars, order[k].CompetitorIndex))
            cars[order[k].CompetitorIndex].NonTowRank = static_cast<int32_t>(k);

    TSessionInfo& session = model.ViewSession;
    if (order.size() > 1 && IsCompetitorIndex(cars, order[1].CompetitorIndex)) {
        session.NonTowFastestIndex = order[1].CompetitorIndex;
        session.NonTowFastestTime = cars.at(order[1].CompetitorIndex).NonTowFastTime;
    } else {
        session.NonTowFastestIndex = -1;
        session.NonTowFastestTime = 0;
    }
}

void ComputeOverallRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::OverallRankOrder);
    OrderByBestTime(cars, order, [](const TCompetitorInfo& car) { return car.OverallBestTime; });
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order[k].CompetitorIndex;
        if (!IsCompetitorIndex(cars, index))
            continue;
        cars[index].OverallRank = static_cast<int32_t>(k);
        order[k].Value = cars.at(index).Laps;
    }
}
