#pragma once

// Feed text for tests: written with "|" where the feed has its separator byte 0xA6.

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The message with every "|" replaced by the separator byte, without a line end.
std::string FeedMessage(std::string_view withBars);

// The same followed by CR LF: one line as the timing server sends it.
std::string FeedLine(std::string_view withBars);

// A message of `count` fields written with "|" (field 0 is `tag`): every field empty except those
// that `fields` gives by number; numbers at or past `count` are left out.
std::string FieldsMessage(std::string_view tag, int count, const std::map<int, std::string>& fields);

// The lines of a feed text, each with its line end (the last one may have none), viewing `text`.
std::vector<std::string_view> FeedTextLines(std::string_view text);
