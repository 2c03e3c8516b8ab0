/*
 * Turns any text into a name a worksheet may carry and keeps such names apart within a workbook.
 * ValidSheetName cleans the text; UniqueSheetName starts from its result and adds a number until
 * SameSheetName matches none of the taken names. Lengths are counted in code points, so a
 * surrogate pair counts as one character and is not split.
 */
#include "export/sheet/sheetnames.h"

#include "export/sheet/sheeterror.h"

namespace {

bool ForbiddenInSheetName(QChar c)
{
    switch (c.unicode()) {
    case u'[':
    case u']':
    case u':':
    case u'*':
    case u'?':
    case u'/':
    case u'\\':
    case 0x7F:
    case 0xFFFE:
    case 0xFFFF:
        return true;
    default:
        return c.unicode() < 0x20;
    }
}

// The first `count` characters (code points) of `text`.
QString LeftCharacters(const QString& text, int count)
{
    int units = 0;
    for (int n = 0; n < count && units < text.size(); ++n)
        units +=
            text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate() ? 2 : 1;
    return text.left(units);
}

int CharacterCount(const QString& text)
{
    return static_cast<int>(text.toUcs4().size());
}

} // namespace

QString ValidSheetName(const QString& name)
{
    QString valid = name;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QChar c = valid.at(i);
        if (c.isHighSurrogate() && i + 1 < valid.size() && valid.at(i + 1).isLowSurrogate()) {
            ++i; // a pair: one character
            continue;
        }
        // A surrogate on its own is no character: the file would hold "?" and refuse the name.
        if (ForbiddenInSheetName(c) || c.isSurrogate())
            valid[i] = QLatin1Char('_');
    }
    // Leading apostrophes go before the cut, so they use up none of the 31 characters. Trailing
    // ones go after it, because the cut itself can bring an apostrophe to the end.
    while (valid.startsWith(QLatin1Char('\'')))
        valid.remove(0, 1);
    valid = LeftCharacters(valid, SheetMaxNameLength);
    while (valid.endsWith(QLatin1Char('\'')))
        valid.chop(1);
    return valid.isEmpty() ? QStringLiteral("Sheet") : valid;
}

bool SameSheetName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString UniqueSheetName(const QString& name, const QStringList& taken)
{
    const QString valid = ValidSheetName(name);
    const auto isTaken = [&taken](const QString& candidate) {
        for (const QString& t : taken)
            if (SameSheetName(t, candidate))
                return true;
        return false;
    };
    if (!isTaken(valid))
        return valid;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The suffix " (2)" has 4 characters and leaves 27 for the stem; from " (10)" on it has 5
        // and leaves 26.
        QString stem = LeftCharacters(valid, SheetMaxNameLength - CharacterCount(suffix));
        while (stem.endsWith(QLatin1Char('\'')))
            stem.chop(1);
        const QString candidate = stem + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}
