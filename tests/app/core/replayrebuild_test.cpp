#include <gtest/gtest.h>

#include "app/core/replayrebuild.h"
#include "model/bestsections.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/timetext.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small seeded race (every car ran every lap) with its live orderings computed.
struct Race
{
    RaceModel model;
    std::mutex lock;
    ReplayRebuild rebuild{model, lock};

    explicit Race(int divisor = 1)
    {
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 8;
        params.sections = 4;
        params.lines = 6; // SF, L1, L2, L3, then the pit lines PI and PO
        params.timeDivisor = divisor;
        BuildRaceModel(model, params);
        PointViews(model);
        ComputeViewOrderings(model);
    }

    TCompetitorInfo& Live(int n) { return model.CompetitorList[n]; }
    const TCompetitorInfo& Replayed(int n) const { return model.ReplayState.Competitors.at(n); }
    int64_t LapEnd(int n, int lap) { return Live(n).LapTimes.at(lap).ElapsedTime; }

    ReplayOutcome At(int64_t target)
    {
        // A Go To of the target's seconds: the target itself for whole milliseconds.
        ReplayRequest request;
        request.Sender = ReplaySender::GoTo;
        const int32_t divisor = std::max(model.CurrentSession.TimeDivisor, 1);
        request.GoToText = QString::number(double(target) / 1000.0 / divisor, 'f', 4);
        return rebuild.SetReplayElapsedTime(request);
    }

    ReplayOutcome Tick(int speed, uint32_t interval = 100)
    {
        ReplayRequest request;
        request.Sender = ReplaySender::Timer;
        request.Interval = interval;
        request.Speed = speed;
        return rebuild.SetReplayElapsedTime(request);
    }
};

} // namespace

TEST(ReplayRebuild, ACarCutBackBeforeItsFirstLapStandsAtItsStartPosition)
{
    Race race;
    race.Live(2).StartPosition = 5;
    // Seen on the track after the start, as every car of a running session.
    race.Live(2).Telemetry.SampleTime = race.model.CurrentSession.StartDateTime + 0.0001;
    const ReplayOutcome outcome = race.At(1);
    ASSERT_EQ(outcome.Result, ReplayOutcome::Kind::Rebuilt);
    EXPECT_TRUE(race.model.ReplayState.Active);
    const TCompetitorInfo& car = race.Replayed(2);
    EXPECT_EQ(car.Laps, 0);
    EXPECT_EQ(car.CurrentLapIndex, 1);
    EXPECT_EQ(car.PreviousPosition, 5);
    EXPECT_EQ(car.LapsLed, 0);
    EXPECT_EQ(car.FastLap, 0);
    EXPECT_EQ(car.FastTime, 0); // no timed lap: no fastest lap
    EXPECT_EQ(car.ElapsedTime, race.Live(2).LapTimes.at(0).ElapsedTime);
    // The live car is untouched.
    EXPECT_EQ(race.Live(2).Laps, 8);
}

// Go To before any car completed a lap: the cars that crossed a line by then stand first, also a
// car whose only crossing is on its first lap; the others follow in their start order, a car
// without a start position last.
TEST(ReplayRebuild, BeforeTheFirstLapTheCarsThatCrossedALineLeadAndTheOthersFollowInTheirStartOrder)
{
    Race race;
    int64_t firstLapEnd = std::numeric_limits<int64_t>::max();
    for (int n = 0; n < 6; ++n) {
        for (const int lap : {0, 1})
            for (TCrossingInfo& crossing : race.Live(n).LapTimes[lap].Crossings)
                crossing.ElapsedTime = 0;
        firstLapEnd = std::min(firstLapEnd, race.LapEnd(n, 1));
    }
    const int64_t target = firstLapEnd - 1000;
    // Car 5 (index 4) crossed the first timing line of lap 1 by then, no other car any line.
    race.Live(4).LapTimes[1].Crossings[1].ElapsedTime = target - 5000;
    const int32_t startPositions[] = {0, 1, 2, 3, 4, 5}; // the first car has none
    for (int n = 0; n < 6; ++n)
        race.Live(n).StartPosition = startPositions[n];

    ASSERT_EQ(race.At(target).Result, ReplayOutcome::Kind::Rebuilt);
    const TArrayOfScoreboard& order = race.model.ReplayState.MainOrder;
    QList<int32_t> placed;
    for (qsizetype k = 1; k < order.size(); ++k)
        placed << order.at(k).CompetitorIndex;
    EXPECT_EQ(placed, QList<int32_t>({4, 1, 2, 3, 5, 0}));
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(race.Replayed(n).Laps, 0) << n;
}

TEST(ReplayRebuild, CompletedLapsGiveLapsLedLastPitLapAndTheFirstOfTheFastestTimedLaps)
{
    Race race;
    TCompetitorInfo& live = race.Live(0);
    struct LapPlan
    {
        int32_t position;
        const char* status;
        int64_t lapTime;
    };
    const LapPlan plans[] = {{2, "T", 0}, {1, "P", 95000}, {1, "T", 93000}, {3, "T", 93000}, {1, "P", 91000}};
    for (int lap = 1; lap <= 5; ++lap) {
        TLapTimes& record = live.LapTimes[lap];
        record.Position = plans[lap - 1].position;
        record.Status = QString::fromLatin1(plans[lap - 1].status);
        record.LapTime = plans[lap - 1].lapTime;
        record.DriverName = QStringLiteral("Driver %1").arg(lap);
    }
    // The live fastest lap is lap 5, completed after the target.
    live.FastLap = 5;
    live.FastTime = 91000;
    // Just after the end of lap 4: lap 5 is in progress.
    race.At(race.LapEnd(0, 4) + 1);

    const TCompetitorInfo& car = race.Replayed(0);
    EXPECT_EQ(car.Laps, 4);
    EXPECT_EQ(car.CurrentLapIndex, 5);
    EXPECT_EQ(car.LapsLed, 2);
    EXPECT_EQ(car.LastPitLap, 2);
    EXPECT_EQ(car.FastLap, 3);
    EXPECT_EQ(car.FastTime, 93000);
    EXPECT_EQ(car.PreviousPosition, 1); // the position at the end of lap 3
    EXPECT_EQ(car.LastLapTime, 93000);
    // At the wheel: the driver of the lap in progress (one who took over in the pit), or, where
    // its record names none, the driver of the last lap.
    EXPECT_EQ(car.DriverName, QStringLiteral("Driver 5"));
    EXPECT_EQ(car.ElapsedTime, race.LapEnd(0, 4));
    EXPECT_EQ(car.TimeOfDay, live.LapTimes.at(4).TimeOfDay);
    EXPECT_EQ(car.Status, QStringLiteral("Active"));
    live.LapTimes[5].DriverName.clear();
    race.At(race.LapEnd(0, 4) + 1);
    EXPECT_EQ(race.Replayed(0).DriverName, QStringLiteral("Driver 4"));

    // A fastest lap the feed gave that no timed lap record holds (lap 1 has no time), completed by
    // the target, was the car's fastest then too.
    live.FastLap = 1;
    live.FastTime = 89000;
    race.At(race.LapEnd(0, 4) + 1);
    EXPECT_EQ(race.Replayed(0).FastLap, 1);
    EXPECT_EQ(race.Replayed(0).FastTime, 89000);
}

TEST(ReplayRebuild, TheLastLineCrossedBeforeTheTargetPlacesARunningCarOnItsLap)
{
    Race race;
    // A car whose lap 3 is no pit lap: a pit lap's last line is the pit-out line, crossed as it ends.
    int n = 0;
    while (n < race.model.CompetitorList.size() && race.Live(n).LapTimes.at(3).Status != QLatin1String("T"))
        ++n;
    ASSERT_LT(n, race.model.CompetitorList.size());
    TCompetitorInfo& live = race.Live(n);
    const int64_t lapStart = race.LapEnd(n, 3);
    QList<TCrossingInfo>& crossings = live.LapTimes[4].Crossings;
    ASSERT_EQ(crossings.size(), 6);
    // The start/finish slot holds the crossing that ended lap 3 and began lap 4.
    ASSERT_EQ(crossings.at(0).ElapsedTime, lapStart);
    const int64_t times[] = {lapStart, lapStart + 20000, 0, lapStart + 60000, 0, 0};
    for (int j = 0; j < 6; ++j) {
        crossings[j].ElapsedTime = times[j];
        crossings[j].GapOnTrack = 300 + j;
        crossings[j].TrackStatus = QStringLiteral("Y");
        crossings[j].CrossingStatus = QString();
    }
    live.Telemetry.LastLine = QStringLiteral("L3");

    // Mid-lap: L1 was crossed, L2 was not (no time), L3 lies after the target.
    ReplayOutcome outcome = race.At(lapStart + 30000);
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    const TCompetitorInfo& car = race.Replayed(n);
    EXPECT_EQ(car.Telemetry.CurrentTimeLine, 1);
    EXPECT_EQ(car.Telemetry.LastLine, QStringLiteral("L1"));
    EXPECT_EQ(car.Telemetry.CurrentGroupLine, 1);
    EXPECT_EQ(car.Telemetry.LineElapsed, lapStart + 20000);
    EXPECT_EQ(car.Telemetry.LineTrackStatus, QStringLiteral("Y"));
    EXPECT_EQ(car.SectionEntryElapsed, lapStart + 20000);
    EXPECT_EQ(car.GapOnTrack, 301);
    EXPECT_EQ(car.Status, QStringLiteral("Active"));

    // A pit crossing ("P") of a line in the pit lane puts the car in the pit; one of the pit-out
    // line, or of a line outside the pit lane, leaves it running, as the live crossing did.
    struct PitCase
    {
        int line;
        const char* status;
    };
    for (const PitCase& c : {PitCase{4, "In Pit"}, PitCase{5, "Active"}, PitCase{1, "Active"}}) {
        SCOPED_TRACE(c.line);
        const TCrossingInfo saved = crossings.at(c.line);
        crossings[c.line].ElapsedTime = lapStart + 25000;
        crossings[c.line].CrossingStatus = QStringLiteral("P");
        race.At(lapStart + 30000);
        EXPECT_EQ(race.Replayed(n).Status, QString::fromLatin1(c.status));
        crossings[c.line] = saved;
    }

    // Before the first line of the lap the start/finish crossing that began it counts.
    outcome = race.At(lapStart + 500);
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(n).Telemetry.LastLine, QStringLiteral("SF"));
    EXPECT_EQ(race.Replayed(n).SectionEntryElapsed, lapStart);
    EXPECT_EQ(race.Replayed(n).CurrentLapIndex, 4);

    // Without it, the last line crossed on the lap before counts.
    crossings[0].ElapsedTime = 0;
    outcome = race.At(lapStart + 500);
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(n).Telemetry.LastLine, QStringLiteral("L3"));
    EXPECT_LT(race.Replayed(n).Telemetry.LineElapsed, lapStart);

    // Without any crossing the car keeps its live position fields and is named.
    live.Telemetry.LastLine = QStringLiteral("L2");
    for (TCrossingInfo& crossing : live.LapTimes[3].Crossings)
        crossing.ElapsedTime = 0;
    outcome = race.At(lapStart + 500);
    EXPECT_TRUE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(n).Telemetry.LastLine, QStringLiteral("L2"));
}

TEST(ReplayRebuild, ACarWhoseLapsHoldOnlyAPitStartFinishCrossingStandsOnItOrOnNoLineBeforeIt)
{
    Race race;
    TTrackData& track = race.model.TrackModel;
    TTimeLine pitFinish;
    pitFinish.Name = pitFinish.TrackLine = QStringLiteral("SFP");
    pitFinish.IsPitLine = true;
    track.TimeLines.append(pitFinish);
    track.PitSFLine = pitFinish.Name;
    track.PitSFLineIndex = 6;
    TCompetitorInfo& live = race.Live(2);
    live.Telemetry.LastLine = QStringLiteral("L2");
    for (TLapTimes& lap : live.LapTimes)
        for (TCrossingInfo& crossing : lap.Crossings)
            crossing.ElapsedTime = 0;
    // Lap 4 was opened at the pit lane's start/finish line, and that is the only crossing kept.
    const int64_t lapStart = race.LapEnd(2, 3);
    QList<TCrossingInfo>& crossings = live.LapTimes[4].Crossings;
    crossings.resize(7);
    crossings[6].TimeLine = pitFinish.Name;
    crossings[6].ElapsedTime = lapStart;
    crossings[6].Lap = 4;

    ReplayOutcome outcome = race.At(lapStart + 500);
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(2).CurrentLapIndex, 4);
    EXPECT_EQ(race.Replayed(2).Telemetry.CurrentTimeLine, 6);
    EXPECT_EQ(race.Replayed(2).Telemetry.LastLine, QStringLiteral("SFP"));
    EXPECT_EQ(race.Replayed(2).Telemetry.LineElapsed, lapStart);

    // Before it the car crossed nothing: it keeps its live position fields and is named.
    outcome = race.At(lapStart - 500);
    EXPECT_TRUE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(2).CurrentLapIndex, 3);
    EXPECT_EQ(race.Replayed(2).Telemetry.LastLine, QStringLiteral("L2"));
}

TEST(ReplayRebuild, ACrossingOfALineTheTrackDoesNotHaveKeepsTheLivePositionFields)
{
    Race race;
    TCompetitorInfo& live = race.Live(1);
    const int64_t lapStart = race.LapEnd(1, 3);
    // One more crossing than the track has timing lines.
    QList<TCrossingInfo>& crossings = live.LapTimes[4].Crossings;
    for (TCrossingInfo& crossing : crossings)
        crossing.ElapsedTime = lapStart + 1000;
    crossings.append(crossings.last());
    crossings.last().ElapsedTime = lapStart + 2000;
    live.Telemetry.LastLine = QStringLiteral("L2");
    live.Telemetry.CurrentTimeLine = 2;

    const ReplayOutcome outcome = race.At(lapStart + 5000);
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    EXPECT_EQ(race.Replayed(1).Telemetry.CurrentTimeLine, 2);
    EXPECT_EQ(race.Replayed(1).Status, QStringLiteral("Active"));
}

TEST(ReplayRebuild, ARetiredCarKeepsItsLiveStatusWithoutACrossingSearch)
{
    Race race;
    TCompetitorInfo& live = race.Live(3);
    live.Laps = 3;
    live.LapTimes.resize(4);
    live.Status = QStringLiteral("Retired");
    live.Telemetry.LastLine = QStringLiteral("PI");

    const ReplayOutcome outcome = race.At(race.LapEnd(0, 6));
    EXPECT_FALSE(outcome.CarsWithoutCrossing.contains(live.Number));
    const TCompetitorInfo& car = race.Replayed(3);
    EXPECT_EQ(car.Laps, 3);
    EXPECT_EQ(car.Status, QStringLiteral("Retired"));
    EXPECT_EQ(car.Telemetry.LastLine, QStringLiteral("PI"));
}

TEST(ReplayRebuild, TheSessionTakesTheTotalsOfTheFlagPeriodInForceAndTheLeadersLaps)
{
    Race race(10);
    ArrayOfFlagInfo& flags = race.model.FlagHistory;
    ASSERT_GE(flags.size(), 3);
    TFlagInfo& yellow = flags[1];
    ASSERT_EQ(yellow.TrackStatus, QStringLiteral("Y"));
    yellow.GreenTime = 1234560; // time units of divisor 10
    yellow.YellowTime = 0;
    yellow.RedTime = 50000;
    yellow.LeadChanges = 4;
    yellow.AverageSpeed = 101.5;

    const int64_t target = yellow.Elapsed + 10;
    race.At(target);
    const TSessionInfo& s = race.model.ReplayState.Session;
    EXPECT_DOUBLE_EQ(s.ElapsedSeconds, double(target) / 10000.0);
    EXPECT_EQ(s.TrackStatus, QStringLiteral("Y"));
    EXPECT_DOUBLE_EQ(s.LastFlagChangeElapsed, yellow.Elapsed / 10000.0);
    EXPECT_DOUBLE_EQ(s.GreenTime, 123.456);
    EXPECT_DOUBLE_EQ(s.RedTime, 5.0);
    EXPECT_EQ(s.LeadChanges, 4);
    EXPECT_DOUBLE_EQ(s.AverageSpeed, 101.5);

    // The laps the leader completed before the target, by their flags.
    int green = 0;
    int yellowLaps = 0;
    int lap = 1;
    for (; lap < race.model.LapChartOrders.size(); ++lap) {
        const TLapInfo& leader = race.model.LapChartOrders.at(lap).at(1);
        if (leader.ElapsedTime >= target)
            break;
        (leader.TrackStatus == QLatin1String("Y") ? yellowLaps : green)++;
    }
    EXPECT_EQ(s.GreenLaps, green);
    EXPECT_EQ(s.YellowLaps, yellowLaps);
    EXPECT_EQ(s.CurrentLap, lap);
    EXPECT_EQ(s.LapsToGo, race.model.CurrentSession.TotalLaps - (lap - 1));

    // The time of day in the live unit: milliseconds times the divisor.
    const TSessionInfo& live = race.model.CurrentSession;
    const double startDay = live.StartDateTime - std::floor(live.StartDateTime);
    const int64_t dayMs = (std::llround(startDay * 86400000.0) + target / 10) % 86400000;
    EXPECT_EQ(s.TimeOfDayMs, dayMs * 10);
    EXPECT_DOUBLE_EQ(s.TimeOfDay, live.StartDateTime + double(target / 10) / 86400000.0);
}

TEST(ReplayRebuild, AnEmptyFlagHistoryLeavesTheSessionClockAtItsLiveValues)
{
    Race race;
    race.model.FlagHistory.clear();
    const TSessionInfo live = race.model.CurrentSession;
    const int64_t target = race.LapEnd(0, 3);
    race.At(target);
    const TSessionInfo& s = race.model.ReplayState.Session;
    EXPECT_DOUBLE_EQ(s.ElapsedSeconds, double(target) / 1000.0);
    EXPECT_EQ(s.TrackStatus, live.TrackStatus);
    EXPECT_EQ(s.GreenTime, live.GreenTime);
    EXPECT_EQ(s.GreenLaps, live.GreenLaps);
    EXPECT_EQ(s.TimeOfDayMs, live.TimeOfDayMs);
    EXPECT_EQ(s.TimeOfDayText, live.TimeOfDayText);
    EXPECT_EQ(s.LapsToGo, live.LapsToGo);
}

TEST(ReplayRebuild, ANegativeTargetOrAnUnreadableTimeReturnsToTheLiveData)
{
    Race race;
    race.At(race.LapEnd(0, 2));
    ASSERT_EQ(race.model.viewSource(), ViewSource::Replay);

    ReplayRequest request;
    request.Sender = ReplaySender::GoTo;
    request.GoToText = QStringLiteral("half past");
    EXPECT_EQ(race.rebuild.SetReplayElapsedTime(request).Result, ReplayOutcome::Kind::InvalidTime);
    EXPECT_FALSE(race.model.ReplayState.Active);
    EXPECT_EQ(race.model.viewSource(), ViewSource::Live);

    // One second in, speed -50 steps 5 s back at every tick: the first tick goes live, and every
    // further one computes a negative target again from the same replayed moment.
    race.At(1000);
    ASSERT_TRUE(race.model.ReplayState.Active);
    for (int tick = 0; tick < 3; ++tick) {
        const ReplayOutcome outcome = race.Tick(-50);
        EXPECT_EQ(outcome.Result, ReplayOutcome::Kind::Live);
        EXPECT_EQ(outcome.Target, 1000 - 5000);
        EXPECT_FALSE(race.model.ReplayState.Active);
        EXPECT_EQ(race.model.viewSource(), ViewSource::Live);
    }
}

// Go To (and the position bar and the timer), Live and a step back past the start each point the
// views at other data: the change set says so, so that every window rebuilds at the next tick.
TEST(ReplayRebuild, EveryChangeOfWhatTheViewsShowMarksTheViewsReplaced)
{
    Race race;
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"Go To", [&] { race.At(race.LapEnd(0, 2)); }},
        {"timer", [&] { race.Tick(1); }},
        {"Live", [&] { race.rebuild.GoLive(); }},
        {"back past the start",
         [&] {
             race.At(1000);
             race.model.Changes.clear();
             race.Tick(-50);
         }},
    };
    for (const auto& [name, move] : moves) {
        race.model.Changes.clear();
        move();
        EXPECT_TRUE(race.model.Changes.hasSession(SessionChangeViewReplaced)) << name;
    }
}

TEST(ReplayRebuild, TimerTicksStepByIntervalTimesSpeedAndSpeedZeroRebuildsTheSameMoment)
{
    Race race(10);
    race.At(600000);
    EXPECT_EQ(race.Tick(3).Target, 600000 + 100 * 3 * 10);
    race.Tick(0);
    const TReplayState first = race.model.ReplayState;
    const ReplayOutcome again = race.Tick(0);
    EXPECT_EQ(again.Target, 603000);
    EXPECT_TRUE(race.model.ReplayState == first);
}

TEST(ReplayRebuild, ThePositionBarTakesItsShareOfTheLiveElapsedTimeAndOtherSendersPlaceIt)
{
    Race race;
    const TSessionInfo& live = race.model.CurrentSession;
    ReplayRequest bar;
    bar.Sender = ReplaySender::PositionBar;
    bar.Position = 300;
    bar.Maximum = 300;
    ReplayOutcome outcome = race.rebuild.SetReplayElapsedTime(bar);
    EXPECT_EQ(outcome.Target, int64_t(std::trunc(live.ElapsedSeconds * 1000.0)));
    EXPECT_FALSE(outcome.BarPosition.has_value()); // the bar's own move does not move it again

    ReplayRequest goTo;
    goTo.Sender = ReplaySender::GoTo;
    goTo.GoToText = FormatSeconds(live.ElapsedSeconds / 4, true, 3);
    goTo.Maximum = 300;
    outcome = race.rebuild.SetReplayElapsedTime(goTo);
    ASSERT_TRUE(outcome.BarPosition.has_value());
    EXPECT_NEAR(*outcome.BarPosition, 75, 1);
    EXPECT_EQ(race.rebuild.GoToDefaultText(), FormatSeconds(double(outcome.Target) / 1000.0, true, 3));
}

TEST(ReplayRebuild, TheReplayedMomentStopsAtTheLiveTimeAndTheBarShowsWhereTheWindowsAre)
{
    Race race;
    const TSessionInfo& live = race.model.CurrentSession;
    const int64_t liveTarget = int64_t(std::trunc(live.ElapsedSeconds * 1000.0));
    // Live data: the bar stands at its end.
    EXPECT_EQ(race.rebuild.CurrentBarPosition(300), std::optional<int>(300));

    // Speed 50 from two seconds before the live time: the clock stops at the live time.
    race.At(liveTarget - 2000);
    EXPECT_NEAR(*race.rebuild.CurrentBarPosition(300), 300 * double(liveTarget - 2000) / double(liveTarget), 1);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(race.Tick(50).Target, liveTarget);

    // A typed time beyond the live one shows the live time too.
    ReplayRequest goTo;
    goTo.Sender = ReplaySender::GoTo;
    goTo.GoToText = FormatSeconds(live.ElapsedSeconds + 3600, true, 3);
    goTo.Maximum = 300;
    const ReplayOutcome outcome = race.rebuild.SetReplayElapsedTime(goTo);
    EXPECT_EQ(outcome.Target, liveTarget);
    EXPECT_EQ(outcome.BarPosition, std::optional<int>(300));
}

TEST(ReplayRebuild, TheLiveDataAndOrderingsAreUnchangedByARebuild)
{
    Race race;
    // A team car: the track order takes a reference copy of it.
    race.model.TeamCarIndex = 2;
    race.model.CurrentSession.SessionLength = 3 * 3600;
    // The views show the live data, as the display tick leaves them.
    PointViews(race.model);
    ComputeViewOrderings(race.model);
    const std::unique_ptr<RaceModel> before = race.model.StagingCopy();
    race.At(race.LapEnd(0, 4) + 5000);
    ASSERT_TRUE(race.model.ReplayState.Active);

    const RaceModel& after = race.model;
    EXPECT_TRUE(after.CompetitorList == before->CompetitorList);
    EXPECT_TRUE(after.CurrentSession == before->CurrentSession);
    EXPECT_TRUE(after.ClassTable == before->ClassTable);
    EXPECT_TRUE(after.ProjectedClassTable == before->ProjectedClassTable);
    EXPECT_TRUE(after.SessionBestSections == before->SessionBestSections);
    EXPECT_EQ(after.Changes.BestSectionsChanged, before->Changes.BestSectionsChanged);
    EXPECT_EQ(after.ProjectionLapTime, before->ProjectionLapTime);
    EXPECT_TRUE(after.ReferenceCompetitor == before->ReferenceCompetitor);
    const std::array<TArrayOfScoreboard*, 9> now = race.model.Orderings();
    const std::array<TArrayOfScoreboard*, 9> then = before->Orderings();
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_TRUE(*now[i] == *then[i]) << "ordering " << i;

    // The replay's own orderings were filled over the cut-back cars.
    const TReplayState& replay = race.model.ReplayState;
    EXPECT_EQ(replay.MainOrder.size(), 7);
    EXPECT_EQ(replay.OverallRankOrder.size(), 7);
    EXPECT_EQ(replay.LastLapOrder.size(), 7);
    EXPECT_GT(replay.TrackOrder.size(), 1);
    for (qsizetype place = 1; place < replay.MainOrder.size(); ++place)
        EXPECT_EQ(replay.Competitors.at(replay.MainOrder.at(place).CompetitorIndex).Position, place);
}

TEST(ReplayRebuild, CompetitorCopiesShareTheLiveLapLists)
{
    Race race;
    race.At(race.LapEnd(0, 5) + 100);
    for (qsizetype n = 0; n < race.model.CompetitorList.size(); ++n) {
        const TCompetitorInfo& live = race.model.CompetitorList.at(n);
        const TCompetitorInfo& copy = race.model.ReplayState.Competitors.at(n);
        EXPECT_EQ(copy.LapTimes.constData(), live.LapTimes.constData()) << "car " << n;
        EXPECT_EQ(copy.LapTimes.at(3).Crossings.constData(), live.LapTimes.at(3).Crossings.constData());
    }
}

// A car's best sections at a moment are those of the sections it had run by then: its completed
// laps, and of the lap it was running only the sections it had ended. The same best recalculated
// over a lap list cut back to what had been run is the oracle.
TEST(ReplayRebuild, BestSectionsAreThoseOfTheSectionsRunByTheTarget)
{
    Race race;
    for (const int lap : {1, 4, 8}) {
        race.At(race.LapEnd(0, lap) - 10);
        // The moment shown (a moment past the live time stops at it).
        const int64_t target = std::llround(race.model.ReplayState.Session.ElapsedSeconds * 1000.0);
        for (qsizetype n = 0; n < race.model.CompetitorList.size(); ++n) {
            const TCompetitorInfo& replayed = race.Replayed(int(n));
            TCompetitorInfo check = replayed;
            check.LapTimes.resize(std::min<qsizetype>(replayed.Laps + 2, check.LapTimes.size()));
            const qsizetype running = replayed.Laps + 1;
            if (running < check.LapTimes.size()) {
                QList<TSectionTimes>& sections = check.LapTimes[running].Sections;
                for (qsizetype s = 0; s < sections.size(); ++s) {
                    const int64_t end = SectionEndElapsed(race.model, replayed, running, s);
                    if (end <= 0 || end >= target)
                        sections[s].SectionTime = 0;
                }
            }
            check.CurrentLapIndex = replayed.Laps + 1;
            RecalculateBestSections(race.model, check, -1);
            ASSERT_EQ(replayed.BestSections.Sections.size(), check.BestSections.Sections.size());
            for (qsizetype s = 0; s < check.BestSections.Sections.size(); ++s) {
                EXPECT_EQ(replayed.BestSections.Sections.at(s).SectionTime,
                          check.BestSections.Sections.at(s).SectionTime)
                    << "lap " << lap << " car " << n << " section " << s;
                EXPECT_EQ(replayed.BestSections.Sections.at(s).Lap, check.BestSections.Sections.at(s).Lap);
            }
            EXPECT_EQ(replayed.BestSections.LapTime, check.BestSections.LapTime);
        }
    }
}

// The fastest sections of a car were run on the lap it was on at the moment: the one it had ended
// by then is its best, the one it ran after the moment is not yet, nor does it make the optimal lap.
TEST(ReplayRebuild, ASectionRunAfterTheMomentOnTheLapInProgressIsNoBestYet)
{
    Race race;
    TCompetitorInfo& live = race.Live(0);
    constexpr int lap = 5;
    for (const qsizetype s : {1, 2})
        live.LapTimes[lap].Sections[s].SectionTime = 1000; // faster than any other
    RecalculateBestSections(race.model, live, -1);
    ASSERT_EQ(live.BestSections.Sections.at(2).Lap, lap);
    const int64_t endOfFirst = SectionEndElapsed(race.model, live, lap, 1);
    const int64_t endOfSecond = SectionEndElapsed(race.model, live, lap, 2);
    ASSERT_GT(endOfSecond, endOfFirst + 2);

    race.At(endOfFirst + 1);
    const TCompetitorInfo& replayed = race.Replayed(0);
    ASSERT_EQ(replayed.Laps, lap - 1);
    EXPECT_EQ(replayed.BestSections.Sections.at(1).Lap, lap);
    EXPECT_EQ(replayed.BestSections.Sections.at(1).SectionTime, 1000);
    EXPECT_LT(replayed.BestSections.Sections.at(2).Lap, lap);
    EXPECT_GT(replayed.BestSections.Sections.at(2).SectionTime, 1000);
    EXPECT_GT(replayed.BestSections.LapTime, live.BestSections.LapTime);

    race.At(endOfSecond + 1);
    EXPECT_EQ(race.Replayed(0).BestSections.Sections.at(2).Lap, lap);
    EXPECT_EQ(race.Replayed(0).BestSections.LapTime, live.BestSections.LapTime);
}

TEST(ReplayRebuild, StatusTextsNameTheCostAndTheCarWithoutACrossing)
{
    const QTime now(14, 2, 3, 456);
    EXPECT_EQ(ReplayCostText(12.4, now), QStringLiteral("Took 12 ms at 14:02:03.456"));
    EXPECT_EQ(NoLineCrossingText(QStringLiteral("07"), now),
              QStringLiteral("No Line Crossing Found for Car #07 @ 14:02:03.456"));
    RaceModel model;
    model.CurrentSession.TimeDivisor = 10;
    EXPECT_EQ(ReplayTargetText(model, 37230000), QStringLiteral("1:02:03"));
}

namespace {

// Where a car stood on the track at one moment.
struct CarPlace
{
    QString Number;
    QString Line;     // the timing line of its last crossing
    QString LastLine; // the line its place on the track is reckoned from
    int32_t LapIndex = 0;
    int32_t LineElapsed = 0;
    int32_t ProjectedLapTime = 0; // the lap in progress projected at that crossing
    int32_t ProjectedBestTime = 0;
};

std::vector<CarPlace> PlacesOf(const RaceModel& model, const ArrayOfCompetitors& cars)
{
    std::vector<CarPlace> places;
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (const TCompetitorInfo& car : cars) {
        const int32_t line = car.Telemetry.CurrentTimeLine;
        places.push_back({car.Number, line >= 0 && line < lines.size() ? lines.at(line).Name : QString(),
                          car.Telemetry.LastLine, car.CurrentLapIndex, car.Telemetry.LineElapsed, car.ProjectedLapTime,
                          car.ProjectedBestTime});
    }
    return places;
}

// The elapsed time of a crossing line ("$L", field 8 in hexadecimal); -1 for any other line.
int64_t CrossingLineElapsed(std::string_view line)
{
    if (!line.starts_with("$L"))
        return -1;
    size_t at = 0;
    for (int field = 0; field < 8; ++field) {
        at = line.find('\xA6', at);
        if (at == std::string_view::npos)
            return -1;
        ++at;
    }
    const size_t end = line.find('\xA6', at);
    return std::stoll(std::string(line.substr(at, end - at)), nullptr, 16);
}

} // namespace

// Also with the projection of its lap in progress that the live crossing gave it, from its fast
// lap and best lap of the moment and the leader and reference car of the moment's orders, once it
// has completed a lap.
TEST(ReplayRebuild, EveryCarStandsOnTheLineAndLapTheLiveModelHeldAtThatMomentOfADecodedRace)
{
    // 20 moments from 100 s on, every 170 s (time units of a divisor of 1, as the generator writes).
    std::vector<int64_t> targets;
    for (int i = 0; i < 20; ++i)
        targets.push_back(100000 + int64_t(i) * 170000);
    std::vector<std::vector<CarPlace>> live(targets.size());
    std::vector<CarPlace> beforeLine;
    size_t next = 0;
    bool compared = false;
    ReplayGeneratedRace({.cars = 20, .hours = 1, .seed = 4}, [&](RaceModel& model, std::string_view line) {
        // The views show the live data, as the program's display tick points them: the track order
        // is then kept over the live cars with every crossing, as over the replayed ones.
        if (model.viewSource() == ViewSource::None)
            PointViews(model);
        const int64_t elapsed = CrossingLineElapsed(line);
        // This crossing is the first at or after the moment: the live model held the places of the
        // line before it.
        while (next < targets.size() && elapsed >= targets[next])
            live[next++] = beforeLine;
        if (next == targets.size()) {
            EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
            for (size_t t = 0; t < targets.size(); ++t) {
                SCOPED_TRACE("moment " + std::to_string(targets[t]));
                RebuildReplayState(model, targets[t]);
                const std::vector<CarPlace> replayed = PlacesOf(model, model.ReplayState.Competitors);
                EXPECT_EQ(replayed.size(), live[t].size());
                for (size_t c = 0; c < std::min(replayed.size(), live[t].size()); ++c) {
                    SCOPED_TRACE("car " + live[t][c].Number.toStdString());
                    EXPECT_EQ(replayed[c].Number, live[t][c].Number);
                    EXPECT_EQ(replayed[c].Line, live[t][c].Line);
                    EXPECT_EQ(replayed[c].LastLine, live[t][c].LastLine);
                    EXPECT_EQ(replayed[c].LapIndex, live[t][c].LapIndex);
                    EXPECT_EQ(replayed[c].LineElapsed, live[t][c].LineElapsed);
                    // On its first lap a car is projected from the session's reference lap, of
                    // which the model keeps only the latest.
                    if (live[t][c].LapIndex > 1) {
                        EXPECT_EQ(replayed[c].ProjectedLapTime, live[t][c].ProjectedLapTime);
                        EXPECT_EQ(replayed[c].ProjectedBestTime, live[t][c].ProjectedBestTime);
                    }
                }
            }
            compared = true;
            return false;
        }
        beforeLine = PlacesOf(model, model.CompetitorList);
        return true;
    });
    EXPECT_TRUE(compared);
}

// The stops made by the target: the car's count less its pit-lane visits after the target; a stop
// the feed counted that no visit shows was made on the last pit lap ("P") no visit stands for, or,
// without one, before the session's laps. Never below none.
TEST(ReplayRebuild, PitStopsAreTheCountLessTheVisitsAfterTheTarget)
{
    struct Case
    {
        int64_t count; // the live count
        int pitLap;    // a pit lap without a visit; 0 for none
        int afterLap;  // the target: just after the end of this lap
        int64_t expected;
    };
    // Visits on laps 2 and 5.
    const Case cases[] = {{2, 0, 1, 0}, {2, 0, 3, 1}, {2, 0, 6, 2}, {3, 0, 1, 1}, {3, 0, 6, 3},
                          {1, 0, 1, 0}, {3, 7, 6, 2}, {3, 7, 7, 3}, {3, 4, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " pit lap " << c.pitLap << " after lap "
                                        << c.afterLap);
        Race race;
        TCompetitorInfo& live = race.Live(1);
        live.PitLaneTimes.clear();
        for (qsizetype lap = 1; lap < live.LapTimes.size(); ++lap)
            live.LapTimes[lap].Status = QStringLiteral("T");
        for (const int lap : {2, 5}) {
            TSectionTimes visit;
            visit.Lap = lap;
            live.PitLaneTimes.append(visit);
            live.LapTimes[lap].Status = QStringLiteral("P");
        }
        if (c.pitLap > 0)
            live.LapTimes[c.pitLap].Status = QStringLiteral("P");
        live.PitStops = c.count;
        race.At(race.LapEnd(1, c.afterLap) + 1);
        EXPECT_EQ(race.Replayed(1).PitStops, c.expected);
    }
}

// The running order of a moment starts from the live one, whatever an earlier Go To left, and the
// class places number the cars of each class in that order.
TEST(ReplayRebuild, TheSameMomentGivesTheSameOrderAndClassPlacesWhateverWasShownBefore)
{
    Race race;
    const int64_t moment = race.LapEnd(0, 4) + 1;
    // The first car of the list completed no lap: an order of empty slots (the first Go To's) puts
    // it first, where a race whose leader has no lap keeps its order.
    race.Live(0).Laps = 0;
    const auto places = [&] {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const TCompetitorInfo& car : race.model.ReplayState.Competitors)
            out.emplace_back(car.Position, car.ClassPosition);
        return out;
    };
    race.At(moment);
    const auto first = places();
    race.At(race.LapEnd(0, 1) + 1);
    race.At(moment);
    EXPECT_EQ(places(), first);

    const ArrayOfCompetitors& cars = race.model.ReplayState.Competitors;
    for (const TCompetitorInfo& car : cars) {
        SCOPED_TRACE(car.Number.toStdString());
        const auto ahead = std::count_if(cars.begin(), cars.end(), [&](const TCompetitorInfo& other) {
            return other.ClassIndex == car.ClassIndex && other.Position >= 1 && other.Position < car.Position;
        });
        EXPECT_GE(car.Position, 1);
        EXPECT_EQ(car.ClassPosition, ahead + 1);
    }
}
