#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/racemodel.h"
#include "model/stints.h"
#include "shared/personnames.h"

namespace {

constexpr std::string_view DriverIdWord = "DRIVERID";

// Field numbers of the driver-id line.
constexpr int DriverIdTransponderField = 2;
constexpr int SlotField = 4;
constexpr int DriverIdDriverField = 5;

// The first car with the transponder, or -1; no car is created.
int FindCarByTransponder(const RaceModel& model, int32_t transponder)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    for (qsizetype i = 0; i < cars.size(); ++i) {
        if (cars.at(i).TransponderID == transponder)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// A line of the web timing service ("$VEXA:" tag) that holds "DRIVERID": the driver now in the
// car with a transponder. Fields: 2 transponder (decimal), 4 driver slot (decimal, negative for
// none), 5 driver name. The car's names and driver slot are set; a new driver starts a stint.
// Result 1 for every such line, also when its numbers cannot be read (nothing is changed then);
// 0 for other "$VEXA:" lines.
int32_t DecodeDriverId(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    if (fields.Message().find(DriverIdWord) == std::string_view::npos)
        return FeedResult::None;

    RaceModel& model = context.Model;
    int32_t transponder = 0;
    int32_t slot = -1;
    try {
        transponder = ParseFeedInt(TrimFeedText(fields[DriverIdTransponderField]), false);
        slot = ParseFeedInt(TrimFeedText(fields[SlotField]), false);
        if (slot >= 0)
            CheckFeedBound(slot, FeedBound::DriverSlot);
    } catch (const FeedConversionError&) {
        return FeedResult::EntryChanged;
    } catch (const FeedRejected& rejected) {
        model.StatusLine += QStringLiteral(" Skipped ") + FeedText(fields[0]) + QStringLiteral(": ") +
                            QString::fromUtf8(rejected.what());
        return FeedResult::EntryChanged;
    }

    const int index = FindCarByTransponder(model, transponder);
    if (index < 0)
        return FeedResult::EntryChanged;
    model.Changes.markCar(index, CarChangeEntry);
    TCompetitorInfo& car = model.CompetitorList[index];

    const QString driver = FeedText(TrimFeedText(fields[DriverIdDriverField]));
    const bool changed = car.DriverName != driver;
    car.DriverName = driver;
    car.FirstName = ExtractFirstName(driver);
    car.LastName = ExtractLastName(driver);
    if (slot >= 0) {
        if (car.Drivers.size() <= slot)
            car.Drivers.resize(slot + 1);
        TTeamDriver& entry = car.Drivers[slot];
        entry.Slot = slot;
        entry.FirstName = car.FirstName;
        entry.LastName = car.LastName;
        entry.FullName = driver;
    }
    if (changed)
        ChangeDriver(model, car);
    return FeedResult::EntryChanged;
}
