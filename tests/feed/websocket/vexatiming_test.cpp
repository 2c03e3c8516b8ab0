/*
 * Checks how timing commands fill the cars of a race model: lap records, section times, line
 * crossings, running order and gap texts. Most tests run on a seeded track, feed one or a few JSON
 * lines and then read the car again from the model. Lap records are indexed by lap number, so a
 * list is one longer than its highest lap, and section and crossing entries are indexed like the
 * track's own lists. Bounds on laps and ranks are tested by list sizes and logged errors, since a
 * number in a line decides how far a list grows.
 */
#include <gtest/gtest.h>

#include "feed/websocket/vexafeedkit.h"
#include "model/bestsections.h"
#include "model/competitorregistry.h"
#include "model/lapceiling.h"
#include "model/lapscans.h"
#include "model/teamcarwrite.h"
#include "model/tracklookups.h"
#include "support/modelbuilder.h"
#include "support/testsupport.h"

namespace {

// The feed on a model with the seeded track (lines "SF", "L1", "L2", "L3", "PI", "PO"; sections
// "S1", "S2", "S3", "PIT"), times in milliseconds with three decimals.
struct TimingKit : VexaFeedKit
{
    // The track must exist before any line is fed, since sections and time lines are found by name
    // in it. With divisor 1 and three digits a raw 1500 is shown as "1.500".
    TimingKit()
    {
        BuildSeededTrack(model, ModelBuildParams());
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.ResultsDigits = 3;
    }

    // Creates the car if it is missing, so calling this after a line does not prove that the line
    // made the car. The reference points into CompetitorList and may dangle once a car is added,
    // so fetch it again after feeding.
    TCompetitorInfo& Car(const char* number)
    {
        const int index = FindCompetitor(model, QString::fromLatin1(number), true);
        return model.CompetitorList[index];
    }

    // The members are JSON text without braces. They must not be empty, because a comma is always
    // written before them.
    void CarState(const char* number, const char* members)
    {
        Line(QByteArray(R"({"command":"$C","number":")") + number + "\"," + members + "}");
    }
};

} // namespace

// --- "$C" ------------------------------------------------------------------------------------------

TEST(VexaCarState, CompletedLapFillsTheLapRecordOnce)
{
    TimingKit kit;
    kit.Car("9").DriverName = QStringLiteral("Ann Lee");
    kit.Car("9").TimeOfDay = 5000;
    // The lap counts of the gaps go before the times: 0 laps and 1500 ms behind the leader give
    // "1.500", while 2 laps behind the next car give "2L" whatever the time says. Driver and time
    // of day are not in the line; the lap takes them from the car, which is why they are set
    // first.
    kit.CarState("9", R"("completedLaps":5,"elapsedTime":450000,"lastLaptime":90500,"fastestLap":5,)"
                      R"("fastestLaptime":90500,"rank":2,"lapsBehindLeader":0,"timeBehindLeader":1500,)"
                      R"("lapsBehindNext":2,"timeBehindNext":0,"trackStatus":"G","status":"Active")");
    const TCompetitorInfo& car = kit.Car("9");
    EXPECT_EQ(car.Laps, 5);
    EXPECT_EQ(car.CurrentLapIndex, 6);
    EXPECT_EQ(car.DiffText, "1.500");
    EXPECT_EQ(car.GapText, "2L");
    EXPECT_EQ(kit.model.CurrentSession.CurrentLap, 6);
    // Five completed laps need the indexes 0 to 5. The lap now being run is 6, but it gets no
    // record yet.
    ASSERT_EQ(car.LapTimes.size(), 6);
    const TLapTimes& lap = car.LapTimes[5];
    EXPECT_EQ(lap.Lap, 5);
    EXPECT_EQ(lap.LapTime, 90500);
    EXPECT_EQ(lap.ElapsedTime, 450000);
    EXPECT_EQ(lap.TimeOfDay, 5000);
    EXPECT_EQ(lap.DriverName, "Ann Lee");
    EXPECT_EQ(lap.Position, 2);
    EXPECT_EQ(lap.DiffText, "1.500");
    EXPECT_EQ(lap.GapText, "2L");
    EXPECT_EQ(lap.TrackStatus, "G");
    EXPECT_EQ(lap.Status, "Active");
    ASSERT_FALSE(car.LapsByTime.isEmpty());
    EXPECT_EQ(car.LapsByTime.first(), 5);
    EXPECT_EQ(car.BestLap.LapTime, 90500);
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewLap), 1);

    // The same lap again with a new time: the time changes, the positions and texts stay.
    kit.CarState("9", R"("completedLaps":5,"lastLaptime":99000,"rank":4,"lapsBehindNext":0,"timeBehindNext":250)");
    const TCompetitorInfo& again = kit.Car("9");
    EXPECT_EQ(again.LapTimes[5].LapTime, 99000);
    EXPECT_EQ(again.LapTimes[5].Position, 2);
    EXPECT_EQ(again.LapTimes[5].GapText, "2L");
    EXPECT_EQ(again.GapText, "0.250");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewLap), 1);
    // The untimed laps sort behind, so lap 5 stays first, now with its new time.
    EXPECT_EQ(again.LapsByTime.first(), 5);

    // Lap 6 with 80000 beats lap 5, whose time is now 99000, so the order by time has to be
    // updated for new laps too.
    kit.CarState("9", R"("completedLaps":6,"lastLaptime":80000)");
    EXPECT_EQ(kit.Car("9").LapsByTime.first(), 6);
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewLap), 2);
}

TEST(VexaCarState, LapTimeChangeReordersTheLapsByTime)
{
    TimingKit kit;
    kit.CarState("9", R"("completedLaps":1,"lastLaptime":90000)");
    kit.CarState("9", R"("completedLaps":2,"lastLaptime":91000)");
    EXPECT_EQ(kit.Car("9").LapsByTime.mid(0, 2), QList<int32_t>({1, 2}));
    // Lap 2 is corrected from 91000 to 89000 and passes lap 1 with 90000. Only the first two
    // entries are compared, because laps without a time stand behind them in the list.
    kit.CarState("9", R"("completedLaps":2,"lastLaptime":89000)");
    EXPECT_EQ(kit.Car("9").LapsByTime.mid(0, 2), QList<int32_t>({2, 1}));
}

TEST(VexaCarState, RankPlacesTheCarInTheRunningOrder)
{
    TimingKit kit;
    // Starts shorter than the rank needs. The rank is the index itself, so rank 12 grows the list
    // from 5 to 13.
    kit.model.MainOrder.resize(5);
    kit.CarState("9", R"("completedLaps":3,"rank":12,"overallBestLaptime":61234)");
    const int index = FindCompetitor(kit.model, QStringLiteral("9"), false);
    ASSERT_EQ(kit.model.MainOrder.size(), 13);
    EXPECT_EQ(kit.model.MainOrder[12].CompetitorIndex, index);
    EXPECT_EQ(kit.model.MainOrder[12].Value, 3);
    // Slot 7 was made only by the growth. It must hold -1, because 0 is a valid car index and
    // would put the first car there.
    EXPECT_EQ(kit.model.MainOrder[7].CompetitorIndex, -1);
    EXPECT_EQ(kit.Car("9").Position, 12);
    EXPECT_EQ(kit.Car("9").OverallBestTime, 61234);
}

TEST(VexaCarState, LapsLedKeepsTheMostLapsLedOfTheField)
{
    TimingKit kit;
    kit.CarState("9", R"("lapsLed":4)");
    kit.CarState("12", R"("lapsLed":6)");
    EXPECT_EQ(kit.model.MostLapsLed, 6);
    // The leader of the count drops from 6 to 1, so the most must fall back to the 4 of car 9.
    // Keeping only a running maximum would leave it at 6.
    kit.CarState("12", R"("lapsLed":1)");
    EXPECT_EQ(kit.model.MostLapsLed, 4);
}

TEST(VexaCarState, ValuesOutsideTheBoundsAllocateNothing)
{
    TimingKit kit;
    kit.CarState("9", R"("completedLaps":2,"rank":3)");
    const qsizetype orderSize = kit.model.MainOrder.size();
    // Two members of this line are out of bounds and log one error each, yet lastLaptime in the
    // same line still applies. With the "$S" line and the negative lap count after it that makes
    // the four errors expected below.
    kit.CarState("9", R"("completedLaps":200000,"rank":20000,"lastLaptime":95000)");
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S1","lastLap":200000,"lastSectionTime":1})");
    kit.CarState("9", R"("completedLaps":-3)");
    const TCompetitorInfo& car = kit.Car("9");
    EXPECT_EQ(car.Laps, 2);
    EXPECT_EQ(car.Position, 3);
    EXPECT_EQ(car.LastLapTime, 95000); // the other members still apply
    // Still the records 0 to 2 from the first line; none of the refused lap numbers made the list
    // longer.
    EXPECT_EQ(car.LapTimes.size(), 3);
    EXPECT_EQ(kit.model.MainOrder.size(), orderSize);
    EXPECT_EQ(kit.errors.size(), 4);
}

// The lap records of every car of the model.
qsizetype LapRecords(const RaceModel& model)
{
    qsizetype records = 0;
    // Record 0 counts too, so a car at lap 5 adds 6.
    for (const TCompetitorInfo& car : model.CompetitorList)
        records += car.LapTimes.size();
    return records;
}

TEST(VexaLapBound, HostileLapCountsMakeNoRecordsFarAheadOfTheCar)
{
    // A new car per line claiming lap 100000 ("$C") or lap 99999 of a 1000-section track ("$S"):
    // each line is refused with an error-log line and leaves a record or none.
    for (const char* file : {"ws-c-laps-60cars.jsonl", "ws-s-sections-20cars.jsonl"}) {
        SCOPED_TRACE(file);
        TimingKit kit;
        const QByteArray text = ReadAll(TestDataPath(QStringLiteral("websocket/") + QLatin1String(file)));
        ASSERT_FALSE(text.isEmpty());
        const qsizetype lines = text.count('\n');
        // The data files end their lines with a bare newline, while the tests feed the line end
        // the protocol uses. The lines are counted before on the unchanged text.
        kit.Apply(QByteArray(text).replace("\n", "\r\n"));
        // Allows each car the records 0 to LapSlack + 1 on average, far below the lap numbers
        // claimed. The bound grows with the number of cars, because each line may add one.
        EXPECT_LE(LapRecords(kit.model), kit.model.CompetitorList.size() * (LapSlack + 2));
        EXPECT_GE(kit.errors.size(), lines - 1); // the "$T" line of the sections file logs nothing
        for (const QByteArray& error : kit.errors)
            EXPECT_TRUE(error.contains("laps a car can have run by now")) << error.toStdString();
    }
}

TEST(VexaLapBound, LapsTheClockAllowsAreMadeAndLapsBeyondItAreNot)
{
    struct Case
    {
        const char* name;
        const char* heartbeat; // a "$H" before the car's line, or none
        const char* members;
        qsizetype records; // of the car afterwards
    };
    // 27000000 ms are 7.5 hours, or 90 s a lap for 300 laps, so those records are made. 5000 laps
    // in 900000000 ms would be 180 s each, but the session clock shows only ten minutes. 5000 laps
    // in 60000 ms would be 12 ms each. Eight laps without any time are few enough to pass.
    const Case cases[] = {
        // Joining a race under way: lap 300 after 7.5 hours, with or without the session clock.
        {"joins mid-race by its own time", nullptr, R"("completedLaps":300,"elapsedTime":27000000)", 301},
        {"joins mid-race by the clock", R"("elapsedTimeRacing":27000000)", R"("completedLaps":300)", 301},
        // A lap a car could not have run: beyond the clock (and more than an hour ahead of it).
        {"beyond the clock", R"("elapsedTimeRacing":600000)", R"("completedLaps":5000,"elapsedTime":900000000)", 1},
        {"beyond its own time", nullptr, R"("completedLaps":5000,"elapsedTime":60000)", 1},
        {"a few laps without a time", nullptr, R"("completedLaps":8)", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimingKit kit;
        kit.Car("9");
        // The heartbeat has to come before the car's line, since the lap count is judged by the
        // clock as it stands when that line is applied.
        if (c.heartbeat)
            kit.Line(QByteArray(R"({"command":"$H",)") + c.heartbeat + "}");
        kit.CarState("9", c.members);
        EXPECT_EQ(kit.Car("9").LapTimes.size(), c.records);
        // Ties the two results together: a refused line leaves one record and an error, an
        // accepted one makes the records and logs nothing.
        EXPECT_EQ(kit.errors.isEmpty(), c.records > 1);
    }
}

TEST(VexaCarState, TheTeamCarsReferenceFollowsItsLaps)
{
    TimingKit kit;
    kit.CarState("9", R"("completedLaps":1,"lastLaptime":91000)");
    kit.model.TeamCarIndex = FindCompetitor(kit.model, QStringLiteral("9"), false);
    // Takes the copy after the first lap, so everything compared below reached the reference
    // through the feed, not through this call.
    TakeReferenceCopy(kit.model, kit.Car("9"));
    kit.CarState("9", R"("completedLaps":4,"lastLaptime":90000)");
    kit.Line(R"({"command":"$L","number":"9","timestamp":7000,"timeline":"L1"})");
    const TCompetitorInfo& after = kit.Car("9");
    // Four completed laps make lap 5 the current one. The crossing of "L1" is filed there, which
    // gives the indexes 0 to 5.
    ASSERT_EQ(after.LapTimes.size(), 6);
    EXPECT_EQ(kit.model.ReferenceCompetitor.LapTimes, after.LapTimes);
    // Equal content is not enough here. A write to a shared QList detaches it, so the feed must
    // hand the list to the reference again after its writes; a deep copy would pass the comparison
    // above but fail here.
    EXPECT_TRUE(kit.model.ReferenceCompetitor.LapTimes.isSharedWith(after.LapTimes));
    EXPECT_EQ(kit.model.ReferenceCompetitor.LapsByTime, after.LapsByTime);
}

// --- "$S" ------------------------------------------------------------------------------------------

TEST(VexaSectionTime, FilesTheTimeInTheLapAfterLastLapWithTheBests)
{
    TimingKit kit;
    kit.Car("9");
    const int s2 = FindSection(kit.model, QStringLiteral("S2"));
    // The three times have three targets: the car's own section entry, the best of the session
    // with the number of the car that set it, and the best of this car. The first is filed in lap
    // lastLap + 1, which is lap 1 when lastLap is missing.
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S2","elapsedTime":45000,"lastSectionTime":30500,)"
             R"("overallBestSectionTime":{"lastSectionTime":29000,"number":"4"},)"
             R"("personalBestSectionTime":{"lastSectionTime":23456}})");
    const TCompetitorInfo& car = kit.Car("9");
    ASSERT_EQ(car.LapTimes.size(), 2); // no lastLap: lap 1
    const TSectionTimes& entry = car.LapTimes[1].Sections.at(s2);
    EXPECT_EQ(entry.SectionTime, 30500);
    EXPECT_EQ(entry.ElapsedTime, 45000);
    // The lap has an entry for every section of the track, even though only one was timed, so the
    // index from FindSection fits both lists.
    EXPECT_EQ(car.LapTimes[1].Sections.size(), kit.model.TrackModel.Sections.size());
    EXPECT_EQ(kit.model.SessionBestSections.Sections.at(s2).SectionTime, 29000);
    EXPECT_EQ(kit.model.SessionBestSections.Sections.at(s2).PriorCar, "4");
    EXPECT_EQ(car.BestSections.Sections.at(s2).SectionTime, 23456);

    // A lastLap of 3 files the time in lap 4, so the list grows to the indexes 0 to 4.
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S1","lastLap":3,"lastSectionTime":31000})");
    ASSERT_EQ(kit.Car("9").LapTimes.size(), 5);
    EXPECT_EQ(kit.Car("9").LapTimes[4].Sections.at(FindSection(kit.model, QStringLiteral("S1"))).SectionTime, 31000);
}

TEST(VexaSectionTime, UnknownSectionChangesNothing)
{
    TimingKit kit;
    // A full copy of the car, taken before the lines, so a change to any compared field would be
    // noticed, including the personal best sent along with the unknown section.
    const TCompetitorInfo before = kit.Car("9");
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S9","lastSectionTime":30500,)"
             R"("personalBestSectionTime":{"lastSectionTime":23456}})");
    kit.Line(R"({"command":"$S","number":"9","lastSectionTime":30500})");
    EXPECT_EQ(kit.Car("9"), before);
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaSectionTime, WriteToASettledLapKeepsTheBestSectionScansTrue)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 2;
    params.laps = 20;
    BuildRaceModel(model, params);
    TCompetitorInfo& car = model.CompetitorList[0];
    const int section = FindSection(model, QStringLiteral("S1"));
    ASSERT_GE(section, 0);
    // Has to run before the line is fed: it makes the scan remember the old laps, and only then
    // can the late write to one of them show whether that memory is renewed.
    RecalculateBestSections(model, car, section); // the scan remembers the settled laps
    const int32_t bestBefore = car.BestSections.Sections.at(section).SectionTime;

    VexaFeed feed(model);
    // A lastLap of 2 files the time in lap 3, long settled after 20 laps. The 1000 is meant to be
    // faster than the best so far, which the last check of the test confirms.
    const QByteArray line = R"({"command":"$S","number":")" + car.Number.toUtf8() +
                            R"(","sectionId":"S1","lastLap":2,"lastSectionTime":1000})";
    feed.AppendInput(line);
    feed.ProcessInput();
    ASSERT_EQ(model.CompetitorList[0].LapTimes[3].Sections.at(section).SectionTime, 1000);

    RecalculateBestSections(model, model.CompetitorList[0], section);
    // The same question is put to a copy of the model, and both must give the same best time.
    const auto rescanned = model.StagingCopy();
    RecalculateBestSections(*rescanned, rescanned->CompetitorList[0], -1);
    const int32_t best = model.CompetitorList[0].BestSections.Sections.at(section).SectionTime;
    EXPECT_EQ(best, rescanned->CompetitorList[0].BestSections.Sections.at(section).SectionTime);
    // Without this check the test would also pass if both scans missed the new time and agreed on
    // the old one.
    EXPECT_LT(best, bestBefore);
}

// --- "$L", "$VEXA:L" -------------------------------------------------------------------------------

TEST(VexaLineCrossing, RecordsTheCrossingAndMovesTheLastLine)
{
    TimingKit kit;
    // The crossing is filed in the lap the car is on, so index 2 makes the records 0 to 2.
    kit.Car("9").CurrentLapIndex = 2;
    kit.Car("9").Telemetry.LastLine = QStringLiteral("SF");
    const int l2 = FindTimeLine(kit.model, QStringLiteral("L2"), false);
    // The timestamp and the elapsed time differ on purpose: the crossing keeps both, while
    // SectionEntryElapsed must take the 7000 of the timestamp and not the 60000.
    kit.Line(R"({"command":"$L","number":"9","timestamp":7000,"timeline":"L2","elapsedTime":60000,)"
             R"("source":"T","trackStatus":"G","crossingStatus":"P"})");
    const TCompetitorInfo& car = kit.Car("9");
    ASSERT_EQ(car.LapTimes.size(), 3);
    ASSERT_EQ(car.LapTimes[2].Crossings.size(), kit.model.TrackModel.TimeLines.size());
    const TCrossingInfo& crossing = car.LapTimes[2].Crossings.at(l2);
    EXPECT_EQ(crossing.TimeOfDay, 7000);
    EXPECT_EQ(crossing.Number, "9");
    EXPECT_EQ(crossing.ElapsedTime, 60000);
    EXPECT_EQ(crossing.Source, "T");
    EXPECT_EQ(crossing.TrackStatus, "G");
    EXPECT_EQ(crossing.CrossingStatus, "P");
    EXPECT_EQ(car.Telemetry.LastLine, "L2");
    EXPECT_EQ(car.Telemetry.CurrentTimeLine, l2);
    EXPECT_EQ(car.SectionEntryElapsed, 7000);
    ASSERT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 1);
    EXPECT_EQ(kit.events[0].LineIndex, -1);
}

TEST(VexaLineCrossing, PitLoopIsRecordedWithoutMovingTheLastLine)
{
    TimingKit kit;
    // The line has to exist in the track, otherwise the crossing would be passed over like the
    // unknown "X9" below and the test would show nothing about pit loops.
    kit.model.TrackModel.TimeLines.append(TTimeLine{});
    kit.model.TrackModel.TimeLines.last().Name = QStringLiteral("VIN");
    kit.Car("9").Telemetry.LastLine = QStringLiteral("SF");
    kit.Line(R"({"command":"$L","number":"9","timestamp":7000,"timeline":"VIN"})");
    const TCompetitorInfo& car = kit.Car("9");
    EXPECT_EQ(car.LapTimes.at(0).Crossings.last().TimeOfDay, 7000);
    EXPECT_EQ(car.Telemetry.LastLine, "SF");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 1);

    // An unknown line name and a missing one are both skipped without an event and without a log
    // line, so the count stays at 1.
    kit.Line(R"({"command":"$L","number":"9","timestamp":8000,"timeline":"X9"})");
    kit.Line(R"({"command":"$L","number":"9","timestamp":8000})");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 1);
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaLoopPassage, RaceLinkIdFindsTheCarByNumber)
{
    TimingKit kit;
    // The id may come as a number or as a text; either way it serves as the car number, and the
    // car is made if it is new. A null id makes no car.
    kit.Line(R"({"command":"$VEXA:L","racelinkId":42,"timestamp":9000,"loopName":"L1","source":"X"})");
    kit.Line(R"({"command":"$VEXA:L","racelinkId":"43","timestamp":9100,"loopName":"L3"})");
    kit.Line(R"({"command":"$VEXA:L","racelinkId":null,"timestamp":9200,"loopName":"L3"})");
    // Checked before the first call of Car, which would itself create a missing car and hide the
    // error.
    ASSERT_EQ(kit.model.CompetitorList.size(), 2);
    const int l1 = FindTimeLine(kit.model, QStringLiteral("L1"), false);
    const TCrossingInfo& crossing = kit.Car("42").LapTimes.at(0).Crossings.at(l1);
    EXPECT_EQ(crossing.TimeOfDay, 9000);
    EXPECT_EQ(crossing.Number, "42");
    EXPECT_TRUE(crossing.Source.isEmpty()); // the loop passage takes the time and the car only
    EXPECT_EQ(kit.Car("42").Telemetry.LastLine, "L1");
    EXPECT_EQ(kit.Car("43").Telemetry.LastLine, "L3");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 2);
}

// --- "$VEXA:S" -------------------------------------------------------------------------------------

TEST(VexaSectionPassage, SetsTheSectionAndTheLapsDriver)
{
    TimingKit kit;
    TCompetitorInfo& car = kit.Car("9");
    car.ZorvikEntryId = 90;
    car.CurrentLapIndex = 3;
    car.Drivers.resize(2);
    // The trailing blank belongs to the test: the parts are joined without a separator, so "Ann ",
    // an empty middle name and "Lee" give "Ann Lee".
    car.Drivers[1].FirstName = QStringLiteral("Ann ");
    car.Drivers[1].MiddleName = QString();
    car.Drivers[1].LastName = QStringLiteral("Lee");
    const int s3 = FindSection(kit.model, QStringLiteral("S3"));
    // Both ids come as texts here. The driver id counts from 0, so "1" is the second of the two
    // drivers, and the time goes into lap 3, the car's current one.
    kit.Line(R"({"command":"$VEXA:S","zorvikEntryId":"90","name":"S3","timestamp":123456789,"elapsedTime":70000,)"
             R"("driverId":"1"})");
    const TLapTimes& lap = kit.Car("9").LapTimes.at(3);
    EXPECT_EQ(lap.Sections.at(s3).TimeOfDay, 123456789);
    EXPECT_EQ(lap.Sections.at(s3).ElapsedTime, 70000);
    EXPECT_EQ(lap.DriverName, "Ann Lee");
    EXPECT_TRUE(kit.errors.isEmpty());

    // 25 lies past the two drivers, so it is logged with the number. A text that is no number gets
    // a different message. In both cases the lap must keep the driver it already had.
    const QByteArray invalid = R"({"command":"$VEXA:S","zorvikEntryId":90,"name":"S3","driverId":"25"})";
    kit.Line(invalid);
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_EQ(kit.errors[0], "Invalid driverId:25 $VEXA:S" + invalid);
    EXPECT_EQ(kit.Car("9").LapTimes.at(3).DriverName, "Ann Lee");

    const QByteArray notNumber = R"({"command":"$VEXA:S","zorvikEntryId":90,"name":"S3","driverId":"one"})";
    kit.Line(notNumber);
    ASSERT_EQ(kit.errors.size(), 2);
    EXPECT_EQ(kit.errors[1], "Error parsing $VEXA:S" + notNumber);
}

TEST(VexaSectionPassage, EntryIdTextThatIsNoWholeNumberFailsItsLineOnly)
{
    TimingKit kit;
    kit.Car("9").ZorvikEntryId = 90;
    // The text starts with a digit, but it must be a whole number from end to end; reading it as 9
    // could hit another car. The line after it must still be applied.
    kit.Line(R"({"command":"$VEXA:S","zorvikEntryId":"9x","name":"S3","elapsedTime":1})");
    kit.Line(R"({"command":"$VEXA:S","zorvikEntryId":90,"name":"S2","elapsedTime":2})");
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR "));
    EXPECT_EQ(kit.Car("9").LapTimes.at(0).Sections.at(FindSection(kit.model, QStringLiteral("S2"))).ElapsedTime, 2);
}

// --- "$VEXA:INTPOS" --------------------------------------------------------------------------------

TEST(VexaIntermediate, RanksAndGapTexts)
{
    TimingKit kit;
    TCompetitorInfo& car = kit.Car("9");
    car.ZorvikEntryId = 90;
    car.ClassGap = 5;
    car.ClassGapText = QStringLiteral("old");
    // A gap in laps goes before one in time: diffInLaps 1 with diff 99 gives "1L". Without laps
    // the time is used, so 1234 gives "1.234" and 2500 gives "2.500". The class gap is missing
    // altogether, so the old values set above must be cleared.
    kit.Line(R"({"command":"$VEXA:INTPOS","id":90,"rank":4,"classRank":2,"gap":1234,"diffInLaps":1,"diff":99,)"
             R"("classDiff":2500})");
    const TCompetitorInfo& after = kit.Car("9");
    EXPECT_EQ(after.IntermediateRank, 4);
    EXPECT_EQ(after.ClassPosition, 2);
    EXPECT_EQ(after.GapOnTrackText, "1.234");
    EXPECT_EQ(after.IntDiffText, "1L");
    EXPECT_EQ(after.ClassDiff, 2500);
    EXPECT_EQ(after.ClassDiffText, "2.500");
    EXPECT_EQ(after.ClassDiffInLaps, 0);
    EXPECT_EQ(after.ClassGap, 0); // neither class gap member: cleared
    EXPECT_EQ(after.ClassGapInLaps, 0);
    EXPECT_EQ(after.ClassGapText, "");

    // The rank over the bound is refused with one log line and the old 4 stays, while the gaps of
    // the same line still apply. With neither diff member present, the earlier "1L" is cleared to
    // an empty text.
    kit.Line(R"({"command":"$VEXA:INTPOS","id":90,"rank":20000,"gapInLaps":1,"gap":5,"classGapInLaps":3})");
    EXPECT_EQ(kit.Car("9").IntermediateRank, 4);
    EXPECT_EQ(kit.Car("9").GapOnTrackText, "1L");
    EXPECT_EQ(kit.Car("9").IntDiffText, "");
    EXPECT_EQ(kit.Car("9").ClassGapText, "3L");
    EXPECT_EQ(kit.Car("9").ClassGapInLaps, 3);
    EXPECT_EQ(kit.errors.size(), 1);
}
