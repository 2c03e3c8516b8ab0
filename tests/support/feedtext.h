#pragma once

// Feed text for tests: written with "|" where the feed has its separator byte 0xA6.

#include <string>
#include <string_view>

// The message with every "|" replaced by the separator byte, without a line end.
std::string FeedMessage(std::string_view withBars);

// The same followed by CR LF: one line as the timing server sends it.
std::string FeedLine(std::string_view withBars);
