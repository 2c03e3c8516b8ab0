#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"

#include <array>
#include <optional>

namespace {

// The car with the number, or null; no car is created.
TCompetitorInfo* KnownCar(RaceModel& model, std::string_view number)
{
    const int index = FindCompetitor(model, FeedText(CheckCarNumber(number)), false);
    if (index < 0 || index >= model.CompetitorList.size())
        return nullptr;
    model.Changes.markCar(index, CarChangeStanding);
    return &model.CompetitorList[index];
}

} // namespace

// $Y: a car's intermediate rank. Fields: 4 car number, 5 the rank, 6 to 8 three numbers that must
// be readable but are not used (all hexadecimal). An unknown car or an unreadable number changes
// nothing.
int32_t DecodeMessageY(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    TCompetitorInfo* car = KnownCar(context.Model, fields[4]);
    if (!car)
        return FeedResult::None;
    const int32_t rank = ParseFeedInt(fields[5], true);
    for (int index = 6; index <= 8; ++index)
        ParseFeedInt(fields[index], true);
    car->IntermediateRank = rank;
    return FeedResult::None;
}

// $B: seven biometric readings of a car's driver. Fields: 1 car number, 2 must not be empty,
// 3 to 9 the readings (heart rate, respiration rate, a third value, skin temperature, three
// further values) as decimal fractions. Each reading is stored as it is read; the first that is
// not a number ends the message, the readings before it stay.
int32_t DecodeBiometric(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    TCompetitorInfo* car = KnownCar(context.Model, fields[1]);
    if (!car || fields[2].empty())
        return FeedResult::None;
    std::array<double, 7>& readings = car->Telemetry.BiometricValues;
    for (size_t i = 0; i < readings.size(); ++i) {
        const std::optional<double> value = ParseFeedFraction(fields[3 + static_cast<int>(i)]);
        if (!value)
            break;
        readings[i] = *value;
    }
    return FeedResult::None;
}
