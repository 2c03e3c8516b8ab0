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

namespace {

// Where the next message lies in the unread text.
struct MessageSpan
{
    size_t Start = 0;  // its "$" (the last of a run); the text's size when there is no "$"
    size_t Length = 0; // bytes up to and including its CR LF; 0 while it is incomplete
    std::string_view Message;
};

MessageSpan FindNextMessage(std::string_view text)
{
    MessageSpan span;
    const void* dollar = std::memchr(text.data(), '$', text.size());
    if (!dollar) {
        span.Start = text.size();
        return span;
    }
    size_t start = static_cast<size_t>(static_cast<const char*>(dollar) - text.data());
    while (start + 1 < text.size() && text[start + 1] == '$')
        ++start;
    span.Start = start;

    // Look for CR LF from the message's own "$" on; a lone CR or LF does not end it.
    size_t from = start + 1;
    while (from < text.size()) {
        const void* cr = std::memchr(text.data() + from, '\r', text.size() - from);
        if (!cr)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
        if (at + 1 >= text.size())
            break; // CR as the last byte: its LF has not arrived yet
        if (text[at + 1] == '\n') {
            span.Length = at + 2;
            span.Message = TrimFeedText(text.substr(start, at - start));
            break;
        }
        from = at + 1;
    }
    return span;
}

} // namespace

std::string_view PeekNextMessage(const FeedBuffer& buffer, size_t& length)
{
    const MessageSpan span = FindNextMessage(buffer.View());
    length = span.Length;
    return span.Message;
}

std::string_view GetNextMessage(FeedBuffer& buffer)
{
    const MessageSpan span = FindNextMessage(buffer.View());
    if (span.Length == 0) {
        // Stray text before the message is of no use, whether or not the message is complete yet.
        buffer.Consume(span.Start);
        return {};
    }
    buffer.Consume(span.Length);
    return span.Message;
}
