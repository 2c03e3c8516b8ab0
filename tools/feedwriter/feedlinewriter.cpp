/*
 * Builds each line by appending to one shared buffer: Begin, then field calls that each put the
 * separator first, then End. The calls return the writer so that they chain. Nothing checks the
 * order, so a field added before Begin lands outside a tagged line.
 */
#include "feedwriter/feedlinewriter.h"

#include <charconv>
#include <utility>

FeedLineWriter::FeedLineWriter(Sink sink, size_t flushBytes) : sink_(std::move(sink)), flushBytes_(flushBytes)
{
    // End tests the size after the line is complete, so the extra 4096 bytes take the line that
    // crosses the limit without a reallocation.
    buffer_.reserve(flushBytes_ + 4096);
}

FeedLineWriter::~FeedLineWriter()
{
    // Without a sink this does nothing, and text not fetched with Take is lost.
    Flush();
}

FeedLineWriter& FeedLineWriter::Begin(std::string_view type)
{
    buffer_.push_back('$');
    buffer_.append(type);
    return *this;
}

FeedLineWriter& FeedLineWriter::Text(std::string_view text)
{
    Separator();
    const bool quoted = !text.empty() && text.front() == '"';
    if (quoted)
        buffer_.push_back('"');
    for (char c : text)
        buffer_.push_back(c == '\xA6' || c == '\r' || c == '\n' ? ' ' : c);
    if (quoted)
        buffer_.push_back('"');
    return *this;
}

FeedLineWriter& FeedLineWriter::Hex(int64_t value)
{
    Separator();
    // The narrowing keeps -1 at "FFFFFFFF" instead of sixteen digits.
    uint64_t v = value < 0 ? uint64_t(uint32_t(int32_t(value))) : uint64_t(value);
    char digits[16];
    int n = 0;
    // Digits come out lowest first and are copied backwards: 26 yields 'A', '1' and is written
    // "1A". The do-while gives zero its one digit.
    do {
        digits[n++] = "0123456789ABCDEF"[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n > 0)
        buffer_.push_back(digits[--n]);
    return *this;
}

FeedLineWriter& FeedLineWriter::Decimal(int64_t value)
{
    Separator();
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    buffer_.append(text, result.ptr);
    return *this;
}

FeedLineWriter& FeedLineWriter::Fixed(double value, int decimals)
{
    Separator();
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // Conversion fails when the number needs more than 64 characters; the field then reads 0,
    // which keeps the later fields in place.
    if (result.ec == std::errc())
        buffer_.append(text, result.ptr);
    else
        buffer_.push_back('0');
    return *this;
}

void FeedLineWriter::End()
{
    buffer_.append("\r\n");
    ++lines_;
    if (sink_ && buffer_.size() >= flushBytes_)
        Flush();
}

void FeedLineWriter::Flush()
{
    if (!sink_ || buffer_.empty())
        return;
    sink_(buffer_);
    flushed_ += buffer_.size();
    buffer_.clear();
}

std::string FeedLineWriter::Take()
{
    // Counting the bytes here keeps Bytes() from dropping when the buffer empties.
    flushed_ += buffer_.size();
    std::string text;
    text.swap(buffer_);
    return text;
}

FeedLineWriter::Sink FileSink(std::FILE* file)
{
    return [file](std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); };
}
