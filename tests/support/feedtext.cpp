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
    for (int k = 1; k < count; ++k) {
        text += '|';
        if (const auto field = fields.find(k); field != fields.end())
            text += field->second;
    }
    return text;
}
