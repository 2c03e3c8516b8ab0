#include "crossingtestkit.h"
#include "model/rollinglap.h"
#include "sessiondb/linecrossinglog.h"

#include <gtest/gtest.h>

using namespace crossingkit;

namespace {

class RollingLap : public testing::Test
{
protected:
    void SetUp() override { BuildTrack(model); }

    // Crosses a line and brings the car's live figures up to date.
    void Pass(TCompetitorInfo& car, const Crossing& c)
    {
        Cross(model, car, c);
        UpdateRollingLap(model, car);
    }
    void Finish(TCompetitorInfo& car, int64_t elapsed, int64_t lapTime)
    {
        const int32_t lap = car.CurrentLapIndex;
        CrossFinishLine(model, car, elapsed);
        TLapTimes& done = car.LapTimes[lap];
        done.LapTime = lapTime;
        done.ElapsedTime = elapsed;
        car.ElapsedTime = elapsed;
        if (car.FastTime < 1 || lapTime < car.FastTime) {
            car.FastTime = lapTime;
            car.FastLap = lap;
            car.BestLap = done;
        }
        UpdateRollingLap(model, car);
    }
    // Laps 1 and 2 of 90 and 89 s: SF at 1000, 91000 and 180000; L1 30, 29 s into them.
    TCompetitorInfo& TwoLaps(const QString& number = QStringLiteral("7"))
    {
        TCompetitorInfo& car = AddCar(model, number, 1);
        Pass(car, {"SF", 1000});
        Pass(car, {"L1", 31000});
        Finish(car, 91000, 90000);
        Pass(car, {"L1", 120000});
        Finish(car, 180000, 89000);
        return car;
    }
    // Places car indexes 1.. in an ordering in the order given.
    static void Order(TArrayOfScoreboard& order, std::initializer_list<int32_t> indexes)
    {
        ResetOrdering(order);
        for (int32_t i : indexes)
            order.append({i, 0});
    }

    RaceModel model;
};

TEST_F(RollingLap, CarThatIsNotRunningGetsNoProjection)
{
    TCompetitorInfo& car = TwoLaps();
    const int32_t rolling = car.RollingLapTime;
    ASSERT_GT(rolling, 0);
    car.Status = QStringLiteral("In Pit");
    car.LiveDelta = car.ReferenceDelta = car.OwnSectionDelta = car.ProjectedRank = 5;
    Pass(car, {"L1", 211000});
    EXPECT_EQ(car.LiveDelta, 0);
    EXPECT_EQ(car.ReferenceDelta, 0);
    EXPECT_EQ(car.OwnSectionDelta, 0);
    EXPECT_EQ(car.ProjectedLapTime, 0);
    EXPECT_EQ(car.ProjectedRank, 0);
    EXPECT_EQ(car.ProjectedBestTime, 89000);
    EXPECT_EQ(car.RollingLapTime, rolling);
}

TEST_F(RollingLap, RollingLapIsTheTimeSinceTheSameLineALapEarlier)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Pass(car, {"SF", 1000});
    Pass(car, {"L1", 31000});
    Finish(car, 91000, 90000);
    EXPECT_EQ(car.RollingLapTime, 90000);
    Pass(car, {"L1", 120500});
    EXPECT_EQ(car.RollingLapTime, 89500);
    EXPECT_EQ(car.LapElapsed, 29500);
}

TEST_F(RollingLap, NoBestRollingLapOnTheFirstTwoLaps)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Pass(car, {"SF", 1000});
    Pass(car, {"L1", 31000});
    Finish(car, 91000, 90000);
    Pass(car, {"L1", 120000});
    ASSERT_EQ(car.RollingLapTime, 89000);
    EXPECT_EQ(car.BestRollingLap.LapTime, 0);
    Finish(car, 180000, 89000); // two laps done
    EXPECT_EQ(car.BestRollingLap.LapTime, 89000);
    Pass(car, {"L1", 208000}); // 88 s since L1 on lap 2
    EXPECT_EQ(car.BestRollingLap.LapTime, 88000);
    EXPECT_EQ(car.BestRollingLap.Lap, 3);
    EXPECT_EQ(car.BestRollingLap.ElapsedTime, 208000);
    ASSERT_EQ(car.BestRollingLap.Sections.size(), model.TrackModel.Sections.size());
    ASSERT_EQ(car.BestRollingLap.Crossings.size(), model.TrackModel.TimeLines.size());
    // S1 of lap 3 from lap 3, S2 and S3 from lap 2; crossings up to L1 from lap 3, later ones from lap 2.
    EXPECT_EQ(car.BestRollingLap.Sections[0], car.LapTimes[3].Sections[0]);
    EXPECT_EQ(car.BestRollingLap.Sections[2], car.LapTimes[2].Sections[2]);
    EXPECT_EQ(car.BestRollingLap.Crossings[1].ElapsedTime, 208000);
    EXPECT_EQ(car.BestRollingLap.Crossings[0].ElapsedTime, 180000);
}

TEST_F(RollingLap, EqualRollingLapDoesNotReplaceTheBest)
{
    TCompetitorInfo& car = TwoLaps();
    Pass(car, {"L1", 208000});
    const TLapTimes best = car.BestRollingLap;
    Finish(car, 268000, 88000); // 88 s since SF of lap 3
    EXPECT_EQ(car.RollingLapTime, 88000);
    EXPECT_EQ(car.BestRollingLap, best);
}

TEST_F(RollingLap, OwnNumberAheadGivesTheGapAsRollingLap)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    car.PriorCar = QStringLiteral("7");
    car.GapOnTrack = 91000;
    Pass(car, {"L1", 31000}); // no crossing of L1 a lap earlier
    EXPECT_EQ(car.RollingLapTime, 91000);

    car.PriorCar = QStringLiteral("8");
    Pass(car, {"L2", 61000});
    EXPECT_EQ(car.RollingLapTime, 0);
}

TEST_F(RollingLap, WithoutABestLapThereIsNoLiveDelta)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Pass(car, {"SF", 1000});
    Pass(car, {"L1", 31000});
    EXPECT_EQ(car.LapElapsed, 30000);
    EXPECT_EQ(car.LiveDelta, 0);
    EXPECT_FALSE(car.LiveDeltaKnown);
}

TEST_F(RollingLap, LiveDeltaAndProjectionFromTheOwnBestLap)
{
    TCompetitorInfo& car = TwoLaps();
    Pass(car, {"L1", 210500}); // 30.5 s into lap 3; lap 2 was 29 s there
    EXPECT_EQ(car.LiveDelta, 1500);
    EXPECT_TRUE(car.LiveDeltaKnown);
    EXPECT_EQ(car.ProjectedLapTime, 90500);
    EXPECT_EQ(car.ProjectedBestTime, 89000);
    Pass(car, {"L2", 238000}); // 58 s in; no L2 on the best lap: no delta
    EXPECT_EQ(car.LiveDelta, 0);
    EXPECT_FALSE(car.LiveDeltaKnown);
    EXPECT_EQ(car.ProjectedLapTime, 89000);
}

TEST_F(RollingLap, ALapWhoseStartWasNotSeenIsNeitherComparedNorProjected)
{
    model.CurrentSession.RunType = QStringLiteral("P");
    TwoLaps(QStringLiteral("1"));
    // Joined late: the scoreboard gave 12 laps and a best lap, no start/finish crossing was seen.
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Order(model.MainOrder, {0, 1});
    car.Laps = 12;
    car.FastTime = 88000;
    car.BestLap.LapTime = 88000;
    car.BestLap.Lap = 12;
    Pass(car, {"L1", 5000000});
    EXPECT_EQ(car.LapElapsed, 0);
    EXPECT_FALSE(car.LiveDeltaKnown);
    EXPECT_EQ(car.ReferenceDelta, 0);
    EXPECT_EQ(car.ProjectedLapTime, -1); // none
    EXPECT_EQ(car.ProjectedBestTime, 88000);

    // From its next start/finish crossing on the lap is measured again.
    Pass(car, {"SF", 5060000});
    Pass(car, {"L1", 5091000});
    EXPECT_EQ(car.LapElapsed, 31000);
    EXPECT_EQ(car.ReferenceDelta, 2000);
    EXPECT_GT(car.ProjectedLapTime, 0);
}

TEST_F(RollingLap, ReferenceDeltaAgainstTheLeadersBestLap)
{
    model.CurrentSession.RunType = QStringLiteral("P");
    TwoLaps(QStringLiteral("1"));
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Order(model.MainOrder, {0, 1});
    Pass(car, {"SF", 300000});
    Pass(car, {"L1", 331000}); // 31 s in; the leader's best lap reached L1 after 29 s
    EXPECT_EQ(model.CompetitorList[0].BestLap.Lap, 2);
    EXPECT_EQ(car.ReferenceDelta, 2000);
    // Without a fast or best lap of its own the car projects from the leader's fast lap.
    car.ElapsedTime = 300000;
    Pass(car, {"L1", 331000});
    EXPECT_EQ(car.ProjectedLapTime, 89000 + 31000 - 29000);

    // In a race the reference is the best overall rank.
    model.CurrentSession.RunType = QStringLiteral("R");
    Order(model.OverallRankOrder, {1, 0});
    Pass(car, {"L1", 331000});
    EXPECT_EQ(car.ReferenceDelta, 0);
}

TEST_F(RollingLap, SectionModeAddsTheCompletedSectors)
{
    model.UseSectionTime = true;
    TCompetitorInfo& car = TwoLaps();
    car.BestLap = car.LapTimes[2];
    Pass(car, {"L1", 211000}); // S1 of lap 3: 31 s; of the best lap 29 s
    EXPECT_EQ(car.LapElapsed, 31000);
    EXPECT_EQ(car.OwnSectionDelta, 2000);
    EXPECT_EQ(car.LiveDelta, 2000);
    EXPECT_TRUE(car.LiveDeltaKnown);
}

// A car read back from a session file has its LiveDelta but not whether it was measured: the mark
// is derived again from the laps, and gives what the crossing gave live.
TEST_F(RollingLap, TheMeasuredMarkOfTheLiveDeltaIsDerivedAgainFromTheLaps)
{
    const auto expectDerivedAsLive = [&](const TCompetitorInfo& live, const char* where) {
        for (const bool start : {false, true}) {
            TCompetitorInfo read = live;
            read.LiveDeltaKnown = start;
            const TCompetitorInfo before = read;
            DeriveLiveDeltaKnown(model, read);
            EXPECT_EQ(read.LiveDeltaKnown, live.LiveDeltaKnown) << where;
            read.LiveDeltaKnown = before.LiveDeltaKnown;
            EXPECT_EQ(read, before) << where << ": nothing else changes";
        }
    };
    for (const bool sections : {false, true}) {
        model.UseSectionTime = sections;
        TCompetitorInfo& car = TwoLaps(sections ? QStringLiteral("8") : QStringLiteral("7"));
        expectDerivedAsLive(car, "at the start/finish line, level with the best lap");
        Pass(car, {"L1", 210500});
        expectDerivedAsLive(car, "at a line the best lap crossed");
        Pass(car, {"L2", 238000});
        expectDerivedAsLive(car, "at a line the best lap has no crossing of");
        car.Status = QStringLiteral("In Pit");
        Pass(car, {"L1", 300000});
        expectDerivedAsLive(car, "in the pit");
    }
    model.UseSectionTime = false;
    TCompetitorInfo& late = AddCar(model, QStringLiteral("9"), 1);
    late.Laps = 12;
    late.BestLap.LapTime = 88000;
    late.BestLap.Lap = 12;
    Pass(late, {"L1", 5000000});
    expectDerivedAsLive(late, "a lap whose start was not seen");
}

TEST_F(RollingLap, ProjectedRankOutsideRaces)
{
    model.CurrentSession.RunType = QStringLiteral("P");
    struct Case
    {
        int64_t fastTime;
        int32_t rolling;
        int32_t rank;
    };
    // Cars in places 1 and 2 with fast laps 88 and 89 s; the car is third with 90 s.
    for (const Case& c : {Case{90000, 88500, 2}, Case{90000, 87000, 1}, Case{90000, 91000, 3}, Case{0, 0, 3}}) {
        RaceModel m;
        BuildTrack(m);
        m.CurrentSession.RunType = QStringLiteral("P");
        AddCar(m, QStringLiteral("1"), 5).FastTime = 88000;
        AddCar(m, QStringLiteral("2"), 5).FastTime = 89000;
        TCompetitorInfo& car = AddCar(m, QStringLiteral("3"), 5);
        car.Position = 3;
        car.FastTime = c.fastTime;
        car.GapOnTrack = c.rolling;
        car.PriorCar = QStringLiteral("3"); // the rolling lap becomes the gap
        Order(m.MainOrder, {0, 1, 2});
        Cross(m, car, {"L1", 400000});
        UpdateRollingLap(m, car);
        EXPECT_EQ(car.ProjectedRank, c.rank) << c.rolling;
    }
}

TEST_F(RollingLap, RaceLeavesTheProjectedRank)
{
    TCompetitorInfo& car = TwoLaps();
    car.ProjectedRank = 4;
    Pass(car, {"L1", 210500});
    EXPECT_EQ(car.ProjectedRank, 4);
}

TEST_F(RollingLap, OvalRollingLapUnderTenMinutesBecomesTheProjection)
{
    model.TrackModel.Oval = true;
    model.CurrentSession.RunType = QStringLiteral("P");
    struct Case
    {
        int32_t rolling;
        int32_t projected;
    };
    for (const Case& c : {Case{90000, 90000}, Case{599999, 599999}, Case{600000, 95000}}) {
        TCompetitorInfo& car = AddCar(model, QString::number(c.rolling), 1);
        car.Position = 1;
        car.LapTimes.resize(2);
        car.LapTimes[0].LapTime = 95000; // the fast lap projects 95 s
        car.FastTime = 95000;
        car.PriorCar = car.Number;
        car.GapOnTrack = c.rolling;
        Pass(car, {"L1", 31000});
        EXPECT_EQ(car.RollingLapTime, c.rolling);
        EXPECT_EQ(car.ProjectedLapTime, c.projected) << c.rolling;
        EXPECT_EQ(car.ProjectedBestTime, 95000) << c.rolling;
    }
}

class OvalQualifying : public RollingLap
{
protected:
    void SetUp() override
    {
        RollingLap::SetUp();
        model.TrackModel.Oval = true;
        model.CurrentSession.RunType = QStringLiteral("Q");
        model.CurrentSession.QualifyingLaps = 2;
    }

    // A car that completed its run of two laps on qualifying day `day` with `total`.
    void Qualified(const QString& number, int32_t day, int32_t total)
    {
        TCompetitorInfo& car = AddCar(model, number, 1);
        car.QDay = day;
        car.QualifyingLapCount = 2;
        car.QualifyingTotal = total;
    }
};

TEST_F(OvalQualifying, EarlierDaysStayAheadAndTheOwnPlaceIsPassedOver)
{
    Qualified(QStringLiteral("1"), 1, 190000); // an earlier day: ahead whatever its total
    Qualified(QStringLiteral("2"), 2, 170000);
    Qualified(QStringLiteral("3"), 2, 180000);
    Qualified(QStringLiteral("4"), 2, 185000);
    TCompetitorInfo& car = AddCar(model, QStringLiteral("9"), 2);
    car.QDay = 2;
    car.QualifyingLapCount = 1;
    car.QualifyingTotal = 90000;
    car.QRank = 3;
    car.PriorCar = car.Number;
    car.GapOnTrack = 91000; // the rolling lap: a projected run of 181 s
    Order(model.RollingQualifyingOrder, {0, 1, 4, 2, 3, 0});
    Pass(car, {"L1", 400000});
    EXPECT_EQ(car.ProjectedQualifyingTotal, 181000);
    // The day-1 car, 170 s and 180 s stay ahead (its own place 3 is passed over); 185 s does not.
    EXPECT_EQ(car.ProjectedRank, 4);
    EXPECT_EQ(car.LinePlace, -1); // no session database
}

TEST_F(OvalQualifying, NoProjectedTotalGivesNoPlace)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("9"), 1);
    car.PriorCar = car.Number;
    car.GapOnTrack = 700000; // ten minutes and more: no projected run
    Pass(car, {"L1", 31000});
    EXPECT_EQ(car.ProjectedQualifyingTotal, 0);
    EXPECT_EQ(car.ProjectedRank, -1);
}

TEST_F(OvalQualifying, LinePlaceAmongTheCarsOnTheSameLap)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    model.CurrentSession.SessionCode = QStringLiteral("QUAL");
    // Rows of lap 2 at L1: car 5 at 95 s, car 9 at 94 s, car 6 at 96 s; other laps, lines and
    // flags do not count.
    // Rows of another session held in the same database do not count either.
    auto row = [&](const char* number, const char* line, int lap, const char* flag, qlonglong total,
                   const QString& session = {}) {
        SqlTable& t = *database.db.LineCrossingLogTable;
        t.insert();
        t.setField(u"SessionCode", session.isEmpty() ? model.CurrentSession.SessionCode : session);
        t.setField(u"Number", QString::fromLatin1(number));
        t.setField(u"TimeLine", QString::fromLatin1(line));
        t.setField(u"Lap", lap);
        t.setField(u"TrackStatus", QString::fromLatin1(flag));
        t.setField(u"QTimeToLine", total);
        t.post();
    };
    row("5", "L1", 2, "G", 95000);
    row("4", "L1", 2, "Y", 1000);
    row("3", "L1", 3, "G", 1000);
    row("2", "L2", 2, "G", 1000);
    row("9", "L1", 2, "G", 94000);
    row("6", "L1", 2, "G", 96000);
    row("8", "L1' OR '1'='1", 2, "G", 1000);
    row("7", "L1", 2, "G", 1000, QStringLiteral("PRAC"));

    TCompetitorInfo& car = AddCar(model, QStringLiteral("6"), 2);
    car.Laps = 1;
    Pass(car, {"L1", 400000});
    EXPECT_EQ(car.LinePlace, 3);

    // The session's flag picks the rows; an empty flag counts as green.
    model.CurrentSession.TrackStatus = QStringLiteral("YELLOW");
    EXPECT_EQ(FindLinePlace(&database.db, model.CurrentSession.SessionCode, QStringLiteral("L1"), 2,
                            model.CurrentSession.TrackStatus, QStringLiteral("4")),
              1);
    EXPECT_EQ(FindLinePlace(&database.db, model.CurrentSession.SessionCode, QStringLiteral("L1"), 2, QString(),
                            QStringLiteral("9")),
              1);
    // A line name with quotes is only a value.
    EXPECT_EQ(FindLinePlace(&database.db, model.CurrentSession.SessionCode, QStringLiteral("L1' OR '1'='1"), 2,
                            QString(), QStringLiteral("8")),
              1);
    EXPECT_EQ(FindLinePlace(&database.db, model.CurrentSession.SessionCode, QStringLiteral("L1' OR '1'='1"), 2,
                            QString(), QStringLiteral("5")),
              -1);
    EXPECT_EQ(database.Rows("LineCrossingLog", "Number").size(), 8);
}

TEST_F(OvalQualifying, LinePlaceQueryThatCannotRunGivesMinusOne)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    EXPECT_EQ(FindLinePlace(nullptr, QString(), QStringLiteral("L1"), 2, QString(), QStringLiteral("6")), -1);
    database.db.Session.exec("DROP TABLE LineCrossingLog");
    database.db.Session.exec("CREATE TABLE LineCrossingLog (IDX INTEGER PRIMARY KEY, Number VARCHAR(4), "
                             "TimeLine VARCHAR(6), Lap INTEGER, TrackStatus VARCHAR(1))");
    EXPECT_EQ(FindLinePlace(&database.db, model.CurrentSession.SessionCode, QStringLiteral("L1"), 2, QString(),
                            QStringLiteral("6")),
              -1);
}

} // namespace
