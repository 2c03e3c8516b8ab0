#pragma once

// A completed-lap message ($C) for decoder tests: every field has a plain value that can be
// replaced. Laps are 90 s long by default and the car runs alone in session "R24".

#include <array>
#include <cstdint>
#include <string>

// A number as the feed writes it: upper-case hexadecimal ("-" numbers as 32-bit two's complement).
std::string FeedHex(int64_t value);

class CompletedLapLine
{
public:
    // Car `number` completing lap `laps`: lap identifier "<number>-<laps>", elapsed time laps x 90 s,
    // last and fastest lap 90 s (fastest on lap 1), rank 1, status "Active", track status "G",
    // laps led 0, the times and laps behind "0".
    explicit CompletedLapLine(const std::string& number = "7", int laps = 1);

    CompletedLapLine& Set(int field, const std::string& text);
    // Field as a hexadecimal number.
    CompletedLapLine& SetHex(int field, int64_t value) { return Set(field, FeedHex(value)); }

    // The message with "|" for the separator (FeedSession::Feed, FeedMessage).
    std::string Text() const;

    std::array<std::string, 27> Fields;
};
