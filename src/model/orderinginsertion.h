#pragma once

// Rebuilding an ordering by stable insertion.
//
// Every ordering of the competitors is rebuilt the same way: the competitors are visited in list
// order, each one that takes part is appended behind the cars placed so far and then moved forward
// one slot at a time while the ordering's rule says it goes ahead of the car in front. Cars the
// rule does not separate keep the order of the competitor list (the earlier-listed car stays
// ahead). Entry 0 is never touched, except that an empty ordering gets a zero entry 0.
//
//     OrderingInsertion insertion(model.NonTowOrder, cars.size());
//     for (int i = 0; i < cars.size(); ++i)
//         if (TakesPart(cars[i]))
//             insertion.Insert(i, [&](int32_t moving, int32_t front) { return Faster(cars[moving], cars[front]); });
//     insertion.CutToPlaced();
//
// A rule gets the competitor indexes of the moving car and of the car in front and returns a bool
// (true: it goes ahead and the pass goes on; false: it stays and the pass ends) or an OrderStep
// for the rare orderings whose pass does not end at the first pair left alone.

#include "model/orderings.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// What one comparison of an insertion pass does with the pair of slots it looks at.
enum class OrderStep : uint8_t {
    GoesAhead, // exchange the two and compare the pair one slot further forward
    Stays,     // leave both; the pass ends
    PassesOn,  // leave both, but compare the pair one slot further forward
};

// Gives `order` the length `size`, unshared. An ordering rebuilt at every timing line mostly keeps
// its length: the list is then only unshared, without the call that resizing costs.
inline void ResizeOrdering(TArrayOfScoreboard& order, qsizetype size)
{
    if (order.size() == size)
        order.detach();
    else
        order.resize(size);
}

class OrderingInsertion
{
public:
    // Gives `order` room for `capacity` cars behind entry 0. The slots keep what they held until
    // a car is placed in them.
    OrderingInsertion(TArrayOfScoreboard& order, qsizetype capacity) : order_(order)
    {
        if (capacity < 0)
            capacity = 0;
        ResizeOrdering(order_, capacity + 1);
    }

    // Places a car in the next free slot (its entry value 0) and moves it forward by `rule`.
    // Returns the slot it ended in; 0 when the ordering had no room left (the car is not placed).
    template <class Rule> int Insert(int32_t competitorIndex, Rule&& rule)
    {
        const int slot = Append(competitorIndex);
        if (slot == 0)
            return 0;
        TScoreboard* entries = order_.data(); // unshared since the constructor resized it
        int moving = slot;
        for (int j = slot; j > 1; --j) {
            const OrderStep step = Ask(rule, entries[j].CompetitorIndex, entries[j - 1].CompetitorIndex);
            if (step == OrderStep::Stays)
                break;
            if (step == OrderStep::GoesAhead) {
                std::swap(entries[j], entries[j - 1]);
                if (moving == j)
                    moving = j - 1;
            }
        }
        return moving;
    }

    // Places a car where Insert with the bool rule `ahead` puts it: behind every placed car it does
    // not go ahead of. Only while `ahead` is a strict weak ordering of the cars placed so far (every
    // one of them placed by it), which are then sorted by it: the slot is found by bisection
    // rather than by one comparison per car passed. Returns the slot it ended in; 0 when no room is
    // left.
    template <class Rule> int InsertSorted(int32_t competitorIndex, Rule&& ahead)
    {
        const int slot = Append(competitorIndex);
        if (slot <= 1)
            return slot;
        TScoreboard* entries = order_.data(); // unshared since the constructor resized it
        TScoreboard* to = std::upper_bound(
            entries + 1, entries + slot, competitorIndex,
            [&](int32_t moving, const TScoreboard& placed) { return ahead(moving, placed.CompetitorIndex); });
        std::move_backward(to, entries + slot, entries + slot + 1);
        *to = TScoreboard{competitorIndex, 0};
        return static_cast<int>(to - entries);
    }

    // Places a car in the next free slot without moving it. Returns the slot, 0 when no room is left.
    int Append(int32_t competitorIndex, int32_t value = 0)
    {
        if (placed_ + 1 >= order_.size()) {
            Q_ASSERT_X(false, "OrderingInsertion::Append", "more cars than the room given");
            return 0;
        }
        ++placed_;
        order_[placed_] = TScoreboard{competitorIndex, value};
        return placed_;
    }

    int Placed() const { return placed_; }

    // Drops the slots no car was placed in, so the ordering holds exactly the cars placed.
    void CutToPlaced() { ResizeOrdering(order_, placed_ + 1); }

private:
    template <class Rule> static OrderStep Ask(Rule& rule, int32_t moving, int32_t front)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Rule&, int32_t, int32_t>, OrderStep>)
            return rule(moving, front);
        else
            return rule(moving, front) ? OrderStep::GoesAhead : OrderStep::Stays;
    }

    TArrayOfScoreboard& order_;
    int placed_ = 0;
};

// Rebuilds `order` from entry 1 with the cars `cars` (competitor indexes below `listSize`, in list
// order, each once) sorted by `before`, a strict total order of these cars, starting from the order
// the ordering held before: between two messages it barely changes, and an insertion sort then
// passes each car about once. Cars that left are dropped, new ones start behind. Entry values
// become 0; entry 0 is kept (an empty ordering gets a zero entry 0).
template <class Before>
void SortHeldOrder(TArrayOfScoreboard& order, const int32_t* cars, qsizetype count, qsizetype listSize, Before&& before)
{
    enum : uint8_t { Out, TakesPart, Placed };
    QVarLengthArray<uint8_t, 256> state(listSize < 0 ? 0 : listSize);
    std::fill(state.begin(), state.end(), uint8_t(Out));
    for (qsizetype k = 0; k < count; ++k)
        state[cars[k]] = TakesPart;
    QVarLengthArray<int32_t, 128> sequence;
    sequence.reserve(count);
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t c = order.at(k).CompetitorIndex;
        if (c >= 0 && c < listSize && state[c] == TakesPart) {
            state[c] = Placed;
            sequence.append(c);
        }
    }
    for (qsizetype k = 0; k < count; ++k) {
        if (state[cars[k]] == TakesPart) {
            state[cars[k]] = Placed;
            sequence.append(cars[k]);
        }
    }
    for (qsizetype i = 1; i < sequence.size(); ++i) {
        const int32_t moving = sequence[i];
        qsizetype j = i;
        for (; j > 0 && before(moving, sequence[j - 1]); --j)
            sequence[j] = sequence[j - 1];
        sequence[j] = moving;
    }
    order.resize(sequence.size() + 1);
    TScoreboard* entries = order.data();
    for (qsizetype k = 0; k < sequence.size(); ++k)
        entries[k + 1] = TScoreboard{sequence[k], 0};
}

// Rebuilds `order` with the cars `cars` as the stable insertion by `ahead` orders them, for a rule
// that is a strict weak ordering of these cars: sorted by the rule, the cars it does not separate
// in list order. That order is unique, so it is sorted from the order held before (SortHeldOrder).
template <class Rule>
void SortFromHeldOrder(TArrayOfScoreboard& order, const int32_t* cars, qsizetype count, qsizetype listSize,
                       Rule&& ahead)
{
    // The rule with ties broken by list order: a strict total order.
    SortHeldOrder(order, cars, count, listSize,
                  [&](int32_t a, int32_t b) { return ahead(a, b) || (!ahead(b, a) && a < b); });
}

// The same for a rule that puts car a ahead of car b when keys[a] < keys[b], for keys with a
// three-way comparison (<=>, a weak or total ordering): one comparison of two keys per step.
template <class Key>
void SortFromHeldOrderByKey(TArrayOfScoreboard& order, const int32_t* cars, qsizetype count, qsizetype listSize,
                            const Key* keys)
{
    SortHeldOrder(order, cars, count, listSize, [&](int32_t a, int32_t b) {
        const auto c = keys[a] <=> keys[b];
        return c < 0 || (c == 0 && a < b);
    });
}

// Whether `a` and `b` (`count` entries of each) are equal throughout.
inline bool EqualEntries(const TScoreboard* a, const TScoreboard* b, qsizetype count)
{
    static_assert(sizeof(TScoreboard) == sizeof(uint64_t));
    return count <= 0 || std::memcmp(a, b, size_t(count) * sizeof(TScoreboard)) == 0;
}

// How many entries at the front of `a` and `b` (`count` of each) are equal, competitor and value.
// Orderings rebuilt after a single crossing mostly equal the last rebuild's: they are compared
// whole first, then eight entries at a time.
inline qsizetype EqualEntriesAtFront(const TScoreboard* a, const TScoreboard* b, qsizetype count)
{
    if (EqualEntries(a, b, count))
        return std::max<qsizetype>(count, 0);
    qsizetype k = 0;
    for (; k + 8 <= count; k += 8) {
        uint64_t differ = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t x = 0;
            uint64_t y = 0;
            std::memcpy(&x, a + k + i, sizeof x);
            std::memcpy(&y, b + k + i, sizeof y);
            differ |= x ^ y;
        }
        if (differ != 0)
            break;
    }
    while (k < count && a[k] == b[k])
        ++k;
    return k;
}

// How many entries at the back of `a` and `b` (`count` of each) are equal.
inline qsizetype EqualEntriesAtBack(const TScoreboard* a, const TScoreboard* b, qsizetype count)
{
    if (EqualEntries(a, b, count))
        return std::max<qsizetype>(count, 0);
    qsizetype k = 0; // entries equal from the back
    for (; k + 8 <= count; k += 8) {
        uint64_t differ = 0;
        for (int i = 1; i <= 8; ++i) {
            uint64_t x = 0;
            uint64_t y = 0;
            std::memcpy(&x, a + count - k - i, sizeof x);
            std::memcpy(&y, b + count - k - i, sizeof y);
            differ |= x ^ y;
        }
        if (differ != 0)
            break;
    }
    while (k < count && a[count - k - 1] == b[count - k - 1])
        ++k;
    return k;
}

// Writes the entries of the cars `cars` (of `count`) in their order: each car with its value
// `values[car]`, or 0 without `values`.
void WriteOrderEntries(TScoreboard* entries, const int32_t* cars, std::size_t count, const int32_t* values);

// An ordering sorted by keys (as SortFromHeldOrderByKey sorts it) kept from one rebuild to the
// next, with the key each car had. Between two messages mostly one car's key changes: that car is
// taken out and put back by bisection instead of passing every car. The sorted order of the keys
// is unique, so what is kept gives the same order whichever list it was last sorted for.
//
// One rebuild: Begin, Note for every car that takes part in list order (as its key is read), then
// Finish, which writes the order exactly as SortFromHeldOrderByKey(order, cars, count, listSize,
// keys) does.
template <class Key> class KeptOrder
{
public:
    // Drops what is kept: the next rebuild sorts in full.
    void Forget() { valid_ = false; }

    void Begin(qsizetype listSize)
    {
        movedCount_ = 0;
        next_ = 0;
        marking_ = false;
        movable_ = valid_ && qsizetype(takesPart_.size()) == listSize;
    }

    // A rebuild in which the caller names the cars that may have changed instead of noting every
    // car: BeginMarked, Mark for each car that came, left or got another key since the last
    // rebuild (each car at most once, in any order), then Finish. Every car not marked takes part
    // as it did, with the key it had.
    void BeginMarked(qsizetype listSize)
    {
        Begin(listSize);
        marking_ = true;
    }

    void Mark(int32_t car)
    {
        if (!movable_)
            return;
        if (car < 0 || car >= qsizetype(takesPart_.size())) {
            movable_ = false;
            return;
        }
        NoteMoved(car);
    }

    // The car takes part with this key; cars come in list order.
    void Note(int32_t car, const Key& key)
    {
        if (!movable_)
            return;
        if (car < next_ || car >= qsizetype(takesPart_.size())) {
            movable_ = false;
            return;
        }
        NoteLeftBefore(car);
        next_ = car + 1;
        if (takesPart_[size_t(car)] == 0 || !(keys_[size_t(car)] == key))
            NoteMoved(car);
    }

    // With `values` (per car of the list), each entry's value is the car's; else 0. Returns whether
    // the order holds the same cars in the same slots as the last rebuild wrote (false when unsure).
    bool Finish(TArrayOfScoreboard& order, const int32_t* cars, qsizetype count, qsizetype listSize, const Key* keys,
                const int32_t* values = nullptr)
    {
        if (movable_ && !marking_)
            NoteLeftBefore(listSize);
        if (!movable_) {
            SortFromHeldOrderByKey(order, cars, count, listSize, keys);
            Keep(order, cars, count, listSize, keys);
            if (values != nullptr) {
                TScoreboard* entries = order.data();
                for (qsizetype k = 1; k < order.size(); ++k)
                    entries[k].Value = values[entries[k].CompetitorIndex];
            }
            return false;
        }
        const bool moved = MoveCars(cars, count, keys);
        ResizeOrdering(order, qsizetype(sequence_.size()) + 1);
        WriteOrderEntries(order.data() + 1, sequence_.data(), sequence_.size(), values);
        return !moved;
    }

private:
    // At most this many cars changed: each is moved alone; more, and the order is sorted in full.
    static constexpr qsizetype MovedAtMost = 6;

    bool Before(int32_t a, int32_t b) const
    {
        const auto c = keys_[size_t(a)] <=> keys_[size_t(b)];
        return c < 0 || (c == 0 && a < b);
    }

    void NoteMoved(int32_t car)
    {
        if (movedCount_ == MovedAtMost)
            movable_ = false;
        else
            moved_[movedCount_++] = car;
    }

    // The cars before `end` not noted since the last car noted that took part before: they left.
    void NoteLeftBefore(qsizetype end)
    {
        for (; next_ < end && movable_; ++next_)
            if (takesPart_[size_t(next_)] != 0)
                NoteMoved(static_cast<int32_t>(next_));
    }

    // Takes the cars noted out of the kept order and puts those that take part back by their keys,
    // one at a time: the kept order stays sorted by the keys held (keys_) throughout, so a car is
    // found in it by bisection with the key it had. A car whose new key still lies between its
    // neighbours' (the usual crossing: its line and time change, its place does not) stays.
    // Returns whether a car was taken out or put in.
    bool MoveCars(const int32_t* cars, qsizetype count, const Key* keys)
    {
        const auto before = [&](int32_t placed, int32_t moving) { return Before(placed, moving); };
        bool moved = false;
        for (qsizetype m = 0; m < movedCount_; ++m) {
            const int32_t car = moved_[m];
            const bool tookPart = takesPart_[size_t(car)] != 0;
            const bool takesPart = std::binary_search(cars, cars + count, car);
            takesPart_[size_t(car)] = takesPart ? 1 : 0;
            if (tookPart) {
                auto at = std::lower_bound(sequence_.begin(), sequence_.end(), car, before);
                if (at == sequence_.end() || *at != car)
                    at = std::find(sequence_.begin(), sequence_.end(), car);
                if (at == sequence_.end()) {
                    Q_ASSERT_X(false, "KeptOrder::MoveCars", "a car that took part is not in the kept order");
                } else {
                    if (takesPart) {
                        keys_[size_t(car)] = keys[car];
                        if ((at == sequence_.begin() || Before(*(at - 1), car)) &&
                            (at + 1 == sequence_.end() || Before(car, *(at + 1))))
                            continue;
                    }
                    sequence_.erase(at);
                    moved = true;
                }
            }
            if (!takesPart)
                continue;
            keys_[size_t(car)] = keys[car];
            sequence_.insert(std::lower_bound(sequence_.begin(), sequence_.end(), car, before), car);
            moved = true;
        }
        return moved;
    }

    void Keep(const TArrayOfScoreboard& order, const int32_t* cars, qsizetype count, qsizetype listSize,
              const Key* keys)
    {
        takesPart_.assign(size_t(std::max<qsizetype>(listSize, 0)), 0);
        keys_.resize(takesPart_.size());
        for (qsizetype k = 0; k < count; ++k) {
            takesPart_[size_t(cars[k])] = 1;
            keys_[size_t(cars[k])] = keys[cars[k]];
        }
        sequence_.clear();
        for (qsizetype k = 1; k < order.size(); ++k)
            sequence_.push_back(order.at(k).CompetitorIndex);
        valid_ = true;
    }

    std::vector<Key> keys_;                       // per car of the list: its key, where takesPart_
    std::vector<uint8_t> takesPart_;              // per car of the list
    std::vector<int32_t> sequence_;               // the cars in order
    int32_t moved_[MovedAtMost] = {};             // the cars of this rebuild that came, left or changed
    qsizetype movedCount_ = 0;                    // (a plain array: emptied at every rebuild without a call)
    qsizetype next_ = 0;                          // the next car of the list not yet looked at
    bool movable_ = false;                        // this rebuild moves the cars noted in what is kept
    bool marking_ = false;                        // the caller marks the cars that changed (BeginMarked)
    bool valid_ = false;
};

// Whether `index` names a competitor of `list`: indexes read from an ordering are checked with
// this before the competitor is used.
template <class List> bool IsCompetitorIndex(const List& list, qsizetype index)
{
    return index >= 0 && index < list.size();
}
