/*
 * Translates a clicked grid column into a sort key or into the column that holds the clicked car.
 * The functions keep no state and work from the titles and counts passed in, so these must
 * describe the grid as it is shown. Integer division finds the first column of a group of three.
 */
#include "reports/analyses/core/analysiskeys.h"

namespace {

QString TitleOf(const QStringList& titles, int column)
{
    return column >= 0 && column < titles.size() ? titles.at(column) : QString();
}

// The keys of the fixed columns all three layouts share: 1 "Rank", 2 the car's number field,
// 3 "Class", 4 "Driver", and the time field on the time columns up to `lastTimeColumn`.
QString FixedColumnKey(int column, const char* numberField, const char* timeField, int lastTimeColumn)
{
    // The null entries are never read: column 2 returns before the lookup and column 0 fails the
    // range test.
    static const char* const keys[] = {nullptr, "Rank", nullptr, "Class", "Driver"};
    if (column == 2)
        return QString::fromLatin1(numberField);
    if (column >= 1 && column <= 4)
        return QString::fromLatin1(keys[column]);
    if (column >= 5 && column <= lastTimeColumn)
        return QString::fromLatin1(timeField);
    return {};
}

} // namespace

QString SplitSortKey(int column, const QStringList& titles)
{
    if (column < 8)
        return FixedColumnKey(column, "No", "LapTime", 6);
    // Columns 8, 9 and 10 all give the title of column 8, and column 11 starts the next group: (11
    // + 1) / 3 * 3 - 1 = 11.
    return TitleOf(titles, (column + 1) / 3 * 3 - 1);
}

QString TrapSortKey(int column, const QStringList& titles, int trapCount)
{
    if (column < 6)
        return FixedColumnKey(column, "Nr", "LapTime", 5);
    const int trap = (column - 6) / 3;
    if (trap > trapCount)
        return QStringLiteral("Rank");
    return TitleOf(titles, 6 + 3 * trap);
}

QString BestLapSortKey(int column, const QStringList& titles, int standardSections,
                       const std::function<bool(const QString& title)>& namesSection)
{
    if (standardSections < 2)
        return TitleOf(titles, column);
    if (column < 7)
        return FixedColumnKey(column, "No", "BestTime", 6);
    const QString clicked = TitleOf(titles, column);
    if (namesSection && namesSection(clicked.trimmed()))
        return clicked;
    // Column 12 gives (12 - 7) / 3 * 3 + 7 = 10, the first column of the second group.
    return TitleOf(titles, (column - 7) / 3 * 3 + 7);
}

ReportSortOrder NextSortOrder(const ReportSortOrder& now, const QString& key)
{
    static const QString desc = QStringLiteral("DESC");
    QString current = now.First;
    // The direction is cut off before comparing: "LapTime DESC" and the key "LapTime" are the same
    // field, so the click toggles it back to "LapTime" and leaves Previous alone.
    if (const qsizetype at = current.indexOf(desc); at >= 0)
        current.remove(at, desc.size());
    current = current.trimmed();
    ReportSortOrder next = now;
    if (current != key) {
        next.Previous = now.First;
        next.First = key;
    } else {
        next.First = now.First.contains(desc) ? key : key + QStringLiteral(" DESC");
    }
    return next;
}

int SplitTimeCardColumn(int column, bool bySections, int firstSectionColumn, int sectionColumnCount)
{
    // With groups of 6 from column 8, column 15 gives 8 + 6 * (7 / 6) = 14. The test for a
    // positive count also guards the division.
    if (bySections && sectionColumnCount > 0 && column > firstSectionColumn)
        return firstSectionColumn + sectionColumnCount * ((column - firstSectionColumn) / sectionColumnCount);
    return 2;
}
