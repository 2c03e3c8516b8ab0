#include "shared/scrambler.h"

#include <algorithm>

QString DefaultScrambleAlphabet()
{
    return QStringLiteral("A3WqhJd4vtUusElXZBSPx6c1Mg2bTzroCfD5NIQ8FawiRLVpG9j");
}

QString UnscrambleText(const QString& scrambled, const QString& alphabet)
{
    const QString letters = alphabet.isEmpty() ? DefaultScrambleAlphabet() : alphabet;
    const qsizetype n = letters.size();
    qsizetype previous = n / 2;
    QString result;
    result.reserve(scrambled.size());
    for (const QChar c : scrambled) {
        const qsizetype code = letters.indexOf(c); // -1 outside the alphabet
        qsizetype d = code - previous;
        if (d <= 0)
            d += n;
        // A difference of a whole turn (the same position twice, or the last letter after a
        // character outside the alphabet) stands for the first letter.
        if (d == n)
            d = 0;
        result += letters[d];
        previous = code;
    }
    std::reverse(result.begin(), result.end());
    return result;
}
