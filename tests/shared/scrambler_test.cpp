#include <gtest/gtest.h>

#include <QSet>
#include <random>

#include "shared/scrambler.h"

namespace {

// The scrambling side: each character is coded by the distance of its alphabet position from the
// position of the code before, starting from half the alphabet, and the codes come in reverse order.
QString ScrambleText(const QString& plain, const QString& alphabet)
{
    const qsizetype n = alphabet.size();
    qsizetype previous = n / 2;
    QString scrambled;
    for (qsizetype i = plain.size() - 1; i >= 0; --i) {
        const qsizetype code = (previous + alphabet.indexOf(plain[i])) % n;
        scrambled += alphabet[code];
        previous = code;
    }
    return scrambled;
}

QString ShuffledAlphabet(std::mt19937& random, int length)
{
    QString letters;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        letters += QChar(c);
    for (char16_t c = 0xC0; c < 0x100; ++c)
        letters += QChar(c);
    std::shuffle(letters.begin(), letters.end(), random);
    return letters.left(length);
}

} // namespace

TEST(Scrambler, DefaultAlphabetHas51DistinctPrintableCharacters)
{
    const QString alphabet = DefaultScrambleAlphabet();
    ASSERT_EQ(alphabet.size(), 51);
    QSet<QChar> seen;
    for (const QChar c : alphabet) {
        EXPECT_TRUE(c.isPrint() && !c.isSpace()) << int{c.unicode()};
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 51);
}

TEST(Scrambler, UnscramblesWhatTheScramblingSideWrote)
{
    std::mt19937 random(20240613);
    for (int round = 0; round < 50; ++round) {
        const QString alphabet = round == 0 ? DefaultScrambleAlphabet() : ShuffledAlphabet(random, 2 + round * 3);
        std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
        QString plain;
        for (int i = 0; i < 1 + round; ++i)
            plain += alphabet[pick(random)];
        SCOPED_TRACE(plain.toStdString());
        const QString given = round == 0 ? QString() : alphabet;
        EXPECT_EQ(UnscrambleText(ScrambleText(plain, alphabet), given), plain);
    }
}

TEST(Scrambler, DecodesSingleCharactersRelativeToHalfTheAlphabet)
{
    const QString a = DefaultScrambleAlphabet();
    ASSERT_GT(a.size(), 26);
    EXPECT_EQ(UnscrambleText(QString(), QString()), QString());
    EXPECT_EQ(UnscrambleText(QString(a[26])), QString(a[1]));
    EXPECT_EQ(UnscrambleText(QString(a[0])), QString(a[26]));
    EXPECT_EQ(UnscrambleText(QStringLiteral(" ")), QString(a[25])); // not in the alphabet
    // The first input character decodes to the last result character.
    EXPECT_EQ(UnscrambleText(QString(a[26]) + a[0]), QString(a[25]) + a[1]);
}

TEST(Scrambler, AWholeTurnGivesTheFirstLetterOfTheAlphabet)
{
    const QString a = DefaultScrambleAlphabet();
    ASSERT_GT(a.size(), 50);
    // The same position twice: a difference of 0, one full turn.
    EXPECT_EQ(UnscrambleText(QString(a[7]) + a[7]), QString(a[0]) + a[33]);
    // The last letter after a character outside the alphabet.
    EXPECT_EQ(UnscrambleText(QStringLiteral(" ") + a[50]), QString(a[0]) + a[25]);
    // Two characters outside the alphabet.
    EXPECT_EQ(UnscrambleText(QStringLiteral("  ")), QString(a[0]) + a[25]);
    // A one-letter alphabet has only its letter to give.
    EXPECT_EQ(UnscrambleText(QStringLiteral("xx?"), QStringLiteral("x")), QStringLiteral("xxx"));
}
