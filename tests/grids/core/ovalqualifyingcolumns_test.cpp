#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "gridtimeunits.h"
#include "model/racemodel.h"

namespace {

// Oval qualifying on a 2.5-mile oval with 4-lap runs: car "3" (index 0) has finished its run in
// 160 s with a warm-up lap of 45 s, car "5" (index 1) is on its run with 2 laps done in 79 s, car
// "8" (index 2) has not started its run and shows its ordinary laps.
class OvalQualifyingColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionInfo& session = model.CurrentSession;
        session.RunType = QStringLiteral("Q");
        session.TimeDivisor = 1;
        session.TimeDigits = 3;
        session.TrackLength = 2.5;
        session.QualifyingLaps = 4;
        model.ResultsDigits = 3;

        TCompetitorInfo& finished = AddCar("3");
        finished.QualifyingLaps.resize(5);
        finished.QualifyingLaps[0].LapTime = 45 * S;
        for (int k = 1; k <= 4; ++k)
            finished.QualifyingLaps[k].LapTime = 40 * S;
        finished.QualifyingLapCount = 4;
        finished.QualifyingTotal = 160 * S;
        finished.QStatus = QStringLiteral("Calc.");
        finished.QRank = 1;
        finished.QAttempt = 2;
        finished.QDay = 3;

        TCompetitorInfo& onRun = AddCar("5");
        onRun.QualifyingLaps.resize(3);
        onRun.QualifyingLaps[1].LapTime = 39500;
        onRun.QualifyingLaps[2].LapTime = 39500;
        onRun.QualifyingLapCount = 2;
        onRun.QualifyingTotal = 79 * S;
        onRun.QStatus = QStringLiteral("Qualifying");
        model.CurrentQualifier = 1;

        TCompetitorInfo& waiting = AddCar("8");
        waiting.LapTimes.resize(4);
        waiting.LapTimes[0].LapTime = 47 * S;
        waiting.LapTimes[1].LapTime = 41 * S;
        waiting.LapTimes[2].LapTime = 40500;
        waiting.QStatus = QStringLiteral("N/A");
        PointViews(model);
    }

    TCompetitorInfo& AddCar(const char* number)
    {
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QString::fromLatin1(number);
        car.Status = QStringLiteral("Active");
        model.CompetitorList.append(car);
        return model.CompetitorList.last();
    }

    QString Cell(const char* title, int competitor) const
    {
        return RenderResultCell(model, competitor, QString::fromLatin1(title), options);
    }

    QStringList RunCells(int competitor) const
    {
        QStringList cells;
        for (const char* title : {"QWU", "QL1", "QL2", "QL3", "QL4"})
            cells << Cell(title, competitor);
        return cells;
    }

    RaceModel model;
    ResultRenderOptions options;
};

} // namespace

TEST_F(OvalQualifyingColumnsTest, RunLapsComeFromTheLapListUntilARunIsComplete)
{
    EXPECT_EQ(RunCells(2), QStringList({"47.000", "41.000", "40.500", "N/A", "N/A"}));
    EXPECT_EQ(RunCells(0), QStringList({"45.000", "40.000", "40.000", "40.000", "40.000"}));
    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("QL1", 2), "219.512");
    EXPECT_EQ(Cell("QL1", 0), "225.000");
}

TEST_F(OvalQualifyingColumnsTest, CompleteRunShowsDashForALapWithoutTimeOrBeyondTheRun)
{
    model.CompetitorList[0].QualifyingLaps[0].LapTime = 0;
    PointViews(model);
    EXPECT_EQ(Cell("QWU", 0), "-");

    // A 2-lap run holds the warm-up and two laps: the third and fourth are not read.
    model.CurrentSession.QualifyingLaps = 2;
    PointViews(model);
    EXPECT_EQ(RunCells(1), QStringList({"-", "39.500", "39.500", "-", "-"}));
}

TEST_F(OvalQualifyingColumnsTest, TotalAverageLapAndSpeed)
{
    EXPECT_EQ(Cell("QTotal", 0), "160.000");
    EXPECT_EQ(Cell("QLTime", 0), "40.000");
    EXPECT_EQ(Cell("QSpeed", 0), "225.000");
    EXPECT_EQ(Cell("QLTime", 2), "N/A");
    EXPECT_EQ(Cell("QSpeed", 2), "N/A");
    EXPECT_EQ(Cell("QTotal", 2), "0.000");

    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("QTotal", 0), "225.000");
    options.ShowAsSpeed = false;
    model.ShowMinutes = true;
    EXPECT_EQ(Cell("QTotal", 0), "2:40.000");

    // The average is a real quotient, not rounded to a time unit first: 790,001 tenths of
    // milliseconds over 3 laps are 26.33336 s.
    model.ShowMinutes = false;
    model.CompetitorList[1].QualifyingTotal = 790001;
    model.CompetitorList[1].QualifyingLapCount = 3;
    model.CurrentSession.TimeDivisor = 10;
    model.CurrentSession.TimeDigits = 4;
    model.ResultsDigits = 4;
    PointViews(model);
    EXPECT_EQ(Cell("QLTime", 1), "26.3334");
}

TEST_F(OvalQualifyingColumnsTest, StatusCountsRankAttemptAndDay)
{
    const std::pair<const char*, const char*> cases[] = {
        {"QStatus", "Calc."}, {"QLaps", "4"}, {"QRank", "1"}, {"QAttempt", "2"}, {"QDay", "3"},
    };
    for (const auto& [title, text] : cases)
        EXPECT_EQ(Cell(title, 0), QString::fromLatin1(text)) << title;
    EXPECT_EQ(Cell("QStatus", 2), "N/A");
}

TEST_F(OvalQualifyingColumnsTest, TargetIsTheLapTimeTheCarOnItsRunMustAverage)
{
    EXPECT_EQ(Cell("QTarget", 0), "40.500"); // (160 - 79) / (4 - 2)
    // The car on its run itself, and a car with fewer run laps than it.
    EXPECT_EQ(Cell("QTarget", 1), "-.----");
    EXPECT_EQ(Cell("QTarget", 2), "-.----");
    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("QTarget", 0), "222.222");
    EXPECT_EQ(Cell("QTarget", 1), "-.---");

    // The division drops its remainder: 81.001 s over 2 laps.
    options.ShowAsSpeed = false;
    model.CompetitorList[0].QualifyingTotal = 160001;
    PointViews(model);
    EXPECT_EQ(Cell("QTarget", 0), "40.500");

    // No car on its run: no target.
    model.CurrentQualifier = -1;
    EXPECT_EQ(Cell("QTarget", 0), "-.----");
}
