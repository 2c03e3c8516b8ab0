/*
 * Writes archives with WriteZip and checks that ZipReader finds entries and reads them only up to
 * a given size. Read returns an error text, which is empty on success.
 */
#include "shared/zipreader.h"
#include "support/zipwriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ZipReader, ReadsAnEntryIntoMemoryWithinItsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    ASSERT_TRUE(WriteZip(path, {{"small.txt", "hello"}, {"big.txt", std::string(5000, 'x')}}));
    ZipReader zip;
    ASSERT_TRUE(zip.Open(path));
    ASSERT_NE(zip.Find("small.txt"), nullptr);
    EXPECT_EQ(zip.Find("missing.txt"), nullptr);

    QByteArray bytes;
    EXPECT_TRUE(zip.Read(*zip.Find("small.txt"), &bytes, 100).isEmpty());
    EXPECT_EQ(bytes, QByteArray("hello"));
    // One byte below the entry's 5000; the failed read must also clear the "hello" left in bytes.
    EXPECT_FALSE(zip.Read(*zip.Find("big.txt"), &bytes, 4999).isEmpty());
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(zip.Read(*zip.Find("big.txt"), &bytes, 5000).isEmpty());
    EXPECT_EQ(bytes.size(), 5000);
}

TEST(ZipReader, AnEntryThatUnderstatesItsSizeStopsAtTheBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    ASSERT_TRUE(WriteZip(path, {{"bomb.xml", std::string(100000, 'a')}}));
    // The entry now claims 10 bytes but unpacks to 100000, so the bound of 1000 has to hold for
    // the data itself.
    ASSERT_TRUE(StateZipEntrySize(path, 0, 10));
    ZipReader zip;
    ASSERT_TRUE(zip.Open(path));
    QByteArray bytes;
    EXPECT_FALSE(zip.Read(zip.Entries().front(), &bytes, 1000).isEmpty());
    EXPECT_LE(bytes.size(), 1000);
}

} // namespace
