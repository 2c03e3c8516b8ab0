/*
 * Saves a small field of cars with SaveEntryList into a scratch folder and compares the text
 * files, ini files and backups with what was put in. Field supplies the same cars and classes to
 * each test, and Lines reads a written text file back line by line. The save time is passed in, so
 * closing lines and backup names can be compared literally. The last test imports the saved files
 * into a second model.
 */
#include "model/entrylist.h"
#include "model/entrylistwriter.h"

#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QDateTime Saved(QDate(2024, 5, 26), QTime(16, 30, 5));
const QDateTime Later(QDate(2024, 5, 26), QTime(17, 0, 0));

// The reference points into CompetitorList, and appending another car can move the elements. Field
// therefore fills in car 7 completely before it adds car 12.
TCompetitorInfo& AddCar(RaceModel& model, const QString& number, int classIndex)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.ClassIndex = classIndex;
    model.CompetitorList.append(car);
    return model.CompetitorList.last();
}

// A car refers to its class by the place in ClassTable, so the order of these calls fixes the
// ClassIndex values: GT3 is 0, LMP 2/Pro is 1.
void AddClass(RaceModel& model, const QString& name)
{
    TClassLeader leader;
    leader.ClassName = name;
    model.ClassTable.append(leader);
}

TTeamDriver Driver(const QString& name, const QString& town, const QString& nation, const QString& grade)
{
    TTeamDriver d;
    d.FullName = name;
    d.HomeTown = town;
    d.Nationality = nation;
    d.Category = grade;
    return d;
}

// Two classes, a car of each, a car without a number and a class without cars.
void Field(RaceModel& model)
{
    AddClass(model, QStringLiteral("GT3"));
    AddClass(model, QStringLiteral("LMP 2/Pro"));
    AddClass(model, QStringLiteral("Empty"));
    TCompetitorInfo& seven = AddCar(model, QStringLiteral("7"), 0);
    seven.FirstName = QStringLiteral("Ana");
    seven.LastName = QStringLiteral("Ruiz");
    seven.Nation = QStringLiteral("ESP");
    seven.TeamName = QStringLiteral("Équipe Ruiz");
    seven.Vehicle = QStringLiteral("Porsche");
    seven.Sponsor = QStringLiteral("Acme");
    seven.Drivers = {Driver("Ana Ruiz", "Madrid", "ESP", "Gold"), Driver("Bo Li", "Macau", "CHN", "Silver")};
    TCompetitorInfo& twelve = AddCar(model, QStringLiteral("12"), 1);
    twelve.FirstName = QStringLiteral("Cy");
    twelve.LastName = QStringLiteral("Fox");
    twelve.Nation = QStringLiteral("A;B"); // ";" but no "/" in the last name: the usual form
    twelve.TeamName = QStringLiteral("Fox Racing");
    // Belongs to GT3 by its index, yet is expected in none of the files, since its number is
    // empty.
    AddCar(model, QString(), 0);
}

// A file that cannot be opened gives the one line "<missing>", which differs from the empty list
// of an empty file, so a failed comparison shows which it was.
QStringList Lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(EntryListWriter, WritesTheTextAndIniFilesOfTheFieldAndOfEachClass)
{
    ScopedDataFolder folder;
    RaceModel model;
    Field(model);
    QString error;
    ASSERT_TRUE(SaveEntryList(model, folder.Path("event.txt"), Saved, &error)) << error.toStdString();

    // Seven fields up to the driver count, then name, town, nation and grade for each driver: 7 +
    // 2 × 4 = 15 fields.
    const QString seven = QStringLiteral("7|GT3|Ana Ruiz,ESP|Équipe Ruiz|Porsche|Acme|2|Ana Ruiz|Madrid|ESP|Gold|Bo "
                                         "Li|Macau|CHN|Silver");
    // The empty vehicle and sponsor keep their places, so the driver count stays the seventh
    // field.
    const QString twelve = QStringLiteral("12|LMP 2/Pro|Cy Fox,A;B|Fox Racing|||0");
    const QString closing = QStringLiteral("Entry List saved at 2024-05-26 16:30:05");
    EXPECT_EQ(Lines(folder.Path("event.txt")), (QStringList{seven, twelve, closing}));
    EXPECT_EQ(Lines(folder.Path("GT3.txt")), (QStringList{seven, closing}));
    EXPECT_EQ(Lines(folder.Path("LMP-2_Pro.txt")), (QStringList{twelve, closing}));
    EXPECT_EQ(Lines(folder.Path("Empty.txt")), QStringList{closing});
    EXPECT_FALSE(QFileInfo::exists(folder.Path("Empty.ini")));

    const IniFile ini(folder.Path("event.ini"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"7", "12"}));
    EXPECT_EQ(ini.ReadString("7", "ClassName", ""), QStringLiteral("GT3"));
    EXPECT_EQ(ini.ReadString("7", "Residence", ""), QStringLiteral("ESP"));
    EXPECT_EQ(ini.ReadString("7", "Driver", ""), QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(ini.ReadString("7", "Team", ""), QStringLiteral("Équipe Ruiz"));
    // The default of -1 tells a missing key from a stored 0, which matters for car 12 below.
    EXPECT_EQ(ini.ReadInteger("7", "NumDrivers", -1), 2);
    // Driver keys count from 0, so Driver1 is the second driver.
    EXPECT_EQ(ini.ReadString("7", "Driver1_DisplayName", ""), QStringLiteral("Bo Li"));
    EXPECT_EQ(ini.ReadString("7", "Driver1_Grade", ""), QStringLiteral("Silver"));
    EXPECT_EQ(ini.ReadInteger("12", "NumDrivers", -1), 0);
    EXPECT_EQ(IniFile(folder.Path("GT3.ini")).ReadSections(), QStringList{"7"});
    EXPECT_EQ(IniFile(folder.Path("LMP-2_Pro.ini")).ReadSections(), QStringList{"12"});
}

TEST(EntryListWriter, ASecondSaveBacksUpTheTextAndClassIniFilesAndKeepsLeftCarsInTheMainIni)
{
    ScopedDataFolder folder;
    RaceModel model;
    Field(model);
    ASSERT_TRUE(SaveEntryList(model, folder.Path("event.txt"), Saved, nullptr));
    model.CompetitorList.removeAt(0); // car 7 has left
    ASSERT_TRUE(SaveEntryList(model, folder.Path("event.txt"), Later, nullptr));

    // The backup carries the time of the second save in its name and the first save's closing line
    // inside, at index 2 after the two cars.
    EXPECT_EQ(Lines(folder.Path("event_2024-05-26_170000.bak")).value(2),
              QStringLiteral("Entry List saved at 2024-05-26 16:30:05"));
    EXPECT_EQ(Lines(folder.Path("event.txt")).value(0).left(3), QStringLiteral("12|"));
    // The main ini is updated in place, so section 7 outlives the car; GT3.ini below is rebuilt
    // from the current field, which has no numbered GT3 car left.
    EXPECT_EQ(IniFile(folder.Path("event.ini")).ReadSections(), (QStringList{"7", "12"}));
    EXPECT_FALSE(QFileInfo::exists(folder.Path("GT3.ini"))); // moved away and not written again
    EXPECT_EQ(IniFile(folder.Path("GT3_2024-05-26_170000.bak")).ReadSections(), QStringList{"7"});
    EXPECT_EQ(Lines(folder.Path("GT3.txt")), QStringList{"Entry List saved at 2024-05-26 17:00:00"});
}

TEST(EntryListWriter, ASavedListReadsBackThroughTheImport)
{
    for (const bool viaText : {false, true}) {
        ScopedDataFolder folder;
        RaceModel model;
        Field(model);
        ASSERT_TRUE(SaveEntryList(model, folder.Path("event.txt"), Saved, nullptr));
        // The second pass takes the class ini away; the import must then give the same result
        // without it.
        if (viaText)
            QFile::remove(folder.Path("GT3.ini"));

        RaceModel fresh;
        Field(fresh);
        TCompetitorInfo& car = fresh.CompetitorList[0];
        // Cleared so that the values checked below can come from nowhere but the saved files.
        car.TeamName.clear();
        car.Drivers.clear();
        ImportEntryList(fresh, car);
        EXPECT_EQ(car.TeamName, QStringLiteral("Équipe Ruiz")) << viaText;
        ASSERT_EQ(car.Drivers.size(), 2) << viaText;
        EXPECT_EQ(car.Drivers[1].FullName, QStringLiteral("Bo Li"));
        EXPECT_EQ(car.Drivers[1].HomeTown, QStringLiteral("Macau"));
    }
}

} // namespace
