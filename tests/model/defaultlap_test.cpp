/*
 * Checks the default lap file: SaveDefaultLap picks a source lap from the model and writes its
 * section times and its times to each timing line into an ini file in the data folder, and
 * RebuildTrack reads them back into LeaderLastLap. The team car's best lap is taken first,
 * provided it has all line crossings, then the best lap of the car leading MainOrder; tests that
 * fill neither get LeaderLastLap. The fixture points the data folder at a scoped one and sets up a
 * track of three sections and three lines.
 */
#include "model/defaultlap.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/scopeddatafolder.h"

#include "tracktestmodel.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TSectionTimes Entry(const char* name, int32_t time, int32_t lap = 0)
{
    TSectionTimes entry;
    entry.SectionName = QString::fromLatin1(name);
    entry.SectionTime = time;
    entry.Lap = lap;
    return entry;
}

TCrossingInfo Crossing(int64_t elapsed)
{
    TCrossingInfo crossing;
    crossing.ElapsedTime = elapsed;
    return crossing;
}

// A lap ending at elapsed 600000 with lap time 90000 that crossed line A at 540000 and line B at
// 570000 (line SF not recorded).
TLapTimes Lap(QList<TSectionTimes> sections, int64_t lapTime = 90000)
{
    TLapTimes lap;
    lap.ElapsedTime = 600000;
    lap.LapTime = lapTime;
    lap.Sections = std::move(sections);
    // Crossings are stored by timing line index: SF, A, B. An elapsed time of 0 marks a line that
    // was not recorded. The lap began at 600000 - 90000 = 510000, so A lies 30000 and B 60000 into
    // it.
    lap.Crossings = {Crossing(0), Crossing(540000), Crossing(570000)};
    return lap;
}

class DefaultLapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsValid());
        SetTrack(model, 3.0,
                 {TrackSection("S1", 1.0, "SF", "A"), TrackSection("S2", 1.5, "A", "B"),
                  TrackSection("S3", 0.5, "B", "SF")});
        // The distances are the section ends in metres: 1 mile for A and 1 + 1.5 = 2.5 miles for
        // B.
        model.TrackModel.TimeLines = {TrackLine("SF", 0), TrackLine("A", 1609.344), TrackLine("B", 4023.36)};
        model.TrackModel.TrackName = QStringLiteral("Road Course");
    }

    // Reads the file anew at each call, so it shows the state after the latest save.
    IniFile file() const { return IniFile(data.Path(QStringLiteral("Road Course_DefaultLap.lap"))); }

    ScopedDataFolder data;
    RaceModel model;
};

TEST_F(DefaultLapTest, FileNameIsMadeSafeAndStaysInTheDataFolder)
{
    struct Case
    {
        const char* track;
        const char* file; // "" = no file
    };
    // Slashes, backslashes and colons each become an underscore. The dots in "../etc/x" stay, but
    // without a separator they can no longer lead out of the folder. A blank name gives no file
    // name at all.
    const Case cases[] = {{"Road Course", "Road Course_DefaultLap.lap"},
                          {"../etc/x", ".._etc_x_DefaultLap.lap"},
                          {"a\\b:c", "a_b_c_DefaultLap.lap"},
                          {"", ""},
                          {"   ", ""}};
    for (const Case& c : cases) {
        model.TrackModel.TrackName = QString::fromLatin1(c.track);
        const QString expected = *c.file ? data.Path(QString::fromLatin1(c.file)) : QString();
        EXPECT_EQ(DefaultLapFileName(model), expected) << c.track;
    }

    model.TrackModel.TrackName.clear();
    // Without a track name there is no file to write, so the save reports false and the folder
    // stays empty.
    EXPECT_FALSE(SaveDefaultLap(model));
    EXPECT_TRUE(QDir(data.Folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    model.TrackModel.TrackName = QStringLiteral("../escape");
    model.LeaderLastLap = Lap({Entry("S1", 50000)});
    EXPECT_TRUE(SaveDefaultLap(model));
    // Hidden files are listed too, because on Unix a name that begins with a dot is hidden.
    EXPECT_EQ(QDir(data.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({".._escape_DefaultLap.lap"}));
}

TEST_F(DefaultLapTest, WritesSectionTimesAndTimesToEachLineFromTheStartOfTheLap)
{
    model.LeaderLastLap = Lap({Entry("S1", 50000, 3), Entry("S2", 0), Entry("S3", 10000, 3)});
    ASSERT_TRUE(SaveDefaultLap(model));
    const IniFile ini = file();
    EXPECT_EQ(ini.ReadString("S1", "Name", ""), QStringLiteral("S1"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S1", "Length", 0), 1.0);
    EXPECT_EQ(ini.ReadInteger("S1", "SectionTime", 0), 50000);
    EXPECT_EQ(ini.ReadInteger("S1", "Lap", 0), 3);
    EXPECT_FALSE(ini.SectionExists("S2")); // no time on the lap
    // 540000 - (600000 - 90000) = 30000: the file holds times from the start of the lap, not from
    // the start of the session.
    EXPECT_EQ(ini.ReadInteger("A", "TimeToLine", 0), 30000);
    EXPECT_EQ(ini.ReadString("A", "Name", ""), QStringLiteral("A"));
    EXPECT_EQ(ini.ReadInteger("B", "TimeToLine", 0), 60000);
    EXPECT_FALSE(ini.SectionExists("SF")); // not crossed
}

TEST_F(DefaultLapTest, ClassKeysAreWrittenWhereTheSourceLapHasNoTime)
{
    model.LeaderLastLap = Lap({Entry("S1", 0), Entry("S2", 100000)});
    TCompetitorInfo leader;
    leader.Number = QStringLiteral("3");
    leader.BestLap = Lap({Entry("S1", 47000), Entry("S2", 0)}, 91000);
    // MainOrder stays empty, so the source is still LeaderLastLap; this car is reached only
    // through the class table.
    model.CompetitorList = {leader};
    TClassLeader gt;
    gt.ClassName = QStringLiteral("GT");
    gt.LeaderIndex = 0;
    TClassLeader empty;
    empty.ClassName = QStringLiteral("P2");
    empty.LeaderIndex = -1;
    model.ClassTable = {gt, empty};
    ASSERT_TRUE(SaveDefaultLap(model));

    const IniFile ini = file();
    // The source lap has no time for S1, so the group holds nothing but the class key, without
    // name or length.
    EXPECT_EQ(ini.ReadSection("S1"), QStringList({"GT"}));
    EXPECT_EQ(ini.ReadInteger("S1", "GT", 0), 47000);
    // The class leader's own lap has no time for S2, so no key is written for it.
    EXPECT_FALSE(ini.ValueExists("S2", "GT"));
    // The class leader's lap of 91000 began at 509000, and 540000 - 509000 = 31000.
    EXPECT_EQ(ini.ReadInteger("A", "GT", 0), 31000);
    // A leader index of -1 means that the class has no leader, and it gets no keys.
    EXPECT_FALSE(ini.ValueExists("A", "P2"));
}

TEST_F(DefaultLapTest, TeamCarLapIsUsedOnlyWhenItCrossedEveryLine)
{
    TCompetitorInfo leader;
    leader.Number = QStringLiteral("3");
    leader.BestLap = Lap({Entry("S1", 45000)});
    model.CompetitorList = {leader};
    // The first place is at index 1, so index 0 only needs a filler; the second entry points to
    // competitor 0.
    model.MainOrder = {TScoreboard{}, TScoreboard{0, 0}};
    model.LeaderLastLap = Lap({Entry("S1", 99000)});
    model.ReferenceCompetitor.Number = QStringLiteral("7");
    model.ReferenceCompetitor.BestLap = Lap({Entry("S1", 44000)}, 88000);
    // Two crossings are left for three timing lines, so the lap is passed over for the leader's.
    // The full lap set further down is accepted although its SF entry is 0.
    model.ReferenceCompetitor.BestLap.Crossings.removeLast(); // misses line B

    ASSERT_TRUE(SaveDefaultLap(model));
    EXPECT_EQ(file().ReadInteger("S1", "SectionTime", 0), 45000); // the leader's

    model.ReferenceCompetitor.BestLap = Lap({Entry("S1", 44000)}, 88000);
    ASSERT_TRUE(SaveDefaultLap(model));
    EXPECT_EQ(file().ReadInteger("S1", "SectionTime", 0), 44000); // the team car's
    // With a lap time of 88000 the lap began at 512000, so A is 28000 into it.
    EXPECT_EQ(file().ReadInteger("A", "TimeToLine", 0), 28000);
}

TEST_F(DefaultLapTest, KeysNotWrittenAgainKeepTheirValuesAndTheRebuildReadsTheFileBack)
{
    // S9 is not a section of this track and Extra is not a key the save writes; both show that
    // saving updates the file instead of replacing it.
    ASSERT_TRUE(data.Write("Road Course_DefaultLap.lap", "[S9]\nSectionTime=1\n[S1]\nExtra=5\n"));
    model.LeaderLastLap = Lap({Entry("S1", 50000), Entry("S2", 100000), Entry("S3", 40000)});
    ASSERT_TRUE(SaveDefaultLap(model));
    EXPECT_EQ(file().ReadInteger("S9", "SectionTime", 0), 1);
    EXPECT_EQ(file().ReadInteger("S1", "Extra", 0), 5);

    RaceModel next;
    SetTrack(
        next, 3.0,
        {TrackSection("S1", 1.0, "SF", "A"), TrackSection("S2", 1.5, "A", "B"), TrackSection("S3", 0.5, "B", "SF")});
    next.TrackModel.TrackName = QStringLiteral("Road Course");
    RebuildTrack(next, true);
    // The lap time read back is the sum of the sections, 50000 + 100000 + 40000, not the 90000 of
    // the lap that was saved.
    EXPECT_EQ(next.LeaderLastLap.LapTime, 190000);
    ASSERT_GT(next.LeaderLastLap.Sections.size(), 1);
    ASSERT_GT(next.LeaderLastLap.Crossings.size(), 2);
    EXPECT_EQ(next.LeaderLastLap.Sections.at(1).SectionTime, 100000);
    // The crossings come back as times from the start of the lap, as if that lap had begun at 0.
    EXPECT_EQ(next.LeaderLastLap.Crossings.at(1).ElapsedTime, 30000);
    EXPECT_EQ(next.LeaderLastLap.Crossings.at(2).ElapsedTime, 60000);
}

} // namespace
