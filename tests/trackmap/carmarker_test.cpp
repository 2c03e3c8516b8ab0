/*
 * Checks how CarMarkerStyle chooses a car marker's shape, colours, size, centre and number. A test
 * builds a MarkerFixture, adjusts its model, settings or frame, adds a car through AddCar and
 * calls Style, which refreshes the views and hands the fixture's slot to CarMarkerStyle. Rules
 * with several outcomes run as tables of cases, with a new fixture per case so that no setting
 * leaks from one row into the next. A change made after Style shows only in the next Style call.
 */
#include "trackmap/carmarker.h"

#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/pointrotation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The frame's times are counted in days, so dividing milliseconds by this converts them.
constexpr double kDayMs = 86400000.0;
// Colours hold red in the lowest byte, then green, then blue: this is a mid green, 0x0000FF is red
// and 0x00FFFF is yellow.
constexpr uint32_t kDefault = 0x008000;

// A straight 1000-metre outline from (0, 100) to the right, a pit lane at y 200, four sections and
// two timing lines; a green race; wall clock at 0 ms of a second (first half) unless moved.
struct MarkerFixture
{
    RaceModel model;
    QList<QPoint> track;
    QList<QPoint> pit;
    MarkerFrame frame;
    MarkerSettings settings;
    // Carried from one Style call to the next, so cars styled in a row on one fixture form a
    // sequence; the side-by-side test relies on that.
    int slot = 0;

    MarkerFixture()
    {
        // Point i lies at x = i + 10, so a car at distance 500 is expected at x 510. A marker of
        // size 9 on the first point still clears the left border, because 10 - 9 = 1.
        for (int i = 0; i <= 1000; ++i) {
            track.push_back(QPoint(i + 10, 100));
            pit.push_back(QPoint(i + 10, 200));
        }
        model.TrackModel.SectionCount = 4;
        model.TrackModel.Sections.resize(4);
        model.TrackModel.TimeLines.resize(2);
        model.TrackModel.SFLine = QStringLiteral("SF");
        model.TrackModel.PitSFLine = QStringLiteral("SF");
        model.DefaultCarColor = kDefault;
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TimeDivisor = 1;
        model.PitOutLineName = QStringLiteral("PO");
        settings.BGColor = 0x000000;
        settings.LeaderColor = 0x00FFFF;
        settings.SlowColor = 0x808080;
        settings.TeamCarColor = 0xFF00FF;
        settings.HighlightColor = 0x00FFFF;
        settings.MapScale = 1;
        frame.Model = &model;
        frame.TrackScreenPoints = &track;
        frame.PitScreenPoints = &pit;
        frame.Bitmap = QSize(1200, 400);
        frame.TextHeight = 12; // R = 9
        frame.TwoCharWidth = 16;
        frame.Now = 40000.0;
    }

    // Appends a car that stands out in no way by itself: active, not first in either position,
    // default colour, black pen. The reference points into CompetitorList and may dangle once
    // another car is added, so finish with it before the next AddCar.
    TCompetitorInfo& AddCar(const char* number, double distance = 500)
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.Status = QStringLiteral("Active");
        car.CarColor = kDefault;
        car.PenColor = 0x000000;
        car.Position = 5;
        car.ClassPosition = 3;
        car.Telemetry.EstimatedDistance = distance;
        car.Telemetry.DisplayDistance = distance;
        model.CompetitorList.push_back(car);
        return model.CompetitorList.back();
    }

    // PointViews runs first because the car is taken from the views, which have to match the list
    // after cars were added. The index is not range-checked here.
    MarkerStyle Style(int index = 0)
    {
        PointViews(model);
        return CarMarkerStyle(frame, settings, model.ViewCompetitors()[index], slot);
    }

    // Goes 600 ms on. From the fixture's 0 ms that passes the 500 ms where the flashing phase
    // changes; a second call would reach 1200 ms, which is a first half again.
    void SecondHalf() { frame.Now += 600 / kDayMs; }
};

TEST(CarMarkerStyle, BaseColours)
{
    struct Case
    {
        const char* name;
        // Runs when the car is already in the list and receives a reference to it, so a setup must
        // not add cars itself.
        std::function<void(MarkerFixture&, TCompetitorInfo&)> setup;
        uint32_t fill;
        uint32_t outline;
    };
    const std::vector<Case> cases = {
        {"team car",
         [](MarkerFixture& f, TCompetitorInfo&) {
             f.settings.HighlightTeamCar = true;
             f.model.ReferenceCompetitor.Number = QStringLiteral("7");
         },
         0xFF00FF, ContrastColour(0xFF00FF, 0x000000)},
        {"follow car",
         [](MarkerFixture& f, TCompetitorInfo&) {
             f.settings.HighlightFollowCars = true;
             // The car's number stands in the middle of the list, so matching only the first or
             // last entry would not be enough.
             f.model.TeamCars = QStringLiteral("1,7,9");
         },
         0x00FFFF, ContrastColour(0x00FFFF, 0x000000)},
        {"custom colour",
         [](MarkerFixture& f, TCompetitorInfo& car) {
             f.settings.UseCustomColors = true;
             car.CarColor = 0x123456;
             // With custom or class colours the pen becomes the outline. The default row keeps a
             // white outline although its pen is black.
             car.PenColor = 0x654321;
         },
         0x123456, 0x654321},
        {"class colour with two classes",
         [](MarkerFixture& f, TCompetitorInfo& car) {
             f.settings.UseClassColor = true;
             // The class is looked up by name and found at index 1, so a rule that simply took the
             // first entry would fail.
             f.model.ClassTable.resize(2);
             f.model.ClassTable[1].ClassName = QStringLiteral("GT");
             f.model.ClassTable[1].Colour = 0x0A0B0C;
             car.ClassName = QStringLiteral("GT");
             car.PenColor = 0x111111;
         },
         0x0A0B0C, 0x111111},
        {"class colour with one class", [](MarkerFixture& f, TCompetitorInfo&) { f.settings.UseClassColor = true; },
         kDefault, 0xFFFFFF},
        {"default", [](MarkerFixture&, TCompetitorInfo&) {}, kDefault, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFixture f;
        f.settings.TireType = true; // keeps the outline the rules chose (no contrast outline)
        c.setup(f, f.AddCar("7"));
        const MarkerStyle style = f.Style();
        EXPECT_TRUE(style.Drawn);
        EXPECT_EQ(style.Shape, MarkerShape::Circle);
        EXPECT_EQ(style.Fill, c.fill);
        EXPECT_EQ(style.Outline, c.outline);
        EXPECT_EQ(style.Size, 9);
    }
}

// What makes a leader depends on the session: in a race it is the projected rank with
// LeaderOnTrack and the position without it, while in practice first place counts only with
// HighlightLeaderInPQ. The first two rows pull the figures apart (position 3 with rank 1, then 1
// with 2), so reading the wrong one would swap diamond and circle.
TEST(CarMarkerStyle, Leaders)
{
    struct Case
    {
        const char* name;
        const char* runType;
        bool leaderOnTrack;
        bool inPQ;
        int position, projectedRank;
        MarkerShape shape;
        int size;
    };
    const std::vector<Case> cases = {
        {"race, projected leader", "R", true, false, 3, 1, MarkerShape::Diamond, 10},
        {"race, P1 not projected leader", "R", true, false, 1, 2, MarkerShape::Circle, 9},
        {"race, Leader On Track off: P1", "R", false, false, 1, 2, MarkerShape::Diamond, 10},
        {"practice P1", "P", true, false, 1, 1, MarkerShape::Circle, 9},
        {"practice P1, Highlight Leader in PQ", "P", true, true, 1, 1, MarkerShape::Diamond, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFixture f;
        f.model.CurrentSession.RunType = QLatin1String(c.runType);
        f.settings.LeaderOnTrack = c.leaderOnTrack;
        f.settings.HighlightLeaderInPQ = c.inPQ;
        TCompetitorInfo& car = f.AddCar("7");
        car.Position = c.position;
        // Both projected ranks get the same value, so the expected shape does not depend on which
        // of them is read.
        car.LiveProjectedRank = c.projectedRank;
        car.ProjectedClassRank = c.projectedRank;
        const MarkerStyle style = f.Style();
        EXPECT_EQ(style.Shape, c.shape);
        EXPECT_EQ(style.Size, c.size);
    }
}

// A car counts as in the pit through its last line or its status. "PO" equals the model's
// PitOutLineName, so that car is back on the track and keeps its normal colour.
TEST(CarMarkerStyle, PitAndNumberColours)
{
    struct Case
    {
        const char* name;
        const char* number;
        const char* status;
        const char* lastLine;
        // With HighlightYellowPitStop on, "YC" turns the marker yellow with a red outline, while
        // "YO" leaves the ordinary pit colours.
        const char* commit;
        int position;
        uint32_t fill;
        uint32_t outline;
        bool clears;
    };
    const uint32_t pit = 0xFF0000;
    const std::vector<Case> cases = {
        {"in the pit lane", "7", "Active", "PI", "", 5, pit, 0xFFFFFF, true},
        {"past the pit-out line", "7", "Active", "PO", "", 5, kDefault, 0xFFFFFF, false},
        {"race leader in the pit", "7", "IN PIT", "", "", 1, pit, ContrastColour(0, 0), true},
        {"yellow pit stop", "7", "Active", "PI", "YC", 5, 0x00FFFF, 0x0000FF, true},
        {"open pit under yellow", "7", "Active", "PI", "YO", 5, pit, 0xFFFFFF, true},
        {"number S", "S1", "Active", "", "", 5, 0x0000FF, 0xFFFFFF, false},
        {"number M", "M2", "Active", "", "", 5, 0x0000FF, 0xFFFFFF, false},
        {"number X", "X9", "Active", "", "", 5, 0x0000FF, 0xFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFixture f;
        f.settings.TireType = true;
        f.settings.HighlightYellowPitStop = true;
        f.model.TrackMap.PitColor = int32_t(pit);
        TCompetitorInfo& car = f.AddCar(c.number);
        car.Status = QLatin1String(c.status);
        car.Telemetry.LastLine = QLatin1String(c.lastLine);
        car.PitInCommitStatus = QLatin1String(c.commit);
        car.Position = c.position;
        // The fixture's leader colour equals the yellow pit stop's fill. A separate value keeps
        // the two apart and lets the leader row show that the pit colour wins over the leader's.
        f.settings.LeaderColor = 0x333333;
        const MarkerStyle style = f.Style();
        EXPECT_EQ(style.Fill, c.fill);
        EXPECT_EQ(style.Outline, c.outline);
        EXPECT_EQ(style.ClearMapHighlight, c.clears);
    }
}

TEST(CarMarkerStyle, PaceCarIsAHalfSizeDotUnderCautionOnly)
{
    MarkerFixture f;
    f.AddCar("PC1");
    f.model.CurrentSession.TrackStatus = QStringLiteral("Y");
    MarkerStyle style = f.Style();
    EXPECT_TRUE(style.Drawn);
    EXPECT_TRUE(style.Result);
    EXPECT_FALSE(style.WriteNumber);
    EXPECT_EQ(style.Size, 4);
    EXPECT_EQ(style.Fill, 0x0000FFu);
    EXPECT_EQ(style.Outline, 0x00FFFFu);

    f.model.CurrentSession.TrackStatus = QStringLiteral("G");
    style = f.Style();
    EXPECT_FALSE(style.Drawn);
    // A pace car hidden under green still gives true, unlike a car hidden by its status. Result
    // therefore does not tell whether a marker was drawn; Drawn does.
    EXPECT_TRUE(style.Result);
}

// A car is slow once it has spent more than 1.5 times the leader's section time plus one second
// since its last line. The leader's 20000 ms give 20 x 1.5 + 1 = 31 s. With the line crossed at
// 100 s, the car is slow at 131.001 s but not at exactly 131 s. Fill and outline swap in the
// second half of the second.
TEST(CarMarkerStyle, SlowInSectionAlternatesEveryHalfSecond)
{
    struct Case
    {
        const char* name;
        bool standing;
        bool secondHalf;
        uint32_t fill;
        uint32_t outline;
    };
    const std::vector<Case> cases = {
        {"first half", false, false, 0x808080, 0xFFFFFF},
        {"second half", false, true, 0xFFFFFF, 0x808080},
        {"standing, first half", true, false, 0x808080, 0x0000FF},
        {"standing, second half", true, true, 0x0000FF, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFixture f;
        f.settings.HighlightSlowCarsInSection = true;
        f.settings.TireType = true;
        f.model.CurrentSession.StartTimeOfDay = 1;
        f.model.LeaderLastLap.Sections.resize(4);
        f.model.LeaderLastLap.Sections[2].SectionTime = 20000; // N = 20 s
        f.model.CurrentSession.ElapsedSeconds = 100 + 20 * 1.5 + 1.001;
        TCompetitorInfo& car = f.AddCar("7");
        car.Telemetry.CurrentSection = 2;
        car.Telemetry.LineElapsed = 100000;
        // A valid reading of zero that is 10 s old makes the car standing, and red replaces white.
        // Its time is set before SecondHalf moves the clock, so the reading is 10.6 s old in the
        // second-half row.
        if (c.standing) {
            car.Telemetry.TelemetryValid = true;
            f.frame.Telemetry.Reading = 0.0;
            f.frame.Telemetry.ReadingTime = f.frame.Now - 10 / 86400.0;
        }
        if (c.secondHalf)
            f.SecondHalf();
        const MarkerStyle style = f.Style();
        EXPECT_EQ(style.Fill, c.fill);
        EXPECT_EQ(style.Outline, c.outline);
    }

    MarkerFixture f; // exactly N x 1.5 + 1 s: not yet slow
    f.settings.HighlightSlowCarsInSection = true;
    f.model.CurrentSession.StartTimeOfDay = 1;
    f.model.LeaderLastLap.Sections.resize(4);
    f.model.LeaderLastLap.Sections[2].SectionTime = 20000;
    f.model.CurrentSession.ElapsedSeconds = 131;
    TCompetitorInfo& car = f.AddCar("7");
    car.Telemetry.CurrentSection = 2;
    car.Telemetry.LineElapsed = 100000;
    EXPECT_EQ(f.Style().Fill, kDefault);
}

TEST(CarMarkerStyle, SlowCarsAreSquares)
{
    {
        SCOPED_TRACE("lapped car in a race");
        MarkerFixture f;
        f.settings.HighlightSlowCars = true;
        TCompetitorInfo& car = f.AddCar("7");
        car.LapsBehindLeader = 1;
        car.ClassDiffInLaps = 1;
        EXPECT_EQ(f.Style().Shape, MarkerShape::Square);
        f.model.CompetitorList[0].ClassDiffInLaps = 0; // lapped overall only
        EXPECT_EQ(f.Style().Shape, MarkerShape::Circle);
        // With the class ignored, the overall gap of one lap is enough, although the class gap is
        // 0.
        f.settings.SlowCarIgnoreClass = true;
        EXPECT_EQ(f.Style().Shape, MarkerShape::Square);
    }
    {
        SCOPED_TRACE("out lap in practice");
        MarkerFixture f;
        f.settings.HighlightSlowCars = true;
        f.model.CurrentSession.RunType = QStringLiteral("P");
        f.model.PitOutLineIndex = 1;
        TCompetitorInfo& car = f.AddCar("7");
        car.Laps = 3;
        car.ElapsedTime = 50000;
        car.CurrentLapIndex = 4;
        car.LapTimes.resize(5);
        car.LapTimes[4].Crossings.resize(2);
        car.LapTimes[4].Crossings[1].ElapsedTime = 60000;
        const MarkerStyle style = f.Style();
        EXPECT_EQ(style.Shape, MarkerShape::Square);
        EXPECT_EQ(style.Fill, 0x808080u);
        EXPECT_EQ(style.Outline, 0x000000u);
    }
}

// The gaps between neighbours are 5, 5, 4 and 6 metres, below the 16-pixel spacing, so the five
// cars form one group. The second car is turned by about 60 degrees around a point 16 pixels
// behind it (495 - 16 = 479), and the third by the same angle the other way around 490 - 16 = 474,
// which puts them on opposite sides of the line.
TEST(CarMarkerStyle, SideBySideFansOutCarsRunningTogether)
{
    MarkerFixture f;
    // Entries are set on a freshly reset order. They map a track place counted from 1 to a list
    // index counted from 0.
    ResetOrdering(f.model.LeaderTrackOrder);
    const double distances[] = {500, 495, 490, 486, 480};
    for (int i = 0; i < 5; ++i) {
        f.AddCar(std::to_string(i + 1).c_str(), distances[i]).TrackPosition = i + 1;
        SetOrderingEntry(f.model.LeaderTrackOrder, i + 1, i);
    }
    f.settings.SideBySide = true; // spacing: 16 pixels at 1 pixel per metre
    std::vector<QPoint> centres;
    std::vector<int> markerSlots;
    // Runs from the front car backwards, because a call continues from the slot the car ahead left
    // behind.
    for (int i = 0; i < 5; ++i) {
        centres.push_back(f.Style(i).Centre);
        markerSlots.push_back(f.slot);
    }
    const QPoint second(10 + 495, 100);
    const QPoint third(10 + 490, 100);
    EXPECT_EQ(markerSlots, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(centres[0], QPoint(510, 100));
    EXPECT_EQ(centres[1], RotatePoint(second, 1.047192, QPoint(10 + 479, 100)));
    EXPECT_EQ(centres[2], RotatePoint(third, -1.047192, QPoint(10 + 474, 100)));
    EXPECT_EQ(centres[3], QPoint(496, 100)); // a fourth stays on the line
}

TEST(CarMarkerStyle, BorderAndHiddenCars)
{
    {
        SCOPED_TRACE("a marker on the border is drawn without its number");
        MarkerFixture f;
        // This is the point the car stands on; at x 0 its marker reaches past the left edge.
        f.track[500] = QPoint(0, 100);
        const MarkerStyle style = [&] {
            f.AddCar("7");
            return f.Style();
        }();
        EXPECT_TRUE(style.Drawn);
        EXPECT_FALSE(style.WriteNumber);
        EXPECT_FALSE(style.Result);
    }
    for (const char* status : {"Off-Track", ""}) {
        SCOPED_TRACE(std::string("status '") + status + "'");
        MarkerFixture f;
        f.AddCar("7").Status = QLatin1String(status);
        const MarkerStyle style = f.Style();
        EXPECT_FALSE(style.Drawn);
        EXPECT_FALSE(style.Result);
    }
    {
        SCOPED_TRACE("a written number takes the contrast colour of the pen on the fill");
        MarkerFixture f;
        f.AddCar("7");
        const MarkerStyle style = f.Style();
        EXPECT_TRUE(style.WriteNumber);
        EXPECT_TRUE(style.Result);
        EXPECT_EQ(style.NumberColour, ContrastColour(kDefault, 0x000000));
    }
    {
        SCOPED_TRACE("no sections, no lines or no screen points");
        // Each variant takes away one thing that placing a marker needs. The car must then come
        // back as not drawn; Result is left unchecked.
        for (int variant = 0; variant < 3; ++variant) {
            MarkerFixture f;
            f.AddCar("7");
            if (variant == 0)
                f.model.TrackModel.SectionCount = 0;
            if (variant == 1)
                f.model.TrackModel.TimeLines.clear();
            if (variant == 2)
                f.track.clear();
            EXPECT_FALSE(f.Style().Drawn) << variant;
        }
    }
}

} // namespace
