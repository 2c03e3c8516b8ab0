#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "shared/platform/fileversion.h"
#include "shared/platform/hostinfo.h"
#include "shared/platform/knownfolders.h"

class QDateTime;
class QIODevice;

// Thin queries of the system that the program shares: computer and user names, addresses,
// program versions and known folders (from the platform headers above), file dates and open files.

// A local date and time as a date-time value: days since 30 December 1899 00:00, the time of day
// as the fraction (for days before that date the fraction still counts forward from midnight).
double DateTimeValue(const QDateTime& local);
// The current local date and time as a date-time value. The system time is read on every call;
// the local time's offset from UTC only when the quarter hour changes (LocalTimeOffsets), since
// asking the system for the local time checks the time-zone file each time, which costs more than
// decoding a feed message that wants the clock.
double NowDateTimeValue();

// The local time's offset from UTC, asked of the system once per quarter hour of UTC time and kept
// meanwhile. Every time zone moves its clock at a whole quarter hour, so a change to or from summer
// time is seen from its first millisecond; a clock set back or forward is seen at once. Safe to
// call from any thread.
class LocalTimeOffsets
{
public:
    // Where the offset comes from: seconds east of UTC at the given UTC instant (milliseconds since
    // 1970). The default asks the system's local time zone.
    using Source = std::function<int32_t(int64_t utcMs)>;
    LocalTimeOffsets();
    explicit LocalTimeOffsets(Source source);

    // The offset in milliseconds at the UTC instant `utcMs` (milliseconds since 1970).
    int64_t OffsetMs(int64_t utcMs);
    // The local date-time value of the UTC instant `utcMs`.
    double LocalDateTimeValue(int64_t utcMs);

private:
    Source source_;
    // The quarter hour (counted from 1970, plus 1: 0 is "none yet") in the high half, the offset
    // in seconds in the low half, so that readers on other threads see a matching pair.
    std::atomic<uint64_t> cached_{0};
};

// The local time of the file's last change, cut to the 2-second steps of old file-system stamps
// (10:15:33 gives 10:15:32). The current date and time when no file of that name exists or the
// name is a folder.
double GetFileDateTime(const QString& fileName);

// True when the file is open for reading or for writing; false for none.
bool TextFileIsOpen(const QIODevice* file);
