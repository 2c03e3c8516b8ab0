/*
 * Unpacks replay zips into temporary folders and checks which entry is chosen for replay, what is
 * written and what is refused. A test puts an archive into a folder of its own, passes its path to
 * ExtractReplayArchive, then compares the returned lists with the files really on disk. Entries
 * land beside the archive, so the folder holding the zip is the boundary that entry names and
 * links must not cross. A refused entry leaves the result ok, while a broken cap or an unreadable
 * archive makes it an error. The last test checks the path rule alone, through
 * SafeArchiveEntryPath.
 */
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
    // A failed or short write gives a count other than the size, so both return false. The file
    // closes when the function returns, so the caller can read it or extract from it at once.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ReplayArchive, TheLogIsReplayedAndEveryEntryExtracted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    // The order and spelling matter: a text file comes first, the log has an upper-case ending in
    // a subfolder, and a second log follows. The choice must prefer a log to an earlier text file,
    // ignore case and take the first of two logs.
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

    // The feed.txt extracted above still lies in the folder, so an empty replayFile also shows
    // that the choice is made from the archive's entries and not from what the folder holds.
    // Having nothing to replay is no error: a caller must look at replayFile as well as ok().
    ASSERT_TRUE(WriteZip(zip, {{"readme.md", "x"}}));
    const ReplayArchiveExtraction none = ExtractReplayArchive(zip);
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.replayFile.isEmpty());
}

TEST(ReplayArchive, EntriesLeavingTheFolderAreRefusedAndReported)
{
    QTemporaryDir dir;
    // The archive sits one level down, so an entry that climbed out with ".." would land in the
    // temporary folder itself, where the test can look for it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("logs")));
    const QString zip = dir.filePath(QStringLiteral("logs/race.zip"));
    // Depth decides, not the mere presence of "..": "a/../../evil2.txt" goes down one and up two
    // and so leaves, while "a/../race.log" comes back to the archive's folder and is kept. A
    // backslash separates folders just as a slash does.
    ASSERT_TRUE(WriteZip(zip, {{"../evil.log", "bad"},
                               {"/tmp/abs.log", "bad"},
                               {"a/../../evil2.txt", "bad"},
                               {"..\\evil3.log", "bad"},
                               {"a/../race.log", "$H\r\n"}}));

    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    ASSERT_TRUE(result.ok());
    // Refused names are reported as the archive spells them, in archive order and not normalised.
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
    // As text this path stays below the folder. Only where the link really leads shows that the
    // file would land outside.
    ASSERT_TRUE(WriteZip(zip, {{"link/race.log", "$H\r\n"}}));

    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    EXPECT_EQ(result.refused, QStringList{QStringLiteral("link/race.log")});
    EXPECT_FALSE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("race.log"))));
    EXPECT_TRUE(result.replayFile.isEmpty());
}

TEST(ReplayArchive, NoFolderIsMadeThroughALinkOutAndTheReplayFileIsOneThatWasWritten)
{
    // Each reproducer with "out" a link to a folder outside the archive's folder.
    struct Case
    {
        const char* archive;
        const char* replayFile; // below the archive's folder
    };
    const Case cases[] = {
        {"replay-through-link.zip", "race.log"},
        {"replay-mkdir-through-link-fuzz.zip", "race.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        QTemporaryDir dir;
        QTemporaryDir outside;
        ASSERT_TRUE(dir.isValid() && outside.isValid());
        ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("out"))));
        const QString zip = dir.filePath(QStringLiteral("archive.zip"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALO_TEST_DATA "/replay/") + c.archive, zip));

        const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // QDir::isEmpty counts folders as well as files, so an empty folder made through the link
        // also fails the test.
        EXPECT_TRUE(QDir(outside.path()).isEmpty()) << QDir(outside.path()).entryList().join(' ').toStdString();
        EXPECT_EQ(result.replayFile, dir.filePath(QString::fromLatin1(c.replayFile)));
        // The chosen file must be among those written in this run; a name picked from an entry
        // that was refused would not be.
        EXPECT_TRUE(result.extracted.contains(result.replayFile));
    }
}

TEST(ReplayArchive, ArchivesBeyondTheCapsAreRefusedAndLeaveNothingBehind)
{
    struct Case
    {
        const char* what;
        ZipEntries entries;
        ReplayArchiveLimits limits;
    };
    const std::string big(5000, 'x');
    // The limits are the number of entries, the bytes of one entry and the bytes of all. Each case
    // breaks just one: 3 entries against 2; 5000 bytes against 1000 with the sum well below
    // 100000; and two entries of 5000, each below 8000, whose sum of 10000 is not.
    const Case cases[] = {
        {"too many entries", {{"a.log", "1"}, {"b.txt", "2"}, {"c.txt", "3"}}, {2, 1000, 1000}},
        {"an entry too large", {{"a/race.log", "1"}, {"b/big.txt", big}}, {10, 1000, 100000}},
        {"too many bytes in all", {{"a/race.log", big}, {"b/race.log", big}}, {10, 8000, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString zip = dir.filePath(QStringLiteral("race.zip"));
        ASSERT_TRUE(WriteZip(zip, c.entries));
        const ReplayArchiveExtraction result = ExtractReplayArchive(zip, c.limits);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.replayFile.isEmpty());
        // The zip must be the only thing left: neither files nor subfolders such as "a" may
        // remain, even where the first entry alone was within the limits.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"race.zip"});
    }
}

TEST(ReplayArchive, TheReadingStopsAtTheCapWhenTheArchiveUnderstatesASize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"first.txt", "1"}, {"sub/race.log", std::string(100000, 'z')}}));
    // Entries count from 0, so 1 is the second. Its stated 10 bytes pass a check of stated sizes,
    // and only counting the bytes as they are unpacked finds that 100000 exceed the cap of 1000.
    ASSERT_TRUE(StateZipEntrySize(zip, 1, 10)); // race.log
    const ReplayArchiveExtraction result = ExtractReplayArchive(zip, {10, 1000, 100000});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"race.zip"});
}

TEST(ReplayArchive, DuplicateEntriesTakeTheNextFreeNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    // This takes one number out of the sequence, with content that equals no entry's, so it can be
    // neither reused nor overwritten.
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("race (3).log")), "present"));
    ZipEntries entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({"race.log", std::to_string(i)});
    ASSERT_TRUE(WriteZip(zip, entries));
    const ReplayArchiveExtraction result = ExtractReplayArchive(zip);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.extracted.size(), 300);
    EXPECT_EQ(result.replayFile, dir.filePath(QStringLiteral("race.log")));
    // Entry 0 gets the plain name and entry 1 gets "(2)". Since "(3)" is taken, entry 2 moves on
    // to "(4)", and from there entry i gets i + 2, which makes 301 for entry 299.
    EXPECT_EQ(result.extracted[1], dir.filePath(QStringLiteral("race (2).log")));
    EXPECT_EQ(result.extracted[2], dir.filePath(QStringLiteral("race (4).log")));
    EXPECT_EQ(result.extracted[299], dir.filePath(QStringLiteral("race (301).log")));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("race (3).log"))), QByteArray("present"));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("race (301).log"))), QByteArray("299"));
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
    // A file already present with equal bytes is listed in reused and not in extracted, so
    // replayFile can name a file that this run did not write.
    EXPECT_EQ(second.reused, QStringList{present});
    EXPECT_TRUE(second.extracted.isEmpty());
}

TEST(ReplayArchive, AFileThatIsNoArchiveGivesAnError)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteAll(zip, "$H not a zip\r\n"));
    EXPECT_FALSE(ExtractReplayArchive(zip).ok());
    // A path with no file behind it is reported the same way as a file that is no zip.
    EXPECT_FALSE(ExtractReplayArchive(dir.filePath(QStringLiteral("missing.zip"))).ok());
}

TEST(ReplayArchive, EntryPathsAreNormalisedBelowTheFolder)
{
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a/./b//c.log")), QStringLiteral("a/b/c.log"));
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a\\b.log")), QStringLiteral("a/b.log"));
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("a/../b.log")), QStringLiteral("b.log"));
    // An empty result means refused. QString compares null and empty as equal, so these checks
    // accept either.
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("../b.log")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("/b.log")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("")), QString());
    EXPECT_EQ(SafeArchiveEntryPath(QStringLiteral("..")), QString());
}
