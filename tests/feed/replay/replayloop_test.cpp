#include <gtest/gtest.h>

#include "feed/databasecommands.h"
#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "feed/replay/replayloop.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/replaystatrun.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "support/completedlapline.h"
#include "support/feedlog.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/programdecoding.h"
#include "support/restorewait.h"
#include "support/sessiondbsupport.h"
#include "support/zipwriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lets the event loop run for `milliseconds`.
void Wait(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A heartbeat of the session `code` at `elapsed` seconds, with its time of day, in the feed's form.
std::string Heartbeat(int elapsedSeconds, const std::string& status = "G", const std::string& code = "R1")
{
    const int64_t time = FeedSession::StartUnixSeconds + elapsedSeconds;
    return FeedLine("$H|0|1|" + code + "|" + status + "|" + FeedHex(time) + "|" +
                    FeedHex(int64_t(elapsedSeconds) * 1000) + "|FFFF");
}

class ReplayLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.Loop.Prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        kit.Loop.Prompts.input = [this](const QString& caption, const QString&, const QString& value) {
            inputs.append(caption + QStringLiteral(": ") + value);
            std::optional<QString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        };
        replay.hooks.relayLines = [this](QByteArrayView lines) { relayed += lines.toByteArray(); };
        QObject::connect(&replay, &ReplayLoop::runEnded, [this] { ++runsEnded; });
    }

    QString WriteLog(const std::string& text, const QString& name = QStringLiteral("race.log"))
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text.data(), qint64(text.size()));
        return path;
    }

    // Plays until the run ends. The bound only keeps a replay that never ends from hanging the
    // test run: a sanitizer build on a busy machine plays the longest of these files in seconds.
    void PlayToPause()
    {
        const int before = runsEnded;
        replay.Play();
        const QDeadlineTimer deadline(std::chrono::minutes(3));
        while (runsEnded == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GT(runsEnded, before) << "the replay did not end";
    }

    TSessionInfo& session() { return kit.Feed.Model.CurrentSession; }

    QTemporaryDir folder;
    InputLoopKit kit;
    ReplayLoop replay{kit.Loop};
    QStringList messages;
    QStringList inputs;
    std::deque<std::optional<QString>> answers;
    QByteArray relayed;
    int runsEnded = 0;
};

} // namespace

TEST_F(ReplayLoopTest, AnEmptyFileEndsAtOnceAndSaysHowLongTheReplayTook)
{
    ASSERT_EQ(replay.LoadFile(WriteLog("")), ReplayLoop::LoadResult::Loaded);
    EXPECT_TRUE(replay.IsLoaded());
    PlayToPause();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay took: "))) << messages[0].toStdString();
    EXPECT_FALSE(replay.IsLoaded());
    EXPECT_EQ(replay.PlayCaption(), QStringLiteral("Play"));
}

TEST_F(ReplayLoopTest, AnUnreadableFileIsReportedByName)
{
    const QString missing = folder.filePath(QStringLiteral("missing.log"));
    EXPECT_EQ(replay.LoadFile(missing), ReplayLoop::LoadResult::OpenFailed);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to open file:") + missing});
    EXPECT_FALSE(replay.IsLoaded());
}

TEST_F(ReplayLoopTest, PlayingFeedsTheSampleThroughTheDrainAndTheRelayAsTheHeadlessReplayDoes)
{
    const std::string sample = ReadFileBytes(std::string(CORVALO_TEST_DATA) + "/../../samples/cota-sample.log");
    ASSERT_FALSE(sample.empty());
    replay.SetDatabaseDisabled(true);
    replay.SetPlaybackSpeed(99);
    ASSERT_EQ(replay.LoadFile(WriteLog(sample)), ReplayLoop::LoadResult::Loaded);
    PlayToPause();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(relayed, QByteArray::fromStdString(sample));

    ReplayOptions options;
    options.databaseLogging = false;
    const ReplayRun headless = ReplayFeedText(sample, options);
    EXPECT_GT(kit.Feed.Model.CompetitorList.size(), 70);
    EXPECT_EQ(RunningOrderCsv(RunningOrderRows(kit.Feed.Model)), RunningOrderCsv(headless.order));
}

TEST_F(ReplayLoopTest, AWebSocketLineGoesToTheClientAndIsStillRelayed)
{
    QByteArrayList webSocketLines;
    replay.hooks.webSocketLine = [&](QByteArrayView line) { webSocketLines.append(line.toByteArray()); };
    const std::string json = "12:00:01 {\"command\":\"$H\",\"time\":1}";
    const std::string log = Heartbeat(0) + json + "\r\n" + Heartbeat(1);
    for (const double speed : {99.0, 30.0}) {
        SCOPED_TRACE(speed);
        webSocketLines.clear();
        relayed.clear();
        const int before = kit.Feed.Rig.ProcessedCount;
        replay.SetPlaybackSpeed(speed);
        ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
        PlayToPause();
        EXPECT_EQ(webSocketLines, QByteArrayList{QByteArray::fromStdString(json)});
        EXPECT_EQ(relayed, QByteArray::fromStdString(log));
        // Only the two heartbeats reached the decoder.
        EXPECT_EQ(kit.Feed.Rig.ProcessedCount - before, 2);
    }
}

TEST_F(ReplayLoopTest, TwoStopPointsReachedByOneLineAreBothShownAndTheReplayPauses)
{
    std::string log;
    for (int second = 0; second <= 20; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(30);
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    replay.SetStopPoint(QStringLiteral("0:00:10"));
    replay.SetStopPoint(QStringLiteral("TOD=16:00:10"));
    PlayToPause();

    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at 00:00:10. "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Replay paused at 16:00:10. "))) << messages[1].toStdString();
    EXPECT_TRUE(replay.IsLoaded());
    EXPECT_EQ(replay.PlayCaption(), QStringLiteral("Play"));
    EXPECT_EQ(replay.StopPoints(), ReplayStopPoints{});
    size_t played = 0;
    for (int second = 0; second <= 10; ++second)
        played += Heartbeat(second).size();
    EXPECT_EQ(replay.Position(), qint64(played));
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 10);

    // Playing again goes on from the next line to the end.
    messages.clear();
    PlayToPause();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay took: ")));
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 20);
    EXPECT_FALSE(replay.IsLoaded());
}

TEST_F(ReplayLoopTest, SlowSpeedsPaceOnHeartbeats)
{
    std::string log;
    for (int second = 0; second <= 3; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(10); // 100 ms a heartbeat
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    QElapsedTimer clock;
    clock.start();
    PlayToPause();
    EXPECT_GE(clock.elapsed(), 300); // four heartbeats: at least three full waits
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 3);
}

TEST_F(ReplayLoopTest, TheEventLoopRunsWhileTheReplayPlays)
{
    std::string log;
    for (int second = 0; second <= 1000; ++second)
        log += Heartbeat(second);
    for (const double speed : {30.0, 20.0}) {
        SCOPED_TRACE(speed);
        replay.SetPlaybackSpeed(speed);
        ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
        bool ranWhilePlaying = false;
        QTimer::singleShot(0, [&] { ranWhilePlaying = replay.IsPlaying() && replay.Position() < qint64(log.size()); });
        PlayToPause();
        EXPECT_TRUE(ranWhilePlaying);
    }
}

TEST_F(ReplayLoopTest, AFastReplayGivesTheEventLoopItsTurnAfterEachDrainSlice)
{
    // Several batches of lines; every look at the replay's clock takes 30 ms, so a batch uses up a
    // 50 ms drain slice long before the 5 s after which a fast replay lets the windows catch up.
    // Once the event loop had its turn the user pauses: what follows would only decode the rest.
    std::string log;
    for (int second = 0; second <= 30000; ++second)
        log += Heartbeat(second);
    kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    replay.Clock = [&now] { return now += std::chrono::milliseconds(30); };
    for (const double speed : {50.0, 99.0, 100.0}) {
        SCOPED_TRACE(speed);
        replay.SetPlaybackSpeed(speed);
        ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
        // Posted from the first batch handed on: it runs at the next turn of the event loop.
        bool posted = false;
        bool ranWhilePlaying = false;
        replay.hooks.relayLines = [&](QByteArrayView) {
            if (std::exchange(posted, true))
                return;
            QTimer::singleShot(0, [&] {
                ranWhilePlaying = replay.IsPlaying() && replay.Position() < qint64(log.size());
                replay.Pause();
            });
        };
        PlayToPause();
        EXPECT_TRUE(posted);
        EXPECT_TRUE(ranWhilePlaying);
    }
}

TEST_F(ReplayLoopTest, AFastReplayDecodesItsBatchesInDrainSlicesWithTheEventLoopBetween)
{
    // Every look at the input loop's clock takes 30 ms: a 50 ms drain slice decodes a line or two
    // of a batch of thousands.
    std::string log;
    for (int second = 0; second <= 3000; ++second)
        log += Heartbeat(second);
    kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    kit.Loop.SliceClock = [&now] { return now += std::chrono::milliseconds(30); };
    for (const double speed : {50.0, 100.0}) {
        SCOPED_TRACE(speed);
        replay.SetPlaybackSpeed(speed);
        ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
        // Posted when the first batch is handed on: it runs at the next turn of the event loop.
        bool posted = false;
        bool ranWithLinesWaiting = false;
        replay.hooks.relayLines = [&](QByteArrayView) {
            if (std::exchange(posted, true))
                return;
            QTimer::singleShot(0, [&] { ranWithLinesWaiting = replay.IsPlaying() && kit.Input.Size() > 4; });
        };
        PlayToPause();
        EXPECT_TRUE(ranWithLinesWaiting);
        // The run ends once every line is decoded.
        EXPECT_EQ(kit.Input.Size(), 0u);
        EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 3000);
    }
}

TEST_F(ReplayLoopTest, ALoadedFileDropsTheLiveConnectionAndKeepsTheInputThreadSuspended)
{
    RawFeedLog rawLog;
    InputThread thread(rawLog, [](QByteArrayView) {});
    int dropped = 0;
    replay.hooks.inputThread = [&] { return &thread; };
    replay.hooks.dropLiveConnection = [&] { ++dropped; };
    std::string log;
    for (int second = 0; second <= 1000; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(30);
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(thread.SuspendCount(), 1);

    int whilePlaying = -1;
    QTimer::singleShot(0, [&] { whilePlaying = thread.SuspendCount(); });
    PlayToPause();
    EXPECT_EQ(whilePlaying, 2); // once more for the run
    EXPECT_EQ(thread.SuspendCount(), 1);

    // Loading again does not count a second time; closing does not resume.
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    EXPECT_EQ(thread.SuspendCount(), 1);
    replay.CloseFile();
    EXPECT_EQ(thread.SuspendCount(), 1);
}

TEST_F(ReplayLoopTest, UnderUseProcessInputThreadTheWorkerDecodesTheLines)
{
    kit.Options.setChecked(ProgramOption::UseThread, true);
    std::string log;
    for (int second = 0; second <= 20; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(99);
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    PlayToPause();
    EXPECT_TRUE(kit.Loop.WorkerActive());
    const QDeadlineTimer deadline(10000);
    while (kit.Input.Size() > 0 && !deadline.hasExpired())
        Wait(10);
    {
        const std::lock_guard<std::mutex> lock(kit.Input.InputLock);
        EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 20);
    }
    kit.Loop.StopWorker();
}

TEST_F(ReplayLoopTest, PausingEndsTheRunAndPlayingGoesOnFromTheSameLine)
{
    std::string log;
    for (int second = 0; second <= 50; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(5); // 200 ms a heartbeat
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    replay.TogglePlay();
    EXPECT_EQ(replay.PlayCaption(), QStringLiteral("&Pause"));
    Wait(450);
    replay.TogglePlay();
    EXPECT_EQ(runsEnded, 1);
    EXPECT_EQ(replay.PlayCaption(), QStringLiteral("Play"));
    const qint64 position = replay.Position();
    EXPECT_GT(position, 0);
    EXPECT_LT(position, qint64(log.size()));
    Wait(300);
    EXPECT_EQ(replay.Position(), position);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReplayLoopTest, AReadErrorEndsTheRunCleanly)
{
    std::vector<bool> held;
    QStringList captions;
    QObject::connect(&replay, &ReplayLoop::mapDisplayTimerHeld, [&](bool on) { held.push_back(on); });
    QObject::connect(&replay, &ReplayLoop::captionRequested, [&](const QString& text) { captions.append(text); });
    replay.SetPlaybackSpeed(50);
    // Reading a process's memory from its start fails with an I/O error.
    ASSERT_EQ(replay.LoadFile(QStringLiteral("/proc/self/mem")), ReplayLoop::LoadResult::Loaded);
    PlayToPause();
    EXPECT_EQ(replay.PlayCaption(), QStringLiteral("Play"));
    ASSERT_EQ(held.size(), 2u); // stopped above speed 30, running again at the end
    EXPECT_TRUE(held[0]);
    EXPECT_FALSE(held[1]);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Unable to read file:/proc/self/mem")))
        << messages[0].toStdString();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last(), QStringLiteral("Error in Replay"));

    // A jump on the same path clears JumpInProgress as well.
    messages.clear();
    replay.JumpTo(QStringLiteral("0:10:00"));
    EXPECT_FALSE(kit.Feed.Model.JumpInProgress);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Unable to read file:")));
}

TEST_F(ReplayLoopTest, AZipArchiveReplaysItsLog)
{
    // The archive is written by the archive test's helper rules: a text file first, the log after.
    const QString zip = folder.filePath(QStringLiteral("race.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"notes.txt", "notes"}, {"race.log", Heartbeat(5)}}));
    ASSERT_EQ(replay.LoadFile(zip), ReplayLoop::LoadResult::Loaded);
    EXPECT_EQ(replay.FileName(), folder.filePath(QStringLiteral("race.log")));
    EXPECT_EQ(replay.ReplayFolder, folder.path());
    PlayToPause();
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 5);

    ASSERT_TRUE(WriteZip(zip, {{"notes.md", "notes"}}));
    EXPECT_EQ(replay.LoadFile(zip), ReplayLoop::LoadResult::NoReplayEntry);
}

TEST_F(ReplayLoopTest, DisableDbFollowsTheItemAndLoggingIsSetAgainOnClose)
{
    ASSERT_EQ(replay.LoadFile(WriteLog(Heartbeat(0))), ReplayLoop::LoadResult::Loaded);
    replay.SetDatabaseDisabled(true);
    EXPECT_FALSE(kit.Feed.Model.DatabaseLoggingEnabled);
    replay.CloseFile();
    EXPECT_TRUE(kit.Feed.Model.DatabaseLoggingEnabled);
    EXPECT_TRUE(replay.DatabaseDisabled()); // the item stays checked for the next file
    ASSERT_EQ(replay.LoadFile(WriteLog(Heartbeat(0) + Heartbeat(1))), ReplayLoop::LoadResult::Loaded);
    replay.SetStopPoint(QStringLiteral("0:00:00"));
    PlayToPause();
    EXPECT_FALSE(kit.Feed.Model.DatabaseLoggingEnabled); // Play follows the item
}

TEST_F(ReplayLoopTest, SpeedAnswersThatAreNoNumberChangeNothing)
{
    int speedsSet = 0;
    QObject::connect(&replay, &ReplayLoop::playbackSpeedChanged, [&] { ++speedsSet; });
    answers = {QStringLiteral("40"), QStringLiteral("fast"), std::nullopt, QStringLiteral("0"), QStringLiteral("-3")};
    replay.AskPlaybackSpeed();
    EXPECT_EQ(replay.PlaybackSpeed(), 40);
    replay.AskPlaybackSpeed();
    replay.AskPlaybackSpeed();
    EXPECT_EQ(replay.PlaybackSpeed(), 40);
    replay.AskPlaybackSpeed();
    EXPECT_EQ(replay.PlaybackSpeed(), 1);
    replay.AskPlaybackSpeed();
    EXPECT_EQ(replay.PlaybackSpeed(), 1);
    EXPECT_EQ(speedsSet, 3);
    EXPECT_EQ(inputs.first(), QStringLiteral("Playback Speed: 1"));
}

TEST_F(ReplayLoopTest, PlayUntilOffersTheStopPointAndCancelChangesNothing)
{
    answers = {QStringLiteral("TOD=16:00:10"), std::nullopt, QStringLiteral("y")};
    replay.AskStopPoint();
    EXPECT_EQ(replay.StopPoints().StopTimeOfDay, 16 * 3600 + 10);
    replay.AskStopPoint();
    EXPECT_EQ(replay.StopPoints().StopTimeOfDay, 16 * 3600 + 10);
    EXPECT_EQ(inputs.last(), QStringLiteral("Set Replay Stop Point: TOD=16:00:10"));
    replay.AskStopPoint();
    EXPECT_EQ(replay.StopPoints().StopLap, -1);
    EXPECT_TRUE(replay.StopPoints().StopFlag.isEmpty());
}

// --- Jump To ---------------------------------------------------------------------------------------

class ReplayJumpTest : public ReplayLoopTest
{
protected:
    // Loads the log and plays it up to the elapsed time `stopAt`.
    void PlayUpTo(const std::string& log, const QString& stopAt)
    {
        replay.SetPlaybackSpeed(30);
        ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
        replay.SetStopPoint(stopAt);
        PlayToPause();
        ASSERT_EQ(messages.size(), 1);
        messages.clear();
    }
    std::string NextLine()
    {
        messages.clear();
        const qint64 at = replay.Position();
        return at < qint64(text.size()) ? text.substr(size_t(at), text.find('\n', size_t(at)) + 1 - size_t(at))
                                        : std::string();
    }

    std::string text;
};

struct TimeTargetCase
{
    const char* target;
    const char* reached;
};

class ReplayTimeJumpTest : public ReplayJumpTest, public ::testing::WithParamInterface<TimeTargetCase>
{
};

TEST_P(ReplayTimeJumpTest, ATimeTargetEarlierThanThePositionIsJudgedOnTimesReadAfterTheJump)
{
    // The line after the position sets no time: a target judged on the time of before the jump
    // would stop there, one line early.
    const std::string entry = FeedLine("$E|0|0|R1|7|0|Team|0|8|GT");
    for (int second = 0; second <= 10; ++second)
        text += Heartbeat(second);
    text += entry;
    for (int second = 11; second <= 20; ++second)
        text += Heartbeat(second);
    PlayUpTo(text, QStringLiteral("0:00:10"));
    ASSERT_EQ(NextLine(), entry);
    replay.JumpTo(QString::fromLatin1(GetParam().target));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromLatin1(GetParam().reached))) << messages[0].toStdString();
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 11);
    EXPECT_EQ(session().TimeOfDayMs, int64_t(16 * 3600 + 11) * 1000);
    EXPECT_EQ(NextLine(), Heartbeat(12));
    EXPECT_FALSE(kit.Feed.Model.JumpInProgress);
    // The views show another moment: every window rebuilds at the next display tick.
    EXPECT_TRUE(kit.Feed.Model.Changes.hasSession(SessionChangeViewReplaced));
}

INSTANTIATE_TEST_SUITE_P(ElapsedAndTimeOfDay, ReplayTimeJumpTest,
                         ::testing::Values(TimeTargetCase{"0:00:05", "Replay paused at 00:00:05. "},
                                           TimeTargetCase{"TOD=16:00:05", "Replay paused at 16:00:05. "}));

TEST_F(ReplayJumpTest, ALapTargetNeverMetRunsToTheEndOfTheFile)
{
    for (int second = 0; second <= 20; ++second)
        text += Heartbeat(second);
    PlayUpTo(text, QStringLiteral("0:00:02"));
    replay.JumpTo(QStringLiteral("12"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Jump To Point not found. "))) << messages[0].toStdString();
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 20);
    EXPECT_TRUE(replay.IsLoaded()); // the file stays open at its end

    // Jumping again at the end of the file finds nothing at once.
    replay.JumpTo(QStringLiteral("0:00:01"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Jump To Point not found. ")));
}

TEST_F(ReplayJumpTest, AFlagTargetIsNotMetByTheFlagBeforeTheJump)
{
    // During a jump an entry message is skipped with result 0, so the stop checks run after it.
    const std::string entry = FeedLine("$E|0|0|R1|7|0|Team|0|8|GT");
    text = Heartbeat(0, "Y") + Heartbeat(1, "Y") + entry + Heartbeat(2, "Y") + Heartbeat(3, "G");
    PlayUpTo(text, QStringLiteral("0:00:01"));
    ASSERT_EQ(session().TrackStatus, QStringLiteral("Y"));
    replay.JumpTo(QStringLiteral("Y"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at Flag=Y. "))) << messages[0].toStdString();
    EXPECT_EQ(NextLine(), Heartbeat(3, "G"));
}

TEST_F(ReplayJumpTest, ALongFlagTextIsMatchedWhole)
{
    text = Heartbeat(0) + Heartbeat(1) + Heartbeat(2, "G") + Heartbeat(3, "green") + Heartbeat(4);
    PlayUpTo(text, QStringLiteral("0:00:01"));
    replay.JumpTo(QStringLiteral("GREEN"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at Flag=GREEN. "))) << messages[0].toStdString();
    EXPECT_EQ(NextLine(), Heartbeat(4));
}

// The cars' completed laps are skipped, but where each car stands at the point reached is kept: a
// car whose last lap lies before the point (parked in the garage) shows that lap, its rank and
// status, as does a car whose next lap comes only after the point, until then.
TEST_F(ReplayJumpTest, EveryCarShowsTheStandingTheRecordingGivesItAtThePointReached)
{
    const auto lap = [](const std::string& number, int laps, int rank) {
        return FeedLine(CompletedLapLine(number, laps).Set(3, "R1").SetHex(4, rank).SetHex(17, rank).Text());
    };
    text = FeedLine("$E|0|0|R1|7|0|Team 7|0|8|GT") + FeedLine("$E|0|0|R1|8|0|Team 8|0|8|GT") + Heartbeat(0) +
           lap("7", 3, 1) + lap("8", 2, 2) + Heartbeat(1);
    // Many laps of one car in the skipped part: its last is the one that counts.
    for (int laps = 4; laps <= 200; ++laps)
        text += lap("7", laps, 1);
    text += Heartbeat(2) + Heartbeat(3) + Heartbeat(4) + Heartbeat(5) + lap("7", 201, 1) + Heartbeat(6);
    ASSERT_EQ(replay.LoadFile(WriteLog(text)), ReplayLoop::LoadResult::Loaded);
    replay.JumpTo(QStringLiteral("0:00:04"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at 00:00:04. "))) << messages[0].toStdString();
    EXPECT_EQ(NextLine(), Heartbeat(5));
    const RaceModel& model = kit.Feed.Model;
    ASSERT_EQ(model.CompetitorList.size(), 2);
    struct Standing
    {
        QString number;
        int32_t laps;
        int32_t position;
    };
    for (const Standing& want : {Standing{QStringLiteral("7"), 200, 1}, Standing{QStringLiteral("8"), 2, 2}}) {
        const auto car = std::find_if(model.CompetitorList.begin(), model.CompetitorList.end(),
                                      [&](const TCompetitorInfo& c) { return c.Number == want.number; });
        ASSERT_NE(car, model.CompetitorList.end());
        EXPECT_EQ(car->Laps, want.laps) << want.number.toStdString();
        EXPECT_EQ(car->Position, want.position) << want.number.toStdString();
        EXPECT_EQ(car->Status, QStringLiteral("Active")) << want.number.toStdString();
    }
    EXPECT_FALSE(model.JumpInProgress);
}

TEST_F(ReplayJumpTest, AnEmptyAnswerDoesNothing)
{
    for (int second = 0; second <= 3; ++second)
        text += Heartbeat(second);
    PlayUpTo(text, QStringLiteral("0:00:01"));
    const qint64 position = replay.Position();
    answers = {QString(), std::nullopt};
    replay.AskJumpTo();
    replay.AskJumpTo();
    EXPECT_EQ(replay.Position(), position);
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// A recording of its own: the run's information and ten seconds of heartbeats, with one car's
// entry after the fifth second.
std::string Recording(int run, const std::string& code, const std::string& car)
{
    std::string text = FeedLine("$R||" + FeedHex(run) + "|" + code + "|Event|EV|Run " + code + "|R|" +
                                FeedHex(FeedSession::StartUnixSeconds));
    for (int second = 0; second <= 10; ++second) {
        text += Heartbeat(second, "G", code);
        if (second == 5)
            text += FeedLine("$E|0|0|" + code + "|" + car + "|0|Team " + car + "|0|8|GT");
    }
    return text;
}

struct OtherRecordingCase
{
    const char* what;
    int otherRun;        // the second recording's run id
    bool ignorePrompt;   // "Ignore New Session Prompt"
    PromptAnswer answer; // the answer to "New Session" (Cancel: the box closed)
    bool asked;
    bool cleared;
};

class ReplayOtherRecordingTest : public ReplayJumpTest, public ::testing::WithParamInterface<OtherRecordingCase>
{
};

} // namespace

// Load File of another recording while a session is shown, then Jump To past the other run's "$R":
// its session starts as the feed's own new-session rule has it (asked unless the prompt is
// ignored), whatever run it names (the same run or run 95 too: a recording loaded over the session
// shown is a session of its own), so none of the first session's cars stay among the other's;
// Close File keeps that.
// Kept by the user, the first session keeps its names and the jump ends at the other run.
TEST_P(ReplayOtherRecordingTest, AJumpIntoAnotherRecordingStartsItsSessionAsTheFeedRuleDoes)
{
    const OtherRecordingCase& c = GetParam();
    QStringList questions;
    kit.Loop.Prompts.question = [&](const QString&, const QString& text, PromptButtons) {
        questions << text;
        return c.answer;
    };
    kit.Loop.Options().setChecked(ProgramOption::IgnoreNewSessionPrompt, c.ignorePrompt);
    PlayUpTo(Recording(7, "OLD", "11"), QStringLiteral("0:00:10"));
    ASSERT_EQ(session().RunId, 7);
    ASSERT_EQ(kit.Feed.Model.CompetitorList.size(), 1);

    ASSERT_EQ(replay.LoadFile(WriteLog(Recording(c.otherRun, "NEW", "22"), QStringLiteral("other.log"))),
              ReplayLoop::LoadResult::Loaded);
    replay.JumpTo(QStringLiteral("0:00:05"));
    if (c.asked && !c.cleared) {
        // The user kept the first session: the jump ends at the other run's message.
        EXPECT_EQ(messages, QStringList{}) << c.what;
        EXPECT_EQ(session().SessionCode, QStringLiteral("OLD")) << c.what;
        EXPECT_EQ(session().RunName, QStringLiteral("Run OLD")) << c.what;
    } else {
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at 00:00:05. "))) << messages[0].toStdString();
    }
    EXPECT_FALSE(replay.IsPlaying()) << c.what;
    EXPECT_EQ(questions,
              c.asked ? QStringList{QStringLiteral("New Session Starting (NEW), okay to clear previous session (OLD)?")}
                      : QStringList{})
        << c.what;
    EXPECT_EQ(kit.Feed.Model.CompetitorList.size(), c.cleared ? 0 : 1) << c.what;

    // The other recording's cars come in the first session's place, or beside its cars when the
    // user kept it; nothing changes at Close File.
    replay.SetStopPoint(QStringLiteral("0:00:10"));
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(PlayToPause());
    replay.CloseFile();
    QStringList cars;
    for (const auto& car : kit.Feed.Model.CompetitorList)
        cars << car.Number;
    const QStringList kept = {QStringLiteral("11"), QStringLiteral("22")};
    EXPECT_EQ(cars, c.cleared ? QStringList{QStringLiteral("22")} : kept) << c.what;
    EXPECT_EQ(session().SessionCode, QStringLiteral("NEW")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayOtherRecordingTest,
    ::testing::Values(OtherRecordingCase{"another run, Yes", 8, false, PromptAnswer::Yes, true, true},
                      OtherRecordingCase{"another run, No", 8, false, PromptAnswer::No, true, false},
                      OtherRecordingCase{"another run, box closed", 8, false, PromptAnswer::Cancel, true, false},
                      OtherRecordingCase{"another run, prompt ignored", 8, true, PromptAnswer::No, false, true},
                      OtherRecordingCase{"the same run", 7, false, PromptAnswer::Yes, true, true},
                      OtherRecordingCase{"run 95", 95, false, PromptAnswer::Yes, true, true}));

// Recordings: a recording replayed over the session the program holds, the same recording again or after a
// restored session: the recording's run message begins a session of its own (the new-session
// question), whose database holds what replaystat writes for one pass of the recording, and no
// row of it goes into the session held before.

namespace {

bool WriteRecording(const QString& file, const std::string& text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Plays the loaded file to its end at full speed, every line decoded. False when that did not
// happen within five minutes, a bound that only keeps a broken replay from hanging the test run.
bool PlayRecordingToTheEnd(ReplayLoop& replay, InputLoop& loop)
{
    if (!replay.IsLoaded())
        return false;
    replay.SetPlaybackSpeed(99);
    replay.Play();
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (replay.IsLoaded() || replay.IsPlaying() || loop.Input().Size() > 4) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    loop.CommitDrainTransaction();
    return true;
}

std::map<QString, QStringList> RowsOfDatabaseFile(const QString& file)
{
    SqlDatabase db;
    db.open(file);
    return TableRowTexts(db, ColumnsNotFromTheFeed());
}

} // namespace

// The generated race played to its end, then (after a Restore Session of another session's
// database, in one case) the same recording loaded again and played, or jumped into and played:
// the question is asked, and after Yes the open database holds the race once, as replaystat writes
// it for one pass (after the jump: no crossing twice), in a file of its own; the restored database
// is as it was, and the model holds the race's cars alone.
TEST(RecordingSessions, ARecordingOverTheSessionHeldStoresItsRowsOnceInADatabaseOfItsOwn)
{
    struct Case
    {
        const char* what;
        bool restoreFirst;
        const char* jumpTo; // nullptr: played from its start
    };
    const Case cases[] = {
        {"the same recording again", false, nullptr},
        {"the same recording jumped into again", false, "0:06:00"},
        {"the same recording over a restored session", true, nullptr},
    };
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const std::string race = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    const QString raceFile = data.filePath(QStringLiteral("race.log"));
    ASSERT_TRUE(WriteRecording(raceFile, race));
    const auto once = ReplaystatTableRows(race, data.filePath(QStringLiteral("replaystat.abs")));
    RaceFeedSettings otherSettings = ShortRaceWithStopsAndYellows();
    otherSettings.session = "QUAL";
    otherSettings.cars = 8;
    otherSettings.seed = 7;
    const std::string other = GenerateRaceFeedText(otherSettings);
    QStringList raceCars;
    for (const QByteArray& line : QByteArray::fromStdString(race).split('\n'))
        if (line.startsWith("$E"))
            raceCars << QString::fromLatin1(line.split('\xA6').value(4));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ProgramDecoding program(root.path());
        ASSERT_TRUE(program.Start());
        InputLoop& loop = program.kit.Loop;
        ReplayLoop replay(loop);
        ASSERT_EQ(replay.LoadFile(raceFile), ReplayLoop::LoadResult::Loaded);
        ASSERT_TRUE(PlayRecordingToTheEnd(replay, loop));
        const QString firstFile = program.Session().fileName();
        ASSERT_EQ(QFileInfo(firstFile).fileName(), QStringLiteral("Synthetic Endurance_RACE.abs"));

        QString restored;
        std::map<QString, QStringList> restoredRows;
        QString heldCode = QStringLiteral("RACE");
        DatabaseCommands commands(loop);
        if (c.restoreFirst) {
            restored = DatabaseFolder + QStringLiteral("Synthetic Endurance_QUAL.abs");
            ReplaystatTableRows(other, restored);
            ASSERT_TRUE(WaitForRestore(commands, commands.RestoreSession(restored)));
            heldCode = program.kit.Model.CurrentSession.SessionCode;
            ASSERT_EQ(heldCode, QStringLiteral("QUAL"));
            restoredRows = RowsOfDatabaseFile(restored);
        }

        program.kit.Questions.clear();
        program.kit.Answers = {PromptAnswer::Yes};
        ASSERT_EQ(replay.LoadFile(raceFile), ReplayLoop::LoadResult::Loaded);
        if (c.jumpTo)
            replay.JumpTo(QString::fromLatin1(c.jumpTo));
        ASSERT_TRUE(PlayRecordingToTheEnd(replay, loop));
        EXPECT_EQ(program.kit.Questions.filter(QStringLiteral("New Session")),
                  QStringList{QStringLiteral("New Session Starting (RACE), okay to clear previous session (") +
                              heldCode + QStringLiteral(")?")});

        const auto stored = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
        if (!c.jumpTo) {
            EXPECT_EQ(TableRowDifferences(once, stored, 20), QString());
        } else {
            const QStringList crossings = stored.at(QStringLiteral("LineCrossingLog"));
            EXPECT_FALSE(crossings.isEmpty());
            EXPECT_EQ(QSet<QString>(crossings.begin(), crossings.end()).size(), crossings.size());
            EXPECT_LT(crossings.size(), once.at(QStringLiteral("LineCrossingLog")).size());
        }
        const QString openFile = QFileInfo(program.Session().fileName()).absoluteFilePath();
        EXPECT_NE(openFile, QFileInfo(firstFile).absoluteFilePath());
        if (c.restoreFirst) {
            EXPECT_NE(openFile, QFileInfo(restored).absoluteFilePath());
            EXPECT_EQ(TableRowDifferences(restoredRows, RowsOfDatabaseFile(restored), 20), QString());
        }
        QStringList foreign;
        for (const TCompetitorInfo& car : program.kit.Model.CompetitorList)
            if (!raceCars.contains(car.Number))
                foreign << car.Number;
        EXPECT_EQ(foreign, QStringList{});
    }
}

// Nine minutes paused at a stop point are no time the replay took: "Replay took" counts the time
// it played.
TEST_F(ReplayLoopTest, ReplayTookLeavesOutTheTimeTheReplayStoodPaused)
{
    auto now = std::chrono::steady_clock::now();
    replay.Clock = [&now] { return now; };
    std::string log;
    for (int second = 0; second <= 20; ++second)
        log += Heartbeat(second);
    replay.SetPlaybackSpeed(30);
    ASSERT_EQ(replay.LoadFile(WriteLog(log)), ReplayLoop::LoadResult::Loaded);
    replay.SetStopPoint(QStringLiteral("0:00:10"));
    PlayToPause();
    ASSERT_EQ(messages.size(), 1);
    ASSERT_TRUE(messages[0].startsWith(QStringLiteral("Replay paused at "))) << messages[0].toStdString();
    now += std::chrono::minutes(9) + std::chrono::seconds(36);

    messages.clear();
    PlayToPause();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Replay took: 00:00:00"));
}
