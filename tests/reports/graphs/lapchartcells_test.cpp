/*
 * Checks the column of cells that a lap chart shows for one lap: which cars it lists, in what
 * order, with which markers, and how far the chart runs. Each test builds a small race, changes
 * its lap orders or car records directly and then asks for the column again. The orders are
 * indexed by lap, and the cars in them start at entry 1.
 */
#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/core/lapchartcells.h"
#include "support/modelbuilder.h"

namespace {

QString G(const char* text)
{
    return QString::fromLatin1(text);
}

struct LapChartRace
{
    RaceModel model;

    LapChartRace()
    {
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 8;
        params.classes = 2;
        // Without pit stops and yellow periods the generated race should bring no markers of its
        // own, so those found come from what a test writes.
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
    }

    // Uses the found index unchecked, so the number must belong to a car of the race.
    TCompetitorInfo& Car(const QString& number) { return model.CompetitorList[FindCompetitor(model, number, false)]; }

    QStringList Texts(int32_t lap, const LapChartFilter& filter = {})
    {
        QStringList texts;
        for (const LapChartCell& cell : LapChartColumn(model, lap, filter))
            texts.append(cell.Text());
        return texts;
    }
};

TEST(LapChartCells, TheLeaderOfALapShowsItsMarkersAfterItsNumber)
{
    // The markers come in a fixed order: track status, P for the pits, then a dash. R with IN PIT
    // and a class leader two laps ahead gives RP-, so two laps still add a single dash.
    const struct
    {
        const char* trackStatus;
        const char* status;
        int classLeaderLapsAhead;
        const char* markers;
    } cases[] = {
        {"G", "T", 0, ""},  {"Y", "P", 0, "YP"}, {"R", "T", 0, "R"}, {"K", "T", 0, "K"},
        {"C", "T", 0, "K"}, {"YR", "T", 0, "Y"}, {"G", "T", 1, "-"}, {"R", "IN PIT", 2, "RP-"},
    };
    for (const auto& c : cases) {
        LapChartRace race;
        TLapInfo& entry = race.model.LapChartOrders[5][1];
        TCompetitorInfo& car = race.Car(entry.Number);
        TLapTimes& record = car.LapTimes[5];
        entry.TrackStatus = G(c.trackStatus);
        record.Status = G(c.status);
        record.ClassLeaderLap = record.Lap + c.classLeaderLapsAhead;
        const std::vector<LapChartCell> cells = LapChartColumn(race.model, 5, {});
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front().Number, car.Number) << c.trackStatus;
        EXPECT_EQ(cells.front().Text(), car.Number + G(c.markers)) << c.trackStatus << " " << c.status;
    }
}

TEST(LapChartCells, RowsFollowTheOrderOfTheLapAndItsListedCars)
{
    LapChartRace race;
    const QList<TLapInfo>& order = race.model.LapChartOrders[4];
    // Six cars plus entry 0, which is why the loop below starts at 1.
    ASSERT_EQ(order.size(), 7);
    QStringList all;
    for (qsizetype i = 1; i < order.size(); ++i)
        all.append(race.Car(order[i].Number).Number);
    QStringList bare;
    for (const LapChartCell& cell : LapChartColumn(race.model, 4, {}))
        bare.append(cell.Number);
    EXPECT_EQ(bare, all);

    // A car that is not in the race is left out; no car is made for it.
    const qsizetype carsBefore = race.model.CompetitorList.size();
    race.model.LapChartOrders[4].insert(2, TLapInfo{G("99"), G("G"), G("T"), 0, {}});
    EXPECT_EQ(race.Texts(4).size(), all.size());
    EXPECT_EQ(race.model.CompetitorList.size(), carsBefore);

    // A lap without an order, and one beyond the orders, give no cells.
    race.model.LapChartOrders[6].clear();
    EXPECT_TRUE(race.Texts(6).isEmpty());
    EXPECT_TRUE(race.Texts(50).isEmpty());
    EXPECT_TRUE(race.Texts(-1).isEmpty());

    // A car without a record of the lap keeps its row with an empty cell.
    TCompetitorInfo& last = race.Car(order.back().Number);
    // Keeps the records of laps 0 to 2, so this car has none for lap 4 although the order still
    // lists it.
    last.LapTimes.resize(3);
    const QStringList texts = race.Texts(4);
    ASSERT_EQ(texts.size(), all.size());
    EXPECT_TRUE(texts.back().isEmpty());
}

TEST(LapChartCells, ClassFiltersListTheirCarsInRowsFromOne)
{
    LapChartRace race;
    const QList<TLapInfo>& order = race.model.LapChartOrders[3];
    const QString firstClass = race.Car(order[1].Number).ClassName;
    ASSERT_FALSE(firstClass.isEmpty());
    QStringList ofFirstClass;
    QStringList classNames;
    for (qsizetype i = 1; i < order.size(); ++i) {
        const TCompetitorInfo& car = race.Car(order[i].Number);
        if (car.ClassName == firstClass)
            ofFirstClass.append(car.Number);
        if (!classNames.contains(car.ClassName))
            classNames.append(car.ClassName);
    }
    ASSERT_EQ(classNames.size(), 2);
    // Compares bare numbers, so markers cannot disturb the filter checks.
    const auto numbers = [&](const LapChartFilter& filter) {
        QStringList listed;
        for (const LapChartCell& cell : LapChartColumn(race.model, 3, filter))
            listed.append(cell.Number);
        return listed;
    };

    LapChartFilter team;
    team.ExcludeOtherClasses = true;
    team.TeamClass = firstClass;
    EXPECT_EQ(numbers(team), ofFirstClass);

    LapChartFilter checked;
    checked.CheckedClasses = QStringList{firstClass};
    EXPECT_EQ(numbers(checked), ofFirstClass);

    // "Clear Classes": no class checked lists no car.
    checked.CheckedClasses = QStringList{};
    EXPECT_TRUE(numbers(checked).isEmpty());

    // A team car without a class lists only the cars without one.
    const QString classless = order[2].Number;
    // Only this car loses its class, so with an empty team class it must be the single car left.
    race.Car(classless).ClassName.clear();
    team.TeamClass.clear();
    EXPECT_EQ(numbers(team), QStringList{race.Car(classless).Number});
}

TEST(LapChartCells, TheChartRunsToTheLapTheLeaderIsOn)
{
    LapChartRace race;
    ASSERT_GT(race.model.MainOrder.size(), 1);
    const TCompetitorInfo& leader = race.model.CompetitorList.at(race.model.MainOrder.at(1).CompetitorIndex);
    const int32_t before = race.model.CurrentSession.CurrentLap;
    // Laps counts the finished laps, so a leader with 8 is on lap 9.
    EXPECT_EQ(LapChartLastLap(race.model), leader.Laps + 1);
    // Reading it leaves the session as it was.
    EXPECT_EQ(race.model.CurrentSession.CurrentLap, before);

    // Leaves only entry 0 and thus no leader, so the result falls back to the session's current
    // lap, 7.
    race.model.MainOrder.resize(1);
    race.model.CurrentSession.CurrentLap = 7;
    EXPECT_EQ(LapChartLastLap(race.model), 7);
}

} // namespace
