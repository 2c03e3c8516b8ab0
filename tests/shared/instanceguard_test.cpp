/*
 * Runs the single-instance guard in real child processes and checks how a later start behaves
 * beside an earlier one. The child routine reads its settings from environment variables, passes
 * through the guard, serves raise requests and reports each stage as a line on standard output.
 * The fixture starts and stops such children, and the tests wait for those lines to know how far a
 * child has come. Marker files in a temporary directory show whether one child had finished before
 * another got past the guard. The last test needs no child: listener and request meet inside the
 * test process.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "shared/apppaths.h"
#include "shared/platform/instancesemaphore.h"
#include "shared/platform/windowraise.h"
#include "shared/startup.h"
#include "support/childprocess.h"

namespace {

// The flush matters because standard output into a pipe is block buffered, so the waiting parent
// would otherwise not see the line until the child ends.
void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Exit code of a child that the guard ended.
constexpr int kEndedExitCode = 3;

} // namespace

// A program start with "UPDATING": runs the guard, then holds the instance semaphore and answers
// window-raise requests until it reads "quit" (or its input closes).
//   CORVALO_TEST_TITLE   application title (names the semaphore)
//   CORVALO_TEST_STEPS   wait steps of 100 ms
//   CORVALO_TEST_EARLIER file the earlier instance writes when it ends; reported on start
//   CORVALO_TEST_DONE    file this instance writes when it ends
TEST_CHILD_ROUTINE(UpdatingStart)
{
    ApplicationTitle = qEnvironmentVariable("CORVALO_TEST_TITLE");
    InstanceGuardOptions options;
    options.arguments = QStringList{QStringLiteral("corvalo"), QStringLiteral("-updating")};
    options.waitSteps = qEnvironmentVariableIntValue("CORVALO_TEST_STEPS");
    options.step = std::chrono::milliseconds(100);
    // Stands in for the guard's way of ending the process. _Exit runs no destructors or exit
    // handlers, and code 3 lets the parent tell this end from a normal quit, which returns 0.
    options.endProcess = [](int) {
        Say("ended");
        std::_Exit(kEndedExitCode);
    };
    // Printed before the guard is called, so a parent that has read it knows that later lines come
    // from a child that got past the guard.
    Say("waiting");
    SingleInstanceGuard(QStringLiteral("TfrmMain"), options);
    const QString earlier = qEnvironmentVariable("CORVALO_TEST_EARLIER");
    if (!earlier.isEmpty())
        Say(QFile::exists(earlier) ? "started after the earlier instance ended"
                                   : "started beside the earlier instance");

    // Listening starts before "running" is reported, so a test may send a raise request as soon as
    // it has read that line.
    WindowRaiseListener listener;
    listener.Listen([](const QString& windowClass) {
        const QByteArray line = "raise " + windowClass.toUtf8();
        Say(line.constData());
    });
    Say("running");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A count of 0 means the parent closed the pipe and a negative count means the read
        // failed; both end the child just as "quit" does. The notifier is switched off because a
        // closed pipe stays readable and would keep firing.
        if (count <= 0 || QByteArray(buffer, int(count)).contains("quit")) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    QCoreApplication::exec();

    const QString done = qEnvironmentVariable("CORVALO_TEST_DONE");
    if (!done.isEmpty()) {
        // Opening for writing creates an empty file, and its existence is the whole message. This
        // happens before the process ends, so a start that waits for that end finds the file.
        QFile file(done);
        file.open(QIODevice::WriteOnly);
    }
    Say("exiting");
    return 0;
}

namespace {

class InstanceGuardTest : public ::testing::Test
{
protected:
    // With steps of 100 ms, 300 steps allow about 30 seconds of waiting, 20 about 2 seconds and 2
    // about 0.2 seconds. An empty path makes the child skip the matching marker file.
    void Start(QProcess& process, int steps, const QString& earlierDone = {}, const QString& done = {})
    {
        QProcessEnvironment environment;
        environment.insert("CORVALO_TEST_TITLE", title_);
        environment.insert("CORVALO_TEST_STEPS", QString::number(steps));
        environment.insert("CORVALO_TEST_EARLIER", earlierDone);
        environment.insert("CORVALO_TEST_DONE", done);
        StartChildRoutine(process, "UpdatingStart", environment);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Ends a child through its normal path, so it must have passed the guard: exit code 3 would
    // fail the check for 0.
    static void Quit(QProcess& process)
    {
        process.write("quit\n");
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    // The crashed instance's semaphore would stay in the system.
    void TearDown() override { InstanceSemaphore::Remove(title_); }

    // Each test has its own semaphore, so tests running side by side do not meet.
    const QString title_ = "Corvalo guard test " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir dir_;
};

} // namespace

TEST_F(InstanceGuardTest, UpdatingStartWaitsUntilTheEarlierInstanceEnds)
{
    const QString firstDone = dir_.filePath("first-done");
    QProcess first;
    Start(first, 300, {}, firstDone);
    ASSERT_TRUE(WaitForChildLine(first, "running"));

    QProcess second;
    Start(second, 300, firstDone);
    ASSERT_TRUE(WaitForChildLine(second, "waiting"));
    // While the first instance runs, the second does not get past the guard.
    second.waitForReadyRead(500);
    // The "waiting" line has already been read, so a further line within this half second would
    // mean that the guard let the second child through too early.
    EXPECT_FALSE(second.canReadLine()) << second.readAll().toStdString();

    Quit(first);
    // Collects the lines read while waiting, so the full "started ..." text can be compared and
    // shown on failure.
    QStringList seen;
    EXPECT_TRUE(WaitForChildLine(second, "started", &seen));
    EXPECT_TRUE(seen.contains("started after the earlier instance ended")) << seen.join('|').toStdString();
    Quit(second);
}

TEST_F(InstanceGuardTest, CrashedInstanceDoesNotBlockALaterStart)
{
    QProcess first;
    Start(first, 300);
    ASSERT_TRUE(WaitForChildLine(first, "running"));
    // Killing skips the quit path and all destructors, so the first child gets no chance to
    // release anything it holds. The second must still get through within its 20 steps.
    first.kill();
    ASSERT_TRUE(first.waitForFinished());

    QProcess second;
    Start(second, 20);
    QStringList seen;
    EXPECT_TRUE(WaitForChildLine(second, "running", &seen)) << seen.join('|').toStdString();
    Quit(second);
}

TEST_F(InstanceGuardTest, StartThatCannotWaitLongerRaisesTheRunningWindowAndEnds)
{
    QProcess first;
    Start(first, 300);
    ASSERT_TRUE(WaitForChildLine(first, "running"));

    QProcess second;
    // Two steps run out while the first child is still running, which forces the guard to give up
    // instead of waiting for the end.
    Start(second, 2);
    QStringList seen;
    EXPECT_TRUE(WaitForChildLine(second, "ended", &seen));
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), kEndedExitCode);
    EXPECT_FALSE(seen.contains("running"));

    // The class name is the one the child passed to SingleInstanceGuard, so this line shows that
    // the request went from the second process to the first.
    EXPECT_TRUE(WaitForChildLine(first, "raise TfrmMain"));
    Quit(first);
}

TEST(WindowRaise, RequestReachesTheListeningInstance)
{
    const QString title = ApplicationTitle;
    // A fresh title keeps this test apart from other listeners. The variable is shared by the
    // whole test program, so the old value is put back at the end.
    ApplicationTitle = "Corvalo raise test " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_FALSE(BringWindowToFront("TfrmMain")); // nobody listens yet

    QStringList raised;
    WindowRaiseListener listener;
    ASSERT_TRUE(listener.Listen([&](const QString& windowClass) { raised.append(windowClass); }));
    WindowRaiseListener second;
    EXPECT_FALSE(second.Listen([](const QString&) {})); // the running instance keeps its socket

    EXPECT_TRUE(BringWindowToFront("TfrmMain"));
    QElapsedTimer bound;
    bound.start();
    // The listener lives in this thread, so its callback needs the event loop to turn here. The
    // time limit keeps a lost request from hanging the test.
    while (raised.isEmpty() && bound.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(raised, QStringList{"TfrmMain"});
    ApplicationTitle = title;
}
