#pragma once

// Tells in one comparison whether a track's list of sections is still the one seen last, so that
// an answer worked out from the track can be kept until the track changes.
//
// The watch keeps a copy of the list, which shares the list's storage. A list whose storage is
// shared gives itself storage of its own, at another address, before any change made through it:
// every non-const access (operator[], data(), begin(), append, resize, clear, assignment, ...)
// does so. The same address and size therefore mean that the list was not changed since it was
// watched. What the watch cannot see is a write through a reference or pointer into the list
// taken before it was watched: code that holds one across a look-up that keeps answers must not
// write a field that the answer reads.

#include "model/trackrecords.h"

#include <QList>

class SectionListWatch
{
public:
    // Whether `sections` is the list last watched, unchanged.
    bool Holds(const QList<TSectionData>& sections) const noexcept
    {
        return sections.constData() == kept_.constData() && sections.size() == kept_.size();
    }
    // Watches `sections` from now on.
    void Watch(const QList<TSectionData>& sections) { kept_ = sections; }
    // Lets go of the list watched.
    void Forget() { kept_ = {}; }

private:
    QList<TSectionData> kept_;
};
