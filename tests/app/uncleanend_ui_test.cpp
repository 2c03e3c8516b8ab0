// A start after the program ended without a clean shut-down (killed, crashed) offers to continue
// the session it was writing; a start after a clean end asks nothing.

#include <gtest/gtest.h>

#include "app/installedprogram.h"
#include "feed/databasecommands.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>

namespace {

const QString kQuestionStart = QStringLiteral("Corvalo did not shut down cleanly last time.");

bool AskedToContinue(const ScriptedDialogs& dialogs)
{
    for (const QString& question : dialogs.questions)
        if (question.startsWith(kQuestionStart))
            return true;
    return false;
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
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.05;
    const std::string feed = GenerateRaceFeedText(settings);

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
    RaceFeedSettings race;
    race.cars = 4;
    race.hours = 0.02;
    const std::string feed = GenerateRaceFeedText(race);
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
