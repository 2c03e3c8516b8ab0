/*
 * Describes the section, crossing and lap records as tables that tie each listed member to a byte
 * offset in a record of fixed length. The offsets are those of a packed form and not of the C++
 * objects: a section record spans 129 bytes here while the object is held to 96. A lap holds lists
 * of the other two records, so the three tables belong together, yet each is built separately and
 * none calls another. A table is built at the first call of its Layout() and shared by all later
 * callers.
 */
#include "model/laprecords.h"

// A lap of a 25-line, 20-section track keeps 25 crossings and 20 sections: their size is what a
// long session costs in memory.
static_assert(sizeof(TSectionTimes) <= 96);
// At these two limits the 25 crossings and 20 sections of such a lap take at most 25 * 72 + 20 *
// 96 = 3720 bytes, not counting what their strings hold elsewhere. A member added to either type
// that breaks its limit stops the build, so the cost per lap cannot grow unnoticed.
static_assert(sizeof(TCrossingInfo) <= 72);

// The table lives in a function-local static, so it is built once, also when several threads make
// the first call together, and the returned reference stays valid after the call.
const TypeLayout& TSectionTimes::Layout()
{
    using T = TSectionTimes;
    // Offsets are literal numbers: changing the width of one entry moves none of the later ones,
    // so they and the total have to be changed along with it. The last run shows the sum: it
    // starts at 101 and covers 28 bytes, which ends at the record length of 129. ElapsedTime has
    // four bytes here (16 to 20), but eight in the crossing and lap records. PushToPassInSection
    // has a single byte, so the fields after it start at odd offsets.
    static const TypeLayout layout = RecordLayout<T>("TSectionTimes", 129,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Lap),
                                                         LAYOUT_FIELD(T, 4, SectionName),
                                                         LAYOUT_FIELD(T, 12, SectionTime),
                                                         LAYOUT_FIELD(T, 16, ElapsedTime),
                                                         LAYOUT_FIELD(T, 20, TimeOfDay),
                                                         LAYOUT_FIELD(T, 28, EntryTime),
                                                         LAYOUT_FIELD(T, 32, ExitTime),
                                                         LAYOUT_FIELD(T, 36, EntryDateTime),
                                                         LAYOUT_FIELD(T, 44, ExitDateTime),
                                                         LAYOUT_FIELD(T, 52, GapOnTrack),
                                                         LAYOUT_FIELD(T, 56, PriorCar),
                                                         LAYOUT_FIELD(T, 64, Status),
                                                         LAYOUT_FIELD(T, 72, TrackStatus),
                                                         LAYOUT_FIELD(T, 80, SectionRank),
                                                         LAYOUT_FIELD(T, 84, TimesPassed),
                                                         LAYOUT_FIELD(T, 88, PassesMade),
                                                         LAYOUT_FIELD(T, 92, PushToPassInSection),
                                                         LAYOUT_FIELD(T, 93, PushToPassLeft),
                                                         LAYOUT_FIELD(T, 97, PushToPassUsed),
                                                         LAYOUT_RESERVED_RUN(T, 101, "Reserved101", Reserved, 0, 28),
                                                     });
    return layout;
}

// Works as the section table does, but the bytes without a named member lie in three separate
// places of the record and share one Reserved member.
const TypeLayout& TCrossingInfo::Layout()
{
    using T = TCrossingInfo;
    // The last two numbers of a reserved run are its start within Reserved and its length. The
    // runs follow one another there, 0 to 5, 5 to 21 and 21 to 29, while in the record they fill
    // 68 to 73, 85 to 101 and 105 to 113. Lengthening one run therefore shifts the start of the
    // later runs in Reserved as well as the record offsets behind it; otherwise two runs would
    // share bytes.
    static const TypeLayout layout = RecordLayout<T>("TCrossingInfo", 121,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Number),
                                                         LAYOUT_FIELD(T, 8, ElapsedTime),
                                                         LAYOUT_FIELD(T, 16, TimeOfDay),
                                                         LAYOUT_FIELD(T, 24, TrackStatus),
                                                         LAYOUT_FIELD(T, 32, CrossingStatus),
                                                         LAYOUT_FIELD(T, 40, Source),
                                                         LAYOUT_FIELD(T, 48, Lap),
                                                         LAYOUT_FIELD(T, 52, PriorCar),
                                                         LAYOUT_FIELD(T, 60, GapOnTrack),
                                                         LAYOUT_RESERVED_RUN(T, 68, "Reserved68", Reserved, 0, 5),
                                                         LAYOUT_FIELD(T, 73, PushToPass),
                                                         LAYOUT_FIELD(T, 77, TimeLine),
                                                         LAYOUT_RESERVED_RUN(T, 85, "Reserved85", Reserved, 5, 16),
                                                         LAYOUT_FIELD(T, 101, TrackPosition),
                                                         LAYOUT_RESERVED_RUN(T, 105, "Reserved105", Reserved, 21, 8),
                                                         LAYOUT_FIELD(T, 113, CrossingTime),
                                                     });
    return layout;
}

// The lap record is the outer one: its Sections and Crossings are lists of the two records above,
// whose own tables describe the elements.
const TypeLayout& TLapTimes::Layout()
{
    using T = TLapTimes;
    // Sections (286 to 294) and Crossings (294 to 302) have eight bytes each however many elements
    // they hold, so the elements are not part of the 318 bytes. Unlike in the other two tables,
    // each reserved stretch is a member of its own, named after its offset: Reserved120 fills the
    // 20 bytes up to FuelUsed at 140, Reserved164 the 18 up to TrackTemp at 182. If such a stretch
    // is moved or split, its name and its offset have to change together.
    static const TypeLayout layout = RecordLayout<T>("TLapTimes", 318,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Position),
                                                         LAYOUT_FIELD(T, 4, ClassPosition),
                                                         LAYOUT_FIELD(T, 8, Lap),
                                                         LAYOUT_FIELD(T, 12, LapTime),
                                                         LAYOUT_FIELD(T, 20, ElapsedTime),
                                                         LAYOUT_FIELD(T, 28, TimeOfDay),
                                                         LAYOUT_FIELD(T, 36, DiffText),
                                                         LAYOUT_FIELD(T, 44, GapText),
                                                         LAYOUT_FIELD(T, 52, PassesMade),
                                                         LAYOUT_FIELD(T, 56, TimesPassed),
                                                         LAYOUT_FIELD(T, 60, Status),
                                                         LAYOUT_FIELD(T, 68, TrackStatus),
                                                         LAYOUT_FIELD(T, 76, DriverName),
                                                         LAYOUT_FIELD(T, 84, GapOnTrack),
                                                         LAYOUT_FIELD(T, 88, MinimumGap),
                                                         LAYOUT_FIELD(T, 92, MinGapOnStraights),
                                                         LAYOUT_FIELD(T, 96, PriorCar),
                                                         LAYOUT_FIELD(T, 104, MinimumGapCar),
                                                         LAYOUT_FIELD(T, 112, LeaderLap),
                                                         LAYOUT_FIELD(T, 116, ClassLeaderLap),
                                                         LAYOUT_FIELD(T, 120, Reserved120),
                                                         LAYOUT_FIELD(T, 140, FuelUsed),
                                                         LAYOUT_FIELD(T, 148, Reserved148),
                                                         LAYOUT_FIELD(T, 156, Tire),
                                                         LAYOUT_FIELD(T, 164, Reserved164),
                                                         LAYOUT_FIELD(T, 182, TrackTemp),
                                                         LAYOUT_FIELD(T, 190, AmbTemp),
                                                         LAYOUT_FIELD(T, 198, Humidity),
                                                         LAYOUT_FIELD(T, 206, Pressure),
                                                         LAYOUT_FIELD(T, 214, WindSpeed),
                                                         LAYOUT_FIELD(T, 222, WindDirection),
                                                         LAYOUT_FIELD(T, 230, Reserved230),
                                                         LAYOUT_FIELD(T, 238, WindChill),
                                                         LAYOUT_FIELD(T, 246, RainToday),
                                                         LAYOUT_FIELD(T, 254, RainYesterday),
                                                         LAYOUT_FIELD(T, 262, Reserved262),
                                                         LAYOUT_FIELD(T, 286, Sections),
                                                         LAYOUT_FIELD(T, 294, Crossings),
                                                         LAYOUT_FIELD(T, 302, Reserved302),
                                                         LAYOUT_FIELD(T, 310, Reserved310),
                                                     });
    return layout;
}
