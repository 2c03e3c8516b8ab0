/*
 * Pins down how a column title becomes a column: first the fixed titles, then patterns that carry
 * a lap number, a percentage or the name of a track section. Resolve needs the model because
 * section names come from its track. The result holds the column, a number and a section index,
 * and a title that fits nothing gives None. The default and offered title lists are checked as
 * well.
 */
#include "grids/core/columncatalogue.h"

#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Appends in the order given, so the position of a name in the list is the section index that
// Resolve reports.
void AddSections(RaceModel& model, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        TSectionData s;
        s.Name = QString::fromLatin1(name);
        model.TrackModel.Sections.append(s);
    }
}

} // namespace

TEST(ColumnCatalogue, HoldsTheExactTitlesOnceEach)
{
    const auto exact = ColumnCatalogue::ExactTitles();
    ASSERT_EQ(exact.size(), 129u);
    std::set<QString> titles;
    // insert returns false in second for a title that is already in the set, so a duplicate fails
    // with its name.
    for (const ExactColumnTitle& t : exact)
        EXPECT_TRUE(titles.insert(QString::fromUtf8(t.Title)).second) << t.Title;
    EXPECT_EQ(QString::fromUtf8(exact.front().Title), "CK");
    EXPECT_EQ(QString::fromUtf8(exact.back().Title), "PR");
    // The two escaped bytes are the plus-minus sign in UTF-8; the catalogue keeps its titles in
    // that encoding.
    EXPECT_EQ(ColumnCatalogue::ExactColumn(QString::fromUtf8("\xC2\xB1 FLT")), ResultColumn::FLTDiff);
}

TEST(ColumnCatalogue, TitlesOfOneValueShareAColumn)
{
    using CC = ResultColumn;
    EXPECT_EQ(ColumnCatalogue::ExactColumn("LapTime"), CC::LapTime);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("LastTime"), CC::LapTime);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("LD"), CC::LapsDown);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("Sec"), CC::CurrentSection);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("Section"), CC::CurrentSection);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("Line"), CC::LastLine);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("SecSpd"), CC::SectionSpeed);
    EXPECT_EQ(ColumnCatalogue::ExactColumn("laptime"), CC::None); // case counts
}

TEST(ColumnCatalogue, ResolvesTitlesInCatalogueOrder)
{
    RaceModel model;
    // Gives S1 index 0, Pits 1, BL_X 2 and T2 3. "Pits" also is a fixed title and "BL_X" also
    // looks like a prefix with a section, so both test which rule comes first.
    AddSections(model, {"S1", "Pits", "BL_X", "T2"});
    // A number of 0 and a section of -1 mean that the title carries none.
    struct Case
    {
        const char* title;
        ResultColumn id;
        int number;
        int section;
    };
    using CC = ResultColumn;
    // "BL_T2" is no section itself, so its prefix is split off and T2 is found at index 3. A known
    // prefix with an unknown section, such as "BS_Nowhere", gives None and not a column without a
    // section.
    const Case cases[] = {
        {"NTFTime", CC::NTFTime, 0, -1},
        {"2ndFTime", CC::SecondFTime, 0, -1},
        {"QRank", CC::QRank, 0, -1},
        {"DriverFLTime", CC::DriverFLTime, 0, -1},
        {"3rdFTime", CC::NthFastTime, 3, -1},
        {"21stFTime", CC::NthFastTime, 21, -1},
        {"FTime", CC::None, 0, -1},
        {"LAP_12", CC::LapN, 12, -1},
        {"lap_3", CC::None, 0, -1},
        {"LAP_x", CC::None, 0, -1},
        {"LRank_4", CC::LapRankN, 4, -1},
        {"QRank_2", CC::QualifyingLapRankN, 2, -1},
        {"TOP_5", CC::TopLaps, 5, -1},
        {"Pits", CC::Pits, 0, -1}, // a section named like a code shows the code
        {"S1", CC::SectionTime, 0, 0},
        {"s1", CC::SectionTime, 0, 0},   // section names without regard to case
        {"BL_X", CC::SectionTime, 0, 2}, // the bare section wins over "BL_"
        {"BL_T2", CC::BestLapSection, 0, 3},
        {"BLD_S1", CC::BestLapSectionDelta, 0, 0},
        {"BS_T2", CC::BestSection, 0, 3},
        {"BSD_S1", CC::BestSectionDelta, 0, 0},
        {"BS_Nowhere", CC::None, 0, -1},
        {"Nonsense", CC::None, 0, -1},
        {"", CC::None, 0, -1},
    };
    for (const Case& c : cases) {
        const ResolvedColumn r = ColumnCatalogue::Resolve(QString::fromLatin1(c.title), model);
        EXPECT_EQ(r.Id, c.id) << c.title;
        EXPECT_EQ(r.Number, c.number) << c.title;
        EXPECT_EQ(r.Section, c.section) << c.title;
    }
}

TEST(ColumnCatalogue, TopPercentCountsFromTheCarsLapsWithHalvesToEven)
{
    const RaceModel model;
    // The column keeps the percentage and NumberFor works out the laps for each car, so one
    // resolved column serves cars with different lap counts.
    const ResolvedColumn small = ColumnCatalogue::Resolve("TOP_2.5%", model);
    ASSERT_EQ(small.Id, ResultColumn::TopPercent);
    EXPECT_EQ(small.NumberFor(7), 1); // 0.175 rounds to 0, at least 1
    const ResolvedColumn half = ColumnCatalogue::Resolve("TOP_50%", model);
    EXPECT_EQ(half.NumberFor(5), 2); // 2.5 to the even 2
    EXPECT_EQ(half.NumberFor(7), 4); // 3.5 to the even 4
    // A car without laps still gets 1, the lower bound.
    EXPECT_EQ(half.NumberFor(0), 1);
    EXPECT_EQ(ColumnCatalogue::Resolve("TOP_abc%", model).Id, ResultColumn::None);
}

TEST(ColumnCatalogue, DefaultColumnsFollowTheSessionKind)
{
    const QStringList race = ColumnCatalogue::DefaultColumns("R");
    const QStringList other = ColumnCatalogue::DefaultColumns("Q");
    ASSERT_EQ(race.size(), 14);
    ASSERT_EQ(other.size(), 14);
    // Comparing the joined text checks the titles and their order in one step.
    EXPECT_EQ(race.join(','), "CK,P,CLASS,PIC,Nr,Name,Laps,LapTime,Gap,Diff,Gap2Us,LSP,Pits,Status");
    EXPECT_EQ(other.join(','), "CK,P,CLASS,PIC,Nr,Name,FastTime,LapTime,Laps,FL,Gap,Gap2Us,Proj.,Status");
    EXPECT_EQ(ColumnCatalogue::DefaultStatusCaption("R"), "Laps To Go");
    EXPECT_EQ(ColumnCatalogue::DefaultStatusCaption("P"), "Time To Go");
    // Only "R" is shown here to count laps; an empty session kind gets the time caption, as "P"
    // does.
    EXPECT_EQ(ColumnCatalogue::DefaultStatusCaption(""), "Time To Go");
}

TEST(ColumnCatalogue, OffersSixtyCatalogueTitles)
{
    const QStringList& offered = ColumnCatalogue::OfferedTitles();
    ASSERT_EQ(offered.size(), 60);
    EXPECT_EQ(offered.first(), "P");
    EXPECT_EQ(offered.last(), "Imp");
    // The model has no sections, so an offered title must resolve without depending on a
    // particular track.
    const RaceModel model;
    for (const QString& t : offered)
        EXPECT_NE(ColumnCatalogue::Resolve(t, model).Id, ResultColumn::None) << t.toStdString();
}
