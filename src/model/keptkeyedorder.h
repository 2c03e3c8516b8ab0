#pragma once

// An ordering sorted by keys that is rebuilt after every completed lap, kept from one rebuild to
// the next. Each rebuild reads every car's key once: the cars whose key changed since the last
// rebuild (mostly the car that completed the lap), and those that came or left, are marked in the
// kept order and moved alone; when many changed, the order is sorted in full. The order written is
// the one SortFromHeldOrderByKey gives: by key, cars with equal keys in list order.
//
//     thread_local KeptKeyedOrder<SortKey> kept;
//     kept.Begin(cars.size());
//     for (int i = 0; i < cars.size(); ++i)
//         if (TakesPart(cars[i]))
//             kept.Place(i, KeyOf(cars[i]));
//     kept.Finish(order);
//
// What is kept is the keys of the last rebuild, whichever list they were read from, so one
// instance serves any list (a test's model, the replayed cars) and always writes the sorted order.

#include "model/orderinginsertion.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

template <class Key> class KeptKeyedOrder
{
public:
    // Starts a rebuild for a list of `listSize` cars.
    void Begin(qsizetype listSize)
    {
        const size_t size = size_t(std::max<qsizetype>(listSize, 0));
        if (keys_.size() != size) {
            keys_.assign(size, Key{});
            takesPart_.assign(size, 0);
        }
        placed_.resize(size);
        placedCount_ = 0;
        next_ = 0;
        order_.BeginMarked(qsizetype(size));
    }

    // The car takes part with this key. Cars come in list order, each at most once.
    void Place(int32_t car, const Key& key)
    {
        if (car != next_)
            LeaveBefore(car);
        next_ = car + 1;
        placed_[size_t(placedCount_++)] = car;
        uint8_t& tookPart = takesPart_[size_t(car)];
        Key& kept = keys_[size_t(car)];
        if (tookPart == 0 || !(kept == key)) {
            tookPart = 1;
            kept = key;
            order_.Mark(car);
        }
    }

    // Writes the order of the cars placed from entry 1 (entry values 0; entry 0 kept).
    void Finish(TArrayOfScoreboard& order)
    {
        LeaveBefore(static_cast<int32_t>(keys_.size()));
        order_.Finish(order, placed_.data(), placedCount_, qsizetype(keys_.size()), keys_.data());
    }

private:
    // The cars before `car` not placed since the last car placed take no part.
    void LeaveBefore(int32_t car)
    {
        for (; next_ < car; ++next_) {
            if (takesPart_[size_t(next_)] != 0) {
                takesPart_[size_t(next_)] = 0;
                order_.Mark(next_);
            }
        }
    }

    KeptOrder<Key> order_;
    std::vector<Key> keys_;          // per car of the list: its key of this rebuild, where takesPart_
    std::vector<uint8_t> takesPart_; // per car of the list: placed in this rebuild
    std::vector<int32_t> placed_;    // the cars placed, in list order (placedCount_ of them)
    qsizetype placedCount_ = 0;
    int32_t next_ = 0; // the first car of the list not yet passed
};
