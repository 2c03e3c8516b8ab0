/*
 * Checks the title, subtitle and job title printed with a track map. The fixture builds cars with
 * known laps in a bare model; a test then sets the running order with Running and the team car
 * with Team, and compares the text for a given view word for word. The title depends on the
 * display type, the session's run type, the orders and whether the team car has a usable lap.
 * Because Team copies the car's record, changes meant for the team car must be made before it, or
 * on the copy.
 */
#include "trackmap/printedmap.h"

#include "model/orderings.h"
#include "model/racemodel.h"
#include "sectionlaps.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// Cars with one lap each (best lap, best sections and best rolling lap alike), times in
// milliseconds shown with three decimals.
struct PrintedTitleFixture
{
    RaceModel model;

    explicit PrintedTitleFixture(const char* runType)
    {
        model.CurrentSession.RunType = QLatin1String(runType);
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.CurrentSession.EventName = QStringLiteral("Spring Cup");
        model.CurrentSession.TrackName = QStringLiteral("Lakeside");
        model.CurrentSession.SessionCode = QStringLiteral("Q1");
        model.CurrentSession.TimeOfDayText = QStringLiteral("14:05:09");
        model.CurrentSession.ElapsedSeconds = 75.5;
        ResetOrdering(model.MainOrder);
        ResetOrdering(model.OverallRankOrder);
        // The best sections add up to 1.600, faster than the cars' own laps, so an optimal lap in
        // a title cannot be mistaken for a car's.
        model.SessionBestSections = SectionLap({800, 800});
        // Two sections match the laps made by Car; a lap with one section therefore counts as
        // short.
        SetSectionCount(model.TrackModel, 2);
        PointViews(model);
    }

    // Splits the lap into two sections, the second taking any odd millisecond: 2101 would give
    // 1050 and 1051. Returns the car's index, which Running and Team expect.
    int Car(const char* number, int32_t lapTime, const char* lastName = "")
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.FirstName = QStringLiteral("Ann");
        car.LastName = QLatin1String(lastName);
        car.ClassIndex = -1;
        car.BestLap = car.BestSections = car.BestRollingLap = SectionLap({lapTime / 2, lapTime - lapTime / 2});
        model.CompetitorList.append(car);
        // The append may move the list's storage, so the views are pointed at it again.
        PointViews(model);
        return int(model.CompetitorList.size() - 1);
    }

    // Replaces the running order. The indexes are given from P1 on, and an empty list leaves no
    // running car.
    void Running(std::initializer_list<int> indexes)
    {
        ResetOrdering(model.MainOrder);
        for (const int index : indexes)
            model.MainOrder.append(TScoreboard{index, 0});
        PointViews(model);
    }

    void Team(int index)
    {
        model.ReferenceCompetitor = model.CompetitorList[index];
        model.ReferenceCompetitor.Position = model.CompetitorList[index].Position;
    }
};

// Without an overlay and without a two-lap comparison the view has no title.
PrintedMapView View(std::optional<MapOverlay> overlay)
{
    PrintedMapView view;
    view.Overlay = overlay;
    return view;
}

TEST(PrintedMapTitle, ByDisplayType)
{
    // #7 (team, P1 of a qualifying) 2.000, #1 2.100, #3 2.200.
    PrintedTitleFixture f("Q");
    const int team = f.Car("7", 2000);
    const int second = f.Car("1", 2100);
    const int third = f.Car("3", 2200);
    // Set before Team, which copies the record. Being P1 itself, the team car is compared with the
    // next car in the order, #1.
    f.model.CompetitorList[team].Position = 1;
    f.Running({team, second, third});
    f.Team(team);

    EXPECT_EQ(PrintedMapTitle(f.model, View(std::nullopt)), QString());
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestLap)),
              QStringLiteral("Best Lap Comparison: Car #7 (2.000) Vs. Car #1 (2.100)"));
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestSplits)),
              QStringLiteral("Best Splits Comparison: Car #7 (2.000) Vs. Optimal Lap (1.600)"));

    PrintedMapView laps;
    // No overlay is set here: comparing two laps has its own title, with times and lap numbers
    // taken from the two laps in the view and not from the cars' bests.
    laps.Compare2Laps = true;
    laps.Options.RegNr1 = QStringLiteral("7");
    laps.Options.RegNr2 = QStringLiteral("1");
    laps.CompareLap1 = SectionLap({1000, 1000});
    laps.CompareLap1.Lap = 4;
    laps.CompareLap2 = SectionLap({1000, 1100});
    laps.CompareLap2.Lap = 9;
    EXPECT_EQ(PrintedMapTitle(f.model, laps),
              QStringLiteral("Compare 2 Laps: Car #7 Lap 4 (2.000) vs. Car #1 Lap 9 (2.100)"));

    // Two cars, one of them unknown: its lap is 0 and no record is made for it.
    PrintedMapView cars = View(MapOverlay::BestRollingLap);
    cars.Options.Compare2Cars = true;
    cars.Options.RegNr1 = QStringLiteral("3");
    cars.Options.RegNr2 = QStringLiteral("99");
    EXPECT_EQ(PrintedMapTitle(f.model, cars),
              QStringLiteral("Best Rolling Lap Comparison: Car #3 (2.200) Vs. Car #99 (0.000)"));
    EXPECT_EQ(f.model.CompetitorList.size(), 3);

    // A race compares with the fastest car overall.
    f.model.CurrentSession.RunType = QStringLiteral("R");
    // Car #3 leads this order although #1 has the faster lap, so the title shows that the rival
    // comes from the ranking and not from comparing times.
    f.model.OverallRankOrder.append(TScoreboard{third, 0});
    f.model.OverallRankOrder.append(TScoreboard{team, 0});
    PointViews(f.model);
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestLap)),
              QStringLiteral("Best Lap Comparison: Car #7 (2.000) Vs. Car #3 (2.200)"));
}

// Without a class leader the number after P1 stays blank and the optimal lap, 800 + 800 = 1.600,
// stands in. With one, its number and its own best sections are used.
TEST(PrintedMapTitle, BestSplitsVsP1WithAndWithoutAClassLeader)
{
    PrintedTitleFixture f("R");
    const int leader = f.Car("1", 1900);
    const int team = f.Car("7", 2000);
    f.Team(team);
    PrintedMapView view = View(MapOverlay::BestSplits);
    view.Options.VsP1 = true;
    EXPECT_EQ(PrintedMapTitle(f.model, view), QStringLiteral("Best Splits: Car #7 (2.000) vs. P1 - # (1.600)"));

    TClassLeader gt;
    gt.LeaderIndex = leader;
    // Becomes entry 0 of the class table, the one the team car's ClassIndex points to below. The
    // fixture had left that index at -1, no class.
    f.model.ClassTable.append(gt);
    f.model.ReferenceCompetitor.ClassIndex = 0;
    EXPECT_EQ(PrintedMapTitle(f.model, view), QStringLiteral("Best Splits: Car #7 (2.000) vs. P1 - #1 (1.900)"));
}

TEST(PrintedMapTitle, RollingLapAndBestLapWithFewCars)
{
    PrintedTitleFixture f("P");
    // No car at all, so no team car: the default map, which says so.
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestRollingLap)),
              QStringLiteral("Best Rolling Lap: Car # data not available."));
    f.Car("5", 2500);
    const int team = f.Car("7", 2000);
    f.Team(team);
    // The team car is alone in the running order, while #5 was added to the competitor list first;
    // this tells the two sources of P1 apart.
    f.Running({team}); // the order's list holds fewer than three entries
    // The first car of the list stands for P1.
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestRollingLap)),
              QStringLiteral("Best Rolling Lap: Car #7 (2.000) vs. P1 - Car #5 (2.500)"));
    // A car without a timed lap holds one hour as its best: no time, not 3600.000.
    f.model.CompetitorList[0].BestRollingLap.LapTime = 3600000;
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestRollingLap)),
              QStringLiteral("Best Rolling Lap: Car #7 (2.000) vs. P1 - Car #5 (0.000)"));
    // With an empty running order the best lap title finds no rival and comes out empty, although
    // the team car has a lap.
    f.Running({});
    EXPECT_EQ(PrintedMapTitle(f.model, View(MapOverlay::BestLap)), QString());
}

// A team car without a lap of the overlay's kind (no team car at all, one that has run no lap:
// its bests hold one hour, or a lap short of a section) prints what the window shows.
TEST(PrintedMapTitle, TeamCarWithoutALapSaysItsDataIsNotAvailable)
{
    struct Case
    {
        MapOverlay overlay;
        const char* head;
    };
    // The heads are those of the default map, which differ from the comparison titles: "Best
    // LapTimes" here, "Best Lap Comparison" there.
    for (const Case c : {Case{MapOverlay::BestLap, "Best LapTimes"}, Case{MapOverlay::BestSplits, "Best Splits"},
                         Case{MapOverlay::BestRollingLap, "Best Rolling Lap"}}) {
        PrintedTitleFixture f("R");
        const int p1 = f.Car("1", 1900);
        const int second = f.Car("5", 2100);
        // No team car has been chosen yet, so the number after "Car #" is blank.
        f.Running({p1, second});
        EXPECT_EQ(PrintedMapTitle(f.model, View(c.overlay)), QLatin1String(c.head) + ": Car # data not available.");

        // Car halves the time, so each of the two sections holds one hour, the mark of a car that
        // has no time.
        const int unrun = f.Car("7", 3600000 * 2);
        f.Team(unrun);
        EXPECT_EQ(PrintedMapTitle(f.model, View(c.overlay)), QLatin1String(c.head) + ": Car #7 data not available.");

        // Only the team car's copy is changed. The 2.000 s would be a believable time, but one
        // section on a track of two is no full lap.
        f.model.ReferenceCompetitor.BestLap = f.model.ReferenceCompetitor.BestSections =
            f.model.ReferenceCompetitor.BestRollingLap = SectionLap({2000});
        EXPECT_EQ(PrintedMapTitle(f.model, View(c.overlay)), QLatin1String(c.head) + ": Car #7 data not available.");
    }
}

TEST(PrintedMapTitle, SubtitleAndJobTitle)
{
    PrintedTitleFixture f("Q");
    const int team = f.Car("7", 2000, "Berg");
    f.Car("12", 2100, "Holt");
    f.Team(team);
    // 75.5 elapsed seconds are printed as 1:15.500.
    EXPECT_EQ(PrintedMapSubtitle(f.model.ViewSession),
              QStringLiteral("Spring Cup-Lakeside [Q1] Printed at: 14:05:09 SessionTime:1:15.500"));
    // With false the job is named after the team car and the number is not needed; with true it is
    // named after the car whose number is passed.
    EXPECT_EQ(PrintedMapJobTitle(f.model, false, QString()), QStringLiteral("Car #7 - Ann Berg (Spring Cup Q1)"));
    EXPECT_EQ(PrintedMapJobTitle(f.model, true, QStringLiteral("12")),
              QStringLiteral("Car #12 - Ann Holt (Spring Cup Q1)"));
}

} // namespace
