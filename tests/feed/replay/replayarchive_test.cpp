#include <gtest/gtest.h>

#include "feed/replay/replayarchive.h"
#include "support/testsupport.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ReplayArchive, TheLogIsReplayedAndEveryEntryExtracted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"notes.txt", "notes"}, {"sub/race.LOG", "$H\r\n"}, {"other.log", "later"}}));

    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.replayFile, dir.filePath(QStringLiteral("sub/race.LOG")));
    EXPECT_EQ(result.extracted.size(), 3);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("notes.txt"))), QByteArray("notes"));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("sub/race.LOG"))), QByteArray("$H\r\n"));
    EXPECT_TRUE(result.refused.isEmpty());
    EXPECT_TRUE(result.failures.isEmpty());
}

TEST(ReplayArchive, ATextFileIsTakenWhenThereIsNoLog)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"readme.md", "x"}, {"feed.txt", "$H\r\n"}}));
    EXPECT_EQ(ExtractReplayArchive(zip).replayFile, dir.filePath(QStringLiteral("feed.txt")));

    ASSERT_TRUE(WriteZip(zip, {{"readme.md", "x"}}));
    const ReplayArchiveExtraction none = ExtractReplayArchive(zip);
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.replayFile.isEmpty());
}

TEST(ReplayArchive, EntriesLeavingTheFolderAreRefusedAndReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("logs")));
    const QString zip = dir.filePath(QStringLiteral("logs/race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"../evil.log", "bad"},
                               {"/tmp/abs.log", "bad"},
                               {"a/../../evil2.txt", "bad"},
                               {"..\\evil3.log", "bad"},
                               {"a/../race.log", "$H\r\n"}}));

    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.refused, (QStringList{QStringLiteral("../evil.log"), QStringLiteral("/tmp/abs.log"),
                                           QStringLiteral("a/../../evil2.txt"), QStringLiteral("..\\evil3.log")}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.log"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil3.log"))));
    // The first safe log is the one replayed, not a refused one that came first.
    EXPECT_EQ(result.replayFile, dir.filePath(QStringLiteral("logs/race.log")));
}

TEST(ReplayArchive, AFolderLinkOutOfTheArchivesFolderTakesNothing)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("link"))));
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"link/race.log", "$H\r\n"}}));

    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    EXPECT_EQ(result.refused, QStringList{QStringLiteral("link/race.log")});
    EXPECT_FALSE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("race.log"))));
    EXPECT_TRUE(result.replayFile.isEmpty());
}

TEST(ReplayArchive, AFileOfTheSameNameIsKeptWhenItDiffers)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"race.log", "$H zipped\r\n"}}));
    const QString present = dir.filePath(QStringLiteral("race.log"));
    ASSERT_TRUE(WriteAll(present, "$H still being written\r\n"));

    const ReplayArchiveExtraction first = ExtractReplayArchive(zip);
    EXPECT_EQ(ReadAll(present), QByteArray("$H still being written\r\n"));
    EXPECT_EQ(first.replayFile, dir.filePath(QStringLiteral("race (2).log")));
    EXPECT_EQ(ReadAll(first.replayFile), QByteArray("$H zipped\r\n"));

    // The same bytes already present are taken as they are.
    ASSERT_TRUE(WriteAll(present, "$H zipped\r\n"));
    const ReplayArchiveExtraction second = ExtractReplayArchive(zip);
    EXPECT_EQ(second.replayFile, present);
    EXPECT_EQ(second.reused, QStringList{present});
    EXPECT_TRUE(second.extracted.isEmpty());
}

TEST(ReplayArchive, AFileThatIsNoArchiveGivesAnError)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteAll(zip, "$H not a zip\r\n"));
    EXPECT_FALSE(ExtractReplayArchive(zip).ok());
    EXPECT_FALSE(ExtractReplayArchive(dir.filePath(QStringLiteral("missing.zip"))).ok());
}

TEST(ReplayArchive, EntryPathsAreNormalisedBelowTheFolder)
{
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a/./b//c.log")), QStringLiteral("a/b/c.log"));
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a\\b.log")), QStringLiteral("a/b.log"));
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a/../b.log")), QStringLiteral("b.log"));
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("../b.log")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("/b.log")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("..")), QString());
}
