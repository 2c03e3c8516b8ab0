#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/sectionaverages.h"

namespace {

// A lap whose section 0 ran under `flag`.
TLapTimes FlagLap(int32_t time, const char* flag, const QString& status = "T")
{
    TLapTimes lap = TestLap(0, {time, 30000}, status);
    lap.Sections[0].TrackStatus = flag;
    return lap;
}

// A race on a track of two sectors and the pit lane; the cars get the given laps.
void StartRace(RaceModel& model, const QList<QList<TLapTimes>>& lapsPerCar)
{
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    ArrayOfCompetitors cars;
    for (const QList<TLapTimes>& laps : lapsPerCar) {
        TCompetitorInfo car = TestCar(QString::number(cars.size() + 1));
        GiveLaps(car, laps);
        car.Position = static_cast<int32_t>(cars.size() + 1);
        car.CurrentLapIndex = car.Laps + 1;
        cars.append(car);
    }
    StartSession(model, cars);
}

} // namespace

TEST(SectionAverages, GreenAverageTakesTheLastCleanLapsTruncated)
{
    RaceModel model;
    StartRace(model, {{FlagLap(50000, "G"), FlagLap(40001, "G"), FlagLap(39000, "Y"), FlagLap(40000, "G", "P"),
                       FlagLap(40002, "G"), FlagLap(40000, "G")}});
    TCompetitorInfo& car = model.CompetitorList[0];
    EXPECT_EQ(AverageSectionTime(model, car, 0), 40001); // (40000 + 40002 + 40001) / 3
    ASSERT_FALSE(car.CurrentLap.Sections.isEmpty());
    EXPECT_EQ(car.CurrentLap.Sections[0].SectionTime, 40001);
    EXPECT_EQ(car.CurrentLap.Sections[0].Lap, 7);
    EXPECT_EQ(car.CurrentLap.Lap, 7);
    ASSERT_FALSE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionTime, 40001);
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionName, "S1");
    EXPECT_EQ(model.LeaderLastLap.Sections[0].Lap, 7); // the lap the car is on
    EXPECT_EQ(model.LeaderLastLap.LapTime, 40001);     // sum of the "S" sections it has
}

TEST(SectionAverages, SectionTimeOfOneAndAHalfTimesTheAverageIsLeftOut)
{
    RaceModel model;
    StartRace(model, {{FlagLap(40000, "G"), FlagLap(60000, "G"), FlagLap(59999, "G")}});
    TCompetitorInfo& car = model.CompetitorList[0];
    car.CurrentLap.Sections.resize(1);
    car.CurrentLap.Sections[0].SectionTime = 40000;
    EXPECT_EQ(AverageSectionTime(model, car, 0), (59999 + 40000) / 2);
}

TEST(SectionAverages, PitSectionHasNoGreenAverage)
{
    RaceModel model;
    StartRace(model, {{TestLap(0, {40000, 30000, 25000})}});
    TCompetitorInfo& car = model.CompetitorList[0];
    EXPECT_EQ(AverageSectionTime(model, car, 2), 0);
    EXPECT_TRUE(car.CurrentLap.Sections.isEmpty());
}

TEST(SectionAverages, ReferenceLapTakesTheLeadersAverageAndOnlyFillsGapsFromOthers)
{
    RaceModel model;
    StartRace(model, {{FlagLap(40000, "G")}, {FlagLap(42000, "G")}});
    TCompetitorInfo& leader = model.CompetitorList[0];
    TCompetitorInfo& other = model.CompetitorList[1];
    AverageSectionTime(model, other, 0);
    ASSERT_FALSE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionTime, 42000); // the entry was empty
    AverageSectionTime(model, leader, 0);
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionTime, 40000);
    AverageSectionTime(model, other, 0);
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionTime, 40000);
    ASSERT_FALSE(other.CurrentLap.Sections.isEmpty());
    EXPECT_EQ(other.CurrentLap.Sections[0].SectionTime, 42000); // its own average all the same
}

TEST(SectionAverages, YellowAverageFromTheLeaderReplacesAndFromOthersFillsAnEmptyEntry)
{
    RaceModel model;
    StartRace(model, {{FlagLap(60000, "Y")}, {FlagLap(65000, "Y")}, {FlagLap(61000, "Y", "P")}});
    TCompetitorInfo& leader = model.CompetitorList[0];
    TCompetitorInfo& other = model.CompetitorList[1];
    TCompetitorInfo& inLap = model.CompetitorList[2];
    EXPECT_EQ(AverageSectionTime(model, inLap, 0), 0); // only laps of status "T" count
    EXPECT_TRUE(model.SessionAverageSections.Sections.isEmpty());
    EXPECT_EQ(AverageSectionTime(model, other, 0), 65000);
    ASSERT_FALSE(model.SessionAverageSections.Sections.isEmpty());
    EXPECT_EQ(model.SessionAverageSections.Sections[0].SectionName, "S1");
    EXPECT_EQ(AverageSectionTime(model, leader, 0), 60000);
    EXPECT_EQ(AverageSectionTime(model, other, 0), 0);
    EXPECT_EQ(model.SessionAverageSections.Sections[0].SectionTime, 60000);
    EXPECT_TRUE(other.CurrentLap.Sections.isEmpty()); // yellow laps leave the green average alone
}

TEST(SectionAverages, OvalQualifyingCountsEveryFlagAsGreen)
{
    RaceModel model;
    StartRace(model, {{FlagLap(40000, "G"), FlagLap(60000, "Y")}});
    model.TrackModel.Oval = true;
    model.CurrentSession.RunType = "Q";
    TCompetitorInfo& car = model.CompetitorList[0];
    EXPECT_EQ(AverageSectionTime(model, car, 0), 40000); // the yellow lap itself is not green
    EXPECT_TRUE(model.SessionAverageSections.Sections.isEmpty());
}

TEST(SectionAverages, CarWithoutLapsOrSectionChangesNothing)
{
    RaceModel model;
    StartRace(model, {{}, {FlagLap(40000, "G")}});
    EXPECT_EQ(AverageSectionTime(model, model.CompetitorList[0], 0), 0);
    EXPECT_EQ(AverageSectionTime(model, model.CompetitorList[1], 9), 0);
    EXPECT_EQ(AverageSectionTime(model, model.CompetitorList[1], -1), 0);
    EXPECT_TRUE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_TRUE(model.SessionAverageSections.Sections.isEmpty());
}

// A car that leads for 600 laps: its green average, stuck below laps that have all been outliers
// since lap 4, still takes the three laps at the start; its yellow average the only yellow laps,
// far back. Asked again after more laps, with most laps remembered from the first look, the
// averages are the same.
TEST(SectionAverages, LongLeadingCarAveragesLapsFarBack)
{
    QList<TLapTimes> laps = {FlagLap(40000, "G"), FlagLap(40003, "G"), FlagLap(40006, "G")};
    for (int i = 4; i <= 600; ++i)
        laps.append(i == 10 ? FlagLap(90000, "Y") : i == 12 ? FlagLap(91000, "Y") : FlagLap(70000 + i, "G"));
    RaceModel model;
    StartRace(model, {laps});
    TCompetitorInfo& car = model.CompetitorList[0];
    car.CurrentLap.Sections.resize(1);
    car.CurrentLap.Sections[0].SectionTime = 40000;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(AverageSectionTime(model, car, 0), 40003) << "round " << round; // laps 1 to 3
        model.YellowLapsToAverage = 3;
        car.LapTimes.last().Sections[0].TrackStatus = "Y";
        car.LapTimes.last().Sections[0].SectionTime = 92000;
        EXPECT_EQ(AverageSectionTime(model, car, 0), 91000) << "round " << round; // 90000, 91000, 92000
        ASSERT_FALSE(model.SessionAverageSections.Sections.isEmpty());
        EXPECT_EQ(model.SessionAverageSections.Sections[0].SectionTime, 91000);
        car.LapTimes.last().Sections[0].TrackStatus = "G";
        car.LapTimes.last().Sections[0].SectionTime = 70600;
        // 50 more green laps, all outliers.
        for (int i = 0; i < 50; ++i) {
            TLapTimes lap = FlagLap(70000, "G");
            lap.Lap = int32_t(car.LapTimes.size());
            car.LapTimes.append(lap);
        }
        car.Laps = int32_t(car.LapTimes.size() - 1);
        car.CurrentLapIndex = car.Laps;
    }
}
