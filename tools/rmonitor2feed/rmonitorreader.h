#pragma once

// Reader of recorded RMonitor feeds: a receive-time stamp line "##YYYY-MM-DD hh:mm:ss.mmm"
// before each burst, then comma-separated "$" records.
//
// Damaged input is read as far as it is sound:
//  - a UTF-8 byte-order mark at the start (or at the start of a line) is skipped;
//  - CR LF, LF, a lone CR and CR CR LF each end one line, and empty lines are skipped;
//  - a last line without a line end is taken as cut off: it is dropped with a note;
//  - a stamp line that cannot be read is dropped with a note, and the time before it holds;
//  - records of a type the converter does not know, and lines that are neither stamps nor
//    records, are skipped and counted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct RMonitorRecord
{
    int64_t stampMs = -1;            // receive time, milliseconds since 1970 (UTC); -1 before the first stamp
    std::string type;                // the tag without "$": "A", "COMP", "G", ...
    std::vector<std::string> fields; // the fields after the tag, unquoted; an empty field is empty
    int line = 0;                    // line number in the file, from 1

    // Field `index` (0 is the first after the tag); empty when absent.
    std::string_view Field(size_t index) const
    {
        return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
    }
};

struct RMonitorRecording
{
    std::vector<RMonitorRecord> records;
    std::map<std::string, int> skipped; // unknown record types (and "other lines") with their counts
    std::vector<std::string> notes;     // what was dropped and why
    int64_t firstStampMs = -1;
};

// A car's standing as its last position record ("$G") gives it.
struct RMonitorStanding
{
    int position = 0;
    int laps = 0; // an empty or negative lap count reads as 0
    friend bool operator==(const RMonitorStanding&, const RMonitorStanding&) = default;
};

// Each car's standing from its last position record, by car number. With `lastRunOnly` only the
// records after the last change of run number ("$B") count: the cars of the last session.
std::map<std::string, RMonitorStanding> LastPositionRecords(const RMonitorRecording& recording,
                                                            bool lastRunOnly = false);

// The record types the converter reads.
bool IsKnownRMonitorType(std::string_view type);

// Reads a whole recording.
RMonitorRecording ReadRMonitorRecording(std::string_view bytes);

// Reads "YYYY-MM-DD hh:mm:ss.mmm" (the fraction optional) as milliseconds since 1970 (UTC); -1
// when the text is not such a time.
int64_t ParseRMonitorStamp(std::string_view text);

// The longest duration read (about 24.8 days, the most milliseconds a 32-bit race time holds).
inline constexpr int64_t MaxRMonitorDurationMs = 2147483647;

// Reads a duration "hh:mm:ss.mmm" (also "mm:ss.mmm", "ss.mmm", with or without a fraction) as
// milliseconds; -1 when the text is empty, not a duration or longer than MaxRMonitorDurationMs.
int64_t ParseRMonitorDuration(std::string_view text);

// Splits the comma-separated fields of a record line after its tag. Quoted fields lose their
// quotes (a doubled quote inside stands for one); blanks around fields outside quotes are dropped.
std::vector<std::string> SplitRMonitorFields(std::string_view text);
