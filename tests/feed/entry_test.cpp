/*
 * Feeds $E lines and follows an entry into the three places it reaches: the car in the model, its
 * row in the Competitors table and its driver's stints. A line carries the car number,
 * transponder, driver, start position and a count of additional fields, followed by those fields;
 * the transponder, position and count are hexadecimal. The car is found by its number, so a
 * repeated entry edits the same car and row. A stint is opened when the driver changes, provided
 * that a database is there and logging is on. The tables of cases cover the parsing of single
 * fields, the other tests the effects of whole lines.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <string>

namespace {

// An entry of car 7 (transponder 1F4) with the driver and the fields from field 7 on.
std::string Entry(const std::string& driver, const std::string& rest = "3|0|GT3")
{
    return "$E|||R24|7|1F4|" + driver + "|" + rest;
}

// Start position 3, all eight car texts and the last field that is only kept.
const std::string FullTail = "3|8|GT3|unused|Acme|Endurance|Porsche 911|Team Blue|Flat six|USA|K-17";

class EntryTest : public ::testing::Test
{
protected:
    // The text "Series" counts as no name yet, which lets an entry's group text replace it.
    void SetUp() override { session().Series = QStringLiteral("Series"); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    // Looks the car up by number on each call, so a test need not hold a reference while another
    // line may add to the list. The false keeps the lookup from creating a car.
    TCompetitorInfo& car(const char* number = "7")
    {
        const int index = FindCompetitor(feed.Model, QString::fromLatin1(number), false);
        return ElementAt(feed.Model.CompetitorList, index);
    }
    QList<QVariantMap> competitors() { return feed.Rows(QStringLiteral("Competitors")); }
    QList<QVariantMap> stints() { return feed.Rows(QStringLiteral("Stints")); }

    // Declared before the session, so the folder is there when the session starts and goes after
    // it ends.
    ScopedDataFolder data;
    FeedSession feed;
};

// One driver text and the names expected from it; ShortName is checked in the database row, the
// other names in both the row and the car.
struct NameCase
{
    const char* Field;
    const char* First;
    const char* Last;
    const char* Driver;
    const char* ShortName;
};

class EntryNameTable : public EntryTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(EntryNameTable, SplitsTheDriverField)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(feed.Feed(Entry(c.Field)), FeedResult::EntryChanged);
    EXPECT_EQ(car().FirstName, c.First);
    EXPECT_EQ(car().LastName, c.Last);
    EXPECT_EQ(car().DriverName, c.Driver);
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["ShortName"], c.ShortName);
    EXPECT_EQ(competitors()[0]["FirstName"], c.First);
    EXPECT_EQ(competitors()[0]["LastName"], c.Last);
    EXPECT_EQ(competitors()[0]["FullName"], c.Driver);
}

// The text is trimmed and split at its first space. " Jean  Le Mans " gives "Jean" and the rest "
// Le Mans": the last name loses the leading space, the short name keeps it. Without a space the
// whole text is the first name, and the last and short names are empty.
INSTANTIATE_TEST_SUITE_P(Feed, EntryNameTable,
                         ::testing::Values(NameCase{"John Smith", "John", "Smith", "John Smith", "Smith"},
                                           NameCase{"Madonna", "Madonna", "", "Madonna", ""},
                                           NameCase{" Jean  Le Mans ", "Jean", "Le Mans", "Jean Le Mans", " Le Mans"},
                                           NameCase{"A/B", "A/B", "", "A/B", ""}));

TEST_F(EntryTest, CreatesTheCarWithItsRowAndFirstStint)
{
    EXPECT_EQ(feed.Feed(Entry("John Smith", FullTail)), FeedResult::EntryChanged);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    const TCompetitorInfo& entered = car();
    // 1F4 is hexadecimal: 256 + 240 + 4 = 500.
    EXPECT_EQ(entered.TransponderID, 500);
    EXPECT_EQ(entered.StartPosition, 3);
    EXPECT_EQ(entered.ClassName, "GT3");
    EXPECT_EQ(entered.ClassIndex, FindClass(feed.Model, QStringLiteral("GT3"), false));
    EXPECT_GE(entered.ClassIndex, 0);
    EXPECT_EQ(entered.Sponsor, "Acme");
    EXPECT_EQ(entered.Chassis, "Endurance");
    EXPECT_EQ(entered.Vehicle, "Porsche 911");
    EXPECT_EQ(entered.TeamName, "Team Blue");
    EXPECT_EQ(entered.Engine, "Flat six");
    EXPECT_EQ(entered.Nationality, "USA");
    EXPECT_EQ(entered.Nation, "USA");
    // A count of 8 stores nine fields, the eight that are applied and the last one, which is kept
    // here and nowhere else on the car.
    ASSERT_EQ(entered.AdditionalFields.size(), 9);
    EXPECT_EQ(entered.AdditionalFields.last(), "K-17");
    // The fourth additional field does double duty: it is the car's Chassis text and also names
    // the series.
    EXPECT_EQ(session().Series, "Endurance");
    ASSERT_EQ(entered.Drivers.size(), 1);
    EXPECT_EQ(entered.Drivers[0].FullName, "John Smith");
    ASSERT_EQ(entered.Stints.size(), 1);
    EXPECT_EQ(entered.Stints[0].DriverName, "John Smith");

    const QList<QVariantMap> rows = competitors();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["SessionCode"], "R24");
    EXPECT_EQ(rows[0]["Number"], "7");
    EXPECT_EQ(rows[0]["TransponderID"].toInt(), 500);
    EXPECT_EQ(rows[0]["StartPosition"].toInt(), 3);
    EXPECT_EQ(rows[0]["Class"], "GT3");
    // The columns are named differently from the car's fields: Group holds the car's Chassis and
    // Chassis holds its Vehicle. The Sponsor column stays null although the car has a sponsor.
    EXPECT_EQ(rows[0]["Group"], "Endurance");
    EXPECT_EQ(rows[0]["Chassis"], "Porsche 911");
    EXPECT_EQ(rows[0]["TeamName"], "Team Blue");
    EXPECT_EQ(rows[0]["Engine"], "Flat six");
    EXPECT_EQ(rows[0]["Nation"], "USA");
    EXPECT_TRUE(rows[0]["Sponsor"].isNull());
    ASSERT_EQ(stints().size(), 1);
    EXPECT_EQ(stints()[0]["DriverName"], "John Smith");
}

// Car 7 has an empty group text, so the placeholder stays; car 8 brings "Endurance", which
// replaces it; car 9's "Sprint" comes too late, because the series now has a name.
TEST_F(EntryTest, SeriesIsTakenOnlyWhileItIsUnnamed)
{
    feed.Feed("$E|||R24|7|1F4|John Smith|1|4|GT3||Acme||x");
    EXPECT_EQ(session().Series, "Series");
    feed.Feed("$E|||R24|8|1F5|Ann Lee|2|4|GT3||Acme|Endurance|x");
    EXPECT_EQ(session().Series, "Endurance");
    feed.Feed("$E|||R24|9|1F6|Bob Ray|3|4|GT3||Acme|Sprint|x");
    EXPECT_EQ(session().Series, "Endurance");
}

// The first and last names follow the new text, split at the first space, but the driver name,
// driver list and stints stay with the driver already in the car.
TEST_F(EntryTest, SlashNameKeepsTheDriverAndStartsNoStint)
{
    feed.Feed(Entry("John Smith"));
    EXPECT_EQ(feed.Feed(Entry("John Smith/Ann Lee")), FeedResult::EntryChanged);
    EXPECT_EQ(car().FirstName, "John");
    EXPECT_EQ(car().LastName, "Smith/Ann Lee");
    EXPECT_EQ(car().DriverName, "John Smith");
    EXPECT_EQ(car().Drivers.size(), 1);
    EXPECT_EQ(car().Stints.size(), 1);
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["FullName"], "John Smith");
    EXPECT_EQ(competitors()[0]["LastName"], "Smith/Ann Lee");
}

TEST_F(EntryTest, SecondDriverAndBackAreDriverChanges)
{
    feed.Feed(Entry("John Smith"));
    // No laps are fed in this test, so the lap index is set by hand; a new stint takes its start
    // lap from it, as the 20 below shows.
    car().CurrentLapIndex = 10;
    feed.Feed(Entry("Ann Lee"));
    ASSERT_EQ(car().Drivers.size(), 2);
    EXPECT_EQ(car().Drivers[1].FullName, "Ann Lee");
    EXPECT_EQ(car().Stints.size(), 2);

    car().CurrentLapIndex = 20;
    feed.Feed(Entry("John Smith"));
    // A returning driver is found in the list again, so it stays at two while the stints grow to
    // three.
    EXPECT_EQ(car().Drivers.size(), 2);
    ASSERT_EQ(car().Stints.size(), 3);
    EXPECT_EQ(car().Stints[2].DriverName, "John Smith");
    EXPECT_EQ(car().Stints[2].StartLap, 20);

    const QList<QVariantMap> rows = stints();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1]["DriverName"], "Ann Lee");
    // A driver change closes the stint before it, so only the newest row is still running.
    EXPECT_EQ(rows[1]["Status"], "COMPLETED");
    EXPECT_EQ(rows[2]["Status"], "RUNNING");
    EXPECT_EQ(competitors().size(), 1);
}

// The same line twice must leave one of everything: one car, one row, one driver and one stint.
TEST_F(EntryTest, RepeatEditsTheSameRowAndStartsNoStint)
{
    feed.Feed(Entry("John Smith", FullTail));
    EXPECT_EQ(feed.Feed(Entry("John Smith", FullTail)), FeedResult::EntryChanged);
    EXPECT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Drivers.size(), 1);
    EXPECT_EQ(competitors().size(), 1);
    EXPECT_EQ(stints().size(), 1);
}

struct AdditionalCase
{
    const char* Tail; // fields from field 8 on
    int Stored;       // entries of AdditionalFields
    const char* ClassName;
    const char* Sponsor;
    const char* Chassis;
    bool GroupWritten; // the Group column is written only for a count above 3
};

class AdditionalFieldTable : public EntryTest, public ::testing::WithParamInterface<AdditionalCase>
{
};

// The count says how many fields are applied, and one more is stored after them.
TEST_P(AdditionalFieldTable, AppliesOnlyTheFieldsBeforeTheLast)
{
    const AdditionalCase& c = GetParam();
    EXPECT_EQ(feed.Feed(Entry("John Smith", std::string("3|") + c.Tail)), FeedResult::EntryChanged);
    EXPECT_EQ(car().AdditionalFields.size(), c.Stored);
    EXPECT_EQ(car().ClassName, c.ClassName);
    EXPECT_EQ(car().Sponsor, c.Sponsor);
    EXPECT_EQ(car().Chassis, c.Chassis);
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["Class"].toString(), c.ClassName);
    // Tested for null and not for text, because a high count writes the column even when the
    // message ends before the group text, leaving it empty.
    EXPECT_EQ(competitors()[0]["Group"].isNull(), !c.GroupWritten);
}

// With count 3 the fourth field, "Endurance", is stored but not applied, so Chassis stays empty;
// count 4 with one more field applies it. Count 0 stores "GT3" without setting the class. FFFFFFFF
// reads as -1 and stores nothing. 7FFFFFFF with three fields stores and applies those three.
INSTANTIATE_TEST_SUITE_P(Feed, AdditionalFieldTable,
                         ::testing::Values(AdditionalCase{"3|GT3|one|Acme|Endurance", 4, "GT3", "Acme", "", false},
                                           AdditionalCase{"0|GT3", 1, "", "", "", false},
                                           AdditionalCase{"FFFFFFFF|GT3|one", 0, "", "", "", false},
                                           AdditionalCase{"4|GT3|one|Acme|Endurance|x", 5, "GT3", "Acme", "Endurance",
                                                          true},
                                           // counts beyond the message keep what the message carries
                                           AdditionalCase{"3|GT3", 1, "GT3", "", "", false},
                                           AdditionalCase{"7FFFFFFF|GT3|one|Acme", 3, "GT3", "Acme", "", true}));

// The second line stores "LMP" as its one kept field, but with count 0 nothing is applied, so the
// class and its index stay those of the first line.
TEST_F(EntryTest, ZeroAdditionalFieldsLeaveTheClass)
{
    feed.Feed(Entry("John Smith", "3|1|GT3|x"));
    const int32_t gt3 = car().ClassIndex;
    feed.Feed(Entry("John Smith", "3|0|LMP"));
    EXPECT_EQ(car().ClassName, "GT3");
    EXPECT_EQ(car().ClassIndex, gt3);
    EXPECT_EQ(car().AdditionalFields, QStringList{QStringLiteral("LMP")});
}

// With logging off the model still follows the entries, but there is no row, and no stint even
// when the second line changes the driver. Stints in the model therefore depend on logging as
// well.
TEST_F(EntryTest, LoggingClearUpdatesTheCarOnly)
{
    feed.Model.DatabaseLoggingEnabled = false;
    EXPECT_EQ(feed.Feed(Entry("John Smith", FullTail)), FeedResult::EntryChanged);
    EXPECT_EQ(car().DriverName, "John Smith");
    EXPECT_EQ(car().ClassName, "GT3");
    EXPECT_TRUE(car().Stints.isEmpty());
    EXPECT_TRUE(competitors().isEmpty());

    feed.Feed(Entry("Ann Lee", FullTail));
    EXPECT_EQ(car().DriverName, "Ann Lee");
    EXPECT_TRUE(car().Stints.isEmpty());
    EXPECT_TRUE(stints().isEmpty());
}

// Stands outside the fixture, whose session has a database; the false here starts one without.
TEST(EntryWithoutDatabase, UpdatesTheCarWithoutRowOrStint)
{
    ScopedDataFolder data;
    FeedSession feed(false);
    EXPECT_EQ(feed.Feed(Entry("John Smith")), FeedResult::EntryChanged);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(feed.Model.CompetitorList[0].DriverName, "John Smith");
    EXPECT_TRUE(feed.Model.CompetitorList[0].Stints.isEmpty());
}

// A start position as sent, and the position expected on a car that already had 5.
struct StartCase
{
    const char* Field;
    int64_t Expected;
};

class StartPositionTable : public EntryTest, public ::testing::WithParamInterface<StartCase>
{
};

// The second line also changes the driver, so the new name in the row and the second stint prove
// that an unreadable position does not stop the rest of the entry.
TEST_P(StartPositionTable, EmptyOrUnreadableKeepsTheStartPositionAndStillWritesTheRow)
{
    feed.Feed(Entry("John Smith", "5|0|GT3"));
    car().CurrentLapIndex = 4;
    EXPECT_EQ(feed.Feed(Entry("Ann Lee", std::string(GetParam().Field) + "|0|GT3")), FeedResult::EntryChanged);
    EXPECT_EQ(car().StartPosition, GetParam().Expected);
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["StartPosition"].toLongLong(), GetParam().Expected);
    EXPECT_EQ(competitors()[0]["FullName"], "Ann Lee");
    ASSERT_EQ(car().Stints.size(), 2);
    EXPECT_EQ(car().Stints[1].DriverName, "Ann Lee");
}

// "A" is hexadecimal for 10; empty, blank and unreadable texts leave the 5 of the first line.
INSTANTIATE_TEST_SUITE_P(Feed, StartPositionTable,
                         ::testing::Values(StartCase{"A", 10}, StartCase{"", 5}, StartCase{" ", 5},
                                           StartCase{"xx", 5}));

struct TransponderCase
{
    const char* Field;
    int32_t Expected;
};

class TransponderTable : public EntryTest, public ::testing::WithParamInterface<TransponderCase>
{
};

// The same number is expected in the model and in the row, including the -1 of an entry without a
// usable transponder.
TEST_P(TransponderTable, KeysTheCarAndItsRow)
{
    feed.Feed(std::string("$E|||R24|7|") + GetParam().Field + "|John Smith|1|0|GT3");
    EXPECT_EQ(car().TransponderID, GetParam().Expected);
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["TransponderID"].toInt(), GetParam().Expected);
}

// Spaces and lower case are accepted. Empty and unreadable texts give -1, and so does FFFFFFFF,
// whose 32 bits are -1 as a signed number.
INSTANTIATE_TEST_SUITE_P(Feed, TransponderTable,
                         ::testing::Values(TransponderCase{"1F4", 500}, TransponderCase{" 1f4 ", 500},
                                           TransponderCase{"", -1}, TransponderCase{"zz", -1},
                                           TransponderCase{"FFFFFFFF", -1}));

// The row is edited in place with the new transponder, 0x2A0 or 672, and no second row appears for
// the car.
TEST_F(EntryTest, NewTransponderOfTheCarKeepsItsOneRow)
{
    feed.Feed("$E|||R24|7|1F4|John Smith|1|0|GT3");
    feed.Feed("$E|||R24|7|2A0|John Smith|1|0|GT3");
    EXPECT_EQ(car().TransponderID, 0x2A0);
    const QList<QVariantMap> rows = competitors();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["TransponderID"].toInt(), 0x2A0);
    EXPECT_EQ(rows[0]["FullName"], "John Smith");
}

// Driver and start position stand before the count and are already on the car when it proves
// unreadable. The class comes after it and stays empty, and neither a row nor a stint is made.
TEST_F(EntryTest, UnreadableCountKeepsWhatWasReadAndWritesNoRow)
{
    EXPECT_EQ(feed.Feed(Entry("John Smith", "3|x|GT3")), FeedResult::EntryChanged);
    EXPECT_EQ(car().DriverName, "John Smith");
    EXPECT_EQ(car().StartPosition, 3);
    EXPECT_TRUE(car().ClassName.isEmpty());
    EXPECT_TRUE(competitors().isEmpty());
    EXPECT_TRUE(car().Stints.isEmpty());
}

// A number of one space is empty once trimmed, and the line is refused before a car is created.
TEST_F(EntryTest, EmptyCarNumberIsSkipped)
{
    EXPECT_EQ(feed.Feed("$E|||R24| |1F4|John Smith|3|0|GT3"), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, "> Skipped $E: empty car number");
    EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
    EXPECT_TRUE(competitors().isEmpty());
}

TEST_F(EntryTest, RowThatCannotBePostedStillChangesTheDriver)
{
    feed.Feed(Entry("John Smith"));
    // Without its table the row cannot be written. The failure shows in the status line, and the
    // driver change still goes on to open the second stint.
    feed.Database.Session.exec("DROP TABLE Competitors");
    car().CurrentLapIndex = 3;
    EXPECT_EQ(feed.Feed(Entry("Ann Lee")), FeedResult::EntryChanged);
    EXPECT_TRUE(feed.Model.StatusLine.startsWith(QStringLiteral("> Competitors row not written: ")));
    EXPECT_EQ(car().Stints.size(), 2);
}

// The spaces around the position and the count do no harm: count 1 is read, so "GT3" is applied as
// the class and "x" is only stored. The session code alone reaches the row with its spaces.
TEST_F(EntryTest, SessionCodeIsKeptAsSentAndOtherFieldsAreTrimmed)
{
    feed.Feed("$E||| R24 | 7 | 1F4 | John Smith | 3 | 1 | GT3 | x ");
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().Number, "7");
    EXPECT_EQ(car().ClassName, "GT3");
    EXPECT_EQ(car().AdditionalFields, (QStringList{QStringLiteral("GT3"), QStringLiteral("x")}));
    ASSERT_EQ(competitors().size(), 1);
    EXPECT_EQ(competitors()[0]["SessionCode"], " R24 ");
    EXPECT_EQ(competitors()[0]["Number"], "7");
}

} // namespace
