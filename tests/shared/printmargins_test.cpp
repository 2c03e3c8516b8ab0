/*
 * Saves four print margins to an INI file, reads them back, and checks the key names and the
 * result for an empty file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shared/inifile.h"
#include "shared/printmargins.h"

TEST(PrintMargins, KeepsTheFourMarginsUnderTheirKeys)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("settings.ini")));
    // Four different values, in the order top, left, bottom, right, so swapped fields would show.
    ASSERT_TRUE(SavePrintMargins(ini, {0.5, 0.25, 0.75, 1}));
    // Pins the key spelling "Righ Margin", which existing files depend on.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Print"), QStringLiteral("Righ Margin"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Print"), QStringLiteral("Bottom Margin"), {}), QStringLiteral("0.75"));

    TPrintMargins read{9, 9, 9, 9};
    LoadPrintMargins(ini, read);
    EXPECT_EQ(read.Top, 0.5);
    EXPECT_EQ(read.Left, 0.25);
    EXPECT_EQ(read.Bottom, 0.75);
    EXPECT_EQ(read.Right, 1);

    IniFile empty(dir.filePath(QStringLiteral("empty.ini")));
    // Missing keys must overwrite the earlier values with 0.
    LoadPrintMargins(empty, read);
    EXPECT_EQ(read.Top + read.Left + read.Bottom + read.Right, 0);
}
