#include "feed/feedbuffer.h"

#include "feed/feedfields.h"

#include <cstring>

namespace {

// Consumed text below this size is never moved; above it, it is moved once it is at least as
// long as the unread rest, so every byte is moved a bounded number of times.
constexpr size_t CompactThreshold = 64 * 1024;

} // namespace

void FeedBuffer::Append(std::string_view text)
{
    if (start_ == data_.size())
        Clear();
    else
        CompactIfWorthIt();
    data_.append(text);
}

void FeedBuffer::Consume(size_t count)
{
    // Only the offset moves: views handed out by GetNextMessage stay valid until the next append.
    start_ += count < Size() ? count : Size();
}

void FeedBuffer::Clear()
{
    data_.clear(); // keeps the capacity for the next lines
    start_ = 0;
}

void FeedBuffer::CompactIfWorthIt()
{
    if (start_ >= CompactThreshold && start_ >= Size()) {
        data_.erase(0, start_);
        start_ = 0;
    }
}

std::string_view GetNextMessage(FeedBuffer& buffer)
{
    const std::string_view text = buffer.View();
    const void* dollar = std::memchr(text.data(), '$', text.size());
    if (!dollar) {
        buffer.Clear();
        return {};
    }
    size_t start = static_cast<size_t>(static_cast<const char*>(dollar) - text.data());
    while (start + 1 < text.size() && text[start + 1] == '$')
        ++start;
    // Stray text before the message is of no use, whether or not the message is complete yet.
    buffer.Consume(start);
    const std::string_view rest = buffer.View();
    if (rest.size() < 2)
        return {};

    // Look for CR LF from the message's own "$" on.
    size_t from = 1;
    while (from < rest.size()) {
        const void* cr = std::memchr(rest.data() + from, '\r', rest.size() - from);
        if (!cr)
            return {};
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - rest.data());
        if (at + 1 >= rest.size())
            return {}; // CR as the last byte: its LF has not arrived yet
        if (rest[at + 1] == '\n') {
            const std::string_view message = TrimFeedText(rest.substr(0, at));
            buffer.Consume(at + 2);
            return message;
        }
        from = at + 1;
    }
    return {};
}
