#pragma once

// Feed text for tests: written with "|" where the feed has its separator byte 0xA6.

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The track message of a 2.5-mile speedway with three timing lines (S1, S2 and the pit lane).
inline const std::string SpeedwayTrack =
    "$T|0|0|R24|Speedway|Grand Venue|2.5|3|S1|63360|SF|A|S2|95040|A|SF|PIT|15840|PI|PO";

// The message with every "|" replaced by the separator byte, without a line end.
std::string FeedMessage(std::string_view withBars);

// The same followed by CR LF: one line as the timing server sends it.
std::string FeedLine(std::string_view withBars);

// A message of `count` fields written with "|" (field 0 is `tag`): every field empty except those
// that `fields` gives by number; numbers at or past `count` are left out.
std::string FieldsMessage(std::string_view tag, int count, const std::map<int, std::string>& fields);

// The lines of a feed text, each with its line end (the last one may have none), viewing `text`.
std::vector<std::string_view> FeedTextLines(std::string_view text);
