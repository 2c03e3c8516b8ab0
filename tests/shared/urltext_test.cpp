/*
 * Checks the decoding of escaped URL texts, the split into path and file name, and the rules for
 * names of downloads. ExtractUrlFileName splits first and decodes afterwards, so a decoded name
 * can contain separators; SafeDownloadName refuses such a name with an empty optional.
 */
#include <gtest/gtest.h>

#include "shared/urltext.h"

#include <string_view>

using namespace std::literals;

namespace {

struct DecodeCase
{
    const char* text;
    // A view with a length, made by the sv suffix: u"\0"sv is one zero character, where a plain
    // pointer would end at once.
    std::u16string_view decoded;
};

// Bytes that form UTF-8 together are joined, C3 A9 giving é; otherwise a byte becomes the
// character of the same number, as C3 28 becomes U+00C3 and "(". Both can happen in one text:
// "%C3%A9%C3" gives é and then U+00C3.
const DecodeCase decodeCases[] = {
    {"a%20b+c", u"a b c"sv},
    {"%41", u"A"sv},
    {"100%25", u"100%"sv},
    {"%2B+%2b", u"+ +"sv},
    {"", u""sv},
    {"plain", u"plain"sv},
    {"caf%C3%A9", u"café"sv},               // valid UTF-8: one character
    {"%E2%82%AC5", u"€5"sv},                // three bytes
    {"%F0%9F%8F%81", u"\U0001F3C1"sv},      // four bytes
    {"%E9t%E9", u"\u00e9t\u00e9"sv},        // lone bytes stay one character each
    {"%C3%28", u"\u00c3("sv},               // a broken sequence: per byte
    {"%C3", u"\u00c3"sv},                   // cut short at the end
    {"%C0%AF", u"\u00c0\u00af"sv},          // an overlong form is not UTF-8
    {"%ED%A0%80", u"\u00ed\u00a0\u0080"sv}, // nor is a surrogate
    {"%C3%A9%C3", u"é\u00c3"sv},
    {"%00", u"\0"sv},
};

} // namespace

TEST(UrlText, DecodesEscapesAndPlusSigns)
{
    for (const DecodeCase& c : decodeCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UrlDecode(QString::fromLatin1(c.text)), QString::fromUtf16(c.decoded.data(), c.decoded.size()));
    }
}

TEST(UrlText, RejectsEscapesWithoutTwoHexDigits)
{
    // In "a%%41" the first percent sign is followed by "%4", which is no pair of hex digits, so
    // the valid %41 behind it does not help.
    for (const char* text : {"%", "abc%", "abc%4", "%G1", "%4G", "a%%41", "% 41"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(UrlDecode(QString::fromLatin1(text)), UrlDecodeError);
    }
}

TEST(UrlText, SplitsAtTheLastDelimiterBeforeDecoding)
{
    const QString url = QStringLiteral("https://example.test/files/new%20version.zip");
    EXPECT_EQ(ExtractUrlPath(url, QStringLiteral("/")), QStringLiteral("https://example.test/files/"));
    EXPECT_EQ(ExtractUrlFileName(url, QStringLiteral("/")), QStringLiteral("new version.zip"));

    // An escaped delimiter never splits, so it can reach the file name.
    const QString escaped = QStringLiteral("http://h/dir/..%2F..%2Fetc%2Fpasswd");
    EXPECT_EQ(ExtractUrlPath(escaped, QStringLiteral("/")), QStringLiteral("http://h/dir/"));
    EXPECT_EQ(ExtractUrlFileName(escaped, QStringLiteral("/")), QStringLiteral("../../etc/passwd"));

    // Without a delimiter the path is empty and the whole text is the name.
    EXPECT_EQ(ExtractUrlPath(QStringLiteral("a%20b"), QStringLiteral("/")), QString());
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("a%20b"), QStringLiteral("/")), QStringLiteral("a b"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("dir/"), QStringLiteral("/")), QString());
    // The second argument is a set of characters, and the last of either kind splits.
    EXPECT_EQ(ExtractUrlPath(QStringLiteral("a\\b/c"), QStringLiteral("/\\")), QStringLiteral("a\\b/"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("a/b\\c"), QStringLiteral("/\\")), QStringLiteral("c"));
    EXPECT_THROW(ExtractUrlFileName(QStringLiteral("dir/bad%2"), QStringLiteral("/")), UrlDecodeError);
}

TEST(UrlText, AcceptsOnlyPlainNamesForDownloads)
{
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"new version.zip"sv, true},
        {u"Résultats 2024.csv"sv, true},
        {u"a..b.zip"sv, true},
        {u".hidden"sv, true},
        {u""sv, false},
        {u"   "sv, false},
        {u"."sv, false},
        {u".."sv, false},
        {u"../passwd"sv, false},
        {u"a/b"sv, false},
        {u"a\\b"sv, false},
        {u"line\nbreak"sv, false},
        {u"nul\0x"sv, false},
        {u"del\x7f"sv, false},
        {u"c1\x85"sv, false},
    };
    for (const auto& [name, safe] : cases) {
        const QString text = QString::fromUtf16(name.data(), name.size());
        SCOPED_TRACE(text.toStdString());
        const std::optional<QString> result = SafeDownloadName(text);
        EXPECT_EQ(result.has_value(), safe);
        if (result) {
            EXPECT_EQ(*result, text);
        }
    }
    // The limit is 255 bytes of UTF-8, not characters: é takes two bytes, so 128 of them make 256.
    EXPECT_TRUE(SafeDownloadName(QString(255, QLatin1Char('a'))));
    EXPECT_FALSE(SafeDownloadName(QString(256, QLatin1Char('a'))));
    EXPECT_FALSE(SafeDownloadName(QString(128, QChar(0x00e9)))); // 256 bytes in UTF-8
}
