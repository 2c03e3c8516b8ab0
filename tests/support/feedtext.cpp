/*
 * Converts between feed text written for reading and the bytes of the feed, builds sparse
 * messages, and cuts a text into lines.
 */
#include "support/feedtext.h"

std::string FeedMessage(std::string_view withBars)
{
    std::string text(withBars);
    for (char& c : text) {
        if (c == '|')
            c = '\xA6';
    }
    return text;
}

std::string FeedLine(std::string_view withBars)
{
    return FeedMessage(withBars) + "\r\n";
}

std::string FieldsMessage(std::string_view tag, int count, const std::map<int, std::string>& fields)
{
    std::string text(tag);
    // Starts at 1 because the tag is field 0: tag "$T", count 4 and only field 2 given as "x" make
    // "$T||x|".
    for (int k = 1; k < count; ++k) {
        text += '|';
        if (const auto field = fields.find(k); field != fields.end())
            text += field->second;
    }
    return text;
}

std::vector<std::string_view> FeedTextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // Moved past the line feed, so "a\nb" gives "a\n" and "b".
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}
