/*
 * Turns a raw log into messages by running the decoder's framing and field splitting over it, and
 * checks each framed message against the plain text up to the next CR LF. The first mismatch ends
 * the reading with a problem text, and the messages read before it are still returned.
 */
#include "support/feedlog.h"

#include "feed/feedbuffer.h"
#include "feed/feedfields.h"

#include <fstream>
#include <iterator>

const std::string& FeedLogMessage::Field(size_t index) const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

std::vector<FeedLogMessage> ReadFeedLog(std::string_view log, std::string& problem)
{
    problem.clear();
    std::vector<FeedLogMessage> messages;
    FeedBuffer buffer(log);
    FeedFields fields;
    int line = 0;
    while (!buffer.IsEmpty()) {
        ++line;
        const std::string_view rest = buffer.View();
        const size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) {
            problem = "line " + std::to_string(line) + " has no CR LF";
            break;
        }
        const std::string expected(rest.substr(0, end));
        const std::string_view message = GetNextMessage(buffer);
        // The size is tested before the first character is looked at, so an empty message is not
        // indexed.
        if (message != expected || message.size() < 8 || message[0] != '$') {
            problem = "line " + std::to_string(line) + " does not frame as one message: " + expected.substr(0, 60);
            break;
        }
        fields.Split(message);
        FeedLogMessage parsed;
        // The type is the one character after the dollar sign: "$C" gives "C".
        parsed.type = std::string(message.substr(1, 1));
        parsed.line = line;
        for (int i = 0; i < fields.Count(); ++i)
            parsed.fields.emplace_back(fields[i]);
        messages.push_back(std::move(parsed));
    }
    return messages;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
