/*
 * Checks how the program reads its start arguments: whether to connect, to detach, to wait for an
 * earlier instance, or to replay a file. The lists begin with the program path, as the system
 * passes them. The rules differ in which positions count and in whether a whole argument or a part
 * of it has to match, and the cases mark those limits. Replay arguments are tested against real
 * files in a temporary folder.
 */
#include <gtest/gtest.h>

#include "app/core/commandline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Here the whole argument has to equal a switch, so an extra hyphen or digit leaves the connection
// on. The position does not matter.
TEST(CommandLine, OfflineSwitchesEqualAnArgumentWithoutRegardToCase)
{
    struct Case
    {
        QStringList arguments;
        bool wanted;
    };
    const Case cases[] = {
        {{"/bin/corvalo"}, true},
        {{"/bin/corvalo", "-OFFLINE"}, false},
        {{"/bin/corvalo", "sample.log", "-offline"}, false},
        {{"/bin/corvalo", "-PELKAN"}, false},
        {{"/bin/corvalo", "-durmo"}, false},
        {{"-Offline"}, false}, // the program path counts too
        {{"/bin/corvalo", "--offline"}, true},
        {{"/bin/corvalo", "-offline2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(ConnectionWanted(c.arguments), c.wanted);
    }
}

// The word may be part of a longer argument, but it has to be in lower case and in the argument
// straight after the program path.
TEST(CommandLine, DetachCountsOnlyInTheFirstArgumentAsWritten)
{
    EXPECT_TRUE(DetachRequested({"corvalo", "xdetachx"}));
    EXPECT_TRUE(DetachRequested({"corvalo", "detach", "x"}));
    EXPECT_FALSE(DetachRequested({"corvalo", "x", "detach"}));
    EXPECT_FALSE(DetachRequested({"corvalo", "DETACH"}));
    EXPECT_FALSE(DetachRequested({"corvalo"}));
}

// Unlike the offline switches, these words may be part of an argument, as in "-UPDATING", and the
// program path does not count. A program that merely has such a name must not wait.
TEST(CommandLine, InstallingOrUpdatingAnywhereWaitsForTheEarlierInstance)
{
    EXPECT_TRUE(ReplacesRunningInstance({"corvalo", "-UPDATING"}));
    EXPECT_TRUE(ReplacesRunningInstance({"corvalo", "x", "installing"}));
    EXPECT_FALSE(ReplacesRunningInstance({"UPDATING"}));
    EXPECT_FALSE(ReplacesRunningInstance({"corvalo", "update"}));
}

TEST(CommandLine, ReplayFileIsAnExistingLogTextOrZipFileAsFirstArgument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files stay empty, since the name and the kind of entry decide and the content plays no
    // part. One ending is in capitals to show that case does not matter.
    for (const char* name : {"race.log", "race.TXT", "race.zip", "race.bin"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with a fitting ending exists too, so a test for existence alone would wrongly take
    // it for a log.
    QDir().mkpath(dir.filePath("folder.log"));
    EXPECT_EQ(ReplayFileArgument({"corvalo", dir.filePath("race.log")}), dir.filePath("race.log"));
    EXPECT_EQ(ReplayFileArgument({"corvalo", dir.filePath("race.TXT")}), dir.filePath("race.TXT"));
    EXPECT_EQ(ReplayFileArgument({"corvalo", dir.filePath("race.zip"), "-offline"}), dir.filePath("race.zip"));
    EXPECT_TRUE(ReplayFileArgument({"corvalo", dir.filePath("race.bin")}).isEmpty());
    EXPECT_TRUE(ReplayFileArgument({"corvalo", dir.filePath("missing.log")}).isEmpty());
    EXPECT_TRUE(ReplayFileArgument({"corvalo", dir.filePath("folder.log")}).isEmpty());
    // A replay file after another argument is ignored, although the file itself would do.
    EXPECT_TRUE(ReplayFileArgument({"corvalo", "-offline", dir.filePath("race.log")}).isEmpty());
}

TEST(CommandLine, AFirstArgumentThatCannotBeReplayedIsNamedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"race.log", "race.bin"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(dir.filePath("folder.log"));
    // Switches and known words cannot be replayed either, but they are meant for something else
    // and give no message. The three faulty arguments each break one rule: the ending, the
    // existence or being a file.
    const struct
    {
        QString argument;
        QString problem; // empty: nothing to say
    } cases[] = {
        {dir.filePath("race.log"), ""},
        {"-offline", ""},
        {"detach", ""},
        {"-UPDATING", ""},
        {dir.filePath("race.bin"), "only .log, .txt and .zip files can be replayed."},
        {dir.filePath("missing.log"), "there is no such file."},
        {dir.filePath("folder.log"), "it is not a file."},
    };
    for (const auto& c : cases) {
        const QString problem = ReplayArgumentProblem({"corvalo", c.argument});
        if (c.problem.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << c.argument.toStdString() << ": " << problem.toStdString();
        else
            EXPECT_EQ(problem, "Cannot replay \"" + c.argument + "\": " + c.problem);
    }
    // Without a first argument there is nothing to replay and nothing to complain about.
    EXPECT_TRUE(ReplayArgumentProblem({"corvalo"}).isEmpty());
}
