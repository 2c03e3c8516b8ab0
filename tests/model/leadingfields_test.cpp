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
