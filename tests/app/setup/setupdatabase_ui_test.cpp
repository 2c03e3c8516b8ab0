/*
 * Drives the settings dialog's Database tab through its own widgets inside a started program, and
 * checks the outcome in the live session database, the widgets' texts and the recorded messages.
 * Each test builds its own DatabaseTabProgram, which must be started first, because the finders
 * and the database are reached through the main window. Custom queries and restores go on after
 * the key press or click that began them, so the tests run the event loop until the model stops
 * fetching or the restore has ended before they read a result. Several tests also feed a generated
 * race between the statements, so that the tab's reads and writes meet a database that is being
 * recorded to.
 */
#include <gtest/gtest.h>

#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "feed/databasecommands.h"
#include "model/competitorregistry.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/restoretestdb.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/tablebrowsermodel.h"
#include "sessiondb/userquerymodel.h"
#include "sessiondb/usersql.h"
#include "support/manualtickclock.h"
#include "support/restorewait.h"
#include "support/sessiondbsupport.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <optional>

#include <sqlite3.h>

namespace {

// A file of 1 KiB that is no session database.
bool WriteJunkFile(const QString& path)
{
    // The byte count is compared as well, so a short write fails too. The file closes when the
    // QFile goes out of scope, so its content is complete before a test hands the path to the
    // program.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(1024, 'j')) == 1024;
}

// The started program with the settings dialog on its Database tab; the questions and messages
// are answered and recorded, the file and folder choosers answer what the test sets.
struct DatabaseTabProgram : InstalledProgram
{
    // Both lists grow until a test clears them, so a check on their size covers everything shown
    // since the last clear, not just the latest step.
    QStringList messages, questions;
    bool answerYes = true;
    QString chosenFile, chosenFolder;
    // The lambdas hold `this`, so the object has to stay where it was built. Members are destroyed
    // in reverse order, so this one goes before the lists and answers declared above it, which its
    // lambdas use.
    ScopedDialogHandlers dialogs{DialogHandlers{[this](const QString& text, MessageIcon) { messages << text; },
                                                {},
                                                [this](const QString&, const QString& text) {
                                                    // The question is recorded before it is answered, so
                                                    // a test that says no can still check what was
                                                    // asked. answerYes is read at that moment and may be
                                                    // changed between two clicks.
                                                    questions << text;
                                                    return answerYes;
                                                }}};
    // A lambda called on the spot builds the handlers, so that just the file and folder members
    // are set and the others keep their defaults. The choosers read chosenFile and chosenFolder
    // when they are asked, not when they are installed.
    ScopedPickDialogHandlers choosers{[this] {
        PickDialogHandlers handlers;
        handlers.file = [this](const FileDialogRequest&) { return chosenFile; };
        handlers.folder = [this](const QString&, const QString&) { return chosenFolder; };
        return handlers;
    }()};

    // Dereferenced without a check: the dialog has to exist, so call this after Start() has
    // succeeded.
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    // Searches all descendants of the dialog by object name and type. A wrong name or a wrong type
    // gives null, and most callers use the result directly.
    template <typename T> T* Find(const char* name) { return Dialog().findChild<T*>(QString::fromLatin1(name)); }
    // Looked up through the model at each call, so after a restore it answers for the file that is
    // open then; the tests compare its fileName() to see whether the program switched files.
    SqlDatabase& Db() { return Main().Model().Database->Session; }
    void Open()
    {
        Dialog().ShowOnTab(QStringLiteral("tabDatabase"));
        Dialog().tabDatabaseShow();
    }
    // Sets the text of the box instead of picking a list entry, so a name that is not in the list,
    // or is written in another case, can be tried as well.
    void ChooseTable(const QString& name) { Find<QComboBox>("cbxTables")->setEditText(name); }
    TableBrowserModel* Browser() { return Dialog().findChild<TableBrowserModel*>(); }
    void Navigate(const char* toolbar, const char* action)
    {
        Find<QToolBar>(toolbar)->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    void LeaveQuery()
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(Find<QLineEdit>("edtCustomQuery"), &out);
    }
    // Reads over the program's own connection, so the effect of a custom statement is checked from
    // the side that records the feed. A count comes back as one text, such as "2".
    QStringList Rows(const QByteArray& sql) { return QueryRowTexts(Db(), sql); }
    // A page of the tab ("Tables" 0, "Custom" 1) chosen by a click on its tab.
    void ShowPage(int index)
    {
        // The rectangle is in the tab bar's own coordinates, which is why the click goes to the
        // tab bar and not to the tab widget.
        QTabBar* pages = Find<QTabWidget>("pgDatabaseTables")->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, pages->tabRect(index).center());
    }
    // Null if the grid holds a model of another class; tests that keep the pointer assert on it
    // first.
    UserQueryModel* QueryRows() { return qobject_cast<UserQueryModel*>(Find<DBGrid>("dbgCustomQuery")->model()); }
    // The statement typed into the custom query box and Enter pressed; true once no page is awaited.
    bool Type(const QString& sql)
    {
        // keyClicks adds to the text already there, so the box is cleared first. The result says
        // just that fetching has stopped, not that the statement worked: a refused statement stops
        // fetching too, so a test of a failure also looks at the messages.
        auto* edit = Find<QLineEdit>("edtCustomQuery");
        edit->clear();
        QTest::keyClicks(edit, sql);
        QTest::keyClick(edit, Qt::Key_Return);
        return ProcessEventsUntil([this] { return !QueryRows()->Fetching(); });
    }
    // A generated race of `cars`: its first half fed now; the rest is returned to be fed later.
    std::string FeedHalfARace(int cars)
    {
        // The cut falls just behind the first line end at or after the middle, so no line is split
        // between the two parts. With 1000 characters and a line end at 512, half is 513:
        // characters 0 to 512 are fed now and the rest is returned. With no line end there, npos +
        // 1 wraps to 0, so nothing is fed now and the whole text is returned.
        RaceFeedSettings settings;
        settings.cars = cars;
        settings.hours = 0.1;
        settings.baseLapMs = 30000;
        const std::string feed = GenerateRaceFeedText(settings);
        const size_t half = feed.find('\n', feed.size() / 2) + 1;
        kit.FeedInChunks(feed.substr(0, half), 200);
        return feed.substr(half);
    }
};

TEST(SetupDatabaseTab, BrowsesAndEditsATableUnderTheModelTesterWhileARaceIsFed)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    // The name reaches the model in the table's own spelling, as the check on TableName() below
    // shows.
    program.ChooseTable(QStringLiteral("sessionlog")); // typed, in another case
    TableBrowserModel* model = program.Browser();
    ASSERT_NE(model, nullptr);
    // In Fatal mode the first inconsistent signal or index ends the test run. The tester is
    // declared after the program, so it is destroyed before the model it watches.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->TableName(), QStringLiteral("SessionLog"));

    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    // The refresh runs from the feed's callback, so the model is reloaded while the table is still
    // growing.
    program.kit.FeedInChunks(GenerateRaceFeedText(settings), 50,
                             [&] { program.Navigate("DBNavigator_SessionInfo", "nbRefresh"); });
    // Rows may have been stored after the last refresh from the callback, so one more is needed
    // before the counts are compared.
    program.Navigate("DBNavigator_SessionInfo", "nbRefresh");
    // The model loads its rows in pages and rowCount() covers the loaded ones, so everything has
    // to be fetched before it can equal count(*).
    while (model->canFetchMore({}))
        model->fetchMore({});
    const int stored = program.Rows("SELECT count(*) FROM SessionLog").value(0).toInt();
    ASSERT_GT(stored, 0);
    EXPECT_EQ(model->rowCount(), stored);

    // An edited cell and an inserted row are in the table.
    const int number = model->Columns().indexOf(QStringLiteral("Number"));
    ASSERT_GE(number, 0);
    // The edit is written to the table by setData itself: the query that follows finds it without
    // any further step. The same holds for the inserted row, which is counted right after its
    // action.
    EXPECT_TRUE(model->setData(model->index(0, number), QStringLiteral("X9")));
    EXPECT_EQ(program.Rows("SELECT count(*) FROM SessionLog WHERE Number = 'X9'"), QStringList{"1"});
    program.Navigate("DBNavigator_SessionInfo", "nbInsert");
    EXPECT_EQ(program.Rows("SELECT count(*) FROM SessionLog").value(0).toInt(), stored + 1);

    // A name that is no table changes nothing; an empty table's columns are all 0 wide.
    program.ChooseTable(QStringLiteral("No Such Table"));
    EXPECT_EQ(model->TableName(), QStringLiteral("SessionLog"));
    // Created behind the dialog's back, after the tab was shown; the name typed next is accepted
    // all the same.
    program.Db().exec("CREATE TABLE Blank (IDX INTEGER PRIMARY KEY, Note TEXT)");
    program.ChooseTable(QStringLiteral("Blank"));
    auto* grid = program.Find<DBGrid>("dbgSelectedTable");
    ASSERT_EQ(model->columnCount(), 2);
    // A column width cannot be negative, so a sum of 0 means that both columns are 0 wide.
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), 0);
    EXPECT_TRUE(program.messages.isEmpty()) << program.messages.join('\n').toStdString();
}

// Runs in a fixed order: a plain read, the refused statements, a check that they left nothing
// behind, reads during the feed, paging, and last the cancelled query. The paging part relies on
// the rows that the feed stored before it.
TEST(SetupDatabaseTab, CustomQueryReadsBesideTheFeedInPagesAndRefusesWhatReachesBeyondARead)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    // Two rows, so that the later count on Notes shows whether one of the refused statements
    // touched the user's table.
    program.Db().exec(
        "CREATE TABLE Notes (IDX INTEGER PRIMARY KEY, N TEXT); INSERT INTO Notes (N) VALUES ('a'), ('b')");
    // The "Custom" page.
    QTabBar* pages = program.Find<QTabWidget>("pgDatabaseTables")->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, pages->tabRect(1).center());
    ASSERT_EQ(pages->currentIndex(), 1);
    auto* edit = program.Find<QLineEdit>("edtCustomQuery");
    auto* grid = program.Find<DBGrid>("dbgCustomQuery");
    auto* model = qobject_cast<UserQueryModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    // The model checker looks at every change while the race is fed (it also fetches every page).
    std::optional<QAbstractItemModelTester> tester;
    tester.emplace(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Unlike program.Type this does not wait for the end of the statement. It is called from
    // inside the feed's callback and for a query that would not end by itself, where waiting would
    // be out of place.
    const auto type = [&](const QString& sql) {
        edit->clear();
        QTest::keyClicks(edit, sql);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const auto finished = [&] { return ProcessEventsUntil([&] { return !model->Fetching(); }); };

    // The lower-case words matter: the statement has to be recognised as a query and show its
    // rows. Ordered by N, row 1 holds 'b'.
    type(QStringLiteral("select N from Notes order by N"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("b"));

    // Each statement of the reproducers is refused with what it would do, one message each: the
    // Part's text, then the refusal.
    const struct
    {
        // The refusal is compared as a beginning only; the text behind it is left open. The update
        // of sqlite_master is the one entry without "Refused:", since its message is SQLite's own.
        const char* sql;
        const char* refusal;
    } refused[] = {
        {"SELECT hex(fts3_tokenizer('simple'))", "Refused: the function fts3_tokenizer ("},
        {"SELECT fts3_tokenizer('evil', X'4141414141414141')", "Refused: the function fts3_tokenizer ("},
        {"CREATE VIRTUAL TABLE evil USING fts3(a, tokenize=evil)", "Refused: CREATE VIRTUAL TABLE evil USING fts3 ("},
        {"PRAGMA writable_schema=ON", "Refused: PRAGMA writable_schema=ON ("},
        {"UPDATE sqlite_master SET sql='CREATE TABLE Laps(IDX INTEGER PRIMARY KEY, Car TEXT, Lap INTEGER, Injected)' "
         "WHERE name='Laps'",
         "table sqlite_master may not be modified"},
        {"PRAGMA query_only=ON", "Refused: PRAGMA query_only=ON ("},
        {"PRAGMA journal_mode=OFF", "Refused: PRAGMA journal_mode=OFF ("},
        {"PRAGMA synchronous=OFF", "Refused: PRAGMA synchronous=OFF ("},
        {"PRAGMA locking_mode=EXCLUSIVE", "Refused: PRAGMA locking_mode=EXCLUSIVE ("},
        {"DROP TABLE SessionLog", "Refused: DROP TABLE SessionLog ("},
        {"ATTACH DATABASE 'x.abs' AS x", "Refused: ATTACH of x.abs ("},
        {"VACUUM INTO 'x.abs'", "Refused: VACUUM ("},
        {"SELECT * FROM pragma_writable_schema", "Refused: the table-valued function pragma_writable_schema ("},
        {"SELECT count(*) FROM dbstat", "Refused: the table-valued function dbstat ("},
    };
    for (const auto& r : refused) {
        const QString sql = QString::fromLatin1(r.sql);
        SCOPED_TRACE(r.sql);
        // The message may come after the key press has returned, so the test waits for the count
        // to grow. Comparing with the count taken here keeps an earlier message from passing as
        // this one.
        const qsizetype before = program.messages.size();
        type(sql);
        ASSERT_TRUE(ProcessEventsUntil([&] { return program.messages.size() > before; }));
        const QString& message = program.messages.last();
        // The headline depends on whether the statement was opened as a query or executed. For
        // this table the upper-case word SELECT tells them apart: "SELECT count(*) FROM dbstat"
        // expects "opening", "VACUUM INTO 'x.abs'" expects "executing". A new entry with SELECT
        // inside another statement would need a different test here.
        const QString part = sql.contains(QLatin1String("SELECT"))
                                 ? QStringLiteral("Error opening SQL Query. Please confirm Query.\n")
                                 : QStringLiteral("Error executing SQL Query. Please confirm Query.\n");
        EXPECT_TRUE(message.startsWith(part + QLatin1String(r.refusal))) << message.toStdString();
    }
    // The program's own connection goes on writing: the feed's laps are stored.
    EXPECT_EQ(program.Rows("PRAGMA query_only"), QStringList{"0"});
    EXPECT_EQ(program.Rows("SELECT count(*) FROM Notes"), QStringList{"2"});
    EXPECT_EQ(program.Rows("SELECT count(*) FROM pragma_database_list WHERE name = 'x'"), QStringList{"0"});
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.1;
    settings.baseLapMs = 30000;
    int runs = 0;
    program.kit.FeedInChunks(GenerateRaceFeedText(settings), 200, [&] {
        // Run again while the race is fed: the grid is read beside the writer.
        if (++runs % 5 == 0)
            type(QStringLiteral("SELECT * FROM SectionLog"));
    });
    const int sections = program.Rows("SELECT count(*) FROM SectionLog").value(0).toInt();
    // The paging below needs more than one page of rows; with fewer, the first fetch would already
    // show them all.
    ASSERT_GT(sections, UserQueryModel::PageRows);

    // The first page, then the next as the grid scrolls to its end.
    tester.reset();
    type(QStringLiteral("SELECT * FROM SectionLog"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->rowCount(), UserQueryModel::PageRows);
    // Cancel stays enabled after the first page because rows are still waiting; it is disabled
    // once the last page is in.
    EXPECT_TRUE(program.Find<QPushButton>("btnCancelQuery")->isEnabled());
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 0));
    // Ctrl+End goes to the last loaded row, which makes the grid ask for the next page. The limit
    // of 20 rounds lets the test fail at the row count below, instead of looping on, if no more
    // pages come.
    for (int i = 0; i < 20 && model->rowCount() < sections; ++i) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(finished());
    }
    EXPECT_EQ(model->rowCount(), sections);
    EXPECT_FALSE(program.Find<QPushButton>("btnCancelQuery")->isEnabled());

    // A query that would run for ever stops on Cancel, with a line saying so.
    type(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n"));
    auto* cancel = program.Find<QPushButton>("btnCancelQuery");
    // A disabled button ignores clicks, so the test waits until the running query has enabled it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return cancel->isEnabled(); }));
    // Cancelling is reported in the status label alone; the count taken before the click shows
    // that no message box was added.
    const qsizetype messages = program.messages.size();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(program.Find<QLabel>("lblQueryStatus")->text(), QStringLiteral("Query cancelled."));
    EXPECT_EQ(program.messages.size(), messages);
}

// The "Custom Query" label beside the statement is clicked like a button: the statement runs again
// and shows the rows stored since, as Return does.
TEST(SetupDatabaseTab, AClickOnTheCustomQueryLabelRunsTheStatement)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    program.Db().exec("CREATE TABLE Notes (IDX INTEGER PRIMARY KEY, N TEXT); INSERT INTO Notes (N) VALUES ('a')");
    QTabBar* pages = program.Find<QTabWidget>("pgDatabaseTables")->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, pages->tabRect(1).center());
    auto* edit = program.Find<QLineEdit>("edtCustomQuery");
    auto* model = qobject_cast<UserQueryModel*>(program.Find<DBGrid>("dbgCustomQuery")->model());
    ASSERT_NE(model, nullptr);
    const auto finished = [&] { return ProcessEventsUntil([&] { return !model->Fetching(); }); };
    QTest::keyClicks(edit, QStringLiteral("SELECT N FROM Notes"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->rowCount(), 1);

    // Stored over the program's connection while the grid still shows the first result. Running
    // the statement again therefore has to give 1 + 2 = 3 rows.
    program.Db().exec("INSERT INTO Notes (N) VALUES ('b'), ('c')");
    auto* label = program.Find<QLabel>("lblCustomQuery");
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(program.messages.isEmpty()) << program.messages.join('\n').toStdString();
}

// The steps build on each other: the restored file becomes the live database, its sessions are
// then chosen from the table browser, and another file is merged into it at the end. Moving a step
// changes what the later ones start from.
TEST(SetupDatabaseTab, RestoreSelectSessionAndMerge)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("Summer_Cup.abs"));
    {
        // The inner scope closes this connection before the program is asked to open the same
        // file.
        SessionDatabase db;
        ASSERT_TRUE(OpenTestSessionDatabase(db, fixtures.path(), QStringLiteral("Summer_Cup.abs")));
        // A second and older session beside the fixture's own. A plain restore takes the latest
        // one, "Race 1", so "Qualifying" can appear only when this row is selected.
        RestoreTestDatabase::Insert(db.SessionInfoTable,
                                    {{"SessionCode", "Q1"}, {"RunName", "Qualifying"}, {"StartDateTime", 44000.5}});
        RestoreTestDatabase::Insert(db.CompetitorsTable, {{"SessionCode", "Q1"}, {"Number", "31"}});
    }
    RaceModel& model = program.Main().Model();
    auto* restore = program.Find<QPushButton>("btnSelectDatabase");

    // Cancelled: nothing.
    restore->click();
    EXPECT_EQ(restore->text(), QStringLiteral("Restore Session"));

    // A file that is no session database: reported, the live database stays.
    const QString live = program.Db().fileName();
    const QString junk = fixtures.filePath(QStringLiteral("junk.abs"));
    ASSERT_TRUE(WriteJunkFile(junk));
    program.chosenFile = junk;
    restore->click();
    EXPECT_EQ(program.messages.size(), 1);
    EXPECT_EQ(program.Db().fileName(), live);

    // Abort mid-restore: the caption turns back at once; a new restore then runs whole.
    program.messages.clear();
    program.chosenFile = file;
    auto* commands = program.Main().findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_NE(commands, nullptr);
    // With a slice of no length the restore is still under way when click() returns, so the
    // running state can be seen and aborted.
    commands->RestoreSliceTime = std::chrono::milliseconds(0);
    restore->click();
    EXPECT_EQ(restore->text(), QStringLiteral("Abort Restore."));
    // Called while the restore runs, this gives the one expected message and leaves the restore
    // going, as the button still aborts it on the next click.
    program.Dialog().SelectSession();
    EXPECT_EQ(program.messages,
              QStringList{QStringLiteral("Please abort current restore before selecting a different session.")});
    // The same button starts and aborts: while a restore runs, a click ends it, and the next click
    // begins a new one from the start.
    restore->click();
    EXPECT_EQ(restore->text(), QStringLiteral("Restore Session"));
    restore->click();
    EXPECT_EQ(restore->text(), QStringLiteral("Abort Restore."));
    EXPECT_TRUE(WaitForRestore(*commands, true));
    EXPECT_EQ(restore->text(), QStringLiteral("Restore Session"));
    // After the restore the program works on the chosen file itself, so everything from here on
    // reads and writes that file.
    EXPECT_EQ(program.Db().fileName(), file);
    EXPECT_EQ(model.CurrentSession.RunName, QStringLiteral("Race 1"));
    EXPECT_FALSE(program.Find<QLabel>("StatusRestore")->text().isEmpty());

    // Select Session on the older row of SessionInfo.
    program.ChooseTable(QStringLiteral("SessionInfo"));
    auto* grid = program.Find<DBGrid>("dbgSelectedTable");
    auto* menu = program.Find<QMenu>("ppmDatabase");
    // The signal is emitted by hand, so the menu's entries are brought up to date without a popup
    // opening on the screen.
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("mnuSelectSession"))->isVisible());
    TableBrowserModel* browser = program.Browser();
    const int code = browser->Columns().indexOf(QStringLiteral("SessionCode"));
    // The row is searched by its session code, so the test does not depend on the order in which
    // the browser lists the sessions. SelectSession then works on the grid's current row.
    for (int row = 0; row < browser->rowCount(); ++row)
        if (browser->index(row, code).data().toString() == QStringLiteral("Q1"))
            grid->setCurrentIndex(browser->index(row, code));
    program.Dialog().SelectSession();
    WaitForRestore(*commands, true);
    EXPECT_EQ(model.CurrentSession.RunName, QStringLiteral("Qualifying"));
    EXPECT_GE(FindCompetitor(model, QStringLiteral("31"), false), 0);
    EXPECT_EQ(program.Db().fileName(), file);
    // A row with no start time: the latest session.
    ASSERT_TRUE(browser->insertRows(browser->rowCount(), 1));
    grid->setCurrentIndex(browser->index(browser->rowCount() - 1, 0));
    program.Dialog().SelectSession();
    WaitForRestore(*commands, true);
    EXPECT_EQ(model.CurrentSession.RunName, QStringLiteral("Race 1"));

    // Merge: the other file's rows appended.
    const int before = program.Rows("SELECT count(*) FROM Competitors").value(0).toInt();
    QTemporaryDir other;
    program.chosenFile = WriteRestoreFixture(other.path(), QStringLiteral("Other.abs"));
    program.Find<QPushButton>("btnMergeSessions")->click();
    // Looks for the message among all of them, because the one about the running restore is still
    // in the list.
    EXPECT_TRUE(program.messages.contains(QStringLiteral("Database merged.")))
        << program.messages.join('\n').toStdString();
    // The other file is a fresh fixture with two competitors; the one added to the first file
    // above is not in it. Its two rows come on top of the count taken before.
    EXPECT_EQ(program.Rows("SELECT count(*) FROM Competitors").value(0).toInt(), before + 2);
}

TEST(SetupDatabaseTab, FolderRowsPickAndCleanWithoutTouchingOpenFiles)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    QTemporaryDir logs;
    program.chosenFolder = logs.path();
    program.Find<QPushButton>("btnLogPath")->click();
    auto* logPath = program.Find<QLineEdit>("edtLogPath");
    // The chosen folder is stored with a slash at its end, which the chooser's answer does not
    // have.
    EXPECT_EQ(logPath->text(), logs.path() + "/");
    for (const char* name : {"a.log", "b.txt"}) {
        QFile f(logs.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(logs.path()).mkdir(QStringLiteral("sub"));
    // A log file one level down shows that the deletion stays in the folder itself and does not
    // enter its subfolders.
    QFile inner(logs.filePath(QStringLiteral("sub/c.log")));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();

    // First the answer no: the file must still be there, and the question must have named the
    // folder about to be emptied.
    program.answerYes = false;
    program.Find<QPushButton>("btnDeleteLogfiles")->click();
    EXPECT_TRUE(QFile::exists(logs.filePath(QStringLiteral("a.log"))));
    ASSERT_EQ(program.questions.size(), 1);
    EXPECT_TRUE(program.questions[0].contains(logs.path()));

    program.answerYes = true;
    program.Find<QPushButton>("btnDeleteLogfiles")->click();
    EXPECT_FALSE(QFile::exists(logs.filePath(QStringLiteral("a.log"))));
    EXPECT_TRUE(QFile::exists(logs.filePath(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFile::exists(logs.filePath(QStringLiteral("sub/c.log"))));

    // The session folder: the open database and its journal stay.
    const QString database = program.Db().fileName();
    const QString folder = QFileInfo(database).absolutePath();
    QFile old(folder + "/old.bin");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Points the tab at the folder of the live database, where a deletion of everything would hit
    // the open file.
    program.Find<QLineEdit>("edtDatabasePath")->setText(folder + "/");
    program.Find<QPushButton>("btnDeleteSessionFiles")->click();
    // Existence is checked as well as isOpen(), because on some platforms an open file can be
    // removed while its connection goes on working.
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_FALSE(QFile::exists(folder + "/old.bin"));
    EXPECT_TRUE(program.Db().isOpen());
    EXPECT_EQ(program.Rows("SELECT count(*) FROM sqlite_master WHERE name = 'SessionInfo'"), QStringList{"1"});

    // A folder that does not exist: a message.
    program.Find<QLineEdit>("edtDatabasePath")->setText(folder + "/missing/");
    program.Find<QPushButton>("btnDeleteSessionFiles")->click();
    // The first message of the whole test, so the deletions before it showed none.
    EXPECT_EQ(program.messages.size(), 1);
}

// A file that makes a session database's table a virtual one (its schema text written so that a
// look at the text misses it): `separator` stands between CREATE and VIRTUAL.
QString WriteVirtualTableFile(const QString& file, const char* separator)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const QByteArray sql = QByteArray("CREATE TABLE SessionInfo(IDX INTEGER PRIMARY KEY, SessionCode TEXT);"
                                      "INSERT INTO SessionInfo(SessionCode) VALUES('X');"
                                      "CREATE TABLE Competitors(IDX INTEGER PRIMARY KEY, Number TEXT);"
                                      "INSERT INTO Competitors(Number) VALUES('77');"
                                      "CREATE VIRTUAL TABLE SessionLog USING fts4(Car, Lap);"
                                      "INSERT INTO SessionLog VALUES('7', '1');"
                                      "PRAGMA writable_schema=ON;"
                                      "UPDATE sqlite_master SET sql = replace(sql, 'CREATE VIRTUAL TABLE', "
                                      "'CREATE' || ") +
                           separator + " || 'VIRTUAL TABLE') WHERE name='SessionLog';";
    char* error = nullptr;
    // The error text stays null on success, hence the guard in the message; sqlite3_free accepts
    // null too.
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return file;
}

// Files whose tables are read through a module of their own are neither merged nor opened as the
// session database, whatever their schema text reads like.
TEST(SetupDatabaseTab, AFileWithAVirtualTableIsNeitherMergedNorRestored)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    QTemporaryDir files;
    const QString live = program.Db().fileName();
    // The file holds one competitor, so a merge that got through even in part would raise this
    // count.
    const int competitors = program.Rows("SELECT count(*) FROM Competitors").value(0).toInt();
    int n = 0;
    for (const char* separator : {"char(9)", "'/**/'", "' '"}) {
        SCOPED_TRACE(separator);
        program.messages.clear();
        // A new file for each separator, vtab1.abs to vtab3.abs, so that no schema is written over
        // an earlier one.
        program.chosenFile = WriteVirtualTableFile(files.filePath(QStringLiteral("vtab%1.abs").arg(++n)), separator);
        program.Find<QPushButton>("btnMergeSessions")->click();
        ASSERT_EQ(program.messages.size(), 1) << program.messages.join('\n').toStdString();
        EXPECT_EQ(program.messages[0], QStringLiteral("Merge failed, nothing was merged: the file is not a session "
                                                      "database: it holds virtual tables, which no session database "
                                                      "has (SessionLog)"));
        EXPECT_EQ(program.Rows("SELECT count(*) FROM Competitors").value(0).toInt(), competitors);

        program.messages.clear();
        program.Find<QPushButton>("btnSelectDatabase")->click();
        ASSERT_EQ(program.messages.size(), 1) << program.messages.join('\n').toStdString();
        EXPECT_EQ(program.messages[0], QStringLiteral("Restore Session from ") + program.chosenFile +
                                           QStringLiteral(" failed: it holds virtual tables, which no session "
                                                          "database has (SessionLog)"));
        // The refused file must leave no trace: the live database is the same one, and the button
        // is back to its resting caption.
        EXPECT_EQ(program.Db().fileName(), live);
        EXPECT_EQ(program.Find<QPushButton>("btnSelectDatabase")->text(), QStringLiteral("Restore Session"));
    }
}

// Statements whose values would take all memory fail naming what was too large; the feed goes on
// recording meanwhile and after.
TEST(SetupDatabaseTab, CustomQueryValuesThatWouldTakeAllMemoryFailNamingTheBoundWhileTheFeedRecords)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    program.ShowPage(1);
    const std::string rest = program.FeedHalfARace(8);
    const int before = program.Rows("SELECT count(*) FROM SessionLog").value(0).toInt();
    // The first statement makes one value for each row of SessionLog, so with an empty table it
    // would make none and not fail.
    ASSERT_GT(before, 0);

    for (const char* sql :
         {"SELECT zeroblob(100000000) FROM SessionLog", "SELECT length(replace(hex(zeroblob(400000000)),'0','00'))"}) {
        // Both go past the 16 MB bound: the first with 100000000 bytes in a value, the second
        // already at its innermost zeroblob of 400000000 bytes, before hex would double it.
        SCOPED_TRACE(sql);
        const qsizetype messages = program.messages.size();
        program.Type(QString::fromLatin1(sql));
        ASSERT_TRUE(ProcessEventsUntil([&] { return program.messages.size() > messages; }));
        EXPECT_TRUE(program.messages.last().startsWith(
            QLatin1String("Error opening SQL Query. Please confirm Query.\nA value of the query is larger than 16 MB, "
                          "the most a value may take here")))
            << program.messages.last().toStdString();
    }
    // A text that printf would make larger comes out empty (SQLite's printf drops it).
    ASSERT_TRUE(program.Type(QStringLiteral("SELECT printf('%.*c', 900000000, 'x')")));
    ASSERT_EQ(program.QueryRows()->rowCount(), 1);
    EXPECT_LE(program.QueryRows()->index(0, 0).data().toString().size(), UserSqlConnection::MaxValueBytes);
    // The second half of the race is fed after the failed statements; a larger count than before
    // shows that recording went on.
    program.kit.FeedInChunks(rest, 200);
    EXPECT_GT(program.Rows("SELECT count(*) FROM SessionLog").value(0).toInt(), before);
}

// A cell of millions of characters: the grid measures and draws its start, the cell keeps it whole.
TEST(SetupDatabaseTab, ALongCellIsMeasuredAndDrawnByItsStartAndKeptWhole)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    program.ShowPage(1);
    auto* grid = program.Find<DBGrid>("dbgCustomQuery");
    UserQueryModel* model = program.QueryRows();
    ASSERT_NE(model, nullptr);
    // 10000000 characters are below the 16 MB bound for one value, so the query succeeds and the
    // whole text reaches the model.
    ASSERT_TRUE(program.Type(QStringLiteral("SELECT printf('%.*c', 10000000, 'x') AS Long, 'short' AS Short")));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString().size(), 10000000);
    const QFontMetrics metrics(grid->font());
    // One character more than the shown ones makes room for the ellipsis; the 20 pixels added in
    // the check are slack for the cell's margins. The lower limit, wider than "short", shows that
    // the long text was measured at all.
    const int longest = metrics.horizontalAdvance(QString(DBGrid::ShownTextChars + 1, QLatin1Char('x')));
    EXPECT_GT(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("short")));
    EXPECT_LE(grid->columnWidth(0), longest + 20);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // displayText is what the delegate draws. The ellipsis, U+2026, is added when the text was
    // cut; "short" comes back unchanged.
    EXPECT_EQ(delegate->displayText(model->index(0, 0).data(), QLocale()),
              QString(DBGrid::ShownTextChars, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(delegate->displayText(model->index(0, 1).data(), QLocale()), QStringLiteral("short"));
    EXPECT_TRUE(program.messages.isEmpty()) << program.messages.join('\n').toStdString();

    // The table browser shows a stored long text the same way.
    program.Db().exec("CREATE TABLE Notes (IDX INTEGER PRIMARY KEY, N TEXT);"
                      "INSERT INTO Notes (N) VALUES (printf('%.*c', 1000000, 'y'))");
    program.Dialog().tabDatabaseShow();
    program.ShowPage(0);
    program.ChooseTable(QStringLiteral("Notes"));
    auto* table = program.Find<DBGrid>("dbgSelectedTable");
    ASSERT_EQ(table->model()->rowCount(), 1);
    // The edit role is asked for, since an editor must get the whole text and not its shortened
    // start.
    EXPECT_EQ(table->model()->index(0, 1).data(Qt::EditRole).toString().size(), 1000000);
    EXPECT_LE(table->columnWidth(1),
              metrics.horizontalAdvance(QString(DBGrid::ShownTextChars + 1, QLatin1Char('y'))) + 20);
}

// The custom statement's row changes run (the Part's update on the Competitors table shows no
// rows); a query shows its rows whatever the case of its words; tables of the user's own come and
// go; what reaches beyond is refused by name; the feed records throughout.
TEST(SetupDatabaseTab, CustomStatementChangesRowsAndTheUsersOwnTablesWhileTheFeedRecords)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    program.ShowPage(1);
    UserQueryModel* model = program.QueryRows();
    ASSERT_NE(model, nullptr);
    auto* status = program.Find<QLabel>("lblQueryStatus");
    const auto type = [&](const char* sql) { return program.Type(QString::fromLatin1(sql)); };
    const std::string rest = program.FeedHalfARace(6);
    const int competitors = program.Rows("SELECT count(*) FROM Competitors").value(0).toInt();
    ASSERT_GT(competitors, 0);

    // Fills the grid first, so that the update's empty result shows that the old rows and columns
    // were taken away.
    ASSERT_TRUE(type("select * from SessionLog"));
    EXPECT_GT(model->rowCount(), 0);
    ASSERT_TRUE(type("UPDATE Competitors SET Class = 'GTX'"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
    // The update has no WHERE, so the number of changed rows equals the number of competitors. The
    // count that follows reads it over the program's connection, which shows that the change was
    // committed.
    EXPECT_EQ(status->text(), QStringLiteral("%1 rows changed").arg(competitors));
    EXPECT_EQ(program.Rows("SELECT count(*) FROM Competitors WHERE Class = 'GTX'").value(0).toInt(), competitors);

    ASSERT_TRUE(type("CREATE TABLE Fixes (Number TEXT, Note TEXT)"));
    // One row is copied for each competitor, so the changed rows and the later SELECT on Fixes
    // both have to give the same count.
    ASSERT_TRUE(type("INSERT INTO Fixes SELECT Number, 'checked' FROM Competitors"));
    EXPECT_EQ(status->text(), QStringLiteral("%1 rows changed").arg(competitors));
    ASSERT_TRUE(type("SELECT Note FROM Fixes"));
    EXPECT_EQ(model->rowCount(), competitors);
    ASSERT_TRUE(type("DROP TABLE Fixes"));
    EXPECT_EQ(program.Rows("SELECT count(*) FROM sqlite_master WHERE name = 'Fixes'"), QStringList{"0"});
    EXPECT_TRUE(program.messages.isEmpty()) << program.messages.join('\n').toStdString();

    ASSERT_TRUE(type("ALTER TABLE Competitors ADD COLUMN Injected"));
    ASSERT_EQ(program.messages.size(), 1);
    EXPECT_TRUE(program.messages[0].startsWith(
        QLatin1String("Error executing SQL Query. Please confirm Query.\nRefused: ALTER TABLE Competitors (")))
        << program.messages[0].toStdString();
    // The refused statement stays in the box, so the user can correct it and need not type it
    // again.
    EXPECT_EQ(program.Find<QLineEdit>("edtCustomQuery")->text(),
              QStringLiteral("ALTER TABLE Competitors ADD COLUMN Injected"));

    program.kit.FeedInChunks(rest, 200);
    EXPECT_GT(program.Rows("SELECT count(*) FROM SessionLog").value(0).toInt(), 0);
    // The refusal is also checked in the table itself: the column must be missing after the rest
    // of the feed was stored.
    EXPECT_EQ(program.Rows("SELECT count(*) FROM pragma_table_info('Competitors') WHERE name = 'Injected'"),
              QStringList{"0"});
}

} // namespace

// "Restoring Session" names the file while the restore runs; once it ended (or failed) the caption
// is the dialog's own again.
TEST(SetupDatabaseTab, TheRestoringCaptionGoesWhenTheRestoreEnds)
{
    DatabaseTabProgram program;
    ASSERT_TRUE(program.Start());
    program.Open();
    QTemporaryDir fixtures;
    const QString file = WriteRestoreFixture(fixtures.path(), QStringLiteral("Summer_Cup.abs"));
    auto* commands = program.Main().findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_NE(commands, nullptr);
    auto* restore = program.Find<QPushButton>("btnSelectDatabase");
    TfrmSetup& dialog = program.Dialog();
    // Kept before anything runs, to compare with after both the successful and the failed restore.
    const QString title = dialog.windowTitle();
    ASSERT_FALSE(title.startsWith(QStringLiteral("Restoring Session")));

    // As the restore is still running when click() returns, the caption with the file name can be
    // read before it ends.
    commands->RestoreSliceTime = std::chrono::milliseconds(0);
    program.chosenFile = file;
    restore->click();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Restoring Session ") + file);
    EXPECT_TRUE(WaitForRestore(*commands, true));
    EXPECT_EQ(restore->text(), QStringLiteral("Restore Session"));
    EXPECT_EQ(dialog.windowTitle(), title);

    // A file that is no session database: reported, and the caption is the dialog's own.
    const QString junk = fixtures.filePath(QStringLiteral("junk.abs"));
    ASSERT_TRUE(WriteJunkFile(junk));
    program.chosenFile = junk;
    restore->click();
    // Exactly one message in the whole test: the successful restore before it showed none.
    EXPECT_EQ(program.messages.size(), 1);
    EXPECT_EQ(dialog.windowTitle(), title);
}
