/*
 * Checks the map overlays that compare two laps section by section: which laps are chosen, and how
 * the difference is coloured, labelled and placed. A fixture builds a short lap of equal sections
 * and cars with known times, then marks one as the team car and fills the orders.
 * ChooseOverlayLaps turns that model and the options into laps A and B, their delta and a caption,
 * or into the default map or nothing. The colour and text functions take such laps and a delta,
 * and most of their tests hand them over directly. Orders and cars belong in the model before the
 * views are pointed and a choice is made.
 */
#include "trackmap/comparemap.h"

#include "model/competitorregistry.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "sectionlaps.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

const DeltaColours kCompareLoss; // the default loss colours
// A grey that the tests take to differ from the loss colours, so that an outline left in the track
// colour can be told from a coloured one.
constexpr uint32_t kCompareTrack = 0x808080;

// Three 100-metre sectors S1..S3 on a 300-metre lap; times in milliseconds with three decimals.
struct OverlayFixture
{
    RaceModel model;

    // The orders are reset so that cars can be appended from place 1, and the views are pointed so
    // that a test without cars can already use the model.
    OverlayFixture(const char* runType = "R")
    {
        for (int i = 1; i <= 3; ++i) {
            TSectionData section;
            section.Name = QStringLiteral("S%1").arg(i);
            section.Alias = QStringLiteral("Turn %1").arg(i);
            section.Kind = QStringLiteral("S");
            // Ends are in metres, 100, 200 and 300, while lengths are in miles, hence the
            // division.
            section.EndDistance = 100.0 * i;
            section.Length = 100 / MetresPerMile;
            model.TrackModel.Sections.append(section);
        }
        model.TrackModel.TrackLength = 300 / MetresPerMile;
        model.CurrentSession.RunType = QLatin1String(runType);
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        ResetOrdering(model.MainOrder);
        ResetOrdering(model.OverallRankOrder);
        PointViews(model);
    }

    static TLapTimes Lap(std::initializer_list<int32_t> times) { return SectionLap(times); }

    // A car whose best lap, best sections and best rolling lap are the same lap.
    int Car(const char* number, std::initializer_list<int32_t> times, const char* className = "GT")
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.ClassName = QLatin1String(className);
        // -1 means no class; tests with a class filter set a real index into ClassTable.
        car.ClassIndex = -1;
        car.BestLap = car.BestSections = car.BestRollingLap = Lap(times);
        model.CompetitorList.append(car);
        PointViews(model);
        return int(model.CompetitorList.size() - 1);
    }

    // The reference car is a copy. Changes to the car in the list, such as its ClassIndex, have to
    // come before this call, and later ones go to ReferenceCompetitor itself.
    void TeamCar(int index)
    {
        model.ReferenceCompetitor = model.CompetitorList[index];
        model.TeamCars = model.ReferenceCompetitor.Number;
    }

    // Takes list indexes from first place on. The reset leaves a slot 0 in front, so two cars make
    // an order of three entries.
    static void Order(TArrayOfScoreboard& order, std::initializer_list<int> indexes)
    {
        ResetOrdering(order);
        for (const int index : indexes)
            order.append(TScoreboard{index, 0});
    }

    // Team car #7 (3.000) behind #1 (2.700) in the running order.
    void TeamBehindP1()
    {
        const int p1 = Car("1", {900, 900, 900});
        const int team = Car("7", {1000, 1000, 1000});
        TeamCar(team);
        Order(model.MainOrder, {p1, team});
        PointViews(model);
    }

    OverlayChoice Choose(MapOverlay overlay, OverlayOptions options = {})
    {
        return ChooseOverlayLaps(model, overlay, options);
    }
};

// Rank 1 is the largest loss; ranks 1 to 3 have a colour each and lower ones share DeltaR. A
// section without loss is DeltaG whatever its rank.
TEST(CompareMapColours, SectionAndTrapColoursByLoss)
{
    // Delta of three sections: none lost, the largest loss, the fourth-ranked loss.
    TLapTimes delta = OverlayFixture::Lap({0, 300, 50});
    delta.Sections[1].SectionRank = 1;
    delta.Sections[2].SectionRank = 4;
    const TLapTimes a = OverlayFixture::Lap({1000, 1300, 1050});
    const TLapTimes b = OverlayFixture::Lap({1000, 1000, 1000});
    EXPECT_EQ(CompareSectionColour(a, b, delta, 0, 3, kCompareLoss, kCompareTrack, false), kCompareLoss.DeltaG);
    EXPECT_EQ(CompareSectionColour(a, b, delta, 1, 3, kCompareLoss, kCompareTrack, false), kCompareLoss.DeltaR1);
    EXPECT_EQ(CompareSectionColour(a, b, delta, 2, 3, kCompareLoss, kCompareTrack, false), kCompareLoss.DeltaR);
    for (const auto& [rank, colour] : std::vector<std::pair<int, uint32_t>>{
             {2, kCompareLoss.DeltaR2}, {3, kCompareLoss.DeltaR3}, {5, kCompareLoss.DeltaR}}) {
        delta.Sections[1].SectionRank = rank;
        EXPECT_EQ(CompareSectionColour(a, b, delta, 1, 3, kCompareLoss, kCompareTrack, false), colour) << rank;
    }

    // A without a time: the delta says no loss, the stroke keeps the track colour, the label not.
    const TLapTimes noTime = OverlayFixture::Lap({0, 1000, 1000});
    const TLapTimes negative = OverlayFixture::Lap({-1000, 0, 0});
    // The last argument tells label from stroke. A has no time, so its delta of -1000 is no real
    // gain: the stroke stays grey while the label goes green.
    EXPECT_EQ(CompareSectionColour(noTime, b, negative, 0, 3, kCompareLoss, kCompareTrack, false), kCompareTrack);
    EXPECT_EQ(CompareSectionColour(noTime, b, negative, 0, 3, kCompareLoss, kCompareTrack, true), kCompareLoss.DeltaG);

    // A delta of the wrong length: A against B directly.
    const TLapTimes shortDelta = OverlayFixture::Lap({1});
    const TLapTimes bWithout = OverlayFixture::Lap({1000, 1000, 0});
    EXPECT_EQ(CompareSectionColour(a, bWithout, shortDelta, 1, 3, kCompareLoss, kCompareTrack, false),
              kCompareLoss.DeltaR);
    EXPECT_EQ(CompareSectionColour(noTime, bWithout, shortDelta, 0, 3, kCompareLoss, kCompareTrack, false),
              kCompareLoss.DeltaG);
    EXPECT_EQ(CompareSectionColour(a, bWithout, shortDelta, 2, 3, kCompareLoss, kCompareTrack, false), kCompareTrack);

    // Traps: any loss is DeltaR; without a delta entry red or green by the times.
    EXPECT_EQ(CompareTrapColour(a, b, delta, 2, kCompareLoss, kCompareTrack), kCompareLoss.DeltaR);
    EXPECT_EQ(CompareTrapColour(a, b, delta, 0, kCompareLoss, kCompareTrack), kCompareLoss.DeltaG);
    // Entry 1 lies past the end of the short delta, so 1300 against 1000 decides. The colour is
    // plain red with red in the low byte, not one of the loss colours.
    EXPECT_EQ(CompareTrapColour(a, b, shortDelta, 1, kCompareLoss, kCompareTrack), 0x0000FFu);
    EXPECT_EQ(CompareTrapColour(a, bWithout, shortDelta, 2, kCompareLoss, kCompareTrack), kCompareTrack);
}

// The first line holds name, rank and the loss as a share of B's time: (10000 - 12600) / 10000 =
// -26%. The second holds the loss in time or speed and a further percentage; -100% fits this
// section having all of the 2.6 s lost over the lap.
TEST(CompareMapTexts, SectionLabelValues)
{
    OverlayFixture f;
    f.model.ViewSession.TimeDigits = 3;
    TLapTimes a = OverlayFixture::Lap({12600, 10000, 10000});
    a.Sections[0].SectionRank = 2;
    const TLapTimes b = OverlayFixture::Lap({10000, 10000, 10000});
    TLapTimes delta = OverlayFixture::Lap({2600, 0, 0});
    struct Case
    {
        const char* name;
        CompareMapOptions options;
        bool metric;
        const char* first;
        const char* second;
    };
    CompareMapOptions speed;
    speed.ShowSpeed = true;
    CompareMapOptions none;
    // No digits rounds each value: 2.600 becomes 3 and -26.00% becomes -26%.
    none.ReportDigits = 0;
    CompareMapOptions hidden;
    hidden.HidePercent = true;
    hidden.AlternateSectionNames = true;
    // 100 m in 12.6 s against 10 s: 17.7535 against 22.3694 mph.
    const std::vector<Case> cases = {
        {"times", {}, false, "S1 [2] -26.00%", "2.600/-100.00%"},
        {"speed in mph", speed, false, "S1 [2] -26.00%", "-4.616/-100.00%"},
        {"speed in km/h", speed, true, "S1 [2] -26.00%", "-7.429/-100.00%"},
        {"ReportDigits 0", none, false, "S1 [2] -26%", "3/-100%"},
        {"Hide %", hidden, false, "Turn 1 [2]", "2.600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text takes its units from ViewSession, so the switch is made there. In km/h the same
        // sections give 28.571 - 36 = -7.429.
        f.model.ViewSession.Metric = c.metric;
        const CompareLabelText text = CompareSectionText(f.model, a, b, delta, 0, c.options);
        EXPECT_EQ(text.First, QLatin1String(c.first));
        EXPECT_EQ(text.Second, QLatin1String(c.second));
    }
    // No time in B: no values at all.
    const CompareLabelText empty = CompareSectionText(f.model, a, OverlayFixture::Lap({0, 1, 1}), delta, 0, {});
    EXPECT_EQ(empty.First, QStringLiteral("S1 [2]"));
    EXPECT_TRUE(empty.Second.isEmpty());
}

// A trap shows speeds even though ShowSpeed is off. The 20% comes from the times, (10000 - 8000) /
// 10000; the speeds themselves differ by 25%.
TEST(CompareMapTexts, TrapLabelSpeedAndAlias)
{
    OverlayFixture f;
    f.model.ViewSession.Metric = false;
    const TLapTimes a = OverlayFixture::Lap({10000, 10000, 8000});
    const TLapTimes b = OverlayFixture::Lap({10000, 10000, 10000});
    TSectionData trap;
    trap.Name = QStringLiteral("SPD");
    CompareMapOptions options;
    options.AlternateSectionNames = true;
    const CompareLabelText text = CompareTrapText(f.model, trap, a, b, 2, options);
    EXPECT_EQ(text.Caption, QStringLiteral("Turn 3"));
    EXPECT_EQ(text.Second, QStringLiteral("5.592/20.00%")); // 27.962 against 22.369 mph
    // The alias belongs to the section at index 2, not to the trap. Once it is empty the caption
    // falls back to the trap's own name.
    f.model.TrackModel.Sections[2].Alias.clear();
    EXPECT_EQ(CompareTrapText(f.model, trap, a, b, 2, options).Caption, QStringLiteral("SPD"));
}

// The box is 20 high, so its corner may go no further than x = 349 and y = 275, which leaves 1
// pixel at the right and 5 at the bottom. Negative corners move to 0, and a box that fits stays
// put.
TEST(CompareMapLabels, KeptInsideTheArea)
{
    // 400 × 300, a box 50 wide of two 10-pixel lines.
    EXPECT_EQ(KeepLabelInside(QPoint(380, 290), 50, 10, 400, 300), QPoint(400 - 50 - 1, 300 - 20 - 5));
    EXPECT_EQ(KeepLabelInside(QPoint(-7, -3), 50, 10, 400, 300), QPoint(0, 0));
    EXPECT_EQ(KeepLabelInside(QPoint(100, 100), 50, 10, 400, 300), QPoint(100, 100));
}

// The start is the end less the length: 20 - 50 = -30 m, before the control line. Wrapping adds
// the lap of 300 m and gives 270.
TEST(CompareMapSpans, WrappedSpanAndPoints)
{
    TSectionData across;
    across.EndDistance = 20;
    across.Length = 50 / MetresPerMile;
    const SectionSpan plain = SectionSpanOf(across, 300 / MetresPerMile, false);
    EXPECT_EQ(plain.Start, -30);
    const SectionSpan wrapped = SectionSpanOf(across, 300 / MetresPerMile, true);
    EXPECT_EQ(wrapped.Start, 270);
    EXPECT_EQ(wrapped.End, 270);

    QList<QPoint> screen;
    for (int i = 0; i <= 300; ++i)
        screen << QPoint(i, 0);
    // The outline has one point per metre, so distances act as indexes. Steps of 10 give 100 and
    // 110, then the end itself; 120 is left out, being less than a step from 125. A span running
    // to 320 stops at the last point, 300.
    const QList<QPoint> points = SpanPoints(screen, SectionSpan{100, 125, 112}, 10);
    EXPECT_EQ(points, (QList<QPoint>{{100, 0}, {110, 0}, {125, 0}}));
    EXPECT_EQ(SpanPoints(screen, SectionSpan{295, 320, 0}, 10).back(), QPoint(300, 0));
}

// The reference car depends on run type, class filter and whether the team car leads. Cars 2 and 7
// are GT and car 1 is Proto, so with the filter on and car 7 slower, car 1 is passed over and car
// 2 is taken.
TEST(OverlayChoice, BestLapReferenceCar)
{
    struct Case
    {
        const char* name;
        const char* runType;
        bool excludeClasses;
        bool teamFastest;
        const char* expected; // the reference car's number, or "" for the optimal lap
    };
    const std::vector<Case> cases = {
        {"race: the overall leader", "R", false, false, "1"},
        {"race, team car fastest: P2 overall", "R", false, true, "2"},
        {"race, class filter, team car fastest in class: itself", "R", true, true, "7"},
        {"race, class filter: the class's fastest", "R", true, false, "2"},
        {"practice, team car P1: P2 of the running order", "P", false, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f(c.runType);
        const int p1 = f.Car("1", {900, 900, 900}, "Proto");
        const int p2 = f.Car("2", {950, 950, 950});
        const int team = f.Car("7", {1000, 1000, 1100});
        f.model.ClassTable.resize(2);
        f.model.CompetitorList[team].ClassIndex = 1;
        // Rank and position are kept in step with the orders filled below, so that the choice sees
        // a consistent model whichever it reads.
        f.model.CompetitorList[team].OverallRank = c.teamFastest ? 1 : 3;
        f.model.CompetitorList[team].Position = c.teamFastest ? 1 : 3;
        f.model.ExcludeOtherClasses = c.excludeClasses;
        f.TeamCar(team);
        if (c.teamFastest) {
            // Behind the team car the two orders differ, car 2 second overall but car 1 second in
            // the running order, so the caption shows which order was used.
            f.Order(f.model.OverallRankOrder, {team, p2, p1});
            f.Order(f.model.MainOrder, {team, p1, p2});
        } else {
            f.Order(f.model.OverallRankOrder, {p1, p2, team});
            f.Order(f.model.MainOrder, {p1, p2, team});
        }
        // Cutting the overall order to slot 0 leaves no ranked car outside a race, so the answer
        // can only come from the running order.
        if (QLatin1String(c.runType) != u"R")
            f.model.OverallRankOrder.resize(1);
        PointViews(f.model);
        const OverlayChoice choice = f.Choose(MapOverlay::BestLap);
        ASSERT_EQ(choice.What, OverlayChoice::Draw::Compare);
        EXPECT_EQ(choice.Caption, QStringLiteral("Best LapTimes: Car #7 (3.100) vs. Car #") +
                                      QLatin1String(c.expected) + QStringLiteral(" (") +
                                      QString::number(choice.B.LapTime / 1000.0, 'f', 3) + QStringLiteral(")"));
        // The delta needs one entry per section, or the colours would fall back to comparing A and
        // B directly.
        EXPECT_EQ(choice.Delta.Sections.size(), 3);
    }
}

TEST(OverlayChoice, BestLapAgainstTheOptimalLap)
{
    OverlayFixture f("P");
    const int team = f.Car("7", {1000, 1000, 1000});
    f.Car("1", {900, 900, 900});
    f.TeamCar(team);
    f.Order(f.model.MainOrder, {team}); // fewer than three entries: no running-order rule
    // 900 + 900 + 950 is 2750 ms, a total no car here has, so the speed in the caption can only
    // come from the optimal lap.
    f.model.SessionBestSections = OverlayFixture::Lap({900, 900, 950});
    PointViews(f.model);
    OverlayOptions options;
    options.ShowSpeed = true;
    OverlayChoice choice = f.Choose(MapOverlay::BestLap, options);
    ASSERT_EQ(choice.What, OverlayChoice::Draw::Compare);
    // 300 m = 0.186 miles in 3 s: 223.694 mph; in 2.75 s 244.029 mph.
    EXPECT_EQ(choice.Caption,
              QStringLiteral("Best Lap Speeds: Car #7 (223.694mph) vs. Optimal Lap Speed (244.029mph)"));
    // A docked map keeps just the title and drops cars and values.
    options.Docked = true;
    EXPECT_EQ(f.Choose(MapOverlay::BestLap, options).Caption, QStringLiteral("Best Lap Speeds"));

    // Class filter without any car of the team car's class in the order: the optimal lap too.
    OverlayFixture g("R");
    const int other = g.Car("1", {900, 900, 900}, "Proto");
    const int gTeam = g.Car("7", {1000, 1000, 1000});
    g.model.ClassTable.resize(1);
    g.model.CompetitorList[gTeam].ClassIndex = 0;
    g.TeamCar(gTeam);
    g.model.ExcludeOtherClasses = true;
    // Listing the Proto car twice gives the order three entries and still no car of the team car's
    // class.
    g.Order(g.model.OverallRankOrder, {other, other});
    g.model.SessionBestSections = OverlayFixture::Lap({900, 900, 900});
    PointViews(g.model);
    choice = g.Choose(MapOverlay::BestLap);
    EXPECT_EQ(choice.What, OverlayChoice::Draw::Compare);
    // Car 1's lap is 2700 as well, so this alone does not tell the two apart; the caption below
    // does.
    EXPECT_EQ(choice.B.LapTime, 2700);
    EXPECT_TRUE(choice.Caption.endsWith(QStringLiteral("vs. Optimal Lap (2.700)")));
}

// B is the session's best sections by default, P1 with VsP1, or the class's best sections with the
// class filter. Each has its own total, 2680, 2700 and 2850, so the total shows which one was
// taken.
TEST(OverlayChoice, BestSplitsOptimalLapOrP1)
{
    OverlayFixture f("R");
    f.TeamBehindP1();

    // No optimal lap yet: nothing painted, the caption kept.
    OverlayChoice choice = f.Choose(MapOverlay::BestSplits);
    EXPECT_EQ(choice.What, OverlayChoice::Draw::Nothing);
    // Drawing nothing is not the same as the default map: the caption already shown stays, so the
    // caller must not replace it.
    EXPECT_TRUE(choice.KeepCaption);

    f.model.SessionBestSections = OverlayFixture::Lap({900, 900, 880});
    choice = f.Choose(MapOverlay::BestSplits);
    EXPECT_EQ(choice.Caption, QStringLiteral("Best Splits: Car #7 (3.000) vs. Optimal Lap (2.680)"));

    OverlayOptions vsP1;
    vsP1.VsP1 = true;
    choice = f.Choose(MapOverlay::BestSplits, vsP1);
    EXPECT_EQ(choice.Caption, QStringLiteral("Best Splits: Car #7 (3.000) vs. P1 - #1 (2.700)"));

    // Class filter: the class's optimal lap when it has a time, else the session's.
    f.model.ExcludeOtherClasses = true;
    f.model.ClassTable.resize(1);
    f.model.ReferenceCompetitor.ClassIndex = 0;
    f.model.ClassTable[0].LeaderIndex = -1;
    f.model.ClassTable[0].BestSections = OverlayFixture::Lap({950, 950, 950});
    EXPECT_EQ(f.Choose(MapOverlay::BestSplits).B.LapTime, 2850);
    // Only the total is cleared and the section times remain, so it is LapTime that decides
    // whether the class has an optimal lap.
    f.model.ClassTable[0].BestSections.LapTime = 0;
    EXPECT_EQ(f.Choose(MapOverlay::BestSplits).B.LapTime, 2680);

    OverlayOptions docked;
    docked.Docked = true;
    EXPECT_EQ(f.Choose(MapOverlay::BestSplits, docked).Caption, QStringLiteral("Best Splits"));

    // A section the team car has not run yet holds one hour as its best: compared as no time, so
    // its label shows no loss of an hour and its outline keeps the track colour.
    f.model.ExcludeOtherClasses = false;
    // 3600000 ms is one hour. Taken as a time it would show section 1 as a huge loss to P1's 900,
    // so A must carry 0 there, and label and colour then treat it as missing.
    f.model.ReferenceCompetitor.BestSections.Sections[1].SectionTime = 3600000;
    choice = f.Choose(MapOverlay::BestSplits, vsP1);
    ASSERT_EQ(choice.What, OverlayChoice::Draw::Compare);
    EXPECT_EQ(choice.A.Sections[1].SectionTime, 0);
    EXPECT_TRUE(CompareSectionText(f.model, choice.A, choice.B, choice.Delta, 1, {}).Second.isEmpty());
    EXPECT_EQ(CompareSectionColour(choice.A, choice.B, choice.Delta, 1, 3, kCompareLoss, kCompareTrack, false),
              kCompareTrack);
}

// The rolling lap is compared with the first car of the running order, so no optimal lap is needed
// here.
TEST(OverlayChoice, RollingLapAgainstP1)
{
    OverlayFixture f("R");
    f.TeamBehindP1();
    const OverlayChoice choice = f.Choose(MapOverlay::BestRollingLap);
    EXPECT_EQ(choice.Caption, QStringLiteral("Best Rolling Lap: Car #7 (3.000) vs. P1 - Car #1 (2.700)"));

    // Two entries are slot 0 and car 1, which is too few to name a P1. The caption then blames
    // missing data although car 7 has a lap.
    f.model.MainOrder.resize(2); // no P1 with two cars or more
    PointViews(f.model);
    EXPECT_EQ(f.Choose(MapOverlay::BestRollingLap).Caption,
              QStringLiteral("Best Rolling Lap: Car #7 data not available."));
}

// The three overlays must fall back in the same way and differ only in the title of the caption.
// Two ways of having no data are tried: too few sections, and a lap that is only a placeholder.
TEST(OverlayChoice, TeamCarWithoutDataDrawsTheDefaultMap)
{
    for (const auto& [overlay, caption] : std::vector<std::pair<MapOverlay, const char*>>{
             {MapOverlay::BestLap, "Best LapTimes: Car #7 data not available."},
             {MapOverlay::BestSplits, "Best Splits: Car #7 data not available."},
             {MapOverlay::BestRollingLap, "Best Rolling Lap: Car #7 data not available."}}) {
        OverlayFixture f;
        // Two sections against the track's three cannot be matched one to one, so the lap is
        // refused although its times are valid.
        const int team = f.Car("7", {1000, 1000}); // one section short
        f.TeamCar(team);
        const OverlayChoice choice = f.Choose(overlay);
        EXPECT_EQ(choice.What, OverlayChoice::Draw::DefaultMap);
        EXPECT_EQ(choice.Caption, QLatin1String(caption));

        // A team car that has run no lap yet (a restore makes its record without laps): its bests
        // hold one hour, which is no time, not a lap of one hour.
        OverlayFixture unrun;
        // Three times 1200000 ms adds up to exactly one hour. No single section holds an hour
        // here, so it is the lap's total that must be recognised as no time.
        unrun.TeamCar(unrun.Car("7", {1200000, 1200000, 1200000}));
        const OverlayChoice none = unrun.Choose(overlay);
        EXPECT_EQ(none.What, OverlayChoice::Draw::DefaultMap) << caption;
        EXPECT_EQ(none.Caption, QLatin1String(caption));

        // The printed map shows the map as the window does.
        OverlayOptions printed;
        printed.Printed = true;
        for (OverlayFixture* fixture : {&f, &unrun}) {
            const OverlayChoice paper = fixture->Choose(overlay, printed);
            EXPECT_EQ(paper.What, OverlayChoice::Draw::DefaultMap) << caption;
            EXPECT_EQ(paper.Caption, QLatin1String(caption));
        }
    }
}

// Both cars are named by number, so no team car or order is set up. RegNr1 becomes A and RegNr2
// becomes B.
TEST(OverlayChoice, CompareTwoCars)
{
    OverlayFixture f;
    f.Car("1", {900, 900, 900});
    f.Car("7", {1000, 1000, 1000});
    OverlayOptions options;
    options.Compare2Cars = true;
    options.RegNr1 = QStringLiteral("7");
    options.RegNr2 = QStringLiteral("1");
    OverlayChoice choice = f.Choose(MapOverlay::BestSplits, options);
    EXPECT_EQ(choice.What, OverlayChoice::Draw::Compare);
    EXPECT_EQ(choice.Caption, QStringLiteral("Best Splits: Car #7 (3.000) vs. Car #1 (2.700)"));

    // A number no car carries: refused, and no car is made for it.
    options.RegNr2 = QStringLiteral("99");
    choice = f.Choose(MapOverlay::BestLap, options);
    EXPECT_EQ(choice.What, OverlayChoice::Draw::DefaultMap);
    // The 2 in the message is the field that failed, RegNr2, and 99 is the number entered. Along
    // with it the choice asks for the option to be unchecked and falls back to the default map.
    EXPECT_EQ(choice.Messages, QStringList{QStringLiteral("Car #2:99 not valid for comparison")});
    EXPECT_TRUE(choice.UncheckCompare2Cars);
    // The count is checked as well because a lookup that registers unknown numbers would leave an
    // empty car in the list.
    EXPECT_EQ(f.model.CompetitorList.size(), 2);
    EXPECT_EQ(FindCompetitor(f.model, QStringLiteral("99"), false), -1);
}

} // namespace
