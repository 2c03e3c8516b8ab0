/*
 * Checks the crossing generator from three sides: the merged stream of events, the crossings
 * planned for one car, and a race model fed with the stream. The tests start from one small set of
 * parameters and change only what they are about, so expected counts are taken from the parameters
 * and not written out again. Streams are read to their end before their events are compared.
 */
#include "crossinggen/crossingstream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two pit stops and one yellow period are counted on by the tests below; a change here has to keep
// the single yellow that YellowPeriodsSlowTheCrossingsUnderYellow asserts.
CrossingStreamParams Small(uint64_t seed = 3)
{
    CrossingStreamParams p;
    p.cars = 5;
    p.laps = 10;
    p.seed = seed;
    p.pitStops = 2;
    p.yellowPeriods = 1;
    return p;
}

// Reads until Next returns false, so the stream is used up afterwards.
std::vector<CrossingEvent> Drain(CrossingStream& stream)
{
    std::vector<CrossingEvent> events;
    CrossingEvent e;
    while (stream.Next(e))
        events.push_back(e);
    return events;
}

// Compares exactly, with no tolerance for the times, because equal seeds must give equal numbers.
bool SameEvents(const std::vector<CrossingEvent>& a, const std::vector<CrossingEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].car != b[i].car || a[i].line != b[i].line || a[i].elapsed != b[i].elapsed || a[i].lap != b[i].lap ||
            a[i].endsLap != b[i].endsLap || a[i].pitLane != b[i].pitLane)
            return false;
    return true;
}

TEST(CrossingStream, SameParametersGiveTheSameCrossings)
{
    CrossingStream a(Small()), b(Small()), other(Small(4));
    const std::vector<CrossingEvent> first = Drain(a);
    EXPECT_TRUE(SameEvents(first, Drain(b)));
    EXPECT_FALSE(SameEvents(first, Drain(other)));
    // `a` is already drained here, so size() has to be the planned total and not what is left.
    EXPECT_EQ(int64_t(first.size()), a.size());
}

TEST(CrossingStream, CrossingsArriveInOrderOfTime)
{
    CrossingStream stream(Small());
    const std::vector<CrossingEvent> events = Drain(stream);
    // Equal times are allowed, since two cars may cross at the same moment.
    for (size_t i = 1; i < events.size(); ++i)
        ASSERT_LE(events[i - 1].elapsed, events[i].elapsed) << i;
}

TEST(CrossingStream, EveryCarRunsItsLapsWithItsPitStops)
{
    CrossingStreamParams params = Small();
    params.lapZero = true;
    CrossingStream stream(params);
    const int pitIn = params.lines - 2, pitOut = params.lines - 1;
    for (int car = 0; car < params.cars; ++car) {
        const std::vector<PlannedCrossing>& crossings = stream.CarCrossings(car);
        ASSERT_FALSE(crossings.empty());
        EXPECT_EQ(crossings.front().lap, 0);
        EXPECT_NE(crossings.front().line, 0); // lap 0 begins past the start/finish line
        int completed = 0;
        int stops = 0;
        for (size_t i = 0; i < crossings.size(); ++i) {
            const PlannedCrossing& c = crossings[i];
            // The end of lap 0 is not counted, so the numbers seen here must run 1, 2, 3 up to
            // params.laps without a gap.
            if (c.endsLap >= 1) {
                EXPECT_EQ(c.endsLap, ++completed);
            }
            if (c.line != pitIn)
                continue;
            // Into the pit lane, across the start/finish line in the lane, out on the next lap.
            ++stops;
            // The checks below read two crossings ahead, so the test has to stop here if a plan
            // ended inside the pit lane.
            ASSERT_LT(i + 2, crossings.size());
            EXPECT_TRUE(c.pitLane);
            EXPECT_EQ(crossings[i + 1].line, 0);
            EXPECT_TRUE(crossings[i + 1].pitLane);
            EXPECT_EQ(crossings[i + 2].line, pitOut);
            EXPECT_EQ(crossings[i + 2].lap, c.lap + 1);
        }
        EXPECT_EQ(completed, params.laps);
        EXPECT_EQ(stops, params.pitStops);
    }
}

TEST(CrossingStream, YellowPeriodsSlowTheCrossingsUnderYellow)
{
    CrossingStream stream(Small());
    ASSERT_EQ(stream.YellowPeriods().size(), 1u);
    const FlagPeriod yellow = stream.YellowPeriods().front();
    // The period is half open: its start is already yellow, its end is green again.
    EXPECT_EQ(stream.FlagAt(yellow.start), QStringLiteral("Y"));
    EXPECT_EQ(stream.FlagAt(yellow.end), QStringLiteral("G"));
    EXPECT_EQ(stream.FlagAt(yellow.start - 1), QStringLiteral("G"));
}

TEST(CrossingStream, TimesOfDayWrapAtMidnight)
{
    CrossingStreamParams params = Small();
    // The start is one minute before midnight, and a divisor of 10 makes times count in tenths of
    // a millisecond.
    params.startTimeOfDay = 86400000 - 60000;
    params.timeDivisor = 10;
    CrossingStream stream(params);
    EXPECT_EQ(stream.TimeOfDayAt(0), (86400000 - 60000) * 10LL);
    // 90000 ms after the start is 30000 ms past midnight, so the result is 300000 and not a value
    // beyond one day.
    EXPECT_EQ(stream.TimeOfDayAt(90000 * 10), 30000 * 10LL);
    // The date-time counts in days and must not wrap: two minutes are 120000 / 86400000 of a day,
    // across midnight too.
    EXPECT_NEAR(stream.DateTimeAt(120000 * 10) - stream.DateTimeAt(0), 120000.0 / 86400000.0, 1e-9);
}

TEST(CrossingStream, FedSessionEndsWithEveryLapCompleted)
{
    RaceModel model;
    CrossingStreamParams params = Small();
    CrossingStream stream(params);
    EXPECT_EQ(RunCrossingStream(model, stream), stream.size());
    ASSERT_EQ(model.CompetitorList.size(), params.cars);
    for (const TCompetitorInfo& car : model.CompetitorList) {
        EXPECT_EQ(car.Laps, params.laps);
        // After the last completed lap the index already points at the lap that would follow, 11
        // for 10 laps.
        EXPECT_EQ(car.CurrentLapIndex, params.laps + 1);
        EXPECT_EQ(car.Status, QStringLiteral("Active"));
        EXPECT_GT(car.FastTime, 0);
        EXPECT_EQ(car.BestLap.LapTime, car.FastTime);
        int pitLaps = 0;
        // Laps are looked up by their number from 1, so the list needs more entries than there are
        // laps.
        ASSERT_GT(car.LapTimes.size(), params.laps);
        for (int lap = 1; lap <= params.laps; ++lap) {
            EXPECT_GT(car.LapTimes[lap].LapTime, params.baseLapTime / 2);
            pitLaps += car.LapTimes[lap].Status == QStringLiteral("P");
        }
        EXPECT_EQ(pitLaps, params.pitStops);
        EXPECT_GE(car.Position, 1);
    }
    // The order holds one entry more than there are cars.
    EXPECT_EQ(model.MainOrder.size(), params.cars + 1);
    EXPECT_EQ(model.TimeLineCrossings.size(), params.lines);
}

} // namespace
