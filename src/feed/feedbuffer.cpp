#include "feed/feedbuffer.h"

#include "feed/feedfields.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Consumed text below this size is never moved; above it, it is moved once it is at least as
// long as the unread rest, so every byte is moved a bounded number of times.
constexpr size_t CompactThreshold = 64 * 1024;

} // namespace

void FeedBuffer::Append(std::string_view text)
{
    if (start_ == data_.size()) {
        data_.clear(); // keeps the capacity for the next lines
        start_ = 0;
    } else {
        CompactIfWorthIt();
    }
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
    droppingLine_ = false;
}

size_t FeedBuffer::TakeDroppedLineBytes()
{
    return std::exchange(droppedLineBytes_, 0);
}

size_t FeedBuffer::GrowthFor(size_t bytes) const
{
    const size_t unread = Size();
    const bool moved = start_ == data_.size() || (start_ >= CompactThreshold && start_ >= unread);
    const size_t kept = moved ? unread : data_.size();
    if (kept + bytes <= data_.capacity())
        return 0;
    return std::max(kept + bytes, 2 * data_.capacity());
}

bool FeedBuffer::Adopt(std::string& fresh, size_t bytes)
{
    const size_t unread = Size();
    if (fresh.size() < unread + bytes)
        return false;
    std::memcpy(fresh.data(), data_.data() + start_, unread);
    fresh.resize(unread); // keeps the capacity
    data_.swap(fresh);
    start_ = 0;
    return true;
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
    bool TooLong = false; // more than MaxFeedLineBytes from its "$" with no CR LF among them
};

// How far ahead of the message taken the buffer's text is fetched into the cache: some lines.
constexpr size_t ReadAheadBytes = 256;

// The end of the first CR LF in text from `from` on (the position after its LF), or npos.
size_t LineEnd(std::string_view text, size_t from)
{
    while (from < text.size()) {
        const void* cr = std::memchr(text.data() + from, '\r', text.size() - from);
        if (!cr)
            return std::string_view::npos;
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
        if (at + 1 >= text.size())
            return std::string_view::npos; // CR as the last byte: its LF has not arrived yet
        if (text[at + 1] == '\n')
            return at + 2;
        from = at + 1;
    }
    return std::string_view::npos;
}

MessageSpan FindNextMessage(std::string_view text)
{
    MessageSpan span;
    // The unread text nearly always starts at a message's "$": no search for it then.
    const void* dollar =
        !text.empty() && text.front() == '$' ? text.data() : std::memchr(text.data(), '$', text.size());
    if (!dollar) {
        span.Start = text.size();
        return span;
    }
    size_t start = static_cast<size_t>(static_cast<const char*>(dollar) - text.data());
    while (start + 1 < text.size() && text[start + 1] == '$')
        ++start;
    span.Start = start;

    // Look for CR LF from the message's own "$" on, no further than the longest line; a lone CR
    // or LF does not end it.
    const std::string_view line = text.substr(0, std::min(text.size(), start + MaxFeedLineBytes));
    const size_t end = LineEnd(line, start + 1);
    if (end != std::string_view::npos) {
        span.Length = end;
        span.Message = TrimFeedText(text.substr(start, end - 2 - start));
    } else if (line.size() < text.size()) {
        span.TooLong = true;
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
    if (buffer.droppingLine_) {
        // The rest of a line that was too long, up to its CR LF.
        const std::string_view text = buffer.View();
        const size_t end = LineEnd(text, 0);
        const size_t rest = end == std::string_view::npos ? text.size() : end;
        buffer.droppedLineBytes_ += rest;
        buffer.Consume(rest);
        buffer.droppingLine_ = end == std::string_view::npos;
        return {};
    }
    const MessageSpan span = FindNextMessage(buffer.View());
    if (span.TooLong) {
        // The line is dropped as far as it has arrived; its CR LF may be far off.
        const std::string_view text = buffer.View();
        const size_t end = LineEnd(text, span.Start + 1);
        const size_t length = end == std::string_view::npos ? text.size() : end;
        buffer.droppedLineBytes_ += length - span.Start;
        buffer.droppingLine_ = end == std::string_view::npos;
        buffer.Consume(length);
        return {};
    }
    if (span.Length == 0) {
        // Stray text before the message is of no use, whether or not the message is complete yet.
        buffer.Consume(span.Start);
        return {};
    }
    buffer.Consume(span.Length);
    // The lines ahead were copied into the buffer long before the decoders reach them, and what
    // the decoders read in between has pushed them out of the cache: they are asked for a few
    // lines early, so that cutting and splitting them does not wait on memory.
    if (const std::string_view rest = buffer.View(); rest.size() > ReadAheadBytes)
        __builtin_prefetch(rest.data() + ReadAheadBytes);
    return span.Message;
}

void DecodedTail::Add(std::string_view text)
{
    // The text is cut back to its mark now and then rather than at every message.
    if (text_.size() + text.size() > 4 * MarkBytes)
        text_.erase(0, text_.size() - Mark().size());
    text_.append(text);
}

void DecodedTail::Reset(std::string_view text)
{
    text_.assign(text);
}

std::string_view DecodedTail::Mark() const
{
    const std::string_view text(text_);
    return text.substr(text.size() - std::min(text.size(), MarkBytes));
}

StoredTextEnd FindStoredTextEnd(std::string_view text, std::string_view mark)
{
    StoredTextEnd end;
    if (mark.empty())
        return end;
    for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        ++end.Places;
        end.Length = at + mark.size();
    }
    return end;
}
