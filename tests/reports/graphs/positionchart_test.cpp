/*
 * Tests the parts of a position chart that need no window: reading a car's positions by lap from a
 * session database, splitting an "Add Car" answer into car numbers, and laying series out as
 * tab-separated clipboard text. PositionLog opens the database for the first of these, and its
 * rows must be added before the read.
 */
#include <gtest/gtest.h>

#include "reports/graphs/core/positionchart.h"
#include "reports/graphs/positionlogrows.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

namespace position_chart_test {

QString P(const char* text)
{
    return QString::fromUtf8(text);
}

// A session database with lap-log rows of the test's own.
struct PositionLog
{
    TestDatabaseModel base;
    // Must stay below base: members are initialized in declaration order, and this initializer
    // calls a method of base.
    bool open = base.OpenModelDatabase(P("positions.abs"));

    void Add(const QString& number, int lap, int rank, int classRank)
    {
        AddPositionLogRow(base, number, lap, rank, classRank);
    }
};

TEST(PositionChart, ReadsOverallOrClassPositionsByLapWithoutRankZero)
{
    PositionLog log;
    ASSERT_TRUE(log.open);
    // Lap 2 goes in before lap 1, so the expected {1, 4}, {2, 3} shows an order by lap and not by
    // insertion.
    log.Add(P("5"), 2, 3, 1);
    log.Add(P("5"), 1, 4, 2);
    log.Add(P("5"), 3, 0, 0); // a lap logged without a position
    log.Add(P("12"), 1, 1, 1);
    const std::vector<PositionPoint> overall = ReadCarPositions(log.base.db, P("5"), PositionKind::Overall);
    EXPECT_EQ(overall, (std::vector<PositionPoint>{{1, 4}, {2, 3}}));
    // The spaces around the 5 do not keep the car from being found.
    const std::vector<PositionPoint> inClass = ReadCarPositions(log.base.db, P(" 5 "), PositionKind::Class);
    EXPECT_EQ(inClass, (std::vector<PositionPoint>{{1, 2}, {2, 1}}));
    // Quotes are part of the number, not of the statement.
    EXPECT_TRUE(ReadCarPositions(log.base.db, P("5\" OR \"1\"=\"1"), PositionKind::Overall).empty());
    EXPECT_TRUE(ReadCarPositions(log.base.db, P("99"), PositionKind::Overall).empty());
    EXPECT_GT(log.base.db.SessionLogCarIndexGeneration, 0u);
}

TEST(PositionChart, AddCarAnswersListEveryNumber)
{
    const struct
    {
        const char* answer;
        QStringList numbers;
    } cases[] = {
        {"5 12", {P("5"), P("12")}}, {"5, 12", {P("5"), P("12")}}, {" 5,,12 ,", {P("5"), P("12")}}, {"", {}},
        {"P1", {P("P1")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionChartCarNumbers(P(c.answer)), c.numbers) << c.answer;
}

TEST(PositionChart, ClipboardRowsHoldTheValueAtTheirLap)
{
    std::vector<PositionSeries> series(2);
    series[0].Points = {{1, 3}, {2, 2}, {3, 1}};
    // This series starts at lap 2, so its cell in row 1 is a single space.
    series[1].Points = {{2, 5}, {3, 4}};
    series[0].Title = P("Car_5");
    series[1].Title = P("Car_12");
    const QString text = PositionChartClipboardText(series, 3);
    EXPECT_EQ(text, P("#\t\"Car_5\"\t\"Car_12\"\t\r\n"
                      "1\t3.000\t \t\r\n"
                      "2\t2.000\t5.000\t\r\n"
                      "3\t1.000\t4.000\t\r\n"));
    // Without series the heading stands alone, although 3 laps are asked for.
    EXPECT_EQ(PositionChartClipboardText({}, 3), P("#\t\r\n"));
}

} // namespace position_chart_test
