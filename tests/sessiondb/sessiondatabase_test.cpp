/*
 * Runs CreateSessionDatabase against real files in a temporary folder and checks which files it
 * opens, what happens to rows and table handles, and how it falls back when a file or folder
 * cannot be used. Most tests share one fixture, which points a SessionDatabase at two subfolders
 * and offers helpers that add a row to each table and count the rows. One test starts a second
 * process that holds the same database, and the two take turns through a line of output and the
 * closing of an input pipe. The last tests cover the in-memory setting and the call that takes a
 * RaceModel.
 */
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "support/childprocess.h"
#include "support/programfolders.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

// The parent test puts its database folder into this environment variable and the child routine
// reads it back, so both sides have to go through this constant.
const char kHolderFolderVariable[] = "CORVALO_TEST_HOLD_DATABASE_FOLDER";

// The suffix expected when the plain file name cannot be used: "Q1.abs" becomes "Q1_<pid>.abs". It
// matches files opened by this process; a child process has another id.
QString Pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

class SessionDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("db")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        setFolders(db);
    }

    // Both folders end in a slash because the tests build the expected paths by plain joining.
    // ProgramName supplies the front of the weather file's name, "corvalo_Weather.abs".
    void setFolders(SessionDatabase& d)
    {
        d.DatabaseFolder = dir.filePath(QStringLiteral("db/"));
        d.DataFolder = dir.filePath(QStringLiteral("data/"));
        d.ProgramName = QStringLiteral("corvalo");
    }

    // A folder path that nobody can create: its parent is a regular file.
    QString unwritableFolder(const QString& name)
    {
        const QString file = dir.filePath(name + QStringLiteral(".file"));
        // EXPECT rather than ASSERT, since the fatal macros return without a value and so do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(WriteFile(file, "not a folder"));
        return file + QStringLiteral("/sub/");
    }

    static void addRow(SqlTable& table)
    {
        table.insert();
        table.setField(0 + 1, QStringLiteral("R")); // the first column after IDX
        table.post();
    }

    // The weather table is not among sessionTables(), so it gets its row separately: nine session
    // tables and this one make ten.
    static void addRowToEveryTable(SessionDatabase& d)
    {
        for (SqlTable* t : d.sessionTables())
            addRow(*t);
        addRow(*d.WeatherTable);
    }

    // Counts come in the order of sessionTables() with the weather table last, so an expected list
    // is nine session counts followed by one weather count.
    static std::vector<int64_t> counts(SessionDatabase& d)
    {
        std::vector<int64_t> n;
        for (SqlTable* t : d.sessionTables())
            n.push_back(t->recordCount());
        n.push_back(d.WeatherTable->recordCount());
        return n;
    }

    // Declared before db, so it is destroyed after it: the folder is removed once the database
    // object is gone.
    QTemporaryDir dir;
    SessionDatabase db;
};

TEST_F(SessionDatabaseTest, CreatesReopensAndEmpties)
{
    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_TRUE(r.TablesPrepared);
    EXPECT_TRUE(r.Messages.isEmpty());
    EXPECT_EQ(db.Session.fileName(), dir.filePath(QStringLiteral("db/Q1.abs")));
    EXPECT_EQ(db.Weather.fileName(), dir.filePath(QStringLiteral("db/corvalo_Weather.abs")));
    EXPECT_EQ(db.Session.databaseName(), QStringLiteral("VoR"));
    EXPECT_EQ(db.Weather.databaseName(), QStringLiteral("Weather"));
    for (SqlTable* t : db.sessionTables()) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isOpen());
    }
    ASSERT_TRUE(db.WeatherTable);
    EXPECT_TRUE(db.WeatherTable->isOpen());

    addRowToEveryTable(db);
    // Opening the same file again with false keeps its rows. The row added before this call and
    // the one added after it give 2 in each of the ten tables.
    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    addRowToEveryTable(db);
    EXPECT_EQ(counts(db), std::vector<int64_t>(10, 2));

    // True empties the nine session tables of the reopened file.
    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), true);
    std::vector<int64_t> emptied(9, 0);
    emptied.push_back(2); // the weather table is never emptied
    EXPECT_EQ(counts(db), emptied);
}

TEST_F(SessionDatabaseTest, FileWithFolderIsUsedAsGiven)
{
    const QString file = dir.filePath(QStringLiteral("elsewhere/Event_R.abs"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
    CreateSessionDatabase(db, file, false);
    EXPECT_EQ(db.Session.fileName(), file);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(SessionDatabaseTest, RetiredHandlesAreFreedByTheNextCall)
{
    // Every new session, session load and snapshot load makes the handles anew: only the last
    // call's retired handles are kept, however many calls there were.
    for (int i = 0; i < 50; ++i)
        CreateSessionDatabase(db, QStringLiteral("Q%1.abs").arg(i % 2), false);
    // The first call has no earlier handles to retire, so 49 calls retire nine each. Without the
    // freeing, 441 would have piled up instead of 9.
    EXPECT_EQ(db.RetiredTables.size(), db.sessionTables().size());
}

TEST_F(SessionDatabaseTest, EarlierHandlesStayValidButClosed)
{
    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    // A raw pointer to a handle the next call retires. It may be used after one further call, but
    // a second one would free the table it points to.
    SqlTable* before = db.SectionLogTable.get();
    CreateSessionDatabase(db, QStringLiteral("Q2.abs"), false);
    // The retired table still exists at this point, so the new one cannot have been given the same
    // address and the comparison is meaningful.
    EXPECT_NE(db.SectionLogTable.get(), before);
    EXPECT_FALSE(before->isOpen());
    EXPECT_EQ(before->tableName(), QStringLiteral("SectionLog"));
    EXPECT_TRUE(db.SectionLogTable->isOpen());
}

TEST_F(SessionDatabaseTest, InMemoryTablesAreMadeAfreshOverAFileThatHasThem)
{
    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    addRowToEveryTable(db);
    // The next SessionDatabase works on the same file names, so this one lets go of them first.
    db.Session.close();
    db.Weather.close();

    SessionDatabase memory;
    setFolders(memory);
    memory.InMemory = true;
    CreateSessionDatabase(memory, QStringLiteral("Q1.abs"), false);
    for (SqlTable* t : memory.sessionTables()) {
        EXPECT_TRUE(t->inMemory());
        EXPECT_EQ(t->recordCount(), 0) << t->tableName().toStdString();
    }
    addRowToEveryTable(memory);
    // False asks for no emptying, yet all ten counts drop to 0, the weather table's included:
    // in-memory rows do not outlive the reconnect.
    CreateSessionDatabase(memory, QStringLiteral("Q1.abs"), false);
    EXPECT_EQ(counts(memory), std::vector<int64_t>(10, 0));
    // The in-memory weather table is made again after the reconnect.
    EXPECT_TRUE(memory.WeatherTable->isOpen());

    // The file's own tables were not touched.
    SessionDatabase file;
    setFolders(file);
    memory.Session.close();
    memory.Weather.close();
    CreateSessionDatabase(file, QStringLiteral("Q1.abs"), false);
    // The 1 is the row written through db at the start. Had the row added through memory reached
    // the file, this would be 2.
    EXPECT_EQ(file.SessionLogTable->recordCount(), 1);
}

TEST_F(SessionDatabaseTest, ExistingTableKeepsItsOwnColumns)
{
    {
        // The inner block destroys this connection before CreateSessionDatabase opens the same
        // file.
        SqlDatabase raw;
        raw.open(dir.filePath(QStringLiteral("db/Old.abs")));
        raw.exec("CREATE TABLE Stints (IDX INTEGER PRIMARY KEY, Number VARCHAR(4), StartLap INTEGER)");
    }
    CreateSessionDatabase(db, QStringLiteral("Old.abs"), false);
    // A table already in the file is neither rebuilt nor given the missing columns, so code using
    // such a file has to ask hasColumn before relying on a newer one.
    EXPECT_EQ(db.StintsTable->columnNames(),
              QStringList({QStringLiteral("IDX"), QStringLiteral("Number"), QStringLiteral("StartLap")}));
    EXPECT_EQ(db.StintsTable->currentIndex(), QStringLiteral("Primary"));
    EXPECT_FALSE(db.StintsTable->hasColumn(u"DriverName"));
}

TEST_F(SessionDatabaseTest, UnwritableFolderFallsBackToDatabasesUnderDataFolder)
{
    db.DatabaseFolder = unwritableFolder(QStringLiteral("ro"));
    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_TRUE(r.Messages.isEmpty());
    EXPECT_TRUE(r.TablesPrepared);
    // SetUp makes data but not databases below it, so the call creates that folder itself. It also
    // stores the new path in DatabaseFolder, which is why the weather file lands there too.
    const QString fallback = dir.filePath(QStringLiteral("data/databases/"));
    EXPECT_EQ(db.Session.fileName(), fallback + QStringLiteral("Q1.abs"));
    EXPECT_EQ(db.DatabaseFolder, fallback);
    EXPECT_EQ(db.Weather.fileName(), fallback + QStringLiteral("corvalo_Weather.abs"));
}

TEST_F(SessionDatabaseTest, NoWritableFolderReportsBothMessagesAndPreparesNothing)
{
    // A successful call first, so that there are open handles whose fate after the failing call
    // can be checked.
    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    SqlTable* previous = db.SessionTable.get();

    db.DatabaseFolder = unwritableFolder(QStringLiteral("ro"));
    db.DataFolder = unwritableFolder(QStringLiteral("ro2"));
    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_FALSE(r.TablesPrepared);
    ASSERT_EQ(r.Messages.size(), 2);
    EXPECT_EQ(r.Messages[0], QStringLiteral("Could not create database. Please check database path."));
    // The second message names the last file tried: the fallback folder with the process id
    // already in the name, as in "databases/Q1_<pid>.abs".
    EXPECT_EQ(r.Messages[1], QStringLiteral("Could not create database ") + db.DataFolder +
                                 QStringLiteral("databases/Q1_") + Pid() +
                                 QStringLiteral(".abs. Please check database path and file for write permission"));
    // After a failure the old handles stay in place, closed. They are not null, so code holding
    // the database can still ask isOpen.
    EXPECT_EQ(db.SessionTable.get(), previous);
    EXPECT_FALSE(db.SessionTable->isOpen());
}

TEST_F(SessionDatabaseTest, HeldFileGetsTheProcessIdInItsName)
{
    const QString file = dir.filePath(QStringLiteral("db/Q1.abs"));
    SqlDatabase holder;
    holder.open(file);
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE held(x); INSERT INTO held VALUES (1)");

    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_TRUE(r.TablesPrepared);
    EXPECT_EQ(db.Session.fileName(), dir.filePath(QStringLiteral("db/Q1_") + Pid() + QStringLiteral(".abs")));
}

TEST_F(SessionDatabaseTest, DamagedFileGetsTheProcessIdAndStaysAsItWas)
{
    const QString file = dir.filePath(QStringLiteral("db/Q1.abs"));
    // These bytes lack the header of an SQLite file, so it cannot be opened as a database.
    // Comparing the whole content afterwards shows that nothing was written to it.
    const QByteArray garbage(10000, '\x5a');
    ASSERT_TRUE(WriteFile(file, garbage));

    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_TRUE(r.TablesPrepared);
    EXPECT_EQ(db.Session.fileName(), dir.filePath(QStringLiteral("db/Q1_") + Pid() + QStringLiteral(".abs")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

// A second instance of the program: opens the session database in the folder it is given,
// says "ready" and holds it until its input closes.
TEST_CHILD_ROUTINE(HoldSessionDatabase)
{
    SessionDatabase held;
    held.DatabaseFolder = qEnvironmentVariable(kHolderFolderVariable);
    held.DataFolder = held.DatabaseFolder;
    held.ProgramName = QStringLiteral("corvalo");
    if (!CreateSessionDatabase(held, QStringLiteral("Q1.abs"), false).TablesPrepared)
        return 1;
    // std::endl flushes, without which the line could sit in the pipe's buffer while the parent
    // waits for it. The weather file's name lets the parent check that this process got the plain
    // one.
    std::cout << "ready " << held.Weather.fileName().toStdString() << std::endl;
    std::string line;
    // Blocks until the parent closes the pipe. Until then `held` stays in scope and keeps its
    // files open.
    std::getline(std::cin, line);
    return 0;
}

TEST_F(SessionDatabaseTest, SecondInstanceGetsAWeatherFileOfItsOwn)
{
    QProcess first;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kHolderFolderVariable), db.DatabaseFolder);
    StartChildRoutine(first, QStringLiteral("HoldSessionDatabase"), env);
    ASSERT_TRUE(first.waitForStarted());
    QStringList seen;
    // Waiting for this line makes sure the child already holds the weather file before this
    // process asks for it; otherwise either one could get the plain name.
    ASSERT_TRUE(WaitForChildLine(first, QStringLiteral("ready ") + db.DatabaseFolder + "corvalo_Weather.abs", &seen))
        << seen.join(QLatin1Char('\n')).toStdString();

    SessionDatabaseResult r = CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_TRUE(r.TablesPrepared);
    EXPECT_EQ(db.Weather.fileName(),
              db.DatabaseFolder + QStringLiteral("corvalo_Weather_") + Pid() + QStringLiteral(".abs"));
    EXPECT_TRUE(db.WeatherTable->isOpen());
    // Both instances share the session file.
    EXPECT_EQ(db.Session.fileName(), db.DatabaseFolder + QStringLiteral("Q1.abs"));

    // Ends the child's getline, so it returns 0 and releases its files. The wait for its exit has
    // to come before the next call, which expects the plain weather name to be free again.
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAll().data();

    CreateSessionDatabase(db, QStringLiteral("Q1.abs"), false);
    EXPECT_EQ(db.Weather.fileName(), db.DatabaseFolder + QStringLiteral("corvalo_Weather.abs"));
}

TEST_F(SessionDatabaseTest, InMemorySettingComesFromTheProgramSettings)
{
    const QString settings = dir.filePath(QStringLiteral("data/corvalo.ini"));
    const QString named = dir.filePath(QStringLiteral("bin/corvalo.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    struct Case
    {
        const char* settings; // null: no file
        const char* named;
        bool expected;
    };
    // The cases in turn: the settings file alone, the named file alone with other letter case and
    // CRLF line ends, a 0 in the settings file winning over a 1 in the named one, the key in a
    // foreign section, and no file at all.
    const Case cases[] = {
        {"[Database]\nInMemory=1\n", nullptr, true},
        {nullptr, "[database]\r\ninmemory=1\r\n", true},
        {"[Database]\nInMemory=0\n", "[Database]\nInMemory=1\n", false},
        {"[Other]\nInMemory=1\n", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        // Files of the previous case have to go, since a null entry stands for a file that does
        // not exist.
        QFile::remove(settings);
        QFile::remove(named);
        if (c.settings) {
            ASSERT_TRUE(WriteFile(settings, c.settings));
        }
        if (c.named) {
            ASSERT_TRUE(WriteFile(named, c.named));
        }
        EXPECT_EQ(ReadDatabaseInMemory(settings, named), c.expected)
            << (c.settings ? c.settings : "-") << " / " << (c.named ? c.named : "-");
    }
}

TEST_F(SessionDatabaseTest, ProgramCallPointsTheModelAtTheProgramDatabase)
{
    // Has to come before the uses of DataFolder and DatabaseFolder below, which here are the
    // program's own folders and not members of the fixture's db.
    const ScopedProgramFolders folders(dir.path());
    ASSERT_TRUE(folders.IsValid());
    ASSERT_TRUE(WriteFile(DataFolder + QStringLiteral("corvalo.ini"), "[Database]\nInMemory=1\n"));

    RaceModel model;
    // Set to true beforehand so that the false expected below can only come from the call
    // resetting it.
    model.TrackModel.SectionLinesComplete = true;
    SessionDatabaseResult r = CreateSessionDatabase(model, QStringLiteral("corvalo.abs"), true);
    EXPECT_TRUE(r.TablesPrepared);
    // The model is pointed at the one database the program shares, not at a copy, and the
    // fixture's db takes no part in this test.
    EXPECT_EQ(model.Database, &TheSessionDatabase());
    EXPECT_FALSE(model.TrackModel.SectionLinesComplete);
    EXPECT_EQ(model.Database->Session.fileName(), DatabaseFolder + QStringLiteral("corvalo.abs"));
    EXPECT_EQ(model.Database->Weather.fileName(), DatabaseFolder + QStringLiteral("corvalo_Weather.abs"));
    EXPECT_TRUE(model.Database->SessionLogTable->inMemory());
}

} // namespace
