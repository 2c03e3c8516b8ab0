/*
 * Tests how JSON values are written as text, compact or indented, to strings, UTF-8 bytes and
 * files. Many tests build a value in code, or parse one, and compare the written text exactly;
 * others parse the output again, since the library must be able to read what it writes. Numbers
 * and escapes have one fixed form, and the decimal point does not follow the locale.
 */
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

#include "feed/json/json.h"

namespace {

JsonPtr Parsed(const char16_t* text)
{
    return TJsonParser().Parse(text);
}

} // namespace

TEST(JsonWriterTest, WritesCompactAndIndentedText)
{
    TJsonArray array;
    array.AppendNumber(1);
    array.AppendString(QStringLiteral("x"));
    array.AppendNull();
    EXPECT_EQ(array.ToString(), QStringLiteral("[1,\"x\",null]"));
    // The arguments say whether to indent, whether to use tabs instead of blanks, and how many of
    // them per level. Line breaks are \r\n, and a blank follows the colon only in indented text.
    EXPECT_EQ(array.ToString(true, false, 2), QStringLiteral("[\r\n  1,\r\n  \"x\",\r\n  null\r\n]"));
    EXPECT_EQ(array.ToString(true, true, 1), QStringLiteral("[\r\n\t1,\r\n\t\"x\",\r\n\tnull\r\n]"));

    const JsonPtr document = Parsed(u"{\"a\":[],\"b\":{\"c\":[true,{}]},\"d\":\"e\"}");
    EXPECT_EQ(document->ToString(), QStringLiteral("{\"a\":[],\"b\":{\"c\":[true,{}]},\"d\":\"e\"}"));
    EXPECT_EQ(document->ToString(true, false, 2), QStringLiteral("{\r\n"
                                                                 "  \"a\": [\r\n"
                                                                 "  ],\r\n"
                                                                 "  \"b\": {\r\n"
                                                                 "    \"c\": [\r\n"
                                                                 "      true,\r\n"
                                                                 "      {\r\n"
                                                                 "      }\r\n"
                                                                 "    ]\r\n"
                                                                 "  },\r\n"
                                                                 "  \"d\": \"e\"\r\n"
                                                                 "}"));
}

TEST(JsonWriterTest, EmptyContainerIndentedKeepsItsLineBreak)
{
    EXPECT_EQ(TJsonArray().ToString(true), QStringLiteral("[\r\n]"));
    EXPECT_EQ(TJsonObject().ToString(true, true, 4), QStringLiteral("{\r\n}"));
    EXPECT_EQ(TJsonNumber(2).ToString(true), QStringLiteral("2"));
}

TEST(JsonWriterTest, WritesNumbersInTheGeneralFormWithAPoint)
{
    // Numbers carry at most 15 significant digits, so 1234567890123456 is rounded to
    // 1.23456789012346E15 and does not read back as the same value. The exponent form is used from
    // 1E15 on, and for 0.00001 but not yet for 0.0001. -0.0 loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"},
        {100, "100"},
        {1e21, "1E21"},
        {1.5e-7, "1.5E-7"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {0, "0"},
        {-0.0, "0"},
        {61234, "61234"},
        {-3, "-3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1e-300, "1E-300"},
        {2.5e300, "2.5E300"},
        {HUGE_VAL, "null"}, // JSON has no infinity or NaN: written so the text reads back
        {-HUGE_VAL, "null"},
        {std::nan(""), "null"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TJsonNumber(value).ToString(), QString::fromLatin1(text)) << text;
}

TEST(JsonWriterTest, WritesAPointUnderACommaLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale returns a pointer to storage that a later call may change, so the name is copied
    // into a string.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Where the locale is missing the call changes nothing, and only the Qt default is German.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    const QString text = TJsonNumber(0.1).ToString();
    // Both settings are put back before the check, so the tests that follow run under the former
    // locale.
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(text, QStringLiteral("0.1"));
}

TEST(JsonWriterTest, EscapesStrings)
{
    QString text = QStringLiteral("q\"b\\s/\b\t\n\f\r");
    text += QChar(0);
    text += QChar(0x1f);
    text += QStringLiteral("\u00e9\u20ac");
    text += QChar(0x7f);
    EXPECT_EQ(TJsonString(text).ToString(),
              QStringLiteral("\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0000\\u001F\u00e9\u20ac\u007f\""));
    EXPECT_EQ(Parsed(u"\"\\u0001x\\u001f\"")->ToString(), QStringLiteral("\"\\u0001x\\u001F\""));

    // A long text with escapes throughout reads back as it was.
    QString longText;
    // The 40 characters from 0 to 39 repeat 500 times, which covers the 32 control characters and
    // the quote, 34.
    for (int i = 0; i < 20000; ++i)
        longText += QChar(char16_t(i % 40));
    const JsonPtr back = TJsonParser().Parse(TJsonString(longText).ToString());
    EXPECT_EQ(back->AsString(), longText);
}

TEST(JsonWriterTest, WhatTheWriterWritesItsParserReadsBack)
{
    // Values only code can make: numbers JSON cannot carry, every control character, lone and
    // paired surrogates.
    QString text;
    for (char16_t c = 0; c < 32; ++c)
        text += QChar(c);
    // D800 is a high surrogate followed by x, and DC00 a low one preceded by x, so neither has a
    // partner. DBFF stands alone at the end, after a complete pair.
    text += QChar(0xD800);
    text += QStringLiteral("x");
    text += QChar(0xDC00);
    text += QString::fromUtf8("\xF0\x9F\x8F\x81");
    text += QChar(0xDBFF);
    TJsonObject object;
    object.SetString(QStringLiteral("text"), text);
    object.SetNumber(QStringLiteral("inf"), HUGE_VAL);
    object.SetNumber(QStringLiteral("nan"), std::nan(""));
    for (const bool pretty : {false, true}) {
        SCOPED_TRACE(pretty);
        JsonPtr back;
        ASSERT_NO_THROW(back = TJsonParser().ParseUtf8(object.ToUtf8(pretty)));
        const auto* read = static_cast<const TJsonObject*>(back.get());
        // UTF-8 has no form for a lone surrogate, so the text comes back equal only if the writer
        // has escaped it.
        EXPECT_EQ(read->GetMember(QStringLiteral("text"))->AsString(), text);
        EXPECT_EQ(read->GetMember(QStringLiteral("inf")), TJsonNull::Instance());
        ASSERT_NO_THROW(TJsonParser().Parse(object.ToString(pretty)));
    }
}

TEST(JsonWriterTest, WritesUtf8WithoutByteOrderMark)
{
    TJsonObject object;
    object.SetString(QStringLiteral("n\u00e9"), QStringLiteral("\u20ac"));
    const QByteArray expected("{\"n\xC3\xA9\":\"\xE2\x82\xAC\"}");
    EXPECT_EQ(object.ToUtf8(), expected);
    EXPECT_EQ(object.ToUtf8(true, false, 1), QByteArray("{\r\n \"n\xC3\xA9\": \"\xE2\x82\xAC\"\r\n}"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("out.json"));
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This is longer than the 13 bytes written next, so a tail left over from the old text would
    // show in readAll.
    old.write("an older and longer text that is replaced");
    old.close();
    object.ToUtf8File(name);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_EQ(TJsonParser().ParseUtf8File(name)->ToString(), object.ToString());

    // Missing folders are not created; the failure is raised as an error.
    EXPECT_THROW(object.ToUtf8File(dir.filePath(QStringLiteral("no/such/folder/out.json"))), EJsonError);
}

TEST(JsonWriterTest, ParsedTextWritesBackUnchanged)
{
    // These texts are already in the writer's own form. 1e5, for instance, would come back as
    // 100000, and blanks between the parts would be lost.
    const char16_t* texts[] = {
        u"{\"command\":\"$C\",\"number\":\"12\",\"completedLaps\":31,\"lastLaptime\":98765,\"rank\":4,"
        u"\"trackStatus\":\"GF\",\"status\":\"Active\",\"nested\":[[],{},[null,true,false]]}",
        u"[-1.5,2.25E-5,1E300,\"a\\\"b\",{\"\":\"\"}]",
        u"\"only a string\"",
        u"false",
    };
    for (const char16_t* text : texts)
        EXPECT_EQ(Parsed(text)->ToString(), QString::fromUtf16(text));
}
