/*
 * Runs the new, copy, restore and telemetry commands against a real database file in a temporary
 * folder and judges them by what is left in the files, the model and the recorded calls. The
 * commands reach dialogs, alerts and the database switch through hooks, so a test replaces the
 * hooks it needs before it calls the command. A restore that has started goes on in later turns of
 * the event loop: the call only starts it, and WaitForRestore must run before the final state is
 * checked. The clock stands still, which makes every stamped name predictable.
 */
#include "feed/databasecommands.h"

#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "model/competitorregistry.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/veskdynamic.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/restorewait.h"
#include "support/sessiondbsupport.h"

#include "sessiondb/restoretestdb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The commands see this one moment however often they are called, so two commands in one test fall
// in the same second and their stamped names can collide. It shows up as 2024-05-26_163005 in
// archive names and 2024_05_26_16-30-05 in copy names.
const QDateTime Now(QDate(2024, 5, 26), QTime(16, 30, 5));

// The commands over an input loop whose session database is a file of the kit's folder; the
// database switches go to that database, the dialogs and windows are recorded.
class DatabaseCommandsTest : public ::testing::Test
{
protected:
    // Sets the hooks shared by the tests. A test may overwrite one afterwards, since the commands
    // look the hook up when they run.
    void SetUp() override
    {
        ASSERT_TRUE(kit.Feed.Folder.isValid());
        kit.OpenDatabaseFile = QStringLiteral("/db/chosen.abs"); // not the default: no switch by the loop
        commands.Clock = [] { return Now; };
        // Records the bare file name and the empty flag as 1 or 0, then really switches the kit's
        // database. A restore of Summer_Cup_Race_1.abs therefore leaves "open
        // Summer_Cup_Race_1.abs 0". A test that replaces this hook must do the switch itself if it
        // wants one, and loses the record in Calls.
        commands.hooks.openSessionDatabase = [this](const QString& file, bool empty) {
            Calls << QStringLiteral("open %1 %2").arg(QFileInfo(file).fileName()).arg(empty);
            CreateSessionDatabase(kit.Feed.Database, file, empty);
        };
        commands.hooks.showError = [this](const QString& text) { Errors << text; };
        QObject::connect(&commands, &DatabaseCommands::announcement,
                         [this](const QString& text) { Announcements << text; });
    }

    // Asked anew at each call, so it follows a switch. A test that compares before and after has
    // to keep the earlier name in a variable first.
    QString DatabaseFile() const { return kit.Feed.Database.Session.fileName(); }
    QString Path(const QString& name) const { return kit.Feed.Folder.filePath(name); }

    // Opens a connection of its own, so it counts what has reached the named file, whether or not
    // that file is the open database. A query without a row counts as 0.
    int CompetitorRows(const QString& file)
    {
        SqlDatabase db;
        db.open(file);
        return QueryRowTexts(db, "SELECT COUNT(*) FROM Competitors").value(0).toInt();
    }

    // Writes through the table of the database open at that moment: after NewDatabase the row
    // lands in the new file, not in the archived one.
    void AddCompetitorRow(const QString& number)
    {
        RestoreTestDatabase::Insert(kit.Feed.Database.CompetitorsTable,
                                    {{"SessionCode", "R1"}, {"Number", number}, {"TransponderID", 1}});
    }

    // Must stay ahead of the commands, which are built on its input loop. Members are destroyed in
    // reverse order, so the loop is still there while the commands are torn down.
    InputLoopKit kit;
    DatabaseCommands commands{kit.Loop};
    QStringList Calls, Errors, Announcements;
};

TEST(DatabaseCommandNames, FollowTheFileNameAndTheTime)
{
    // The stamp goes between the base name and the suffix, so the archive keeps its .abs ending.
    EXPECT_EQ(NewDatabaseArchiveName(QStringLiteral("/d/Corvalo.abs"), Now),
              QStringLiteral("/d/Corvalo_2024-05-26_163005.abs"));
    // The dot belongs to the folder here, not to a suffix: the name must not be cut at "/d", and a
    // file without a suffix gets .abs.
    EXPECT_EQ(NewDatabaseArchiveName(QStringLiteral("/d.x/Q1"), Now), QStringLiteral("/d.x/Q1_2024-05-26_163005.abs"));
    // Unlike the archive name, the copy's name keeps the whole file name with its suffix and
    // appends the stamp and a second .abs.
    EXPECT_EQ(CopyDatabaseDefaultName(QStringLiteral("/d/Corvalo.abs"), Now),
              QStringLiteral("/d/Corvalo.abs_2024_05_26_16-30-05.abs"));
    // The alert drops the folder and the suffix and turns underscores into spaces.
    EXPECT_EQ(RestoreSessionAlertText(QStringLiteral("/data/Big_Race_Day_R1.abs")),
              QStringLiteral("Loading Session \r\nBig Race Day R1"));
}

// The normal path: the open file is renamed to its stamped name and an empty database takes over
// the old path, so the program goes on under the same file name.
TEST_F(DatabaseCommandsTest, NewDatabaseArchivesTheOpenFileAndOpensAnEmptyOne)
{
    const QString file = DatabaseFile();
    AddCompetitorRow(QStringLiteral("7"));
    bool busyWhileOpening = false;
    commands.hooks.openSessionDatabase = [&](const QString& name, bool empty) {
        // Sampled inside the switch, because the input is free again by the time NewDatabase
        // returns and the flag could no longer be seen.
        busyWhileOpening = kit.Input.IsBusy();
        CreateSessionDatabase(kit.Feed.Database, name, empty);
    };

    EXPECT_EQ(commands.NewDatabase(), file);

    EXPECT_TRUE(busyWhileOpening);
    EXPECT_FALSE(kit.Input.IsBusy());
    EXPECT_EQ(DatabaseFile(), file);
    // The row with number 7 moved away with the renamed file: 0 rows under the old path, 1 in the
    // archive.
    EXPECT_EQ(CompetitorRows(file), 0);
    EXPECT_EQ(CompetitorRows(Path(QStringLiteral("Test_2024-05-26_163005.abs"))), 1);
    EXPECT_TRUE(kit.Called(QStringLiteral("named ") + file));
}

// When the open file cannot be moved, the roles swap: it stays where it is and the new database
// gets the stamped name.
TEST_F(DatabaseCommandsTest, NewDatabaseWithTheRenameFailingTwiceInOneSecondTakesTwoNewNames)
{
    const QString file = DatabaseFile();
    AddCompetitorRow(QStringLiteral("7"));
    commands.hooks.renameFile = [](const QString&, const QString&) { return false; };

    const QString first = commands.NewDatabase();
    // The first new database is open now, so this row tells it apart from the second, which has to
    // start with none.
    AddCompetitorRow(QStringLiteral("8"));
    const QString second = commands.NewDatabase();

    EXPECT_EQ(first, Path(QStringLiteral("Test_2024-05-26_163005.abs")));
    // The name is built from the file open at the time, which already carries the stamp. The same
    // stamp is added again, so the second name differs although the second is the same.
    EXPECT_EQ(second, Path(QStringLiteral("Test_2024-05-26_163005_2024-05-26_163005.abs")));
    EXPECT_EQ(CompetitorRows(file), 1);   // the old file is intact
    EXPECT_EQ(CompetitorRows(first), 1);  // the first new one keeps what was written into it
    EXPECT_EQ(CompetitorRows(second), 0); // and the second starts empty
    // A failed rename is handled by the other name and is not shown to the user as an error.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(DatabaseCommandsTest, NewDatabaseNeverEmptiesAnArchiveOfTheSameSecond)
{
    // The same second's archive exists already: neither the move nor the fallback may take it.
    const QString archive = Path(QStringLiteral("Test_2024-05-26_163005.abs"));
    {
        // The inner scope closes this connection before the command runs, so the archive is an
        // ordinary closed file with one row to lose.
        SessionDatabase other;
        ASSERT_TRUE(OpenTestSessionDatabase(other, kit.Feed.Folder.path(), QFileInfo(archive).fileName()));
        RestoreTestDatabase::Insert(other.CompetitorsTable, {{"SessionCode", "R0"}, {"Number", "1"}});
    }
    const QString file = DatabaseFile();
    AddCompetitorRow(QStringLiteral("7"));

    const QString opened = commands.NewDatabase();

    // With the stamped name taken, the new database gets the suffix _2. The open file is not moved
    // either, which is why it still holds its row below.
    EXPECT_EQ(opened, Path(QStringLiteral("Test_2024-05-26_163005_2.abs")));
    EXPECT_EQ(CompetitorRows(archive), 1);
    EXPECT_EQ(CompetitorRows(file), 1);
    EXPECT_EQ(CompetitorRows(opened), 0);
}

TEST_F(DatabaseCommandsTest, CopyDatabaseProposesTheStampedNameAndAnnouncesTheCopy)
{
    AddCompetitorRow(QStringLiteral("7"));
    QString proposed;
    const QString target = Path(QStringLiteral("copy.abs"));
    // The hook gets the proposed name and returns the user's choice. Returning another path shows
    // that the choice is used and not the proposal.
    commands.hooks.chooseCopyFile = [&](const QString& name) {
        proposed = name;
        return target;
    };

    EXPECT_TRUE(commands.CopyDatabaseCommand());

    EXPECT_EQ(proposed, DatabaseFile() + QStringLiteral("_2024_05_26_16-30-05.abs"));
    EXPECT_EQ(CompetitorRows(target), 1);
    // The announcement writes the same moment in a third format, with spaces and colons, as it is
    // text for the user and not a file name.
    EXPECT_EQ(Announcements,
              QStringList{QStringLiteral("Database copied to ") + target + QStringLiteral(" @ 2024-05-26 16:30:05")});
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(DatabaseCommandsTest, CopyDatabaseOntoTheOpenFileIsRefusedAndReported)
{
    AddCompetitorRow(QStringLiteral("7"));
    // Choosing the open database as the target would overwrite the source while it is being read.
    commands.hooks.chooseCopyFile = [this](const QString&) { return DatabaseFile(); };

    EXPECT_FALSE(commands.CopyDatabaseCommand());

    ASSERT_EQ(Errors.size(), 1);
    // Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Copy Database to ") + DatabaseFile() + " failed: "))
        << Errors[0].toStdString();
    EXPECT_TRUE(Announcements.isEmpty());
    // The row must survive the refusal, which shows that the target was not emptied before the
    // check.
    EXPECT_EQ(CompetitorRows(DatabaseFile()), 1);
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(DatabaseCommandsTest, CancelledDialogsChangeNothing)
{
    const QString file = DatabaseFile();
    // An empty file name is how a dialog hook reports that the user cancelled.
    commands.hooks.chooseCopyFile = [](const QString&) { return QString(); };
    RawFeedLog rawLog;
    InputThread thread(rawLog, [](QByteArrayView) {});
    commands.hooks.inputThread = [&] { return &thread; };
    int suspendedWhileChoosing = 0;
    commands.hooks.chooseRestoreFile = [&](const QString&) {
        // The input thread is already held while the restore dialog is open, so the count is read
        // from inside the hook. The cancel has to release it again, or the count would stay at 1
        // and the input would remain stopped.
        suspendedWhileChoosing = thread.SuspendCount();
        return QString();
    };
    EXPECT_FALSE(commands.CopyDatabaseCommand());
    EXPECT_FALSE(commands.RestoreSession());
    EXPECT_EQ(suspendedWhileChoosing, 1);
    EXPECT_EQ(thread.SuspendCount(), 0);
    EXPECT_FALSE(commands.RestoreRunning());
    EXPECT_FALSE(commands.LoadTelemetryCommand()); // no dialog at all
    EXPECT_EQ(DatabaseFile(), file);
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_TRUE(Announcements.isEmpty());
}

TEST_F(DatabaseCommandsTest, RestoreSessionReadsTheChosenFileWithTheAlertAsProgress)
{
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("Summer_Cup_Race_1.abs"));
    ASSERT_FALSE(file.isEmpty());
    kit.ReplayLoaded = true;
    RecordingSink sink;
    bool busyDuringRestore = false;
    // Called when the restore reports progress, which is the only moment the test can look at the
    // busy flag in the middle of the reading.
    sink.OnText = [&](const QString&) { busyDuringRestore = kit.Input.IsBusy(); };
    QString startFolder;
    commands.SessionLoadFolder = [] { return QStringLiteral("/races"); };
    commands.hooks.chooseRestoreFile = [&](const QString& folder) {
        startFolder = folder;
        Calls << QStringLiteral("choose");
        return file;
    };
    commands.hooks.closeReplayFile = [this] { Calls << QStringLiteral("close replay"); };
    commands.hooks.hideAlert = [this] { Calls << QStringLiteral("hide alert"); };
    commands.hooks.showProgressAlert = [this](const QString& text) { Calls << QStringLiteral("alert ") + text; };
    // The sink is handed over as a plain pointer to a local, so the test waits for the end of the
    // restore before it leaves this scope.
    commands.hooks.progressSink = [&sink]() -> RestoreProgressSink* { return &sink; };
    commands.hooks.busyCursor = [this](bool busy) { Calls << QStringLiteral("cursor %1").arg(busy); };
    RawFeedLog rawLog;
    InputThread thread(rawLog, [](QByteArrayView) {});
    commands.hooks.inputThread = [&] { return &thread; };

    // True means that the restore has started, not that it is done.
    ASSERT_TRUE(commands.RestoreSession());
    // The rows are read in slices of the event loop's turns, the input thread held meanwhile.
    EXPECT_TRUE(commands.RestoreRunning());
    EXPECT_EQ(thread.SuspendCount(), 1);
    EXPECT_TRUE(WaitForRestore(commands, true));
    EXPECT_EQ(thread.SuspendCount(), 0);

    EXPECT_EQ(startFolder, QStringLiteral("/races"));
    // The order matters: an old alert and a replay file are gone before the dialog opens, and the
    // cursor and the new alert come before the switch. Both are taken back at the end, the cursor
    // last.
    EXPECT_EQ(Calls, (QStringList{"hide alert", "close replay", "choose", "cursor 1",
                                  "alert Loading Session \r\nSummer Cup Race 1", "open Summer_Cup_Race_1.abs 0",
                                  "hide alert", "cursor 0"}));
    EXPECT_FALSE(sink.Texts.isEmpty());
    EXPECT_TRUE(busyDuringRestore);
    EXPECT_FALSE(kit.Input.IsBusy());
    // With false the lookup adds nothing and gives a negative index for an unknown number, so
    // these checks cannot create the cars they look for.
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("12"), false), 0);
    EXPECT_EQ(kit.Model.CurrentSession.RunName, QStringLiteral("Race 1"));
    EXPECT_TRUE(kit.Called(QStringLiteral("caption Restoring Session ") + file));
    const QStringList captions = kit.Calls(QStringLiteral("caption "));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.last().endsWith(QStringLiteral(" - Corvalo  Race 1 (R1)"))) << captions.last().toStdString();
}

TEST_F(DatabaseCommandsTest, RestoreSessionCaptionMarksTheResolutionTheSessionWasRecordedWith)
{
    // The program's own divisor before the restore does not count: the stored session's does.
    struct Case
    {
        // Set in the model before the restore. It differs from the stored value in the first and
        // third cases, so a caption built from the wrong one would fail.
        int programDivisor;
        QVariant storedDivisor;
        const char* caption;
    };
    // A stored 10 gives the mark, while a stored 1 or no stored value gives none. In the third
    // case the program runs with 10 and the file says 1, so the mark must disappear.
    const Case cases[] = {
        {1, 10, " - Corvalo [HiRes] Ridge Race 1 (R1)"},
        {10, 10, " - Corvalo [HiRes] Ridge Race 1 (R1)"},
        {10, 1, " - Corvalo Ridge Race 1 (R1)"},
        {10, QVariant(), " - Corvalo Ridge Race 1 (R1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.programDivisor << " " << c.storedDivisor.toString().toStdString());
        QTemporaryDir fixtures;
        const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("R.abs"), c.storedDivisor);
        commands.hooks.chooseRestoreFile = [&](const QString&) { return file; };
        // Set again in each round, because the restore of the round before may have changed it.
        kit.Model.CurrentSession.TimeDivisor = c.programDivisor;
        // The venue stands between the program name and the run name. The test above has no venue
        // and therefore expects two spaces there.
        kit.Model.TrackModel.Venue = QStringLiteral("Ridge");
        WaitForRestore(commands, commands.RestoreSession());
        const QStringList captions = kit.Calls(QStringLiteral("caption "));
        ASSERT_FALSE(captions.isEmpty());
        EXPECT_TRUE(captions.last().endsWith(QLatin1String(c.caption))) << captions.last().toStdString();
    }
}

TEST_F(DatabaseCommandsTest, RestoreSessionKeepsNothingOfTheSessionShownBefore)
{
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("R.abs"));
    commands.hooks.chooseRestoreFile = [&](const QString&) { return file; };
    // True adds the car. It and the values below are leftovers that the stored session does not
    // contain, so each one still found afterwards would come from the earlier session.
    FindCompetitor(kit.Model, QStringLiteral("99"), true);
    kit.Model.CurrentSession.TotalLaps = 35;
    kit.Model.CurrentSession.RunName = QStringLiteral("Sprint");
    TFlagInfo period;
    period.TrackStatus = QStringLiteral("Y");
    kit.Model.FlagHistory.append(period);

    EXPECT_TRUE(WaitForRestore(commands, commands.RestoreSession()));

    EXPECT_LT(FindCompetitor(kit.Model, QStringLiteral("99"), false), 0);
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_EQ(kit.Model.CurrentSession.TotalLaps, 0);
    EXPECT_EQ(kit.Model.CurrentSession.RunName, QStringLiteral("Race 1"));
    EXPECT_TRUE(kit.Model.FlagHistory.isEmpty());
}

TEST_F(DatabaseCommandsTest, RestoreSessionThatFailsIsReportedAndEndsEveryPause)
{
    commands.IndexesBeforeSwitch = false; // the switch at once: the slices are looked at
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("broken.abs"));
    commands.hooks.chooseRestoreFile = [&](const QString&) { return file; };
    // With the switch made at once, this exception is thrown within the RestoreSession call, which
    // has to catch it, report its text and return false.
    commands.hooks.openSessionDatabase = [](const QString&, bool) { throw SqlError(QStringLiteral("disk I/O error")); };
    int hidden = 0, cursors = 0;
    commands.hooks.hideAlert = [&] { ++hidden; };
    // Counts up for busy and down for free, so a sum of 0 means that every busy cursor was ended,
    // on the failing path too.
    commands.hooks.busyCursor = [&](bool busy) { cursors += busy ? 1 : -1; };

    EXPECT_FALSE(commands.RestoreSession());

    EXPECT_EQ(Errors, QStringList{QStringLiteral("Restore Session from ") + file + " failed: disk I/O error"});
    EXPECT_EQ(hidden, 2); // before the dialog and at the end
    EXPECT_EQ(cursors, 0);
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(DatabaseCommandsTest, RestoreOfAFileThatIsNoSessionDatabaseKeepsTheLiveOne)
{
    QTemporaryDir fixtures;
    const QString text = fixtures.filePath(QStringLiteral("notes.abs"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text of a known length: it cannot be opened as SQLite, and its size shows later that
    // the attempt wrote nothing into it.
    file.write(QByteArray(2048, 'n'));
    file.close();
    SqlDatabase other;
    other.open(fixtures.filePath(QStringLiteral("other.abs")));
    // A valid SQLite file with a single table, so it opens without trouble and has to be turned
    // down for its contents.
    other.exec("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY)");
    other.close();
    FindCompetitor(kit.Model, QStringLiteral("99"), true);
    const QString live = DatabaseFile();

    // Three ways to be unusable: not SQLite at all, SQLite without the session tables, and no
    // file. Each must give exactly one error, so the list is emptied in every round.
    for (const QString& chosen : {text, other.fileName(), fixtures.filePath(QStringLiteral("gone.abs"))}) {
        Errors.clear();
        EXPECT_FALSE(commands.RestoreSessionFile(chosen, nullptr));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Restore Session from ") + chosen + " failed: "));
    }
    EXPECT_FALSE(Calls.contains(QStringLiteral("open notes.abs 0")));
    EXPECT_EQ(DatabaseFile(), live);
    // The car of the live session is still there, so the model was not cleared before the file was
    // found usable.
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("99"), false), 0);
    EXPECT_EQ(QFile(text).size(), 2048);
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(DatabaseCommandsTest, RestoreOfAStoredSessionTakesItsStartTimeOrTheLatest)
{
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("Two.abs"));
    {
        // Adds a second session to the fixture file. The scope closes the connection before the
        // commands open the same file.
        SessionDatabase db;
        ASSERT_TRUE(OpenTestSessionDatabase(db, fixtures.path(), QStringLiteral("Two.abs")));
        RestoreTestDatabase::Insert(db.SessionInfoTable, {{"SessionCode", "Q1"},
                                                          {"RunName", "Qualifying"},
                                                          {"RunType", "Q"},
                                                          {"StartDateTime", 44999.5}});
        RestoreTestDatabase::Insert(db.CompetitorsTable, {{"SessionCode", "Q1"}, {"Number", "31"}});
    }
    ASSERT_TRUE(WaitForRestore(commands, commands.RestoreSessionFile(file, nullptr)));
    EXPECT_EQ(kit.Model.CurrentSession.RunName, QStringLiteral("Race 1"));
    // Drops the changes noted by the first restore, so the flag checked below can only come from
    // the second one.
    kit.Model.Changes.clear();

    // The start time selects the session. A value ending in .5 has an exact binary form, so the
    // number passed here is the very one that was stored.
    EXPECT_TRUE(WaitForRestore(commands, commands.RestoreStoredSession(44999.5, nullptr)));
    EXPECT_EQ(kit.Model.CurrentSession.RunName, QStringLiteral("Qualifying"));
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("31"), false), 0);
    // Car 7 belongs to the other session in the same file, so it must be gone after the change of
    // session.
    EXPECT_LT(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_TRUE(kit.Model.Changes.hasSession(SessionChangeDatabaseReopened));
    EXPECT_EQ(DatabaseFile(), file);

    // No start time: the latest session.
    EXPECT_TRUE(WaitForRestore(commands, commands.RestoreStoredSession(0, nullptr)));
    EXPECT_EQ(kit.Model.CurrentSession.RunName, QStringLiteral("Race 1"));
}

TEST_F(DatabaseCommandsTest, AnAbortedRestoreStopsAndTheNextOneRunsWhole)
{
    commands.IndexesBeforeSwitch = false; // the switch at once: the slices are looked at
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("R.abs"));
    RawFeedLog rawLog;
    InputThread thread(rawLog, [](QByteArrayView) {});
    commands.hooks.inputThread = [&] { return &thread; };
    // Shared ownership, because the restore still uses the sink after RestoreSessionFile has
    // returned.
    auto sink = std::make_shared<RecordingSink>();
    // With no time allowed, a slice ends as early as it can. That leaves turns of the event loop
    // between the slices in which the abort can arrive.
    commands.RestoreSliceTime = std::chrono::milliseconds(0);
    ASSERT_TRUE(commands.RestoreSessionFile(file, sink));
    // A second restore while this one runs is refused.
    EXPECT_FALSE(commands.RestoreStoredSession(0, nullptr));
    EXPECT_EQ(Errors, QStringList{"Please abort current restore before selecting a different session."});
    // Aborted from a turn of the event loop after the first slice (the session row): no car is read.
    QTimer::singleShot(0, &commands, [this] { commands.AbortRestore(); });
    WaitForRestore(commands, true);
    EXPECT_LT(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_FALSE(sink->Texts.isEmpty());
    EXPECT_FALSE(kit.Input.IsBusy());
    EXPECT_FALSE(kit.Model.RestoreInProgress);
    EXPECT_EQ(thread.SuspendCount(), 0);

    // Asked to stop and not yet ended: a new restore ends it first and then runs whole.
    sink->OnText = {};
    ASSERT_TRUE(commands.RestoreSessionFile(file, sink));
    // This only asks the running restore to stop. The request is what makes the next call
    // acceptable, whereas the call above without an abort was refused.
    commands.AbortRestore();
    EXPECT_TRUE(WaitForRestore(commands, commands.RestoreSessionFile(file, sink)));
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("12"), false), 0);
    // One restore was cut short and another took its place, yet each hold of the input thread was
    // released once.
    EXPECT_EQ(thread.SuspendCount(), 0);
    EXPECT_EQ(Errors.size(), 1);
}

TEST_F(DatabaseCommandsTest, AChosenFilesIndexesAreMadeBeforeTheSwitchWhileTheLiveDatabaseStays)
{
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("R.abs"));
    const QString live = DatabaseFile();
    // Looks into the file over a separate connection, so it works while another database is live.
    // In LIKE the underscore stands for one arbitrary character.
    const auto restoreIndexes = [&file] {
        SqlDatabase db;
        db.open(file);
        SqlStatement q(db.handle(), "SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE '%_Restore'");
        return q.step() ? q.int64(0) : -1;
    };
    // The fixture comes without these indexes, so the 3 found at the end were made by the restore.
    ASSERT_EQ(restoreIndexes(), 0);

    // Aborted while the indexes are made: the live database stays in use, nothing is cleared.
    ASSERT_TRUE(commands.RestoreSessionFile(file, nullptr));
    EXPECT_EQ(DatabaseFile(), live);
    EXPECT_FALSE(kit.Model.RestoreInProgress);
    commands.AbortRestore();
    EXPECT_FALSE(WaitForRestore(commands, true));
    EXPECT_EQ(DatabaseFile(), live);
    // The request must be taken back when the restore ends, or the next one would find it still
    // set.
    EXPECT_FALSE(kit.Model.AbortRestore);
    EXPECT_FALSE(kit.Input.IsBusy());

    // Run whole: the indexes are there before the rows are read.
    EXPECT_TRUE(WaitForRestore(commands, commands.RestoreSessionFile(file, nullptr)));
    EXPECT_EQ(DatabaseFile(), file);
    EXPECT_GE(FindCompetitor(kit.Model, QStringLiteral("7"), false), 0);
    EXPECT_EQ(restoreIndexes(), 3);
}

TEST_F(DatabaseCommandsTest, TheEventLoopTurnsDuringARestoreAndTheTicksWaitForItsEnd)
{
    commands.IndexesBeforeSwitch = false; // the switch at once: the slices are looked at
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("R.abs"));
    commands.RestoreSliceTime = std::chrono::milliseconds(0);
    // A timer of the window's kind, and the input tick with a heartbeat waiting in the buffer.
    int turnsHeld = 0;
    size_t waitingWhileHeld = 0;
    QTimer tick;
    // An interval of 0 lets the timer fire whenever the event loop has nothing else waiting, so it
    // gets its turn between slices.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Called in each tick, during the restore as well: the loop itself has to hold back the
        // input.
        kit.Loop.ProcessInputTimer();
        if (kit.Model.RestoreInProgress) {
            ++turnsHeld;
            waitingWhileHeld = kit.Input.Size();
        }
    });
    tick.start();
    ASSERT_TRUE(commands.RestoreSessionFile(file, nullptr));
    // Added after the restore has begun, so no tick can have drained it beforehand.
    kit.Input.Append(FeedLine("$A|N||R24|2|"));
    EXPECT_TRUE(WaitForRestore(commands, true));
    // More than one tick during the restore proves that the work was split and did not block the
    // event loop in one piece.
    EXPECT_GT(turnsHeld, 1);
    EXPECT_GT(waitingWhileHeld, 5u); // the drain waited
    EXPECT_FALSE(kit.Model.RestoreInProgress);
    // The limit of 100 turns makes a drain that never comes a failed check instead of an endless
    // loop.
    for (int turn = 0; turn < 100 && kit.Input.Size() > 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(kit.Input.Size(), 0u); // and runs after
}

// Writes the given number of blocks one after another, each with a single sample. A count of 2
// gives the names "1" and "2" with the speeds 100 and 101.
QByteArray TelemetryBlocks(int count)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    for (int i = 0; i < count; ++i) {
        ArrayOfTelemetryData data;
        data.Name = QString::number(i + 1);
        TTelemetryData sample;
        sample.Speed = 100.0 + i;
        data.Samples.append(sample);
        TVeskDynamic::WriteTo(buffer, data, 1, {});
    }
    return buffer.data();
}

TEST_F(DatabaseCommandsTest, LoadTelemetryFillsWhatFitsTheField)
{
    struct Case
    {
        int blocks;
        int filled;
    };
    // The field has 3 cars. Two blocks fill the first two and leave the third without samples; of
    // five blocks the last two find no car and are dropped.
    for (const Case c : {Case{2, 2}, Case{5, 3}}) {
        kit.Model.CompetitorList.resize(3);
        // Emptied in each round, so samples of the first file cannot pass for those of the second.
        kit.Model.TelemetryLog.clear();
        const QString file = Path(QStringLiteral("telemetry%1.tlm").arg(c.blocks));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TelemetryBlocks(c.blocks));
        out.close();
        commands.hooks.chooseTelemetryFile = [file] { return file; };
        int teamCar = 0;
        commands.hooks.setTeamCar = [&] { ++teamCar; };
        Announcements.clear();

        EXPECT_TRUE(commands.LoadTelemetryCommand());

        ASSERT_EQ(kit.Model.TelemetryLog.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kit.Model.TelemetryLog[i].Samples.size(), i < c.filled ? 1 : 0) << c.blocks << " " << i;
        ASSERT_FALSE(Announcements.isEmpty());
        // The loading time between the two parts is measured and differs from run to run, so only
        // the start and the end are compared.
        EXPECT_TRUE(Announcements[0].startsWith(QStringLiteral("Session Telemetry Loaded ") + file + " ("));
        EXPECT_TRUE(Announcements[0].endsWith(QStringLiteral("s) @ 2024-05-26 16:30:05")));
        EXPECT_EQ(teamCar, 1);
    }
}

TEST_F(DatabaseCommandsTest, TelemetryFileWithoutAReadableBlockIsReportedAndChangesNothing)
{
    kit.Model.CompetitorList.resize(2);
    ArrayOfTelemetryData kept;
    kept.Name = QStringLiteral("kept");
    // One entry for two cars: a load that resized or cleared the log before reading a block would
    // be noticed by the comparison below.
    kit.Model.TelemetryLog = {kept};
    const QString file = Path(QStringLiteral("foreign.tlm"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a telemetry file at all");
    out.close();
    commands.hooks.chooseTelemetryFile = [file] { return file; };
    bool teamCar = false;
    commands.hooks.setTeamCar = [&] { teamCar = true; };

    EXPECT_FALSE(commands.LoadTelemetryCommand());

    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Load Telemetry: no telemetry could be read from ") + file + ": "))
        << Errors[0].toStdString();
    EXPECT_EQ(kit.Model.TelemetryLog, ArrayOfTelemLog{kept});
    EXPECT_FALSE(teamCar);
    EXPECT_TRUE(Announcements.isEmpty());
}

TEST_F(DatabaseCommandsTest, ActionsSitInTheirMenus)
{
    QStringList seen;
    // Joins name, menu and shortcut with @, so a missing shortcut leaves a trailing @. Comparing
    // the whole list also fixes the order of the actions.
    for (const CoreAction& action : commands.Actions())
        seen << action.objectName + "@" + action.menu + "@" + action.shortcut;
    EXPECT_EQ(seen, (QStringList{"mnuNewDatabase@File/New@", "mnuCopyDatabase@File@", "mnuRestoreSession@File@Ctrl+R",
                                 "mnuLoadTelemetry@Telemetry@", "mnuSaveTelemetry@Telemetry@"}));
}

} // namespace
