/*
 * Converts between column numbers and letters, and reads the row out of a cell reference. Letters
 * count as digits 1 to 26 in base 26, with no zero.
 */
#include "shared/spreadsheetcells.h"

#include <climits>
#include <cstdint>
#include <optional>

#include "shared/numberformat.h"
#include "shared/texttokens.h"

namespace {

std::optional<int> LetterValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 1;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 1;
    return std::nullopt;
}

} // namespace

QString ColumnNumberToLetters(int column)
{
    QString letters;
    // The "- 1" makes up for the missing zero: 28 starts with k = 27, gives "B", then k = 0 gives
    // "A", so "AB".
    for (int64_t k = int64_t{column} - 1; k >= 0; k = k / 26 - 1)
        letters.prepend(QChar(static_cast<char16_t>(u'A' + k % 26)));
    return letters;
}

int ColumnLettersToNumber(const QString& letters)
{
    int64_t number = 0;
    for (const QChar c : letters) {
        const std::optional<int> value = LetterValue(c);
        if (!value)
            continue;
        number = number * 26 + *value;
        // Checked at each letter, so a long text cannot overflow the 64-bit number either.
        if (number > INT_MAX)
            return 0;
    }
    return static_cast<int>(number);
}

int CellReferenceRow(const QString& reference)
{
    QStringView rest = TrimBlanks(reference);
    while (!rest.isEmpty() && LetterValue(rest.front()))
        rest = rest.sliced(1);
    return ParseInt32Text(rest).value_or(0);
}
