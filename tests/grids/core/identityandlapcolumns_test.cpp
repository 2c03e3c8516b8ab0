/*
 * Checks the texts of the identity, points, lap time and team car columns of the results grid. The
 * fixture fills a small race by hand, and its tests ask RenderResultCell for single cells by
 * title, mostly for car "7", then change an option or the team car and ask again. The last test
 * does without the fixture: it sends a generated race through ResultRowBuilder into a ResultsGrid
 * and looks for reported captions rather than the text of each cell. The expected texts follow
 * from the numbers in SetUp, so a change there has to be carried into the tables.
 */
#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "gridtimeunits.h"
#include "model/lapsled.h"
#include "model/trackorder.h"
#include "support/modelbuilder.h"

namespace {

// A race of three cars on a 2.5-mile track, live view pointed: the team car "1" (index 0) leads,
// car "7" (index 1) runs 10 s behind it on track and came up from 5th to 2nd at its last crossing,
// car "9" (index 2) runs third.
class ResultColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGridTestRace(model);
        TSessionInfo& session = model.CurrentSession;
        // The session clock runs in seconds, while the car times are in time units. At 620 s car
        // "7" is 25 s past its crossing at 595 s and within the 90 s length of its last lap, so
        // its position change still shows as marked.
        session.ElapsedSeconds = 620;
        session.StartTimeOfDay = 13 * 3600 * S;
        model.PointsByPosition = {30, 25, 20};
        model.LapLedPoints = 1;
        model.MostLedPoints = 2;

        AddCar("1", 1, 10, 600 * S, 62 * S);
        AddCar("7", 2, 9, 595 * S, 90 * S);
        AddCar("9", 3, 9, 615 * S, 91 * S);
        // Taken only after the last AddCar, because a later append could move the list's elements
        // and leave this reference dangling.
        TCompetitorInfo& car = model.CompetitorList[1];
        car.PreviousPosition = 5;
        car.BestPosition = 2;
        car.StartPosition = 6;
        car.ClassPosition = 1;
        car.ClassName = QStringLiteral("GTD");
        car.OverallRank = 4;
        car.FirstName = QStringLiteral("John");
        car.LastName = QStringLiteral("Smith");
        car.DriverName = QStringLiteral("John Smith (USA)");
        car.Tire = QStringLiteral("S");
        car.PushToPass = 45;
        car.PushToPassActive = true;
        car.PushToPassSeconds = 12;
        car.Chassis = QStringLiteral("Oreca 07");
        car.Aero = QStringLiteral("Low");
        car.TireSupplier = QStringLiteral("Michelin");
        car.Points = 10;
        car.EntrantPoints = 11;
        car.EnginePoints = 12;
        car.ChassisPoints = 13;
        car.Selected = true;
        car.FastLap = 4;
        car.FastTime = 88500;
        car.OverallBestTime = 88500;
        car.PracticeTime = 89 * S;
        car.FastLapSpeed = 101.6949;
        car.LastLapSpeed = 100.0;
        car.BestSections.LapTime = 88 * S;
        car.BestRollingLap.LapTime = 50 * S;
        // Ten records give the indexes 0 to 9, so lap 9, the last lap of this car, has its record.
        // The other two cars get none.
        car.LapTimes.resize(10);
        car.LapTimes[4].MinimumGap = 800;
        car.LapTimes[4].MinimumGapCar = QStringLiteral("9");
        car.LapTimes[9].MinimumGap = 1250;
        car.LapTimes[9].MinimumGapCar = QStringLiteral("1");
        SetLapsLed(model, model.CompetitorList[0], 7);
        SetLapsLed(model, car, 3);

        model.TeamCarIndex = 0;
        // One blank entry takes index 0, so the cars land at 1 to 3, the same numbers as their
        // TrackPosition.
        model.LeaderTrackOrder = TArrayOfScoreboard(1);
        for (int32_t i = 0; i < 3; ++i) {
            model.CompetitorList[i].TrackPosition = i + 1;
            model.CompetitorList[i].GapOnTrack = i == 0 ? 0 : 10 * S;
            model.LeaderTrackOrder.append(TScoreboard{i, 0});
        }
        PointViews(model);
    }

    void AddCar(const char* number, int32_t position, int32_t laps, int64_t elapsed, int64_t lastLap)
    {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.ActiveNumber = car.Number;
        car.Status = QStringLiteral("Active");
        car.Position = position;
        car.Laps = laps;
        car.ElapsedTime = elapsed;
        car.LastLapTime = lastLap;
        model.CompetitorList.append(car);
    }

    // Titles are read as UTF-8 because some hold the ± sign. Without an index the cell is that of
    // car "7".
    QString Cell(const char* title, int competitor = 1) const
    {
        return RenderResultCell(model, competitor, QString::fromUtf8(title), options);
    }

    RaceModel model;
    ResultRenderOptions options;
};

struct Expected
{
    const char* title;
    const char* text;
};

} // namespace

TEST_F(ResultColumnsTest, IdentityPositionAndPointsColumns)
{
    // PTS is 10 points of the car's own, 25 for second place and 1 for having led, 36 in all. The
    // bonus for most laps led stays with car "1", which led 7 laps against 3.
    const Expected cases[] = {
        {"CK", "X"},         {"P", "*2"},
        {"PR", "*5"},        {"BP", "*2"},
        {"Nr", "7"},         {"Name", "J Smith"},
        {"PIC", "1"},        {"CLASS", "GTD"},
        {"OR", "4"},         {"St", "6"},
        {"Led", "3"},        {"Status", "Active"},
        {"Tire", "S"},       {"P2P", "*12/45"},
        {"MNT", ""},         {"Chassis", "Oreca 07"},
        {"Aero", "Low"},     {"TireSupplier", "Michelin"},
        {"PTS", "36"},       {"EntrantPTS", "11"},
        {"EnginePTS", "12"}, {"ChassisPTS", "13"},
    };
    for (const Expected& c : cases)
        EXPECT_EQ(Cell(c.title), QString::fromUtf8(c.text)) << c.title;
    EXPECT_EQ(Cell("PTS", 0), "33"); // P1 30, a lap led 1, most laps led 2

    options.FullName = true;
    EXPECT_EQ(Cell("Name"), "John Smith (USA)");
}

TEST_F(ResultColumnsTest, LapTimeSpeedAndTowColumns)
{
    // ± FLT is the last lap less the fastest, 90.000 - 88.500, and ± PT the last lap less the
    // practice time, 90 - 89. TOD adds the crossing at 595 s, or 9:55, to the start at 13:00.
    const Expected cases[] = {
        {"FL", "4"},
        {"Laps", "9"},
        {"FastTime", "88.500"},
        {"LapTime", "90.000"},
        {"LastTime", "90.000"},
        {"± FLT", "1.500"},
        {"BestTime", "88.500"},
        {"PTime", "89.000"},
        {"± PT", "1.000"},
        {"Optimal", "88.000"},
        {"BRollLap", "50.000"},
        {"BestSpeed", "101.695"},
        {"LastSpeed", "100.000"},
        {"TOD", "13:09:55.000"},
        {"ElapsedTime", "9:55.000"},
        {"Tow FL", "0.800"},
        {"Tow LL", "1.250"},
    };
    for (const Expected& c : cases)
        EXPECT_EQ(Cell(c.title), QString::fromUtf8(c.text)) << c.title;

    options.ShowAsSpeed = true;
    options.IncludeTowCar = true;
    // 2.5 miles in 50 s make 2.5 * 3600 / 50 = 180 miles per hour.
    EXPECT_EQ(Cell("BRollLap"), "180.000");
    EXPECT_EQ(Cell("Tow FL"), "0.800 [9]");
    EXPECT_EQ(Cell("Tow LL"), "1.250 [1]");
    // Car "9" has run 9 laps but holds no lap records, so there is no gap to look up.
    EXPECT_EQ(Cell("Tow LL", 2), "N/A");
}

TEST_F(ResultColumnsTest, TeamCarColumns)
{
    EXPECT_EQ(Cell("Gap2Us", 0), "0.000");
    EXPECT_EQ(Cell("Gap2Us"), "57.000"); // a lap down: 595 - (600 - 62)
    EXPECT_EQ(Cell("BehindUs"), "10.000");
    // The two columns share out the team car's last lap of 62 s: 10 s behind it leaves 62 - 10 =
    // 52 s the other way round.
    EXPECT_EQ(Cell("AheadUs"), "52.000");
    EXPECT_EQ(Cell("TrackGap2Us", 0), "-");
    options.LiveGapOnTrack = true;
    EXPECT_EQ(Cell("TrackGap2Us"), "10.000");
    // Each GapOnTrack counts to the car just ahead, so the third car is 10 + 10 s behind the team
    // car.
    EXPECT_EQ(Cell("TrackGap2Us", 2), "20.000");

    // An index of -1 means that no team car is chosen. The cells then go blank, unlike the "-"
    // that the team car gets in its own row.
    model.TeamCarIndex = -1;
    for (const char* title : {"Gap2Us", "TrackGap2Us", "BehindUs", "AheadUs"})
        EXPECT_EQ(Cell(title), "") << title;
}

TEST(ResultColumns, EveryCarOfAGeneratedRaceGetsItsCellsWithoutError)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 12;
    params.laps = 15;
    BuildRaceModel(model, params);
    model.TeamCarIndex = 3;
    PointViews(model);
    ComputeTrackOrder(model, false);

    ResultsGrid grid;
    grid.SetTitles({"CK",         "P",           "PR",     "BP",           "Nr",       "Name",        "PIC",
                    "CLASS",      "OR",          "St",     "Led",          "Status",   "Tire",        "P2P",
                    "MNT",        "Chassis",     "Aero",   "TireSupplier", "PTS",      "EntrantPTS",  "EnginePTS",
                    "ChassisPTS", "FL",          "Laps",   "FastTime",     "LapTime",  "LastTime",    "± FLT",
                    "BestTime",   "PTime",       "± PT",   "Optimal",      "BRollLap", "BestSpeed",   "LastSpeed",
                    "TOD",        "ElapsedTime", "Tow FL", "Tow LL",       "Gap2Us",   "TrackGap2Us", "BehindUs",
                    "AheadUs"});
    ResultRowBuilder builder;
    QStringList captions;
    // Captions set while rows are built are gathered here, and the test passes only if there are
    // none.
    builder.setCaption = [&](const QString& text) { captions.append(text); };
    ResultRenderOptions options;
    // Both passes write to the same grid, so the cells read at the end come from the second one,
    // with every switch on.
    for (const bool on : {false, true}) {
        options.ShowAsSpeed = options.FullName = options.LiveGapOnTrack = options.IncludeTowCar = on;
        model.ShowMinutes = on;
        for (int car = 0; car < model.CompetitorList.size(); ++car)
            EXPECT_GT(builder.BuildRow(grid, model, car, 0, false, options), 0) << car;
    }
    EXPECT_TRUE(captions.isEmpty()) << captions.join(QLatin1Char('\n')).toStdString();
    const int gapColumn = grid.FindTitle(QStringLiteral("Gap2Us"));
    // The row of a car in the grid is its position, not its index in the competitor list.
    const int teamRow = model.CompetitorList[3].Position;
    EXPECT_EQ(grid.Cell(gapColumn, teamRow), "0.000");
    EXPECT_EQ(grid.Cell(grid.FindTitle(QStringLiteral("BehindUs")), teamRow), "-");
}
