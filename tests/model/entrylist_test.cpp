/*
 * Runs ImportEntryList against small list files written into a scoped data folder and checks both
 * the returned note and the fields set on the car. The class name selects the list: the .ini form
 * is used when present, otherwise the .txt form, whose lines are split by pipe, comma or tab. A
 * test writes its list first, builds a car, imports, then compares. Values preset on the car, such
 * as "kept" or "Old", show which fields an import must leave alone.
 */
#include "model/entrylist.h"

#include "model/classrecords.h"
#include "support/scopeddatafolder.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so model_ starts out default again and a
// class table filled by one test is not seen by the next.
class EntryListTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a usable
    // folder.
    void SetUp() override { ASSERT_TRUE(data_.IsValid()); }

    // Number and ActiveNumber get the same value, so these tests do not tell which of them the
    // look-up uses. ClassIndex keeps its default; tests that depend on it set it themselves.
    static TCompetitorInfo Car(const QString& number, const QString& className)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.ActiveNumber = number;
        car.ClassName = className;
        return car;
    }

    static TTeamDriver Driver(const QString& name)
    {
        TTeamDriver driver;
        driver.FullName = name;
        return driver;
    }

    // A failed ASSERT returns only from this helper. The calling test is marked failed but carries
    // on, so later mismatches may just follow from a list that was not written.
    void Write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(data_.Write(name, bytes)); }
    QString Path(const QString& name) const { return data_.Path(name); }

    ScopedDataFolder data_;
    RaceModel model_;
};

TEST_F(EntryListTest, MissingListGivesNotFoundNote)
{
    // Neither GTO.ini nor GTO.txt is written; the note then names the .ini path.
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    EXPECT_EQ(ImportEntryList(model_, car),
              QStringLiteral("Entry List ") + Path(QStringLiteral("GTO.ini")) + QStringLiteral(" not found."));
}

TEST_F(EntryListTest, CarWithoutClassIsLeftAlone)
{
    // An empty class name plus the extension gives ".ini", so this file would match if the name
    // were not checked first. ClassIndex -1 points at no table row, which leaves no other source
    // for the name.
    Write(QStringLiteral(".ini"), "[7]\nTeam=Nobody\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QString());
    car.ClassIndex = -1;
    EXPECT_EQ(ImportEntryList(model_, car), QString());
    EXPECT_EQ(car.TeamName, QString());
}

TEST_F(EntryListTest, ClassNameComesFromTheClassTableWhenMissing)
{
    // The name sits in row 1 and row 0 stays blank, so using the wrong row would find no list. The
    // import also stores the found name in the car.
    model_.ClassTable.resize(2);
    model_.ClassTable[1].ClassName = QStringLiteral("LMP2");
    Write(QStringLiteral("LMP2.ini"), "[7]\nTeam=Blue Heron\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QString());
    car.ClassIndex = 1;
    ImportEntryList(model_, car);
    EXPECT_EQ(car.ClassName, QStringLiteral("LMP2"));
    EXPECT_EQ(car.TeamName, QStringLiteral("Blue Heron"));
}

TEST_F(EntryListTest, IniEntryFillsTeamAndDrivers)
{
    // Driver keys count from 0, so NumDrivers=2 covers Driver0_ and Driver1_. The car starts with
    // three drivers and must end with two. There is no sponsor key, hence the sponsor is kept.
    Write(QStringLiteral("GTO.ini"), "[7]\n"
                                     "Team=Blue Heron\n"
                                     "Make=Falcon\n"
                                     "NumDrivers=2\n"
                                     "Driver0_DisplayName=Ann Lee\n"
                                     "Driver0_Hometown=Leeds\n"
                                     "Driver0_Nationality=GBR\n"
                                     "Driver0_Grade=Gold\n"
                                     "Driver1_DisplayName=Bo Kim\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    car.Sponsor = QStringLiteral("kept");
    car.Drivers = {Driver(QStringLiteral("old 1")), Driver(QStringLiteral("old 2")), Driver(QStringLiteral("old 3"))};

    // The ini form keeps the "not in" note even when it applied the entry.
    EXPECT_EQ(ImportEntryList(model_, car), QStringLiteral("7 not in ") + Path(QStringLiteral("GTO.ini")));
    EXPECT_EQ(car.TeamName, QStringLiteral("Blue Heron"));
    EXPECT_EQ(car.Vehicle, QStringLiteral("Falcon"));
    EXPECT_EQ(car.Sponsor, QStringLiteral("kept"));
    ASSERT_EQ(car.Drivers.size(), 2);
    EXPECT_EQ(car.Drivers[0].FullName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(car.Drivers[0].HomeTown, QStringLiteral("Leeds"));
    EXPECT_EQ(car.Drivers[0].Nationality, QStringLiteral("GBR"));
    EXPECT_EQ(car.Drivers[0].Category, QStringLiteral("Gold"));
    EXPECT_EQ(car.Drivers[1].FullName, QStringLiteral("Bo Kim"));
}

TEST_F(EntryListTest, IniDriverCountOutsideItsRangeLeavesDriversUnchanged)
{
    // A refused count drops only the drivers: the team is still applied, and
    // Driver0_DisplayName=New must not replace "Old" even though that key exists.
    for (const QByteArray& count : {QByteArray("17"), QByteArray("-1"), QByteArray("100000000")}) {
        Write(QStringLiteral("GTO.ini"), "[7]\nTeam=Blue Heron\nNumDrivers=" + count + "\nDriver0_DisplayName=New\n");
        TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
        car.Drivers = {Driver(QStringLiteral("Old"))};
        ImportEntryList(model_, car);
        EXPECT_EQ(car.TeamName, QStringLiteral("Blue Heron")) << count.constData();
        ASSERT_EQ(car.Drivers.size(), 1) << count.constData();
        EXPECT_EQ(car.Drivers[0].FullName, QStringLiteral("Old")) << count.constData();
    }
}

TEST_F(EntryListTest, IniWithoutTheCarsSectionSkipsTheTextFile)
{
    Write(QStringLiteral("GTO.ini"), "[8]\nTeam=Other\n");
    // This line would match car 7, so the empty team name proves that an existing .ini decides
    // alone, even without a section for the car.
    Write(QStringLiteral("GTO.txt"), "7|x|y|Blue Heron|Falcon|Acme|0\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    EXPECT_EQ(ImportEntryList(model_, car), QStringLiteral("7 not in ") + Path(QStringLiteral("GTO.ini")));
    EXPECT_EQ(car.TeamName, QString());
}

TEST_F(EntryListTest, ClassNameWithSlashReadsTheListOfItsFirstPart)
{
    // " GT Pro / Am" is cut at the slash to " GT Pro " and trimmed to "GT Pro", which gives this
    // file name. The inner space stays.
    Write(QStringLiteral("GT Pro.txt"), "7|x|y|Blue Heron|Falcon|Acme|0\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral(" GT Pro / Am"));
    EXPECT_EQ(ImportEntryList(model_, car), QString());
    EXPECT_EQ(car.TeamName, QStringLiteral("Blue Heron"));
}

TEST_F(EntryListTest, CommaLineFillsTheCarsFields)
{
    // Counting from 0, field 0 is the number, 1 to 7 are not checked here, 8 is the make, 9 the
    // nationality, 10 the team, then sponsor, home town, chassis, engine and tires. Quotes protect
    // the comma inside the team name, and " Falcon " loses its spaces.
    Write(QStringLiteral("GTO.txt"), "\"7\",a,b,c,d,e,f,g, Falcon ,GBR,\"Blue, Heron\",Acme,Leeds,C-7,V8,Softco\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    EXPECT_EQ(ImportEntryList(model_, car), QString());
    EXPECT_EQ(car.Vehicle, QStringLiteral("Falcon"));
    EXPECT_EQ(car.Nationality, QStringLiteral("GBR"));
    EXPECT_EQ(car.TeamName, QStringLiteral("Blue, Heron"));
    EXPECT_EQ(car.Sponsor, QStringLiteral("Acme"));
    EXPECT_EQ(car.HomeTown, QStringLiteral("Leeds"));
    EXPECT_EQ(car.Chassis, QStringLiteral("C-7"));
    EXPECT_EQ(car.Engine, QStringLiteral("V8"));
    EXPECT_EQ(car.TireSupplier, QStringLiteral("Softco"));
}

TEST_F(EntryListTest, TabListSkipsItsHeaderLine)
{
    // Car 17 comes before car 7, so a match on part of the number would take the wrong line. The
    // team is the last field, so the carriage return must not end up in it.
    Write(QStringLiteral("GTO.txt"), "No\tA\tB\tC\tD\tE\tF\tG\tMake\tNat\tTeam\r\n"
                                     "\"17\"\ta\tb\tc\td\te\tf\tg\tOther\tUSA\tWrong\r\n"
                                     "\"7\"\ta\tb\tc\td\te\tf\tg\tFalcon\tGBR\tBlue Heron\r\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    car.Sponsor = QStringLiteral("kept");
    EXPECT_EQ(ImportEntryList(model_, car), QString());
    EXPECT_EQ(car.Vehicle, QStringLiteral("Falcon"));
    EXPECT_EQ(car.TeamName, QStringLiteral("Blue Heron"));
    EXPECT_EQ(car.Sponsor, QStringLiteral("kept")); // the line ends before the sponsor
}

TEST_F(EntryListTest, FirstLineWithPipeMakesThePipeForm)
{
    // The first line fixes the form for the whole file. Line two would fit car 7 in comma form but
    // is passed over, and the pipe line after it is used.
    Write(QStringLiteral("GTO.txt"), "1|x|y|Red Team|Make|Sp|0\n"
                                     "\"7\",a,b,c,d,e,f,g,Comma Make,GBR,Comma Team\n"
                                     "7|x|y|Pipe Team|Pipe Make|Pipe Sponsor|0\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    EXPECT_EQ(ImportEntryList(model_, car), QString());
    EXPECT_EQ(car.TeamName, QStringLiteral("Pipe Team"));
    EXPECT_EQ(car.Vehicle, QStringLiteral("Pipe Make"));
    EXPECT_EQ(car.Sponsor, QStringLiteral("Pipe Sponsor"));
}

TEST_F(EntryListTest, CarMissingFromTextListGivesNotInNote)
{
    // Unlike the .ini form, a text list gives this note only when no line matches; a match returns
    // an empty string.
    Write(QStringLiteral("GTO.txt"), "1|x|y|Red Team|Make|Sp|0\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    EXPECT_EQ(ImportEntryList(model_, car), QStringLiteral("7 not in ") + Path(QStringLiteral("GTO.txt")));
    EXPECT_EQ(car.TeamName, QString());
}

TEST_F(EntryListTest, PipeMakeReplacesVehicleOnlyWhenNotContained)
{
    struct Case
    {
        const char* vehicle;
        const char* make;
        const char* expected;
    };
    const Case cases[] = {
        {"Falcon GT3 Evo", "GT3", "Falcon GT3 Evo"}, // already contained
        {"Falcon GT3", "Hawk", "Hawk"},              // another make
        {"Falcon GT3", "  ", "Falcon GT3"},          // empty after trimming
    };
    for (const Case& c : cases) {
        // Starting with a QByteArray makes each + a concatenation; two plain char pointers cannot
        // be added.
        Write(QStringLiteral("GTO.txt"), QByteArray("7|x|y|Team|") + c.make + "|Sp|0\n");
        TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
        car.Vehicle = QString::fromLatin1(c.vehicle);
        ImportEntryList(model_, car);
        EXPECT_EQ(car.Vehicle, QString::fromLatin1(c.expected)) << c.make;
    }
}

TEST_F(EntryListTest, PipeDriverCountRules)
{
    struct Case
    {
        const char* tail; // from the driver count on
        QStringList names;
    };
    // Each driver takes four fields: name, home town, nationality, category. With count 2 and only
    // four fields, one driver is made and "Old" is gone. Refused counts and 0 leave the old list
    // as it was.
    const Case cases[] = {
        {"2|Ann Lee| Leeds |GBR|Gold|Bo Kim|Oslo|NOR|Silver", {QStringLiteral("Ann Lee"), QStringLiteral("Bo Kim")}},
        {"2|Ann Lee|Leeds|GBR|Gold", {QStringLiteral("Ann Lee")}},     // one of two given
        {"12|Ann Lee|Leeds|GBR|Gold", {QStringLiteral("Old")}},        // ignored
        {"100|Ann Lee|Leeds|GBR|Gold", {QStringLiteral("Old")}},       // too long to be read
        {"x|Ann Lee|Leeds|GBR|Gold", {QStringLiteral("Old")}},         // not a number
        {"0|Ann Lee|Leeds|GBR|Gold", {QStringLiteral("Old")}},         // no drivers
        {"1| Ann Lee |Leeds|GBR|Gold", {QStringLiteral(" Ann Lee ")}}, // names are not trimmed
    };
    for (const Case& c : cases) {
        Write(QStringLiteral("GTO.txt"), QByteArray("7|x|y|Team|Make|Sp|") + c.tail + "\n");
        TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
        car.Drivers = {Driver(QStringLiteral("Old"))};
        // The note stays empty for refused counts too, since the car's line was found.
        EXPECT_EQ(ImportEntryList(model_, car), QString()) << c.tail;
        QStringList names;
        for (const TTeamDriver& driver : car.Drivers)
            names << driver.FullName;
        EXPECT_EQ(names, c.names) << c.tail;
    }
}

TEST_F(EntryListTest, PipeDriverDetailsAreTrimmedAndEmptyOnesKeepTheirValue)
{
    // The empty field between the pipes is the nationality, so NOR survives while the other
    // details are filled. The name equals the old one, so this does not show what a changed name
    // would keep.
    Write(QStringLiteral("GTO.txt"), "7|x|y|Team|Make|Sp|1|Old| Leeds ||Gold\n");
    TCompetitorInfo car = Car(QStringLiteral("7"), QStringLiteral("GTO"));
    TTeamDriver old = Driver(QStringLiteral("Old"));
    old.Nationality = QStringLiteral("NOR");
    car.Drivers = {old};
    ImportEntryList(model_, car);
    ASSERT_EQ(car.Drivers.size(), 1);
    EXPECT_EQ(car.Drivers[0].HomeTown, QStringLiteral("Leeds"));
    EXPECT_EQ(car.Drivers[0].Nationality, QStringLiteral("NOR"));
    EXPECT_EQ(car.Drivers[0].Category, QStringLiteral("Gold"));
}

TEST_F(EntryListTest, ClassNameCannotReachOutsideTheDataFolder)
{
    Write(QStringLiteral("x.ini"), "[7]\nTeam=Outside\n");
    // x.ini holds a section for car 7, so any name that resolved to it would set the team. The
    // backslash form matters where that character separates folders.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("a\\..\\x")}) {
        TCompetitorInfo car = Car(QStringLiteral("7"), name);
        const QString note = ImportEntryList(model_, car);
        // Only the start is compared, which is enough to tell the not-found note from the "not in"
        // one.
        EXPECT_TRUE(note.startsWith(QStringLiteral("Entry List "))) << qPrintable(note);
        EXPECT_EQ(car.TeamName, QString()) << qPrintable(name);
    }
}

} // namespace
