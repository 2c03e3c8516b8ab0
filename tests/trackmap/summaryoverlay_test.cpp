#include "trackmap/summaryoverlay.h"

#include "model/orderings.h"
#include "model/racemodel.h"
#include "sectionlaps.h"

#include <gtest/gtest.h>

namespace {

// Two sectors; #1 "Leader" P1, #7 "Team" the team car, #8 "Follow" a follow car.
struct SummaryFixture
{
    RaceModel model;

    SummaryFixture()
    {
        for (const char* name : {"S1", "S2"}) {
            TSectionData section;
            section.Name = QLatin1String(name);
            section.Kind = QStringLiteral("S");
            model.TrackModel.Sections.append(section);
        }
        model.CurrentSession.RunType = QStringLiteral("P");
        model.SessionBestSections = SectionLap({900, 900});
        AddCar("1", "Leader", {900, 950}, {900, 900});
        AddCar("7", "Team", {1000, 1000}, {950, 1000});
        AddCar("8", "Follow", {1100, 1000}, {1000, 1000});
        ResetOrdering(model.MainOrder);
        ResetOrdering(model.OverallRankOrder);
        PointViews(model);
    }

    void AddCar(const char* number, const char* name, std::initializer_list<int32_t> best,
                std::initializer_list<int32_t> sections)
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.LastName = QLatin1String(name);
        car.BestLap = SectionLap(best);
        car.BestSections = SectionLap(sections);
        model.CompetitorList.append(car);
    }

    QStringList Titles(const SummaryChoice& choice) const
    {
        QStringList titles;
        for (const SummaryLap& lap : choice.Laps)
            titles << lap.Title;
        return titles;
    }
};

TEST(SummaryLaps, OptimalLapAloneWithoutP1OrTeamCars)
{
    SummaryFixture f;
    const SummaryChoice choice = ChooseSummaryLaps(f.model, false);
    EXPECT_FALSE(choice.DefaultMap);
    EXPECT_EQ(f.Titles(choice), QStringList{QStringLiteral("Optimal")});
    EXPECT_EQ(choice.Caption, QStringLiteral("Summary"));
    EXPECT_TRUE(choice.Delta.Sections.isEmpty());

    f.model.SessionBestSections.LapTime = 0;
    EXPECT_TRUE(ChooseSummaryLaps(f.model, false).DefaultMap);
}

TEST(SummaryLaps, TwoLapsCompareTheCarWithTheOptimalLap)
{
    SummaryFixture f;
    f.model.MainOrder.append(TScoreboard{0, 0});
    PointViews(f.model);
    const SummaryChoice choice = ChooseSummaryLaps(f.model, false); // Vs. Best Lap
    EXPECT_EQ(f.Titles(choice), (QStringList{QStringLiteral("Optimal"), QStringLiteral("Leader")}));
    EXPECT_EQ(choice.Caption, QStringLiteral("Summary vs Best Splits"));
    ASSERT_EQ(choice.Delta.Sections.size(), 2);
    EXPECT_EQ(choice.Delta.Sections[1].SectionTime, 50); // the leader's best lap against the optimal lap
}

TEST(SummaryLaps, TeamAndFollowCarsAgainstP1OrTheOptimalLap)
{
    SummaryFixture f;
    f.model.MainOrder.append(TScoreboard{0, 0});
    f.model.TeamCars = QStringLiteral("7, 8,99");
    PointViews(f.model);
    SummaryChoice choice = ChooseSummaryLaps(f.model, false);
    EXPECT_EQ(f.Titles(choice), (QStringList{QStringLiteral("Optimal"), QStringLiteral("Leader"),
                                             QStringLiteral("Team"), QStringLiteral("Follow")}));
    EXPECT_EQ(choice.Caption, QStringLiteral("Summary vs Best Lap"));
    EXPECT_EQ(choice.Delta.Sections[0].SectionTime, 100); // team best lap against P1's
    EXPECT_EQ(f.model.CompetitorList.size(), 3);          // no car made for #99

    choice = ChooseSummaryLaps(f.model, true);
    EXPECT_EQ(choice.Caption, QStringLiteral("Summary vs Best Splits"));
    EXPECT_EQ(choice.Delta.Sections[0].SectionTime, 50); // team best sections against the optimal lap
}

} // namespace
