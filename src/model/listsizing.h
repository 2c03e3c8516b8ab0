#pragma once

// Sizing of lists that are made once at a known length, such as the sections and crossings of
// every lap record: QList::resize grows a list by doubling its block, so a lap's 25 crossings of
// 232 bytes would take 8 KB instead of 5.8 KB, and a day-long race holds some 50,000 lap records.

#include <QList>

// Resizes the list to `size` entries; when it must grow, its capacity becomes exactly `size`.
template <class T> void ResizeExactly(QList<T>& list, qsizetype size)
{
    if (size > list.capacity())
        list.reserve(size);
    list.resize(size);
}
