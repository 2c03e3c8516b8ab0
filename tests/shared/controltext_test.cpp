/*
 * Runs EscapeControlCharacters over a table of inputs and expected texts, printing the expected
 * form when a row fails.
 */
#include <gtest/gtest.h>

#include "shared/controltext.h"

TEST(ControlText, ControlCharactersBecomeVisibleEscapesAndTheRestIsKept)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    // A control character becomes a backslash, an x and two upper-case hex digits: byte 0x1B gives
    // \x1B, while the printable [31m behind it stays. A backslash already in the text is not
    // doubled, so the result is for reading, not for decoding.
    const std::vector<Case> cases = {
        {QStringLiteral("Lap 12 of car 7"), QStringLiteral("Lap 12 of car 7")},
        {QString(), QString()},
        {QStringLiteral("a\x1b[31mred"), QStringLiteral("a\\x1B[31mred")},
        {QStringLiteral("tab\there\r\n"), QStringLiteral("tab\\x09here\\x0D\\x0A")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\\x7F")},
        {QString(QChar(0x9B)) + QStringLiteral("2J"), QStringLiteral("\\x9B2J")}, // C1 escape introducer
        {QStringLiteral("Zoë ¦ Müller"), QStringLiteral("Zoë ¦ Müller")},         // Latin-1 letters and the separator
        {QStringLiteral("back\\slash"), QStringLiteral("back\\slash")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << qPrintable(c.shown);
}
