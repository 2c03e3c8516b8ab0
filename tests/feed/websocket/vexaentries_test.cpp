/*
 * Checks how JSON entry, timing and driver messages create cars and fill their fields. A kit
 * passes a line to the handlers, which write the model, add texts to the error list and raise
 * events; the tests then look the car up again and compare. Car numbers find or create a car,
 * while an entry id can only find one. Two kinds of bad input are kept apart: a value of the wrong
 * JSON kind may fail its line with an error, and an unknown id is passed over in silence.
 */
#include <gtest/gtest.h>

#include "feed/websocket/vexafeedkit.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/tracklookups.h"
#include "support/modelbuilder.h"

namespace {

// The feed on a model with the seeded track: lines "SF", "L1", "L2", "L3", "PI", "PO".
struct EntryKit : VexaFeedKit
{
    // Seeds the track and adds no cars, so a test's car list holds just what its own lines or
    // setup created.
    EntryKit() { BuildSeededTrack(model, ModelBuildParams()); }

    // Looks the car up without creating it, so a missing car fails the test instead of being added
    // by the check. The reference points into CompetitorList, and a line that adds a car can move
    // the elements: call this again after such a line.
    TCompetitorInfo& Car(const char* number)
    {
        const int index = FindCompetitor(model, QString::fromLatin1(number), false);
        EXPECT_GE(index, 0) << number;
        return model.CompetitorList[index];
    }

    // A car numbered `number` with the web feed's entry id `entryId`.
    TCompetitorInfo& CarWithEntryId(const char* number, int32_t entryId)
    {
        // Here the car is created when missing, because driver messages identify a car by entry id
        // and do not add one.
        TCompetitorInfo& car = model.CompetitorList[FindCompetitor(model, QString::fromLatin1(number), true)];
        car.ZorvikEntryId = entryId;
        return car;
    }
};

} // namespace

// --- "$VEXA:ENTRY" ---------------------------------------------------------------------------------

TEST(VexaEntry, NewNumberCreatesTheCarAndFillsIt)
{
    EntryKit kit;
    kit.Line(
        R"({"command":"$VEXA:ENTRY","number":"42","class":"GTD","Class":"LMP2","transpondernumber":1234567,)"
        R"("zorvikEntryId":77,"activeDriverName":"Ann Lee","firstName":"Ann","lastName":"Lee","nationality":"US",)"
        R"("vehicle":"Porsche 911","sponsor":"Acme","teamName":"Lee Racing","drivers":[)"
        R"({"firstName":"Ann","middleName":"B.","lastName":"Lee","nationality":"US","tla":"ALE","category":"Gold",)"
        R"("driverId":7},)"
        R"({"firstName":"Bo","lastName":"Ray","driverId":null},)"
        R"(3]})");
    // One message with one new number adds exactly one car.
    ASSERT_EQ(kit.model.CompetitorList.size(), 1);
    const TCompetitorInfo& car = kit.Car("42");
    EXPECT_EQ(car.ActiveNumber, "42");
    EXPECT_EQ(car.ClassName, "GTD"); // "Class" in capitals is another member
    EXPECT_EQ(car.ClassIndex, FindClass(kit.model, QStringLiteral("GTD"), false));
    EXPECT_GE(car.ClassIndex, 0);
    // The transponder number is a JSON number here, unlike the car number, which has to be a
    // string.
    EXPECT_EQ(car.TransponderID, 1234567);
    EXPECT_EQ(car.ZorvikEntryId, 77);
    EXPECT_EQ(car.DriverName, "Ann Lee");
    EXPECT_EQ(car.FirstName, "Ann");
    EXPECT_EQ(car.LastName, "Lee");
    EXPECT_EQ(car.Nationality, "US");
    EXPECT_EQ(car.Vehicle, "Porsche 911");
    EXPECT_EQ(car.Sponsor, "Acme");
    EXPECT_EQ(car.TeamName, "Lee Racing");
    ASSERT_EQ(car.Drivers.size(), 3);
    const TTeamDriver& ann = car.Drivers[0];
    EXPECT_EQ(ann.DriverId, 7);
    // The slot follows the driver id, 7, and not the position in the array, which is 0.
    EXPECT_EQ(ann.Slot, 7);
    EXPECT_EQ(ann.MiddleName, "B.");
    EXPECT_EQ(ann.Tla, "ALE");
    EXPECT_EQ(ann.Category, "Gold");
    // Put together from the name parts with single spaces; without a middle name no second space
    // remains, as in "Bo Ray".
    EXPECT_EQ(ann.FullName, "Ann B. Lee");
    EXPECT_EQ(car.Drivers[1].DriverId, 0); // null: left as it was
    EXPECT_EQ(car.Drivers[1].FullName, "Bo Ray");
    // The 3 in the array still takes up a place, so the list keeps the length of the array, and
    // that place holds a default driver.
    EXPECT_EQ(car.Drivers[2], TTeamDriver()); // not an object
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaEntry, DriversTakeTheArraysLengthWithinTheBound)
{
    EntryKit kit;
    TCompetitorInfo& car = kit.model.CompetitorList[FindCompetitor(kit.model, QStringLiteral("5"), true)];
    // Longer than the array that follows, so the list has to shrink from 5 to 3.
    car.Drivers.resize(5);
    car.Drivers[0].DriverId = 3;
    kit.Line(R"({"command":"$VEXA:ENTRY","number":"5","drivers":[{"lastName":"A","driverId":null},{},{}]})");
    ASSERT_EQ(kit.Car("5").Drivers.size(), 3);
    // Drivers are updated in place: the null id leaves the old 3 alone while the last name is
    // taken. Rebuilding the list from empty drivers would lose the id.
    EXPECT_EQ(kit.Car("5").Drivers[0].DriverId, 3);
    EXPECT_EQ(kit.Car("5").Drivers[0].LastName, "A");

    QByteArray many = R"({"command":"$VEXA:ENTRY","number":"5","teamName":"T","drivers":[)";
    // Builds 65 empty objects, with a comma before each but the first.
    for (int i = 0; i < 65; ++i)
        many += i ? ",{}" : "{}";
    kit.Line(many + "]}");
    // An array over the bound is refused as a whole and not cut to fit: the three drivers stay.
    // The rest of the message is still applied, and one error names the length, 65.
    EXPECT_EQ(kit.Car("5").Drivers.size(), 3);
    EXPECT_EQ(kit.Car("5").TeamName, "T");
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].contains("65"));
}

TEST(VexaEntry, WrongKindFailsTheLineAfterTheFieldsBeforeIt)
{
    EntryKit kit;
    // A number where a string is required. The line fails before a car is looked up, so car "42"
    // does not come into being.
    kit.Line(R"({"command":"$VEXA:ENTRY","number":42})");
    // The null class fails this line after the car was found or created, so car "8" exists. Its
    // vehicle stays empty although it stands before the class in the text: the handler reads
    // members in an order of its own, not in that of the line.
    kit.Line(R"({"command":"$VEXA:ENTRY","number":"8","vehicle":"Audi","class":null})");
    kit.Line(R"({"command":"$VEXA:ENTRY","number":"9"})");
    ASSERT_EQ(kit.errors.size(), 2);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR JSON string required: "));
    EXPECT_EQ(FindCompetitor(kit.model, QStringLiteral("42"), false), -1);
    EXPECT_EQ(kit.Car("8").ClassName, "");
    EXPECT_EQ(kit.Car("8").Vehicle, ""); // after the class: not reached
    // A failed line does not disturb the next one, which adds car "9" as usual.
    EXPECT_GE(FindCompetitor(kit.model, QStringLiteral("9"), false), 0);
}

// --- "$E", "$I", "$N" ------------------------------------------------------------------------------

TEST(VexaTimingEntry, KeepsADriverNameAndFillsTheAdditionalFields)
{
    EntryKit kit;
    TCompetitorInfo& car = kit.model.CompetitorList[FindCompetitor(kit.model, QStringLiteral("3"), true)];
    // A name the car already has wins over the one in "$E"; car "4" below has none and takes it.
    car.DriverName = QStringLiteral("Kept");
    kit.Line(R"({"command":"$E","number":"3","startPosition":4,"driverName":"Other","class":"GTD",)"
             R"("Additional 2":"Rookie","Additional 9":"x"})");
    EXPECT_EQ(kit.Car("3").DriverName, "Kept");
    EXPECT_EQ(kit.Car("3").StartPosition, 4);
    EXPECT_EQ(kit.Car("3").ClassName, ""); // "class" in lower case is another member
    ASSERT_EQ(kit.Car("3").AdditionalFields.size(), 8);
    // "Additional 2" goes to index 1, since the members count from 1 and the list from 0. The list
    // has eight places, so "Additional 9" has none and is dropped without growing the list.
    EXPECT_EQ(kit.Car("3").AdditionalFields, QStringList({"", "Rookie", "", "", "", "", "", ""}));

    kit.Line(R"({"command":"$E","number":"4","driverName":"New Driver","Class":"LMP2","Additional 8":"Last"})");
    EXPECT_EQ(kit.Car("4").DriverName, "New Driver");
    EXPECT_EQ(kit.Car("4").ClassName, "LMP2");
    EXPECT_GE(kit.Car("4").ClassIndex, 0);
    EXPECT_EQ(kit.Car("4").AdditionalFields.at(7), "Last");
}

TEST(VexaCarLookup, NewNumberOnlyAddsTheCar)
{
    EntryKit kit;
    kit.Line(R"({"command":"$I","number":"11","laps":5})");
    kit.Line(R"({"command":"$N","number":"12"})");
    // A number that is not a string adds no car and, unlike in "$VEXA:ENTRY", reports no error.
    kit.Line(R"({"command":"$N","number":12})");
    ASSERT_EQ(kit.model.CompetitorList.size(), 2);
    // A second model with the same track and a car that was merely added. Equality with it shows
    // that "$I" stored nothing else, so its "laps":5 was not taken.
    RaceModel fresh;
    BuildSeededTrack(fresh, ModelBuildParams());
    const int index = FindCompetitor(fresh, QStringLiteral("11"), true);
    EXPECT_EQ(kit.Car("11"), fresh.CompetitorList[index]);
    EXPECT_TRUE(kit.errors.isEmpty());
}

// --- "$VEXA:DRIVERID" ------------------------------------------------------------------------------

TEST(VexaDriverChange, DriverIdFormsAreLoggedAndTheNamesStillApplied)
{
    EntryKit kit;
    TCompetitorInfo& car = kit.CarWithEntryId("7", 70);
    // Lap index 4 with an empty lap list: the driver change has to extend the list to five entries
    // before it can write the name into the current lap.
    car.CurrentLapIndex = 4;
    const QByteArray asNumber =
        R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":3,"driverName":"Ann Lee"})";
    kit.Line(asNumber);
    ASSERT_EQ(kit.errors.size(), 1);
    // The error is a note and not a rejection: a numeric driver id is logged with the whole line,
    // and the name is applied all the same.
    EXPECT_EQ(kit.errors[0], "$VEXA:DRIVERID, driverId is number, " + asNumber);
    EXPECT_EQ(kit.Car("7").DriverName, "Ann Lee");
    ASSERT_EQ(kit.Car("7").LapTimes.size(), 5);
    EXPECT_EQ(kit.Car("7").LapTimes[4].DriverName, "Ann Lee");

    const QByteArray badText =
        R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":"x1","driverName":"Bo Ray"})";
    kit.Line(badText);
    ASSERT_EQ(kit.errors.size(), 2);
    // Text that is not a number is logged with a different wording, and again the name reaches the
    // car's current lap.
    EXPECT_EQ(kit.errors[1], "Error parsing $VEXA:DRIVERID" + badText);
    EXPECT_EQ(kit.Car("7").LapTimes[4].DriverName, "Bo Ray");

    kit.Line(R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":"12","driverName":"Cy"})");
    EXPECT_EQ(kit.errors.size(), 2);
    // One crossing event for each of the three lines so far, whatever the form of the driver id.
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 3);

    // Without a driver id nothing changes and nothing is raised.
    kit.Line(R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":null,"driverName":"Dee"})");
    EXPECT_EQ(kit.Car("7").DriverName, "Cy");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 3);
}

TEST(VexaDriverChange, OnlyAKnownTrackLoopMovesTheCarsLastLine)
{
    struct Case
    {
        const char* loop;
        // Whether the loop becomes the car's last line.
        bool moves;
    };
    // L2 is the one loop here that counts. VIN is refused although the test adds it to the track
    // as a time line, so it is excluded by name; the other three are not on the track.
    const Case cases[] = {{"L2", true}, {"VIN", false}, {"VOUT", false}, {"NOPE", false}, {"", false}};
    for (const Case& c : cases) {
        EntryKit kit;
        TCompetitorInfo& car = kit.CarWithEntryId("7", 70);
        // A known starting value, so that a line left alone can be told from one that was emptied.
        car.Telemetry.LastLine = QStringLiteral("SF");
        kit.model.TrackModel.TimeLines.append(TTimeLine{});
        kit.model.TrackModel.TimeLines.last().Name = QStringLiteral("VIN");
        kit.Line(QByteArray(R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":"2","timestamp":123456,)") +
                 R"("loopName":")" + c.loop + "\"}");
        const TCompetitorInfo& after = kit.Car("7");
        EXPECT_EQ(after.Telemetry.LastLine, c.moves ? QString::fromLatin1(c.loop) : QStringLiteral("SF")) << c.loop;
        if (c.moves) {
            EXPECT_EQ(after.Telemetry.CurrentTimeLine, FindTimeLine(kit.model, QStringLiteral("L2"), false));
            // The timestamp of the message becomes the moment at which the car entered its
            // section. It is checked just for a loop that moves the car.
            EXPECT_EQ(after.SectionEntryElapsed, 123456);
        }
        EXPECT_EQ(kit.Count(VexaEvent::Kind::NewCrossing), 1) << c.loop;
        ASSERT_EQ(kit.events.size(), 1u);
        // The event is raised in every case, moved or not, and carries line index -1, so a
        // receiver cannot take the crossed line from it.
        EXPECT_EQ(kit.events[0].LineIndex, -1);
    }
}

TEST(VexaDriverChange, UnknownEntryIdChangesNothing)
{
    EntryKit kit;
    kit.CarWithEntryId("7", 70);
    // Entry id 71 belongs to no car, and the next line has no entry id at all. Neither may fall
    // back to some other car, here "7", the only one in the list.
    kit.Line(R"({"command":"$VEXA:DRIVERID","zorvikEntryId":71,"driverId":"2","driverName":"X"})");
    kit.Line(R"({"command":"$VEXA:DRIVERID","driverId":"2","driverName":"X"})");
    EXPECT_EQ(kit.Car("7").DriverName, "");
    EXPECT_TRUE(kit.events.empty());
    EXPECT_TRUE(kit.errors.isEmpty());
}
