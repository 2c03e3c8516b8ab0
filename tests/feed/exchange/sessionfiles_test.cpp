/*
 * Checks how a session is saved to a file and loaded back, and what is announced, asked and
 * signalled on the way. The fixture runs the file commands on an input loop with a fixed clock,
 * counts the team car hook and the classesChanged signal, and answers questions with No.
 * Successful saves are loaded into a second, independent loop; unusable files must leave the model
 * as it was. The save that fails halfway runs in a child process, because the file size limit it
 * needs applies to a whole process.
 */
#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "shared/apppaths.h"
#include "support/childprocess.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/programfolders.h"
#include "support/sessionloadwait.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

// The hour has one digit on purpose: announcements show it as "9:05:07", without a leading zero.
QDateTime FixedFilesNow()
{
    return QDateTime(QDate(2024, 5, 26), QTime(9, 5, 7));
}

ModelBuildParams SmallRace(uint64_t seed)
{
    ModelBuildParams params;
    params.cars = 5;
    params.laps = 8;
    params.seed = seed;
    return params;
}

// An input loop over a race model with its session database in a temporary folder, the program's
// folders in another, and the session-file commands with a fixed clock.
class SessionFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(folders_.IsValid());
        files_.Clock = FixedFilesNow;
        // These two counters tell a completed load from a rejected one, which must leave both at
        // zero.
        files_.hooks.setTeamCar = [this] { ++teamCarCalls_; };
        QObject::connect(&files_, &SessionFileCommands::classesChanged, [this] { ++classesChanged_; });
        // Records each question before declining it, so a test can also show that none was asked.
        kit_.Loop.Prompts.question = [this](const QString& caption, const QString& text, PromptButtons) {
            questions_.append(caption + QStringLiteral(" | ") + text);
            return PromptAnswer::No;
        };
    }

    QStringList Announcements() { return kit_.Loop.Announcements().lines(); }
    // Automatic file names are placed beside the session database, so the expected paths start
    // from its folder.
    QString Folder() const { return QFileInfo(kit_.Model.Database->Session.fileName()).absolutePath(); }

    QTemporaryDir root_;
    ScopedProgramFolders folders_{root_.path()};
    InputLoopKit kit_;
    SessionFileCommands files_{kit_.Loop};
    int teamCarCalls_ = 0;
    int classesChanged_ = 0;
    QStringList questions_;
};

} // namespace

TEST_F(SessionFilesTest, AutomaticNameJoinsEventVenueAndRunInTheDatabaseFolder)
{
    struct Case
    {
        const char* event;
        const char* venue;
        const char* run;
        const char* code;
        const char* expected;
    };
    // Empty parts drop out together with their underscore. The code stands in only for a missing
    // run name: "Race 1" with "R1" gives just "Race 1", while an empty run gives "R1". Characters
    // such as "/" and ":" become "_", so "Cup 1/2" and "Heat: 3" give "Cup 1_2_Heat_ 3.bin".
    const Case cases[] = {
        {"", "", "", "", ".bin"},
        {"Spring Cup", "", "Race 1", "R1", "Spring Cup_Race 1.bin"},
        {"Spring Cup", "Lakeside", "", "R1", "Spring Cup_Lakeside_R1.bin"},
        {"Cup 1/2", "", "Heat: 3", "", "Cup 1_2_Heat_ 3.bin"},
    };
    for (const Case& c : cases) {
        kit_.Model.CurrentSession.EventName = QString::fromUtf8(c.event);
        // The middle part comes from the track model's venue, not from the session's track name.
        kit_.Model.TrackModel.Venue = QString::fromUtf8(c.venue);
        kit_.Model.CurrentSession.RunName = QString::fromUtf8(c.run);
        kit_.Model.CurrentSession.SessionCode = QString::fromUtf8(c.code);
        EXPECT_EQ(files_.AutomaticFileName(), Folder() + QLatin1Char('/') + QString::fromUtf8(c.expected))
            << c.expected;
    }
    // A name that no file may carry is not used.
    kit_.Model.CurrentSession.EventName = QString(300, QLatin1Char('x'));
    EXPECT_TRUE(files_.AutomaticFileName().isEmpty());
    EXPECT_FALSE(files_.SaveAutomatic());
    EXPECT_TRUE(Announcements().constFirst().startsWith(QStringLiteral("ERROR: Session NOT Saved ")));
}

TEST_F(SessionFilesTest, SavedSessionLoadsBackIntoAnotherInstance)
{
    BuildRaceModel(kit_.Model, SmallRace(4));
    // Both flags are raised so that the checks below can show a successful save clearing them.
    kit_.Loop.GreenFlagSeen = true;
    kit_.Loop.SessionChanged = true;
    const QString file = root_.filePath(QStringLiteral("saved.bin"));
    ASSERT_TRUE(files_.SaveTo(file));
    ASSERT_EQ(Announcements().size(), 1);
    EXPECT_TRUE(Announcements()[0].startsWith(QStringLiteral("Session Saved ") + file + QStringLiteral(" (")));
    EXPECT_TRUE(Announcements()[0].endsWith(QStringLiteral("s) @ 2024-05-26 9:05:07")))
        << Announcements()[0].toStdString();
    EXPECT_FALSE(kit_.Loop.GreenFlagSeen);
    EXPECT_FALSE(kit_.Loop.SessionChanged);

    // A loop with a model and database of its own, so whatever it holds after the load must have
    // come from the file.
    InputLoopKit other;
    SessionFileCommands otherFiles(other.Loop);
    otherFiles.Clock = FixedFilesNow;
    int teamCar = 0;
    int classes = 0;
    otherFiles.hooks.setTeamCar = [&] { ++teamCar; };
    QObject::connect(&otherFiles, &SessionFileCommands::classesChanged, [&] { ++classes; });
    // The load takes no time on this clock; the user takes ten seconds to answer its question.
    std::chrono::steady_clock::time_point now{};
    // Time stands still except where the question handler moves it, which makes the measured
    // duration exact.
    otherFiles.Ticks = [&] { return now; };
    QStringList asked;
    other.Loop.Prompts.question = [&](const QString&, const QString& text, PromptButtons) {
        asked.append(text);
        // If the wait for the answer were counted, the announcement would say 10.000s instead of
        // the 0.000s expected below.
        now += std::chrono::seconds(10);
        return PromptAnswer::No;
    };
    QStringList captions;
    QObject::connect(&other.Loop, &InputLoop::captionRequested, [&](const QString& text) { captions.append(text); });
    // The open dialog proposes the database's name with ".bin".
    QString proposed;
    // Notes the proposed name but returns the saved file, so the proposal has no influence on what
    // is loaded.
    otherFiles.hooks.chooseLoadFile = [&](const QString& offered) {
        proposed = offered;
        return std::optional<QString>(file);
    };
    // Taken before the load, from the database name as it stands when the dialog would open.
    const QString expectedProposal = ChangeFileExt(other.Model.Database->Session.fileName(), QStringLiteral(".bin"));
    ASSERT_TRUE(WaitForSessionLoad(otherFiles, [&] { return otherFiles.LoadAsked(); }));
    EXPECT_EQ(proposed, expectedProposal);
    EXPECT_EQ(other.Model.CompetitorList.size(), kit_.Model.CompetitorList.size());
    EXPECT_EQ(other.Model.CurrentSession.EventName, kit_.Model.CurrentSession.EventName);
    EXPECT_EQ(asked, QStringList{SaveLineCrossingsQuestion()});
    // value(0) yields an empty string when no caption was requested, so the check fails without
    // reading past the list.
    EXPECT_EQ(captions.value(0), QStringLiteral("Load Session"));
    const QStringList lines = other.Loop.Announcements().lines();
    // The newest line comes first: "Loaded" is at index 0 and the earlier "Loading" at index 1.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("Session Loading ") + file + QStringLiteral(" @ 2024-05-26 9:05:07"));
    // The time the load took, without the time taken to answer.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Session Loaded ") + file + QStringLiteral(" (0.000s) @ ")))
        << lines[0].toStdString();
    EXPECT_EQ(teamCar, 1);
    EXPECT_EQ(classes, 1);
}

TEST_F(SessionFilesTest, DamagedFileIsReportedAndTheModelStays)
{
    BuildRaceModel(kit_.Model, SmallRace(6));
    const qsizetype cars = kit_.Model.CompetitorList.size();
    const QString file = root_.filePath(QStringLiteral("damaged.bin"));
    ASSERT_TRUE(WriteFile(file, QByteArray("this is no session file at all")));
    EXPECT_FALSE(LoadSessionAndWait(files_, file));
    EXPECT_EQ(Announcements().constFirst(), QStringLiteral("ERROR: Session NOT Loaded ") + file + QStringLiteral(" (") +
                                                DamagedSessionFileReason() + QStringLiteral(") @ 2024-05-26 9:05:07"));
    // The file is rejected before it touches the model, so neither the hook nor the signal fires.
    EXPECT_EQ(kit_.Model.CompetitorList.size(), cars);
    EXPECT_EQ(teamCarCalls_, 0);
    EXPECT_EQ(classesChanged_, 0);
}

TEST_F(SessionFilesTest, CapitalExtensionRestoresTheOpenDatabaseInstead)
{
    BuildRaceModel(kit_.Model, SmallRace(2));
    const qsizetype cars = kit_.Model.CompetitorList.size();
    // Not a session file at all: it must not even be read.
    const QString file = root_.filePath(QStringLiteral("session.BIN"));
    ASSERT_TRUE(WriteFile(file, QByteArray("garbage")));
    ASSERT_TRUE(LoadSessionAndWait(files_, file));
    EXPECT_TRUE(Announcements().constFirst().startsWith(QStringLiteral("Session Loaded ") + file));
    // Unlike the load of a ".bin" file, the restore does not ask about saving line crossings.
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(kit_.Model.CompetitorList.size(), cars); // the restore adds to the model it finds
    EXPECT_EQ(classesChanged_, 1);
}

// A save whose file cannot be written whole: the process may write files of at most 4 KiB.
TEST_CHILD_ROUTINE(SaveUnderFileSizeLimit)
{
    QTemporaryDir root;
    ScopedProgramFolders folders(root.path());
    InputLoopKit kit;
    SessionFileCommands files(kit.Loop);
    // 20 cars with 30 laps make 600 car laps against 40 in the small race, so that the saved file
    // outgrows the limit.
    ModelBuildParams params = SmallRace(8);
    params.cars = 20;
    params.laps = 30;
    BuildRaceModel(kit.Model, params);
    kit.Loop.GreenFlagSeen = true;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveTo can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Set after the model is built, because it holds for every regular file the process writes
    // from then on. The hard limit is lowered as well, and an ordinary process cannot raise that
    // again.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = files.SaveTo(qEnvironmentVariable("CORVALO_TEST_SESSION_FILE"));
    // The parent reads the result from this output. The pipe is not a regular file, so the size
    // limit does not affect it.
    std::printf("saved=%d green=%d\n%s\n", saved ? 1 : 0, kit.Loop.GreenFlagSeen ? 1 : 0,
                kit.Loop.Announcements().lines().value(0).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

TEST(SessionFileSave, FailedCompressionKeepsTheOldFileAndSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("race.bin"));
    const QByteArray old("the previous session file");
    ASSERT_TRUE(WriteFile(file, old));

    QProcess child;
    QProcessEnvironment environment;
    // Tells the child to save over the file that already holds the old content.
    environment.insert(QStringLiteral("CORVALO_TEST_SESSION_FILE"), file);
    StartChildRoutine(child, QStringLiteral("SaveUnderFileSizeLimit"), environment);
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // green=1 shows that a failed save keeps the flag which a successful one clears.
    EXPECT_TRUE(output.contains(QStringLiteral("saved=0 green=1"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("COMPRESS ERROR: Session NOT Saved ") + file + QStringLiteral(" (")))
        << output.toStdString();
    EXPECT_EQ(ReadAll(file), old);
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("race.bin")});
}
