/*
 * Checks that Windows-1252 bytes and QString convert both ways without loss, and that a character
 * the code page lacks is detected and replaced.
 */
#include <gtest/gtest.h>

#include "shared/ansitext.h"

TEST(AnsiText, EveryByteOfTheCodePageComesBackUnchanged)
{
    QByteArray bytes;
    // Includes the bytes Windows-1252 leaves undefined, such as 0x81.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    const QString text = FromWindows1252(bytes);
    EXPECT_TRUE(FitsWindows1252(text));
    EXPECT_EQ(ToWindows1252(text), bytes);
}

TEST(AnsiText, ReadsThePrintableHighBytesAsTheirCharacters)
{
    EXPECT_EQ(FromWindows1252("\x80\x8A\x93\x99\x9F\xE9"), QStringLiteral("€Š“™Ÿé"));
}

TEST(AnsiText, ACharacterOutsideTheCodePageBecomesAQuestionMark)
{
    EXPECT_FALSE(FitsWindows1252(QStringLiteral("a\u03C4b")));
    EXPECT_EQ(ToWindows1252(QStringLiteral("a\u03C4b")), QByteArray("a?b"));
}
