#pragma once

// The feed buffer: raw feed text (one byte a character, lines ended by CR LF) that producers
// append to and the decoder consumes one message at a time from the front.
//
// Consumed text is not erased message by message: the buffer keeps an offset to its first unread
// byte and moves the unread rest to the front only now and then (when the consumed part is large
// and at least as long as what is left), so draining a long buffer costs time in proportion to
// its length.

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>

class FeedBuffer
{
public:
    FeedBuffer() = default;
    explicit FeedBuffer(std::string_view text) { Append(text); }

    void Append(std::string_view text);
    void Append(const QByteArray& text) { Append(std::string_view(text.constData(), size_t(text.size()))); }

    // The unread text.
    std::string_view View() const { return std::string_view(data_).substr(start_); }
    // Number of unread bytes.
    size_t Size() const { return data_.size() - start_; }
    bool IsEmpty() const { return Size() == 0; }

    // Marks the first `count` unread bytes as read.
    void Consume(size_t count);
    // Drops every unread byte.
    void Clear();

private:
    void CompactIfWorthIt();

    std::string data_;
    size_t start_ = 0;
};

// Cuts the next complete message off the front of the buffer and returns it without its CR LF,
// trimmed of blanks and control characters at both ends; empty when the buffer holds no complete
// message.
//  - Text before the first "$" is discarded; a buffer without "$" is emptied.
//  - A run of "$" starts the message at its last "$".
//  - A message without CR LF yet stays in the buffer, from its "$" on, for a later call.
// The returned view points into the buffer: it stays valid until the buffer is next appended to,
// consumed from or cleared.
std::string_view GetNextMessage(FeedBuffer& buffer);

// The message that GetNextMessage would return, without taking it; `length` is set to the number
// of bytes taking it would consume (stray text, the message and its CR LF), or 0 when the buffer
// holds no complete message.
std::string_view PeekNextMessage(const FeedBuffer& buffer, size_t& length);
