#include <gtest/gtest.h>

#include "model/lapsbytime.h"
#include "sessiondb/veskdynamic.h"

#include <QBuffer>

#include <random>
#include <vector>

namespace {

TLapTimes Lap(int32_t number, int64_t time)
{
    TLapTimes lap;
    lap.Lap = number;
    lap.LapTime = time;
    lap.Status = QStringLiteral("T");
    return lap;
}

// The lap numbers of the car's order, fastest first.
std::vector<int32_t> Order(const TCompetitorInfo& car)
{
    std::vector<int32_t> laps;
    for (qsizetype place = 0; place < car.LapsByTime.size(); ++place)
        laps.push_back(LapByTime(car, place).Lap);
    return laps;
}

TCompetitorInfo CarWithLaps(std::initializer_list<int64_t> times)
{
    TCompetitorInfo car;
    int32_t number = 0;
    for (int64_t time : times)
        car.LapTimes.append(Lap(number++, time));
    return car;
}

} // namespace

TEST(LapsByTime, LapsTakenInOneByOneOrderLikeAFreshSort)
{
    // Lap 0 and lap 4 have no time; laps 2 and 5 take the same time.
    const std::initializer_list<int64_t> times = {0, 91000, 90500, 92000, 0, 90500, 89900};
    TCompetitorInfo growing;
    for (int64_t time : times) {
        growing.LapTimes.append(Lap(int32_t(growing.LapTimes.size()), time));
        UpdateLapsByTime(growing, {});
    }
    TCompetitorInfo fresh = CarWithLaps(times);
    RebuildLapsByTime(fresh);

    const std::vector<int32_t> expected{6, 2, 5, 1, 3, 0, 4}; // untimed last, equal times by lap number
    EXPECT_EQ(Order(growing), expected);
    EXPECT_EQ(Order(fresh), expected);
    EXPECT_EQ(growing.LapsByTime, fresh.LapsByTime);
}

TEST(LapsByTime, ALapThatGetsItsTimeLaterMovesToItsPlace)
{
    // Lap 3 was opened by a crossing (no time yet) and is then completed.
    TCompetitorInfo car = CarWithLaps({0, 91000, 90000, 0});
    RebuildLapsByTime(car);
    car.LapTimes[3].LapTime = 89000;
    car.LapTimes.append(Lap(4, 0)); // the next lap, opened meanwhile
    UpdateLapsByTime(car, {3});
    EXPECT_EQ(Order(car), (std::vector<int32_t>{3, 2, 1, 0, 4}));
}

TEST(LapsByTime, TimesChangedElsewhereAreOrderedAfresh)
{
    TCompetitorInfo car = CarWithLaps({0, 91000, 90000, 92000});
    RebuildLapsByTime(car);
    car.LapTimes[3].LapTime = 80000; // not named as changed
    car.LapTimes.append(Lap(4, 95000));
    UpdateLapsByTime(car, {});
    EXPECT_EQ(Order(car), (std::vector<int32_t>{3, 2, 1, 4, 0}));
}

TEST(LapsByTime, LapsGoneFromTheListLeaveTheOrder)
{
    TCompetitorInfo car = CarWithLaps({0, 91000, 90000, 89000});
    RebuildLapsByTime(car);
    car.LapTimes.resize(2);
    UpdateLapsByTime(car, {});
    EXPECT_EQ(Order(car), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(LapByTime(car, 2), TLapTimes{}); // beyond the order: an empty record
}

TEST(LapsByTime, ALongSessionsOrderKeptLapByLapLikeAFreshSort)
{
    // Hundreds of laps, times with ties and untimed laps, one to five laps named as changed at a
    // time (anywhere in the order, also laps named twice or not in the list), and laps added and
    // cut off: the kept order is always the fresh one.
    std::mt19937 random(65);
    const auto time = [&random]() -> int64_t {
        const int64_t t = 89000 + int64_t(random() % 40) * 100;
        return random() % 15 == 0 ? 0 : t;
    };
    TCompetitorInfo car;
    for (int lap = 0; lap < 300; ++lap)
        car.LapTimes.append(Lap(lap, time()));
    RebuildLapsByTime(car);
    for (int round = 0; round < 400; ++round) {
        const auto count = int32_t(car.LapTimes.size());
        const auto any = [&] { return int32_t(random() % count); };
        const int32_t a = any(), b = any(), c = any(), d = any(), e = any();
        const int named = 1 + round % 5; // how many of a .. e are named and so may change
        const int32_t laps[] = {a, b, c, d, e};
        for (int k = 0; k < named; ++k)
            car.LapTimes[laps[k]].LapTime = time();
        if (round % 50 == 49)
            car.LapTimes.resize(count - 20);
        for (int added = int(random() % 3); added > 0; --added)
            car.LapTimes.append(Lap(int32_t(car.LapTimes.size()), time()));
        switch (named) {
        case 1: UpdateLapsByTime(car, {a}); break;
        case 2: UpdateLapsByTime(car, {a, b}); break;
        case 3: UpdateLapsByTime(car, {a, b, c, a, count + 7}); break;
        case 4: UpdateLapsByTime(car, {a, b, c, d}); break;
        default: UpdateLapsByTime(car, {a, b, c, d, e}); break;
        }
        TCompetitorInfo fresh = car;
        RebuildLapsByTime(fresh);
        ASSERT_EQ(car.LapsByTime, fresh.LapsByTime) << "round " << round;
    }
}

TEST(LapsByTime, FirstPlaceFromATime)
{
    TCompetitorInfo car = CarWithLaps({0, 91000, 90000, 92000});
    RebuildLapsByTime(car); // 2, 1, 3, 0
    EXPECT_EQ(FirstPlaceFromTime(car, 0), 0);
    EXPECT_EQ(FirstPlaceFromTime(car, 90000), 0);
    EXPECT_EQ(FirstPlaceFromTime(car, 90001), 1);
    EXPECT_EQ(FirstPlaceFromTime(car, 92001), 3); // only the untimed lap is slower
    EXPECT_EQ(FirstPlaceFromTime(car, 4000000), 4);
}

TEST(LapsByTime, SessionFileHoldsTheOrderedLapsAndReadingRebuildsTheOrder)
{
    TCompetitorInfo car = CarWithLaps({0, 91000, 90000, 92000});
    car.Number = QStringLiteral("7");
    RebuildLapsByTime(car);
    TCompetitorInfo noOrder = car;
    noOrder.LapsByTime.clear();

    // The order is written as the lap records it presents.
    const TLapTimesArray laps = car.LapTimes;
    EXPECT_EQ(TVeskDynamic::GetSize(car) - TVeskDynamic::GetSize(noOrder),
              TVeskDynamic::GetSize(laps) - TVeskDynamic::GetSize(TLapTimesArray{}));

    for (const TCompetitorInfo& written : {car, noOrder}) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        TVeskDynamic::WriteTo(buffer, written, 1);
        buffer.seek(0);
        TCompetitorInfo read;
        read.LapsByTime = {5, 6}; // replaced by what the file holds
        ASSERT_TRUE(TVeskDynamic::ReadFrom(buffer, read, 1));
        EXPECT_EQ(Order(read), Order(written));
        EXPECT_TRUE(TVeskDynamic::Compare(written, read));
    }
}
