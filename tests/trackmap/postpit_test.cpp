/*
 * Checks the projection that places a ghost of the team car where a pit stop would put it, and the
 * band drawn around that ghost. A test edits the fixture's four-section model, Project points the
 * views and runs the projection, and ExpectBand compares start and span in metres from the control
 * line. A positive pit time moves the ghost back along the lap, a negative one ahead. The last
 * tests take the drawing side: a band becomes track point indexes, and markers are built from the
 * map options and the second-car fields.
 */
#include "trackmap/postpit.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "trackmap/mapsettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr double kHalfMile = 1609.344 / 2; // M of every section

// A two-mile lap of four half-mile sectors SF-T1-T2-T3-SF; car "7" is half-way through the third
// (entered at T2), its own expected section times 10 s each, its last lap 40 s.
struct PostPitFixture
{
    RaceModel model;
    int car = -1;

    PostPitFixture()
    {
        TTrackData& track = model.TrackModel;
        track.SFLine = QStringLiteral("SF");
        const char* lines[] = {"SF", "T1", "T2", "T3", "SF"};
        for (int s = 0; s < 4; ++s) {
            TSectionData section;
            section.Name = QStringLiteral("S%1").arg(s);
            section.Length = 0.5;
            section.StartDistance = s * kHalfMile;
            section.StartLine = QLatin1String(lines[s]);
            section.EndLine = QLatin1String(lines[s + 1]);
            section.Kind = QStringLiteral("S");
            section.Active = true;
            track.Sections.push_back(section);
        }
        // With a divisor of 1 the times below are plain milliseconds, so 10000 is a 10 s section
        // and 40000 a 40 s lap.
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        car = FindCompetitor(model, QStringLiteral("7"), true);
        TCompetitorInfo& c = Car();
        c.Status = QStringLiteral("Active");
        c.LastLapTime = 40000;
        c.CurrentLap = Lap(10000);
        // Has to follow the loop above, because Place reads the start line from the built
        // sections. The car then stands 2.5 half miles, or 2011.68 m, from the control line.
        Place(2, 0.5);
        model.ReferenceCompetitor.Number = QStringLiteral("7");
    }

    // Fetched by index on each call, so no reference has to survive a later append to the list.
    TCompetitorInfo& Car() { return model.CompetitorList[car]; }

    // Fewer than four sections give a lap that stops short of the car's section 2; the flag test
    // uses this to make a reference lap unusable.
    static TLapTimes Lap(int32_t sectionTime, int sections = 4)
    {
        TLapTimes lap;
        lap.Sections.resize(sections);
        for (TSectionTimes& section : lap.Sections)
            section.SectionTime = sectionTime;
        return lap;
    }

    // The car `fraction` of the way through section s, which it entered at its start line.
    void Place(int s, double fraction)
    {
        Car().Telemetry.CurrentSection = s;
        Car().Telemetry.LastLine = model.TrackModel.Sections.at(s).StartLine;
        Car().Telemetry.EstimatedDistance = (s + fraction) * kHalfMile;
    }

    // Tests change the model between calls, so the views are pointed again before each projection.
    // The marker's number stays empty, as TeamMarker leaves it for the team car.
    std::optional<PostPitBand> Project(int32_t pitTime, int32_t range = 0, double flowRate = 0)
    {
        PointViews(model);
        return ProjectPostPitCar(model, PostPitMarker{QString(), pitTime, range, -1}, flowRate);
    }
};

void ExpectBand(const std::optional<PostPitBand>& band, double start, double span)
{
    // A failed ASSERT leaves only this helper, which is enough to keep the two lines below from
    // reading an empty optional.
    ASSERT_TRUE(band.has_value());
    EXPECT_NEAR(band->Start, start, 1e-6);
    EXPECT_NEAR(band->Span, span, 1e-6);
}

} // namespace

TEST(PostPitProjection, WalksTheReferenceLapBackAndAhead)
{
    struct Case
    {
        const char* name;
        int32_t pitTime;
        double flowRate;
        double expected; // sections from the control line
    };
    // The car is 5 s into a 10 s section, at 2.5. A 45 s stop less the 40 s lap leaves 5 s, back
    // to 2.0. With fuel, 6 / 0.5 = 12 s joins the 3 s stop, and 15 s back is 1.5 sections, to 1.0.
    // Going 8 s ahead uses 5 s to the end of section 2 and 3 s of the next, to 3.3.
    const std::vector<Case> cases = {
        {"45 s against a 40 s lap: 5 s behind", 45000, 0, 2.0},
        {"exactly one lap stays one lap", 40000, 0, 2.5},
        {"no pit time", 0, 0, 2.5},
        {"refuelling 6 of 8 gallons at 0.5/s adds 12 s", 3000, 0.5, 1.0},
        {"no flow rate, no refuelling", 3000, 0, 2.2},
        {"ahead within the section, never refuelling", -3000, 0.5, 2.8},
        {"ahead into the last section", -8000, 0, 3.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostPitFixture f;
        f.Car().FuelCapacity = 6;
        f.Car().Laps = 3;
        // Entry 0 is a filler, so that lap n sits at index n and the fuel used is read from lap 3.
        // Its 8 gallons exceed the capacity of 6, which limits what is refuelled.
        f.Car().LapTimes.resize(4);
        for (int lap = 1; lap < 4; ++lap)
            f.Car().LapTimes[lap].Lap = lap; // received laps carry their numbers
        f.Car().LapTimes[3].FuelUsed = 8;
        ExpectBand(f.Project(c.pitTime, 0, c.flowRate), c.expected * kHalfMile, 0);
    }
}

TEST(PostPitProjection, WalkBackPastTheFirstSectionContinuesAtTheEndOfTheLap)
{
    PostPitFixture f;
    f.Place(0, 0.75);
    // Ghost half-way into the first section; its range of 10 s reaches back into the last one, so
    // the band crosses the finish line.
    ExpectBand(f.Project(2500, 10000), 3.5 * kHalfMile, 0.5 * kHalfMile - 3.5 * kHalfMile);
    // 5 s back takes 2.5 s to the start of the lap and the other 2.5 s from the end of section 3,
    // which gives 3.75.
    f.Place(0, 0.25);
    ExpectBand(f.Project(5000), 3.75 * kHalfMile, 0);
}

// The ghost of a 5 s stop stands at 2.0. A positive range extends the band backwards to 1.0, a
// negative one forwards to 3.0, and the start is the rear end in both cases.
TEST(PostPitProjection, RangeMarksTheStretchBehindOrAheadOfTheGhost)
{
    PostPitFixture f;
    ExpectBand(f.Project(5000, 10000), 1 * kHalfMile, kHalfMile);  // from 10 s further back to the ghost
    ExpectBand(f.Project(5000, -10000), 2 * kHalfMile, kHalfMile); // from the ghost 10 s on
    // A negative pit time with a larger range: the band's end lies behind the car.
    ExpectBand(f.Project(-3000, 5000), 2.3 * kHalfMile, 0.5 * kHalfMile);
}

// Under yellow 5 s is a quarter of a 20 s section, hence 2.25. When the preferred lap is too short
// the leader's last lap steps in, and 5 of its 30 s is a sixth of a section: 2.5 - 1/6 = 2 1/3.
TEST(PostPitProjection, ReferenceLapFollowsTheFlag)
{
    PostPitFixture f;
    f.model.CurrentSession.TrackStatus = QStringLiteral("Y");
    f.model.SessionAverageSections = PostPitFixture::Lap(20000);
    f.model.LeaderLastLap = PostPitFixture::Lap(30000);
    ExpectBand(f.Project(5000), 2.25 * kHalfMile, 0); // the caution averages
    f.model.SessionAverageSections = PostPitFixture::Lap(20000, 2);
    ExpectBand(f.Project(5000), (2 + 1.0 / 3) * kHalfMile, 0); // they do not cover section 2
    f.model.CurrentSession.TrackStatus = QStringLiteral("G");
    f.Car().CurrentLap = PostPitFixture::Lap(10000, 2);
    ExpectBand(f.Project(5000), (2 + 1.0 / 3) * kHalfMile, 0); // own times do not cover it
    // The car's own lap still has two sections here, so without the leader's lap nothing covers
    // section 2.
    f.model.LeaderLastLap = TLapTimes();
    EXPECT_FALSE(f.Project(5000));
}

TEST(PostPitProjection, NoGhostWithoutFlagCarOrSections)
{
    for (const char* flag : {"K", "R", "W", "C", ""}) {
        PostPitFixture f;
        f.model.CurrentSession.TrackStatus = QLatin1String(flag);
        EXPECT_FALSE(f.Project(5000)) << flag;
    }
    for (const char* status : {"In Pit", "IN PIT", "Off-Track"}) {
        PostPitFixture f;
        f.Car().Status = QLatin1String(status);
        EXPECT_FALSE(f.Project(5000)) << status;
    }
    PostPitFixture f;
    f.model.ReferenceCompetitor.Number.clear();
    EXPECT_FALSE(f.Project(5000)) << "no team car";
    f.model.ReferenceCompetitor.Number = QStringLiteral("99");
    EXPECT_FALSE(f.Project(5000)) << "unknown car";
    f.model.ReferenceCompetitor.Number = QStringLiteral("7");
    // The sections are numbered 0 to 3, so 4 is the first index past the end.
    f.Car().Telemetry.CurrentSection = 4;
    EXPECT_FALSE(f.Project(5000)) << "no such section";
    // Back to a valid section, so that the next refusal can only come from the inactive sections.
    // Going 8 s back needs 3 s more than the car has spent in its own section.
    f.Car().Telemetry.CurrentSection = 2;
    for (TSectionData& section : f.model.TrackModel.Sections)
        section.Active = false;
    EXPECT_FALSE(f.Project(8000)) << "walk back finds no section";
    // Ahead, only the untested last section is left and it adds no time: the walk ends.
    f.Car().CurrentLap.Sections[3].SectionTime = 0;
    EXPECT_FALSE(f.Project(-8000)) << "walk ahead adds nothing";
    EXPECT_TRUE(f.Project(-3000)) << "no walk needed";
}

// 20 gallons at 1e-12 per second take 2e13 s, far more milliseconds than 32 bits hold and about
// 5e11 laps of 40 s. The projection has to give up instead of walking them.
TEST(PostPitProjection, TinyFlowRateEndsTheWalk)
{
    PostPitFixture f;
    f.Car().FuelCapacity = 20;
    f.Car().LapTimes.resize(1);
    f.Car().LapTimes[0].FuelUsed = 20;
    EXPECT_FALSE(f.Project(3000, 0, 1e-12));
}

TEST(PostPitBandShape, DotsBandsAndTheFinishLine)
{
    struct Case
    {
        const char* name;
        double start, span;
        PostPitBandShape expected;
    };
    // The first member is the dot's point, or -1 when lines are drawn. Past the last point 3218 is
    // subtracted, so 3220 and 3230 become 2 and 12. A negative span means the end lies before the
    // start: 3200 - 3190 = 10, drawn as one piece up to 3218 and one from 0.
    const std::vector<Case> cases = {
        {"range 0: a dot", 100.7, 0, {100, {}}},
        {"a band of the smoothing step: a dot", 100, 10, {100, {}}},
        {"before the line: the first point", -5, 0, {0, {}}},
        {"one band", 100, 35, {-1, {{100, 110, 120, 135}}}},
        {"one band past the last point wraps", 3200, 30, {-1, {{3200, 3210, 2, 12}}}},
        {"across the finish line: two pieces", 3200, -3190, {-1, {{3200, 3210, 3218}, {0, 10, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostPitBandPoints(c.start, c.span, 10, 3219), c.expected);
    }
    // A track without points has no index to give, so the default shape comes back.
    EXPECT_EQ(PostPitBandPoints(5, 0, 10, 0), PostPitBandShape());
}

TEST(PostPitCars, MarkersTakeTheirValuesFromTheSettingsAndTheWindow)
{
    MapOptions map;
    map.PostPitCarColor = 0x123456;
    EXPECT_EQ(PostPitCars::TeamMarker(15000, 5000, map), (PostPitMarker{QString(), 15000, 5000, 0x123456}));

    PostPitFixture f;
    // The window's values are in seconds and become model time units: 25.5 * 1000 * 10 = 255000,
    // and -2 becomes -20000. The team marker above takes its times unchanged.
    f.model.CurrentSession.TimeDivisor = 10;
    PostPitCars cars;
    EXPECT_FALSE(cars.SecondMarker(f.model)) << "no car set";
    cars.SecondCar = QStringLiteral(" 12 ");
    cars.SecondStart = 25.5;
    cars.SecondRange = -2;
    cars.SecondColour = 0xFF;
    EXPECT_EQ(cars.SecondMarker(f.model), (PostPitMarker{QStringLiteral("12"), 255000, -20000, 0xFF}));

    const int leader = FindCompetitor(f.model, QStringLiteral("3"), true);
    EXPECT_EQ(ResolvePostPitCar(f.model, QStringLiteral("P1")), QStringLiteral("P1")) << "no running order";
    // Place 1 is at index 1, so two entries are the least that can name a P1.
    f.model.MainOrder.resize(2);
    f.model.MainOrder[1].CompetitorIndex = leader;
    EXPECT_EQ(ResolvePostPitCar(f.model, QStringLiteral("P1")), QStringLiteral("3"));
    f.model.ClassTable.resize(2);
    f.model.ClassTable[1].LeaderIndex = f.car;
    f.model.ReferenceCompetitor.ClassIndex = 1;
    EXPECT_EQ(ResolvePostPitCar(f.model, QStringLiteral("CP1")), QStringLiteral("7"));
    // Without a class there is no class leader, and the typed text comes back as it was.
    f.model.ReferenceCompetitor.ClassIndex = -1;
    EXPECT_EQ(ResolvePostPitCar(f.model, QStringLiteral("CP1")), QStringLiteral("CP1"));
}
