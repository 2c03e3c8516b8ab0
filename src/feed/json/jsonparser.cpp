/*
 * Turns JSON text into a tree of values by recursive descent over UTF-16 code units. The public
 * entry points check the size, convert bytes to text where needed and end in ParseText, which
 * resets the shared state, reads one value and refuses anything but white space after it.
 * ReadValue picks a reader by the first character, and arrays and objects call back into it
 * through ReadItems. The readers share FPosition as their cursor, and values of unclosed
 * containers wait on two stacks. Syntax errors leave through Fail, which works out the row and
 * column only then.
 */
#include "feed/json/jsonparser.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "feed/json/jsonarray.h"
#include "shared/asciitext.h"

namespace {

// Only the four characters JSON allows between tokens; other Unicode spaces, such as a no-break
// space, are refused.
bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// ASCII digits only, because the callers compute digit values by subtracting '0'.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Ends the text of a literal (null, false, true or a faulty word).
bool EndsLiteral(char16_t c)
{
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u',':
    case u':':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'-':
    case u'"':
        return true;
    default:
        return false;
    }
}

// The value of a number text (ASCII, checked against the JSON grammar, no sign). Correctly
// rounded; a value beyond the range of a double gives infinity (which the reader refuses), one
// below it 0.
double NumberValue(const char16_t* text, qsizetype length)
{
    char local[64] = {};
    std::string heap;
    char* chars = local;
    // Exactly 64 characters still fit the local buffer, as from_chars takes a range and needs no
    // terminating zero.
    if (length > qsizetype(sizeof local)) {
        heap.resize(size_t(length));
        chars = heap.data();
    }
    for (qsizetype i = 0; i < length; ++i)
        chars[i] = char(text[i]);
    double value = 0;
    const auto [end, ec] = std::from_chars(chars, chars + length, value);
    // When the result is out of range, from_chars leaves value unchanged, so which limit was
    // passed has to be worked out from the text below.
    if (ec != std::errc::result_out_of_range)
        return value;
    // Out of range: the decimal exponent of the leading digit tells overflow from underflow.
    qsizetype pos = 0;
    int64_t magnitude = 0;
    while (pos < length && IsDigit(text[pos]))
        ++pos;
    // An integer part other than 0 counts its digits: 123.4 gives 3. For 0.00x the zeros after the
    // point count down instead: 0.001 gives -2. The grammar allows no leading zeros, so a first
    // digit 0 stands alone.
    if (!(pos == 1 && text[0] == u'0')) {
        magnitude = pos;
    } else if (pos < length && text[pos] == u'.') {
        for (++pos; pos < length && text[pos] == u'0'; ++pos)
            --magnitude;
    }
    while (pos < length && text[pos] != u'e' && text[pos] != u'E')
        ++pos;
    if (pos < length) {
        ++pos;
        const bool negative = text[pos] == u'-';
        if (text[pos] == u'-' || text[pos] == u'+')
            ++pos;
        int64_t exponent = 0;
        for (; pos < length; ++pos) {
            // Further digits are dropped once the exponent reaches 100000000, which holds it below
            // 1000000000 and keeps a very long exponent from overflowing.
            if (exponent < 100000000)
                exponent = exponent * 10 + (text[pos] - u'0');
        }
        magnitude += negative ? -exponent : exponent;
    }
    // For 1e400 the sum is 1 + 400 = 401, an overflow; for 0.001e-400 it is -2 - 400 = -402, an
    // underflow.
    return magnitude > 0 ? HUGE_VAL : 0.0;
}

// Moves the items from `first` on out of the list into the container's own list.
template <class Item> void TakeItems(std::vector<Item>& stack, size_t first, std::vector<Item>& items)
{
    // The range length is known beforehand, so assign allocates once. The items must be moved out
    // before resize destroys the emptied slots.
    items.assign(std::make_move_iterator(stack.begin() + std::ptrdiff_t(first)), std::make_move_iterator(stack.end()));
    stack.resize(first);
}

} // namespace

void TJsonCustomParser::CheckSize(int64_t size) const
{
    if (size > MaxSize)
        throw EJsonError(QStringLiteral("Error at 1, 1: Text too large"), 1, 1);
}

// Reads the caller's text in place, so it must stay alive until the return; the finished document
// holds copies of its strings. FDepth is reset here because a failed parse leaves it raised.
JsonPtr TJsonCustomParser::ParseText(QStringView text)
{
    FData = text.utf16();
    FLength = text.size();
    FPosition = 0;
    FLastPosition = -1;
    FDepth = 0;
    // Whatever a failed parse built is held by the two lists or by the values in them.
    struct Cleanup
    {
        TJsonCustomParser& parser;
        ~Cleanup()
        {
            parser.FElementStack.clear();
            parser.FMemberStack.clear();
            parser.FData = nullptr;
            parser.FLength = 0;
        }
    } cleanup{*this};

    JsonPtr result = ReadValue();
    SkipWhiteSpace();
    // One text holds one value: in "1 2" the 2 is refused here.
    if (FPosition < FLength)
        Fail(FPosition, "Unexpected character");
    return result;
}

void TJsonCustomParser::SkipWhiteSpace()
{
    while (FPosition < FLength && IsWhiteSpace(FData[FPosition]))
        ++FPosition;
}

void TJsonCustomParser::Expect(char16_t c)
{
    if (At(c)) {
        ++FPosition;
        return;
    }
    Fail(FPosition, QLatin1Char('\'') + QChar(c) + QLatin1String("' expected"));
}

// Called with FPosition still on the opening bracket, so the error names that bracket. With
// MaxDepth 512 the 513th nested bracket fails.
void TJsonCustomParser::Enter()
{
    if (++FDepth > MaxDepth)
        Fail(FPosition, "Nesting too deep");
}

void TJsonCustomParser::Fail(qsizetype position, const char* message)
{
    Fail(position, QString::fromLatin1(message));
}

// A position equal to FLength is valid and stands for the end of the text. For an x after a brace,
// CR, LF and TAB, the CR starts row 2, the LF adds nothing and the TAB moves to column 9, giving
// "Error at 2, 9".
void TJsonCustomParser::Fail(qsizetype position, const QString& message)
{
    // Rows and columns are counted on from the last position counted, or from the start.
    qsizetype i = 0;
    qint64 row = 1;
    qint64 column = 1;
    if (FLastPosition >= 0 && position >= FLastPosition) {
        i = FLastPosition;
        row = FLastRow;
        column = FLastColumn;
    }
    for (; i < position && i < FLength; ++i) {
        const char16_t c = FData[i];
        if (c == u'\r') {
            ++row;
            column = 1;
        } else if (c == u'\n') {
            // The LF of a CR LF pair is skipped, since its CR has already ended the row.
            if (i == 0 || FData[i - 1] != u'\r') {
                ++row;
                column = 1;
            }
        } else if (c == u'\t') {
            // Columns 1 to 8 go to 9, columns 9 to 16 go to 17.
            column = ((column - 1) / 8 + 1) * 8 + 1;
        } else {
            ++column;
        }
    }
    FLastPosition = position;
    FLastRow = row;
    FLastColumn = column;
    throw EJsonError(QStringLiteral("Error at %1, %2: ").arg(row).arg(column) + message, row, column);
}

JsonPtr TJsonCustomParser::ReadValue()
{
    SkipWhiteSpace();
    if (FPosition >= FLength)
        Fail(FPosition, "No JSON value found");
    const char16_t c = FData[FPosition];
    if (c == u'"')
        return JsonPtr(new TJsonString(ReadString()));
    if (c == u'-' || IsDigit(c))
        return ReadNumber();
    if (c == u'[')
        return ReadArray();
    if (c == u'{')
        return ReadObject();
    // Any other character goes to ReadLiteral, which reports what it does not know, so stray
    // punctuation also ends in an error there.
    return ReadLiteral();
}

// Each call of readItem must consume one item. After a comma another item is required: in "[1,]"
// ReadValue meets the bracket and fails, and in an object ReadString does. A missing comma, as in
// "[1 2]", fails in Expect.
template <class ReadItem> void TJsonCustomParser::ReadItems(char16_t closing, ReadItem readItem)
{
    Enter();
    ++FPosition;
    SkipWhiteSpace();
    if (!At(closing)) {
        for (;;) {
            readItem();
            SkipWhiteSpace();
            if (!At(u','))
                break;
            ++FPosition;
            SkipWhiteSpace();
        }
    }
    Expect(closing);
    --FDepth;
}

JsonPtr TJsonCustomParser::ReadArray()
{
    // An index rather than an iterator, because nested arrays push onto the same stack and may
    // reallocate it. In [1,[2,3],4] the inner array starts at 1, takes 2 and 3 and cuts the stack
    // back to 1; then it is pushed itself, and the outer array takes three elements from 0.
    const size_t first = FElementStack.size();
    ReadItems(u']', [this] { FElementStack.push_back(ReadValue()); });
    auto array = std::make_unique<TJsonArray>();
    TakeItems(FElementStack, first, array->FElements);
    return JsonPtr(array.release());
}

// Works on FMemberStack as ReadArray does on its own stack. A member is pushed only once its value
// is complete, so members of nested objects have already been taken off. Repeated names are all
// kept, in text order.
JsonPtr TJsonCustomParser::ReadObject()
{
    const size_t first = FMemberStack.size();
    ReadItems(u'}', [this] {
        QString name = ReadString();
        SkipWhiteSpace();
        Expect(u':');
        SkipWhiteSpace();
        JsonPtr value = ReadValue();
        FMemberStack.push_back(TJsonMember{std::move(name), std::move(value)});
    });
    auto object = std::make_unique<TJsonObject>();
    TakeItems(FMemberStack, first, object->FMembers);
    return JsonPtr(object.release());
}

// Expects FPosition on the opening quote and leaves it after the closing one. Also reads member
// names, hence the test for the quote.
QString TJsonCustomParser::ReadString()
{
    if (!At(u'"'))
        Fail(FPosition, "String expected");
    const qsizetype start = ++FPosition;
    qsizetype pos = start;
    // Most strings hold no escape: they are taken from the text in one piece.
    while (pos < FLength && FData[pos] != u'"' && FData[pos] != u'\\' && FData[pos] >= 0x20)
        ++pos;
    // The end of the text is tested first, because the checks after it read FData[pos].
    if (pos >= FLength)
        Fail(FLength, "Unterminated string");
    if (FData[pos] < 0x20)
        Fail(pos, "Control character in string");
    if (FData[pos] == u'"') {
        FPosition = pos + 1;
        return QString(reinterpret_cast<const QChar*>(FData + start), pos - start);
    }

    // Reached only at the first backslash; the plain text before it is copied, and the loop goes
    // on from there.
    FStringBuilder.truncate(0);
    FStringBuilder.append(reinterpret_cast<const QChar*>(FData + start), pos - start);
    for (;;) {
        if (pos >= FLength)
            Fail(FLength, "Unterminated string");
        const char16_t c = FData[pos];
        if (c == u'"')
            break;
        if (c < 0x20)
            Fail(pos, "Control character in string");
        if (c != u'\\') {
            const qsizetype run = pos;
            while (pos < FLength && FData[pos] != u'"' && FData[pos] != u'\\' && FData[pos] >= 0x20)
                ++pos;
            FStringBuilder.append(reinterpret_cast<const QChar*>(FData + run), pos - run);
            continue;
        }
        // Kept so that an unknown escape is reported at its backslash, not at the letter after it.
        const qsizetype backslash = pos++;
        if (pos >= FLength)
            Fail(FLength, "Unterminated string");
        switch (FData[pos]) {
        case u'"':
        case u'/':
        case u'\\':
            FStringBuilder.append(QChar(FData[pos]));
            break;
        case u'b':
            FStringBuilder.append(QChar(8));
            break;
        case u'f':
            FStringBuilder.append(QChar(12));
            break;
        case u'n':
            FStringBuilder.append(QChar(10));
            break;
        case u'r':
            FStringBuilder.append(QChar(13));
            break;
        case u't':
            FStringBuilder.append(QChar(9));
            break;
        case u'u': {
            // One UTF-16 code unit; a surrogate pair arrives as two escapes.
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                ++pos;
                if (pos >= FLength)
                    Fail(FLength, "Unterminated string");
                const int digit = HexDigitValue(FData[pos]);
                if (digit < 0)
                    Fail(pos, "Hexadecimal digit expected");
                unit = char16_t(unit * 16 + digit);
            }
            FStringBuilder.append(QChar(unit));
            break;
        }
        default:
            Fail(backslash, "Incorrect escape sequence");
        }
        ++pos;
    }
    FPosition = pos + 1;
    // Copied out, so the builder keeps its buffer for the next string.
    return QString(FStringBuilder.constData(), FStringBuilder.size());
}

// Walks the number by the JSON grammar first, so the conversion sees only valid text, and handles
// the sign apart from the digits.
JsonPtr TJsonCustomParser::ReadNumber()
{
    const qsizetype numberStart = FPosition;
    const bool negative = At(u'-');
    if (negative)
        ++FPosition;
    if (FPosition >= FLength)
        Fail(FPosition, "Number expected");
    const qsizetype start = FPosition;
    // A leading 0 ends the integer part: in "01" the 1 is left over, and the caller refuses it.
    if (FData[FPosition] == u'0') {
        ++FPosition;
    } else if (FData[FPosition] >= u'1' && FData[FPosition] <= u'9') {
        while (FPosition < FLength && IsDigit(FData[FPosition]))
            ++FPosition;
    } else {
        Fail(FPosition, "Number expected");
    }
    const qsizetype integerDigits = FPosition - start;
    bool whole = true;
    if (At(u'.')) {
        whole = false;
        ++FPosition;
        if (FPosition >= FLength || !IsDigit(FData[FPosition]))
            Fail(FPosition, "Digit expected");
        while (FPosition < FLength && IsDigit(FData[FPosition]))
            ++FPosition;
    }
    if (At(u'e') || At(u'E')) {
        whole = false;
        ++FPosition;
        if (At(u'+') || At(u'-'))
            ++FPosition;
        if (FPosition >= FLength || !IsDigit(FData[FPosition]))
            Fail(FPosition, "Digit expected");
        while (FPosition < FLength && IsDigit(FData[FPosition]))
            ++FPosition;
    }

    double value;
    // The largest such number, 999999999999999, lies below 2^53, so neither the sum nor the
    // conversion to double loses anything.
    if (whole && integerDigits <= 15) {
        // Whole numbers of up to 15 digits are exact in a double: summed directly.
        int64_t sum = 0;
        for (qsizetype i = start; i < FPosition; ++i)
            sum = sum * 10 + (FData[i] - u'0');
        value = double(sum);
    } else {
        value = NumberValue(FData + start, FPosition - start);
        // JSON has no infinity: a number beyond the range of a double is refused rather than
        // kept as a value no JSON text can carry.
        if (std::isinf(value))
            Fail(numberStart, "Number out of range");
    }
    // Negating the double rather than the integer sum keeps the sign of -0.
    return JsonPtr(new TJsonNumber(negative ? -value : value));
}

// Takes the whole word before comparing, so "nullx" is reported in full instead of being read as
// null with text left over. The character that ends the word is left to the caller.
JsonPtr TJsonCustomParser::ReadLiteral()
{
    const qsizetype start = FPosition;
    while (FPosition < FLength && !EndsLiteral(FData[FPosition]))
        ++FPosition;
    const QStringView word(FData + start, FPosition - start);
    if (word == u"null")
        return JsonPtr(TJsonNull::Instance());
    if (word == u"false")
        return JsonPtr(TJsonFalse::Instance());
    if (word == u"true")
        return JsonPtr(TJsonTrue::Instance());
    Fail(start, QStringLiteral("Incorrect value ") + word.toString());
}

JsonPtr TJsonParser::Parse(QStringView Text)
{
    CheckSize(Text.size());
    return ParseText(Text);
}

// The size limit applies to the bytes as given, a byte-order mark included. Empty input passes on
// to ParseText, which reports that no value was found.
JsonPtr TJsonParser::ParseUtf8(QByteArrayView Utf8)
{
    CheckSize(Utf8.size());
    if (Utf8.size() > 2 && Utf8.startsWith("\xEF\xBB\xBF"))
        Utf8 = Utf8.sliced(3);
    // A second byte-order mark is text (and no JSON value).
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(Utf8);
    // Asked only after the conversion to QString, which is what runs the decoder. Being stateless,
    // it also counts a sequence cut off at the end as an error.
    if (decoder.hasError())
        throw EJsonError(QStringLiteral("Incorrect UTF-8 encoding"));
    return ParseText(text);
}

JsonPtr TJsonParser::ParseUtf8(QIODevice& Stream)
{
    const QByteArray bytes = ReadStream(Stream);
    return ParseUtf8(QByteArrayView(bytes));
}

// Latin-1 maps each byte to one character, so this conversion cannot fail and the text is as long
// as the input.
JsonPtr TJsonParser::ParseAnsi(QByteArrayView Ansi)
{
    CheckSize(Ansi.size());
    const QString text = QString::fromLatin1(Ansi);
    return ParseText(text);
}

JsonPtr TJsonParser::ParseAnsi(QIODevice& Stream)
{
    const QByteArray bytes = ReadStream(Stream);
    return ParseAnsi(QByteArrayView(bytes));
}

// The bytes need to live only for the call, as the document refers to neither them nor the decoded
// text.
JsonPtr TJsonParser::ParseUtf8File(const QString& FileName)
{
    const QByteArray bytes = ReadFile(FileName);
    return ParseUtf8(QByteArrayView(bytes));
}

JsonPtr TJsonParser::ParseAnsiFile(const QString& FileName)
{
    const QByteArray bytes = ReadFile(FileName);
    return ParseAnsi(QByteArrayView(bytes));
}

// Reads from the current position, not from the start. Devices with a known size are read in one
// go, sequential ones in pieces.
QByteArray TJsonParser::ReadStream(QIODevice& Stream) const
{
    if (!Stream.isReadable())
        throw EJsonError(QStringLiteral("Stream not open for reading"));
    if (!Stream.isSequential()) {
        // The size is known: a text over the limit is refused before it is read.
        const qint64 remaining = Stream.size() - Stream.pos();
        CheckSize(remaining);
        // At or past the end there is nothing to read, and the parse then fails for want of a
        // value.
        if (remaining <= 0)
            return QByteArray();
        QByteArray bytes = Stream.read(remaining);
        // A short read raises an error, so a truncated text is never parsed as if it were whole.
        if (bytes.size() != remaining)
            throw EJsonError(QStringLiteral("Read error: ") + Stream.errorString());
        return bytes;
    }
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = Stream.read(65536);
        if (piece.isEmpty())
            break;
        bytes += piece;
        // Checked after each piece, so an endless stream is stopped at most one piece of 65536
        // bytes over the limit.
        CheckSize(bytes.size());
    }
    return bytes;
}

// The file closes when the local QFile goes out of scope, also when ReadStream throws.
QByteArray TJsonParser::ReadFile(const QString& FileName) const
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EJsonError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    return ReadStream(file);
}
