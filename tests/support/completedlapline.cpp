/*
 * Builds a completed-lap message from an array of field texts: the constructor fills in plain
 * defaults, Set replaces single fields, and Text joins them with bars.
 */
#include "support/completedlapline.h"

#include <cstdio>

std::string FeedHex(int64_t value)
{
    char text[20];
    // A negative value is cut to 32 bits first, so -1 gives FFFFFFFF and not sixteen digits; 90000
    // gives 15F90.
    std::snprintf(text, sizeof text, "%llX",
                  static_cast<unsigned long long>(value < 0 ? static_cast<uint32_t>(value) : value));
    return text;
}

CompletedLapLine::CompletedLapLine(const std::string& number, int laps)
{
    Fields = {"$C",
              "",
              number + "-" + std::to_string(laps),
              "R24",
              "1",
              number,
              "1A2B",
              FeedHex(laps),
              FeedHex(int64_t(laps) * 90000),
              FeedHex(90000),
              "T",
              FeedHex(90000),
              "1",
              "0",
              "0",
              "0",
              "0",
              "1",
              "",
              "Active",
              "G",
              "0",
              "0",
              "",
              "0",
              "",
              ""};
}

CompletedLapLine& CompletedLapLine::Set(int field, const std::string& text)
{
    // at() throws for a field outside 0 to 26; a negative number turns into a huge index and
    // throws too.
    Fields.at(static_cast<size_t>(field)) = text;
    return *this;
}

std::string CompletedLapLine::Text() const
{
    std::string text = Fields[0];
    for (size_t i = 1; i < Fields.size(); ++i)
        text += "|" + Fields[i];
    return text;
}
