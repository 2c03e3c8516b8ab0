/*
 * Breaks a full name into words and divides those into given names and family name. Both public
 * functions run the same split afresh and return one half of it, so they agree on where the name
 * divides. The word count picks the case, and a suffix is looked for only from three words up.
 */
#include "shared/personnames.h"

#include <QStringList>

#include "shared/texttokens.h"

namespace {

// A quote opens a quoted word only at the start of a word, and a missing closing quote lets it run
// to the end. An empty pair of quotes still adds an empty word, which counts.
QStringList SplitWords(const QString& name)
{
    QStringList words;
    const qsizetype n = name.size();
    qsizetype i = 0;
    const auto isSeparator = [&](qsizetype at) { return name[at].unicode() <= 32; };
    while (true) {
        while (i < n && isSeparator(i))
            ++i;
        if (i >= n)
            break;
        QString word;
        if (name[i] == QLatin1Char('"')) {
            // Quoted word: runs to the closing quote; a doubled quote stands for one quote.
            ++i;
            while (i < n) {
                if (name[i] == QLatin1Char('"')) {
                    if (i + 1 < n && name[i + 1] == QLatin1Char('"')) {
                        word += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += name[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isSeparator(i))
                ++i;
            word = name.mid(start, i - start);
        }
        words.append(word);
    }
    return words;
}

bool IsNameSuffix(const QString& word)
{
    static const QStringList suffixes = {
        QStringLiteral("JR"), QStringLiteral("SR"),  QStringLiteral("III"), QStringLiteral("IV"),  QStringLiteral("V"),
        QStringLiteral("VI"), QStringLiteral("VII"), QStringLiteral("IIX"), QStringLiteral("IX"),  QStringLiteral("X"),
        QStringLiteral("XI"), QStringLiteral("XII"), QStringLiteral("(R)"), QStringLiteral("(P)"),
    };
    // The whole word must match apart from case, so "Jr" is a suffix but "Jr." is not.
    return suffixes.contains(word.toUpper());
}

struct NameParts
{
    QString first;
    QString last;
};

NameParts SplitFullName(const QString& fullName)
{
    const QStringList words = SplitWords(fullName);
    const qsizetype count = words.size();
    if (count < 2)
        return {QStringLiteral(" "), fullName};
    if (count == 2)
        return {words[0], words[1]};
    // "Ann Lee Fox Jr" gives "Ann Lee" and "Fox Jr"; without a suffix only the last word is the
    // family name.
    if (IsNameSuffix(words.last()))
        return {words.mid(0, count - 2).join(QLatin1Char(' ')), words.mid(count - 2).join(QLatin1Char(' '))};
    return {words.mid(0, count - 1).join(QLatin1Char(' ')), TrimBlanks(words.last()).toString()};
}

} // namespace

QString ExtractFirstName(const QString& fullName)
{
    return SplitFullName(fullName).first;
}

QString ExtractLastName(const QString& fullName)
{
    return SplitFullName(fullName).last;
}
