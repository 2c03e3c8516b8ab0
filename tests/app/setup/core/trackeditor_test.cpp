/*
 * Exercises the track editor's logic without its window: grid rows are built from the race model,
 * edited as text, and saved back or refused. The unit tests need no model, while the fixture tests
 * share one that has decoded a small speedway definition. Edits first change the model's sections
 * and timelines; the save test then stores the definition and reads it back from the definition
 * file and the session database. Refused edits are checked by comparing the whole track data with
 * a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include "app/setup/core/trackeditor.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "sessiondb/trackdefinition.h"
#include "shared/inifile.h"
#include "shared/numberformat.h"
#include "support/feedsession.h"

#include <QFile>

#include <string>

namespace {

// A 2.5-mile track: S1 from SF to A, S2 from A to SF, the pit lane from PI to PO.
const std::string EditorSpeedway =
    "$T|0|0|R24|Speedway|Grand Venue|2.5|3|S1|63360|SF|A|S2|95040|A|SF|PIT|15840|PI|PO";

QString EditorDecimal(const char* text)
{
    QString result = QString::fromLatin1(text);
    return result.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
}

// The line is its own track line, with Name and TrackLine the same, and its distance is in metres.
TTimeLine EditorLine(const char* name, double metres, bool pit = false)
{
    TTimeLine line;
    line.Name = QString::fromLatin1(name);
    line.TrackLine = line.Name;
    line.Distance = metres;
    line.IsPitLine = pit;
    return line;
}

// A row is one text per column; "Y" marks a kind as set and an empty cell leaves it off.
TrackGridRow KindRow(std::initializer_list<int> set)
{
    TrackGridRow row(SectionColumns);
    for (int column : set)
        row[column] = QStringLiteral("Y");
    return row;
}

// Each section becomes one text such as "S01:SF-T1", so a single list comparison covers the names,
// the order and both end lines.
QStringList EditorSectionNames(const RaceModel& model)
{
    QStringList names;
    for (const TSectionData& section : model.TrackModel.Sections)
        names << section.Name + QLatin1Char(':') + section.StartLine + QLatin1Char('-') + section.EndLine;
    return names;
}

// The decoded speedway with its map file in the session's folder.
class TrackEditorTest : public ::testing::Test
{
protected:
    // The definition is fed first, so each test starts from decoded sections; opening the map file
    // for writing creates it empty.
    void SetUp() override
    {
        session.Feed(EditorSpeedway);
        model().MapFileName = session.Folder.filePath(QStringLiteral("speedway.csv"));
        QFile map(model().MapFileName);
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    }
    RaceModel& model() { return session.Model; }
    // The index from FindSection is used unchecked, so the name must exist. The reference points
    // into the list and can dangle once a section is added or the track is rebuilt, which is why
    // the tests ask for the section again each time.
    TSectionData& section(const char* name) { return model().TrackModel.Sections[FindSection(model(), QString::fromLatin1(name))]; }

    FeedSession session;
};

} // namespace

TEST(TrackEditorUnits, GridsShowTheChosenUnitAndReadItBack)
{
    struct Case
    {
        TrackUnit unit;
        double miles;  // a section's length
        double metres; // a timing line's distance
        const char* length;
        const char* distance;
    };
    // One mile is 63360 inches, and 100 m are 3937.008 inches, shown without decimals as 3937.
    // Metres carry four decimals and miles six.
    const Case cases[] = {
        {TrackUnit::Inches, 1.0, 100.0, "63360", "3937"},
        {TrackUnit::Metres, 1.0, 100.0, "1609.3440", "100.0000"},
        {TrackUnit::Miles, 2.5, 1609.344, "2.500000", "1.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SectionLengthText(c.miles, c.unit), EditorDecimal(c.length)) << c.length;
        EXPECT_EQ(TimelineDistanceText(c.metres, c.unit), EditorDecimal(c.distance)) << c.distance;
        // The shown text is rounded, so the value read back is compared with a tolerance.
        EXPECT_NEAR(*ReadSectionLength(EditorDecimal(c.length), c.unit), c.miles, 1e-6) << c.length;
    }
    EXPECT_DOUBLE_EQ(*ReadTimelineDistance(QStringLiteral("63360"), TrackUnit::Inches), MetresPerMile);
    EXPECT_FALSE(ReadTimelineDistance(QStringLiteral("far"), TrackUnit::Metres));
}

TEST(TrackEditorUnits, KindLettersPutPhysicalBeforeLogicalAndTowLinesAreFramed)
{
    // Physical and logical together give "S" alone; "L" appears only when the row is not physical.
    // The other letters follow in a fixed order, whatever order the columns were set in.
    EXPECT_EQ(SectionKindOfRow(KindRow({SectionPhysical, SectionLogical})), "S");
    EXPECT_EQ(SectionKindOfRow(KindRow({SectionPhysical, SectionLogical, SectionSpeedTrap, SectionPit})), "STP");
    EXPECT_EQ(SectionKindOfRow(KindRow({SectionLogical, SectionIntermediate, SectionCustom})), "LIC");
    EXPECT_EQ(SectionKindOfRow(KindRow({})), "");
    EXPECT_EQ(FramedTowLines(QStringLiteral("SF,T1")), ",SF,T1,");
    // Text that is already framed gets no second pair of commas, and empty text stays empty
    // instead of becoming commas alone.
    EXPECT_EQ(FramedTowLines(QStringLiteral(",SF,")), ",SF,");
    EXPECT_EQ(FramedTowLines(QString()), "");
}

TEST_F(TrackEditorTest, FillHidesStopTimeAndGivesAnEmptyAliasTheName)
{
    TSectionData stop;
    stop.Name = QStringLiteral("STOPTIME");
    model().TrackModel.Sections.append(stop);
    section("S1").Alias.clear();
    // Building the rows also changes the model: the empty alias of S1 is filled with its name, and
    // the minimum times are sized to all sections, including the STOPTIME section that gets no
    // row. A row index is therefore not a section index in general.
    const QList<TrackGridRow> rows = SectionRows(model(), TrackUnit::Inches);
    QStringList names;
    for (const TrackGridRow& row : rows)
        names << row.at(SectionName);
    EXPECT_EQ(names, QStringList({"S1", "S2", "PIT"}));
    EXPECT_EQ(section("S1").Alias, "S1");
    EXPECT_EQ(rows.at(0).at(SectionLength), "63360");
    EXPECT_EQ(model().MinimumSectionTimes.size(), model().TrackModel.Sections.size());
}

TEST_F(TrackEditorTest, SaveWritesKindsAliasesTowLinesTheFileAndTheDatabase)
{
    QList<TrackGridRow> rows = SectionRows(model(), TrackUnit::Inches);
    rows[0][SectionAlias] = QStringLiteral("Turn 1");
    rows[1][SectionAlias].clear();
    rows[0][SectionPhysical].clear();
    rows[0][SectionLogical] = QStringLiteral("Y");
    for (int column : {SectionPhysical, SectionLogical, SectionPit})
        rows[1][column] = QStringLiteral("Y");
    // 95040 inches / 63360 are the 1.5 miles expected below.
    rows[1][SectionLength] = QStringLiteral("95040");
    TrackEditorBoxes boxes = TrackEditorBoxesOf(model());
    boxes.TowLines = QStringLiteral("SF,A");
    boxes.StintStart = QStringLiteral("PO");
    // -1 means that no row was refused; other results are the index of the refused row.
    ASSERT_EQ(SaveTrackEdits(model(), rows, boxes, TrackUnit::Inches), -1);
    StoreTrackDefinition(model());

    // The cleared alias is filled in the caller's rows too, so the grid shows what was saved.
    EXPECT_EQ(rows.at(1).at(SectionAlias), "S2");
    EXPECT_EQ(section("S1").Alias, "Turn 1");
    EXPECT_EQ(section("S1").Kind, "L");
    EXPECT_EQ(section("S2").Kind, "SP");
    EXPECT_DOUBLE_EQ(section("S2").Length, 1.5);
    EXPECT_EQ(model().StraightLines, ",SF,A,");
    EXPECT_EQ(model().StintStart, "PO");
    EXPECT_GE(FindTimeLine(model(), QStringLiteral("A"), false), 0); // made again by the rebuild

    const IniFile definition(TrackDefinitionFileName(model()));
    EXPECT_EQ(definition.ReadString(QStringLiteral("Alias"), QStringLiteral("S1"), {}), "Turn 1");
    EXPECT_EQ(definition.ReadString(QStringLiteral("Alias"), QStringLiteral("S2"), {}), "S2");
    // The names are sorted because the order of the stored records is not part of the check.
    QStringList stored = session.Column(QStringLiteral("SectionInfo"), QStringLiteral("Name"));
    stored.sort();
    EXPECT_EQ(stored, QStringList({"PIT", "S1", "S2"}));
}

TEST_F(TrackEditorTest, ABadLengthNamesItsRowAndChangesNothing)
{
    const TTrackData before = model().TrackModel;
    QList<TrackGridRow> rows = SectionRows(model(), TrackUnit::Inches);
    // Row 0 holds a valid change ahead of the bad length in row 2. It must not reach the model
    // either, so all lengths have to be read before the first row is applied.
    rows[0][SectionAlias] = QStringLiteral("Changed");
    rows[2][SectionLength] = QStringLiteral("long");
    TrackEditorBoxes boxes = TrackEditorBoxesOf(model());
    boxes.TowLines = QStringLiteral("X");
    EXPECT_EQ(SaveTrackEdits(model(), rows, boxes, TrackUnit::Inches), 2);
    EXPECT_EQ(model().TrackModel, before);
    EXPECT_NE(model().StraightLines, ",X,");
}

TEST_F(TrackEditorTest, AddSectionAcrossTheLineAndAnEditReplacesAliasAndKind)
{
    model().TrackModel.TimeLines = {EditorLine("T1", 1000), EditorLine("T3", 3000)};
    model().CurrentSession.TrackLength = 2.5;
    const CustomSection across = MakeCustomSection(model(), QStringLiteral("X1"), QStringLiteral("T3"), QStringLiteral("T1"));
    EXPECT_TRUE(across.StartFound && across.EndFound);
    // T3 lies after T1, so the plain difference is negative: -2000 m are about -1.243 miles, and
    // adding the 2.5-mile lap gives about 1.257 miles.
    EXPECT_DOUBLE_EQ(across.Section.Length, (1000 - 3000) / MetresPerMile + 2.5);
    EXPECT_EQ(across.Section.Kind, "C");

    const CustomSection missing = MakeCustomSection(model(), QStringLiteral("X2"), QStringLiteral("T1"), QStringLiteral("T9"));
    EXPECT_TRUE(missing.StartFound);
    EXPECT_FALSE(missing.EndFound);
    // With one end unknown the length stays 0; the two flags tell the caller which line was
    // missing.
    EXPECT_EQ(missing.Section.Length, 0);

    section("S1").Alias = QStringLiteral("Turn 1");
    // S1 exists already, so it is updated in place: the old alias gives way to the name, the kind
    // gains "C", and the count stays at three.
    PlaceSection(model(), MakeCustomSection(model(), QStringLiteral("S1"), QStringLiteral("SF"), QStringLiteral("A")).Section);
    EXPECT_EQ(section("S1").Alias, "S1");
    EXPECT_TRUE(section("S1").Kind.contains(QLatin1Char('C')));
    EXPECT_EQ(model().TrackModel.Sections.size(), 3);
}

TEST_F(TrackEditorTest, ApplyTimelineBuildsSectorsFromTheTrackLinesAndAddsThePit)
{
    ResetTrack(model());
    EXPECT_TRUE(model().TrackModel.Sections.isEmpty());
    EXPECT_TRUE(model().TrackModel.LastTrackMessage.isEmpty());
    model().PitSectionName = QStringLiteral("PIT");
    model().TrackModel.TrackLengthMetres = 4023.36;
    model().TrackModel.TrackLength = 2.5;
    // The lines are out of order on purpose: sectors must follow distance, not list position. The
    // pit line SFP bounds no sector, and the last sector runs from T2 at 2000 m over the end of
    // the lap to SF, 2023.36 m.
    model().TrackModel.TimeLines = {EditorLine("SFP", 0, true), EditorLine("T1", 800), EditorLine("SF", 0),
                                    EditorLine("T2", 2000)};
    ASSERT_TRUE(ApplyTimelinesToSections(model()));
    EXPECT_EQ(EditorSectionNames(model()), QStringList({"S01:SF-T1", "S02:T1-T2", "S03:T2-SF", "PIT:PI-PO"}));
    EXPECT_NEAR(section("S03").Length, (4023.36 - 2000) / MetresPerMile, 1e-9);
}

TEST_F(TrackEditorTest, ApplyTimelineWithoutATrackLineChangesNothing)
{
    // A pit line alone leaves no track line to start a sector from, so the call returns false and
    // leaves the track data equal to its copy.
    model().TrackModel.TimeLines = {EditorLine("SFP", 0, true)};
    const TTrackData before = model().TrackModel;
    EXPECT_FALSE(ApplyTimelinesToSections(model()));
    EXPECT_EQ(model().TrackModel, before);
}

TEST_F(TrackEditorTest, TimelineEditsStoreDistancesInMetres)
{
    // T5 names another line, T4, as its track line and so becomes a pit line. T6 has the negative
    // distance -1 and is not stored.
    StoreTimeline(model(), QStringLiteral("T5"), 500, QStringLiteral("T4"));
    StoreTimeline(model(), QStringLiteral("T6"), -1, QStringLiteral("T6"));
    const int t5 = FindTimeLine(model(), QStringLiteral("T5"), false);
    // This has to stop the test on failure, as t5 is used as an index below.
    ASSERT_GE(t5, 0);
    EXPECT_TRUE(model().TrackModel.TimeLines.at(t5).IsPitLine);
    EXPECT_LT(FindTimeLine(model(), QStringLiteral("T6"), false), 0);

    TrackGridRow row(TimelineColumns);
    row[TimelineName] = QStringLiteral("T5");
    row[TimelineTrack] = QStringLiteral("T4");
    row[TimelineDistance] = QStringLiteral("63360");
    EXPECT_TRUE(StoreTimelineDistance(model(), row, TrackUnit::Inches));
    // The typed 63360 inches are one mile, kept as 1609.344 m; the refused text further down
    // leaves that distance standing.
    EXPECT_DOUBLE_EQ(model().TrackModel.TimeLines.at(t5).Distance, MetresPerMile);
    row[TimelineDistance] = QStringLiteral("n/a");
    EXPECT_FALSE(StoreTimelineDistance(model(), row, TrackUnit::Inches));
    EXPECT_DOUBLE_EQ(model().TrackModel.TimeLines.at(t5).Distance, MetresPerMile);
    EXPECT_TRUE(RemoveTimeline(model(), QStringLiteral("T5")));
    EXPECT_FALSE(RemoveTimeline(model(), QStringLiteral("T5")));
}
