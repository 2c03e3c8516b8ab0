// A start after the program ended without a clean shut-down (killed, crashed) offers to continue
// the session it was writing; a start after a clean end asks nothing.

#include <gtest/gtest.h>

#include "app/installedprogram.h"
#include "feed/databasecommands.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/sessiondbsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kQuestionStart = QStringLiteral("Corvalo did not shut down cleanly last time.");

bool AskedToContinue(const ScriptedDialogs& dialogs)
{
    for (const QString& question : dialogs.questions)
        if (question.startsWith(kQuestionStart))
            return true;
    return false;
}

// A generated race of `cars` cars over `hours`.
std::string RaceFeed(int cars, double hours)
{
    RaceFeedSettings race;
    race.cars = cars;
    race.hours = hours;
    return GenerateRaceFeedText(race);
}

// A program with every part installed on the program file `program`, started.
struct StartedRun
{
    explicit StartedRun(const QString& program) : kit(QStringList{QStringLiteral("-offline")}, program) {}
    bool Start()
    {
        return kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); });
    }

    InstalledFactoriesReset factories;
    ProgramKit kit;
};

} // namespace

TEST(UncleanEnd, AStartAfterAKillAsksToContinueTheSessionAndAfterACleanEndAsksNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin/corvalo"));
    const std::string feed = RaceFeed(8, 0.05);

    // The first run takes in a session and is killed: no shut-down step runs.
    QString sessionFile;
    int cars = 0;
    {
        StartedRun first(program);
        ASSERT_TRUE(first.Start());
        EXPECT_FALSE(AskedToContinue(first.kit.dialogs));
        first.kit.FeedInChunks(feed, 200);
        TheSessionDatabase().Session.finishWrites();
        sessionFile = TheSessionDatabase().Session.fileName();
        cars = int(first.kit.model.CompetitorList.size());
    }
    ASSERT_NE(QFileInfo(sessionFile).fileName(), QStringLiteral("corvalo.abs"));
    ASSERT_GT(cars, 0);

    // The next start asks; the user answers Yes and the session comes back.
    {
        StartedRun second(program);
        second.kit.dialogs.answers = {DialogButton::Yes};
        ASSERT_TRUE(second.Start());
        ASSERT_TRUE(AskedToContinue(second.kit.dialogs)) << second.kit.dialogs.questions.join('\n').toStdString();
        EXPECT_TRUE(second.kit.dialogs.questions.first().contains(QFileInfo(sessionFile).fileName()));
        auto* commands = second.kit.main->findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
        ASSERT_TRUE(commands);
        QTRY_VERIFY_WITH_TIMEOUT(!commands->RestoreRunning(), 60000);
        EXPECT_EQ(second.kit.model.CompetitorList.size(), cars);
        EXPECT_EQ(QFileInfo(TheSessionDatabase().Session.fileName()), QFileInfo(sessionFile));
        // This run ends cleanly.
        second.kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
        ASSERT_TRUE(second.kit.Close());
    }

    // After the clean end the next start asks nothing and begins an empty session.
    {
        StartedRun third(program);
        ASSERT_TRUE(third.Start());
        EXPECT_FALSE(AskedToContinue(third.kit.dialogs)) << third.kit.dialogs.questions.join('\n').toStdString();
        EXPECT_TRUE(third.kit.model.CompetitorList.isEmpty());
    }
}

// The lines the killed run had received and logged in its raw feed log but not yet decoded into
// its database are decoded by the restore the next start offers: the session ends as one run that
// decoded every received line leaves it.
TEST(UncleanEnd, TheContinuedSessionHoldsTheLinesTheKilledRunLoggedButNeverStored)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string feed = RaceFeed(8, 0.05);
    const size_t cut = feed.find('\n', feed.size() * 7 / 10) + 1;
    const auto rowCounts = [] {
        TheSessionDatabase().Session.finishWrites();
        std::map<QString, QStringList> rows = TableRowTexts(TheSessionDatabase().Session, {});
        return std::make_pair(rows[QStringLiteral("LineCrossingLog")].size(),
                              rows[QStringLiteral("SessionLog")].size());
    };

    // What a run that decodes every line stores.
    std::pair<qsizetype, qsizetype> whole;
    {
        StartedRun reference(root.filePath(QStringLiteral("reference/bin/corvalo")));
        ASSERT_TRUE(reference.Start());
        reference.kit.FeedInChunks(feed, 200);
        whole = rowCounts();
    }

    // The killed run logs every line it receives; the last 30 % never reach its database.
    const QString program = root.filePath(QStringLiteral("track/bin/corvalo"));
    const QString log = root.filePath(QStringLiteral("track/session.log"));
    {
        StartedRun first(program);
        ASSERT_TRUE(first.Start());
        RawFeedLog& rawLog = TheRawFeedLog();
        ASSERT_TRUE(rawLog.SwitchTo(log));
        ASSERT_TRUE(rawLog.WriteRaw(QByteArrayView(feed.data(), qsizetype(cut))));
        first.kit.FeedInChunks(feed.substr(0, cut), 200);
        TheSessionDatabase().Session.finishWrites();
        ASSERT_TRUE(rawLog.WriteRaw(QByteArrayView(feed.data() + cut, qsizetype(feed.size() - cut))));
        // The mark names the log once a second at the latest.
        QTRY_VERIFY_WITH_TIMEOUT(IniFile(ChangeFileExt(program, QStringLiteral(".running")))
                                         .ReadString(QStringLiteral("Run"), QStringLiteral("RawLog"), QString()) == log,
                                 5000);
        rawLog.Close();
    }

    StartedRun second(program);
    second.kit.dialogs.answers = {DialogButton::Yes};
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(AskedToContinue(second.kit.dialogs));
    auto* commands = second.kit.main->findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_TRUE(commands);
    QTRY_VERIFY_WITH_TIMEOUT(!commands->RestoreRunning(), 60000);
    // The input tick drains what the restore put before the feed.
    InputLoop& loop = second.kit.main->Loop();
    do
        loop.ProcessFeedInput();
    while (loop.DrainStoppedAtSlice());
    EXPECT_EQ(rowCounts(), whole);
}

// The run mark is the program's own plain file. A link at its name (a file of the user's behind
// it) is not written through: the start says so, puts its own mark in the link's place, and the
// clean end removes that mark; the file behind the link keeps its contents.
TEST(UncleanEnd, ARunMarkThatIsALinkIsReplacedAndTheFileBehindItIsKept)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin/corvalo"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
    const QString precious = root.filePath(QStringLiteral("bin/precious.txt"));
    const QString mark = ChangeFileExt(program, QStringLiteral(".running"));
    {
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious contents\n");
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("precious.txt"), mark));

    StartedRun run(program);
    ASSERT_TRUE(run.Start());
    EXPECT_FALSE(AskedToContinue(run.kit.dialogs));
    const QStringList& announced = run.kit.main->Loop().Announcements().lines();
    EXPECT_TRUE(std::any_of(announced.begin(), announced.end(), [](const QString& line) {
        return line.contains(QStringLiteral("is a link, not a plain file"));
    })) << announced.join('\n').toStdString();
    const QFileInfo markInfo(mark);
    EXPECT_FALSE(markInfo.isSymLink());
    EXPECT_TRUE(markInfo.isFile());
    EXPECT_TRUE(IniFile(mark).ReadInt64(QStringLiteral("Run"), QStringLiteral("Pid"), 0) > 0);
    run.kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    ASSERT_TRUE(run.kit.Close());
    EXPECT_FALSE(QFileInfo::exists(mark));
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious contents\n"));
}

// A mark whose raw log names a FIFO: the restore the next start offers does not wait on it. It
// says the log is no plain file and restores the session from its database.
TEST(UncleanEnd, ARawLogThatIsAFifoDoesNotHoldTheRestore)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin/corvalo"));
    QString sessionFile;
    int cars = 0;
    {
        StartedRun first(program);
        ASSERT_TRUE(first.Start());
        first.kit.FeedInChunks(RaceFeed(4, 0.02), 200);
        TheSessionDatabase().Session.finishWrites();
        sessionFile = TheSessionDatabase().Session.fileName();
        cars = int(first.kit.model.CompetitorList.size());
    }
    ASSERT_GT(cars, 0);
    const QString fifo = root.filePath(QStringLiteral("session.log"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The killed run's mark, naming the FIFO as its raw log.
    IniFile mark(ChangeFileExt(program, QStringLiteral(".running")));
    mark.WriteString(QStringLiteral("Run"), QStringLiteral("RawLog"), fifo);
    ASSERT_TRUE(mark.UpdateFile());
    // Whoever opens the FIFO to read it gets its end at once, so that a reader that waits on it is
    // not held for good.
    std::thread writer([&fifo] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        if (fd >= 0)
            ::close(fd);
    });

    StartedRun second(program);
    second.kit.dialogs.answers = {DialogButton::Yes};
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(AskedToContinue(second.kit.dialogs));
    auto* commands = second.kit.main->findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_TRUE(commands);
    QTRY_VERIFY_WITH_TIMEOUT(!commands->RestoreRunning(), 60000);
    EXPECT_EQ(second.kit.model.CompetitorList.size(), cars);
    // The announcement list the user reads (the restore's reports go to it directly).
    const QStringList& announced = second.kit.main->Announcements().Lines();
    EXPECT_TRUE(std::any_of(announced.begin(), announced.end(), [](const QString& line) {
        return line.contains(QStringLiteral("raw log is not read")) && line.contains(QStringLiteral("a FIFO"));
    })) << announced.join('\n').toStdString();
    // The writer waits until someone reads: this test does, without waiting itself.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (reader >= 0)
        ::close(reader);
}

// Each installation keeps its mark beside its own settings file, never in the folder the program
// was started from: a run of another installation that was killed (here in the same process, in
// another program folder) is not offered to this one.
TEST(UncleanEnd, TheMarkLiesBesideTheProgramsSettingsAndAnotherInstallationsKillIsNotOffered)
{
    QTemporaryDir startedFrom;
    ASSERT_TRUE(startedFrom.isValid());
    const QString callerFolder = QDir::currentPath();
    QDir::setCurrent(startedFrom.path());
    QTemporaryDir roots;
    ASSERT_TRUE(roots.isValid());
    const std::string feed = RaceFeed(4, 0.02);
    QStringList asked;
    for (const QString& installation : {QStringLiteral("first"), QStringLiteral("second")}) {
        SCOPED_TRACE(installation.toStdString());
        const QString program = roots.filePath(installation + QStringLiteral("/bin/corvalo"));
        StartedRun run(program);
        ASSERT_TRUE(run.Start());
        asked << run.kit.dialogs.questions;
        // A session database of its own is open when the run is killed.
        run.kit.FeedInChunks(feed, 200);
        EXPECT_TRUE(QFileInfo::exists(roots.filePath(installation + QStringLiteral("/bin/corvalo.running"))));
        EXPECT_TRUE(QDir(startedFrom.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    QDir::setCurrent(callerFolder);
    EXPECT_FALSE(std::any_of(asked.begin(), asked.end(), [](const QString& question) {
        return question.startsWith(kQuestionStart);
    })) << asked.join('\n').toStdString();
}

// The Restore Session dialog opens in the folder of the session databases, not the program's.
TEST(UncleanEnd, TheRestoreSessionDialogOpensInTheDatabasesFolder)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    auto* commands = program.Main().findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_TRUE(commands);
    QString folder;
    commands->hooks.chooseRestoreFile = [&folder](const QString& start) {
        folder = start;
        return QString();
    };
    QApplication::setActiveWindow(&program.Main());
    QTRY_VERIFY(program.Main().isActiveWindow());
    QTest::keyClick(&program.Main(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(QDir(folder), QDir(DatabaseFolder)) << folder.toStdString();
    EXPECT_NE(QDir(folder), QDir(DataFolder));
}
