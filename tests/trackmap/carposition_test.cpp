/*
 * Checks how a car's place on the track map is estimated between timing lines, and how markers are
 * capped so that they stay in order and apart. A fixture builds a small track and a clock that is
 * moved by hand; a test adds cars, sets times, flag or status, points the views at the model and
 * compares the outcome with a distance worked out by hand. The estimator tests call
 * EstimateCarPosition for one car, while the pass tests fill the track order and run
 * UpdateCarPositions, which carries a cap from car to car.
 */
#include "trackmap/carposition.h"

#include "feed/feedinput.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kMile = 1609.344;
constexpr double kDay = 86400000.0; // milliseconds

// Start and end are metres along the lap but the length is in miles, so a half-mile section spans
// 804.672 m and has length 0.5.
TSectionData Section(const char* name, double start, double end, double miles)
{
    TSectionData section;
    section.Name = QLatin1String(name);
    section.StartDistance = start;
    section.EndDistance = end;
    section.Length = miles;
    return section;
}

TTimeLine Line(const char* name, double distance)
{
    TTimeLine line;
    line.Name = QLatin1String(name);
    line.Distance = distance;
    return line;
}

// The lap gets four sections to match the fixture's track, so the index must be 0 to 3. Only the
// chosen section gets a time; the others keep their default.
TLapTimes LapWithSection(int section, int32_t time)
{
    TLapTimes lap;
    lap.Sections.resize(4);
    lap.Sections[section].SectionTime = time;
    return lap;
}

// A two-mile lap of four half-mile sections (the last ends at the lap's end), one outline point per
// metre, timing lines in order of distance: SF, PO (the pit lane crosses the control line), T1, T2,
// T3, PI.
struct EstimatorFixture
{
    // The pass keeps pointers to the model and the lock, and its clock captures this fixture, so a
    // copied or moved fixture would still work on the old one.
    RaceModel model;
    FeedInput input;
    CarPositionPass pass;
    // Starts above zero because a LastEstimateTime of 0 means that the car has not been estimated
    // yet; stamps taken from this clock therefore count as real ones.
    double now = 1.0; // days

    EstimatorFixture()
    {
        TTrackData& track = model.TrackModel;
        track.TrackLength = 2;
        track.SFLine = QStringLiteral("SF");
        track.PitSFLine = QStringLiteral("SF");
        // S3 has the end distance 0, not 3218.688, because the lap's end and the control line are
        // the same place.
        track.Sections = {Section("S0", 0, kMile / 2, 0.5), Section("S1", kMile / 2, kMile, 0.5),
                          Section("S2", kMile, kMile * 1.5, 0.5), Section("S3", kMile * 1.5, 0, 0.5)};
        track.TimeLines = {Line("SF", 0),     Line("PO", 200),         Line("T1", kMile / 2),
                           Line("T2", kMile), Line("T3", kMile * 1.5), Line("PI", 3000)};
        // These are indexes into TimeLines. PI at 3000 m comes after PO at 200 m in the lap, which
        // is what makes the pit lane cross the control line.
        model.PitInLineIndex = 5;
        model.PitOutLineIndex = 1;
        model.PitInLineName = QStringLiteral("PI");
        // The lap is 3218.688 m long, so the whole metres 0 to 3218 give 3219 points, the number
        // also set as TrackScreenPoints below.
        for (int i = 0; i <= 3218; ++i)
            model.TrackMap.TrackPoints.push_back(TTrackArray{double(i), double(i), 0, 0, true});
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.RunType = QStringLiteral("R");
        // Without entries there is no average to fall back on; a test that wants one assigns a
        // whole lap.
        model.SessionAverageSections.Sections.clear();
        pass.Model = &model;
        pass.Lock = &input.InputLock;
        pass.TrackScreenPoints = 3219;
        pass.PitScreenPoints = 3219; // the pit lane measured along the lap
        pass.Clock = [this] { return now; };
    }

    void Point() { PointViews(model); }
    // The clock counts days, so 100 ms adds about 0.00000116 to it.
    void Step(double milliseconds) { now += milliseconds / kDay; }

    // The car is stamped with the current time, so the next estimate moves it. The returned
    // reference points into the list: use it before adding another car, as growth can move the
    // elements.
    TCompetitorInfo& AddCar(const char* number, double distance, int section, const char* status = "Active")
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.Status = QLatin1String(status);
        car.Telemetry.EstimatedDistance = distance;
        car.Telemetry.CurrentSection = section;
        // PO has index 1 and lies inside section 0, so later sections start one line further on:
        // section 1 at T1 (2), section 3 at T3 (4).
        car.Telemetry.CurrentTimeLine = section == 0 ? 0 : section + 1; // the line the section starts at
        car.Telemetry.LastEstimateTime = now;
        model.CompetitorList.push_back(car);
        return model.CompetitorList.back();
    }

    // The car's distance after one estimate `milliseconds` after its last one.
    double Advance(TCompetitorInfo& car, double milliseconds, double cap = -1)
    {
        Point();
        Step(milliseconds);
        EstimateCarPosition(pass, car, cap);
        return car.Telemetry.EstimatedDistance;
    }
};

// Each case moves a fresh car for 100 ms, so its expected value is the start plus a tenth of the
// speed in metres per second. The cases show which time wins and where the speed is limited.
TEST(CarPositionEstimator, MovesByTheSpeedItsFlagAndTimesGive)
{
    struct Case
    {
        const char* name;
        const char* flag;
        const char* status;
        int section;
        double from;
        int32_t ownTime;     // car's expected time of its section, ms; 0 none
        int32_t leaderTime;  // LeaderLastLap's, ms; 0 none
        int32_t averageTime; // SessionAverageSections', ms; -1 no entry
        int64_t lastLap, fastLap;
        double expected; // after 100 ms
    };
    // 2.2352 m in 100 ms is 22.352 m/s, or 50 mph, the caution speed when the options are left
    // alone.
    const double caution = 2.2352;
    // Half a mile in 30 s is 26.8224 m/s, hence 2.68224 m; in 60 s it would be 1.34112 m, so the
    // caution speed takes over. An average of 40 s under yellow gives 2.01168 m, below that speed
    // and still used. A leader's time of 1 s would mean 1800 mph and is cut to 300 mph, 13.4112 m.
    // The limit for the last lap is 1.1 x 90000 = 99000: 100000 gives way to the fastest lap,
    // 95000 does not. From 1608.5 the car would reach 1611.18, past the section's end at 1609.344,
    // and stops at 1609.
    const std::vector<Case> cases = {
        {"green, own 30 s over half a mile", "G", "Active", 3, 2500, 30000, 0, -1, 0, 0, 2500 + 2.68224},
        {"own time slower than caution", "G", "Active", 3, 2500, 60000, 0, -1, 0, 0, 2500 + caution},
        {"yellow without a caution average", "Y", "Active", 3, 2500, 30000, 10000, -1, 0, 0, 2500 + caution},
        {"yellow with a caution average", "Y", "Active", 3, 2500, 0, 0, 40000, 0, 0, 2500 + 2.01168},
        {"not Active, fast average", "G", "Off-Track", 3, 2500, 10000, 0, 10000, 0, 0, 2500 + caution},
        {"above 300 mph", "G", "Active", 3, 2500, 0, 1000, -1, 0, 0, 2500 + 13.4112},
        {"leader's time without own time", "G", "Active", 3, 2500, 0, 40000, -1, 0, 0, 2500 + 2.01168},
        {"first section, last lap beyond 1.1 x fastest", "G", "Active", 0, 100, 0, 0, -1, 100000, 90000,
         100 + 2 * kMile * 100 / 90000},
        {"first section, last lap within 1.1 x fastest", "G", "Active", 0, 100, 0, 0, -1, 95000, 90000,
         100 + 2 * kMile * 100 / 95000},
        {"past the section end", "G", "Active", 1, 1608.5, 30000, 0, -1, 0, 0, 1609},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EstimatorFixture f;
        f.model.CurrentSession.TrackStatus = QLatin1String(c.flag);
        TCompetitorInfo& car = f.AddCar("7", c.from, c.section, c.status);
        if (c.ownTime > 0)
            car.CurrentLap = LapWithSection(c.section, c.ownTime);
        if (c.leaderTime > 0)
            f.model.LeaderLastLap = LapWithSection(c.section, c.leaderTime);
        // Zero passes this test on purpose: it would make an entry without a time, while -1 leaves
        // the averages empty.
        if (c.averageTime >= 0)
            f.model.SessionAverageSections = LapWithSection(c.section, c.averageTime);
        car.LastLapTime = c.lastLap;
        car.FastTime = c.fastLap;
        EXPECT_NEAR(f.Advance(car, 100), c.expected, 1e-6);
        EXPECT_DOUBLE_EQ(car.Telemetry.LastEstimateTime, f.now);
        EXPECT_DOUBLE_EQ(car.Telemetry.DisplayDistance, car.Telemetry.EstimatedDistance);
    }
}

// 300000 divided by 10 is 30000 ms, so the car must move exactly as far as with 30 s and a divisor
// of 1.
TEST(CarPositionEstimator, TimeDivisorScalesTheExpectedTimes)
{
    EstimatorFixture f;
    f.model.CurrentSession.TimeDivisor = 10;
    TCompetitorInfo& car = f.AddCar("7", 2500, 3);
    car.CurrentLap = LapWithSection(3, 300000); // 30 s in tenths of a millisecond
    EXPECT_NEAR(f.Advance(car, 100), 2502.68224, 1e-6);
}

// With no earlier stamp there is no elapsed time to multiply by a speed. The car stays at 2500
// despite its valid section time, and the stamp lets the next estimate move it.
TEST(CarPositionEstimator, FirstEstimateOnlyStampsTheTime)
{
    EstimatorFixture f;
    TCompetitorInfo& car = f.AddCar("7", 2500, 3);
    car.CurrentLap = LapWithSection(3, 30000);
    car.Telemetry.LastEstimateTime = 0;
    EXPECT_EQ(f.Advance(car, 100), 2500);
    EXPECT_DOUBLE_EQ(car.Telemetry.LastEstimateTime, f.now);
}

// In a replay the distance comes from the time since the section was entered, not from the last
// estimate. 115 s less 100 s is 15 s, half of the 30 s section, so the car is halfway through S1:
// 804.672 + 402.336 = 1207.008 m. The old distance of 42 and the cap of 5 have no effect.
TEST(CarPositionEstimator, ReplayInterpolatesFromTheSessionClock)
{
    EstimatorFixture f;
    f.model.ReplayState.Active = true;
    f.model.ReplayState.Session.ElapsedSeconds = 115;
    f.model.ReplayState.Session.TimeDivisor = 1;
    TCompetitorInfo car;
    car.Telemetry.CurrentSection = 1;
    car.Telemetry.EstimatedDistance = 42;
    car.SectionEntryElapsed = 100000;
    car.CurrentLapIndex = 1;
    // The section time sits in lap 1, the one CurrentLapIndex picks; lap 0 is empty, so reading
    // the wrong lap would fail the test.
    car.LapTimes = {TLapTimes{}, LapWithSection(1, 30000)};
    f.model.ReplayState.Competitors = {car};
    f.Point();
    // The car has to be fetched through the view after Point, since the replay's list is used here
    // and not the live one.
    TCompetitorInfo& replayed = f.model.ViewCompetitors()[0];
    EXPECT_NEAR(EstimateCarPosition(f.pass, replayed, 5), kMile / 2 + kMile / 4, 1e-9);
    EXPECT_EQ(replayed.Telemetry.DisplayDistance, replayed.Telemetry.EstimatedDistance);

    // A missing section time places the car at 0 and changes nothing.
    replayed.LapTimes[1].Sections[1].SectionTime = 0;
    replayed.Telemetry.EstimatedDistance = 42;
    replayed.Telemetry.LastEstimateTime = 0;
    EXPECT_EQ(EstimateCarPosition(f.pass, replayed, 5), 0);
    EXPECT_EQ(replayed.Telemetry.EstimatedDistance, 42);
    EXPECT_EQ(replayed.Telemetry.LastEstimateTime, 0);
}

// The cap of 2501 lies short of the free distance 2502.68224. It limits only the displayed
// distance; the estimate runs on, so a car held back does not lose its real place.
TEST(CarPositionEstimator, FreeFlowLetsCarsPassExceptUnderYellow)
{
    struct Case
    {
        bool freeFlow;
        const char* flag;
        double display;
    };
    const double free = 2500 + 2.68224;
    for (const Case& c : {Case{false, "G", 2501}, Case{true, "G", free}, Case{true, "Y", 2501}}) {
        SCOPED_TRACE(std::string(c.flag) + (c.freeFlow ? " free flow" : ""));
        EstimatorFixture f;
        f.pass.Options.FreeFlow = c.freeFlow;
        f.pass.Options.CautionSpeed = 60; // above the own speed, so the flag does not change the speed
        f.model.CurrentSession.TrackStatus = QLatin1String(c.flag);
        TCompetitorInfo& car = f.AddCar("7", 2500, 3);
        car.CurrentLap = LapWithSection(3, 30000);
        // Under yellow the speed comes from the session average, so the same 30 s is put there to
        // keep the movement at 2.68224 m.
        if (std::string(c.flag) == "Y")
            f.model.SessionAverageSections = LapWithSection(3, 30000);
        f.Point();
        f.Step(100);
        EXPECT_NEAR(EstimateCarPosition(f.pass, car, 2501), c.display, 1e-6);
        EXPECT_NEAR(car.Telemetry.EstimatedDistance, free, 1e-6);
    }
}

TEST(CarPositionEstimator, PitLaneCars)
{
    {
        SCOPED_TRACE("a pit lane across the control line holds the car at the pit-out line");
        EstimatorFixture f;
        // At caution speed the car would reach 201.7352, past PO at 200. It is held there as long
        // as its last line is PI.
        TCompetitorInfo& car = f.AddCar("7", 199.5, 0, "In Pit");
        car.Telemetry.CurrentTimeLine = 5; // PI
        EXPECT_EQ(f.Advance(car, 100), 200);
        car.Telemetry.CurrentTimeLine = 1; // crossed PO: free again
        EXPECT_NEAR(f.Advance(car, 100), 200 + 2.2352, 1e-6);
    }
    {
        SCOPED_TRACE("a pit lane inside the lap holds the car at the pit-out line");
        EstimatorFixture f;
        f.model.TrackModel.TimeLines[5].Distance = 1000; // PI
        f.model.TrackModel.TimeLines[1].Distance = 1200; // PO
        // With PI at 1000 and PO at 1200 the lane lies within section 1, and 1199.5 + 2.2352 would
        // overshoot PO. The hold depends on the last line crossed: after T1 at 804.672 the car has
        // not entered the lane and runs past 1200.
        TCompetitorInfo& car = f.AddCar("7", 1199.5, 1, "In Pit");
        car.Telemetry.CurrentTimeLine = 5;
        EXPECT_EQ(f.Advance(car, 100), 1200);
        car.Telemetry.CurrentTimeLine = 2; // T1, before the pit lane: not held
        car.Telemetry.EstimatedDistance = 1199.5;
        EXPECT_NEAR(f.Advance(car, 100), 1199.5 + 2.2352, 1e-6);
    }
    {
        SCOPED_TRACE("IN PIT pins the pit-in line");
        EstimatorFixture f;
        // Upper case matters here: the "In Pit" car above kept PO as its line and moved on, while
        // "IN PIT" has both its line index and its line name set back to PI.
        TCompetitorInfo& car = f.AddCar("7", 100, 0, "IN PIT");
        car.Telemetry.CurrentTimeLine = 1;
        car.Telemetry.LastLine = QStringLiteral("T1");
        f.Advance(car, 100);
        EXPECT_EQ(car.Telemetry.CurrentTimeLine, 5);
        EXPECT_EQ(car.Telemetry.LastLine, QStringLiteral("PI"));
    }
    {
        SCOPED_TRACE("Hide Pit Cars returns the distance at entry");
        EstimatorFixture f;
        f.pass.Options.HidePitCars = true;
        // Hiding ignores case and outer spaces. The estimate still moves on to 102.2352, but the
        // call returns the old 100 and leaves the displayed distance at 77.
        TCompetitorInfo& car = f.AddCar("7", 100, 0, " in pit ");
        car.Telemetry.DisplayDistance = 77;
        f.Point();
        f.Step(100);
        EXPECT_EQ(EstimateCarPosition(f.pass, car, -1), 100);
        EXPECT_NEAR(car.Telemetry.EstimatedDistance, 100 + 2.2352, 1e-6);
        EXPECT_EQ(car.Telemetry.DisplayDistance, 77);
    }
}

// With no points to place the car on, the call returns 0 and leaves distance and stamp alone, so
// nothing is lost for a later estimate.
TEST(CarPositionEstimator, WithoutAnOutlineNothingMoves)
{
    EstimatorFixture f;
    f.model.TrackMap.TrackPoints.clear();
    TCompetitorInfo& car = f.AddCar("7", 2500, 3);
    car.CurrentLap = LapWithSection(3, 30000);
    const double stamp = car.Telemetry.LastEstimateTime;
    f.Point();
    f.Step(100);
    EXPECT_EQ(EstimateCarPosition(f.pass, car, -1), 0);
    EXPECT_EQ(car.Telemetry.EstimatedDistance, 2500);
    EXPECT_EQ(car.Telemetry.LastEstimateTime, stamp);
}

// The same points are moved to the circle, so the result must equal that of the real map; only
// CircleTrack and the source of the points differ.
TEST(CarPositionEstimator, CarsMoveRoundTheCircleTrackWithoutARealMap)
{
    EstimatorFixture f;
    f.model.TrackMap.CirclePoints = f.model.TrackMap.TrackPoints;
    f.model.TrackMap.TrackPoints.clear();
    f.pass.CircleTrack = true;
    TCompetitorInfo& car = f.AddCar("7", 2500, 3);
    car.CurrentLap = LapWithSection(3, 30000);
    EXPECT_NEAR(f.Advance(car, 100), 2502.68224, 1e-6);
    EXPECT_NEAR(car.Telemetry.DisplayDistance, 2502.68224, 1e-6);
}

// Cars are handled from the front, and each cap is the place of the car ahead less the gap.
// LastEstimateTime is 0, so no car moves and the displays show the caps alone.
TEST(CarPositionPass, CapsKeepMarkersInOrderAndApart)
{
    struct Car
    {
        const char* number;
        double distance;
        int section;
    };
    struct Case
    {
        const char* name;
        double minSpacing;
        std::vector<Car> cars;
        std::vector<double> displays;
    };
    // "XX" is 20 pixels wide at 2 pixels per metre: an automatic gap of 10 m.
    const std::vector<Case> cases = {
        {"MinSpacing 5: the automatic gap", 5, {{"1", 1000, 1}, {"2", 1000, 1}}, {1000, 990}},
        {"MinSpacing 6: 6 m", 6, {{"1", 1000, 1}, {"2", 1000, 1}}, {1000, 994}},
        {"a negative cap wraps round the lap", 5, {{"1", 3, 0}, {"2", 3215, 3}}, {3, 3211}},
        {"an E car hands its cap on", 5, {{"1E", 1000, 1}, {"2", 1000, 1}}, {1000, 1000}},
        {"an E car behind another is capped", 5, {{"1", 1000, 1}, {"2E", 1000, 1}, {"3", 1000, 1}}, {1000, 990, 980}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EstimatorFixture f;
        f.pass.Options.Spacing = true;
        f.pass.Options.MinSpacing = c.minSpacing;
        f.pass.TwoCharWidth = 20;
        f.pass.MapScale = 2;
        ResetOrdering(f.model.TrackOrder);
        // Places count from 1, and the value stored is the car's index in the list, here the last
        // one added.
        int place = 1;
        for (const Car& car : c.cars) {
            f.AddCar(car.number, car.distance, car.section).Telemetry.LastEstimateTime = 0;
            SetOrderingEntry(f.model.TrackOrder, place++, int32_t(f.model.CompetitorList.size() - 1));
        }
        f.Point();
        UpdateCarPositions(f.pass, f.model.TrackOrder);
        std::vector<double> displays;
        for (const TCompetitorInfo& car : f.model.ViewCompetitors())
            displays.push_back(car.Telemetry.DisplayDistance);
        EXPECT_EQ(displays, c.displays);
    }
}

// Car 1 at 1000 with a gap of 6 m sets the cap 994. Index 99 has no car and must not end the pass.
// Car 2 shows its own 1100 and leaves the cap alone; had it set one of 1094, car 3 would show
// 1000, not 994.
TEST(CarPositionPass, PitOutCarsRunUncappedAndInvalidEntriesAreSkipped)
{
    EstimatorFixture f;
    f.pass.Options.Spacing = true;
    f.pass.Options.MinSpacing = 6;
    f.AddCar("1", 1000, 1).Telemetry.LastEstimateTime = 0;
    TCompetitorInfo& out = f.AddCar("2", 1100, 1);
    out.Telemetry.LastEstimateTime = 0;
    out.Telemetry.CurrentTimeLine = 1; // just left the pit lane
    f.AddCar("3", 1000, 1).Telemetry.LastEstimateTime = 0;
    ResetOrdering(f.model.TrackOrder);
    SetOrderingEntry(f.model.TrackOrder, 1, 0);
    SetOrderingEntry(f.model.TrackOrder, 2, 99);
    SetOrderingEntry(f.model.TrackOrder, 3, 1);
    SetOrderingEntry(f.model.TrackOrder, 4, 2);
    f.Point();
    UpdateCarPositions(f.pass, f.model.TrackOrder);
    const ArrayOfCompetitors& cars = f.model.ViewCompetitors();
    EXPECT_EQ(cars[1].Telemetry.DisplayDistance, 1100); // ahead of its cap, uncapped
    EXPECT_EQ(cars[2].Telemetry.DisplayDistance, 994);  // capped by car 1, not by the pit-out car
}

} // namespace
