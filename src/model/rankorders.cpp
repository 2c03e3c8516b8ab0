#include "model/rankorders.h"

#include "model/classes.h"
#include "model/fastlapedit.h"
#include "model/keptkeyedorder.h"
#include "model/leadingfields.h"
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

// One counter per class of the class table, for the class ranks of an ordering. Made at every
// rebuild: the usual few classes are counted in place, without a call to size the counters.
class ClassCounters
{
public:
    explicit ClassCounters(const ArrayOfLeaders& classes) : size_(classes.size())
    {
        if (size_ <= InPlace) {
            counts_ = inPlace_;
            std::fill_n(counts_, size_, 0);
        } else {
            more_.assign(size_t(size_), 0);
            counts_ = more_.data();
        }
    }
    ClassCounters(const ClassCounters&) = delete;
    ClassCounters& operator=(const ClassCounters&) = delete;

    // The next rank in the car's class; 0 when its class index is outside the class table.
    int32_t Next(int32_t classIndex)
    {
        if (classIndex < 0 || classIndex >= size_)
            return 0;
        return ++counts_[classIndex];
    }
    // The cars of the class counted so far.
    int32_t Count(int32_t classIndex) const { return classIndex < 0 || classIndex >= size_ ? 0 : counts_[classIndex]; }

private:
    static constexpr qsizetype InPlace = 32;
    qsizetype size_;
    int32_t* counts_ = nullptr;
    int32_t inPlace_[InPlace];
    std::vector<int32_t> more_;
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
// time. A car takes part with an active number and a best time above 0 or an elapsed time. The
// rule is a strict weak ordering, put into a key (cars it does not separate stay in list order):
// the order is kept in `kept` from one rebuild to the next, and after a completed lap only the car
// whose key changed moves.
template <class BestTime>
void OrderByBestTime(const ArrayOfCompetitors& cars, TArrayOfScoreboard& order, BestTime bestTime,
                     KeptKeyedOrder<SortKey>& kept)
{
    const qsizetype count = cars.size();
    const TCompetitorInfo* list = cars.constData();
    kept.Begin(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TCompetitorInfo& car = list[i];
        const int64_t time = bestTime(car);
        if (car.ActiveNumber.isEmpty() || (time <= 0 && car.ElapsedTime < 0))
            continue;
        // A best time ahead of none, the shorter ahead; without one, more laps ahead, then the
        // shorter elapsed time.
        kept.Place(static_cast<int32_t>(i),
                   time >= 1 ? SortKey{0, time, 0, 0} : SortKey{1, -int64_t{car.Laps}, car.ElapsedTime, 0});
    }
    kept.Finish(order);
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

// The last-lap order when no car that is not running stands below a running car in position
// (the usual case: cars that stopped or have not yet completed a lap stand behind). Every car then
// lands where LastLapOrderByPlacing puts it by sorting: the running cars first, by last lap time,
// the others by position, cars the rule does not separate in list order. The order is kept from
// one rebuild to the next, so after a completed lap only the cars whose key changed move.
void LastLapOrderBySort(const ArrayOfCompetitors& list, const QVarLengthArray<bool, 128>& running,
                        TArrayOfScoreboard& order)
{
    thread_local KeptKeyedOrder<SortKey> kept;
    const qsizetype count = list.size();
    const TCompetitorInfo* cars = list.constData();
    kept.Begin(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TCompetitorInfo& car = cars[i];
        if (!car.ActiveNumber.isEmpty())
            kept.Place(static_cast<int32_t>(i),
                       running[i] ? SortKey{0, car.LastLapTime, 0, 0} : SortKey{1, car.Position, 0, 0});
    }
    kept.Finish(order);
}

// The last-lap order car by car in list order: each car appended at the back moves forward past
// every car it goes ahead of, a running car past the cars that are not running and the running
// cars with a longer last lap, any other car past the cars of a higher position. It stops behind
// the last car that holds it back, which the sequence finds: for a large field in O(log n) (the
// tree), else by a search of flat lists from the back. One per thread, kept: an ordering after
// every completed lap allocates nothing.
void LastLapOrderByPlacing(const ArrayOfCompetitors& list, const QVarLengthArray<bool, 128>& running,
                           TArrayOfScoreboard& order)
{
    const qsizetype count = list.size();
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
}

// LastLapRank and LastLapClassRank of the cars in the order.
void WriteLastLapRanks(RaceModel& model, ArrayOfCompetitors& cars, const TArrayOfScoreboard& order)
{
    ClassCounters classes(model.ClassTable);
    TCompetitorInfo* ranked = cars.data();
    const TScoreboard* entries = order.constData();
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = entries[k].CompetitorIndex;
        if (!IsCompetitorIndex(cars, index))
            continue;
        TCompetitorInfo& car = ranked[index];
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

// What the live projected order reads and writes of one car, as it was at the end of the last
// rebuild. A car whose record still holds all of it is not read again.
struct ProjectedCarCopy
{
    bool copied = false;
    bool noActiveNumber = true;
    int32_t classIndex = 0;
    int32_t laps = 0;
    int32_t currentLap = 0;
    int32_t currentTimeLine = 0;
    int32_t projectedBestTime = 0;
    int32_t projectedRank = 0;
    int32_t liveProjectedRank = 0;
    int32_t projectedClassRank = 0;
    int64_t sectionEntryElapsed = 0;
    int64_t timeOfDay = 0;
    bool rewritten = false; // the rebuild wrote one of the car's fields: its leading bytes are copied again

    void Copy(const TCompetitorInfo& car)
    {
        // Every field the live projected order reads or writes of a car is among the leading
        // fields (the class name, read for a class new to the table, is read at every rebuild).
        Q_ASSERT(LeadingFieldsCopy::Covers(car, &car.ActiveNumber, sizeof car.ActiveNumber) &&
                 LeadingFieldsCopy::Covers(car, &car.ClassIndex, sizeof car.ClassIndex) &&
                 LeadingFieldsCopy::Covers(car, &car.TimeOfDay, sizeof car.TimeOfDay) &&
                 LeadingFieldsCopy::Covers(car, &car.SectionEntryElapsed, sizeof car.SectionEntryElapsed) &&
                 LeadingFieldsCopy::Covers(car, &car.Telemetry.CurrentTimeLine, sizeof car.Telemetry.CurrentTimeLine));
        copied = true;
        noActiveNumber = car.ActiveNumber.isEmpty();
        classIndex = car.ClassIndex;
        laps = car.Laps;
        currentLap = car.CurrentLapIndex;
        currentTimeLine = car.Telemetry.CurrentTimeLine;
        projectedBestTime = car.ProjectedBestTime;
        projectedRank = car.ProjectedRank;
        liveProjectedRank = car.LiveProjectedRank;
        projectedClassRank = car.ProjectedClassRank;
        sectionEntryElapsed = car.SectionEntryElapsed;
        timeOfDay = car.TimeOfDay;
    }

    // The rule as a key: in a race by lap and line (both descending), time at the line and time
    // of day; else by the best projected time, cars without one (below 1) behind.
    SortKey KeyOf(bool race) const
    {
        if (race)
            return SortKey{-int64_t{currentLap}, -int64_t{currentTimeLine}, sectionEntryElapsed, timeOfDay};
        if (projectedBestTime >= 1)
            return SortKey{0, projectedBestTime, 0, 0};
        return SortKey{1, 0, 0, 0};
    }
};

// The live projected order's state kept on one thread from one rebuild to the next: each car's
// copy, its key and the sorted order.
struct KeptProjectedState
{
    std::vector<ProjectedCarCopy> cars;
    std::vector<SortKey> sortKeys;
    KeptOrder<SortKey> order;
    bool race = false;
    std::vector<int32_t> changed; // the cars that changed since the last rebuild
    // Read off the copies (ListCars) whenever a car comes, leaves or gets or loses its line.
    QVarLengthArray<int32_t, 128> placed; // the cars that take part, in list order
    bool everyCarHasLine = true;          // every car that takes part has a timing line (0 or more)
    bool listsStale = true;
    // What the last rebuild gave: the entries by slot (from slot 1), each car's ranks (0: none) and
    // each class's leader (-1: none), for ClassTable of `classCount` classes. A rebuild looks again
    // only at the slots whose car changed and at the cars that changed.
    std::vector<TScoreboard> lastOrder;
    std::vector<int32_t> rankOf;
    std::vector<int32_t> classRankOf;
    std::vector<int32_t> leaderOf;
    qsizetype classCount = -1;
    bool classChanged = true;       // a car changed class: every slot is looked at
    std::vector<int32_t> rewritten; // the cars whose fields this rebuild wrote

    // Makes room for `count` cars; a change between race and other sessions makes every car be
    // read again.
    void Begin(qsizetype count, bool isRace)
    {
        if (race != isRace) {
            race = isRace;
            LeadingFieldsWatchOfThread().Forget(LeadingFieldsReader::ProjectedOrder);
            cars.clear();
        }
        if (cars.size() != size_t(count)) {
            listsStale = true;
            classChanged = true;
        }
        cars.resize(size_t(count));
        sortKeys.resize(size_t(count));
        rankOf.resize(size_t(count));
        classRankOf.resize(size_t(count));
    }

    void ListCars()
    {
        placed.clear();
        everyCarHasLine = true;
        for (size_t i = 0; i < cars.size(); ++i) {
            if (cars[i].noActiveNumber)
                continue;
            placed.append(static_cast<int32_t>(i));
            everyCarHasLine = everyCarHasLine && cars[i].currentTimeLine >= 0;
        }
        listsStale = false;
    }
};

KeptProjectedState& ProjectedStateOfThread()
{
    thread_local KeptProjectedState state;
    return state;
}

// Writes the ranks of the live projected order `order` and its class leaders, as a pass over every
// slot would (LiveProjectedRank, ProjectedRank in races, ProjectedClassRank by class, the leader of
// each class with its laps), but looks only at the slots whose car differs from the last rebuild's
// and at the cars that changed since (`state.changed`). A field is written where it differs from
// the car's copy, which the record still holds. `sameAsLast`: the order holds the same cars in the
// same slots as the last rebuild's (as the kept order tells without comparing them).
void WriteProjectedRanks(RaceModel& model, KeptProjectedState& state, const TArrayOfScoreboard& order,
                         const ArrayOfCompetitors& list, TCompetitorInfo* cars, bool sorted, bool sameAsLast)
{
    ProjectedCarCopy* copies = state.cars.data();
    const bool race = state.race;
    const TScoreboard* entries = order.constData();
    const qsizetype carsInOrder = order.size() - 1;
    const qsizetype carsInLastOrder = qsizetype(state.lastOrder.size());
    const qsizetype classCount = model.ClassTable.size();
    int32_t* rankOf = state.rankOf.data();
    int32_t* classRankOf = state.classRankOf.data();
    std::vector<int32_t>& rewritten = state.rewritten;
    rewritten.clear();
    const auto rewrite = [&](ProjectedCarCopy& copy, int32_t index) {
        if (!copy.rewritten) {
            copy.rewritten = true;
            rewritten.push_back(index);
        }
    };

    // The carsInOrder [from, to] of the new order and [from, lastTo] of the last one hold other cars.
    const bool all = !sorted || state.classChanged || classCount != state.classCount;
    qsizetype from = 1;
    qsizetype to = carsInOrder;
    qsizetype lastTo = carsInLastOrder;
    if (all) {
        std::fill(state.rankOf.begin(), state.rankOf.end(), 0);
        std::fill(state.classRankOf.begin(), state.classRankOf.end(), 0);
        state.leaderOf.assign(size_t(std::max<qsizetype>(classCount, 0)), -1);
        lastTo = 0;
    } else if (sameAsLast && carsInOrder == carsInLastOrder) {
        Q_ASSERT_X(EqualEntries(entries + 1, state.lastOrder.data(), carsInOrder), "WriteProjectedRanks",
                   "the kept order moved no car, yet the order differs from the last one");
        from = carsInOrder + 1;
        to = carsInOrder;
        lastTo = to;
    } else {
        const TScoreboard* last = state.lastOrder.data();
        from += EqualEntriesAtFront(entries + 1, last, std::min(carsInOrder, carsInLastOrder));
        if (carsInOrder == carsInLastOrder) {
            to -= EqualEntriesAtBack(entries + from, last + from - 1, to - from + 1);
            lastTo = to;
        }
    }
    for (qsizetype k = from; k <= lastTo; ++k) {
        const int32_t index = state.lastOrder[size_t(k - 1)].CompetitorIndex;
        rankOf[index] = 0;
        classRankOf[index] = 0;
    }

    // The class ranks of the carsInOrder before `from` are those of the last rebuild: counted again
    // where a slot from `from` on is ranked or the classes without a car are looked for below.
    // The same cars in the same slots (the usual crossing) need no count.
    const bool lengthChanged = carsInOrder != carsInLastOrder || all;
    ClassCounters classes(model.ClassTable);
    if (from <= to || lengthChanged)
        for (qsizetype k = 1; k < from; ++k)
            classes.Next(copies[entries[k].CompetitorIndex].classIndex);

    for (qsizetype k = from; k <= to; ++k) {
        const int32_t index = entries[k].CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        ProjectedCarCopy& copy = copies[index];
        const auto rank = static_cast<int32_t>(k);
        rankOf[index] = rank;
        const int32_t classIndex = copy.classIndex;
        const int32_t classRank = classes.Next(classIndex);
        classRankOf[index] = classRank;
        if (classRank == 1)
            state.leaderOf[size_t(classIndex)] = index;
    }
    // The order's length changed: a class with no car from `from` on and none before has no leader.
    if (lengthChanged)
        for (qsizetype c = 0; c < classCount; ++c)
            if (classes.Count(int32_t(c)) == 0)
                state.leaderOf[size_t(c)] = -1;

    // The ranks of the carsInOrder looked at and of the cars that changed, where the records differ.
    const auto writeRanks = [&](int32_t index) {
        ProjectedCarCopy& copy = copies[index];
        const int32_t rank = rankOf[index];
        if (rank == 0)
            return;
        if (copy.liveProjectedRank != rank) {
            copy.liveProjectedRank = rank;
            rewrite(copy, index);
            cars[index].LiveProjectedRank = rank;
        }
        if (race && copy.projectedRank != rank) {
            copy.projectedRank = rank;
            rewrite(copy, index);
            cars[index].ProjectedRank = rank;
        }
        const int32_t classRank = classRankOf[index];
        if (classRank != 0 && copy.projectedClassRank != classRank) {
            copy.projectedClassRank = classRank;
            rewrite(copy, index);
            cars[index].ProjectedClassRank = classRank;
        }
    };
    for (qsizetype k = from; k <= to; ++k)
        if (IsCompetitorIndex(list, entries[k].CompetitorIndex))
            writeRanks(entries[k].CompetitorIndex);
    for (const int32_t index : state.changed)
        writeRanks(index);

    // The class leaders: in order of their carsInOrder where the table must grow (a class's name is
    // given as its entry is made), else class by class.
    ArrayOfLeaders& leaders = ViewProjectedClassTable(model);
    bool grows = false;
    for (qsizetype c = leaders.size(); c < classCount && !grows; ++c)
        grows = state.leaderOf[size_t(c)] >= 0;
    if (grows) {
        ClassCounters again(model.ClassTable);
        for (qsizetype k = 1; k <= carsInOrder; ++k) {
            const int32_t index = entries[k].CompetitorIndex;
            if (!IsCompetitorIndex(list, index))
                continue;
            const int32_t classIndex = copies[index].classIndex;
            if (again.Next(classIndex) != 1)
                continue;
            if (leaders.size() < classIndex + 1) {
                leaders.resize(classIndex + 1);
                leaders[classIndex].ClassName = cars[index].ClassName;
            }
            leaders[classIndex].LeaderIndex = index;
            leaders[classIndex].LeaderLaps = copies[index].laps;
        }
    } else {
        for (qsizetype c = 0; c < classCount; ++c) {
            const int32_t index = state.leaderOf[size_t(c)];
            if (index < 0)
                continue;
            TClassLeader& leader = leaders[c];
            leader.LeaderIndex = index;
            leader.LeaderLaps = copies[index].laps;
        }
    }

    for (const int32_t index : rewritten) {
        copies[index].rewritten = false;
        LeadingFieldsWatchOfThread().Wrote(LeadingFieldsReader::ProjectedOrder, cars, index);
    }
    state.lastOrder.resize(size_t(std::max<qsizetype>(carsInOrder, 0)));
    for (qsizetype k = from; k <= carsInOrder; ++k)
        state.lastOrder[size_t(k - 1)] = entries[k];
    state.classCount = classCount;
    state.classChanged = false;
}

} // namespace

void ForgetKeptProjectedOrder()
{
    ProjectedStateOfThread() = KeptProjectedState();
    LeadingFieldsWatchOfThread().Forget(LeadingFieldsReader::ProjectedOrder);
}

void ComputeLastLapRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    const ArrayOfCompetitors& list = cars;
    const qsizetype count = list.size();
    const double now = SessionTimeUnits(model.ViewSession.ElapsedSeconds, model.ViewSession.TimeDivisor);

    // Running: crossed the line within two of its own last lap times.
    QVarLengthArray<bool, 128> running(count);
    bool unsorted = false;
    // The highest position of a running car and the lowest of a car that is not running.
    int32_t lastRunning = std::numeric_limits<int32_t>::min();
    int32_t firstOther = std::numeric_limits<int32_t>::max();
    for (qsizetype i = 0; i < count; ++i) {
        const TCompetitorInfo& car = list.at(i);
        running[i] = car.LastLapTime > 0 && IsActiveStatus(car) &&
                     static_cast<double>(car.ElapsedTime) + 2.0 * static_cast<double>(car.LastLapTime) > now;
        if (car.ActiveNumber.isEmpty())
            continue;
        unsorted = unsorted || car.LastLapTime >= UnsortedLastLapTime;
        if (running[i])
            lastRunning = std::max(lastRunning, car.Position);
        else
            firstOther = std::min(firstOther, car.Position);
    }

    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LastLapOrder);
    if (unsorted)
        LastLapOrderByInsertion(list, running, order);
    else if (lastRunning <= firstOther)
        LastLapOrderBySort(list, running, order);
    else
        LastLapOrderByPlacing(list, running, order);
    WriteLastLapRanks(model, cars, order);
}

namespace {

// ComputeLiveProjectedRank; with `afterTrackOrder`, right after the track order's rebuild when no
// car but `written` was written since.
void RebuildLiveProjectedOrder(RaceModel& model, bool afterTrackOrder, const TCompetitorInfo* written)
{
    // No order under a status that begins with "C" or "U", nor without a status.
    const QString& trackStatus = model.ViewSession.TrackStatus;
    if (trackStatus.isEmpty() || trackStatus.front() == u'C' || trackStatus.front() == u'U')
        return;
    const bool race = IsRaceSession(model.ViewSession);
    ArrayOfCompetitors& list = model.ViewCompetitors();
    const qsizetype count = list.size();
    // The ranks of the cars are written below: the list is unshared once, then read and written in place.
    TCompetitorInfo* cars = count == 0 ? nullptr : list.data();

    // Each car is compared with the copy of its leading fields (shared with the track order, which
    // compared every car just before when `afterTrackOrder`: then only the car written since is);
    // only a car that changed since the last rebuild is read again, and moved in the kept order if
    // it came, left or its key changed. The rule as a key (ProjectedCarCopy::KeyOf) is a strict
    // weak ordering as long as no car in a race is without a line, and the order is then sorted by
    // it; else the cars are placed one by one (ProjectedOrderByInsertion).
    KeptProjectedState& state = ProjectedStateOfThread();
    state.Begin(count, race);
    ProjectedCarCopy* copies = state.cars.data();
    SortKey* sortKeys = state.sortKeys.data();
    KeptOrder<SortKey>& kept = state.order;
    kept.BeginMarked(count);
    LeadingFieldsWatch& watch = LeadingFieldsWatchOfThread();
    if (afterTrackOrder)
        watch.FindChangedAfter(LeadingFieldsReader::ProjectedOrder, LeadingFieldsReader::TrackOrder, cars, count,
                               written, state.changed);
    else
        watch.FindChanged(LeadingFieldsReader::ProjectedOrder, cars, count, state.changed);
    for (const int32_t index : state.changed) {
        ProjectedCarCopy& copy = copies[index];
        const bool known = copy.copied;
        const bool placedBefore = !copy.noActiveNumber;
        const bool lineBefore = copy.currentTimeLine >= 0;
        const int32_t classBefore = copy.classIndex;
        const SortKey keyBefore = sortKeys[index];
        copy.Copy(cars[index]);
        if (!known || classBefore != copy.classIndex)
            state.classChanged = true;
        sortKeys[index] = copy.KeyOf(race);
        if (!known || placedBefore == copy.noActiveNumber || lineBefore != (copy.currentTimeLine >= 0))
            state.listsStale = true;
        if (!known || placedBefore == copy.noActiveNumber || (!copy.noActiveNumber && !(sortKeys[index] == keyBefore)))
            kept.Mark(index);
    }
    if (state.listsStale)
        state.ListCars();
    const QVarLengthArray<int32_t, 128>& placed = state.placed;
    // The key is a strict weak ordering unless a car in a race is without a line.
    const bool sorted = !race || state.everyCarHasLine;

    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LiveProjectedOrder);
    bool sameAsLast = false;
    if (sorted) {
        sameAsLast = kept.Finish(order, placed.constData(), placed.size(), count, sortKeys);
    } else {
        kept.Forget();
        ProjectedOrderByInsertion(list, placed, race, order);
    }

    WriteProjectedRanks(model, state, order, list, cars, sorted, sameAsLast);
}

} // namespace

void ComputeLiveProjectedRank(RaceModel& model)
{
    RebuildLiveProjectedOrder(model, false, nullptr);
}

void ComputeLiveProjectedRankAfterTrackOrder(RaceModel& model, const TCompetitorInfo& written)
{
    RebuildLiveProjectedOrder(model, true, &written);
}

void ComputeNonTowRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::NonTowOrder);
    thread_local KeptKeyedOrder<SortKey> kept;
    OrderByBestTime(
        cars, order, [](const TCompetitorInfo& car) { return int64_t{car.NonTowFastTime}; }, kept);
    TCompetitorInfo* ranked = cars.data();
    const TScoreboard* entries = order.constData();
    for (qsizetype k = 1; k < order.size(); ++k)
        if (IsCompetitorIndex(cars, entries[k].CompetitorIndex))
            ranked[entries[k].CompetitorIndex].NonTowRank = static_cast<int32_t>(k);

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
    thread_local KeptKeyedOrder<SortKey> kept;
    OrderByBestTime(
        cars, order, [](const TCompetitorInfo& car) { return car.OverallBestTime; }, kept);
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order[k].CompetitorIndex;
        if (!IsCompetitorIndex(cars, index))
            continue;
        cars[index].OverallRank = static_cast<int32_t>(k);
        order[k].Value = cars.at(index).Laps;
    }
}

int32_t FirstByOwnBestTime(const ArrayOfCompetitors& cars)
{
    int32_t first = -1;
    SortKey firstKey{};
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars.at(i);
        const int64_t time = BestOfPracticeAndFast(car);
        if (car.ActiveNumber.isEmpty() || (time <= 0 && car.ElapsedTime < 0))
            continue;
        const SortKey key = time >= 1 ? SortKey{0, time, 0, 0} : SortKey{1, -int64_t{car.Laps}, car.ElapsedTime, 0};
        if (first < 0 || key < firstKey) {
            first = static_cast<int32_t>(i);
            firstKey = key;
        }
    }
    return first;
}

namespace {

// `order` as the cars' own `rank` field places them (entry values their laps); false, with the
// order left empty, when no car holds a rank.
bool PlaceByHeldRank(RaceModel& model, TArrayOfScoreboard& order, int32_t TCompetitorInfo::*rank)
{
    ResetOrdering(order);
    bool placed = false;
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
        const TCompetitorInfo& car = model.CompetitorList.at(i);
        const int32_t place = car.*rank;
        if (car.ActiveNumber.isEmpty() || place < 1 || place > kMaxTableIndex)
            continue;
        SetOrderingEntry(order, place, int32_t(i), car.Laps);
        placed = true;
    }
    return placed;
}

} // namespace

bool PlaceByOverallRank(RaceModel& model)
{
    return PlaceByHeldRank(model, model.OverallRankOrder, &TCompetitorInfo::OverallRank);
}

bool PlaceByPosition(RaceModel& model)
{
    return PlaceByHeldRank(model, model.MainOrder, &TCompetitorInfo::Position);
}
