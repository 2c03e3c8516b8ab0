#pragma once

// Builds raw feed lines: "$" and a type letter, then fields each introduced by the separator byte
// 0xA6, then CR LF. Numbers are written as the feed reads them: hexadecimal (upper case, no prefix,
// no leading zeros), decimal, or fixed-point with "." as decimal separator whatever the locale.
//
// Lines collect in a buffer. With a sink, the buffer is handed to the sink whenever it grows past
// the flush size and when the writer is flushed or destroyed; without one, Take() returns it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class FeedLineWriter
{
public:
    using Sink = std::function<void(std::string_view)>;

    FeedLineWriter() = default;
    explicit FeedLineWriter(Sink sink, size_t flushBytes = size_t(1) << 20);
    ~FeedLineWriter();
    FeedLineWriter(const FeedLineWriter&) = delete;
    FeedLineWriter& operator=(const FeedLineWriter&) = delete;

    // Starts a line with the type tag "$" + `type` (for example "C").
    FeedLineWriter& Begin(std::string_view type);
    // A text field. The separator byte, CR and LF in it become blanks; a text that starts with a
    // double quote is written as a quoted field so that it reads back unchanged.
    FeedLineWriter& Text(std::string_view text);
    // An empty field.
    FeedLineWriter& Empty() { return Text({}); }
    // A hexadecimal field. A negative value is written as its 32-bit two's complement.
    FeedLineWriter& Hex(int64_t value);
    // A hexadecimal field when `present`, else an empty field.
    FeedLineWriter& HexOrEmpty(int64_t value, bool present) { return present ? Hex(value) : Empty(); }
    // A decimal integer field.
    FeedLineWriter& Decimal(int64_t value);
    // A fixed-point field with `decimals` digits after ".".
    FeedLineWriter& Fixed(double value, int decimals);
    // Ends the line with CR LF.
    void End();

    // Hands what is buffered to the sink.
    void Flush();
    // The buffered text (the lines written since the last Take or Flush), leaving the buffer empty.
    std::string Take();

    // Lines ended so far.
    uint64_t Lines() const { return lines_; }
    // Bytes written so far, buffered or handed on.
    uint64_t Bytes() const { return flushed_ + buffer_.size(); }

private:
    void Separator() { buffer_.push_back('\xA6'); }

    Sink sink_;
    size_t flushBytes_ = size_t(1) << 20;
    std::string buffer_;
    uint64_t lines_ = 0;
    uint64_t flushed_ = 0;
};

// A sink that appends to a C file; the caller checks the file for errors after flushing.
FeedLineWriter::Sink FileSink(std::FILE* file);
