// Entry and driver messages of the web-socket JSON feed: "$VEXA:ENTRY", "$E", "$I", "$N" and
// "$VEXA:DRIVERID".

#include "feed/websocket/vexahandlers.h"
#include "feed/websocket/vexamembers.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "model/teamcarwrite.h"
#include "model/tracklookups.h"
#include "shared/numberformat.h"
#include "shared/texttokens.h"

namespace {

constexpr int AdditionalFieldCount = 8;

// A present, not null member read as a string into `target`.
void ReadTextInto(const TJsonObject& object, QStringView name, QString& target)
{
    // A missing or null member leaves the target as it was, so a partial message does not erase
    // known texts; an empty string does replace them.
    if (const TJson* value = PresentNotNull(object, name))
        target = value->AsString();
}

void SetClass(RaceModel& model, TCompetitorInfo& car, const QString& name)
{
    // The name and the index are set together so that they cannot come to describe different
    // classes.
    car.ClassName = name;
    car.ClassIndex = FindClass(model, name, true);
}

// "$VEXA:ENTRY" drivers: the list takes the array's length; each object fills its driver.
void ApplyDrivers(VexaLine& line, TCompetitorInfo& car, const TJsonArray& drivers)
{
    // A refused length is logged by Bounded, and the car keeps its present drivers.
    const std::optional<int32_t> count = line.Bounded(drivers.ElementCount(), FeedBound::DriverSlot);
    if (!count)
        return;
    // A shorter array drops the drivers at the end; those that remain keep whatever their objects
    // do not mention.
    car.Drivers.resize(*count);
    for (int i = 0; i < *count; ++i) {
        const TJson* element = drivers.GetElement(i);
        // An element that is not an object still uses up its position, so later drivers stay
        // aligned with the array and this one stays unchanged.
        if (!element->IsObject())
            continue;
        const auto& d = static_cast<const TJsonObject&>(*element);
        TTeamDriver& driver = car.Drivers[i];
        ReadTextInto(d, u"firstName", driver.FirstName);
        ReadTextInto(d, u"middleName", driver.MiddleName);
        ReadTextInto(d, u"lastName", driver.LastName);
        ReadTextInto(d, u"nationality", driver.Nationality);
        ReadTextInto(d, u"tla", driver.Tla);
        ReadTextInto(d, u"category", driver.Category);
        if (const TJson* id = PresentNotNull(d, u"driverId")) {
            driver.DriverId = WholeValue32(id->AsNumber());
            // The slot takes the driver's id, not the position in the array; without an id both
            // keep their values.
            driver.Slot = driver.DriverId;
        }
        // The full name is the key the rest of the program finds a car's drivers by.
        driver.FullName = VexaDriverFullName(driver);
    }
}

} // namespace

QString VexaDriverFullName(const TTeamDriver& driver)
{
    // Trimming in two steps avoids a double blank: "Ann" without a middle name gives "Ann " and
    // then "Ann", so the result is "Ann Lee". With a last name alone, the second trim removes the
    // leading blank.
    const QString first = TrimBlanks(QString(driver.FirstName + QLatin1Char(' ') + driver.MiddleName)).toString();
    return TrimBlanks(QString(first + QLatin1Char(' ') + driver.LastName)).toString();
}

// Finds the car by its number and then overwrites only what the message carries. Without a number
// or a usable car index it returns before a car is marked or changed.
void ApplyVexaEntry(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const std::optional<QString> number = ReadString(o, u"number");
    if (!number)
        return;
    const int index = VexaCarByNumber(model, *number);
    if (index < 0)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    // The car is marked before the members are looked at, so it counts as changed even when the
    // message repeats known values.
    model.Changes.markCar(index, CarChangeEntry);
    car.Number = *number;
    car.ActiveNumber = *number;
    if (const std::optional<QString> className = ReadString(o, u"class"))
        SetClass(model, car, *className);
    if (const TJson* transponder = PresentNotNull(o, u"transpondernumber"))
        car.TransponderID = WholeValue32(transponder->AsNumber());
    if (const TJson* entryId = PresentNotNull(o, u"zorvikEntryId"))
        car.ZorvikEntryId = WholeValue32(entryId->AsNumber());
    ReadTextInto(o, u"activeDriverName", car.DriverName);
    ReadTextInto(o, u"firstName", car.FirstName);
    ReadTextInto(o, u"lastName", car.LastName);
    ReadTextInto(o, u"nationality", car.Nationality);
    ReadTextInto(o, u"vehicle", car.Vehicle);
    ReadTextInto(o, u"sponsor", car.Sponsor);
    ReadTextInto(o, u"teamName", car.TeamName);
    if (const TJsonArray* drivers = UsableArray(o, u"drivers"))
        ApplyDrivers(line, car, *drivers);
}

void ApplyVexaTimingEntry(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const int index = VexaCarOfNumber(line);
    if (index < 0)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    model.Changes.markCar(index, CarChangeEntry | CarChangeStanding);
    // The member can be dereferenced unchecked: VexaCarOfNumber gives an index of 0 or more only
    // after the same lookup found the text.
    car.Number = *UsableString(o, u"number");
    if (const std::optional<double> start = ReadNumber(o, u"startPosition"))
        car.StartPosition = WholeValue64(*start);
    // The list only ever grows here, which makes the indexing in the loop below valid and keeps a
    // longer list whole.
    if (car.AdditionalFields.size() < AdditionalFieldCount)
        car.AdditionalFields.resize(AdditionalFieldCount);
    // The name from this message only fills a gap; one already set, for instance by a driver
    // change, is kept.
    if (car.DriverName.isEmpty()) {
        if (const std::optional<QString> driver = ReadString(o, u"driverName"))
            car.DriverName = *driver;
    }
    // This message spells the member with a capital "C", unlike the "class" of "$VEXA:ENTRY".
    if (const QString* className = UsableString(o, u"Class"))
        SetClass(model, car, *className);
    for (int k = 0; k < AdditionalFieldCount; ++k) {
        // Names count from 1 and the list from 0: "Additional 1" goes to index 0, "Additional 8"
        // to index 7.
        const QString name = QStringLiteral("Additional %1").arg(k + 1);
        if (const QString* text = UsableString(o, name))
            car.AdditionalFields[k] = *text;
    }
}

void ApplyVexaCarLookup(VexaLine& line)
{
    // The lookup is the whole handling; its index is not used and no other member is read.
    VexaCarOfNumber(line);
}

// Finds the car by entry id, not by number, and carries the driver's name into the current lap.
// Both the car and a driverId that is not null are needed; otherwise it returns before the car is
// marked and no event is raised.
void ApplyVexaDriverChange(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const int index = VexaCarOfEntryId(line, u"zorvikEntryId");
    if (index < 0)
        return;
    const TJson* driverId = PresentNotNull(o, u"driverId");
    if (!driverId)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    model.Changes.markCar(index, CarChangeEntry | CarChangeLaps | CarChangeCrossings);
    if (const std::optional<QString> driver = ReadString(o, u"driverName"))
        car.DriverName = *driver;
    // A negative index means there is no current lap to name. The laps are grown first so that the
    // index exists, and `write` is a named local so that it lives over both steps and ends with
    // the block.
    if (car.CurrentLapIndex >= 0) {
        const TeamCarWrite write(model, car);
        GrowVexaLaps(car, car.CurrentLapIndex);
        car.LapTimes[car.CurrentLapIndex].DriverName = car.DriverName;
    }

    // Both branches only log; the name set above stays and the handling goes on.
    if (driverId->IsString()) {
        if (!ParseIntegerText(driverId->AsString()))
            line.Log("Error parsing $VEXA:DRIVERID");
    } else if (driverId->IsNumber()) {
        line.Log("$VEXA:DRIVERID, driverId is number, ");
    }

    const std::optional<double> timestamp = ReadNumber(o, u"timestamp");
    const std::optional<QString> loop = ReadString(o, u"loopName");
    // Without a loop name the car's last line is left alone. A missing timestamp is passed on as
    // -1.
    if (loop && !loop->isEmpty())
        MoveVexaLastLine(car, *loop, FindTimeLine(model, *loop, false), timestamp ? WholeValue64(*timestamp) : -1);
    // Raised even when no loop was named, since the driver's name may have changed by then.
    line.Feed.Raise(VexaEvent{VexaEvent::Kind::NewCrossing, {}, -1});
}
