/*
 * Builds the tables that tie each member of the session-wide records to a byte offset in a packed
 * image of the record. Every Layout() hands RecordLayout the record's name, its packed size and
 * one LAYOUT_FIELD entry per member, in the order the struct declares them. A table is built on
 * the first call, kept in a function-local static and returned by reference, so later calls share
 * it. The offsets leave no gaps: an entry starts where the one before it ends, and the last one
 * ends at the record's size.
 */
#include "model/sessionrecords.h"

// Name fills bytes 0 to 7 and Value the 24 bytes from 8, which gives the size of 32. The 8 bytes
// are a fixed slot for the string, not the length of its text, so the record's size does not
// depend on what it holds.
const TypeLayout& TValuePair::Layout()
{
    using T = TValuePair;
    // A function-local static is initialised once, even when several threads make the first call
    // together, so no caller sees a half-built table and no lock is needed here. The alias T keeps
    // the entries in the same form for every record.
    static const TypeLayout layout = RecordLayout<T>("TValuePair", 32,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Name),
                                                         LAYOUT_FIELD(T, 8, Value),
                                                     });
    // The reference stays valid after the call because the table is static; callers need neither
    // copy nor free it.
    return layout;
}

// The widths follow from neighbouring offsets: a string, a double, a list or a 64-bit integer
// takes 8 bytes, a 32-bit integer 4, PitState 2 (293 to 295) and a bool 1 (459 to 460). Changing a
// member's type to one of another width therefore moves everything after it. The reserved members
// need their entries too, since they fill the space between the used ones and carry their bytes
// through a snapshot.
const TypeLayout& TSessionInfo::Layout()
{
    using T = TSessionInfo;
    // These are packed offsets, not those of the C++ struct: the single byte of Reserved232 puts
    // GreenTime at 233, where a compiler would not align a double. An int32_t added before
    // GreenTime would push it to 237 and the record's size to 1165, and session files laid out
    // with the present offsets would no longer match. Reserved472 and Reserved790 are whole lap
    // records of 318 bytes each (472 + 318 = 790, 790 + 318 = 1108), so a change to the packed
    // size of TLapTimes shifts every member from Reserved790 on. The last entry, 8 bytes at 1153,
    // ends at 1161.
    static const TypeLayout layout = RecordLayout<T>("TSessionInfo", 1161,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Title),
                                                         LAYOUT_FIELD(T, 8, LapsToGo),
                                                         LAYOUT_FIELD(T, 12, SessionCode),
                                                         LAYOUT_FIELD(T, 20, TimeRemainingText),
                                                         LAYOUT_FIELD(T, 28, TimeOfDayText),
                                                         LAYOUT_FIELD(T, 36, ElapsedText),
                                                         LAYOUT_FIELD(T, 44, TrackStatus),
                                                         LAYOUT_FIELD(T, 52, LastFlag),
                                                         LAYOUT_FIELD(T, 60, Reserved60),
                                                         LAYOUT_FIELD(T, 68, EventName),
                                                         LAYOUT_FIELD(T, 76, EventShortName),
                                                         LAYOUT_FIELD(T, 84, TrackName),
                                                         LAYOUT_FIELD(T, 92, Series),
                                                         LAYOUT_FIELD(T, 100, RunName),
                                                         LAYOUT_FIELD(T, 108, RunType),
                                                         LAYOUT_FIELD(T, 116, SessionState),
                                                         LAYOUT_FIELD(T, 124, Reserved124),
                                                         LAYOUT_FIELD(T, 128, CurrentLap),
                                                         LAYOUT_FIELD(T, 132, TotalLaps),
                                                         LAYOUT_FIELD(T, 136, NumYellows),
                                                         LAYOUT_FIELD(T, 140, Reserved140),
                                                         LAYOUT_FIELD(T, 148, LeadChanges),
                                                         LAYOUT_FIELD(T, 152, TimeZoneOffset),
                                                         LAYOUT_FIELD(T, 156, RunId),
                                                         LAYOUT_FIELD(T, 160, ElapsedSeconds),
                                                         LAYOUT_FIELD(T, 168, RemainingSeconds),
                                                         LAYOUT_FIELD(T, 176, SessionLength),
                                                         LAYOUT_FIELD(T, 184, TrackLength),
                                                         LAYOUT_FIELD(T, 192, AverageSpeed),
                                                         LAYOUT_FIELD(T, 200, QualifyingLaps),
                                                         LAYOUT_FIELD(T, 204, StartDate),
                                                         LAYOUT_FIELD(T, 208, StartTimeOfDay),
                                                         LAYOUT_FIELD(T, 212, StartDateTime),
                                                         LAYOUT_FIELD(T, 220, TimeOfDay),
                                                         LAYOUT_FIELD(T, 228, TimeOfDayOffset),
                                                         LAYOUT_FIELD(T, 232, Reserved232),
                                                         LAYOUT_FIELD(T, 233, GreenTime),
                                                         LAYOUT_FIELD(T, 241, YellowTime),
                                                         LAYOUT_FIELD(T, 249, RedTime),
                                                         LAYOUT_FIELD(T, 257, GreenLaps),
                                                         LAYOUT_FIELD(T, 261, YellowLaps),
                                                         LAYOUT_FIELD(T, 265, Reserved265),
                                                         LAYOUT_FIELD(T, 269, LastFlagChangeElapsed),
                                                         LAYOUT_FIELD(T, 277, QLaps),
                                                         LAYOUT_FIELD(T, 281, PitLaps),
                                                         LAYOUT_FIELD(T, 285, LeaderNumber),
                                                         LAYOUT_FIELD(T, 293, PitState),
                                                         LAYOUT_FIELD(T, 295, Reserved295),
                                                         LAYOUT_FIELD(T, 311, TimeDivisor),
                                                         LAYOUT_FIELD(T, 315, TimeDigits),
                                                         LAYOUT_FIELD(T, 319, PaceLaps),
                                                         LAYOUT_FIELD(T, 323, TimeOfDayMs),
                                                         LAYOUT_FIELD(T, 331, TimeOfDayOffsetHours),
                                                         LAYOUT_FIELD(T, 335, FeedClockOffset),
                                                         LAYOUT_FIELD(T, 339, ProjectedLaps),
                                                         LAYOUT_FIELD(T, 343, FlagNumber),
                                                         LAYOUT_FIELD(T, 347, AmbientTemp),
                                                         LAYOUT_FIELD(T, 355, TrackTemp),
                                                         LAYOUT_FIELD(T, 363, Humidity),
                                                         LAYOUT_FIELD(T, 371, Pressure),
                                                         LAYOUT_FIELD(T, 379, WindSpeed),
                                                         LAYOUT_FIELD(T, 387, WindDirection),
                                                         LAYOUT_FIELD(T, 395, Reserved395),
                                                         LAYOUT_FIELD(T, 419, RainRate),
                                                         LAYOUT_FIELD(T, 427, HeatIndex),
                                                         LAYOUT_FIELD(T, 435, DewPoint),
                                                         LAYOUT_FIELD(T, 443, WeatherTime),
                                                         LAYOUT_FIELD(T, 451, NonTowFastestIndex),
                                                         LAYOUT_FIELD(T, 455, NonTowFastestTime),
                                                         LAYOUT_FIELD(T, 459, Metric),
                                                         LAYOUT_FIELD(T, 460, ProjectedFinish),
                                                         LAYOUT_FIELD(T, 468, Reserved468),
                                                         LAYOUT_FIELD(T, 472, Reserved472),
                                                         LAYOUT_FIELD(T, 790, Reserved790),
                                                         LAYOUT_FIELD(T, 1108, CombineQualifying),
                                                         LAYOUT_FIELD(T, 1109, TotalPasses),
                                                         LAYOUT_FIELD(T, 1113, ManufacturerPoints),
                                                         LAYOUT_FIELD(T, 1121, LastLineCrossingIndex),
                                                         LAYOUT_FIELD(T, 1125, Reserved1125),
                                                         LAYOUT_FIELD(T, 1137, WarnThreshold),
                                                         LAYOUT_FIELD(T, 1141, AlertThreshold),
                                                         LAYOUT_FIELD(T, 1145, SafetyCarIndex),
                                                         LAYOUT_FIELD(T, 1149, FirstCarCheckerIndex),
                                                         LAYOUT_FIELD(T, 1153, Reserved1153),
                                                     });
    // The number in a reserved member's name is its offset in this table, which gives a quick
    // check after an edit: Reserved1125 has to stand at 1125.
    return layout;
}

// The members share several names with TSessionInfo but not always the width: GreenTime,
// YellowTime and RedTime are 8-byte doubles there and 4-byte integers here, so offsets or types
// cannot be carried over from one table to the other. AverageSpeed is a double in both.
const TypeLayout& TFlagInfo::Layout()
{
    using T = TFlagInfo;
    // The two reserved members at the end differ in kind: Reserved72 is 8 raw bytes, Reserved80 a
    // string in an 8-byte slot, and together they bring the 72 bytes before them to 88. Giving
    // Reserved80 the type of raw bytes would keep the size but change how the slot is described.
    static const TypeLayout layout = RecordLayout<T>("TFlagInfo", 88,
                                                     {
                                                         LAYOUT_FIELD(T, 0, FlagNumber),
                                                         LAYOUT_FIELD(T, 4, TrackStatus),
                                                         LAYOUT_FIELD(T, 12, Reserved12),
                                                         LAYOUT_FIELD(T, 20, Elapsed),
                                                         LAYOUT_FIELD(T, 24, Leader),
                                                         LAYOUT_FIELD(T, 32, LeaderLap),
                                                         LAYOUT_FIELD(T, 36, GreenTime),
                                                         LAYOUT_FIELD(T, 40, GreenLaps),
                                                         LAYOUT_FIELD(T, 44, YellowTime),
                                                         LAYOUT_FIELD(T, 48, YellowLaps),
                                                         LAYOUT_FIELD(T, 52, RedTime),
                                                         LAYOUT_FIELD(T, 56, NumYellows),
                                                         LAYOUT_FIELD(T, 60, LeadChanges),
                                                         LAYOUT_FIELD(T, 64, AverageSpeed),
                                                         LAYOUT_FIELD(T, 72, Reserved72),
                                                         LAYOUT_FIELD(T, 80, Reserved80),
                                                     });
    return layout;
}

// Time starts at 4, right after the four raw bytes of Reserved0, so this double too sits where an
// aligned struct would not put it. The announcement's message number has no member here: it is the
// index in the list that holds the record, so the order of that list carries meaning.
const TypeLayout& TAnnouncements::Layout()
{
    using T = TAnnouncements;
    // 4 raw bytes, an 8-byte double and three 8-byte string slots: 4 + 8 + 24 = 36.
    static const TypeLayout layout = RecordLayout<T>("TAnnouncements", 36,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Reserved0),
                                                         LAYOUT_FIELD(T, 4, Time),
                                                         LAYOUT_FIELD(T, 12, Reserved12),
                                                         LAYOUT_FIELD(T, 20, Priority),
                                                         LAYOUT_FIELD(T, 28, Text),
                                                     });
    return layout;
}

// The one record here without strings or other members that own memory. Threshold takes 8 bytes,
// Colour 4 and Reserved12 the last 4, which makes 16.
const TypeLayout& THeatMap::Layout()
{
    using T = THeatMap;
    // Reserved12 rounds a band up to 16 bytes; without its entry the last 4 bytes would belong to
    // no member.
    static const TypeLayout layout = RecordLayout<T>("THeatMap", 16,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Threshold),
                                                         LAYOUT_FIELD(T, 8, Colour),
                                                         LAYOUT_FIELD(T, 12, Reserved12),
                                                     });
    return layout;
}
