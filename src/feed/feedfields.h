#pragma once

// Fields of one feed message and the rules every decoder reads them by.
//
// A message is "$" and a type letter, then fields each introduced by the separator byte 0xA6.
// Field 0 is the type tag, field 1 the first field after it; a field beyond the end reads as
// empty text. A field that starts with a double quote may hold the separator: it ends at a quote
// directly followed by the separator (or at the end of the message, less a closing quote).
//
// Decoders read fields through one FeedCursor. Its readers throw:
//  - FeedConversionError when a number cannot be read; the dispatcher maps it to the message
//    type's failure result.
//  - FeedRejected when a number breaks the feed bounds or a car number is empty; the message is
//    skipped with a note in the status line and nothing is allocated for it.

#include "shared/controltext.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The byte that introduces every field of a feed message.
inline constexpr char FeedSeparator = '\xA6';

// A feed number that cannot be read.
class FeedConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A message that the decoder declines: a number out of the feed bounds or an empty car number.
class FeedRejected : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads a feed integer. With `hex` set: one to eight significant hexadecimal digits (either case,
// leading zeros allowed, no prefix or sign), taken as a 32-bit two's-complement value, so
// "FFFFFFFF" is -1. Otherwise a signed decimal integer in the 32-bit range. Anything else, empty
// text included, throws FeedConversionError. Independent of the locale.
int32_t ParseFeedInt(std::string_view text, bool hex);

// The same for 64-bit feed numbers (times that may pass 2^31): with `hex` set one to sixteen
// significant hexadecimal digits taken as a 64-bit two's-complement value, otherwise a signed
// decimal integer in the 64-bit range.
int64_t ParseFeedInt64(std::string_view text, bool hex);

// A fraction of the feed (a track length, an average speed): written with "." by the feed, also
// read with the program's own decimal separator. Empty when the text is not such a number.
std::optional<double> ParseFeedFraction(std::string_view text);

// Compares two dotted version texts numerically component by component ("1.5.10" is newer than
// "1.5.3"; a missing component counts as 0, a non-numeric tail of a component compares as text).
// An empty version is older than any other. Result below, equal to or above 0.
int CompareFeedVersions(std::string_view left, std::string_view right);

// The version rule: numbers are hexadecimal while the protocol version of the feed is below
// "1.5.3" (also before any version is known), decimal from then on.
bool FeedNumbersAreHex(std::string_view protocolVersion);

// What a feed number counts, with the largest value the decoders accept for it.
enum class FeedBound {
    Position,     // positions and ranks: at most 10 000
    Lap,          // lap numbers: at most 100 000
    Section,      // section numbers: at most 1 000
    TimingLine,   // timing-line numbers: at most 1 000
    Announcement, // announcement numbers: at most 100 000
    DriverSlot,   // driver slots of a car: at most 64
};

// The largest accepted value of a bound.
int32_t FeedBoundLimit(FeedBound bound);

// The bounds rule: returns the value when it lies in 0 .. FeedBoundLimit(bound); otherwise throws
// FeedRejected naming the bound and the value. Decoders call it (or FeedCursor::Bounded) before a
// feed number sizes or indexes a list.
int32_t CheckFeedBound(int64_t value, FeedBound bound);

// The text without the blanks and control characters (code 32 and below) at both ends.
std::string_view TrimFeedText(std::string_view text);

// The empty-number rule: returns the car number trimmed of blanks; throws FeedRejected when
// nothing is left, so an empty number never reaches a competitor record.
std::string_view CheckCarNumber(std::string_view number);

// A transponder id of the feed: hexadecimal after trimming; -1 when empty or not hexadecimal.
int32_t FeedTransponder(std::string_view field);

// The fields of one message, split once; the list is reused from message to message so that
// splitting allocates nothing once it has grown to the longest message.
class FeedFields
{
public:
    // Splits the message (which must outlive the fields) into its fields.
    void Split(std::string_view message);

    int Count() const { return count_; }
    // Field `index`; empty text beyond the end (and for a negative index).
    std::string_view operator[](int index) const
    {
        return index >= 0 && index < count_ ? fields_[static_cast<size_t>(index)] : std::string_view();
    }
    std::string_view Message() const { return message_; }

private:
    bool SplitUnquoted(std::string_view message);

    std::string_view message_;
    std::vector<std::string_view> fields_; // the first count_ are the message's
    int count_ = 0;
};

// Reads the fields of a message one at a time from the front, starting at field 1. Every reader
// moves on by one field; reading beyond the last field gives empty text.
class FeedCursor
{
public:
    explicit FeedCursor(const FeedFields& fields, int first = 1) : fields_(fields), next_(first) {}

    // Index of the field the next reader takes.
    int Index() const { return next_; }
    void Seek(int index) { next_ = index; }
    void Skip(int count = 1) { next_ += count; }
    // True while fields remain to be read.
    bool HasMore() const { return next_ < fields_.Count(); }

    // The next field as bytes.
    std::string_view Text() { return fields_[next_++]; }
    // The next field as text for keeping (Latin-1 bytes to characters).
    QString Latin1();
    // The next field as an integer (ParseFeedInt).
    int32_t Int(bool hex) { return ParseFeedInt(Text(), hex); }
    int32_t Hex() { return Int(true); }
    int32_t Decimal() { return Int(false); }
    // The next field as a 64-bit integer (ParseFeedInt64).
    int64_t Int64(bool hex) { return ParseFeedInt64(Text(), hex); }
    // The next field as an integer that must keep to the bound (CheckFeedBound).
    int32_t Bounded(FeedBound bound, bool hex) { return CheckFeedBound(Int(hex), bound); }
    // The next field as a car number (CheckCarNumber).
    std::string_view CarNumber() { return CheckCarNumber(Text()); }

private:
    const FeedFields& fields_;
    int next_;
};

// Latin-1 bytes to text.
inline QString FeedText(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Feed bytes quoted in a message: Latin-1 text with control bytes shown as "\xNN".
inline QString FeedEchoText(std::string_view bytes)
{
    return EscapeControlCharacters(FeedText(bytes));
}
