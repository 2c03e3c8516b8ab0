/*
 * Runs RotateSessionDatabase over a temporary folder prepared as a program start would find it,
 * then checks the file name it returns and what became of the files on disk. WriteDatabase plants
 * a recognisable text in a real SQLite file and ReadDatabase fetches it afterwards, so a test can
 * tell which run's data ended up under which name. The cases differ in the state of the usual
 * file: absent, holding a session, without one, open elsewhere or unreadable.
 */
#include <gtest/gtest.h>

#include "app/core/databaserotation.h"
#include "sessiondb/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A database file holding one row with `value`.
void WriteDatabase(const QString& file, const QString& value)
{
    SqlDatabase db;
    db.open(file);
    db.exec("CREATE TABLE IF NOT EXISTS Marker (Value TEXT)");
    // Clearing the table first keeps the file at one row even when it is written twice.
    db.exec("DELETE FROM Marker");
    SqlStatement insert(db.handle(), "INSERT INTO Marker VALUES (?)");
    insert.bindText(1, value);
    insert.execute();
}

QString ReadDatabase(const QString& file)
{
    SqlDatabase db;
    SqlDatabase::OpenOptions options;
    // With creation left on, checking a missing file could itself bring an empty one into being.
    options.create = false;
    db.open(file, options);
    SqlStatement select(db.handle(), "SELECT Value FROM Marker");
    // No row gives a null string, which differs from each text the tests expect.
    return select.step() ? select.text(0) : QString();
}

} // namespace

TEST(DatabaseRotation, FirstStartUsesTheUsualFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const DatabaseRotation rotation = RotateSessionDatabase(folder, "corvalo");
    EXPECT_EQ(rotation.FileName, folder + "corvalo.abs");
    EXPECT_FALSE(rotation.Rotated);
    EXPECT_TRUE(rotation.Announcement.isEmpty());
}

TEST(DatabaseRotation, SecondStartKeepsThePreviousSessionAsLastDatabase)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    WriteDatabase(folder + "lastdatabase.abs", "older run");
    WriteDatabase(folder + "corvalo.abs", "previous run");

    const DatabaseRotation rotation = RotateSessionDatabase(folder, "corvalo");
    EXPECT_TRUE(rotation.Rotated);
    EXPECT_EQ(rotation.FileName, folder + "corvalo.abs");
    // After a rotation the returned name is free for a new database. SQLite finds a write-ahead
    // log by its database's name, so no old -wal may stay beside it.
    EXPECT_FALSE(QFileInfo::exists(folder + "corvalo.abs"));
    EXPECT_FALSE(QFileInfo::exists(folder + "corvalo.abs-wal"));
    EXPECT_EQ(ReadDatabase(folder + "lastdatabase.abs"), "previous run");
}

// The previous run's session went into a file of its own: the usual file holds its tables
// without a row but the run information, and the run before's database stays the last one.
TEST(DatabaseRotation, APreviousFileWithoutASessionLeavesTheLastDatabaseAsItWas)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    WriteDatabase(folder + "lastdatabase.abs", "older run");
    {
        // The inner scope ends this connection before the rotation; still open, it would turn this
        // into the in-use case below.
        SqlDatabase empty;
        empty.open(folder + "corvalo.abs");
        empty.exec("CREATE TABLE Marker (Value TEXT)");
        empty.exec("CREATE TABLE SessionInfo (SessionCode TEXT)");
        empty.exec("INSERT INTO SessionInfo VALUES ('R72')");
    }

    const DatabaseRotation rotation = RotateSessionDatabase(folder, "corvalo");
    EXPECT_FALSE(rotation.Rotated);
    EXPECT_EQ(rotation.FileName, folder + "corvalo.abs");
    EXPECT_TRUE(rotation.Announcement.isEmpty());
    EXPECT_EQ(ReadDatabase(folder + "lastdatabase.abs"), "older run");
}

TEST(DatabaseRotation, FileInUseByAnotherConnectionStaysUntouched)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    WriteDatabase(folder + "lastdatabase.abs", "older run");
    WriteDatabase(folder + "corvalo.abs", "previous run");
    // Another running instance has the file open.
    SqlDatabase holder;
    holder.open(folder + "corvalo.abs");

    const DatabaseRotation rotation = RotateSessionDatabase(folder, "corvalo");
    EXPECT_FALSE(rotation.Rotated);
    EXPECT_NE(rotation.FileName, folder + "corvalo.abs");
    EXPECT_NE(rotation.FileName, folder + "lastdatabase.abs");
    // The substitute name is not taken yet, so the new run cannot write into an existing database.
    EXPECT_FALSE(QFileInfo::exists(rotation.FileName));
    EXPECT_TRUE(rotation.FileName.startsWith(folder + "corvalo_"));
    EXPECT_TRUE(rotation.Announcement.contains(folder + "corvalo.abs")) << rotation.Announcement.toStdString();
    holder.close();
    EXPECT_EQ(ReadDatabase(folder + "corvalo.abs"), "previous run");
    EXPECT_EQ(ReadDatabase(folder + "lastdatabase.abs"), "older run");
}

TEST(DatabaseRotation, DamagedFileIsKeptAndAFreshOneUsed)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile damaged(folder + "corvalo.abs");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // These bytes lack the header every SQLite database starts with, so the file exists but cannot
    // be read as one.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();

    const DatabaseRotation rotation = RotateSessionDatabase(folder, "corvalo");
    EXPECT_FALSE(rotation.Rotated);
    EXPECT_FALSE(rotation.Announcement.isEmpty());
    EXPECT_EQ(QFileInfo(folder + "corvalo.abs").size(), 4096);
    EXPECT_FALSE(QFileInfo::exists(folder + "lastdatabase.abs"));
}
