/*
 * Runs RebuildTrack on small tracks and checks what it leaves in the RaceModel. Each test fills a
 * fresh model with sections whose lengths are in miles, adds given time lines, names, files or
 * cars where it needs them, and then rebuilds. The results are read back by name where order
 * doesn't matter and by index where the sorted order is itself the result. Line distances come out
 * in metres, so expected values are built from kMile or written out in metres. Later tests follow
 * the effects further, into reference laps read from files, the laps already stored for a car, and
 * lengths that are extreme or not finite.
 */
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "support/scopeddatafolder.h"
#include "support/testsupport.h"

#include "tracktestmodel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// S1 (SF to A), S2 (A to B), S3 (B to SF): 1.0, 1.5 and 0.5 miles on a 3-mile track, listed out
// of order.
void SetChain(RaceModel& model)
{
    // No time lines are given here, so a test that uses this chain gets its lines from the section
    // ends unless it adds some itself. S3 stands at index 0 until a rebuild sorts it to index 2,
    // which matters to tests that touch Sections by index before rebuilding.
    SetTrack(
        model, 3.0,
        {TrackSection("S3", 0.5, "B", "SF"), TrackSection("S1", 1.0, "SF", "A"), TrackSection("S2", 1.5, "A", "B")});
}

TEST(TrackRebuild, ChainOfSectionsPlacesLinesInMetresAndOrdersTheSections)
{
    RaceModel model;
    SetChain(model);
    RebuildTrack(model, true);

    // The lines follow the chain from SF, not the list, where B is named first. A lies at 1.0
    // mile, and B at 1.0 + 1.5 = 2.5 miles, which is 4023.36 m.
    EXPECT_EQ(LineNames(model), QStringList({"SF", "A", "B"}));
    EXPECT_NEAR(LineNamed(model, "SF").Distance, 0.0, kNear);
    EXPECT_NEAR(LineNamed(model, "A").Distance, 1609.344, kNear);
    EXPECT_NEAR(LineNamed(model, "B").Distance, 4023.36, kNear);
    EXPECT_TRUE(LineNamed(model, "A").AddedByRebuild);
    EXPECT_EQ(SectionNames(model), QStringList({"S1", "S2", "S3"}));
    EXPECT_EQ(model.TrackModel.SectionCount, 3);

    // A section starting at the start/finish line starts at 0 and ends at its length; one ending
    // there ends at the lap length.
    const TSectionData& first = SectionNamed(model, "S1");
    EXPECT_NEAR(first.StartDistance, 0.0, kNear);
    EXPECT_NEAR(first.EndDistance, kMile, kNear);
    const TSectionData& last = SectionNamed(model, "S3");
    EXPECT_NEAR(last.StartDistance, 4023.36, kNear);
    EXPECT_NEAR(last.EndDistance, 3 * kMile, kNear);
    EXPECT_NEAR(SectionNamed(model, "S2").EndDistance, 4023.36, kNear);
    EXPECT_FALSE(model.TrackModel.SectionLinesComplete);
}

TEST(TrackRebuild, SectionStartingAtThePitStartFinishLineStartsAtZero)
{
    RaceModel model;
    // P1 is not linked to S1 by a shared line name: one starts at SFP, the other at SF. Its start
    // can only be placed by treating SFP as the zero point, which puts its end at 0.25 miles, or
    // 402.336 m.
    SetTrack(model, 2.0, {TrackSection("P1", 0.25, "SFP", "PO"), TrackSection("S1", 2.0, "SF", "SF")});
    RebuildTrack(model, true);
    const TSectionData& pit = SectionNamed(model, "P1");
    EXPECT_NEAR(pit.StartDistance, 0.0, kNear);
    EXPECT_NEAR(pit.EndDistance, 0.25 * kMile, kNear);
    // The pit start/finish line stands for the start/finish line.
    EXPECT_EQ(LineNamed(model, "SFP").TrackLine, QStringLiteral("SF"));
    EXPECT_EQ(LineNamed(model, "SFP").Distance, 0.0);
}

TEST(TrackRebuild, FullRebuildReplacesKnownLineDistancesAndAPartialOneKeepsThem)
{
    for (const bool full : {false, true}) {
        RaceModel model;
        SetChain(model);
        // The given 1000 m disagrees with the chain, which puts A at 1609.344 m, so the result
        // shows which source won. The full flag decides it: true takes the distance from the
        // sections, false leaves the given one alone.
        model.TrackModel.TimeLines = {TrackLine("A", 1000.0)};
        RebuildTrack(model, full);
        EXPECT_NEAR(LineNamed(model, "A").Distance, full ? kMile : 1000.0, kNear) << full;
    }
}

TEST(TrackRebuild, ShortSectionBecomesASpeedTrapWithACopyInSpeedTraps)
{
    RaceModel model;
    // Section lengths are in miles, so this is 60 m converted. S2 is shortened by the same amount
    // to keep the sum at the 2-mile track length.
    const double trap = 60.0 / kMile;
    SetTrack(model, 2.0,
             {TrackSection("S1", 1.0, "SF", "T1"), TrackSection("SP1", trap, "T1", "T1T"),
              TrackSection("S2", 1.0 - trap, "T1T", "SF")});
    RebuildTrack(model, true);

    EXPECT_EQ(SectionNames(model), QStringList({"S1", "SP1", "S2"}));
    // The two lists hold different kinds for the same trap: T in Sections, S in the SpeedTraps
    // copy. Code that looks up a trap's kind must know which list it is reading.
    EXPECT_EQ(SectionNamed(model, "SP1").Kind, QStringLiteral("T"));
    ASSERT_EQ(model.TrackModel.SpeedTraps.size(), 1);
    EXPECT_EQ(model.TrackModel.SpeedTraps.at(0).Name, QStringLiteral("SP1"));
    EXPECT_EQ(model.TrackModel.SpeedTraps.at(0).Kind, QStringLiteral("S"));
    EXPECT_EQ(model.TrackModel.SpeedTrapCount, 1);
    EXPECT_NEAR(LineNamed(model, "T1T").Distance, kMile + 60.0, kNear);
    EXPECT_EQ(SectionNamed(model, "S1").Kind, QStringLiteral("S"));
    EXPECT_EQ(SectionNamed(model, "S2").Kind, QStringLiteral("S"));
}

TEST(TrackRebuild, KindsGivenAreKeptAndOnlySectionsWithoutAKindGetOne)
{
    struct Case
    {
        const char* name;
        const char* given;
        const char* start;
        const char* end;
        double miles;
        const char* kind;
        bool active;
    };
    const double trap = 50.0 / kMile;
    // An empty given kind asks the rebuild to choose one. L, I, P, C and X stay as given, but SX
    // does not: its given T becomes S, as the section is half a mile long, against 50 m for the
    // traps SP1 and SPP. The rows that end as C or X are also the ones that become inactive.
    const Case cases[] = {
        {"S1", "", "SF", "A", 1.0, "S", true},       {"S1A", "", "A", "B", 0.5, "C", false},
        {"LX", "L", "SF", "B", 1.5, "L", true},      {"I2", "I", "B", "C", 0.5, "I", true},
        {"PIT", "", "PI", "PO", 0.3, "SP", true},    {"PL", "P", "PI", "PO", 0.3, "P", true},
        {"CUS", "C", "A", "C", 1.0, "C", false},     {"SP1", "", "T1", "T1T", trap, "T", true},
        {"SPP", "", "PI", "PIT1", trap, "TP", true}, {"SX", "T", "B", "C", 0.5, "S", true},
        {"S2", "X", "C", "SF", 0.5, "X", false},
    };
    QList<TSectionData> sections;
    for (const Case& c : cases)
        sections << TrackSection(c.name, c.miles, c.start, c.end, c.given);
    RaceModel model;
    SetTrack(model, 3.0, sections);
    RebuildTrack(model, true);
    for (const Case& c : cases) {
        EXPECT_EQ(SectionNamed(model, c.name).Kind, QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(SectionNamed(model, c.name).Active, c.active) << c.name;
    }

    // The rebuild gives the same kinds and speed traps when it runs again.
    const auto kinds = [&] {
        QStringList result;
        for (const TSectionData& section : model.TrackModel.Sections)
            result << section.Name + QLatin1Char('=') + section.Kind;
        result.sort();
        QStringList traps;
        for (const TSectionData& trap : model.TrackModel.SpeedTraps)
            traps << trap.Name + QLatin1Char('=') + trap.Kind;
        traps.sort();
        return result + traps;
    };
    const QStringList once = kinds();
    // This entry can only come from the SpeedTraps copy, because the section SPP itself has kind
    // TP. In the same way SP1=S is the copy, while the section gives SP1=T.
    EXPECT_TRUE(once.contains(QStringLiteral("SPP=SP"))) << once.join(' ').toStdString();
    EXPECT_TRUE(once.contains(QStringLiteral("SP1=S"))) << once.join(' ').toStdString();
    EXPECT_EQ(model.TrackModel.SpeedTraps.size(), 2);
    // The second run starts from the kinds that the first one wrote, so SP1 now arrives with a
    // given T and must keep it. Traps left over from the first run must not be added to again
    // either, or the joined list would grow.
    RebuildTrack(model, true);
    EXPECT_EQ(kinds(), once);
}

TEST(TrackRebuild, LineOfUnknownDistanceEndsOneMetreBeforeTheLapLength)
{
    RaceModel model;
    SetChain(model);
    // No section starts or ends at PO and no track line is named for it to join, so nothing gives
    // its distance. It lands at 3 × 1609.344 - 1 = 4827.032 m, which also sorts it behind B.
    model.BlendLineName = QStringLiteral("PO");
    RebuildTrack(model, true);
    EXPECT_EQ(LineNames(model), QStringList({"SF", "A", "B", "PO"}));
    EXPECT_NEAR(LineNamed(model, "PO").Distance, 3 * kMile - 1.0, kNear);
    EXPECT_TRUE(LineNamed(model, "PO").AddedByRebuild);
}

TEST(TrackRebuild, BlendLineTakesTheDistanceOfTheLineItJoins)
{
    RaceModel model;
    SetChain(model);
    model.BlendLineName = QStringLiteral("PO");
    // BlendTrack names the line that PO joins. Without it, PO would be placed near the end of the
    // lap, as in the test before.
    model.BlendTrack = QStringLiteral("A");
    model.TrackModel.TimeLines = {TrackLine("A", kMile)};
    RebuildTrack(model, true);
    EXPECT_NEAR(LineNamed(model, "PO").Distance, kMile, kNear);
    EXPECT_EQ(LineNamed(model, "PO").TrackLine, QStringLiteral("A"));
    EXPECT_TRUE(LineNamed(model, "PO").IsPitLine);
}

TEST(TrackRebuild, LineWithoutPComesBeforeAPitLineAtTheSameDistance)
{
    RaceModel model;
    SetChain(model);
    model.TrackModel.TimeLines = {TrackLine("SFP", 0.0), TrackLine("PI", 2000.0), TrackLine("T1", 2000.0)};
    RebuildTrack(model, true);
    // There are two ties here. SF comes before SFP at 0 m, and T1 before PI at 2000 m although PI
    // was given first. A at 1609.344 m and B at 4023.36 m show that the tie rule leaves the order
    // by distance intact.
    EXPECT_EQ(LineNames(model), QStringList({"SF", "SFP", "A", "T1", "PI", "B"}));
}

TEST(TrackRebuild, PitLineLinksToTheNearerTrackLine)
{
    struct Case
    {
        double at;
        const char* trackLine;
    };
    // Halfway links to the following line, nearer the previous one to that one, past the last
    // track line to the previous one.
    for (const Case c : {Case{1500.0, "T2"}, Case{1200.0, "T1"}, Case{2500.0, "T2"}}) {
        RaceModel model;
        SetTrack(model, 3.0, {TrackSection("S1", 3.0, "SF", "SF")});
        model.TrackModel.TimeLines = {TrackLine("T1", 1000.0), TrackLine("T2", 2000.0), TrackLine("PX", c.at)};
        RebuildTrack(model, true);
        const TTimeLine& pit = LineNamed(model, "PX");
        EXPECT_TRUE(pit.IsPitLine) << c.at;
        EXPECT_EQ(pit.TrackLine, QString::fromLatin1(c.trackLine)) << c.at;
        // A line on the track links to itself, so TrackLine can be read for either sort of line.
        EXPECT_EQ(LineNamed(model, "T1").TrackLine, QStringLiteral("T1"));
    }
}

TEST(TrackRebuild, StartFinishAndPitSectionNamesFallBackToTheirDefaults)
{
    RaceModel model;
    SetChain(model);
    // Neither XX nor YY is among the lines, while SF and SFP are, so the names are replaced before
    // the indexes are looked up. SF and SFP share distance 0 and sort to indexes 0 and 1.
    model.TrackModel.SFLine = QStringLiteral("XX");
    model.TrackModel.PitSFLine = QStringLiteral("YY");
    model.TrackModel.TimeLines = {TrackLine("SF", 0.0), TrackLine("SFP", 0.0)};
    RebuildTrack(model, true);
    EXPECT_EQ(model.TrackModel.SFLine, QStringLiteral("SF"));
    EXPECT_EQ(model.TrackModel.PitSFLine, QStringLiteral("SFP"));
    EXPECT_EQ(model.TrackModel.SFLineIndex, 0);
    EXPECT_EQ(model.TrackModel.PitSFLineIndex, 1);
    EXPECT_EQ(model.PitSectionName, QStringLiteral("Pit"));
    // The name gets its default even though the chain has no such section. A filled PitSectionName
    // is therefore no proof that the section exists; the index of -1 tells.
    EXPECT_EQ(model.PitSectionIndex, -1);

    // A "_PQ" map keeps its own names; a missing line has index 0.
    RaceModel pq;
    SetChain(pq);
    pq.MapFileName = QStringLiteral("/maps/Oval_PQ.map");
    pq.TrackModel.SFLine = QStringLiteral("XX");
    RebuildTrack(pq, true);
    EXPECT_EQ(pq.TrackModel.SFLine, QStringLiteral("XX"));
    EXPECT_EQ(pq.TrackModel.SFLineIndex, 0);
}

TEST(TrackRebuild, PitLaneCrossesTheFinishLineWhenItsExitFacesALineBeforeItsEntry)
{
    struct Case
    {
        double entry;
        double exit;
        bool crosses;
    };
    // The lap is 4828.032 m long. An entry at 4000 m with an exit at 200 m means that the lane
    // runs on past the finish line, while 1000 m to 1500 m stays within one lap.
    for (const Case c : {Case{4000.0, 200.0, true}, Case{1000.0, 1500.0, false}}) {
        RaceModel model;
        SetTrack(model, 3.0, {TrackSection("S1", 3.0, "SF", "SF"), TrackSection("PIT", 0.2, "PI", "PO")});
        // Only the track lines TI and TO get distances here. PI and PO are known just from the
        // ends of the PIT section, so the result depends on matching them with the track lines
        // they face.
        model.TrackModel.TimeLines = {TrackLine("TI", c.entry), TrackLine("TO", c.exit)};
        RebuildTrack(model, true);
        EXPECT_EQ(model.PitInLineName, QStringLiteral("PI"));
        EXPECT_GE(model.PitSectionIndex, 0);
        EXPECT_GE(model.PitInLineIndex, 0);
        EXPECT_GE(model.PitOutLineIndex, 0);
        EXPECT_EQ(model.TrackModel.PitLaneCrossesSF, c.crosses) << c.entry;
    }
}

TEST(TrackRebuild, StintLinesAreCreatedOnce)
{
    RaceModel model;
    SetChain(model);
    model.StintStart = QStringLiteral("STS");
    RebuildTrack(model, true);
    // The second run finds STS already among the lines left by the first and must reuse it.
    RebuildTrack(model, true);
    EXPECT_EQ(LineNames(model).count(QStringLiteral("STS")), 1);
}

TEST(TrackRebuild, ReferenceTimesComeFromTheDefinitionAndDefaultLapFiles)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.IsValid());
    RaceModel model;
    SetChain(model);
    model.MapFileName = data.Path("maps/Road.map");
    model.TrackModel.TrackName = QStringLiteral("Road Course");
    // The definition file lies beside the map and shares its base name, whereas the default lap
    // file is named after TrackName. S2 has no alias in it, so its own name is used.
    ASSERT_TRUE(data.Write("maps/Road.ini", "[Alias]\nS1=Turn One\nS3=Last\n[S1]\nX=10\nY=20\n"
                                            "[SF]\nTempLocation_X=5\nTempLocation_Y=6\n"));
    ASSERT_TRUE(data.Write("Road Course_DefaultLap.lap",
                           "[S1]\nSectionTime=50000\nGT=52000\n[A]\nTimeToLine=50000\nGT=52000\n"));
    TClassLeader gt;
    gt.ClassName = QStringLiteral("GT");
    model.ClassTable = {gt};
    // Index 0 is still S3 at this point, as the sections are not sorted until the rebuild. The
    // alias moves with the section and is read at index 2 afterwards.
    model.TrackModel.Sections[0].Alias = QStringLiteral("Own"); // S3: an alias of its own is kept

    RebuildTrack(model, true);

    const TTrackData& track = model.TrackModel;
    ASSERT_GT(track.Sections.size(), 2);
    ASSERT_FALSE(track.TimeLines.isEmpty());
    EXPECT_EQ(track.Sections.at(0).Alias, QStringLiteral("Turn One"));
    EXPECT_EQ(track.Sections.at(1).Alias, QStringLiteral("S2"));
    EXPECT_EQ(track.Sections.at(2).Alias, QStringLiteral("Own"));
    EXPECT_EQ(track.Sections.at(0).X, 10);
    EXPECT_EQ(track.Sections.at(0).Y, 20);
    EXPECT_EQ(track.TimeLines.at(0).TempLocationX, 5);
    EXPECT_EQ(track.TimeLines.at(0).TempLocationY, 6);

    // Times at 250 mph and 50 mph.
    ASSERT_FALSE(model.MinimumSectionTimes.isEmpty());
    ASSERT_GT(model.SessionAverageSections.Sections.size(), 1);
    // One mile at 250 mph takes 14.4 s, stored as 14400, and the whole 3 miles take 43200. At 50
    // mph the 1.5 miles of S2 take 108 s, stored as 108000.
    EXPECT_EQ(model.MinimumSectionTimes.at(0).SectionTime, 14400);
    EXPECT_EQ(model.MinimumSectionTimes.at(0).SectionName, QStringLiteral("S1"));
    EXPECT_EQ(model.SessionAverageSections.Sections.at(1).SectionTime, 108000);
    EXPECT_EQ(model.SessionAverageSections.Sections.at(1).Lap, -1);
    EXPECT_EQ(track.MinimumLapTime, 43200);

    const TLapTimes& leader = model.LeaderLastLap;
    ASSERT_EQ(leader.Sections.size(), 3);
    // S1 takes its time from the file instead of the 72000 that 50 mph would give. S2 and S3 have
    // no entry and keep 108000 and 36000. ElapsedTime is the running sum: 50000 + 108000 = 158000,
    // and with S3 the lap time is 194000.
    EXPECT_EQ(leader.Sections.at(0).SectionTime, 50000);
    EXPECT_EQ(leader.Sections.at(1).SectionTime, 108000);
    EXPECT_EQ(leader.Sections.at(2).SectionTime, 36000);
    EXPECT_EQ(leader.Sections.at(1).ElapsedTime, 158000);
    EXPECT_EQ(leader.LapTime, 194000);
    ASSERT_EQ(leader.Crossings.size(), 3);
    EXPECT_EQ(leader.Crossings.at(1).ElapsedTime, 50000);
    // Crossings are indexed like the time lines, so this is B. The file has no entry for it, and
    // its time stays 0 instead of being worked out from the section times.
    EXPECT_EQ(leader.Crossings.at(2).ElapsedTime, 0);

    const TLapTimes& classLap = model.ClassTable.at(0).DefaultLap;
    ASSERT_GT(classLap.Sections.size(), 2);
    ASSERT_GT(classLap.Crossings.size(), 1);
    // The key GT in the file is matched to the class name and replaces the general S1 time for
    // this class alone. The other sections are the same as the leader's: 52000 + 108000 + 36000 =
    // 196000.
    EXPECT_EQ(classLap.Sections.at(0).SectionTime, 52000);
    EXPECT_EQ(classLap.LapTime, 196000);
    EXPECT_EQ(classLap.Sections.at(2).ElapsedTime, 196000);
    EXPECT_EQ(classLap.Crossings.at(1).ElapsedTime, 52000);
}

TEST(TrackRebuild, MissingFilesGiveFiftyMphTimesAndZeroLineTimes)
{
    ScopedDataFolder data;
    RaceModel model;
    SetChain(model);
    model.CurrentSession.TimeDivisor = 0; // becomes 1
    model.TrackModel.TrackName = QStringLiteral("Nowhere");
    model.MapFileName = data.Path("none.map");
    RebuildTrack(model, true);
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    ASSERT_FALSE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_EQ(model.LeaderLastLap.Sections.at(0).SectionTime, 72000);
    // Section times fall back to 50 mph: 1.0, 1.5 and 0.5 miles give 72, 108 and 36 s. Line times
    // have no such fallback and stay 0.
    EXPECT_EQ(model.LeaderLastLap.LapTime, 72000 + 108000 + 36000);
    for (const TCrossingInfo& crossing : model.LeaderLastLap.Crossings)
        EXPECT_EQ(crossing.ElapsedTime, 0);
    ASSERT_FALSE(model.TrackModel.Sections.isEmpty());
    EXPECT_EQ(model.TrackModel.Sections.at(0).Alias, QStringLiteral("S1"));
}

TEST(TrackRebuild, LapSectionsAreRefiledUnderTheNewSectionOrder)
{
    RaceModel model;
    SetChain(model);
    const auto entry = [](const char* name, int32_t time) {
        TSectionTimes section;
        section.SectionName = QString::fromLatin1(name);
        section.SectionTime = time;
        return section;
    };
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.CurrentLapIndex = 2;
    car.Telemetry.LastLine = QStringLiteral("A");
    TLapTimes lap1;
    // S2 belongs at index 1 and S1 at index 0, so each holds the other's place and they must be
    // swapped without losing either time. GONE matches no section and is cleared.
    lap1.Sections = {entry("S2", 200000), entry("S1", 100000), entry("GONE", 50000)};
    TLapTimes lap2;
    // S1 appears twice. The entry already at index 0 keeps its 90000, and the later one with 95000
    // is dropped, not merged or moved.
    lap2.Sections = {entry("S1", 90000), entry("S2", 210000), entry("S1", 95000)};
    car.LapTimes = {TLapTimes{}, lap1, lap2};
    // A leftover best time of 1 would beat the laps' own times if it were kept, so the checks
    // below also prove that the old list is thrown away.
    car.BestSections.Sections = {entry("7", 1)};
    model.CompetitorList = {car};

    RebuildTrack(model, true);

    ASSERT_EQ(model.CompetitorList.size(), 1);
    const TCompetitorInfo& done = model.CompetitorList.at(0);
    // The car is placed on the sorted track: past line A, in S2.
    EXPECT_EQ(done.Telemetry.CurrentTimeLine, 1);
    EXPECT_EQ(done.Telemetry.CurrentSection, 1);
    ASSERT_GT(done.LapTimes.size(), 2);
    const QList<TSectionTimes>& first = done.LapTimes.at(1).Sections;
    ASSERT_GT(first.size(), 2);
    EXPECT_EQ(first.at(0).SectionName, QStringLiteral("S1")); // exchanged
    EXPECT_EQ(first.at(0).SectionTime, 100000);
    EXPECT_EQ(first.at(1).SectionName, QStringLiteral("S2"));
    EXPECT_EQ(first.at(1).SectionTime, 200000);
    EXPECT_EQ(first.at(2).SectionName, QString()); // its section is gone
    EXPECT_EQ(first.at(2).SectionTime, 0);
    const QList<TSectionTimes>& second = done.LapTimes.at(2).Sections;
    ASSERT_GT(second.size(), 2);
    EXPECT_EQ(second.at(2).SectionName, QString()); // its place was filled already
    EXPECT_EQ(second.at(2).SectionTime, 0);
    EXPECT_EQ(second.at(0).SectionTime, 90000);

    // Best sections come from the re-filed laps.
    ASSERT_EQ(done.BestSections.Sections.size(), 3);
    // The best S1 is the smaller of 100000 and 90000, and the best S2 the smaller of 200000 and
    // 210000. They come from different laps, and this works only if re-filing is done before the
    // bests are computed.
    EXPECT_EQ(done.BestSections.Sections.at(0).SectionTime, 90000);
    EXPECT_EQ(done.BestSections.Sections.at(1).SectionTime, 200000);
    EXPECT_TRUE(model.SessionBestSections.Sections.size() == 3);
}

TEST(TrackRebuild, TinyOrOddTrackLengthsStillEndWithLinesInsideTheLap)
{
    struct Case
    {
        double trackMiles;
        double sectionMiles;
        double lineMetres;
    };
    // A lap of 1e-12 miles is far shorter than the one metre kept before the lap end, so that
    // subtraction alone would give a negative distance. The other rows use huge or negative
    // values, and the last two have no positive lap length.
    const Case cases[] = {{1e-12, 1.0, 1e9},    {1e-300, 1.0, 1e300}, {2.5, 1.0, 1e300},
                          {2.5, 1e200, -1e250}, {0.0, 1.0, 5000.0},   {-2.0, 1.0, 5000.0}};
    for (const Case& c : cases) {
        RaceModel model;
        SetTrack(model, c.trackMiles,
                 {TrackSection("S1", c.sectionMiles, "SF", "A"), TrackSection("S2", c.sectionMiles, "A", "B")});
        model.TrackModel.TimeLines = {TrackLine("B", c.lineMetres), TrackLine("C", -c.lineMetres)};
        RebuildTrack(model, true);
        const double lap = c.trackMiles * kMile;
        // Without a positive length there is no range to check, so for 0 and -2 miles the test
        // asks only that the rebuild returns.
        if (lap > 0) {
            for (const TTimeLine& line : model.TrackModel.TimeLines) {
                if (!std::isfinite(line.Distance))
                    continue;
                EXPECT_GE(line.Distance, 0.0) << c.trackMiles << " " << line.Name.toStdString();
                EXPECT_LE(line.Distance, lap) << c.trackMiles << " " << line.Name.toStdString();
            }
        }
    }
}

TEST(TrackRebuild, TrackLengthThatIsNotANumberIsRefusedWithNothingChanged)
{
    for (const double length : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        RaceModel model;
        SetChain(model);
        model.TrackModel.TrackLength = length;
        // Taken after the bad length is set, so it is the exact state handed to the rebuild. The
        // empty line list shows that the exception comes before lines are created from the
        // sections.
        const TTrackData before = model.TrackModel;
        EXPECT_THROW(RebuildTrack(model, true), std::invalid_argument);
        EXPECT_EQ(model.TrackModel.Sections, before.Sections);
        EXPECT_TRUE(model.TrackModel.TimeLines.isEmpty());
    }
}

TEST(TrackRebuild, NoSectionsEndsTheRebuildAfterEmptyingSpeedTraps)
{
    RaceModel model;
    model.TrackModel.SpeedTraps = {TrackSection("SP1", 0.01, "A", "B")};
    model.TrackModel.TimeLines = {TrackLine("Z", 5.0)};
    RebuildTrack(model, true);
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    EXPECT_TRUE(model.TrackModel.SpeedTraps.isEmpty());
    // The given line survives and no SF line is added, so the rebuild stops before it creates or
    // sorts lines. Speed traps are emptied ahead of that point, since they are copies of sections
    // that no longer exist.
    EXPECT_EQ(LineNames(model), QStringList({"Z"}));
}

} // namespace
