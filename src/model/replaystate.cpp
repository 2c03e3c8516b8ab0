/*
 * Describes the replay copy of the race model field by field, pairing each member with a fixed
 * number in one table that is built once and shared by its callers.
 */
#include "model/replaystate.h"

// The table is a function-local static: the first call builds it, with concurrent first calls
// waiting for that one, and later calls return the same object.
const TypeLayout& TReplayState::Layout()
{
    using T = TReplayState;
    // The numbers rise in the order the struct declares its members, and a member's number leaves
    // room for the one before it. The three lap records at the end stand 318 apart (8256, 8574,
    // 8892), and 8892 + 318 gives the 9210 passed as the total, so a change in one member's extent
    // moves every number after it and the total.
    static const TypeLayout layout = RecordLayout<T>("TReplayState", 9210,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Active),
                                                         LAYOUT_FIELD(T, 1, Session),
                                                         LAYOUT_FIELD(T, 1162, Competitors),
                                                         LAYOUT_FIELD(T, 1170, Reserved1170),
                                                         LAYOUT_FIELD(T, 8168, MainOrder),
                                                         LAYOUT_FIELD(T, 8176, OverallRankOrder),
                                                         LAYOUT_FIELD(T, 8184, RollingQualifyingOrder),
                                                         LAYOUT_FIELD(T, 8192, NonTowOrder),
                                                         LAYOUT_FIELD(T, 8200, LiveProjectedOrder),
                                                         LAYOUT_FIELD(T, 8208, LastLapOrder),
                                                         LAYOUT_FIELD(T, 8216, TrackOrder),
                                                         LAYOUT_FIELD(T, 8224, PitLaneOrder),
                                                         LAYOUT_FIELD(T, 8232, LeaderTrackOrder),
                                                         LAYOUT_FIELD(T, 8240, ClassTable),
                                                         LAYOUT_FIELD(T, 8248, ProjectedClassTable),
                                                         LAYOUT_FIELD(T, 8256, SessionBestSections),
                                                         LAYOUT_FIELD(T, 8574, LeaderLastLap),
                                                         LAYOUT_FIELD(T, 8892, SessionAverageSections),
                                                     });
    // The reference stays valid after the call because the static outlives it.
    return layout;
}
