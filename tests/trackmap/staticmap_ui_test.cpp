#include "trackmap/staticmap.h"

#include "feed/feedinput.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "sectionlaps.h"
#include "trackmap/maptransform.h"
#include "ui/uicolours.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kMile = 1609.344;

// A straight 360-metre lap from (20, 100) to (380, 100), one screen point per metre, and a pit
// lane beside it at y 150; the transform is the identity with y up.
struct StaticMapFixture
{
    RaceModel model;
    FeedInput input;
    MapTransform transform;
    QList<QPoint> track;
    QList<QPoint> pit;
    QList<TLabelLocations> labels;
    StaticMapSources sources;
    StaticMapSettings settings;
    StaticMapLayer layer;
    QImage display{400, 300, QImage::Format_ARGB32_Premultiplied};
    QImage frame;

    StaticMapFixture()
    {
        for (int i = 0; i <= 360; ++i) {
            track.push_back(QPoint(20 + i, 100));
            pit.push_back(QPoint(20 + i, 150));
        }
        transform.MapScale = 1;
        model.TrackModel.TrackLength = 360 / kMile;
        model.TrackMap.TrackPoints.resize(361);
        model.TrackMap.PitPoints.resize(361);
        settings.Colours.TrackColor = 0x808080;
        settings.Colours.BGColor = 0x000000;
        settings.Colours.PitColor = 0xFF0000;
        settings.Colours.LabelColor = 0xFFFFFF;
        settings.Colours.Caution = 0x00FFFF;
        sources.Model = &model;
        sources.Lock = &input.InputLock;
        sources.Transform = &transform;
        sources.TrackScreenPoints = &track;
        sources.PitScreenPoints = &pit;
        sources.CustomLabels = &labels;
        PointViews(model);
    }

    void Draw() { layer.DrawTrackMap(sources, settings, &frame, &display); }

    uint32_t At(int x, int y) const { return QColorToColour(frame.pixelColor(x, y)); }
    int AlphaAt(int x, int y) const { return frame.pixelColor(x, y).alpha(); }
};

TTimeLine Line(const char* name, double distance, bool inService = true)
{
    TTimeLine line;
    line.Name = QLatin1String(name);
    line.TrackLine = line.Name;
    line.Distance = distance;
    line.AddedByRebuild = inService;
    line.Temperature = 25;
    line.TemperatureTime = 1;
    return line;
}

TSectionData Section(const char* name, const char* kind, double start, double end, double metres)
{
    TSectionData section;
    section.Name = QLatin1String(name);
    section.Kind = QLatin1String(kind);
    section.StartDistance = start;
    section.EndDistance = end;
    section.Length = metres / kMile;
    return section;
}

TEST(StaticMap, NothingToDrawOrNowhereToDraw)
{
    StaticMapFixture f;
    f.layer.Caption = QStringLiteral("before");
    f.track.clear();
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("before"));
    EXPECT_TRUE(f.layer.StaticMap.isNull());

    StaticMapFixture g;
    g.layer.DrawTrackMap(g.sources, g.settings, &g.frame, nullptr);
    EXPECT_EQ(g.layer.Caption, QStringLiteral("No where to draw."));
    EXPECT_TRUE(g.layer.StaticMap.isNull());
}

TEST(StaticMap, OutlineAndPitLaneColoursOnTheDrawnMap)
{
    struct Case
    {
        const char* status;
        char16_t pitState;
        uint32_t outline;
        uint32_t pitLane;
    };
    const std::vector<Case> cases = {
        {"G", u'O', 0x00FF00, 0xFF0000},
        {"Y", u'M', 0x00FFFF, 0x00FFFF},
        {"R", u'C', 0x0000FF, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StaticMapFixture f;
        f.settings.TrackFlag = true;
        f.model.ViewSession.TrackStatus = QLatin1String(c.status);
        f.model.ViewSession.PitState = c.pitState;
        f.Draw();
        EXPECT_EQ(f.At(200, 100), c.outline);
        EXPECT_EQ(f.At(200, 150), c.pitLane);
        EXPECT_EQ(f.At(200, 125), 0u); // background between them
        EXPECT_EQ(f.layer.Caption, QStringLiteral("Track Map"));
        EXPECT_FALSE(f.layer.StaticMapDirty);
        EXPECT_EQ(f.display, f.frame); // the copy into the window's picture
    }
}

TEST(StaticMap, NarrowTrackHidesAnOpenPitLaneButNotAClosedOne)
{
    StaticMapFixture f;
    f.settings.TrackWidth = 1;
    f.model.ViewSession.PitState = u'O';
    f.Draw();
    EXPECT_EQ(f.At(200, 150), 0u);

    StaticMapFixture g;
    g.settings.TrackWidth = 1;
    g.model.ViewSession.PitState = u'C';
    g.Draw();
    EXPECT_EQ(g.At(200, 150), 0x0000FFu);
    EXPECT_EQ(g.At(200, 148), 0x0000FFu); // 2.5 pixels each side
    EXPECT_EQ(g.At(200, 154), 0u);
}

TEST(StaticMap, TimingLinesStoreTheirTemperaturePlaceWhenDrawn)
{
    struct Case
    {
        const char* name;
        TTimeLine line;
        bool drawn;
        QPoint stored; // map coordinates of the temperature label
    };
    // A line at metre i crosses the track at x 20 + i; its first end lies 25 pixels above
    // (map y -75 with y up), moved up by half the name's height when labelled.
    const std::vector<Case> cases = {
        {"unmeasured", Line("U", -1), false, {}},
        {"within 25 points of the end", Line("E", 340), false, {}},
        {"two laps or more: at the control line", Line("L", 720, false), true, QPoint(20, -75)},
        {"out of service: temperature still placed", Line("O", 100, false), true, QPoint(120, -75)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticMapFixture f;
        f.settings.TrackTemperatures = true;
        f.model.TrackModel.TimeLines = {c.line};
        f.Draw();
        const TTimeLine& line = f.model.TrackModel.TimeLines[0];
        EXPECT_EQ(QPoint(line.TempLocationX, line.TempLocationY), c.drawn ? c.stored : QPoint());
    }
}

TEST(StaticMap, TimingLineDrawnAcrossTheTrackWithItsName)
{
    StaticMapFixture f;
    f.settings.TimeLineLabels = false;
    f.model.TrackModel.TimeLines = {Line("T1", 100)};
    f.Draw();
    EXPECT_EQ(f.At(120, 80), 0xFFFFFFu); // the label-coloured line above the band
    EXPECT_EQ(f.At(120, 120), 0xFFFFFFu);

    StaticMapFixture g;
    g.settings.TimeLineLabels = false;
    g.model.TrackModel.TimeLines = {Line("T1", 100, false)};
    g.Draw();
    EXPECT_EQ(g.At(120, 80), 0u); // out of service: no line
}

TEST(StaticMap, ControlLineBarAtPointZero)
{
    StaticMapFixture f;
    f.Draw();
    // 361 points: k = 5, the bar reaches 5 pixels to each side of point 0, three pixels wide.
    EXPECT_EQ(f.At(20, 96), 0x0000FFu);
    EXPECT_EQ(f.At(21, 104), 0x0000FFu);
    EXPECT_EQ(f.At(19, 96), 0x0000FFu);
    EXPECT_EQ(f.At(20, 90), 0u);

    StaticMapFixture g;
    g.track = {QPoint(50, 60), QPoint(51, 60), QPoint(52, 60)};
    g.Draw();
    EXPECT_EQ(g.At(50, 60), 0x0000FFu); // three points: a bar of no length at point 0

    StaticMapFixture h;
    QImage bitmap(100, 100, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
    h.layer.StaticMapDirty = true;
    h.layer.DrawTrackMap(h.sources, h.settings, &h.frame, &h.display, &bitmap, 0, 0, 0, 0);
    EXPECT_EQ(QColorToColour(bitmap.pixelColor(0, 0)), 0x0000FFu);
    EXPECT_EQ(QColorToColour(bitmap.pixelColor(99, 50)), 0xFFFFFFu); // not cleared
    EXPECT_TRUE(h.layer.StaticMapDirty);                             // the window's own picture is still due
}

TEST(StaticMap, LabelBoxesForTrapsAndSections)
{
    struct Case
    {
        const char* name;
        bool trap;
        TSectionData section;
        int mid; // metre of the label, -1 none
    };
    const std::vector<Case> cases = {
        {"trap P", true, Section("P", "T", 100, 160, 60), 130},
        {"trap PI skipped", true, Section("PI", "T", 100, 160, 60), -1},
        {"standard section", false, Section("S1", "S", 100, 200, 100), 150},
        {"section across the control line: at its start", false, Section("S9", "S", 320, 20, 60), 320},
        {"custom section not shown", false, Section("C1", "C", 100, 200, 100), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticMapFixture f;
        f.settings.SectionLabels = true;
        f.model.TrackModel.Sections = {c.section};
        if (c.trap)
            f.model.TrackModel.SpeedTraps = {c.section};
        f.Draw();
        // The box stands centred above its point, filled opaque in the label colour (white here).
        const QFontMetrics metrics(f.settings.MapFont);
        const int w = metrics.horizontalAdvance(c.section.Name);
        const int h = metrics.height();
        if (c.mid < 0) {
            for (int x = 20; x <= 380; x += 5)
                EXPECT_NE(f.At(x, 100 - h + 1), 0xFFFFFFu) << x;
        } else {
            EXPECT_EQ(f.At(20 + c.mid - w / 2, 100 - h), 0xFFFFFFu);
            EXPECT_EQ(f.AlphaAt(20 + c.mid - w / 2, 100 - h), 255);
        }
    }
}

TEST(StaticMap, CompareTwoLapsWithoutAPairDrawsTheDefaultMap)
{
    StaticMapFixture f;
    f.settings.DisplayType = MapDisplayType::Compare2Laps;
    f.settings.Compare1 = {QStringLiteral("7"), QStringLiteral("abc")};
    f.settings.Compare2 = {QStringLiteral("7"), QStringLiteral("1")};
    f.Draw();
    EXPECT_EQ(f.At(200, 100), 0x808080u);
    EXPECT_TRUE(f.layer.Caption.startsWith(QStringLiteral("Compare 2 Laps: Car #7 Lap 0 (")));
}

TEST(StaticMap, QuickPathOnlyCopiesAndBusyOrFailedDrawingsRelease)
{
    StaticMapFixture f;
    f.Draw();
    ASSERT_EQ(f.At(200, 100), 0x808080u);
    f.model.ViewSession.TrackStatus = QStringLiteral("R");
    f.frame = QImage();
    f.Draw(); // nothing marked dirty: the cached picture is copied
    EXPECT_EQ(f.At(200, 100), 0x808080u);

    f.layer.StaticMapDirty = true;
    f.layer.Drawing = true; // a drawing under way: this call draws nothing
    f.frame = QImage();
    f.Draw();
    EXPECT_TRUE(f.frame.isNull());
    f.layer.Drawing = false;

    f.layer.RestyleCarsInPitBar = [] { throw std::runtime_error("bar"); };
    EXPECT_THROW(f.Draw(), std::runtime_error);
    EXPECT_FALSE(f.layer.Drawing);
    EXPECT_TRUE(f.layer.StaticMapDirty);

    f.layer.RestyleCarsInPitBar = nullptr;
    f.Draw();
    EXPECT_EQ(f.At(200, 100), 0x0000FFu);
}

// Label controls kept by section index, as the window keeps its label controls.
struct RecordedLabels : MapLabelControls
{
    std::map<int, QPoint> at;
    std::map<int, MapLabelLook> looks;
    int created = 0;
    int refused = -1; // a section whose control cannot be made

    std::optional<QPoint> Find(int index) const override
    {
        const auto found = at.find(index);
        return found == at.end() ? std::nullopt : std::optional<QPoint>(found->second);
    }
    void Create(int index, QPoint topLeft, uint32_t) override
    {
        if (index == refused)
            return;
        at[index] = topLeft;
        ++created;
    }
    void Update(int index, const MapLabelLook& look, QPoint topLeft) override
    {
        if (index == refused)
            return;
        at[index] = topLeft;
        looks[index] = look;
    }
};

// Three 120-metre sectors on the fixture's straight, their labels stored at screen y 200 (away from
// the outline), the team car #7 losing two seconds in S2 against the session's optimal lap.
struct CompareMapFixture : StaticMapFixture
{
    RecordedLabels controls;

    CompareMapFixture()
    {
        for (int i = 0; i < 3; ++i) {
            TSectionData section =
                Section(QStringLiteral("S%1").arg(i + 1).toLatin1().constData(), "S", 120.0 * i, 120.0 * (i + 1), 120);
            section.X = 40 + 120 * i;
            section.Y = -200;
            model.TrackModel.Sections.append(section);
        }
        TCompetitorInfo team;
        team.Number = QStringLiteral("7");
        team.BestSections = SectionLap({10000, 12000, 10000});
        model.CompetitorList.append(team);
        model.ReferenceCompetitor = team;
        model.TeamCars = team.Number;
        model.SessionBestSections = SectionLap({10000, 10000, 10000});
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        PointViews(model);
        settings.DisplayType = MapDisplayType::VsBestSplits;
        settings.TrackWidth = 5;
        sources.Labels = &controls;
    }
};

TEST(CompareMap, BestSplitsStrokesByLossAndLabelsEverySection)
{
    CompareMapFixture f;
    f.Draw();
    const DeltaColours loss;
    // Off the middles, where the connectors meet the outline.
    EXPECT_EQ(f.At(50, 100), loss.DeltaG);
    EXPECT_EQ(f.At(170, 100), loss.DeltaR1);
    EXPECT_EQ(f.At(290, 100), loss.DeltaG);
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Best Splits: Car #7 (32.000) vs. Optimal Lap (30.000)"));
    EXPECT_EQ(f.controls.created, 3);
    EXPECT_EQ(f.controls.at[1], QPoint(160, 200)); // the stored place
    // The control stands on its box and shows the box's two lines in the box's colour.
    EXPECT_EQ(f.controls.looks[1].Text, QStringLiteral("S2 -20.00%\n2.000/-100.00%"));
    EXPECT_EQ(f.controls.looks[1].Colour, loss.DeltaR1);
    EXPECT_EQ(f.AlphaAt(161, 201), 128); // the box under the label
    EXPECT_EQ(f.display, f.frame);

    // Docked: the short caption; the controls made before are reused.
    f.settings.Overlay.Docked = true;
    f.layer.StaticMapDirty = true;
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Best Splits"));
    EXPECT_EQ(f.controls.created, 3);
}

TEST(CompareMap, LabelsKeptInsideAndDraggedOnesStay)
{
    CompareMapFixture f;
    f.controls.at[0] = QPoint(395, 298); // past the bottom right corner
    f.controls.at[2] = QPoint(100, 250); // dragged there by the user
    f.Draw();
    const int h = QFontMetrics(f.settings.MapFont).height();
    EXPECT_LT(f.controls.at[0].x(), 395);
    EXPECT_EQ(f.controls.at[0].y(), 300 - 2 * h - 5);
    EXPECT_EQ(f.controls.at[2], QPoint(100, 250));
    EXPECT_EQ(f.model.TrackModel.Sections[2].X, 280); // its stored place is left alone
    EXPECT_EQ(f.controls.created, 1);
}

// Label boxes of one overlay never cover each other: labels on one spot, or dragged over another,
// are moved to the nearest free place inside the map; the first label stays where it is.
TEST(CompareMap, LabelBoxesOfOneOverlayDoNotOverlap)
{
    CompareMapFixture f;
    f.controls.at[0] = QPoint(150, 200);
    f.controls.at[1] = QPoint(150, 200); // on the same spot
    f.controls.at[2] = QPoint(170, 210); // dragged over them
    f.Draw();
    const QFontMetrics metrics(f.settings.MapFont);
    const int h = metrics.height();
    QList<QRect> boxes;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.controls.looks.count(i));
        int width = 0;
        for (const QString& line : f.controls.looks[i].Text.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
        boxes.append(QRect(f.controls.at[i], QSize(width, 2 * h)));
    }
    EXPECT_EQ(f.controls.at[0], QPoint(150, 200));
    for (int i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(QRect(0, 0, 400, 300).contains(boxes[i])) << i;
        for (int k = i + 1; k < boxes.size(); ++k)
            EXPECT_FALSE(boxes[i].intersects(boxes[k])) << i << " at " << boxes[i].x() << "," << boxes[i].y() << " / "
                                                        << k << " at " << boxes[k].x() << "," << boxes[k].y();
    }
}

TEST(CompareMap, UnknownSectionEndAndTrapWithoutLength)
{
    CompareMapFixture f;
    f.model.TrackModel.Sections[1].EndDistance = -1; // not known yet
    TSectionData trapSection = Section("SPD", "T", 300, 320, 20);
    trapSection.X = 300;
    trapSection.Y = -250;
    f.model.TrackModel.Sections.append(trapSection);
    TSectionData trap = trapSection;
    trap.Length = 0; // the trap entry's own length
    f.model.TrackModel.SpeedTraps = {trap};
    f.model.ReferenceCompetitor.BestSections = SectionLap({10000, 12000, 10000, 3000});
    f.model.SessionBestSections = SectionLap({10000, 10000, 10000, 2500});
    f.Draw();
    // Only the section without distances loses its label; the trap is stroked, not labelled.
    EXPECT_EQ(f.controls.created, 2);
    EXPECT_TRUE(f.controls.at.count(0) && f.controls.at.count(2));
    EXPECT_EQ(f.controls.at.count(3), 0u);
    EXPECT_EQ(f.At(330, 100), DeltaColours().DeltaR); // the trap's loss
    EXPECT_EQ(f.At(270, 100), DeltaColours().DeltaG); // S3 beside it
}

TEST(CompareMap, RefusedCarsLeaveMessagesForTheWindow)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::VsBestLap;
    f.settings.Overlay.Compare2Cars = true;
    f.settings.Overlay.RegNr1 = QStringLiteral("7");
    f.settings.Overlay.RegNr2 = QStringLiteral("12");
    f.Draw();
    EXPECT_EQ(f.layer.PendingMessages, QStringList{QStringLiteral("Car #2:12 not valid for comparison")});
    EXPECT_TRUE(f.layer.UncheckCompare2Cars);
    EXPECT_EQ(f.model.CompetitorList.size(), 1);
    EXPECT_EQ(f.At(200, 100), 0x808080u); // the default map
}

TEST(CompareMap, CompareTwoLapsPaintsTheCompareMap)
{
    CompareMapFixture f;
    TCompetitorInfo other;
    other.Number = QStringLiteral("1");
    other.BestLap = SectionLap({10000, 10000, 9000});
    f.model.CompetitorList[0].BestLap = SectionLap({10000, 10000, 10000});
    f.model.CompetitorList.append(other);
    PointViews(f.model);
    f.settings.DisplayType = MapDisplayType::Compare2Laps;
    f.settings.Compare1 = {QStringLiteral("7"), QStringLiteral("BL")};
    f.settings.Compare2 = {QStringLiteral("1"), QStringLiteral("BL")};
    f.Draw();
    EXPECT_EQ(f.At(290, 100), DeltaColours().DeltaR1);
    EXPECT_EQ(f.At(50, 100), DeltaColours().DeltaG);
    EXPECT_EQ(f.controls.created, 3);
}

TEST(SummaryMap, OptimalLapAloneLeavesTheTrackColourAndOneRow)
{
    CompareMapFixture f;
    f.model.TeamCars.clear();
    f.settings.DisplayType = MapDisplayType::Summary;
    f.settings.LeaderColor = 0x00FF00;
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Summary"));
    EXPECT_EQ(f.At(170, 100), 0x808080u);
    const int h = QFontMetrics(f.settings.MapFont).height();
    // Rows are checked on their last line, below the letters.
    EXPECT_EQ(f.AlphaAt(161, 200 + 2 * h - 1), 128); // the title row under the S2 label
    EXPECT_EQ(f.AlphaAt(161, 200 + 3 * h - 1), 255); // no second row
}

TEST(SummaryMap, TeamCarAloneIsComparedWithTheOptimalLap)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::Summary;
    f.settings.Overlay.VsBestLap = true; // the cars' best laps are listed
    f.model.CompetitorList[0].BestLap = SectionLap({10000, 12000, 10000});
    PointViews(f.model);
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Summary vs Best Splits"));
    EXPECT_EQ(f.At(170, 100), DeltaColours().DeltaR1);
    EXPECT_EQ(f.At(50, 100), DeltaColours().DeltaG);
    const int h = QFontMetrics(f.settings.MapFont).height();
    EXPECT_EQ(f.AlphaAt(161, 200 + 3 * h - 1), 128); // the team car's row
}

TEST(SummaryMap, SectionWithoutDistancesGetsThemAndTheLaterTablesStillDraw)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::Summary;
    f.model.TrackModel.Sections[1].EndDistance = -1;
    f.model.TrackModel.Sections[1].EndLine = QStringLiteral("L2");
    f.model.TrackModel.TimeLines = {Line("L2", 240, false)};
    f.Draw();
    EXPECT_EQ(f.model.TrackModel.Sections[1].EndDistance, 240);
    EXPECT_NEAR(f.model.TrackModel.Sections[1].StartDistance, 120, 1e-6);
    EXPECT_EQ(f.controls.at.count(1), 0u);
    const int h = QFontMetrics(f.settings.MapFont).height();
    EXPECT_EQ(f.AlphaAt(281, 200 + 2 * h - 1), 128); // S3's table
}

TEST(SummaryMap, TrapsNamedPIOrPOAreIgnoredAndAMissingLabelSkipsOnlyItsTable)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::Summary;
    for (const char* name : {"P", "PI", "PO"}) {
        const TSectionData trap = Section(name, "T", 300, 320, 20);
        f.model.TrackModel.Sections.append(trap);
        f.model.TrackModel.SpeedTraps.append(trap);
    }
    f.model.SessionBestSections = SectionLap({10000, 10000, 10000, 2500, 2500, 2500});
    f.model.CompetitorList[0].BestLap = SectionLap({10000, 12000, 10000, 3000, 3000, 3000});
    PointViews(f.model);
    f.controls.refused = 1;                  // S2's control
    f.model.TrackModel.Sections[1].Y = -250; // below S1's table
    f.Draw();
    EXPECT_EQ(f.controls.at.count(3), 1u); // "P"
    EXPECT_EQ(f.controls.at.count(4) + f.controls.at.count(5), 0u);
    EXPECT_EQ(f.controls.looks[3].Colour, 0x800080u);
    EXPECT_EQ(f.controls.looks[3].TextColour, 0xFFFFFFu);
    EXPECT_EQ(f.controls.looks[0].Colour, DeltaColours().DeltaG);
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Error drawing Analysis Data, label count does not match"));
    const int h = QFontMetrics(f.settings.MapFont).height();
    EXPECT_EQ(f.AlphaAt(161, 250 + 2 * h - 1), 255); // no table for S2
    EXPECT_EQ(f.AlphaAt(281, 200 + 2 * h - 1), 128); // S3's table
}

TEST(SummaryMap, NoOptimalLapDrawsTheDefaultMapAndKeepsTheCaption)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::Summary;
    f.model.SessionBestSections.LapTime = 0;
    f.layer.Caption = QStringLiteral("Before");
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Before"));
    EXPECT_EQ(f.At(170, 100), 0x808080u);
    EXPECT_EQ(f.controls.created, 0);
}

TEST(SummaryMap, TeamCarFasterThanP1ColoursByTheOptimalLapAgainstP1)
{
    CompareMapFixture f;
    f.settings.DisplayType = MapDisplayType::Summary;
    f.settings.Overlay.VsBestLap = true;
    TCompetitorInfo leader;
    leader.Number = QStringLiteral("1");
    leader.BestLap = SectionLap({10000, 10000, 10000});
    f.model.CompetitorList[0].BestLap = SectionLap({9000, 10500, 9000}); // loses only in S2
    f.model.CompetitorList.append(leader);
    ResetOrdering(f.model.MainOrder);
    f.model.MainOrder.append(TScoreboard{1, 0});
    PointViews(f.model);
    f.Draw();
    EXPECT_EQ(f.layer.Caption, QStringLiteral("Summary vs Best Lap"));
    // The team car is faster over the lap: S2 is coloured by the optimal lap against P1, no loss.
    EXPECT_EQ(f.At(170, 100), DeltaColours().DeltaG);
}

} // namespace
