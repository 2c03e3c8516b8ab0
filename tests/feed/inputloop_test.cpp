#include <gtest/gtest.h>

#include "feed/decodersettings.h"
#include "feed/drainpace.h"
#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/platform/svatimer.h"
#include "support/inputloopkit.h"
#include "support/sessiondbsupport.h"
#include "support/testsupport.h"

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// "$M|<run id>|<track status>|...": through a fake decoder of type M it sets the session's run id
// (decimal) and track status and yields `result`.
std::string SessionLine(int runId, const std::string& status)
{
    return "$M|" + std::to_string(runId) + "|" + status + "|session";
}

FakeDecoder::Body SetsSession(int32_t result = FeedResult::None)
{
    return [result](FeedContext& c) {
        c.Model.CurrentSession.RunId = std::stoi(std::string(c.Message[1]));
        c.Model.CurrentSession.TrackStatus = FeedText(c.Message[2]);
        return result;
    };
}

// A fake decoder that yields the result with the status line as the test sets it.
FakeDecoder::Body Yields(int32_t result, QString statusLine = QString())
{
    return [result, statusLine](FeedContext& c) {
        c.Model.StatusLine = statusLine;
        return result;
    };
}

// Whether another thread could take the mutex now.
bool FreeForOtherThreads(std::mutex& mutex)
{
    bool free = false;
    std::thread([&] {
        if (mutex.try_lock()) {
            free = true;
            mutex.unlock();
        }
    }).join();
    return free;
}

class InputLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().EventName = QStringLiteral("Grand Prix");
        session().RunName = QStringLiteral("Race");
        session().SessionCode = QStringLiteral("R24");
    }
    TSessionInfo& session() { return kit.Model.CurrentSession; }
    int AddCar(const QString& number) { return FindCompetitor(kit.Model, number, true); }

    InputLoopKit kit;
};

TEST_F(InputLoopTest, TickDrainsOnlyMoreThanFiveBytes)
{
    // Text without "$" is stray text: a drain takes it off the buffer.
    for (const auto& [bytes, left] : {std::pair{"abcde", 5}, std::pair{"abcdef", 0}}) {
        kit.Input.Clear();
        kit.AppendRaw(bytes);
        kit.Loop.ProcessInputTimer();
        EXPECT_EQ(kit.Input.Size(), size_t(left)) << bytes;
    }
}

TEST_F(InputLoopTest, DrainStopsWhenFourBytesOrFewerRemain)
{
    const FakeDecoder fake(kit, 'M', Yields(FeedResult::None));
    for (const auto& [tail, left] : {std::pair{"abcd", 4}, std::pair{"abcde", 0}}) {
        kit.Input.Clear();
        kit.Append({SessionLine(0, "G")});
        kit.AppendRaw(tail);
        kit.Loop.ProcessFeedInput();
        EXPECT_EQ(kit.Input.Size(), size_t(left)) << tail;
    }
}

TEST_F(InputLoopTest, ABacklogIsDecodedInSlicesWithTheEventsRunningBetweenThem)
{
    // Each message takes a whole slice on the loop's clock: a drain stops after one of them.
    int decoded = 0;
    std::chrono::steady_clock::time_point now;
    kit.Loop.SliceClock = [&] { return now; };
    const FakeDecoder fake(kit, 'M', [&](FeedContext&) {
        ++decoded;
        now += kit.Loop.DrainSlice();
        return FeedResult::None;
    });
    kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
    kit.Append({SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G")});
    kit.Loop.ProcessInputTimer();
    EXPECT_EQ(decoded, 1);
    EXPECT_TRUE(kit.Loop.DrainStoppedAtSlice());
    EXPECT_FALSE(kit.Input.IsBusy());
    // A tick meanwhile leaves the backlog to the queued slice (two slices back to back would hold
    // up the events queued between them).
    auto* tick = kit.Loop.findChild<TSVATimer*>(QStringLiteral("tmrProcessInput"));
    ASSERT_NE(tick, nullptr);
    tick->OnTimer(tick);
    EXPECT_EQ(decoded, 1);
    // The rest follows slice by slice once the event loop turns, without waiting for the tick.
    int decodedWhenTheEventRan = -1;
    QTimer::singleShot(0, [&] { decodedWhenTheEventRan = decoded; });
    EXPECT_TRUE(WaitFor([&] { return kit.Input.Size() == 0; }));
    EXPECT_GE(decodedWhenTheEventRan, 1);
    EXPECT_LT(decodedWhenTheEventRan, 4); // it did not wait for the whole backlog
    EXPECT_EQ(decoded, 4);
    EXPECT_FALSE(kit.Loop.DrainStoppedAtSlice());

    // Without a slice (the headless replay) one drain takes the whole buffer.
    kit.Loop.SetDrainSlice(std::chrono::milliseconds::zero());
    kit.Append({SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G")});
    kit.Loop.ProcessFeedInput();
    EXPECT_EQ(decoded, 7);
    EXPECT_EQ(kit.Input.Size(), 0u);
}

TEST_F(InputLoopTest, ABacklogsSlicesShareOneTransactionCommittedWithItsLastSlice)
{
    // Each message writes a row and takes a whole slice on the loop's clock: a drain stops after one.
    SqlDatabase& db = kit.Feed.Database.Session;
    db.exec("CREATE TABLE Probe(n INTEGER)");
    std::chrono::steady_clock::time_point now;
    std::chrono::milliseconds perMessage = std::chrono::milliseconds(50);
    kit.Loop.SliceClock = [&] { return now; };
    const FakeDecoder fake(kit, 'M', [&](FeedContext& c) {
        c.Model.Database->Session.exec("INSERT INTO Probe VALUES(1)");
        now += perMessage;
        return FeedResult::None;
    });
    kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
    // What another connection (a reader of the file) sees stored.
    SqlDatabase reader;
    reader.open(db.fileName());
    const auto stored = [&] { return QueryRowTexts(reader, "SELECT count(*) FROM Probe").value(0).toInt(); };

    kit.Append({SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G")});
    kit.Loop.ProcessInputTimer();
    ASSERT_TRUE(kit.Loop.DrainStoppedAtSlice());
    EXPECT_TRUE(kit.Loop.DrainTransactionOpen());
    EXPECT_EQ(stored(), 0); // the first slice's row waits for the backlog's commit
    EXPECT_TRUE(WaitFor([&] { return kit.Input.Size() == 0 && !kit.Loop.DrainTransactionOpen(); }));
    db.waitForWrites();
    EXPECT_EQ(stored(), 4);

    // A backlog longer than the commit interval commits at the slice that reaches it.
    perMessage = InputLoop::CommitInterval;
    kit.Loop.SetDrainSlice(InputLoop::CommitInterval);
    kit.Append({SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G")});
    kit.Loop.ProcessFeedInput();
    ASSERT_TRUE(kit.Loop.DrainStoppedAtSlice());
    EXPECT_FALSE(kit.Loop.DrainTransactionOpen());
    db.waitForWrites();
    EXPECT_EQ(stored(), 5);

    // A transaction no slice follows (the rest of the backlog was dropped) is committed at the
    // next turn of the tick.
    perMessage = std::chrono::milliseconds(50);
    kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
    kit.Input.Clear();
    kit.Append({SessionLine(0, "G"), SessionLine(0, "G"), SessionLine(0, "G")});
    kit.Loop.ProcessFeedInput();
    ASSERT_TRUE(kit.Loop.DrainTransactionOpen());
    kit.Input.Clear();
    kit.Loop.ProcessInputTimer();
    EXPECT_FALSE(kit.Loop.DrainTransactionOpen());
    db.waitForWrites();
    EXPECT_EQ(stored(), 6);
}

TEST(InputLoopPace, ABacklogGivesWayWhileTheDatabaseThreadIsBehindItsWrites)
{
    // Each message writes one numbered row, through a statement or through a table whose rows wait
    // in memory for the commit (as section rows do); the slice clock stands still, so only the
    // database thread's pace can end a slice.
    for (const bool rowsWait : {false, true}) {
        SCOPED_TRACE(rowsWait ? "rows wait for the commit" : "rows written at once");
        InputLoopKit kit;
        SqlDatabase& db = kit.Feed.Database.Session;
        db.exec("CREATE TABLE Probe(n INTEGER)");
        kit.Loop.SliceClock = [] { return std::chrono::steady_clock::time_point(); };
        kit.Loop.SetDrainSlice(std::chrono::milliseconds(50));
        SqlStatement& insert = db.cached("INSERT INTO Probe VALUES(?)");
        SqlTable table(db, QStringLiteral("Probe"));
        table.open();
        table.setRowsWaitForCommit(true);
        int decoded = 0;
        const FakeDecoder fake(kit, 'M', [&](FeedContext&) {
            ++decoded;
            if (rowsWait) {
                table.insert();
                table.setField(u"n", decoded);
                table.post();
            } else {
                insert.bindInt64(1, decoded);
                insert.execute();
            }
            return FeedResult::None;
        });
        // A first drain prepares the statements a drain uses, before the thread is held.
        kit.Drain({SessionLine(0, "G")});
        kit.Loop.CommitDrainTransaction();
        db.waitForWrites();

        // Another connection holds the file's write lock until the test lets go: the database
        // thread waits at the backlog's transaction and runs none of its rows meanwhile. (Should a
        // drain never come back, the holder lets go after a while: the test then fails instead of
        // hanging.)
        std::mutex holding;
        std::condition_variable changed;
        bool held = false;
        bool letGo = false;
        bool gaveUp = false;
        const auto stillHeld = [&] {
            const std::lock_guard<std::mutex> lock(holding);
            return !gaveUp;
        };
        std::thread holder([&] {
            SqlDatabase other;
            other.open(db.fileName());
            other.exec("BEGIN IMMEDIATE");
            std::unique_lock<std::mutex> lock(holding);
            held = true;
            changed.notify_all();
            gaveUp = !changed.wait_for(lock, std::chrono::seconds(3), [&] { return letGo; });
            other.exec("COMMIT");
        });
        const auto release = [&] {
            {
                const std::lock_guard<std::mutex> lock(holding);
                letGo = true;
            }
            changed.notify_all();
            holder.join();
        };
        {
            std::unique_lock<std::mutex> lock(holding);
            changed.wait(lock, [&] { return held; });
        }
        constexpr int Messages = 12001;
        for (int i = 1; i < Messages; ++i)
            kit.Append({SessionLine(0, "G")});

        // The drain stops instead of waiting for room in the write queue, with the rest left for
        // the slices that follow; it stops only once the thread is well behind (more than the
        // writes at which the next slice may start), not after every batch of writes.
        kit.Loop.ProcessInputTimer();
        EXPECT_TRUE(stillHeld());
        EXPECT_TRUE(kit.Loop.DrainStoppedAtSlice());
        EXPECT_GT(decoded, int(ResumeDrainWrites));
        EXPECT_LT(decoded, Messages);
        // They wait while the thread is held, the events running meanwhile.
        int decodedWhenTheEventRan = -1;
        bool heldWhenTheEventRan = false;
        QTimer::singleShot(0, [&] {
            decodedWhenTheEventRan = decoded;
            heldWhenTheEventRan = stillHeld();
        });
        EXPECT_TRUE(WaitFor([&] { return decodedWhenTheEventRan >= 0; }));
        EXPECT_TRUE(heldWhenTheEventRan);
        EXPECT_LT(decodedWhenTheEventRan, Messages);

        // Once the thread goes on, so do the slices: every row is stored, in the order decoded.
        release();
        EXPECT_TRUE(WaitFor([&] { return kit.Input.Size() == 0 && !kit.Loop.DrainTransactionOpen(); }));
        db.waitForWrites();
        EXPECT_EQ(decoded, Messages);
        EXPECT_EQ(QueryRowTexts(db, "SELECT count(*), min(n), max(n), sum(n = rowid) FROM Probe"),
                  QStringList{QStringLiteral("12001|1|12001|12001")});
    }
}

TEST_F(InputLoopTest, NewSessionFollowsTheRunId)
{
    struct Case
    {
        int from;
        int to;
        bool newSession;
    };
    for (const Case c : {Case{0, 7, false}, Case{7, 95, false}, Case{7, 8, true}, Case{7, 7, false}}) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', SetsSession());
        fresh.Model.CurrentSession.RunId = c.from;
        fresh.Drain({SessionLine(c.to, "G")});
        EXPECT_EQ(fresh.Called("cleared"), c.newSession) << c.from << " -> " << c.to;
        EXPECT_EQ(fresh.Loop.Announcements().lines().size(), c.newSession ? 1 : 0) << c.from << " -> " << c.to;
        if (c.newSession) {
            EXPECT_EQ(fresh.Loop.Announcements().lines().front(), "Clear Data - New Session found. 16:30:05.250");
        }
    }
}

TEST_F(InputLoopTest, FirstRunIdOfADrainCountsForItsLaterMessages)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    kit.Drain({SessionLine(7, "G"), SessionLine(8, "G")});
    EXPECT_TRUE(kit.Called("cleared false"));
}

TEST_F(InputLoopTest, SessionEndFollowsTheTrackStatus)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool ends;
    };
    for (const Case c : {Case{"COLD", "COLD", false}, Case{"", "COLD", false}, Case{"G", "C", true},
                         Case{"G", "COLD", true}, Case{"C", "C", false}, Case{"", "C", false}}) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', SetsSession());
        fresh.Model.CurrentSession.TrackStatus = QString::fromLatin1(c.from);
        fresh.Model.CurrentSession.EventName = QStringLiteral("Grand Prix");
        fresh.Model.CurrentSession.RunName = QStringLiteral("Race");
        fresh.Model.CurrentSession.SessionCode = QStringLiteral("R24");
        fresh.Drain({SessionLine(0, c.to)});
        EXPECT_EQ(fresh.Called("close false"), c.ends) << c.from << " -> " << c.to;
        if (c.ends) {
            EXPECT_EQ(fresh.Calls("rawlog"),
                      QStringList{QStringLiteral("rawlog *** Session Finished - Grand Prix - Race (R24) @2024-05-26 "
                                                 "16:30:05 ") +
                                  QLatin1String(c.from) + QStringLiteral(" to COLD ***")});
            EXPECT_TRUE(fresh.DebugLines().contains(
                QStringLiteral("CloseSession - Session COLD @ 16:30:05.250 - Session Finished - Grand Prix - Race "
                               "(R24) @2024-05-26 16:30:05 ") +
                QLatin1String(c.to) + QStringLiteral(" to COLD ***")))
                << fresh.DebugLines().join('\n').toStdString();
        }
    }
}

TEST_F(InputLoopTest, OneTransitionClosesTheSessionOnce)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    session().TrackStatus = QStringLiteral("G");
    kit.Drain({SessionLine(0, "COLD"), SessionLine(0, "COLD")});
    EXPECT_EQ(kit.Calls("close").size(), 1);
}

TEST_F(InputLoopTest, LiveNewSessionGoingColdClosesBeforeTheNewLogOpens)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    session().RunId = 7;
    session().TrackStatus = QStringLiteral("G");
    kit.Drain({SessionLine(8, "COLD")});

    const qsizetype rawLog = kit.IndexOf("rawlog *** Session Finished");
    const qsizetype close = kit.IndexOf("close false");
    const qsizetype newLog = kit.IndexOf("newlog");
    const qsizetype cleared = kit.IndexOf("cleared false");
    ASSERT_GE(rawLog, 0);
    EXPECT_LT(rawLog, close);
    EXPECT_LT(close, newLog);
    EXPECT_LT(newLog, cleared);
    EXPECT_EQ(kit.Calls("close").size(), 1); // the cleared session does not close again
    EXPECT_TRUE(kit.DebugLines().filter(QStringLiteral("CloseSession @ 16:30:05.250 - Session Finished")).size() == 1);
}

TEST_F(InputLoopTest, LiveNewSessionWithoutSessionEndNotesTheMissingClose)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    session().RunId = 7;
    session().TrackStatus = QStringLiteral("G");
    kit.Drain({SessionLine(8, "G")});
    EXPECT_FALSE(kit.Called("close"));
    EXPECT_LT(kit.IndexOf("newlog"), kit.IndexOf("cleared false"));
    EXPECT_TRUE(kit.DebugLines().contains(
        QStringLiteral("*** new session without calling CloseSession @ 16:30:05.250 - Session Finished - Grand Prix - "
                       "Race (R24) @2024-05-26 16:30:05 G to COLD ***")));
}

TEST_F(InputLoopTest, ReplayedNewSessionAsksBeforeClearing)
{
    struct Case
    {
        const char* what;
        bool ignorePrompt;
        std::optional<PromptAnswer> answer;
        bool cleared;
    };
    const Case cases[] = {
        {"answered Yes", false, PromptAnswer::Yes, true},
        {"answered No", false, PromptAnswer::No, false},
        {"closed without an answer", false, std::nullopt, false},
        {"Ignore New Session Prompt", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', SetsSession());
        fresh.ReplayLoaded = true;
        fresh.Options.setChecked(ProgramOption::IgnoreNewSessionPrompt, c.ignorePrompt);
        if (c.answer)
            fresh.Answers.push_back(*c.answer);
        fresh.Model.CurrentSession.RunId = 7;
        fresh.Model.CurrentSession.SessionCode = QStringLiteral("OLD");
        // The line after the new run's first line is of the new run too.
        fresh.Drain({SessionLine(8, "G"), SessionLine(8, "Y")});

        EXPECT_EQ(fresh.Called("cleared false"), c.cleared) << c.what;
        EXPECT_EQ(fresh.Questions.size(), c.ignorePrompt ? 0 : 1) << c.what;
        EXPECT_EQ(fresh.Calls("play").size(), c.cleared ? 2 : 1) << c.what; // paused, then resumed when cleared
        EXPECT_TRUE(fresh.Called("promptstart")) << c.what;
        EXPECT_TRUE(fresh.Called("promptend")) << c.what;
        if (c.cleared) {
            EXPECT_EQ(fresh.Model.CurrentSession.TrackStatus, "Y") << c.what; // the next line was decoded
        } else {
            EXPECT_EQ(fresh.Input.Size(), 0u) << c.what; // the rest of the buffer is dropped
            EXPECT_EQ(fresh.Model.CurrentSession.SessionCode, "OLD") << c.what;
            EXPECT_EQ(fresh.Model.CurrentSession.TrackStatus, "G") << c.what;
        }
    }
}

// The question names both sessions; while it is open, and for good when answered No, the session
// has its own code and run name (the caption shows them), the new run's after Yes.
TEST_F(InputLoopTest, ReplayPromptNamesBothSessionsWhileTheOldOneIsShown)
{
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        const bool yes = answer == PromptAnswer::Yes;
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', [](FeedContext& c) {
            c.Model.CurrentSession.RunId = 8;
            c.Model.CurrentSession.SessionCode = QStringLiteral("NEW");
            c.Model.CurrentSession.RunName = QStringLiteral("New Run");
            return 0;
        });
        fresh.ReplayLoaded = true;
        fresh.Answers.push_back(answer);
        TSessionInfo& held = fresh.Model.CurrentSession;
        held.RunId = 7;
        held.SessionCode = QStringLiteral("OLD");
        held.RunName = QStringLiteral("Old Run");
        QStringList whileAsked;
        const auto ask = fresh.Loop.Prompts.question;
        fresh.Loop.Prompts.question = [&](const QString& title, const QString& text, PromptButtons buttons) {
            whileAsked << held.SessionCode + QLatin1Char(' ') + held.RunName;
            return ask(title, text, buttons);
        };
        fresh.Drain({SessionLine(8, "G")});
        EXPECT_EQ(fresh.Questions, QStringList{"New Session Starting (NEW), okay to clear previous session (OLD)?"});
        EXPECT_EQ(whileAsked, QStringList{"OLD Old Run"}) << yes;
        EXPECT_EQ(held.RunName, yes ? "New Run" : "Old Run");
        EXPECT_EQ(held.SessionCode, yes ? "" : "OLD"); // the clearing empties it until the feed names it
    }
}

TEST_F(InputLoopTest, TimelineLayoutIsFollowedOnlyOnAWarmTrackWithoutAPqMap)
{
    struct Case
    {
        const char* status;
        const char* map;
        bool followed;
    };
    for (const Case c :
         {Case{"COLD", "map.csv", false}, Case{"G", "track_PQ.csv", false}, Case{"G", "map.csv", true}}) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', Yields(FeedResult::TimelineLayoutChanged, QStringLiteral(" SF , SFP ")));
        fresh.Model.CurrentSession.TrackStatus = QString::fromLatin1(c.status);
        fresh.Model.MapFileName = fresh.Feed.Folder.filePath(QString::fromLatin1(c.map));
        fresh.Drain({SessionLine(0, c.status)});
        EXPECT_EQ(fresh.Calls("validate"), c.followed ? QStringList{"validate SF,SFP"} : QStringList{}) << c.status;
        EXPECT_EQ(fresh.Called("columns 12"), c.followed) << c.status; // "Reset on NewSession" is on
        EXPECT_EQ(fresh.Loop.TrackLayoutChanged, c.followed) << c.status;
    }
}

TEST_F(InputLoopTest, AnnouncementsAreFilteredAndListedOnce)
{
    struct Case
    {
        const char* statusLine;
        bool listed;
        char16_t pitState;
    };
    const Case cases[] = {
        {"[1]16:00:00-> Car 7 to the pits", true, 0},  {"[2]16:00:00-> TEMP: 78F", false, 0},
        {"[3]16:00:00-> *internal note", false, 0},    {"[4]16:00:00-> pits are OPEN", true, u'O'},
        {"[5]16:00:00-> Pits Are Closed", true, u'C'}, {"ab", false, 0}, // nothing behind the first two characters
        {"xyPITS ARE OPEN without arrow", true, u'O'}, // without "->" the text starts at the third character
    };
    for (const Case& c : cases) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', Yields(FeedResult::Announcement, QString::fromLatin1(c.statusLine)));
        fresh.Drain({SessionLine(0, "G")});
        EXPECT_EQ(fresh.Loop.Announcements().lines(),
                  c.listed ? QStringList{QString::fromLatin1(c.statusLine)} : QStringList{})
            << c.statusLine;
        EXPECT_EQ(fresh.Called("shown"), c.listed) << c.statusLine;
        EXPECT_EQ(fresh.Model.CurrentSession.PitState, c.pitState) << c.statusLine;
        EXPECT_TRUE(fresh.Model.StatusLine.isEmpty()) << c.statusLine;
    }
}

TEST_F(InputLoopTest, RepeatedAnnouncementAddsNothingToTheList)
{
    const std::string line = "$A|N||R24|2||N|66535C80|Track limits at turn 4";
    kit.Drain({line});
    kit.Drain({line});
    EXPECT_EQ(kit.Loop.Announcements().lines(), QStringList{"[2]16:00:00-> Track limits at turn 4"});
    EXPECT_EQ(kit.Calls("shown").size(), 1);
}

TEST_F(InputLoopTest, SteeringNotesAreListedOnlyWhileMonitored)
{
    const int car = AddCar(QStringLiteral("7"));
    for (const bool monitored : {false, true}) {
        kit.Loop.Announcements().clear();
        kit.Options.setChecked(ProgramOption::MonitorSteering, monitored);
        const FakeDecoder fake(kit, 'M', Yields(FeedResult::LineCrossed(car), QStringLiteral("L7-> steering 12")));
        kit.Drain({SessionLine(0, "G")});
        EXPECT_EQ(kit.Loop.Announcements().lines().size(), monitored ? 1 : 0);
        EXPECT_TRUE(kit.Model.StatusLine.isEmpty());
    }
}

TEST_F(InputLoopTest, CrossingsAtThePitLinesReachTheRunningOrder)
{
    const int car = AddCar(QStringLiteral("7"));
    kit.Model.PitInLineName = QStringLiteral("PI");
    kit.Model.BlendLineName = QStringLiteral("BL");
    const FakeDecoder fake(kit, 'M', Yields(FeedResult::LineCrossed(car)));
    for (const char* line : {"PI", "BL", "SF"}) {
        kit.Model.CompetitorList[car].Telemetry.LastLine = QString::fromLatin1(line);
        kit.Drain({SessionLine(0, "G")});
    }
    EXPECT_EQ(kit.Calls("pitin"), QStringList{"pitin 0"});
    EXPECT_EQ(kit.Calls("blend"), QStringList{"blend 0"});
    EXPECT_EQ(kit.Calls("live"), (QStringList{"live 0", "live 0", "live 0"}));
}

TEST_F(InputLoopTest, CompletedLapsAreNotedOnceAndRunTheLapDispatcherAfterTheDrain)
{
    const int car = AddCar(QStringLiteral("7"));
    const FakeDecoder fake(kit, 'M', [car](FeedContext& c) {
        c.Model.Changes.LapDataChanged = true;
        c.Model.Changes.BestLapChanged = true;
        return FeedResult::LapCompleted(car);
    });
    kit.Drain({SessionLine(0, "G"), SessionLine(0, "G")});
    EXPECT_EQ(kit.Loop.LapCompletedCars, QStringList{"7"});
    EXPECT_EQ(kit.Calls("laps").size(), 1); // once per drain
    EXPECT_EQ(kit.Calls("bestlaps").size(), 1);
    EXPECT_FALSE(kit.Model.Changes.LapDataChanged);
    EXPECT_FALSE(kit.Model.Changes.BestLapChanged);
}

TEST_F(InputLoopTest, ReplayAtSpeed99SkipsThePerMessageRefreshes)
{
    const int car = AddCar(QStringLiteral("7"));
    kit.WithoutDisplay = true;
    kit.Options.setChecked(ProgramOption::SortByQRank, true);
    kit.Model.CompetitorList[car].QRank = 3;
    kit.Model.MainOrder = {TScoreboard{}, TScoreboard{car, 0}};
    int message = 0;
    const FakeDecoder fake(kit, 'M', [&](FeedContext& c) {
        c.Model.Changes.LapDataChanged = true;
        c.Model.Changes.BestLapChanged = true;
        c.Model.Changes.BestSectionsChanged = true;
        c.Model.StatusLine = QStringLiteral("L7-> note");
        if (message++ == 0) {
            FindClass(c.Model, QStringLiteral("GT"), true);
            return FeedResult::LapCompleted(car);
        }
        return FeedResult::LineCrossed(car);
    });
    kit.Options.setChecked(ProgramOption::MonitorSteering, true);
    kit.Drain({SessionLine(0, "G"), SessionLine(0, "G")});

    EXPECT_TRUE(kit.Loop.LapCompletedCars.isEmpty());
    EXPECT_FALSE(kit.Called("live"));
    EXPECT_FALSE(kit.Called("sections"));
    EXPECT_TRUE(kit.Loop.Announcements().lines().isEmpty());
    EXPECT_TRUE(kit.Model.OverallRankOrder.isEmpty()); // no order flag: the qualifying order is not redone
    // After the drain the class menus and the lap dispatcher still run; the best-lap one does not.
    EXPECT_TRUE(kit.Called("classes"));
    EXPECT_TRUE(kit.Called("laps"));
    EXPECT_FALSE(kit.Called("bestlaps"));
}

TEST_F(InputLoopTest, QualifyingRankOrdersTheOverallRanksWhenAsked)
{
    const int a = AddCar(QStringLiteral("7"));
    const int b = AddCar(QStringLiteral("8"));
    const int c = AddCar(QStringLiteral("9"));
    kit.Model.CompetitorList[a].QRank = 2;
    kit.Model.CompetitorList[a].Laps = 5;
    kit.Model.CompetitorList[b].QRank = 1;
    kit.Model.CompetitorList[b].Laps = 6;
    kit.Model.CompetitorList[c].QRank = -1; // skipped
    kit.Model.MainOrder = {TScoreboard{a, 0}, TScoreboard{b, 0}, TScoreboard{c, 0}, TScoreboard{99, 0}};
    const FakeDecoder fake(kit, 'M', Yields(FeedResult::CarUpdated));

    kit.Drain({SessionLine(0, "G")});
    EXPECT_TRUE(kit.Model.OverallRankOrder.isEmpty()); // "Sort by QRank" is off

    kit.Options.setChecked(ProgramOption::SortByQRank, true);
    kit.Drain({SessionLine(0, "G")});
    ASSERT_EQ(kit.Model.OverallRankOrder.size(), 3);
    EXPECT_EQ(kit.Model.OverallRankOrder[1], (TScoreboard{b, 6}));
    EXPECT_EQ(kit.Model.OverallRankOrder[2], (TScoreboard{a, 5}));
    EXPECT_EQ(kit.Model.CompetitorList[a].OverallRank, 2);
}

TEST_F(InputLoopTest, DecoderFailureStopsTheDrainAndLeavesTheRestForTheNextTick)
{
    const FakeDecoder fake(kit, 'D', [](FeedContext&) -> int32_t { throw std::runtime_error("broken"); });
    kit.Drain({"$D|1|2|3|4|5", "$D|6|7|8|9|10"});
    EXPECT_TRUE(kit.Called("caption Error in ProcessInput"));
    EXPECT_TRUE(kit.DebugLines().contains("*** Error in ProcessInput"));
    EXPECT_EQ(kit.Input.Size(), FeedLine("$D|6|7|8|9|10").size());
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST_F(InputLoopTest, MessagesAreDecodedUnderTheInputLockAndTheStepsThatActRunWithoutIt)
{
    AddCar(QStringLiteral("7"));
    // Long runs of messages that no step acts on, around a car update and a weather change.
    std::vector<int32_t> results(150, FeedResult::None);
    results[70] = FeedResult::CarUpdated;
    results[120] = FeedResult::WeatherChanged;
    size_t next = 0;
    int decodedWithoutLock = 0;
    const FakeDecoder fake(kit, 'M', [&](FeedContext&) -> int32_t {
        if (FreeForOtherThreads(kit.Input.InputLock))
            ++decodedWithoutLock;
        return results.at(next++);
    });
    int observedWithoutLock = 0;
    kit.Loop.OnMessage = [&](const DrainedMessage&) {
        if (FreeForOtherThreads(kit.Input.InputLock))
            ++observedWithoutLock;
    };
    QStringList signalledUnderLock;
    const auto note = [&](const char* name) {
        if (!FreeForOtherThreads(kit.Input.InputLock))
            signalledUnderLock.append(QString::fromLatin1(name));
    };
    QObject::connect(&kit.Loop, &InputLoop::liveRefreshRequested, [&] { note("live"); });
    QObject::connect(&kit.Loop, &InputLoop::weatherChanged, [&] { note("weather"); });

    std::string lines;
    for (size_t i = 0; i < results.size(); ++i)
        lines += FeedLine(SessionLine(0, "G"));
    kit.AppendRaw(lines);
    kit.Loop.ProcessFeedInput();

    EXPECT_EQ(next, results.size());
    EXPECT_EQ(decodedWithoutLock, 0);
    EXPECT_EQ(observedWithoutLock, 0);
    EXPECT_TRUE(kit.Called("live -1"));
    EXPECT_TRUE(kit.Called("weather"));
    EXPECT_TRUE(signalledUnderLock.isEmpty()) << signalledUnderLock.join(u' ').toStdString();
    EXPECT_TRUE(FreeForOtherThreads(kit.Input.InputLock));
}

TEST_F(InputLoopTest, NoDrainWhileARestoreFillsTheModel)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    kit.Model.RestoreInProgress = true;
    kit.Append({SessionLine(0, "Y")});
    kit.Loop.ProcessInputTimer();
    kit.Loop.ProcessFeedInput();
    EXPECT_NE(session().TrackStatus, "Y");
    EXPECT_GT(kit.Input.Size(), 0u);

    kit.Model.RestoreInProgress = false;
    kit.Loop.ProcessInputTimer();
    EXPECT_EQ(session().TrackStatus, "Y");
    EXPECT_EQ(kit.Input.Size(), 0u);
}

TEST_F(InputLoopTest, WebSocketModeDecodesNothing)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    kit.Options.setChecked(ProgramOption::VexaWebSocket, true);
    kit.Append({SessionLine(0, "Y")});
    kit.Loop.ProcessInputTimer(); // the tick leaves the buffer alone
    EXPECT_GT(kit.Input.Size(), 0u);
    kit.Loop.ProcessFeedInput(); // the replay's drain empties it without decoding
    EXPECT_EQ(kit.Input.Size(), 0u);
    EXPECT_NE(session().TrackStatus, "Y");
}

TEST_F(InputLoopTest, AutoTemplateFollowsSessionAndTrackKind)
{
    struct Case
    {
        const char* runType;
        bool oval;
        const char* series;
        const char* item; // nullptr: no template
        int qualifyingLaps;
    };
    const Case cases[] = {
        {"P", false, "", "mnuPracticeRoad", 0},
        {"Q", false, "", "mnuQualifyingRoad", 0},
        {"R", false, "", "mnuRaceRoad", 0},
        {"P", true, "", "mnuPracticeOval", 0},
        {"Q", true, "PRO", "mnuQualifyingOval", 2},
        {"R", true, "INDY", "mnuRaceOval", 4},
        {"T", false, "", nullptr, 0},
    };
    for (const Case& c : cases) {
        InputLoopKit fresh;
        const FakeDecoder fake(fresh, 'M', [&c](FeedContext& context) {
            context.Model.CurrentSession.RunType = QString::fromLatin1(c.runType);
            context.Model.CurrentSession.Series = QString::fromLatin1(c.series);
            context.Model.TrackModel.Oval = c.oval;
            return 0;
        });
        fresh.Drain({SessionLine(0, "G")});
        EXPECT_EQ(fresh.Calls("template"),
                  c.item ? QStringList{QStringLiteral("template ") + QLatin1String(c.item)} : QStringList{})
            << c.runType << c.oval;
        EXPECT_EQ(fresh.Model.CurrentSession.QualifyingLaps, c.qualifyingLaps) << c.runType << c.series;
    }
}

TEST_F(InputLoopTest, AutoTemplateLeavesACheckedItemAndTheAutoOptionOff)
{
    const FakeDecoder fake(kit, 'M', [](FeedContext& c) {
        c.Model.CurrentSession.RunType = c.Model.CurrentSession.RunType == "R" ? "P" : "R";
        return 0;
    });
    kit.Options.setChecked(ProgramOption::RaceRoad, true);
    kit.Drain({SessionLine(0, "G")}); // to "R": its item is checked already
    EXPECT_FALSE(kit.Called("template"));
    kit.Options.setChecked(ProgramOption::AutoTemplate, false);
    kit.Drain({SessionLine(0, "G")}); // to "P" with "Auto" off
    EXPECT_FALSE(kit.Called("template"));
}

TEST_F(InputLoopTest, TeamCarLapsAskForTheSpreadsheetExport)
{
    const int team = AddCar(QStringLiteral("7"));
    const int behind = AddCar(QStringLiteral("8"));
    const int other = AddCar(QStringLiteral("9"));
    for (const int i : {team, behind, other})
        kit.Model.CompetitorList[i].ClassName = QStringLiteral("GT");
    kit.Model.CompetitorList[team].ClassPosition = 3;
    kit.Model.CompetitorList[behind].ClassPosition = 4;
    kit.Model.CompetitorList[other].ClassPosition = 5;
    kit.Model.ReferenceCompetitor = kit.Model.CompetitorList[team];

    struct Case
    {
        int car;
        std::optional<bool> gapAhead; // none: no export window
        bool pending;
    };
    const Case cases[] = {{team, false, true},
                          {behind, false, false},
                          {behind, true, true},
                          {other, true, false},
                          {team, std::nullopt, false}};
    for (const Case& c : cases) {
        kit.Log.clear();
        kit.Loop.hooks.teamLapExportGapAhead = [&c] { return c.gapAhead; };
        const FakeDecoder fake(kit, 'M', Yields(FeedResult::LapCompleted(c.car)));
        kit.Drain({SessionLine(0, "G")});
        EXPECT_EQ(kit.Called("teamlaps"), c.pending) << c.car;
    }
}

TEST_F(InputLoopTest, CarUpdateOrdersTheTrackAndRefreshesTheLiveWindows)
{
    AddCar(QStringLiteral("7"));
    const FakeDecoder fake(kit, 'M', Yields(FeedResult::CarUpdated));
    kit.Drain({SessionLine(0, "G")});
    EXPECT_EQ(kit.Calls("live"), QStringList{"live -1"});
    EXPECT_EQ(kit.Model.BiggestMover, 0);
}

TEST_F(InputLoopTest, WeatherRedrawsTheMap)
{
    const FakeDecoder fake(kit, 'M', Yields(FeedResult::WeatherChanged));
    kit.Drain({SessionLine(0, "G")});
    EXPECT_TRUE(kit.Called("weather"));
}

TEST_F(InputLoopTest, GreenOrYellowIsNotedOnce)
{
    const FakeDecoder fake(kit, 'M', SetsSession());
    kit.Drain({SessionLine(0, "COLD")});
    EXPECT_FALSE(kit.Loop.GreenFlagSeen);
    kit.Drain({SessionLine(0, "Y")});
    EXPECT_TRUE(kit.Loop.GreenFlagSeen);
}

TEST_F(InputLoopTest, DrainMarksTheChangesOfItsMessages)
{
    const std::string lap = "$C||1|R24|1|7|1|1|2710|2710|T|2710|1|0|0|0|0|1||Active|G|0|0|1|1|Ann";
    kit.Drain({lap, "$A|N||R24|2||N|66535C80|Track limits at turn 4"});
    const DisplayViews views = kit.Loop.TakeDisplayViews();
    ASSERT_EQ(views.Competitors.size(), 1);
    EXPECT_TRUE(views.Changes.carChanges(0) & CarChangeEntry); // a new car
    EXPECT_TRUE(views.Changes.carChanges(0) & CarChangeLaps);
    EXPECT_TRUE(views.Changes.hasSession(SessionChangeAnnouncements));
    // Taken: the model holds no marks until the next drain, only the lap's refresh flag for the
    // lap dispatcher that clears it.
    EXPECT_TRUE(kit.Model.Changes.changedCars().empty());
    EXPECT_EQ(kit.Model.Changes.sessionChanges(), 0);
    EXPECT_EQ(kit.Model.Changes.LapDataChanged, views.Changes.LapDataChanged);
}

TEST_F(InputLoopTest, ChangingMessagesMarkTheSessionChangedUntilTheShellClearsIt)
{
    // A message of no known type changes nothing.
    kit.Model.Changes.clear();
    kit.Drain({"$Z|unknown|type"});
    EXPECT_FALSE(kit.Loop.SessionChanged);
    kit.Drain({"$A|N||R24|2||N|66535C80|Track limits at turn 4"});
    EXPECT_TRUE(kit.Loop.SessionChanged);
    // The shell wrote the session file; the display taking the same changes later sets nothing.
    kit.Loop.SessionChanged = false;
    kit.Loop.TakeDisplayViews();
    EXPECT_FALSE(kit.Loop.SessionChanged);

    // The web-socket handlers write without a drain: their marks count when the display takes them.
    kit.Options.setChecked(ProgramOption::VexaWebSocket, true);
    kit.Model.Changes.markSession(SessionChangeInfo);
    kit.Loop.TakeDisplayViews();
    EXPECT_TRUE(kit.Loop.SessionChanged);
}

TEST_F(InputLoopTest, ProcessedCountIsShownAfterEachDrain)
{
    int shown = -1;
    QObject::connect(&kit.Loop, &InputLoop::processedCountChanged, [&](int count) { shown = count; });
    kit.Drain({"$A|N||R24|2||N|66535C80|Track limits at turn 4"});
    EXPECT_EQ(shown, 1);
}

} // namespace
