/*
 * Tests the JSON parser on text, UTF-8 bytes, Latin-1 bytes, streams and files. Good input is
 * checked through the values it yields, bad input through the EJsonError message, which for syntax
 * errors and limits carries a row and column counted from 1. The limits MaxDepth and MaxSize
 * belong to the parser object, so tests that change them pass their own parser to the helper,
 * while others take a fresh one. One parser can read many documents, also after a failure.
 */
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "feed/json/json.h"

namespace {

// The message of the error a parse of `text` raises, or "no error".
QString ParseError(const QString& text, TJsonParser& parser)
{
    try {
        parser.Parse(text);
    } catch (const EJsonError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

QString ParseError(const QString& text)
{
    TJsonParser parser;
    return ParseError(text, parser);
}

// Does the same as ParseError for raw bytes, so that the check of the encoding is reached too.
QString Utf8Error(const QByteArray& bytes)
{
    try {
        TJsonParser().ParseUtf8(bytes);
    } catch (const EJsonError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

struct ErrorCase
{
    const char* text;
    const char* message;
};

} // namespace

TEST(JsonParserTest, ReportsErrorsWithTheirRowAndColumn)
{
    // A tab moves to the next tab stop, 8 columns apart: in "[12,\t\tx]" the first tab stands at
    // column 5 and leads to 9, the second leads to 17. \r\n counts as one line break, and a lone
    // \r or \n as one each, so "\n\r\n\r" ends in row 4. An unknown word or a number out of range
    // is reported where it starts, and an error caused by the end of the text one past the last
    // character, as for "[" at column 2.
    const ErrorCase cases[] = {
        {"[1,]", "Error at 1, 4: Incorrect value "},
        {"01", "Error at 1, 2: Unexpected character"},
        {"1.", "Error at 1, 3: Digit expected"},
        {"1.e5", "Error at 1, 3: Digit expected"},
        {"1e", "Error at 1, 3: Digit expected"},
        {"1e+x", "Error at 1, 4: Digit expected"},
        {"-", "Error at 1, 2: Number expected"},
        {"-a", "Error at 1, 2: Number expected"},
        {"\"\\x\"", "Error at 1, 2: Incorrect escape sequence"},
        {"\"abc", "Error at 1, 5: Unterminated string"},
        {"\"abc\\", "Error at 1, 6: Unterminated string"},
        {"\"\\u12G4\"", "Error at 1, 6: Hexadecimal digit expected"},
        {"[1,\r\n 2 x]", "Error at 2, 4: ']' expected"},
        {"[1,\n\r\n\r 2 x]", "Error at 4, 4: ']' expected"},
        {"\t@", "Error at 1, 9: Incorrect value @"},
        {"ab\t@", "Error at 1, 1: Incorrect value ab"},
        {"[12,\t\tx]", "Error at 1, 17: Incorrect value x"},
        {"[1,\tx]", "Error at 1, 9: Incorrect value x"},
        {"", "Error at 1, 1: No JSON value found"},
        {"  \r\n ", "Error at 2, 2: No JSON value found"},
        {"[1 2]", "Error at 1, 4: ']' expected"},
        {"{\"a\" 1}", "Error at 1, 6: ':' expected"},
        {"{\"a\":1,}", "Error at 1, 8: String expected"},
        {"{a:1}", "Error at 1, 2: String expected"},
        {"{\"a\":1 \"b\":2}", "Error at 1, 8: '}' expected"},
        {"nul", "Error at 1, 1: Incorrect value nul"},
        {"[true1]", "Error at 1, 2: Incorrect value true1"},
        {"[nullx-1]", "Error at 1, 2: Incorrect value nullx"},
        {"null null", "Error at 1, 6: Unexpected character"},
        {"[", "Error at 1, 2: No JSON value found"},
        {"1e400", "Error at 1, 1: Number out of range"},
        {"[0,-1e400]", "Error at 1, 4: Number out of range"},
        {"123456789e999999999999", "Error at 1, 1: Number out of range"},
        {"\"tab\there\"", "Error at 1, 5: Control character in string"},
        {"\"a\\nb\x01\"", "Error at 1, 6: Control character in string"},
        {"[\"a\nb\"]", "Error at 1, 4: Control character in string"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ParseError(QString::fromUtf8(c.text)), QString::fromUtf8(c.message)) << c.text;
}

TEST(JsonParserTest, ErrorCarriesRowAndColumnApart)
{
    try {
        // The tab in row 2 leads to column 9, where the 1 stands, so the comma is at 10 and the
        // bracket at 11.
        TJsonParser().Parse(u"[\r\n\t1,]");
        FAIL() << "no error";
    } catch (const EJsonError& error) {
        EXPECT_EQ(error.Row(), 2);
        EXPECT_EQ(error.Column(), 11);
        EXPECT_STREQ(error.what(), "Error at 2, 11: Incorrect value ");
    }
}

TEST(JsonParserTest, ReadsValuesOfEveryKind)
{
    TJsonParser parser;
    EXPECT_EQ(parser.Parse(u"1e5")->AsNumber(), 100000.0);
    EXPECT_EQ(parser.Parse(u"-12.5E-1")->AsNumber(), -1.25);
    EXPECT_EQ(parser.Parse(u"0.1")->AsNumber(), 0.1);
    EXPECT_EQ(parser.Parse(u"123456789012345678")->AsNumber(), 123456789012345678.0);
    EXPECT_EQ(parser.Parse(u"1.7976931348623157e308")->AsNumber(), 1.7976931348623157e308);
    // A number too small for a double becomes 0, whereas one too large, such as 1e400, is an
    // error.
    EXPECT_EQ(parser.Parse(u"1e-400")->AsNumber(), 0.0);
    // The sign bit is tested because -0.0 == 0.0 holds and a comparison could not tell them apart.
    EXPECT_TRUE(std::signbit(parser.Parse(u"-0")->AsNumber()));
    EXPECT_EQ(parser.Parse(u"\"\\u00e9\"")->AsString(), QStringLiteral("\u00e9"));
    EXPECT_EQ(parser.Parse(u"\"a\\\"\\\\\\/\\b\\f\\n\\r\\tz\"")->AsString(), QStringLiteral("a\"\\/\b\f\n\r\tz"));
    // The two escapes are the halves of one surrogate pair and join into a single code point,
    // U+1F3C1.
    EXPECT_EQ(parser.Parse(u"\"\\ud83c\\udfc1\"")->AsString(), QString::fromUtf8("\xF0\x9F\x8F\x81"));
    // Compared as pointers: the parser hands out the shared instances.
    EXPECT_EQ(parser.Parse(u" null ").get(), TJsonNull::Instance());
    EXPECT_EQ(parser.Parse(u"true").get(), TJsonTrue::Instance());
    EXPECT_EQ(parser.Parse(u"false").get(), TJsonFalse::Instance());

    const JsonPtr array = parser.Parse(u"[]");
    // ASSERT guards the cast below, which is valid only if the value really is an array.
    ASSERT_TRUE(array->IsArray());
    EXPECT_EQ(static_cast<TJsonArray*>(array.get())->ElementCount(), 0);
    const JsonPtr object = parser.Parse(u"{ }");
    ASSERT_TRUE(object->IsObject());
    EXPECT_EQ(static_cast<TJsonObject*>(object.get())->MemberCount(), 0);
}

TEST(JsonParserTest, ReadsNestedDocument)
{
    const JsonPtr document = TJsonParser().Parse(
        u"{\"command\":\"$C\",\"number\":\"7\",\"laps\":[1,2,{\"x\":null}],\"ok\":true,\"t\":61234}");
    auto* object = static_cast<TJsonObject*>(document.get());
    EXPECT_EQ(object->GetStringItem(u"command")->Value(), QStringLiteral("$C"));
    EXPECT_EQ(object->GetNumberItem(u"t")->Value(), 61234.0);
    TJsonArray* laps = object->GetArrayItem(u"laps");
    ASSERT_EQ(laps->ElementCount(), 3);
    EXPECT_EQ(laps->GetNumberAt(1)->Value(), 2.0);
    EXPECT_TRUE(laps->GetObjectAt(2)->GetItem(u"x")->IsNull());
    EXPECT_TRUE(object->GetTrueItem(u"ok")->AsBoolean());
}

TEST(JsonParserTest, KeepsMembersOfTheSameNameAndFindsTheLast)
{
    const JsonPtr document = TJsonParser().Parse(u"{\"a\":1,\"a\":2}");
    auto* object = static_cast<TJsonObject*>(document.get());
    ASSERT_EQ(object->MemberCount(), 2);
    // By index both members can be reached, by name only the last.
    EXPECT_EQ(object->GetMemberValue(0)->AsNumber(), 1.0);
    EXPECT_EQ(object->GetMember(u"a")->AsNumber(), 2.0);
}

TEST(JsonParserTest, SkipsByteOrderMarkOfUtf8)
{
    TJsonParser parser;
    const JsonPtr document = parser.ParseUtf8(QByteArray("\xEF\xBB\xBF{}"));
    EXPECT_TRUE(document->IsObject());
    EXPECT_EQ(parser.ParseUtf8(QByteArray("\"caf\xC3\xA9\""))->AsString(), QStringLiteral("caf\u00e9"));
    // A mark alone leaves no text; a second one is text and no value.
    EXPECT_EQ(Utf8Error(QByteArray("\xEF\xBB\xBF")), QStringLiteral("Error at 1, 1: No JSON value found"));
    // Only one mark is dropped, and it takes up no column, so the second one stands at column 1.
    EXPECT_EQ(Utf8Error(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}")),
              QStringLiteral("Error at 1, 1: Incorrect value \ufeff"));
}

TEST(JsonParserTest, RefusesInputThatIsNotUtf8)
{
    // One fault each: a lead byte without its follower, a byte UTF-8 never uses, an overlong form,
    // an encoded surrogate and a sequence cut off by the end. The message carries no row and
    // column, unlike syntax errors.
    for (const QByteArray& bytes : {QByteArray("\"\xC3\""), QByteArray("[\"\xFF\"]"), QByteArray("\"\xC0\xAF\""),
                                    QByteArray("\"\xED\xA0\x80\""), QByteArray("1\xE2\x82")})
        EXPECT_EQ(Utf8Error(bytes), QStringLiteral("Incorrect UTF-8 encoding")) << bytes.toHex().toStdString();
}

TEST(JsonParserTest, ReadsLatin1Text)
{
    // In Latin-1 each byte is one character, so FC becomes U+00FC.
    const JsonPtr document = TJsonParser().ParseAnsi(QByteArray("[\"M\xFCller\"]"));
    EXPECT_EQ(document->GetStringAt(0)->Value(), QStringLiteral("M\u00fcller"));
}

TEST(JsonParserTest, ReadsStreamsFromTheirPositionAndFiles)
{
    QByteArray bytes("xx{\"n\":\"\xC3\xA9\"}");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Reading starts at the position of the stream, which skips the two x. The first parse moves
    // the position on, hence the second seek below.
    buffer.seek(2);
    TJsonParser parser;
    EXPECT_EQ(parser.ParseUtf8(buffer)->GetItem(u"n")->AsString(), QStringLiteral("\u00e9"));
    buffer.seek(2);
    // The same bytes C3 A9 are one character in UTF-8 and two in Latin-1.
    EXPECT_EQ(parser.ParseAnsi(buffer)->GetItem(u"n")->AsString(), QStringLiteral("\u00c3\u00a9"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("doc.json"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1,\"\xE9\"]");
    // Closing flushes the written bytes, so the parser, which opens the file by name, finds them.
    file.close();
    EXPECT_EQ(Utf8Error(QByteArray("[1,\"\xE9\"]")), QStringLiteral("Incorrect UTF-8 encoding"));
    EXPECT_EQ(parser.ParseAnsiFile(name)->GetStringAt(1)->Value(), QStringLiteral("\u00e9"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xEF\xBB\xBF[1,\"\xC3\xA9\"]");
    file.close();
    EXPECT_EQ(parser.ParseUtf8File(name)->GetStringAt(1)->Value(), QStringLiteral("\u00e9"));

    try {
        parser.ParseUtf8File(dir.filePath(QStringLiteral("missing.json")));
        FAIL() << "no error";
    } catch (const EJsonError& error) {
        // Only the start is compared, since the path of the temporary folder changes from run to
        // run.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot open file \""))) << error.what();
    }
}

TEST(JsonParserTest, BoundsNesting)
{
    TJsonParser parser;
    // 512 open containers are the default limit, so the error names the 513th bracket.
    const QString deepest = QString(512, u'[') + QString(512, u']');
    EXPECT_TRUE(parser.Parse(deepest)->IsArray());
    EXPECT_EQ(ParseError(QString(513, u'[') + QString(513, u']'), parser),
              QStringLiteral("Error at 1, 513: Nesting too deep"));
    // Depth is refused on the way in, at the same bracket, long before the missing closing
    // brackets could matter.
    EXPECT_EQ(ParseError(QString(100000, u'['), parser), QStringLiteral("Error at 1, 513: Nesting too deep"));
    QString objects;
    // Each level is 5 characters long, so the 513th brace stands at column 512 * 5 + 1 = 2561.
    for (int i = 0; i < 513; ++i)
        objects += QStringLiteral("{\"a\":");
    EXPECT_EQ(ParseError(objects, parser), QStringLiteral("Error at 1, 2561: Nesting too deep"));

    parser.MaxDepth = 2;
    EXPECT_TRUE(parser.Parse(u"[{}]")->IsArray());
    // The third open container is the inner bracket, at column 7.
    EXPECT_EQ(ParseError(QStringLiteral("[{\"a\":[]}]"), parser), QStringLiteral("Error at 1, 7: Nesting too deep"));
}

TEST(JsonParserTest, BoundsTextSize)
{
    TJsonParser parser;
    EXPECT_EQ(parser.MaxSize, 64 * 1024 * 1024);
    // A file one byte over the default limit is refused before it is read (the file is sparse).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile large(dir.filePath(QStringLiteral("large.json")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(parser.MaxSize + 1));
    large.close();
    try {
        parser.ParseUtf8File(large.fileName());
        FAIL() << "no error";
    } catch (const EJsonError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Error at 1, 1: Text too large"));
    }

    // A string of exactly the limit in bytes, and one byte more.
    parser.MaxSize = 1024 * 1024;
    QByteArray text(parser.MaxSize, 'a');
    text.front() = '"';
    text.back() = '"';
    // 1048576 bytes less the two quotes leave 1048574 characters.
    EXPECT_EQ(parser.ParseUtf8(text)->AsString().size(), parser.MaxSize - 2);
    // The blank means nothing to JSON but counts towards the size.
    text.append(' ');
    try {
        parser.ParseUtf8(text);
        FAIL() << "no error";
    } catch (const EJsonError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Error at 1, 1: Text too large"));
    }

    parser.MaxSize = 8;
    // The array takes 7 bytes and the blank makes exactly 8; a second blank in the next call makes
    // 9.
    EXPECT_EQ(parser.ParseUtf8(QByteArray("[1,2,3] "))->ToString(), QStringLiteral("[1,2,3]"));
    EXPECT_EQ(ParseError(QStringLiteral("[1,2,3]  "), parser), QStringLiteral("Error at 1, 1: Text too large"));
    EXPECT_THROW(parser.ParseAnsi(QByteArray("[1,2,3,4]")), EJsonError);
    QByteArray bytes("[1,2,3,45]");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_THROW(parser.ParseUtf8(buffer), EJsonError);
    EXPECT_EQ(buffer.pos(), 0); // refused before reading
}

TEST(JsonParserTest, StartsAfreshAfterAFailedParse)
{
    TJsonParser parser;
    // The text ends with an array and an object still open and half built. The parse after it must
    // start at row 1 with nothing left of them.
    EXPECT_EQ(ParseError(QStringLiteral("[{\"a\":[1,2,{\"b\":\"x\"}],\"c\":"), parser),
              QStringLiteral("Error at 1, 27: No JSON value found"));
    const JsonPtr document = parser.Parse(u"\n[\"y\"]");
    EXPECT_EQ(document->ToString(), QStringLiteral("[\"y\"]"));
    // Two line breaks and two blanks put the x at 3, 3, so the row count did not run on from the
    // earlier parses.
    EXPECT_EQ(ParseError(QStringLiteral("\n\n  x"), parser), QStringLiteral("Error at 3, 3: Incorrect value x"));
}
