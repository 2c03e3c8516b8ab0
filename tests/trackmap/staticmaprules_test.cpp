/*
 * Checks the colour, text and lap-choice rules of the static map by calling them directly, without
 * drawing a picture. The colour tests pass a status or pit state with a palette and compare the
 * returned colour. The lap tests build a small two-car model whose lap times are all telling
 * markers, so the time that comes back shows which record was picked. Expected numbers in texts go
 * through one helper, so the tests hold under any decimal separator.
 */
#include "trackmap/staticmaprules.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text with "." written in the program's decimal separator.
QString Local(const char* text)
{
    // Read as UTF-8 because the temperature texts hold a degree sign. Every "." is replaced, so
    // pass only texts whose points are decimal ones.
    return QString::fromUtf8(text).replace(u'.', ProgramNumberFormat().decimalSeparator);
}

TEST(StaticMapColours, OutlineFollowsTheFlag)
{
    MapColours dark;
    dark.TrackColor = 0x111111;
    dark.Caution = 0x00FFFF;
    dark.BGColor = 0x000000;
    MapColours light = dark;
    // Differs from the dark palette in the background alone, so a changed result can come only
    // from that.
    light.BGColor = 0xFFFFFF;
    struct Case
    {
        const char* status;
        const char* lastFlag;
        bool trackFlag;
        bool lightBackground;
        uint32_t expected;
    };
    const uint32_t track = dark.TrackColor;
    const uint32_t caution = dark.Caution;
    // Red and yellow show whatever trackFlag says, while "C" and "G" need it and otherwise give
    // the track colour. Under "K" and "W" the last flag decides: "Y" or "YF" gives caution, "G"
    // the plain track. "COLD" must give the same blue as "C".
    const std::vector<Case> cases = {
        {"", "", true, false, track},      {"C", "", true, false, kMapBlue}, {"C", "", false, false, track},
        {"G", "", true, false, kMapLime},  {"G", "", true, true, kMapGreen}, {"G", "", false, false, track},
        {"K", "Y", false, false, caution}, {"W", "YF", true, true, caution}, {"K", "G", true, false, track},
        {"R", "", false, false, kMapRed},  {"R", "", true, true, kMapRed},   {"Y", "", false, true, caution},
        {"Y", "", true, false, caution},   {"U", "", true, false, track},    {"COLD", "", true, false, kMapBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.lastFlag + (c.trackFlag ? " flag" : "") +
                     (c.lightBackground ? " light" : " dark"));
        EXPECT_EQ(OutlineColour(QLatin1String(c.status), QLatin1String(c.lastFlag), c.trackFlag,
                                c.lightBackground ? light : dark),
                  c.expected);
    }
}

TEST(StaticMapColours, PitLaneFollowsThePitState)
{
    MapColours colours;
    colours.Caution = 0x00FFFF;
    colours.PitColor = 0x123456;
    EXPECT_EQ(PitLaneColour(u'C', colours), kMapRed);
    EXPECT_EQ(PitLaneColour(u'M', colours), colours.Caution);
    EXPECT_EQ(PitLaneColour(u'P', colours), colours.Caution);
    EXPECT_EQ(PitLaneColour(u'O', colours), colours.PitColor);
    // A zero state, as when none has been set, counts as open.
    EXPECT_EQ(PitLaneColour(0, colours), colours.PitColor);
}

TEST(StaticMapTexts, TemperatureInTheSessionsUnits)
{
    EXPECT_EQ(TemperatureText(25.0, true), Local("25.0°C"));
    // 25 * 9 / 5 + 32 = 77.
    EXPECT_EQ(TemperatureText(25.0, false), Local("77.0°F"));
    EXPECT_EQ(TemperatureText(-3.26, true), Local("-3.3°C"));
}

// Two cars with three laps each; car 1 leads the running order.
struct CompareFixture
{
    RaceModel model;
    CompareFixture()
    {
        for (const char* number : {"7", "12"}) {
            const int index = FindCompetitor(model, QLatin1String(number), true);
            TCompetitorInfo& car = model.CompetitorList[index];
            // Four entries, so that the lap number is the index; entry 0 stays blank.
            car.LapTimes.resize(4);
            for (int lap = 1; lap <= 3; ++lap) {
                car.LapTimes[lap].Lap = lap;
                // Car 7 has index 0 and car 12 index 1: lap 2 of car 7 is 90002, lap 3 of car 12
                // is 90013.
                car.LapTimes[lap].LapTime = 90000 + lap + index * 10;
            }
            // The markers 1 to 4 tell the kind of record apart, not the car, as both cars carry
            // the same ones.
            car.BestLap.LapTime = 1;
            car.BestSections.LapTime = 2;
            car.BestRollingLap.LapTime = 3;
        }
        model.SessionBestSections.LapTime = 4;
        ResetOrdering(model.MainOrder);
        SetOrderingEntry(model.MainOrder, 1, 1);
        SetOrderingEntry(model.MainOrder, 2, 0);
        PointViews(model);
    }
};

TEST(CompareTwoLaps, ChoosesTheLapsBothSidesName)
{
    struct Case
    {
        const char* car;
        const char* lap;
        int64_t expected; // LapTime of the first lap; -1: no pair
    };
    // "X" gives the session's best sections for "OPT" but the leader's lap for a number. Lap 0, a
    // lap past the last, text that is no number and an unknown car give no pair.
    const std::vector<Case> cases = {
        {"7", "2", 90002}, {"12", "3", 90013}, {"7", "BL", 1},     {"7", "OPT", 2},   {"X", "OPT", 4},
        {"P1", "OPT", 2},  {"7", "RL", 3},     {"P1", "1", 90011}, {"X", "1", 90011}, {"7", "0", -1},
        {"7", "4", -1},    {"7", "abc", -1},   {"7", "", -1},      {"99", "1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.car) + " lap " + c.lap);
        CompareFixture f;
        const auto laps = ChooseCompareLaps(f.model, {QLatin1String(c.car), QLatin1String(c.lap)},
                                            {QStringLiteral("7"), QStringLiteral("1")});
        if (c.expected < 0) {
            EXPECT_FALSE(laps.has_value());
        } else {
            // Stops the test here, since the next lines dereference the optional.
            ASSERT_TRUE(laps.has_value());
            EXPECT_EQ(laps->first.LapTime, c.expected);
            EXPECT_EQ(laps->second.LapTime, 90001);
        }
    }
}

TEST(CompareTwoLaps, CaptionNamesTheLapsOrSaysDocked)
{
    CompareFixture f;
    f.model.ViewSession.TimeDivisor = 10;
    f.model.ViewSession.TimeDigits = 3;
    TLapTimes lap1;
    lap1.Lap = 4;
    lap1.LapTime = 901234;
    TLapTimes lap2;
    lap2.Lap = 6;
    // With divisor 10 this is 89999.5 ms, which must round up to 90.000; 901234 gives 90.123.
    lap2.LapTime = 899995;
    const CompareLapChoice first{QStringLiteral("7"), QStringLiteral("4")};
    const CompareLapChoice second{QStringLiteral("P1"), QStringLiteral("BL")};
    // The car is printed as chosen, "P1" included, but the lap number comes from the lap record:
    // "BL" appears as 6.
    EXPECT_EQ(CompareLapsCaption(f.model, false, first, lap1, second, lap2),
              QStringLiteral("Compare 2 Laps: Car #7 Lap 4 (") + Local("90.123") +
                  QStringLiteral(") vs. Car #P1 Lap 6 (") + Local("90.000") + QStringLiteral(")"));
    EXPECT_EQ(CompareLapsCaption(f.model, true, first, lap1, second, lap2), QStringLiteral("Compare Map"));
}

} // namespace
