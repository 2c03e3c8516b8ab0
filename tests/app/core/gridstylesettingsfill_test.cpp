/*
 * Checks how a grid's style settings are put together from three sources: the application
 * settings, the race model and the program options. The tests give the inputs distinct numbers,
 * call MakeGridStyleSettings and compare the result field by field, so a value taken from the
 * wrong source shows up as a wrong number.
 */
#include "app/core/gridstylesettingsfill.h"

#include <gtest/gtest.h>

TEST(GridStyleSettingsFill, TakesColoursOptionsAndThresholdsOfTheMoment)
{
    AppSettings settings;
    settings.Colours.TeamCar = 123;
    settings.Colours.Shaded = 456;
    settings.RowsToShade = 3;
    settings.GrowFont = 2;
    settings.BoldFont = true;
    settings.HoldTime = 0.5;
    // The two fonts differ in colour so that the grid kind can be seen to choose between them: the
    // same inputs must give 7 for Results and 8 for LiveSections.
    settings.ResultsFont.Color = 7;
    settings.LiveSectionFont.Color = 8;
    RaceModel model;
    model.TeamCars = QStringLiteral("12,7");
    model.CurrentSession.WarnThreshold = 30;
    model.CurrentSession.AlertThreshold = 40;
    model.DefaultFuelCapacity = 22;
    model.DefaultCarColor = 32768;
    model.ExcludeOtherClasses = true;
    OptionSet options;
    options.setChecked(ProgramOption::ShadeRows, true);
    options.setChecked(ProgramOption::HeatMap, true);
    options.setChecked(ProgramOption::VsP1, true);

    const GridStyleSettings results = MakeGridStyleSettings(settings, model, options, GridKind::Results);
    EXPECT_EQ(results.TeamCar, 123);
    EXPECT_EQ(results.Shaded, 456);
    EXPECT_EQ(results.RowsToShade, 3);
    EXPECT_EQ(results.GrowFont, 2);
    EXPECT_TRUE(results.BoldFont);
    EXPECT_EQ(results.HoldTime, 0.5);
    EXPECT_EQ(results.TeamCars, QStringLiteral("12,7"));
    EXPECT_EQ(results.WarnThreshold, 30);
    EXPECT_EQ(results.AlertThreshold, 40);
    EXPECT_EQ(results.FuelCapacity, 22);
    EXPECT_EQ(results.DefaultCarColor, 32768);
    EXPECT_TRUE(results.ExcludeOtherClasses);
    EXPECT_TRUE(results.ShadeRows);
    EXPECT_TRUE(results.HeatMap);
    EXPECT_TRUE(results.VsP1);
    EXPECT_FALSE(results.VsBestLap); // the radio partner
    // This option is left unchecked, so a flag copied from one of the checked options would show
    // here.
    EXPECT_FALSE(results.CarColorRows);
    EXPECT_EQ(results.FontColour, 7);
    EXPECT_EQ(MakeGridStyleSettings(settings, model, options, GridKind::LiveSections).FontColour, 8);
}

TEST(GridStyleSettingsFill, TakesPitAndAlternateTireColoursFromTheMap)
{
    RaceModel model;
    model.TrackMap.PitColor = 111;
    model.TrackMap.AlternateTireColor = 222;
    // Default settings and an empty option set are enough, because both colours come from the
    // model's track map.
    const GridStyleSettings style = MakeGridStyleSettings(AppSettings{}, model, OptionSet{}, GridKind::Results);
    EXPECT_EQ(style.PitColor, 111);
    EXPECT_EQ(style.AlternateTireColor, 222);
}
