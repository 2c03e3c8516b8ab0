#pragma once

// Making given timing lines the control lines of the map: the outline and the pit lane of the
// race model's TrackMapState are turned to start at the new lines and their distances re-based,
// the timing-line list is dropped for the feed and the rebuild to make again, the track is
// rebuilt and every map window lays itself out again.
//
// A map is closed: its last point and point 0 stand for the same place, so a list turned to
// start at point s runs s .. N-1, 1 .. s (period N - 1).

#include "model/trackmapstate.h"
#include "shared/userprompts.h"

#include <QString>

#include <functional>
#include <mutex>

class RaceModel;

struct ControlLineValidation
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock
    const UserPrompts* Prompts = nullptr;
    // Lays every map window out again (the main map and the extra windows); called without the lock.
    std::function<void()> RelayoutMaps;
};

// The list turned to start at point `start` (0 <= start < size): point i is old point i + start,
// wrapping with period size - 1 past the last point.
TrackPointList TurnedTrackPoints(const TrackPointList& points, int start);
// The same turn made in the list itself (no second list is allocated).
void TurnTrackPoints(TrackPointList& points, int start);

// Makes `newSF` the control line of the outline and `newPitSF` that of the pit lane. An unknown
// control line shows "Track Control Line (name) not found." and leaves the outline; an unknown pit
// control line leaves the pit lane. A control line that is not measured (distance below 0), lies
// beyond the list it would turn, or a list that is empty, is refused with one message before
// anything changes.
void ValidateTrackmap(const ControlLineValidation& validation, const QString& newSF, const QString& newPitSF);
