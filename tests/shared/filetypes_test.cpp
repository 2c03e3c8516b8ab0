/*
 * Checks how a filter text of names and masks separated by bars is cut into FileType entries, and
 * how one entry is turned into a Qt name filter.
 */
#include <gtest/gtest.h>

#include "shared/filetypes.h"

namespace {

// The list starts with an entry of its own; its absence from the results shows that FillFileTypes
// replaces the content instead of appending.
QStringList Entries(const QString& filter)
{
    QList<FileType> list{{QStringLiteral("Old"), QStringLiteral("*.old")}};
    FillFileTypes(list, filter);
    QStringList entries;
    for (const FileType& type : list)
        entries.append(type.name + QLatin1Char('=') + type.mask);
    return entries;
}

} // namespace

TEST(FileTypes, FillsNamesAndMasksFromTheFilterText)
{
    EXPECT_EQ(Entries(QStringLiteral("CSV|*.csv|All Files|*.*")), QStringList({"CSV=*.csv", "All Files=*.*"}));
    // A last name without a mask still gives an entry, with an empty mask.
    EXPECT_EQ(Entries(QStringLiteral("Database Files|*.abs|All Files")),
              QStringList({"Database Files=*.abs", "All Files="}));
    EXPECT_EQ(Entries(QString()), QStringList());
}

TEST(FileTypes, NameFilterMatchesAllFilesOnLinux)
{
    EXPECT_EQ(FileTypeNameFilter({QStringLiteral("CSV"), QStringLiteral("*.csv")}), QStringLiteral("CSV (*.csv)"));
    // On Linux *.* would miss names without a dot, so it becomes a lone *.
    EXPECT_EQ(FileTypeNameFilter({QStringLiteral("All Files"), QStringLiteral("*.*")}),
              QStringLiteral("All Files (*)"));
    EXPECT_EQ(FileTypeNameFilter({QStringLiteral("Text"), QStringLiteral("*.txt;*.log")}),
              QStringLiteral("Text (*.txt *.log)"));
}
