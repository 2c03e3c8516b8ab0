/*
 * Checks how the pit stop report turns a field name and a value into cell text, cell colours and a
 * column width. The fixture builds a small race, describes a car's row from the current settings,
 * formats the value and passes both to StylePitStopCell together with the pit-lane limit. Model,
 * env and limit are shared by the fixture's helpers, so a test changes them between calls to reach
 * another case. row() reads the settings at the moment it is called, so team cars and car colour
 * rows must be set before the row is described.
 */
#include "grids/core/gridstylesteps.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstopcells.h"
#include "support/cellstylerace.h"

#include <gtest/gtest.h>

namespace {

// The field name decides the format, and the minutes option matters just for pit-lane style times:
// 75.5 becomes 1:15.500 with it, while ElapsedTime 3725.5 is 1 h 2 min 5.5 s and shows hours
// without it. Fuel figures keep two decimals although 3 digits are passed, so 12.3456 gives 12.35.
// An unset value and a pit-lane time of 0 both give an empty text.
TEST(PitStopCells, FloatTextsFollowTheFieldAndTheMinutesOption)
{
    const struct
    {
        const char* field;
        QVariant value;
        bool minutes;
        const char* expected;
    } cases[] = {
        {"PitLane", QVariant(), false, ""},
        {"PitLane", 0.0, true, ""},
        {"PitLane", 31.25, false, "31.250"},
        {"PitLane", 75.5, true, "1:15.500"},
        {"FuelUsed", 12.3456, true, "12.35"},
        {"FuelEconomy", 3.25, false, "3.25"},
        {"ElapsedTime", 3725.5, false, "1:02:05.500"},
        {"OutElapsedTime", 65.0, false, "1:05.000"},
        {"TOD", 45000.25, false, "12:30:00.250"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PitStopFloatText(QString::fromLatin1(c.field), c.value, c.minutes, 3),
                  QString::fromLatin1(c.expected))
            << c.field << " " << c.value.toString().toStdString();
}

class PitStopCellStyle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limit is in thousandths of a second. With a minimum of 25000 and 3000 from box to
        // out, the red border lies at 25 - 3 = 22 s: 20 s is red, 23 s is yellow and 25 s has no
        // colour.
        BuildCellStyleRace(model, env, GridKind::StintReport);
        limit.Minimum = 25000;
        limit.BoxToOut = 3000;
    }
    GridRowStyle row(const char* number)
    {
        return DescribeTimeCardRow(model, env.Settings, QString::fromLatin1(number), true);
    }
    GridCellStyle style(const GridRowStyle& r, const char* field, TimeCardFieldKind kind, const QVariant& value,
                        int record = 1)
    {
        const QString f = QString::fromLatin1(field);
        // Float values get the report's own format; other kinds use QVariant's string, which is
        // empty for an unset value.
        const QString text = kind == TimeCardFieldKind::Float ? PitStopFloatText(f, value, false, 3) : value.toString();
        return StylePitStopCell(env, r, record, f, kind, value, text, limit);
    }

    RaceModel model;
    GridStyleEnv env;
    PitLaneLimit limit;
};

TEST_F(PitStopCellStyle, PitLaneTimesUnderTheMinimumAreRedOrYellow)
{
    const struct
    {
        double seconds;
        int32_t divisor;
        uint32_t background;
        uint32_t text;
    } cases[] = {
        {20, 1, gridstyle::Red, gridstyle::White},      // under minimum - pit box to pit out
        {23, 1, gridstyle::Yellow, gridstyle::Black},   // under the minimum
        {25, 1, gridstyle::White, gridstyle::Black},    // at the minimum
        {2.3, 10, gridstyle::Yellow, gridstyle::Black}, // time units of a divisor
    };
    const GridRowStyle r = row("3");
    for (const auto& c : cases) {
        // The divisor scales the time before it is compared: 2.3 with a divisor of 10 counts as 23
        // s, which lies under the minimum of 25 s but not under 22 s, so it is yellow.
        limit.Divisor = c.divisor;
        const GridCellStyle s = style(r, "PitLane", TimeCardFieldKind::Float, c.seconds);
        EXPECT_EQ(uint32_t(s.Background), c.background) << c.seconds;
        // The expected text colour passes through ContrastColour as well, so the table may name a
        // plain colour while the cell shows the one adjusted to its background.
        EXPECT_EQ(uint32_t(s.TextColour), ContrastColour(c.background, c.text)) << c.seconds;
        EXPECT_EQ(s.Placement, CellPlacement::Right);
    }
    // No minimum, no car: no colour.
    limit.Divisor = 1;
    // A default-built row belongs to no car, so the 20 s that was red above stays white.
    EXPECT_EQ(uint32_t(style(GridRowStyle(), "PitLane", TimeCardFieldKind::Float, 20.0).Background), gridstyle::White);
    // A minimum of 0 switches the check off, even for a row that has a car.
    limit.Minimum = 0;
    EXPECT_EQ(uint32_t(style(r, "PitLane", TimeCardFieldKind::Float, 20.0).Background), gridstyle::White);
}

TEST_F(PitStopCellStyle, FlagLettersBandsTeamAndClassColours)
{
    const GridRowStyle plain = row("3");
    const GridCellStyle flag = style(plain, "Flag", TimeCardFieldKind::Text, QStringLiteral("Y"));
    EXPECT_EQ(uint32_t(flag.Background), gridstyle::Yellow);
    EXPECT_EQ(uint32_t(flag.TextColour), gridstyle::Black);
    EXPECT_EQ(flag.Placement, CellPlacement::Centre);
    // An unset flag gives a single space, not an empty text, unlike the zero pit-lane time below.
    EXPECT_EQ(style(plain, "Flag", TimeCardFieldKind::Text, QVariant()).Text, " ");
    // Record 2 falls on the grey band of the alternating rows; the helper's default record 1 does
    // not.
    EXPECT_EQ(uint32_t(style(plain, "Lap", TimeCardFieldKind::Integer, 4, 2).Background), RgbColour(200, 200, 200));
    EXPECT_EQ(style(plain, "PitLane", TimeCardFieldKind::Float, 0.0).Text, "");

    // Rows 1 and 2 are described after this line, because a row described earlier would not know
    // its car as a team car.
    env.Settings.TeamCars = QStringLiteral("1,2");
    EXPECT_EQ(uint32_t(style(row("1"), "Lap", TimeCardFieldKind::Integer, 4).Background), RgbColour(255, 165, 0));
    EXPECT_EQ(uint32_t(style(row("2"), "Lap", TimeCardFieldKind::Integer, 4).Background), RgbColour(0, 0, 255));
    const GridRowStyle first = row("1");
    // These columns show the class colour even on car 1, whose Lap cell has just been shown to
    // take the team colour.
    for (const char* field : {"Class", "P", "Car", "Driver", "ClsInRank", "ClsOutRank", "InDriver"})
        EXPECT_EQ(uint32_t(style(first, field, TimeCardFieldKind::Text, QStringLiteral("x")).Background),
                  first.ClassColour)
            << field;
}

TEST_F(PitStopCellStyle, CarColourRowsGiveWayToThePitLaneColours)
{
    TCompetitorInfo& car = model.CompetitorList[FindCompetitor(model, QStringLiteral("3"), false)];
    car.CarColor = int32_t(RgbColour(0, 128, 0));
    car.PenColor = int32_t(gridstyle::White);
    PointViews(model);
    // Must be set before row("3"), which reads the settings to decide whether the car's colours
    // apply.
    env.Settings.CarColorRows = true;
    const GridRowStyle r = row("3");
    EXPECT_EQ(uint32_t(style(r, "InLap", TimeCardFieldKind::Float, 40.0).Background), RgbColour(0, 128, 0));
    EXPECT_EQ(uint32_t(style(r, "PitLane", TimeCardFieldKind::Float, 20.0).Background), gridstyle::Red);
    // A pit-lane time long enough skips the car's colours too.
    EXPECT_EQ(uint32_t(style(r, "PitLane", TimeCardFieldKind::Float, 30.0).Background), gridstyle::White);
}

TEST(PitStopColumns, DefaultWidthsFollowTheFieldAndTheCheckItems)
{
    RaceModel model;
    for (const auto& [name, kind] : {std::pair{"S1", "S"}, {"L2", "L"}, {"I3", "I"}, {"C4", "C"}, {"T5", "T"}}) {
        TSectionData section;
        section.Name = QString::fromLatin1(name);
        section.Kind = QString::fromLatin1(kind);
        model.TrackModel.Sections.append(section);
    }
    // The lambda below holds options by reference, so later changes to its switches apply to the
    // next sample without building a new lambda.
    PitStopColumnOptions options;
    const auto sample = [&](const char* field) {
        return PitStopColumnSample(model, QString::fromLatin1(field), options);
    };
    EXPECT_EQ(sample("TOD"), "00:00:00.0000");
    EXPECT_EQ(sample("StintTime"), "00:00:00.0000");
    EXPECT_EQ(sample("Car"), "000");
    EXPECT_EQ(sample("ClsOutRank"), "000");
    EXPECT_EQ(sample("ClassName"), "XXXXX");
    EXPECT_EQ(sample("InDriver"), "XXXXXXXXXXXXXXXXX");
    EXPECT_EQ(sample("PitLane"), "000.0000");
    EXPECT_EQ(sample("Pit-1"), "000.0000");
    EXPECT_EQ(sample("Engine"), "000.0000");
    // An empty sample means the column is not shown; with the default options the stop time is
    // hidden like the section columns.
    EXPECT_EQ(sample("STOPTIME"), "");
    // The section columns, by kind, as themselves and as in- and out-lap columns.
    for (const char* hidden : {"S1", "IN-S1", "OUT-L2", "I3", "C4", "T5"})
        EXPECT_EQ(sample(hidden), "") << hidden;
    options.ShowPrePitLaptimes = false;
    options.Engine = false;
    options.ShowPhysicalSections = true;
    options.ShowLogicalSections = true;
    for (const char* none : {"Pit-1", "Pit-4", "Engine"})
        EXPECT_EQ(sample(none), "") << none;
    for (const char* shown : {"Pit+1", "S1", "IN-S1", "OUT-L2", "T5", "STOPTIME"})
        EXPECT_EQ(sample(shown), "000.0000") << shown;
    EXPECT_EQ(sample("I3"), "");

    // A loaded layout is held to the same items.
    options = PitStopColumnOptions();
    // The other switches are back at their defaults, so Pit+2 is hidden by this line, while
    // STOPTIME and C4 are hidden by the defaults. Lap depends on none of these switches.
    options.ShowPostPitLaptimes = false;
    for (const auto& [field, hidden] : {std::pair{"Pit+2", true},
                                        {"Pit-2", false},
                                        {"STOPTIME", true},
                                        {"Engine", false},
                                        {"C4", true},
                                        {"Lap", false}})
        EXPECT_EQ(PitStopLayoutHidden(model, QString::fromLatin1(field), options), hidden) << field;
}

} // namespace
