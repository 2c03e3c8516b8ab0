/*
 * Runs padding, token cutting and blank trimming against tables and literal texts. Padding and
 * token rows go through loops that check two functions per row: PadLeft with PadRight, and
 * NextToken on QString with NextAnsiToken on QByteArray. The token functions return the front
 * token and shorten the text they are given, so the checks compare both the result and what is
 * left.
 */
#include <gtest/gtest.h>

#include "shared/texttokens.h"

namespace {

struct PadCase
{
    const char* text;
    int width;
    // May be longer than one character: "5" to width 3 with "ab" gives "5ab" on the right, but
    // "aba" on the left, where the cut to three characters drops the 5.
    const char* fill;
    const char* left;
    const char* right;
};

// A width of zero or less gives an empty text, and an empty fill leaves a short text short.
const PadCase padCases[] = {
    {"7", 2, "0", "07", "70"},      {"123", 2, "0", "12", "12"},      {"5", 3, "ab", "aba", "5ab"},
    {"ab", 4, "-", "--ab", "ab--"}, {"abcdef", 3, "x", "abc", "abc"}, {"ab", 2, "-", "ab", "ab"},
    {"ab", 0, "-", "", ""},         {"ab", -3, "-", "", ""},          {"5", 3, "", "5", "5"},
    {"", 3, "0", "000", "000"},
};

struct TokenCase
{
    const char* delimiter;
    const char* text;
    const char* token;
    const char* rest;
};

const TokenCase tokenCases[] = {
    {",", "a,b,c", "a", "b,c"},
    {",", "\"x,y\",z", "x,y", "z"},
    {",", "\"x,y\"", "x,y", ""},
    {",", "abc", "abc", ""},
    {",", "", "", ""},
    {",", ",a", "", "a"},
    {",", "a,", "a", ""},
    {",", "a\"b,c", "a\"b", "c"},    // a quote inside a token stays
    {",", "\"", "", ""},             // a lone quote
    {",", "\"ab", "ab", ""},         // an unclosed quoted token runs to the end
    {",", "\"a\"b,c", "a\"b,c", ""}, // a quoted token ends only at a quote followed by the delimiter
    {"::", "a::b", "a", "b"},
    {"", "abc", "abc", ""}, // an empty delimiter never occurs
    {"\"", "a\"b", "a", "b"},
};

} // namespace

TEST(TextTokens, PadsAndCutsToWidth)
{
    for (const PadCase& c : padCases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.width << " " << c.fill);
        EXPECT_EQ(PadLeft(QString::fromUtf8(c.text), c.width, QString::fromUtf8(c.fill)), QString::fromUtf8(c.left));
        EXPECT_EQ(PadRight(QString::fromUtf8(c.text), c.width, QString::fromUtf8(c.fill)), QString::fromUtf8(c.right));
    }
}

TEST(TextTokens, CutsTheFirstTokenOffTheText)
{
    for (const TokenCase& c : tokenCases) {
        SCOPED_TRACE(testing::Message() << c.delimiter << " " << c.text);
        // A fresh copy for each row, because NextToken changes its argument.
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NextToken(QString::fromUtf8(c.delimiter), text), QString::fromUtf8(c.token));
        EXPECT_EQ(text, QString::fromUtf8(c.rest));

        QByteArray bytes(c.text);
        EXPECT_EQ(NextAnsiToken(QByteArray(c.delimiter), bytes), QByteArray(c.token));
        EXPECT_EQ(bytes, QByteArray(c.rest));
    }
}

TEST(TextTokens, TakesFeedFieldsAsViewsWithinTheLine)
{
    // Feed fields are separated by the byte 0xA6; the views point into the line itself.
    const std::string line = "$F\xA6"
                             "12\xA6\xA6"
                             "\"A\xA6"
                             "B\"";
    std::string_view rest = line;
    const std::string_view separator = "\xA6";
    EXPECT_EQ(NextAnsiToken(separator, rest), "$F");
    const std::string_view number = NextAnsiToken(separator, rest);
    EXPECT_EQ(number, "12");
    EXPECT_GE(number.data(), line.data());
    EXPECT_LE(number.data() + number.size(), line.data() + line.size());
    // Two separators in a row enclose an empty field, so an empty token alone does not mean that
    // the line is finished.
    EXPECT_EQ(NextAnsiToken(separator, rest), "");
    // The literal is split since \xA6B would be read as one hex escape, B being a hex digit.
    EXPECT_EQ(NextAnsiToken(separator, rest), "A\xA6"
                                              "B");
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(NextAnsiToken(separator, rest), "");
    EXPECT_TRUE(rest.empty());
}

TEST(TextTokens, TrimsBlanksAndControlCharacters)
{
    EXPECT_EQ(TrimBlanks(u" \t a b \r\n"), u"a b");
    EXPECT_EQ(TrimBlanks(u"   "), u"");
    EXPECT_EQ(TrimBlanks(u""), u"");
}
