/*
 * Keeps the field's largest LapsLed by comparing each change with the stored maximum, and walks
 * the whole field only when a value that had reached that maximum drops.
 */
#include "model/lapsled.h"

#include "shared/rounding.h"

#include <algorithm>

namespace {

int32_t LargestLapsLed(const ArrayOfCompetitors& cars)
{
    // Starting from 0 gives an empty field a most of 0.
    int64_t most = 0;
    for (const TCompetitorInfo& car : cars)
        most = std::max(most, car.LapsLed);
    return ClampToInt32(most);
}

} // namespace

void SetLapsLed(RaceModel& model, TCompetitorInfo& car, int64_t lapsLed)
{
    const int64_t before = car.LapsLed;
    car.LapsLed = lapsLed;
    NoteLapsLedChange(model, car, before);
}

// With counts 12 and 9 and a stored most of 12, 9 to 13 just raises it to 13, while 12 to 10
// forces the recount, giving 10.
void NoteLapsLedChange(RaceModel& model, const TCompetitorInfo& car, int64_t before)
{
    const int64_t now = car.LapsLed;
    if (now == before)
        return;
    if (now > model.MostLapsLed)
        model.MostLapsLed = ClampToInt32(now);
    else if (before >= model.MostLapsLed)
        RecountMostLapsLed(model); // the car that led most lost laps led: another may lead most now
}

void RecountMostLapsLed(RaceModel& model)
{
    model.MostLapsLed = LargestLapsLed(model.CompetitorList);
}

int32_t ViewedMostLapsLed(const RaceModel& model)
{
    if (model.viewSource() != ViewSource::Replay)
        return model.MostLapsLed;
    return LargestLapsLed(model.ViewCompetitors());
}
