/*
 * Checks how a class name becomes the name of its menu item and how the filter reads each item's
 * check mark from the settings file under that name. The two belong together: the item name is the
 * key in the file, so it has to be a valid key and different for different classes.
 */
#include <gtest/gtest.h>

#include "app/core/classfilter.h"
#include "app/core/startupwindows.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

namespace {

// Builds the leader list that the filter is filled from, setting the class name alone and keeping
// the order given.
ArrayOfLeaders ClassesNamed(const QStringList& names)
{
    ArrayOfLeaders classes;
    for (const QString& name : names) {
        TClassLeader leader;
        leader.ClassName = name;
        classes.append(leader);
    }
    return classes;
}

} // namespace

// A hyphen becomes an underscore and a blank is dropped. Other signs become their hexadecimal
// character code between underscores, such as 2E for the full stop.
TEST(ClassFilter, ItemNamesKeepLettersDigitsAndUnderscoreAndEscapeTheRest)
{
    const struct
    {
        const char* className;
        const char* itemName;
    } cases[] = {
        {"GT-Pro Am", "mnuGT_ProAm"}, {"LMP2", "mnuLMP2"},  {"GT3.Pro", "mnuGT3_2E_Pro"}, {"GT3=Pro", "mnuGT3_3D_Pro"},
        {"P]1", "mnuP_5D_1"},         {"A&B", "mnuA_26_B"}, {"GT:3", "mnuGT_3"}, // made safe for a file name first
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassFilter::ItemName(QString::fromUtf8(c.className)), QString::fromLatin1(c.itemName))
            << c.className;
    // These two differ in one sign. If it were simply dropped, both classes would share one key,
    // and hiding one would hide the other.
    EXPECT_NE(ClassFilter::ItemName(QStringLiteral("GT3.Pro")), ClassFilter::ItemName(QStringLiteral("GT3=Pro")));
    EXPECT_EQ(ClassFilter::ItemName(QStringLiteral("GT3.Pro")), ClassFilter::ItemName(QStringLiteral("GT3.Pro")));
    for (const auto& c : cases)
        EXPECT_TRUE(IniFile::IsValidKeyName(ClassFilter::ItemName(QString::fromUtf8(c.className)))) << c.className;
}

// The fallback goes by section, not by key. F2 has a section, so GT3, which it does not mention,
// reads checked although the main window's section has it off. F1 has none and takes over the main
// window's marks.
TEST(ClassFilter, ReadsTheWindowsSectionOrElseTheMainWindowsDefaultChecked)
{
    ScopedDataFolder data;
    const QString file = ClassFilter::FileName();
    {
        IniFile ini(file);
        ini.WriteBool(MainWindowName, QStringLiteral("mnuGT3"), false);
        ini.WriteBool(QStringLiteral("F2"), QStringLiteral("mnuLMP2"), false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The third class has no name and is there to show that it is passed over.
    const ArrayOfLeaders classes = ClassesNamed({QStringLiteral("GT3"), QStringLiteral("LMP2"), QString()});

    const struct
    {
        const char* section;
        bool gt3, lmp2;
    } cases[] = {
        {"F1", false, true}, // no section of its own: "frmMain"
        {"F2", true, false}, // its own section; a missing key reads checked
        {"", false, true},
    };
    for (const auto& c : cases) {
        ClassFilter filter;
        filter.Fill(classes, file, QString::fromLatin1(c.section));
        ASSERT_EQ(filter.Items().size(), 2) << c.section; // the unnamed class gets no item
        EXPECT_EQ(filter.Items().at(0).Checked, c.gt3) << c.section;
        EXPECT_EQ(filter.Items().at(1).Checked, c.lmp2) << c.section;
    }
}
