/*
 * Checks the class table of a race model: finding or creating a class by name, and where its
 * colour and limits come from. A new class takes its colour from the ini file in the data folder
 * if there is one, else from the built-in table, else white. The model then keeps a non-zero
 * colour, so later edits of the file do not reach it, while a colour set by the user goes to both
 * the model and the file.
 */
#include <gtest/gtest.h>

#include "model/classes.h"
#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

TEST(Classes, FoundWithoutRegardToCaseAndBlanks)
{
    ScopedDataFolder data;
    RaceModel model;
    EXPECT_EQ(FindClass(model, "GTD", true), 0);
    EXPECT_EQ(FindClass(model, "  gtd ", false), 0);
    EXPECT_EQ(FindClass(model, "Gtd", true), 0);
    EXPECT_EQ(FindClass(model, "LMP2", false), -1);
    EXPECT_EQ(model.ClassTable.size(), 1);
    for (const QString& blank : {QString(), QString("   ")}) {
        // A blank name never creates a class, even when creation is asked for, and its colour
        // falls back to white.
        EXPECT_EQ(FindClass(model, blank, true), -1);
        EXPECT_EQ(ClassColour(model, blank), 0xFFFFFF);
    }
    EXPECT_EQ(model.ClassTable.size(), 1);
}

TEST(Classes, NewClassTakesTheTrimmedNameAndBuiltInColourByExactName)
{
    ScopedDataFolder data;
    RaceModel model;
    const int lower = FindClass(model, " gtd ", true);
    ASSERT_EQ(lower, 0);
    ASSERT_EQ(model.ClassTable.size(), 1);
    // The entry keeps the case it was created with. Built-in colours need the exact name, so "gtd"
    // stays white where "GTD" would get 0x80FF80; the same rule separates "DPi" from "DPI" below.
    EXPECT_EQ(model.ClassTable.at(lower).ClassName, "gtd");
    EXPECT_EQ(model.ClassTable.at(lower).Colour, 0xFFFFFF);
    EXPECT_EQ(model.ClassTable.at(lower).LeaderIndex, 0);
    EXPECT_EQ(model.ClassTable.at(lower).BestTime, 0);

    struct Case
    {
        QString name;
        int32_t colour;
    };
    for (const Case& c : {Case{"DPi", 0x0000FF}, Case{"GTLM", 0x8080FF}, Case{"LMP2", 0x008000}, Case{"GTD", 0x80FF80},
                          Case{"GS", 0x008000}, Case{"ST", 0x80FF80}, Case{"DPI", 0xFFFFFF}, Case{"GT", 0xFFFFFF}}) {
        EXPECT_EQ(BuiltInClassColour(c.name), c.colour) << qPrintable(c.name);
        RaceModel fresh;
        EXPECT_EQ(ClassColour(fresh, c.name), c.colour) << qPrintable(c.name);
    }
    EXPECT_EQ(BuiltInClassColour(" GTD"), 0xFFFFFF);
}

TEST(Classes, ColourFileOverridesBuiltInAndBringsDriveTimes)
{
    ScopedDataFolder data;
    // The $ prefix marks a hexadecimal value. Both files must exist before FindClass creates the
    // class, since that is when colour, drive times and threshold are read.
    ASSERT_TRUE(data.Write("ClassColors.ini", "[ClassColors]\nGTD=$123456\nGT=0\n"
                                              "[MinimumDriveTimes]\nGTD=1800\n[MaximumDriveTimes]\nGTD=7200\n"));
    ASSERT_TRUE(data.Write("ClassMenus.ini", "[LSP Threshold]\nGTD=95\n"));
    RaceModel model;
    const int gtd = FindClass(model, "GTD", true);
    ASSERT_EQ(gtd, 0);
    ASSERT_EQ(model.ClassTable.size(), 1);
    const TClassLeader& leader = model.ClassTable.at(gtd);
    EXPECT_EQ(leader.Colour, 0x123456);
    EXPECT_EQ(leader.MinimumDriveTime, 1800);
    EXPECT_EQ(leader.MaximumDriveTime, 7200);
    EXPECT_EQ(leader.LSPThreshold, 95);
    EXPECT_EQ(ReadLSPThreshold("gtd"), 95);
    EXPECT_EQ(ReadLSPThreshold("GT"), 0);

    // A colour of 0 in the file is read again at every call.
    const int gt = FindClass(model, "GT", true);
    ASSERT_EQ(gt, 1);
    ASSERT_EQ(model.ClassTable.size(), 2);
    // The 0 from the file wins over the built-in white for "GT".
    EXPECT_EQ(model.ClassTable.at(gt).Colour, 0);
    ASSERT_TRUE(data.Write("ClassColors.ini", "[ClassColors]\nGT=$654321\n"));
    EXPECT_EQ(ClassColour(model, "GT"), 0x654321);
    // Read once: a later change of the file is not seen.
    ASSERT_TRUE(data.Write("ClassColors.ini", "[ClassColors]\nGT=$111111\nGTD=$222222\n"));
    EXPECT_EQ(ClassColour(model, "GT"), 0x654321);
    // GTD was missing from the previous version of the file and is different in this one, yet the
    // model still answers with the value read at creation.
    EXPECT_EQ(ClassColour(model, "gtd"), 0x123456);
}

TEST(Classes, SetColourStaysInForceAndIsSaved)
{
    ScopedDataFolder data;
    RaceModel model;
    ASSERT_TRUE(SetClassColour(model, "Proto", 0x0A0B0C));
    const int proto = FindClass(model, "proto", false);
    ASSERT_GE(proto, 0);
    EXPECT_EQ(ClassColour(model, "PROTO"), 0x0A0B0C);
    EXPECT_EQ(IniFile(data.Path("ClassColors.ini")).ReadInteger("ClassColors", "Proto", 0), 0x0A0B0C);
    // A second model has nothing in memory, so it can only get the colour from the saved file.
    RaceModel other;
    EXPECT_EQ(ClassColour(other, "Proto"), 0x0A0B0C);

    // False means that nothing was saved: a blank name is no class, and a name with a bracket is
    // not written to the ini file.
    EXPECT_FALSE(SetClassColour(model, "", 5));
    EXPECT_FALSE(SetClassColour(model, "GT]", 0x010101));
    EXPECT_EQ(ClassColour(model, "GT]"), 0x010101); // set in memory all the same
    EXPECT_FALSE(IniFile(data.Path("ClassColors.ini")).ValueExists("ClassColors", "GT]"));
}

TEST(Classes, NameByIndex)
{
    ScopedDataFolder data;
    RaceModel model;
    FindClass(model, "GT", true);
    EXPECT_EQ(GetClassNameByIndex(model, 0), "GT");
    // An index outside the table gives an empty name, on either side.
    EXPECT_EQ(GetClassNameByIndex(model, 1), "");
    EXPECT_EQ(GetClassNameByIndex(model, -1), "");
}
