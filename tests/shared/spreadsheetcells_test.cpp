/*
 * Checks the conversion between column numbers and letters in both directions, and the reading of
 * a row number from a cell reference. Input that gives no usable number is expected as 0, or as an
 * empty text for letters.
 */
#include <gtest/gtest.h>

#include "shared/spreadsheetcells.h"

TEST(SpreadsheetCells, ConvertsColumnNumbersAndLetters)
{
    // Letters count in base 26 without a zero digit: 703 is 1*676 + 1*26 + 1, so AAA follows ZZ.
    const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
                                                 {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [number, letters] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ColumnNumberToLetters(number), QString::fromLatin1(letters));
        EXPECT_EQ(ColumnLettersToNumber(QString::fromLatin1(letters)), number);
    }
    EXPECT_EQ(ColumnNumberToLetters(0), QString());
    EXPECT_EQ(ColumnNumberToLetters(-5), QString());
    EXPECT_EQ(ColumnNumberToLetters(INT_MAX), QStringLiteral("FXSHRXW"));
}

TEST(SpreadsheetCells, ReadsColumnLettersSkippingOtherCharacters)
{
    // "a-b" reads as AB, 1*26 + 2 = 28. Ten Zs exceed an int and give 0.
    const std::pair<const char16_t*, int> cases[] = {
        {u"AA", 27}, {u"z", 26}, {u"B12", 2}, {u"", 0}, {u"12", 0}, {u"a-b", 28}, {u"ı", 0}, {u"ZZZZZZZZZZ", 0},
    };
    for (const auto& [letters, number] : cases) {
        SCOPED_TRACE(QString::fromUtf16(letters).toStdString());
        EXPECT_EQ(ColumnLettersToNumber(QString::fromUtf16(letters)), number);
    }
}

TEST(SpreadsheetCells, ReadsTheRowOfACellReference)
{
    const std::pair<const char*, int> cases[] = {
        {"B12", 12}, {"  aa7  ", 7}, {"B", 0}, {"B1C", 0}, {"12", 12}, {"", 0}, {"B 12", 0}, {"C99999999999", 0},
    };
    for (const auto& [reference, row] : cases) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(CellReferenceRow(QString::fromLatin1(reference)), row);
    }
}
