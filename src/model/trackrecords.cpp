/*
 * Describes how the three track records are laid out as packed bytes: for each record a name, a
 * total size and one row per member with its offset. The offsets run without gaps, so a row's
 * offset plus its member's width gives the next row's offset, and the last such sum is the record
 * size. Strings and lists take 8 bytes each in this layout, whatever they contain. The three
 * tables are independent of each other and can be requested in any order; each is built on its
 * first request and then shared by all callers.
 */
#include "model/trackrecords.h"

// Layout of one section, which also serves for a speed trap since both lists hold this type. The
// rows follow the declaration order of the struct; a member inserted in the middle would move
// every later offset and the total size, and with them the positions that session files rely on.
const TypeLayout& TSectionData::Layout()
{
    using T = TSectionData;
    // The total is the end of the last member: Reserved93 starts at 93 and holds 16 bytes, giving
    // 109. Active takes a single byte at 68, so Kind follows at the odd offset 69 with no
    // alignment padding; these numbers therefore can't be replaced by the compiler's own member
    // offsets.
    static const TypeLayout layout = RecordLayout<T>("TSectionData", 109,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Name),
                                                         LAYOUT_FIELD(T, 8, Alias),
                                                         LAYOUT_FIELD(T, 16, Length),
                                                         LAYOUT_FIELD(T, 24, StartDistance),
                                                         LAYOUT_FIELD(T, 32, EndDistance),
                                                         LAYOUT_FIELD(T, 40, StartLine),
                                                         LAYOUT_FIELD(T, 48, EndLine),
                                                         LAYOUT_FIELD(T, 56, Reserved56),
                                                         LAYOUT_FIELD(T, 60, X),
                                                         LAYOUT_FIELD(T, 64, Y),
                                                         LAYOUT_FIELD(T, 68, Active),
                                                         LAYOUT_FIELD(T, 69, Kind),
                                                         LAYOUT_FIELD(T, 77, Reserved77),
                                                         LAYOUT_FIELD(T, 85, Reserved85),
                                                         LAYOUT_FIELD(T, 93, Reserved93),
                                                     });
    // The reference stays valid for the rest of the program, because the table is a function-local
    // static; its initialization runs once even when several threads ask for it first.
    return layout;
}

// Layout of one timing line. Widths matter as much as order here, because 4-byte and 8-byte
// members alternate: widening LastCrossingElapsed to 8 bytes would push LastCrossingTimeOfDay from
// 30 to 34 and the size from 94 to 98.
const TypeLayout& TTimeLine::Layout()
{
    using T = TTimeLine;
    // The two flags fill bytes 24 and 25, so the 4-byte LastCrossingElapsed starts at 26 and the
    // 8-byte LastCrossingTimeOfDay at 30, neither on its natural alignment. The closing double at
    // 86 ends the record at 94.
    static const TypeLayout layout = RecordLayout<T>("TTimeLine", 94,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Name),
                                                         LAYOUT_FIELD(T, 8, TrackLine),
                                                         LAYOUT_FIELD(T, 16, Distance),
                                                         LAYOUT_FIELD(T, 24, IsPitLine),
                                                         LAYOUT_FIELD(T, 25, AddedByRebuild),
                                                         LAYOUT_FIELD(T, 26, LastCrossingElapsed),
                                                         LAYOUT_FIELD(T, 30, LastCrossingTimeOfDay),
                                                         LAYOUT_FIELD(T, 38, LastCar),
                                                         LAYOUT_FIELD(T, 46, MissCount),
                                                         LAYOUT_FIELD(T, 50, Temperature),
                                                         LAYOUT_FIELD(T, 58, TemperatureTime),
                                                         LAYOUT_FIELD(T, 66, TempLocationX),
                                                         LAYOUT_FIELD(T, 70, TempLocationY),
                                                         LAYOUT_FIELD(T, 74, DurmoLoopIndex),
                                                         LAYOUT_FIELD(T, 78, DurmoLoopName),
                                                         LAYOUT_FIELD(T, 86, LastCrossingAt),
                                                     });
    return layout;
}

// Layout of the whole track. A list counts here only as an 8-byte slot, so the record size stays
// the same however many sections or timing lines the track has; the elements have layouts of their
// own above.
const TypeLayout& TTrackData::Layout()
{
    using T = TTrackData;
    // Reserved members need their rows too, since they hold the following offsets in place: the 10
    // bytes at 0 put Reserved10 at 10, and the 4 bytes at 150 put CustomDefined at 154. Five
    // single-byte members then fill 154 to 158, which is why LastTrackMessage starts at 159.
    // TimeLines, the last slot, starts at 215 and ends the record at 223.
    static const TypeLayout layout = RecordLayout<T>("TTrackData", 223,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Reserved0),
                                                         LAYOUT_FIELD(T, 10, Reserved10),
                                                         LAYOUT_FIELD(T, 18, TrackSessionCode),
                                                         LAYOUT_FIELD(T, 26, TrackName),
                                                         LAYOUT_FIELD(T, 34, Venue),
                                                         LAYOUT_FIELD(T, 42, TrackLength),
                                                         LAYOUT_FIELD(T, 50, TrackLengthMetres),
                                                         LAYOUT_FIELD(T, 58, SectionCount),
                                                         LAYOUT_FIELD(T, 62, LapSectionCount),
                                                         LAYOUT_FIELD(T, 66, SpeedTrapCount),
                                                         LAYOUT_FIELD(T, 70, SectorCount),
                                                         LAYOUT_FIELD(T, 74, Reserved74),
                                                         LAYOUT_FIELD(T, 78, SFLine),
                                                         LAYOUT_FIELD(T, 86, SFLineIndex),
                                                         LAYOUT_FIELD(T, 90, PitSFLine),
                                                         LAYOUT_FIELD(T, 98, PitSFLineIndex),
                                                         LAYOUT_FIELD(T, 102, StartLine),
                                                         LAYOUT_FIELD(T, 110, StartLineIndex),
                                                         LAYOUT_FIELD(T, 114, MinimumLapTime),
                                                         LAYOUT_FIELD(T, 118, PitOutName),
                                                         LAYOUT_FIELD(T, 126, PitInName),
                                                         LAYOUT_FIELD(T, 134, Reserved134),
                                                         LAYOUT_FIELD(T, 142, PitOutSection),
                                                         LAYOUT_FIELD(T, 146, PitInSection),
                                                         LAYOUT_FIELD(T, 150, Reserved150),
                                                         LAYOUT_FIELD(T, 154, CustomDefined),
                                                         LAYOUT_FIELD(T, 155, Reserved155),
                                                         LAYOUT_FIELD(T, 156, PitLaneCrossesSF),
                                                         LAYOUT_FIELD(T, 157, SectionLinesComplete),
                                                         LAYOUT_FIELD(T, 158, Oval),
                                                         LAYOUT_FIELD(T, 159, LastTrackMessage),
                                                         LAYOUT_FIELD(T, 167, LastTimelineMessage),
                                                         LAYOUT_FIELD(T, 175, Sections),
                                                         LAYOUT_FIELD(T, 183, SpeedTraps),
                                                         LAYOUT_FIELD(T, 191, Reserved191),
                                                         LAYOUT_FIELD(T, 199, Reserved199),
                                                         LAYOUT_FIELD(T, 207, Reserved207),
                                                         LAYOUT_FIELD(T, 215, TimeLines),
                                                     });
    return layout;
}
