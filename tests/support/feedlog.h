#pragma once

// Raw feed logs read back in tests: every line framed and split by the decoder's own framing, so a
// test sees each message as the decoder will.

#include <string>
#include <string_view>
#include <vector>

struct FeedLogMessage
{
    std::string type;                // "C", "L", ...
    std::vector<std::string> fields; // field 0 is the type tag
    int line = 0;                    // line number in the log, from 1

    // Field `index`, empty beyond the end.
    const std::string& Field(size_t index) const;
};

// Frames the whole log with GetNextMessage and splits each message into its fields. `problem` is
// set (and reading stops) when a line does not frame as exactly one message of its own: a line
// without CR LF at the end, a stray byte, an empty or too short line.
std::vector<FeedLogMessage> ReadFeedLog(std::string_view log, std::string& problem);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
