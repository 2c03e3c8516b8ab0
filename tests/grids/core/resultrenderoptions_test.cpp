/*
 * Checks how program options and application settings become the inputs of the result renderers:
 * one test maps the base-lap items to a mode number, the other reads a whole ResultRenderOptions.
 */
#include "grids/core/resultrenderer.h"

#include "app/core/appsettings.h"
#include "shared/optionset.h"

#include <gtest/gtest.h>

TEST(ResultRenderOptions, LapTimeRemainingBaseLapFollowsTheCheckedItem)
{
    using P = ProgramOption;
    OptionSet options;
    for (P p : {P::LTRAverageLap, P::LTRBestLap, P::LTRLastLap, P::LTRP1AverageLap, P::LTRP1BestLap, P::LTRP1LastLap})
        options.setChecked(p, false);
    // With none of the six items checked the mode falls back to 0, the same as for LTRAverageLap.
    EXPECT_EQ(LTRBaseLapMode(options), 0);
    const std::pair<P, int> cases[] = {{P::LTRAverageLap, 0},   {P::LTRBestLap, 1},   {P::LTRLastLap, 2},
                                       {P::LTRP1AverageLap, 3}, {P::LTRP1BestLap, 4}, {P::LTRP1LastLap, 5}};
    // Nothing is unchecked between the rounds, so a later item has to win over the earlier ones:
    // after the second round the mode must be 1, not 0.
    for (const auto& [item, mode] : cases) {
        options.setChecked(item, true);
        EXPECT_EQ(LTRBaseLapMode(options), mode);
    }
}

TEST(ResultRenderOptions, ReadsTheFurtherInputsOfTheRenderers)
{
    using P = ProgramOption;
    OptionSet options;
    options.setChecked(P::ResultsShowAsSpeed, true);
    options.setChecked(P::FullName, false);
    options.setChecked(P::LiveGapOnTrack, true);
    options.setChecked(P::IncludeTowCar, true);
    AppSettings settings;
    settings.LTRThreshold = 0.25;
    const ResultRenderOptions o = ReadResultRenderOptions(options, settings);
    EXPECT_TRUE(o.ShowAsSpeed);
    EXPECT_FALSE(o.FullName);
    EXPECT_TRUE(o.LiveGapOnTrack);
    EXPECT_TRUE(o.IncludeTowCar);
    EXPECT_DOUBLE_EQ(o.LTRThreshold, 0.25);
    // The result points at the caller's own objects, so both must outlive it.
    EXPECT_EQ(o.Options, &options);
    EXPECT_EQ(o.Settings, &settings);
}
