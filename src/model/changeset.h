#pragma once

// What changed in the race model since the display last looked: per car the kinds of its data
// that changed, the session-wide kinds, and the three refresh flags of the dispatchers.
//
// Writers of the live model mark what they change (RaceModel::Changes): the decoders per message,
// the lap engine where it moves a car's position, the registry when it adds a car, the session
// reset. A drain therefore leaves in the model the union of what its messages changed. The
// display tick takes the set (leaving an empty one, under the input lock; see feed/feedinput.h)
// and refreshes only the rows of the cars named, with only the kinds named; SessionChangeReset asks
// every view to rebuild all its rows (the car list was cleared or re-ordered, so indexes named
// before no longer name the same cars).
//
// The three refresh flags keep their own life: the decoders set them, and the refresh
// dispatchers that consume them (the lap, best-lap and best-sections dispatchers) clear them. The
// display's take (takeMarks) hands them over as they are and leaves them set in the model.
//
// Marking costs a few instructions and allocates only when a car index is seen for the first
// time, so writers mark without checking whether anyone reads.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Kinds of one car's data.
enum CarChange : uint8_t {
    CarChangeLaps = 1,      // its lap list or lap records (a completed, changed or removed lap)
    CarChangeSections = 2,  // section times of its laps, its best sections, its pit stops
    CarChangeCrossings = 4, // its timing-line crossings and its place on the track
    CarChangeStanding = 8,  // position, class position, gaps, laps, status and the other running figures
    CarChangeEntry = 16,    // who and what it is: number, drivers, class, team, or a car new to the list
};
using CarChanges = uint8_t;
constexpr CarChanges AllCarChanges =
    CarChangeLaps | CarChangeSections | CarChangeCrossings | CarChangeStanding | CarChangeEntry;

// Session-wide kinds.
enum SessionChange : uint8_t {
    SessionChangeInfo = 1,              // the session record: clock, names, codes, laps to go, weather
    SessionChangeFlags = 2,             // the track status and the flag periods
    SessionChangeTrack = 4,             // the track: sections, timing lines, their layout
    SessionChangeAnnouncements = 8,     // race-control messages or the announcement list
    SessionChangeReset = 16,            // the car list was cleared or re-ordered: every row is new
    SessionChangeDatabaseReopened = 32, // the session database was opened again: its handles are gone
    SessionChangeViewReplaced = 64,     // the views were pointed at other data (a replay jump, Live)
};
using SessionChanges = uint8_t;

class ModelChangeSet
{
public:
    // Adds `kinds` to what changed of car `index` (a competitor index); a negative index is ignored.
    void markCar(int32_t index, CarChanges kinds)
    {
        if (index < 0 || kinds == 0)
            return;
        const size_t at = static_cast<size_t>(index);
        if (at >= cars_.size())
            cars_.resize(at + 1, 0);
        if (cars_[at] == 0)
            changed_.push_back(index);
        cars_[at] |= kinds;
    }
    // Adds `kinds` to every car of the list (a recomputed order moves the standing of the whole
    // field); costs the same for any number of cars.
    void markAllCars(CarChanges kinds) { allCars_ |= kinds; }
    void markSession(SessionChanges kinds) { session_ |= kinds; }
    // Forgets every car mark and marks SessionChangeReset: the car list was cleared or re-ordered,
    // so the indexes marked so far name other cars now.
    void markReset();

    // What changed of car `index`: its own marks and those of every car.
    CarChanges carChanges(int32_t index) const
    {
        const CarChanges own =
            index >= 0 && static_cast<size_t>(index) < cars_.size() ? cars_[static_cast<size_t>(index)] : 0;
        return own | allCars_;
    }
    // The kinds marked for every car at once.
    CarChanges allCarChanges() const { return allCars_; }
    // The indexes of the cars marked one by one, in the order they were first marked.
    const std::vector<int32_t>& changedCars() const { return changed_; }
    // The marked car indexes sorted and joined into runs of consecutive indexes [first, last].
    std::vector<std::pair<int32_t, int32_t>> changedCarRanges() const;
    SessionChanges sessionChanges() const { return session_; }
    bool hasSession(SessionChanges kinds) const { return (session_ & kinds) != 0; }

    bool isEmpty() const
    {
        return changed_.empty() && allCars_ == 0 && session_ == 0 && !BestSectionsChanged && !LapDataChanged &&
               !BestLapChanged;
    }
    // Back to nothing changed; keeps the memory for the next drain.
    void clear();
    // Hands the set over and leaves this one empty.
    ModelChangeSet take();
    // Hands the set over, flags included, and leaves this one empty but for the three refresh
    // flags, which stay for the dispatchers that clear them (the display tick's take).
    ModelChangeSet takeMarks();

    // Refresh flags of the dispatchers (see above).
    bool BestSectionsChanged = false; // a car's best section improved
    bool LapDataChanged = false;      // a car completed a lap
    bool BestLapChanged = false;      // a new personal best lap

private:
    std::vector<uint8_t> cars_;    // by competitor index
    std::vector<int32_t> changed_; // indexes with a mark, in order of their first mark
    CarChanges allCars_ = 0;       // kinds marked for every car
    SessionChanges session_ = 0;
};
