/*
 * Checks that ZipWriter reports failure and leaves the target path as it was when an archive
 * cannot be finished.
 */
#include "shared/zipwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ZipWriter, AnArchiveThatCannotBeCompletedLeavesTheEarlierFileInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    ZipWriter zip;
    ASSERT_TRUE(zip.Open(path));
    EXPECT_TRUE(zip.AddBytes("x.ini", "x=1"));
    EXPECT_TRUE(zip.AddFile("gone.log", dir.filePath("gone.log"))); // read at the commit
    // gone.log was never created, so reading it fails here although AddFile accepted it.
    EXPECT_FALSE(zip.Commit());
    EXPECT_FALSE(zip.Error().isEmpty());

    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

TEST(ZipWriter, AnArchiveInAMissingFolderIsRefusedWithItsReason)
{
    ZipWriter zip;
    // The chain leaves open which step refuses; it only requires that not all three succeed.
    EXPECT_FALSE(zip.Open("/nonexistent-folder-for-zip/a.zip") && zip.AddBytes("x", "y") && zip.Commit());
    EXPECT_FALSE(zip.Error().isEmpty());
    EXPECT_FALSE(QFileInfo::exists("/nonexistent-folder-for-zip/a.zip"));
}

} // namespace
