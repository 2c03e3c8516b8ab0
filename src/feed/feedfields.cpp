#include "feed/feedfields.h"

#include "shared/numberformat.h"
#include "shared/texttokens.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

[[noreturn]] void ThrowConversion(std::string_view text, bool hex)
{
    std::string what = "'";
    what.append(text.substr(0, 40));
    what += hex ? "' is not a hexadecimal number" : "' is not a whole number";
    throw FeedConversionError(what);
}

struct BoundInfo
{
    const char* Name;
    int32_t Limit;
};

BoundInfo Info(FeedBound bound)
{
    switch (bound) {
    case FeedBound::Position:
        return {"position", 10000};
    case FeedBound::Lap:
        return {"lap", 100000};
    case FeedBound::Section:
        return {"section", 1000};
    case FeedBound::TimingLine:
        return {"timing line", 1000};
    case FeedBound::Announcement:
        return {"announcement number", 100000};
    case FeedBound::DriverSlot:
        return {"driver slot", 64};
    }
    return {"number", 0};
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits a version component into its leading number and the rest.
struct VersionPart
{
    std::string_view Digits; // without leading zeros
    std::string_view Tail;
};

VersionPart SplitComponent(std::string_view component)
{
    size_t n = 0;
    while (n < component.size() && IsDigit(component[n]))
        ++n;
    std::string_view digits = component.substr(0, n);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits == "0")
        digits = {};
    return {digits, component.substr(n)};
}

int CompareComponents(std::string_view left, std::string_view right)
{
    const VersionPart l = SplitComponent(left);
    const VersionPart r = SplitComponent(right);
    // Numbers of any length compare by their digits: a longer number (no leading zeros) is larger.
    if (l.Digits.size() != r.Digits.size())
        return l.Digits.size() < r.Digits.size() ? -1 : 1;
    if (const int c = l.Digits.compare(r.Digits); c != 0)
        return c < 0 ? -1 : 1;
    if (const int c = l.Tail.compare(r.Tail); c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

std::string_view NextComponent(std::string_view& version)
{
    const size_t dot = version.find('.');
    const std::string_view component = version.substr(0, dot);
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    return component;
}

} // namespace

namespace {

// The value of each byte as a hexadecimal digit, 0xFF for a byte that is not one: every time and
// number of the feed is read through it, a look-up per digit instead of three range tests.
constexpr std::array<uint8_t, 256> HexDigitValues = [] {
    std::array<uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        const int digit = HexDigit(static_cast<char>(c));
        values[size_t(c)] = digit < 0 ? 0xFF : static_cast<uint8_t>(digit);
    }
    return values;
}();

// Reads a hexadecimal number of at most `maxDigits` significant digits as an unsigned pattern.
uint64_t ParseHexPattern(std::string_view text, size_t maxDigits)
{
    size_t i = 0;
    if (text.size() > maxDigits) {
        // Leading zeros do not count as digits (and add nothing to the value).
        while (i + 1 < text.size() && text[i] == '0')
            ++i;
        if (text.size() - i > maxDigits)
            ThrowConversion(text, true);
    } else if (text.empty()) {
        ThrowConversion(text, true);
    }
    uint64_t value = 0;
    uint8_t seen = 0; // the bits of every digit read: 0xFF among them marks a byte that is not one
    for (; i < text.size(); ++i) {
        const uint8_t digit = HexDigitValues[static_cast<unsigned char>(text[i])];
        seen |= digit;
        value = (value << 4) | digit;
    }
    if (seen & 0xF0)
        ThrowConversion(text, true);
    return value;
}

// Reads a signed decimal number in the range of Int: an optional sign and digits, nothing else.
template <typename Int> Int ParseDecimal(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-')
            ThrowConversion(text, false);
    }
    Int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (error != std::errc() || end != digits.data() + digits.size())
        ThrowConversion(text, false);
    return value;
}

} // namespace

int32_t ParseFeedInt(std::string_view text, bool hex)
{
    if (hex)
        return static_cast<int32_t>(static_cast<uint32_t>(ParseHexPattern(text, 8)));
    return ParseDecimal<int32_t>(text);
}

int64_t ParseFeedInt64(std::string_view text, bool hex)
{
    if (hex)
        return static_cast<int64_t>(ParseHexPattern(text, 16));
    return ParseDecimal<int64_t>(text);
}

std::optional<double> ParseFeedFraction(std::string_view text)
{
    const QString fraction = FeedText(text);
    if (const std::optional<double> value = ParseDecimalText(fraction, NumberFormat::Point()))
        return value;
    return ParseDecimalText(fraction);
}

int CompareFeedVersions(std::string_view left, std::string_view right)
{
    if (left.empty() || right.empty())
        return left.empty() == right.empty() ? 0 : (left.empty() ? -1 : 1);
    while (!left.empty() || !right.empty()) {
        if (const int c = CompareComponents(NextComponent(left), NextComponent(right)); c != 0)
            return c;
    }
    return 0;
}

bool FeedNumbersAreHex(std::string_view protocolVersion)
{
    return CompareFeedVersions(protocolVersion, "1.5.3") < 0;
}

int32_t FeedBoundLimit(FeedBound bound)
{
    return Info(bound).Limit;
}

int32_t CheckFeedBound(int64_t value, FeedBound bound)
{
    const BoundInfo info = Info(bound);
    if (value < 0 || value > info.Limit)
        throw FeedRejected(std::string(info.Name) + " " + std::to_string(value) + " out of range");
    return static_cast<int32_t>(value);
}

std::string_view CheckCarNumber(std::string_view number)
{
    const std::string_view trimmed = TrimFeedText(number);
    if (trimmed.empty())
        throw FeedRejected("empty car number");
    return trimmed;
}

std::string_view TrimFeedText(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

namespace {

// Sixteen bytes of a message as two masks: bit j set where byte j is the separator, and where it
// is a double quote.
struct ByteMasks
{
    uint32_t Separators;
    uint32_t Quotes;
};

ByteMasks MasksOf16(const char* at)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return {uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(FeedSeparator)))),
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))))};
#else
    ByteMasks masks{0, 0};
    for (int j = 0; j < 16; ++j) {
        masks.Separators |= uint32_t(at[j] == FeedSeparator) << j;
        masks.Quotes |= uint32_t(at[j] == '"') << j;
    }
    return masks;
#endif
}

} // namespace

// NextAnsiToken's rule for the one-byte separator, written out over the bytes (every line of the
// feed is split): a field ends at the next separator; a field that starts with a double quote
// loses it and ends at a quote followed by the separator, or at the end of the message, where a
// closing quote is dropped.
void FeedFields::Split(std::string_view message)
{
    message_ = message;
    if (SplitUnquoted(message))
        return;
    fields_.clear();
    const char* at = message.data();
    const char* const end = at + message.size();
    // Fields are a few bytes long: a plain walk over them costs less than a library search per field.
    const auto next = [end](const char* from) -> const char* {
        for (; from < end; ++from) {
            if (*from == FeedSeparator)
                return from;
        }
        return nullptr;
    };
    do {
        if (at < end && *at == '"') {
            ++at;
            const char* stop = next(at);
            while (stop && (stop == at || stop[-1] != '"'))
                stop = next(stop + 1);
            if (stop) {
                fields_.emplace_back(at, size_t(stop - 1 - at));
                at = stop + 1;
            } else {
                const char* last = at < end && end[-1] == '"' ? end - 1 : end;
                fields_.emplace_back(at, size_t(last - at));
                at = end;
            }
        } else {
            const char* stop = next(at);
            fields_.emplace_back(at, size_t((stop ? stop : end) - at));
            at = stop ? stop + 1 : end;
        }
    } while (at < end);
    count_ = static_cast<int>(fields_.size());
}

// A message none of whose fields starts with a quote (nearly every one) is cut at every
// separator, found sixteen bytes at a time together with the quotes that follow one. The list of
// fields only grows, to one more than the longest message's bytes, so that the fields are written
// straight into it. False when a field starts with a quote.
bool FeedFields::SplitUnquoted(std::string_view message)
{
    const char* const begin = message.data();
    const size_t size = message.size();
    // A message longer than any the feed sends goes the general way, so that the list is never
    // kept at the length of a flood of bytes.
    constexpr size_t LongestWritten = 4096;
    if ((size > 0 && begin[0] == '"') || size > LongestWritten)
        return false;
    if (fields_.size() < size + 1)
        fields_.resize(size + 1);
    std::string_view* const first = fields_.data();
    std::string_view* field = first;
    size_t fieldStart = 0;
    uint32_t afterSeparator = 0; // 1 when the byte before the block is a separator
    // Cuts the block of bytes from `offset` on at its separators; false at a quote after one.
    const auto cut = [&](size_t offset, ByteMasks masks) {
        if (masks.Quotes & ((masks.Separators << 1) | afterSeparator))
            return false;
        afterSeparator = (masks.Separators >> 15) & 1;
        for (uint32_t found = masks.Separators; found != 0; found &= found - 1) {
            const size_t at = offset + size_t(std::countr_zero(found));
            *field++ = std::string_view(begin + fieldStart, at - fieldStart);
            fieldStart = at + 1;
        }
        return true;
    };
    size_t offset = 0;
    for (; offset + 16 <= size; offset += 16) {
        if (!cut(offset, MasksOf16(begin + offset)))
            return false;
    }
    if (const size_t rest = size - offset; rest > 0) {
        // The last bytes: the block that ends with them, less the bytes already looked at; a
        // message shorter than a block is copied into one.
        ByteMasks masks{};
        if (size >= 16) {
            masks = MasksOf16(begin + size - 16);
        } else {
            char block[16] = {};
            std::memcpy(block, begin, size);
            masks = MasksOf16(block);
        }
        const int shift = size >= 16 ? int(16 - rest) : 0;
        const uint32_t kept = (1u << rest) - 1;
        if (!cut(offset, {(masks.Separators >> shift) & kept, (masks.Quotes >> shift) & kept}))
            return false;
    }
    // A message ending in a separator has no empty last field; an empty message has one.
    if (fieldStart < size || size == 0)
        *field++ = std::string_view(begin + fieldStart, size - fieldStart);
    count_ = static_cast<int>(field - first);
    return true;
}

QString FeedCursor::Latin1()
{
    return FeedText(Text());
}

int32_t FeedTransponder(std::string_view field)
{
    const std::string_view trimmed = TrimFeedText(field);
    if (trimmed.empty())
        return -1;
    try {
        return ParseFeedInt(trimmed, true);
    } catch (const FeedConversionError&) {
        return -1;
    }
}
