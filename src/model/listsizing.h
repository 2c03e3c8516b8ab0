#pragma once

// Sizing of lists that are made once at a known length, such as the sections and crossings of
// every lap record: QList::resize grows a list by doubling its block, so a lap's 25 crossings of
// 232 bytes would take 8 KB instead of 5.8 KB, and a day-long race holds some 50,000 lap records.

#include <QList>

#include <utility>

// Resizes the list to `size` entries; when it must grow, its capacity becomes exactly `size`.
template <class T> void ResizeExactly(QList<T>& list, qsizetype size)
{
    if (size > list.capacity())
        list.reserve(size);
    list.resize(size);
}

// Gives the list room for `capacity` entries. A list of its own (not shared) has its entries moved
// into the new block: QList::reserve copies them, which for records holding texts and lists counts
// a reference up and down for each, at the header of each one's storage, far apart in a long
// session's memory.
template <class T> void MoveToCapacity(QList<T>& list, qsizetype capacity)
{
    if (capacity <= list.capacity())
        return;
    if (!list.isDetached()) {
        list.reserve(capacity);
        return;
    }
    QList<T> grown;
    grown.reserve(capacity);
    for (T& entry : list)
        grown.append(std::move(entry));
    list.swap(grown);
}
