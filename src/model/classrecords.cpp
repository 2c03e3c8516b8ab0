/*
 * Describes the class record field by field, pairing each member with a fixed number, in one table
 * that is built once and shared by all callers.
 */
#include "model/classrecords.h"

const TypeLayout& TClassLeader::Layout()
{
    using T = TClassLeader;
    // A function-local static is built on the first call, even when threads race for it. The
    // numbers rise down the list, and BestSections, Reserved354, DefaultLap and LeaderLaps stand
    // 318 apart (36, 354, 672, 990), so changing one entry means checking those after it. The
    // Reserved entries hold their places in that sequence.
    static const TypeLayout layout = RecordLayout<T>("TClassLeader", 1022,
                                                     {
                                                         LAYOUT_FIELD(T, 0, ClassName),
                                                         LAYOUT_FIELD(T, 8, LeaderIndex),
                                                         LAYOUT_FIELD(T, 12, BestTime),
                                                         LAYOUT_FIELD(T, 16, Reserved16),
                                                         LAYOUT_FIELD(T, 20, Colour),
                                                         LAYOUT_FIELD(T, 24, Reserved24),
                                                         LAYOUT_FIELD(T, 36, BestSections),
                                                         LAYOUT_FIELD(T, 354, Reserved354),
                                                         LAYOUT_FIELD(T, 672, DefaultLap),
                                                         LAYOUT_FIELD(T, 990, LeaderLaps),
                                                         LAYOUT_FIELD(T, 994, LSPThreshold),
                                                         LAYOUT_FIELD(T, 998, MinimumDriveTime),
                                                         LAYOUT_FIELD(T, 1002, MaximumDriveTime),
                                                         LAYOUT_FIELD(T, 1006, Reserved1006),
                                                         LAYOUT_FIELD(T, 1014, Reserved1014),
                                                     });
    // The reference stays valid until static objects are destroyed at exit, so callers need no
    // copy.
    return layout;
}
