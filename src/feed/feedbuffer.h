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

    // A larger store, made by the caller before it takes the lock the reader shares: GrowthFor gives
    // the size an append of `bytes` needs when the text has to move to a new store (0 when it fits);
    // Adopt moves the unread text into `fresh` (made with at least that size, so its pages are in
    // memory) and hands the old store back in it. False, and nothing changed, when `fresh` is too
    // small for the unread text and `bytes`.
    size_t GrowthFor(size_t bytes) const;
    bool Adopt(std::string& fresh, size_t bytes);

    // Bytes of a line longer than MaxFeedLineBytes that GetNextMessage dropped since the last call
    // (0 when none); reading resets it.
    size_t TakeDroppedLineBytes();
    // Whether the front of the buffer is the rest of such a line, still to be dropped.
    bool DroppingLine() const { return droppingLine_; }

private:
    friend std::string_view GetNextMessage(FeedBuffer& buffer);
    void CompactIfWorthIt();

    std::string data_;
    size_t start_ = 0;
    // The rest of a line that was too long is dropped up to its CR LF when it arrives.
    bool droppingLine_ = false;
    size_t droppedLineBytes_ = 0;
};

// The longest message the feed can carry, with its CR LF: a track message of 1000 sections (the
// most the decoder accepts) with names of ten characters and lengths of nine digits is about
// 45 KB; a timeline message of 1000 lines about 25 KB; every other message a few hundred bytes.
// A longer line is no real message: it is dropped unread, without being kept whole in the buffer.
inline constexpr size_t MaxFeedLineBytes = 64 * 1024;

// Cuts the next complete message off the front of the buffer and returns it without its CR LF,
// trimmed of blanks and control characters at both ends; empty when the buffer holds no complete
// message.
//  - Text before the first "$" is discarded; a buffer without "$" is emptied.
//  - A run of "$" starts the message at its last "$".
//  - A message without CR LF yet stays in the buffer, from its "$" on, for a later call.
//  - A line of more than MaxFeedLineBytes from its "$" to its CR LF is dropped (what has arrived
//    of it, and the rest up to its CR LF as it arrives); TakeDroppedLineBytes() tells how much.
// The returned view points into the buffer: it stays valid until the buffer is next appended to,
// consumed from or cleared.
std::string_view GetNextMessage(FeedBuffer& buffer);

// The message that GetNextMessage would return, without taking it; `length` is set to the number
// of bytes taking it would consume (stray text, the message and its CR LF), or 0 when the buffer
// holds no complete message.
std::string_view PeekNextMessage(const FeedBuffer& buffer, size_t& length);

// The end of the text a drain decoded into the session database, stored with the drain's commit.
// A program started again after it was killed mid-session may be fed again text that the killed
// one had committed (the feed taken up from a little before the kill); the stored end of the
// committed text shows where that text stops.
class DecodedTail
{
public:
    // The longest end kept: a run of feed lines this long (their times, cars and lines) occurs
    // once in a session.
    static constexpr size_t MarkBytes = 1024;

    // Text taken off the input buffer, in the order it was decoded.
    void Add(std::string_view text);
    void Clear() { text_.clear(); }
    // Replaces what was decoded with `text`, the end of what is known to come before the next text.
    void Reset(std::string_view text);
    // The last MarkBytes bytes decoded (all of them while there are fewer); empty when none.
    std::string_view Mark() const;

private:
    std::string text_;
};

// Where the stored text ends in `text`, by its mark (a DecodedTail's Mark).
struct StoredTextEnd
{
    size_t Length = 0; // the front of `text` the session database already holds
    size_t Places = 0; // how often the mark occurs in `text`: 0 not found, more than 1 ambiguous
};

// The end of the last place `mark` occurs in `text`. A mark found more than once (a server sent
// its last lines again; a short mark) is placed at its last place: what comes after that place
// follows the stored text, and whatever lies before it is never decoded a second time. Nothing
// is stored when the mark is empty or not found.
StoredTextEnd FindStoredTextEnd(std::string_view text, std::string_view mark);
