// The input tick while the database thread is behind: the window's turn never waits for the
// commit of the drain before.

#include <gtest/gtest.h>

#include "feed/inputloop.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sqlite.h"
#include "shared/platform/svatimer.h"
#include "support/programdecoding.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace {

// The offset of the first line that starts at or after `fraction` of the feed.
size_t LineStartAt(const std::string& feed, double fraction)
{
    const size_t at = feed.find('\n', size_t(double(feed.size()) * fraction));
    return at == std::string::npos ? feed.size() : at + 1;
}

// The heartbeat lines of a stretch of the feed: a drain of them only writes rows (the session's
// clock), it looks nothing up in the database.
std::string HeartbeatLines(std::string_view text)
{
    std::string lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.substr(at, 2) == "$H")
            lines += text.substr(at, end - at);
        at = end;
    }
    return lines;
}

// Lets the event loop run until the buffer is drained; false when it was not within a minute.
bool DrainedByTheEventLoop(FeedInput& input)
{
    const QDeadlineTimer deadline(60000);
    while (input.Size() > 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return input.Size() <= 4;
}

} // namespace

// Another program holds the session file's write lock, so the database thread cannot store the
// drain that just ran: the next tick leaves the text in the buffer (nothing decoded, nothing lost)
// instead of decoding a slice and then waiting for that commit with the window stopped; once the
// lock is let go the text is decoded without another tick.
TEST(InputTick, GivesWayWhileTheDatabaseStillStoresTheDrainBefore)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    const std::string_view text(feed);
    const size_t first = LineStartAt(feed, 0.10);
    const size_t second = LineStartAt(feed, 0.12);
    const size_t third = LineStartAt(feed, 0.14);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ProgramDecoding program(root.path());
    ASSERT_TRUE(program.Start());
    InputLoop& loop = program.kit.Loop;
    FeedInput& input = program.kit.Input;
    FeedInPieces(program.kit, text.substr(0, first), 16 * 1024);
    SqlDatabase& session = program.Session(); // every write stored
    ASSERT_FALSE(session.commitPending());

    SqlDatabase other;
    other.open(session.fileName());
    other.exec("BEGIN IMMEDIATE");
    loop.SetDrainSlice(std::chrono::milliseconds(0)); // each drain takes what waits
    input.Append(HeartbeatLines(text.substr(first, second - first)));
    loop.Tick().OnTimer(nullptr); // decodes: nothing of the drain before waits
    EXPECT_LE(input.Size(), 4u);
    EXPECT_TRUE(session.commitPending());

    input.Append(HeartbeatLines(text.substr(second, third - second)));
    const size_t waiting = input.Size();
    loop.Tick().OnTimer(nullptr);
    EXPECT_EQ(input.Size(), waiting);
    EXPECT_FALSE(input.IsBusy());

    other.exec("ROLLBACK");
    other.close();
    EXPECT_TRUE(DrainedByTheEventLoop(input));
    EXPECT_FALSE(program.Session().commitPending());
}
