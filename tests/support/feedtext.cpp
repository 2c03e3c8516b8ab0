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
