#include "feed/feedfields.h"

#include "shared/numberformat.h"
#include "shared/texttokens.h"

#include <charconv>

namespace {

int HexDigit(char c)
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

// Reads a hexadecimal number of at most `maxDigits` significant digits as an unsigned pattern.
uint64_t ParseHexPattern(std::string_view text, size_t maxDigits)
{
    size_t i = 0;
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    if (text.empty() || text.size() - i > maxDigits)
        ThrowConversion(text, true);
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            ThrowConversion(text, true);
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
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

// NextAnsiToken's rule for the one-byte separator, written out over the bytes (every line of the
// feed is split): a field ends at the next separator; a field that starts with a double quote
// loses it and ends at a quote followed by the separator, or at the end of the message, where a
// closing quote is dropped.
void FeedFields::Split(std::string_view message)
{
    message_ = message;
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
