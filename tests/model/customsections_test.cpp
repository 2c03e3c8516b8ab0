/*
 * Checks how LoadCustomSections extends a track from an ini file that lies beside the map file and
 * shares its base name. Each test writes the definition text, loads it into a small oval and looks
 * at the sections, timing lines or log that result. The fixture marks the track as custom-defined
 * and gives it timing lines, which keeps the loader from rebuilding it; the tests on rebuilding
 * undo one of these conditions. Section and track lengths are in miles, line distances in metres.
 */
#include "model/customsections.h"
#include "model/racemodel.h"

#include "tracktestmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class CustomSectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The map itself is never created; its path only tells the loader where to look for
        // Oval.ini.
        model.MapFileName = dir.filePath(QStringLiteral("Oval.map"));
        SetTrack(model, 2.5, {TrackSection("S1", 2.5, "SF", "SF", "S")});
        model.TrackModel.TimeLines = {TrackLine("SF", 0.0), TrackLine("T3", 1500.0)};
        model.TrackModel.CustomDefined = true; // no rebuild unless a test says otherwise
    }

    void writeDefinition(const QByteArray& text)
    {
        // The file object closes at the end of this helper, so the text is on disk before the
        // loader opens it. Opening for writing alone also empties the file, so a second call
        // replaces the first definition.
        QFile file(dir.filePath(QStringLiteral("Oval.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
    RaceModel model;
};

TEST_F(CustomSectionsTest, SectionAcrossTheFinishLineAddsTheTrackLength)
{
    // The value of Sections is the highest index, not a count: with 1, both Section_0 and
    // Section_1 are read. S1 is on the track already and is not added twice, and the blanks around
    // T3SF are dropped.
    writeDefinition("[Track]\nSections=1\n[Sections]\nSection_0=S1\nSection_1= T3SF \n"
                    "[T3SF]\nType=C\nStart=T3\nEnd=SF\n[Alias]\nT3SF=Back straight\n");
    LoadCustomSections(model);

    ASSERT_EQ(SectionNames(model), QStringList({"S1", "T3SF"}));
    const TSectionData& custom = model.TrackModel.Sections.at(1);
    // From 1500 m to 0 m is -0.932 miles; the negative length shows that the section passes the
    // finish line, so the 2.5 miles of the track are added, giving 1.568.
    EXPECT_NEAR(custom.Length, (0 - 1500) / 1609.344 + 2.5, 1e-12);
    EXPECT_NEAR(custom.Length, 1.568, 1e-3);
    EXPECT_EQ(custom.Alias, QStringLiteral("Back straight"));
    EXPECT_EQ(custom.Kind, QStringLiteral("C"));
    EXPECT_EQ(custom.StartLine, QStringLiteral("T3"));
    EXPECT_EQ(custom.EndLine, QStringLiteral("SF"));
    EXPECT_DOUBLE_EQ(custom.StartDistance, 1500.0);
    EXPECT_DOUBLE_EQ(custom.EndDistance, 0.0);
    EXPECT_EQ(model.TrackModel.SectionCount, 2);
    // Custom-defined with timing lines: no rebuild.
    EXPECT_EQ(LineNames(model), QStringList({"SF", "T3"}));
    EXPECT_TRUE(model.MinimumSectionTimes.isEmpty());
}

TEST_F(CustomSectionsTest, LengthThatIsNegativeOrLongerThanTheTrackBecomesZero)
{
    model.TrackModel.TimeLines = {TrackLine("SF", 0.0), TrackLine("A", 4000.0), TrackLine("B", 100.0),
                                  TrackLine("C", 5000.0)};
    model.TrackModel.TrackLength = 1.0; // 1609 m: A to B across the line is still negative
    writeDefinition("[Track]\nSections=2\n[Sections]\nSection_0=AB\nSection_1=SFC\nSection_2=SFB\n"
                    "[AB]\nType=C\nStart=A\nEnd=B\n[SFC]\nType=C\nStart=SF\nEnd=C\n[SFB]\nType=CS\nStart=SF\nEnd=B\n");
    // On this track of 1 mile, AB is -3900 m or -2.423 miles, still -1.423 after adding the track
    // length, so it becomes 0. SFC is 3.107 miles, longer than the track, and becomes 0 too. SFB
    // is 0.062 miles and stays.
    LoadCustomSections(model);
    EXPECT_EQ(SectionNamed(model, "AB").Length, 0.0);
    EXPECT_EQ(SectionNamed(model, "SFC").Length, 0.0);
    EXPECT_NEAR(SectionNamed(model, "SFB").Length, 100 / 1609.344, 1e-12);
}

TEST_F(CustomSectionsTest, ListedSectionThatExistsOnlyTurnsALapSectionIntoACustomOne)
{
    TSectionData lap = TrackSection("LX", 1.2, "SF", "T3", "LP");
    lap.StartDistance = 0;
    TSectionData sector = TrackSection("S2", 0.5, "T3", "SF", "S");
    model.TrackModel.Sections << lap << sector;
    // The name lx finds LX whatever its case. The lines Q and R given for it are ignored, as a
    // section that exists keeps its own lines and length. Only the kind "LP" changes to "C"; S2 is
    // of kind "S" and stays a sector.
    writeDefinition("[Track]\nSections=1\n[Sections]\nSection_0=lx\nSection_1=S2\n"
                    "[lx]\nType=C\nStart=Q\nEnd=R\n[S2]\nType=C\n");
    LoadCustomSections(model);
    ASSERT_EQ(SectionNames(model), QStringList({"S1", "LX", "S2"}));
    EXPECT_EQ(SectionNamed(model, "LX").Kind, QStringLiteral("C"));
    EXPECT_EQ(SectionNamed(model, "LX").StartLine, QStringLiteral("SF"));
    EXPECT_EQ(SectionNamed(model, "LX").Length, 1.2);
    EXPECT_EQ(SectionNamed(model, "S2").Kind, QStringLiteral("S"));
}

TEST_F(CustomSectionsTest, UnknownLineGivesAnUnknownDistanceAndNoLength)
{
    // ONE is read first and has a start distance of 1500, so a value left over from it would show
    // in TWO, whose start line T9 does not exist.
    writeDefinition("[Track]\nSections=1\n[Sections]\nSection_0=ONE\nSection_1=TWO\n"
                    "[ONE]\nType=C\nStart=T3\nEnd=SF\n[TWO]\nType=C\nStart=T9\nEnd=T3\n");
    LoadCustomSections(model);
    const TSectionData& two = SectionNamed(model, "TWO");
    EXPECT_EQ(two.StartDistance, -1.0); // nothing carried over from ONE
    EXPECT_EQ(two.EndDistance, 1500.0);
    EXPECT_EQ(two.Length, 0.0);
    EXPECT_GT(SectionNamed(model, "ONE").Length, 0.0);
}

TEST_F(CustomSectionsTest, OnlyListedIndexesUpToTheHighestAreRead)
{
    // The huge upper index must not matter, as only keys present in the file count. The key
    // section_2 is accepted in lower case, Section_01 is not taken for index 1, and the sections
    // are added in index order.
    writeDefinition("[Track]\nSections=2000000000\n[Sections]\nsection_2=LOW\nSection_01=ZERO\nSection_7=HIGH\n"
                    "[LOW]\nType=C\nStart=SF\nEnd=T3\n[ZERO]\nType=C\n[HIGH]\nType=C\nStart=SF\nEnd=T3\n");
    LoadCustomSections(model);
    EXPECT_EQ(SectionNames(model), QStringList({"S1", "LOW", "HIGH"}));

    // Index 7 is now above the highest index of 6, so LATE is passed over. The model still holds
    // LOW and HIGH from the first load, which is why only LATE is looked for.
    writeDefinition("[Track]\nSections=6\n[Sections]\nSection_7=LATE\n[LATE]\nType=C\n");
    LoadCustomSections(model);
    EXPECT_FALSE(SectionNames(model).contains(QStringLiteral("LATE")));
}

TEST_F(CustomSectionsTest, TimingLinesTakeTheirLoopKeysFromTheFile)
{
    // SF gets values beforehand and no group in the file, while T3 gets a group under its own
    // name; this tells keeping apart from overwriting.
    model.TrackModel.TimeLines[0].DurmoLoopIndex = 4;
    model.TrackModel.TimeLines[0].DurmoLoopName = QStringLiteral("Old");
    writeDefinition("[T3]\nDurmoLoopIndex=7\nDurmoLoopName=Loop 7\n");
    LoadCustomSections(model);
    ASSERT_GT(model.TrackModel.TimeLines.size(), 1);
    EXPECT_EQ(model.TrackModel.TimeLines.at(1).DurmoLoopIndex, 7);
    EXPECT_EQ(model.TrackModel.TimeLines.at(1).DurmoLoopName, QStringLiteral("Loop 7"));
    // A line without keys keeps what it had.
    EXPECT_EQ(model.TrackModel.TimeLines.at(0).DurmoLoopIndex, 4);
    EXPECT_EQ(model.TrackModel.TimeLines.at(0).DurmoLoopName, QStringLiteral("Old"));
}

TEST_F(CustomSectionsTest, TrackIsRebuiltWhenNotCustomDefinedOrWithoutLines)
{
    // With false the flag alone calls for the rebuild; with true it is the lack of timing lines
    // that does.
    for (const bool customDefined : {false, true}) {
        RaceModel fresh;
        fresh.MapFileName = dir.filePath(QStringLiteral("Missing.map"));
        SetTrack(fresh, 2.5, {TrackSection("S1", 2.5, "SF", "SF")});
        fresh.TrackModel.CustomDefined = customDefined;
        LoadCustomSections(fresh);
        // Without a file nothing is added, and the rebuild made the line and gave the kind.
        EXPECT_EQ(SectionNames(fresh), QStringList({"S1"}));
        EXPECT_EQ(LineNames(fresh), QStringList({"SF"}));
        ASSERT_FALSE(fresh.TrackModel.Sections.isEmpty());
        EXPECT_EQ(fresh.TrackModel.Sections.at(0).Kind, QStringLiteral("S"));
    }
}

TEST_F(CustomSectionsTest, RebuildFailureIsWrittenToTheDebugLog)
{
    const QString log = dir.filePath(QStringLiteral("debug.log"));
    ASSERT_TRUE(model.DebugLog.open(log));
    // Without this the rebuild would be skipped, as the track has timing lines, and the bad length
    // below would never be met.
    model.TrackModel.CustomDefined = false;
    // A track length that is not a number makes the rebuild fail. The loader has to log that and
    // still keep C1, which it added from the file.
    model.TrackModel.TrackLength = std::nan("");
    writeDefinition("[Track]\nSections=0\n[Sections]\nSection_0=C1\n[C1]\nType=C\nStart=SF\nEnd=T3\n");
    LoadCustomSections(model); // does not throw
    // Closed before the log is read back, so that all of its text is in the file.
    model.DebugLog.close();
    EXPECT_EQ(SectionNames(model), QStringList({"S1", "C1"}));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Error sort track in LoadCustomSections\n"));
}

} // namespace
