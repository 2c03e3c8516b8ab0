/*
 * Builds the SQL of the card's filter commands, reads the answers typed for them, and picks and
 * orders laps for a comparison of two cars. The functions share no state: texts, lap lists and
 * rows come in, and statements, parsed answers or sorted rows go out. SplitCompareCarsAnswer
 * passes what follows the first comma on to SplitCompareRest, which fills in the second car and
 * the time.
 */
#include "reports/timecards/core/timecardfilters.h"

#include "model/laprecords.h"
#include "shared/numberformat.h"

#include <algorithm>

QString TimeCardAllRowsSql(const QString& table)
{
    return QStringLiteral("SELECT * FROM ") + table;
}

// The subquery is tied to the outer row by Car, so the limit counts per car and not over the whole
// table.
QString TimeCardTopLapsSql(const QString& table, int laps)
{
    // The count is written from its parsed value, never from the typed text.
    return QStringLiteral("SELECT * FROM %1 T1 WHERE Lap IN (SELECT Lap FROM %1 T2 WHERE T1.Car=T2.Car "
                          "ORDER BY LapTime NULLS LAST LIMIT %2)")
        .arg(table)
        .arg(laps);
}

QString TimeCardGreenLapsSql(const QString& table)
{
    return QStringLiteral("SELECT * FROM %1 T1 WHERE Flag='G'").arg(table);
}

QString TimeCardNonGreenLapsSql(const QString& table)
{
    return QStringLiteral("SELECT * FROM %1 T1 WHERE Flag<>'G'").arg(table);
}

std::optional<int> ReadTopLapCount(const QString& answer)
{
    const std::optional<int> count = ParseInt32Text(answer.trimmed());
    if (!count || *count < 1)
        return std::nullopt;
    return count;
}

QString InvalidTopLapCountMessage(const QString& answer)
{
    return QStringLiteral("Invalid Number of Laps ") + answer + QStringLiteral(". Please try again.");
}

CompareCarsAnswer SplitCompareCarsAnswer(const QString& answer)
{
    CompareCarsAnswer split;
    const qsizetype comma = answer.indexOf(QLatin1Char(','));
    if (comma < 0) {
        split.Car1 = answer.trimmed();
        return split;
    }
    // "12, 34, 1:00" gives Car1 "12" and Rest " 34, 1:00", then Car2 "34" and ElapsedText " 1:00",
    // which stays untrimmed. After "12," the rest is blank and Car2 stays unset.
    split.Car1 = answer.left(comma).trimmed();
    split.Rest = answer.mid(comma + 1);
    if (!split.Rest.trimmed().isEmpty())
        SplitCompareRest(split, split.Rest);
    return split;
}

void SplitCompareRest(CompareCarsAnswer& answer, const QString& rest)
{
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) {
        answer.Car2 = rest.trimmed();
        return;
    }
    answer.Car2 = rest.left(comma).trimmed();
    answer.ElapsedText = rest.mid(comma + 1);
}

int64_t CompareMoment(const QList<TLapTimes>& laps, int64_t time)
{
    std::vector<int64_t> ends;
    ends.reserve(size_t(laps.size()));
    for (qsizetype i = 0; i < laps.size(); ++i)
        if (i == 0 || laps[i].Lap > 0)
            ends.push_back(laps[i].ElapsedTime);
    // With ends 0, 100, 200, 300 a time of 150 stops at 200 and returns it. A time of 250 stops at
    // the last end, and a time of 0 at the first entry; both return 300.
    size_t i = 0;
    while (i < ends.size() && ends[i] < time)
        ++i;
    if (i >= 1 && i + 1 < ends.size())
        return ends[i];
    return ends.empty() ? 0 : ends.back();
}

int CompletedLapCount(const QList<TLapTimes>& laps)
{
    int count = 0;
    for (qsizetype i = 1; i < laps.size(); ++i)
        count += laps[i].Lap > 0 ? 1 : 0;
    return count;
}

namespace {

struct FilterSortKey
{
    int column = -1;
    bool descending = false;
};

// A name that is not among the columns leaves column at -1, which SortQueryRows drops. The suffix
// and the name must match in case.
FilterSortKey KeyOf(const QStringList& columns, const QString& text)
{
    FilterSortKey key;
    QString field = text.trimmed();
    if (field.endsWith(QLatin1String(" DESC"))) {
        key.descending = true;
        field.chop(5);
        field = field.trimmed();
    }
    key.column = int(columns.indexOf(field));
    return key;
}

// 0 null, 1 number, 2 text, 3 other.
int ValueClass(const QVariant& value)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

int CompareValues(const QVariant& a, const QVariant& b)
{
    const int classA = ValueClass(a);
    const int classB = ValueClass(b);
    if (classA != classB)
        return classA < classB ? -1 : 1;
    switch (classA) {
    case 0:
        return 0;
    case 1: {
        // Two whole numbers compare as 64-bit integers, because a double cannot tell neighbours
        // apart beyond 2^53.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    default:
        return a.toByteArray().compare(b.toByteArray());
    }
}

} // namespace

void SortQueryRows(const QStringList& columns, std::vector<QVariantList>& rows, const QString& first,
                   const QString& second)
{
    std::vector<FilterSortKey> keys;
    for (const QString* text : {&first, &second})
        if (const FilterSortKey key = KeyOf(columns, *text); key.column >= 0)
            keys.push_back(key);
    if (keys.empty())
        return;
    // Equal rows must give false in both directions, so descending tests for order > 0 instead of
    // negating the ascending result. A row too short for the key's column counts as null there.
    std::stable_sort(rows.begin(), rows.end(), [&keys](const QVariantList& a, const QVariantList& b) {
        for (const FilterSortKey& key : keys) {
            const QVariant none;
            const int order = CompareValues(key.column < a.size() ? a[key.column] : none,
                                            key.column < b.size() ? b[key.column] : none);
            if (order != 0)
                return key.descending ? order > 0 : order < 0;
        }
        return false;
    });
}
