/*
 * Builds a temporary folder of small files, runs DeleteFolderFiles with name masks and a list of
 * paths to keep, then compares both the returned entries and what is left on disk.
 */
#include "shared/foldercleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from this helper only, so a failed open is recorded while the calling test
// goes on.
void TouchCleanupFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(FolderCleanup, DeletesMatchingFilesOfTheFolderOnlyAndKeepsOpenOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    for (const char* name : {"a.log", "b.log", "live.log", "keep.txt", "sub/c.log", "s.abs", "s.abs-wal", "t.bin"})
        TouchCleanupFile(folder + QLatin1String(name));
    // The link matches *.log by name, yet the expected list below has no entry for it.
    ASSERT_TRUE(QFile::link(folder + "keep.txt", folder + "link.log"));

    // The kept path takes a detour through sub/.., so it matches live.log only if paths are
    // normalised before they are compared.
    const auto logs = DeleteFolderFiles(dir.path(), {QStringLiteral("*.log")}, {folder + "sub/../live.log"});
    QStringList texts;
    for (const FolderCleanupEntry& entry : logs)
        texts << FolderCleanupText(entry);
    EXPECT_EQ(texts, (QStringList{"Deleted: " + folder + "a.log", "Deleted: " + folder + "b.log",
                                  "Not Deleted: " + folder + "live.log"}));
    EXPECT_TRUE(QFile::exists(folder + "sub/c.log"));
    EXPECT_TRUE(QFile::exists(folder + "keep.txt"));
    EXPECT_TRUE(QFile::exists(folder + "live.log"));

    const auto sessions = DeleteFolderFiles(folder, {QStringLiteral("*.abs"), QStringLiteral("*.bin")},
                                            {folder + "s.abs", folder + "s.abs-wal"});
    // s.abs-wal matches neither mask, so it gets no entry; s.abs is reported as kept and t.bin as
    // deleted.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_FALSE(sessions[0].deleted);
    EXPECT_TRUE(sessions[1].deleted);
    EXPECT_TRUE(QFile::exists(folder + "s.abs"));
    EXPECT_FALSE(QFile::exists(folder + "t.bin"));
}

TEST(FolderCleanup, AMissingFolderDeletesNothing)
{
    EXPECT_TRUE(DeleteFolderFiles(QStringLiteral("/nonexistent/corvalo"), {QStringLiteral("*.log")}, {}).empty());
}

} // namespace
