/*
 * Turns the raw bytes of a recording into a list of typed records, each carrying the receive time
 * in force when its line was met. One pass cuts the bytes into lines, lets a stamp line set the
 * time for the records after it, and splits the other known lines into fields; what cannot be used
 * is noted or counted instead of stopping the read. Separate helpers parse stamps and durations
 * into milliseconds, with -1 for failure, and reduce a finished recording to the last standing of
 * each car.
 */
#include "rmonitor2feed/rmonitorreader.h"

#include <charconv>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Succeeds only when the whole text is one number, so "12a" fails; value may still have been
// changed to 12 by then. A leading minus is accepted, so callers that need a non-negative number
// check for it.
bool ReadNumber(std::string_view text, int64_t& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 2 / 5 + 1 - 1 = 0 and 1 January gives
    // 1532 / 5 + 1 - 1 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days. For 1970-01-01, era 4 and day 135080 within it give 584388 +
    // 135080 = 719468, so the offset makes that date day 0.
    return era * 146097 + doe - 719468;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::map<std::string, RMonitorStanding> LastPositionRecords(const RMonitorRecording& recording, bool lastRunOnly)
{
    std::map<std::string, RMonitorStanding> last;
    std::string run;
    for (const RMonitorRecord& r : recording.records) {
        // A repeated "$B" with the same run number keeps the standings gathered so far; a changed
        // number starts afresh.
        if (r.type == "B" && lastRunOnly && r.Field(0) != run) {
            run = std::string(r.Field(0));
            last.clear();
        }
        int64_t position = 0;
        if (r.type != "G" || r.Field(1).empty() || !ReadNumber(r.Field(0), position))
            continue;
        int64_t laps = 0;
        // Resets the count because a failed read such as "12a" may have left 12 in it.
        if (!ReadNumber(r.Field(2), laps) || laps < 0)
            laps = 0;
        last[std::string(r.Field(1))] = {int(position), int(laps)};
    }
    return last;
}

bool IsKnownRMonitorType(std::string_view type)
{
    return type == "A" || type == "COMP" || type == "B" || type == "C" || type == "E" || type == "F" || type == "G" ||
           type == "H" || type == "I" || type == "J";
}

int64_t ParseRMonitorStamp(std::string_view text)
{
    // YYYY-MM-DD hh:mm:ss[.fff]
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return -1;
    int64_t year, month, day, hour, minute, second;
    if (!ReadNumber(text.substr(0, 4), year) || !ReadNumber(text.substr(5, 2), month) ||
        !ReadNumber(text.substr(8, 2), day) || !ReadNumber(text.substr(11, 2), hour) ||
        !ReadNumber(text.substr(14, 2), minute) || !ReadNumber(text.substr(17, 2), second))
        return -1;
    // Second 60 is let through for leap seconds; 23:59:60 comes out equal to 00:00:00 of the next
    // day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return -1;
    int64_t ms = 0;
    if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20 || text.size() > 23)
            return -1;
        std::string digits(text.substr(20));
        // Pads on the right, since the digits are decimal places: ".5" becomes 500 ms, not 5.
        while (digits.size() < 3)
            digits += '0';
        if (!ReadNumber(digits, ms))
            return -1;
    }
    return ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
}

int64_t ParseRMonitorDuration(std::string_view text)
{
    text = Trim(text);
    if (text.empty())
        return -1;
    int64_t fraction = 0;
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        std::string digits(text.substr(dot + 1, 3));
        if (digits.empty())
            return -1;
        // Digits past the third are cut off without rounding, but must still be digits: "1.2349"
        // gives 234 ms, while "1.234x" is refused.
        for (char c : text.substr(dot + 1))
            if (c < '0' || c > '9')
                return -1;
        while (digits.size() < 3)
            digits += '0';
        if (!ReadNumber(digits, fraction))
            return -1;
        text = text.substr(0, dot);
    }
    int64_t total = 0;
    int parts = 0;
    while (true) {
        const size_t colon = text.find(':');
        int64_t part = 0;
        if (!ReadNumber(text.substr(0, colon), part) || part < 0)
            return -1;
        // Each step is checked: a part of many digits would overflow the sum.
        if (part > MaxRMonitorDurationMs || total > (MaxRMonitorDurationMs - part) / 60)
            return -1;
        // Each further part moves the earlier ones up by a factor of 60: "1:02:03" runs through 1,
        // 62 and 3723 seconds.
        total = total * 60 + part;
        if (++parts > 3)
            return -1;
        if (colon == std::string_view::npos)
            break;
        text = text.substr(colon + 1);
    }
    // Leaves room for the fraction, so 2147483.647 seconds is the longest accepted and 2147483.648
    // fails.
    if (total > (MaxRMonitorDurationMs - fraction) / 1000)
        return -1;
    return total * 1000 + fraction;
}

std::vector<std::string> SplitRMonitorFields(std::string_view text)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::string field;
        if (i < text.size() && text[i] == '"') {
            ++i;
            // Commas in here belong to the field. A quote that is not closed takes the rest of the
            // text.
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // Anything between the closing quote and the next comma is dropped.
            while (i < text.size() && text[i] != ',')
                ++i;
        } else {
            const size_t comma = text.find(',', i);
            const size_t end = comma == std::string_view::npos ? text.size() : comma;
            field = std::string(Trim(text.substr(i, end - i)));
            i = end;
        }
        fields.push_back(std::move(field));
        if (i >= text.size())
            break;
        // After a trailing comma the loop runs once more and adds an empty field, so "a," gives
        // two fields; an empty text gives one.
        ++i; // the comma
    }
    return fields;
}

RMonitorRecording ReadRMonitorRecording(std::string_view bytes)
{
    RMonitorRecording recording;
    int64_t stamp = -1;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // One line: up to CR or LF; CR LF, CR CR LF and a lone CR or LF each end it.
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        std::string_view line = bytes.substr(pos, end - pos);
        const bool terminated = end < bytes.size();
        size_t next = end;
        if (next < bytes.size() && bytes[next] == '\r') {
            ++next;
            // CR CR counts as one line end only with LF right after it; otherwise the second CR
            // ends an empty line of its own, which still counts in the line numbers.
            if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n')
                next += 2;
            else if (next < bytes.size() && bytes[next] == '\n')
                ++next;
        } else if (next < bytes.size()) {
            ++next;
        }
        pos = next;
        ++lineNumber;

        // Has to come before the tests on the first character, as a mark would hide the "#" or
        // "$".
        while (line.substr(0, ByteOrderMark.size()) == ByteOrderMark)
            line.remove_prefix(ByteOrderMark.size());
        line = Trim(line);
        if (line.empty())
            continue;
        // Tested after the empty check, so trailing blanks at the end of the file cause no note.
        if (!terminated) {
            recording.notes.push_back("line " + std::to_string(lineNumber) +
                                      " has no line end and was dropped: " + std::string(line.substr(0, 40)));
            break;
        }
        if (line.substr(0, 2) == "##") {
            const int64_t at = ParseRMonitorStamp(Trim(line.substr(2)));
            if (at < 0) {
                recording.notes.push_back("line " + std::to_string(lineNumber) +
                                          " is not a readable time stamp: " + std::string(line.substr(0, 40)));
                continue;
            }
            stamp = at;
            if (recording.firstStampMs < 0)
                recording.firstStampMs = at;
            continue;
        }
        if (line.front() != '$') {
            ++recording.skipped["(not a record)"];
            continue;
        }
        const size_t comma = line.find(',');
        const std::string type(Trim(line.substr(1, comma == std::string_view::npos ? line.size() - 1 : comma - 1)));
        if (!IsKnownRMonitorType(type)) {
            ++recording.skipped["$" + type];
            continue;
        }
        RMonitorRecord record;
        record.stampMs = stamp;
        record.type = type;
        record.line = lineNumber;
        // A tag without a comma leaves the field list empty, and Field() then answers with empty
        // text.
        if (comma != std::string_view::npos)
            record.fields = SplitRMonitorFields(line.substr(comma + 1));
        recording.records.push_back(std::move(record));
    }
    return recording;
}
