#include <gtest/gtest.h>

#include "model/leadingfields.h"

#include <functional>
#include <vector>

namespace {

// One change of a car's record, whether a comparison of every leading field sees it and whether
// one over the span from the active number to the car's timing line does.
struct SpanCase
{
    const char* name;
    std::function<void(TCompetitorInfo&)> change;
    bool leading;
    bool inSpan;
};

} // namespace

// A car whose compared fields are unchanged is not reported, whatever changed elsewhere; a change
// in the span is, at either end of it and in its middle; a dropped copy always is.
TEST(LeadingFields, ChangedCarsAreThoseWhoseComparedFieldsChanged)
{
    const SpanCase cases[] = {
        {"nothing", [](TCompetitorInfo&) {}, false, false},
        {"the number", [](TCompetitorInfo& car) { car.Number = QStringLiteral("99"); }, true, false},
        {"the active number cleared", [](TCompetitorInfo& car) { car.ActiveNumber.clear(); }, true, true},
        {"the class", [](TCompetitorInfo& car) { car.ClassIndex = 3; }, true, true},
        {"the time of day", [](TCompetitorInfo& car) { car.TimeOfDay += 1; }, true, true},
        {"the timing line", [](TCompetitorInfo& car) { car.Telemetry.CurrentTimeLine += 1; }, true, true},
        {"the line index", [](TCompetitorInfo& car) { car.Telemetry.LineIndex += 1; }, true, false},
        {"the last line's name", [](TCompetitorInfo& car) { car.Telemetry.LastLine = QStringLiteral("S2"); }, true,
         false},
        {"a field past the leading ones", [](TCompetitorInfo& car) { car.GapOnTrack += 5; }, false, false},
    };
    const TCompetitorInfo model;
    const LeadingSpan span = LeadingFieldsCopy::Span(model, model.ActiveNumber, model.Telemetry.CurrentTimeLine);
    const LeadingSpan whole = LeadingFieldsCopy::Whole();
    ASSERT_LT(whole.begin, span.begin);
    ASSERT_LT(span.end, whole.end);

    for (const SpanCase& c : cases) {
        // Three cars: the changed one between two that stay, so that the index reported is checked.
        std::vector<TCompetitorInfo> cars(3);
        for (int i = 0; i < 3; ++i) {
            cars[size_t(i)].Number = QString::number(i + 1);
            cars[size_t(i)].ActiveNumber = cars[size_t(i)].Number;
            cars[size_t(i)].Telemetry.LastLine = QStringLiteral("S1");
        }
        std::vector<LeadingFieldsCopy> copies(3);
        for (int i = 0; i < 3; ++i)
            copies[size_t(i)].Copy(cars[size_t(i)]);
        c.change(cars[1]);

        std::vector<int32_t> changed;
        FindChangedCars(cars.data(), 3, copies.data(), changed);
        EXPECT_EQ(changed, c.leading ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.name;
        FindChangedCars(cars.data(), 3, copies.data(), changed, span);
        EXPECT_EQ(changed, c.inSpan ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.name;

        copies[2].Drop();
        FindChangedCars(cars.data(), 3, copies.data(), changed, span);
        EXPECT_EQ(changed, c.inSpan ? (std::vector<int32_t>{1, 2}) : std::vector<int32_t>{2}) << c.name;
    }
}

// A copy that was never taken reports its car, even a blank record (empty texts, every number 0),
// over the whole leading fields and over a span.
TEST(LeadingFields, CopyNeverTakenReportsEvenABlankCar)
{
    const std::vector<TCompetitorInfo> cars(3);
    const std::vector<LeadingFieldsCopy> copies(3);
    const TCompetitorInfo& model = cars.front();
    std::vector<int32_t> changed;
    FindChangedCars(cars.data(), 3, copies.data(), changed);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2}));
    FindChangedCars(cars.data(), 3, copies.data(), changed,
                    LeadingFieldsCopy::Span(model, model.ActiveNumber, model.Telemetry.CurrentTimeLine));
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2}));
}

// Among many cars, every changed one is reported in list order, wherever it stands: alone, with
// its neighbours, at either end of the list and among the last few cars.
TEST(LeadingFields, ChangedCarsAreFoundWhereverTheyStand)
{
    const std::vector<int32_t> cases[] = {
        {},         {0},       {1},    {2},    {3},          {4},
        {10},       {0, 3},    {1, 2}, {3, 4}, {5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
        {8, 9, 10}, {2, 7, 9},
    };
    constexpr int count = 11;
    for (const std::vector<int32_t>& expected : cases) {
        std::vector<TCompetitorInfo> cars(count);
        std::vector<LeadingFieldsCopy> copies(count);
        for (int i = 0; i < count; ++i) {
            cars[size_t(i)].Number = QString::number(i + 1);
            cars[size_t(i)].ActiveNumber = cars[size_t(i)].Number;
            copies[size_t(i)].Copy(cars[size_t(i)]);
        }
        for (const int32_t index : expected)
            cars[size_t(index)].Telemetry.LineElapsed += 1;
        std::vector<int32_t> changed;
        FindChangedCars(cars.data(), count, copies.data(), changed);
        EXPECT_EQ(changed, expected);
        for (int i = 0; i < count; ++i)
            copies[size_t(i)].Copy(cars[size_t(i)]);
        FindChangedCars(cars.data(), count, copies.data(), changed);
        EXPECT_EQ(changed, std::vector<int32_t>{});
    }
}

namespace {

// One look of an ordering at the three cars of LeadingFieldsWatch's test, after a change.
struct WatchStep
{
    const char* name;
    std::function<void(std::vector<TCompetitorInfo>&)> change;
    LeadingFieldsReader reader;
    bool afterTrackOrder; // FindChangedAfter the track order's look, naming the car `written`
    int written;          // the car written (-1: none)
    std::vector<int32_t> expected;
    int wroteAfter = -1; // the car the reader then writes (Wrote), -1: none
};

} // namespace

// The copies are shared: a car one ordering found changed, or wrote, is reported to the other at
// its next look, also when that look compares only the car named as written since.
TEST(LeadingFields, WatchPassesChangesOnToTheOtherOrdering)
{
    constexpr auto track = LeadingFieldsReader::TrackOrder;
    constexpr auto projected = LeadingFieldsReader::ProjectedOrder;
    const auto nothing = [](std::vector<TCompetitorInfo>&) {};
    const WatchStep steps[] = {
        {"first look: every car", nothing, track, false, -1, {0, 1, 2}},
        {"the other's first look too", nothing, projected, false, -1, {0, 1, 2}},
        {"nothing changed", nothing, track, false, -1, {}},
        {"a car changed", [](auto& cars) { cars[1].Laps += 1; }, track, false, -1, {1}, 2},
        {"passed on with the track order's write, none compared", nothing, projected, true, -1, {1, 2}},
        {"the track order's own write is not its change", nothing, track, false, -1, {}},
        {"the car written after the track order's look",
         [](auto& cars) { cars[0].ProjectedBestTime = 7; },
         projected,
         true,
         0,
         {0}},
        {"and passed on to the track order", nothing, track, false, -1, {0}},
        {"the named car unchanged", nothing, projected, true, 2, {}},
        {"the last look not the track order's: every car compared",
         [](auto& cars) { cars[2].TimeOfDay = 5; },
         projected,
         true,
         0,
         {2}},
    };
    std::vector<TCompetitorInfo> cars(3);
    for (int i = 0; i < 3; ++i) {
        cars[size_t(i)].Number = QString::number(i + 1);
        cars[size_t(i)].ActiveNumber = cars[size_t(i)].Number;
    }
    LeadingFieldsWatch watch;
    std::vector<int32_t> changed;
    for (const WatchStep& step : steps) {
        step.change(cars);
        if (step.afterTrackOrder)
            watch.FindChangedAfter(step.reader, track, cars.data(), 3,
                                   step.written < 0 ? nullptr : &cars[size_t(step.written)], changed);
        else
            watch.FindChanged(step.reader, cars.data(), 3, changed);
        EXPECT_EQ(changed, step.expected) << step.name;
        if (step.wroteAfter >= 0) {
            cars[size_t(step.wroteAfter)].TrackPosition += 1;
            watch.Wrote(step.reader, cars.data(), step.wroteAfter);
        }
    }

    // A forgotten reader, and another number of cars, get every car.
    watch.Forget(projected);
    watch.FindChanged(projected, cars.data(), 3, changed);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2}));
    watch.FindChanged(track, cars.data(), 2, changed);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1}));
    watch.FindChangedAfter(projected, track, cars.data(), 3, nullptr, changed);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2}));
}

namespace {

// One step of a run of messages: what is done to the watch and the cars, then the cars the track
// order's look finds changed.
struct RunStep
{
    const char* name;
    std::function<void(LeadingFieldsWatch&, std::vector<TCompetitorInfo>&)> act;
    std::vector<int32_t> expected;
};

} // namespace

// Within a run of messages a look compares only the cars the messages named since the last look,
// and those of the message still being decoded; a message that may write any car, one that
// failed, the start of a run and a closed run make it compare every car.
TEST(LeadingFields, WatchComparesOnlyTheNamedCarsWithinARun)
{
    using Cars = std::vector<TCompetitorInfo>;
    const auto message = [](bool namedCarsOnly, std::vector<int> named, std::vector<int> written, bool failed = false) {
        return [=](LeadingFieldsWatch& watch, Cars& cars) {
            watch.BeginMessage(namedCarsOnly);
            for (const int car : named)
                watch.Named(cars[size_t(car)]);
            for (const int car : written)
                cars[size_t(car)].Laps += 1;
            watch.EndMessage(failed);
        };
    };
    const RunStep steps[] = {
        {"a run opened", [](LeadingFieldsWatch& watch, Cars&) { watch.OpenRun(); }, {}},
        {"a car named and written", message(true, {2}, {2}), {2}},
        {"cars named, one written", message(true, {3, 1}, {1}), {1}},
        {"named, nothing written", message(true, {0}, {}), {}},
        {"a message that names none (a heartbeat)", message(true, {}, {}), {}},
        {"the same car named by two messages",
         [&](LeadingFieldsWatch& watch, Cars& cars) {
             message(true, {1}, {1})(watch, cars);
             message(true, {1}, {})(watch, cars);
         },
         {1}},
        {"a message that may write any car", message(false, {}, {3}), {3}},
        {"a failed message", message(true, {}, {0}, true), {0}},
        {"a look while the message is decoded",
         [](LeadingFieldsWatch& watch, Cars& cars) {
             watch.BeginMessage(true);
             watch.Named(cars[2]);
             cars[2].Laps += 1;
         },
         {2}},
        {"the message writes its car after the look",
         [](LeadingFieldsWatch& watch, Cars& cars) {
             cars[2].Laps += 1;
             watch.EndMessage(false);
         },
         {2}},
        {"a run closed",
         [](LeadingFieldsWatch& watch, Cars& cars) {
             watch.CloseRun();
             cars[0].Laps += 1;
         },
         {0}},
        {"a run opened after a write",
         [](LeadingFieldsWatch& watch, Cars& cars) {
             cars[3].Laps += 1;
             watch.OpenRun();
         },
         {3}},
        {"more cars named than are compared alone",
         [](LeadingFieldsWatch& watch, Cars& cars) {
             watch.BeginMessage(true);
             for (size_t i = 0; i < cars.size(); ++i)
                 watch.Named(cars[i]);
             cars[4].Laps += 1;
             cars[11].Laps += 1;
             watch.EndMessage(false);
         },
         {4, 11}},
    };
    Cars cars(12);
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].Number = QString::number(i + 1);
        cars[i].ActiveNumber = cars[i].Number;
    }
    LeadingFieldsWatch watch;
    std::vector<int32_t> changed;
    watch.FindChanged(LeadingFieldsReader::TrackOrder, cars.data(), qsizetype(cars.size()), changed);
    watch.FindChanged(LeadingFieldsReader::ProjectedOrder, cars.data(), qsizetype(cars.size()), changed);
    for (const RunStep& step : steps) {
        step.act(watch, cars);
        watch.FindChanged(LeadingFieldsReader::TrackOrder, cars.data(), qsizetype(cars.size()), changed);
        EXPECT_EQ(changed, step.expected) << step.name;
    }

    // What the track order found is passed on to the other ordering, whose look compares no car.
    watch.FindChanged(LeadingFieldsReader::ProjectedOrder, cars.data(), qsizetype(cars.size()), changed);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2, 3, 4, 11}));
}
