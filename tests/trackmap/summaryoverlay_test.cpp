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

// The four laps of a summary: the optimal lap, P1 #1 "Leader", team car #7 "Team" and follow car
// #8 "Follow"; S2's times are 0.900, 0.950, 1.000 and 1.000 s.
QList<SummaryLap> FourLaps(const SummaryFixture& f)
{
    QList<SummaryLap> laps{{f.model.SessionBestSections, QStringLiteral("Optimal")}};
    for (const TCompetitorInfo& car : f.model.CompetitorList)
        laps.push_back({car.BestLap, car.LastName});
    laps[2].Lap.Sections[1].SectionRank = 3;
    return laps;
}

TEST(SummaryTable, RowsAbsoluteOrAgainstTheReferenceByTheMenu)
{
    SummaryFixture f;
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.CurrentSession.TimeDigits = 3;
    f.model.SessionBestSections.Sections[1].SectionName = QStringLiteral("1"); // #1 set S2's best time
    PointViews(f.model);
    const QList<SummaryLap> laps = FourLaps(f);
    struct Case
    {
        const char* menu;
        bool vsBestLap;
        bool vsBestSplits;
        QStringList values; // rows 0 to 3
    };
    const Case cases[] = {
        {"neither", false, false, {"0.900", "0.950", "0.100", "0.100"}},        // row 1 absolute, others - optimal
        {"Vs. Best Lap", true, false, {"0.900", "0.950", "0.050", "0.050"}},    // others - P1
        {"Vs. Best Splits", false, true, {"0.900", "0.050", "0.100", "0.100"}}, // every row - optimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        SummaryTableOptions options;
        options.LeaderColour = 0x123456;
        options.VsBestLap = c.vsBestLap;
        options.VsBestSplits = c.vsBestSplits;
        const QList<SummaryRow> rows = SummaryTable(f.model, laps, 1, false, options);
        ASSERT_EQ(rows.size(), 4);
        QStringList values;
        for (const SummaryRow& row : rows)
            values << row.Value;
        EXPECT_EQ(values, c.values);
        // The title row names the car that set the optimal section, has no rank and the leader colour.
        EXPECT_EQ(rows[0].Name, QStringLiteral("Leader"));
        EXPECT_TRUE(rows[0].Rank.isEmpty());
        EXPECT_EQ(rows[0].Colour, 0x123456u);
        EXPECT_EQ(rows[2].Name, QStringLiteral("Team"));
        EXPECT_EQ(rows[2].Rank, QStringLiteral("3"));
    }
    // A row is tinted by its own loss: the follow car loses most in S1 against the optimal lap, the
    // leader loses nothing there.
    const SummaryTableOptions options;
    const QList<SummaryRow> rows = SummaryTable(f.model, laps, 0, false, options);
    EXPECT_EQ(rows[3].Colour, options.Colours.DeltaR1);
    EXPECT_EQ(rows[1].Colour, options.Colours.DeltaG);
}

TEST(SummaryTable, TrapSpeedsInKilometresWithThreeDecimalsAtMost)
{
    SummaryFixture f;
    TSectionData trap;
    trap.Name = QStringLiteral("SPD");
    trap.Kind = QStringLiteral("T");
    trap.Length = 0.1; // miles
    f.model.TrackModel.Sections.append(trap);
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.CurrentSession.Metric = true;
    PointViews(f.model);
    QList<SummaryLap> laps{{SectionLap({900, 900, 3000}), QStringLiteral("Optimal")},   // 193.12128 km/h
                           {SectionLap({900, 950, 3200}), QStringLiteral("Leader")},    // 181.0512
                           {SectionLap({1000, 1000, 0}), QStringLiteral("Team")},       // no time
                           {SectionLap({1100, 1000, 2880}), QStringLiteral("Follow")}}; // 201.168
    SummaryTableOptions options;
    options.ReportDigits = 4;
    const auto values = [&] {
        QStringList texts;
        for (const SummaryRow& row : SummaryTable(f.model, laps, 2, true, options))
            texts << row.Value;
        return texts;
    };
    EXPECT_EQ(values(), (QStringList{"193.121", "181.051", "", "8.047"}));
    options.VsBestSplits = true; // row 1 against the optimal lap too
    EXPECT_EQ(values().at(1), QStringLiteral("-12.070"));
    options.ReportDigits = 1;
    EXPECT_EQ(values().at(0), QStringLiteral("193.1"));

    // A first lap without a trap time: an empty speed cell, and no differences against it.
    laps[0].Lap.Sections[2].SectionTime = 0;
    EXPECT_EQ(values(), (QStringList{"", "", "", ""}));
    options.VsBestSplits = false; // row 1 keeps its own speed
    EXPECT_EQ(values(), (QStringList{"", "181.1", "", ""}));
}

} // namespace
