/*
 * Reads a weather report by walking a fixed table of nine rows, each a separator and a reader, and
 * cutting one item per row off the front of the text. A reader writes its session field only after
 * its item was understood, and its false result ends the walk. ReadClockTime serves the row for
 * the time of the reading and can be called on its own.
 */
#include "feed/weatherreport.h"

#include "feed/feedfields.h"
#include "model/sessionrecords.h"
#include "shared/numberformat.h"
#include "shared/texttokens.h"

#include <array>

namespace {

std::optional<double> ReadNumber(std::string_view item)
{
    return ParseDecimalText(FeedText(item), NumberFormat::Point());
}

// Applies one item (not empty) to the session; false when it cannot be read.
using ItemReader = bool (*)(TSessionInfo& session, std::string_view item, double today);

// The field is a template argument, so each instance is a plain function that fits ItemReader.
template <double TSessionInfo::*Field> bool ReadInto(TSessionInfo& session, std::string_view item, double)
{
    const std::optional<double> value = ReadNumber(item);
    if (value)
        session.*Field = *value;
    return value.has_value();
}

bool ReadTime(TSessionInfo& session, std::string_view item, double today)
{
    const std::optional<double> time = ReadClockTime(item);
    if (time)
        session.WeatherTime = today + *time;
    return time.has_value();
}

bool ReadHumidity(TSessionInfo& session, std::string_view item, double)
{
    const std::optional<double> value = ReadNumber(item);
    // 45 becomes 0.45 and 0.45 stays; exactly 1 also stays and so means 100 percent.
    if (value)
        session.Humidity = *value > 1 ? *value / 100.0 : *value;
    return value.has_value();
}

bool ReadDirection(TSessionInfo& session, std::string_view item, double)
{
    session.WindDirection = FeedText(item);
    return true;
}

// A row's position decides which item it reads, so rows cannot be swapped. Wind speed and
// direction share one comma part, as in "12 NW,", hence the blank as separator.
struct ReportItem
{
    std::string_view Separator; // what ends the item
    ItemReader Reader;
};

// clang-format off
constexpr std::array<ReportItem, 9> ReportItems{{
    {",", ReadInto<&TSessionInfo::AmbientTemp>},
    {",", ReadInto<&TSessionInfo::TrackTemp>},
    {",", ReadTime},
    {",", ReadHumidity},
    {",", ReadInto<&TSessionInfo::Pressure>},
    {" ", ReadInto<&TSessionInfo::WindSpeed>},
    {",", ReadDirection},
    {",", ReadInto<&TSessionInfo::HeatIndex>},
    {",", ReadInto<&TSessionInfo::DewPoint>},
}};
// clang-format on

// Reads one or two decimal digits at `at`; none when there are none.
std::optional<int> TwoDigits(std::string_view text, size_t& at)
{
    int value = 0;
    size_t digits = 0;
    // A third digit is left at `at` for the caller to refuse: in "123:00" the hours stop before
    // "3", which is not ":".
    while (at < text.size() && digits < 2 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ReadClockTime(std::string_view text)
{
    size_t at = 0;
    const std::optional<int> hours = TwoDigits(text, at);
    if (!hours || *hours > 23 || at >= text.size() || text[at] != ':')
        return std::nullopt;
    ++at;
    const std::optional<int> minutes = TwoDigits(text, at);
    if (!minutes || *minutes > 59)
        return std::nullopt;
    double seconds = 0;
    if (at < text.size()) {
        if (text[at] != ':')
            return std::nullopt;
        ++at;
        size_t end = at;
        // The whole seconds are read with a cursor of their own, because the number below starts
        // at `at` again to include the fraction. "123" passes here as 12 but fails below as 123.
        const std::optional<int> whole = TwoDigits(text, end);
        if (!whole || *whole > 59)
            return std::nullopt;
        const std::optional<double> value = ReadNumber(text.substr(at));
        // Exponents and signs are refused because the number reader could accept them: "1e1" would
        // otherwise count as 10 seconds.
        if (!value || *value < 0 || *value >= 60 || text.find_first_of("eE+-", at) != std::string_view::npos)
            return std::nullopt;
        seconds = *value;
    }
    // "14:30" is 52200 seconds, which gives about 0.6042 of a day.
    return ((*hours * 60 + *minutes) * 60 + seconds) / 86400.0;
}

void ApplyWeatherReport(TSessionInfo& session, std::string_view text, double today)
{
    // The heading up to the first ":" is cut off and dropped; the colons of the clock time do no
    // harm, since later cuts use "," or a blank.
    NextAnsiToken(":", text);
    for (const ReportItem& item : ReportItems) {
        const std::string_view value = TrimFeedText(NextAnsiToken(item.Separator, text));
        if (!value.empty() && !item.Reader(session, value, today))
            return;
    }
}
