/*
 * Checks how a time card turns a field into text, finds a field's kind and colours a cell. The
 * first two tests call plain functions and need no race; the others share a fixture that builds a
 * race, describes a row for one car and then styles single cells of that row. A row's style must
 * exist before its cells can be styled, and settings changed between two cells show up in the
 * second one. Expected colours are compared as unsigned 32-bit values.
 */
#include "grids/core/gridstylesteps.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/timecards/core/timecardcells.h"
#include "support/cellstylerace.h"

#include <gtest/gtest.h>

namespace {

// Each entry sets the four options itself, so the entries don't depend on each other. A null value
// and a time of 0.0 both give an empty text. ElapsedTime and TOD use hours even with minutes off:
// 3725.5 is 1 h, 2 min and 5.5 s, so "1:02:05.500".
TEST(TimeCardCells, FloatTextsFollowTheFieldAndTheOptions)
{
    const struct
    {
        const char* field;
        QVariant value;
        bool minutes;
        bool speed;
        bool mpg;
        bool metric;
        const char* text;
    } cases[] = {
        {"LapTime", QVariant(), true, false, false, false, ""},
        {"LapTime", 0.0, true, false, false, false, ""},
        {"ElapsedTime", 3725.5, false, false, false, false, "1:02:05.500"},
        {"TOD", 45000.25, false, false, false, false, "12:30:00.250"},
        {"LapTime", 83.456, true, false, false, false, "1:23.456"},
        {"LapTime", 83.456, false, false, false, false, "83.456"},
        {"LapTime", 83.456, true, true, false, false, "83.456"}, // Show as Speed
        {"GapOnTrack", 75.5, true, false, false, false, "1:15.500"},
        {"Speed", 187.25, true, false, false, false, "187.250"},
        {"T1", 150.5, true, false, false, false, "150.500"},   // a trap section
        {"Sp2", 90.0, true, false, false, false, "90.000"},    // "SP" in any case
        {"FuelUsed", 2.5, true, false, false, false, "2.500"}, // gallons
        {"FuelUsed", 2.5, false, false, false, true, "9.464"}, // litres
        {"LapFuelUsed", 0.5, true, false, false, false, "0.500"},
        {"LapFuelUsed", 0.5, false, false, true, false, "5.000"},   // miles per gallon on 2.5 miles
        {"LapFuelUsed", 0.5, false, false, true, true, "47.043"},   // litres per 100 km
        {"LapFuelUsed", -0.5, false, false, true, false, "-0.500"}, // no economy of a negative use
        {"Pressure", 1013.256, false, false, false, false, "1013.26"},
        {"WindSpeed", 12.6, false, false, false, false, "13"},
    };
    for (const auto& c : cases) {
        // A new format for each entry keeps options from carrying over to the next one.
        TimeCardNumberFormat format;
        format.ShowMinutes = c.minutes;
        format.ShowAsSpeed = c.speed;
        format.Mpg = c.mpg;
        format.Metric = c.metric;
        // The fuel economy entries depend on this length. 2.5 miles on 0.5 gallons gives 5.000; in
        // metric, about 1.893 litres over 4.023 km gives 47.043 per 100 km.
        format.TrackLength = 2.5;
        // Three digits show in the times, speeds and fuel figures, but Pressure keeps two
        // (1013.256 becomes "1013.26") and WindSpeed none (12.6 becomes "13").
        format.TimeDigits = 3;
        EXPECT_EQ(TimeCardFloatText(QString::fromLatin1(c.field), c.value, format), QString::fromLatin1(c.text))
            << c.field << " " << c.value.toString().toStdString() << " minutes " << c.minutes;
    }
}

TEST(TimeCardCells, FieldKindsComeFromTheDeclaredTypeElseTheValue)
{
    // A declared type wins over the value: VARCHAR(6) stays text though it holds 12.5, and DOUBLE
    // stays a float though it holds the integer 3. The value decides only without a declared type,
    // and a null one then counts as text.
    EXPECT_EQ(TimeCardKindOf(QStringLiteral("INTEGER"), QVariant()), TimeCardFieldKind::Integer);
    EXPECT_EQ(TimeCardKindOf(QStringLiteral("VARCHAR(6)"), 12.5), TimeCardFieldKind::Text);
    EXPECT_EQ(TimeCardKindOf(QStringLiteral("DOUBLE"), QVariant(qlonglong(3))), TimeCardFieldKind::Float);
    EXPECT_EQ(TimeCardKindOf(QString(), 12.5), TimeCardFieldKind::Float);
    EXPECT_EQ(TimeCardKindOf(QString(), QVariant(qlonglong(3))), TimeCardFieldKind::Integer);
    EXPECT_EQ(TimeCardKindOf(QString(), QVariant()), TimeCardFieldKind::Text);
}

// Googletest makes a new fixture for each test, so a test may change the model or the settings
// without affecting the next.
class TimeCardCellStyle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildCellStyleRace(model, env, GridKind::TimeCard);
        // Car 3 is left out of the team, so tests using it see the other colour rules without team
        // colours.
        env.Settings.TeamCars = QStringLiteral("1,2");
    }
    TCompetitorInfo& car(const char* number)
    {
        // The index is used unchecked, so the number must belong to a car in the race. The
        // reference points into the list: writing through it changes the model.
        return model.CompetitorList[FindCompetitor(model, QString::fromLatin1(number), false)];
    }
    GridRowStyle row(const char* number, bool teamCars = false)
    {
        return DescribeTimeCardRow(model, env.Settings, QString::fromLatin1(number), teamCars);
    }
    // A cell of a lap that is not the car's fastest.
    GridCellStyle style(const GridRowStyle& r, const char* field, TimeCardFieldKind kind, const char* text,
                        int record = 1, std::optional<int> lap = -1)
    {
        // An empty text is passed on as a null value. The default lap of -1 matches no fastest
        // lap, so lime appears only when a test asks for it.
        return StyleTimeCardCell(env, r, record, lap, QString::fromLatin1(field), kind, *text == 0,
                                 QString::fromLatin1(text));
    }

    RaceModel model;
    GridStyleEnv env;
};

TEST_F(TimeCardCellStyle, OneLetterTextsGetTheirColours)
{
    // "GY" shows that the whole text must match: two letters keep the plain white and black.
    const struct
    {
        const char* field;
        const char* text;
        uint32_t background;
        uint32_t textColour;
    } cases[] = {
        {"Flag", "G", gridstyle::Lime, gridstyle::Black},        {"Flag", "Y", gridstyle::Yellow, gridstyle::Black},
        {"Flag", "R", gridstyle::Red, gridstyle::White},         {"Flag", "K", gridstyle::Black, gridstyle::White},
        {"Status", "P", gridstyle::White, RgbColour(139, 0, 0)}, {"Flag", "GY", gridstyle::White, gridstyle::Black},
    };
    const GridRowStyle r = row("3");
    for (const auto& c : cases) {
        const GridCellStyle s = style(r, c.field, TimeCardFieldKind::Text, c.text);
        EXPECT_EQ(uint32_t(s.Background), c.background) << c.field << " " << c.text;
        // The expected text colour also goes through ContrastColour, because the wanted colour may
        // be adjusted to the background.
        EXPECT_EQ(uint32_t(s.TextColour), ContrastColour(c.background, c.textColour)) << c.field << " " << c.text;
        EXPECT_EQ(s.Placement, CellPlacement::Centre);
        EXPECT_EQ(s.Text, QString::fromLatin1(c.text));
    }
    // A null text is drawn as a blank.
    EXPECT_EQ(style(r, "Flag", TimeCardFieldKind::Text, "").Text, " ");
}

TEST_F(TimeCardCellStyle, RowsAreBandedAndTheFastestLapIsLime)
{
    const GridRowStyle r = row("3");
    EXPECT_EQ(uint32_t(style(r, "LapTime", TimeCardFieldKind::Float, "83.456", 1).Background), gridstyle::White);
    EXPECT_EQ(uint32_t(style(r, "LapTime", TimeCardFieldKind::Float, "83.456", 2).Background),
              RgbColour(200, 200, 200));
    const int fastest = car("3").FastLap;
    // Without a recorded fastest lap the lime checks below would mean nothing, so the test stops
    // here.
    ASSERT_GT(fastest, 0);
    // Records 1 and 2 have different bands, so both prove that lime replaces the band.
    for (int record : {1, 2}) {
        const GridCellStyle s = style(r, "LapTime", TimeCardFieldKind::Float, "83.456", record, fastest);
        EXPECT_EQ(uint32_t(s.Background), gridstyle::Lime);
        EXPECT_EQ(s.Placement, CellPlacement::Right);
    }
    // The flag letters come after the fastest lap.
    EXPECT_EQ(uint32_t(style(r, "Flag", TimeCardFieldKind::Text, "Y", 1, fastest).Background), gridstyle::Yellow);
    // A row without a car has no fastest lap.
    EXPECT_EQ(uint32_t(style(GridRowStyle(), "LapTime", TimeCardFieldKind::Float, "1", 1, 0).Background),
              gridstyle::White);
}

TEST_F(TimeCardCellStyle, TeamCarsOnlyOnCardsOfSeveralCars)
{
    EXPECT_EQ(uint32_t(style(row("1", true), "Lap", TimeCardFieldKind::Integer, "4").Background),
              RgbColour(255, 165, 0));
    EXPECT_EQ(uint32_t(style(row("2", true), "Lap", TimeCardFieldKind::Integer, "4").Background), RgbColour(0, 0, 255));
    // Car 1 is in the team, but without the flag its cell stays white.
    EXPECT_EQ(uint32_t(style(row("1", false), "Lap", TimeCardFieldKind::Integer, "4").Background), gridstyle::White);
    EXPECT_EQ(uint32_t(style(row("3", true), "Lap", TimeCardFieldKind::Integer, "4").Background), gridstyle::White);
    // An unknown car is neither looked up nor made.
    const qsizetype cars = model.CompetitorList.size();
    EXPECT_EQ(row("99", true).Competitor, -1);
    EXPECT_EQ(model.CompetitorList.size(), cars);
}

TEST_F(TimeCardCellStyle, ClassColoursAndCarColours)
{
    const uint32_t classColour = RgbColour(10, 20, 200);
    ASSERT_TRUE(SetClassColour(model, car("3").ClassName, int32_t(classColour)));
    const GridRowStyle r = row("3");
    for (const char* field : {"Class", "Driver", "Car"})
        EXPECT_EQ(uint32_t(style(r, field, TimeCardFieldKind::Text, "x").Background), classColour) << field;
    // The class colour follows the field's name and not its kind: these integers get it, while the
    // integer Lap below stays white.
    for (const char* field : {"PIC", "P"})
        EXPECT_EQ(uint32_t(style(r, field, TimeCardFieldKind::Integer, "2").Background), classColour) << field;
    EXPECT_EQ(uint32_t(style(r, "Lap", TimeCardFieldKind::Integer, "2").Background), gridstyle::White);
    // Text stays legible on the class colour.
    EXPECT_EQ(uint32_t(style(r, "PIC", TimeCardFieldKind::Integer, "2").TextColour),
              ContrastColour(classColour, gridstyle::Black));

    car("3").CarColor = int32_t(RgbColour(0, 128, 0));
    car("3").PenColor = int32_t(gridstyle::White);
    // The row was described before the car's colours and this setting changed, yet the next cell
    // shows them, so they are read when the cell is styled.
    env.Settings.CarColorRows = true;
    const GridCellStyle coloured = style(r, "Lap", TimeCardFieldKind::Integer, "2");
    EXPECT_EQ(uint32_t(coloured.Background), RgbColour(0, 128, 0));
    EXPECT_EQ(uint32_t(coloured.TextColour), ContrastColour(RgbColour(0, 128, 0), gridstyle::White));
    // The car still has its colours; the setting alone decides whether they are used.
    env.Settings.CarColorRows = false;
    EXPECT_EQ(uint32_t(style(r, "Lap", TimeCardFieldKind::Integer, "2").Background), gridstyle::White);
}

} // namespace
