/*
 * Checks which columns the live sections grid has, in what order and how wide, as track, session
 * and options change. UpdateTitles decides the titles and SetColumnWidths then sets the widths,
 * hides columns by giving them width 0, drops untitled ones and moves the section columns to the
 * right end. The sender passed to both tells a full rebuild from a smaller change. A section adds
 * a pair of columns, its name and the same name with a leading "D" for the delta. The fixture
 * feeds all this from a plain model, an option set and a fixed character width.
 */
#include "grids/core/livesectionslayout.h"

#include "model/racemodel.h"
#include "shared/optionset.h"

#include <gtest/gtest.h>

namespace {

// Every character is 6 pixels wide, so widths are easy to read: the time sample of four decimals
// "0:00.0000" is 54, T = 59, a shown section column 64.
int LiveLayoutTestWidth(const QString& text)
{
    return 6 * int(text.size());
}
constexpr int kT = 6 * 9 + 5;
constexpr int kSection = kT + 5;

// Each test gets its own model, options and layout, so the options a test does not set are at
// their defaults.
struct LiveLayoutFixture : ::testing::Test
{
    RaceModel model;
    OptionSet options;
    LiveSectionsLayout layout;

    LiveLayoutFixture() { model.LiveSectionDigits = 4; }

    // Built anew for each call from the fixture's own model and options, so a change made in a
    // test counts from the next call on.
    LiveSectionsContext Context() const { return {model, options, LiveLayoutTestWidth}; }

    void AddSection(const QString& name, const QString& kind)
    {
        TSectionData section;
        section.Name = name;
        section.Kind = kind;
        model.TrackModel.Sections.append(section);
        // The count is kept equal to the length of the list, as the two are stored separately.
        model.TrackModel.SectionCount = int32_t(model.TrackModel.Sections.size());
    }
    // Titles come first, because the width pass works on the columns that the title pass has made.
    void Standard()
    {
        layout.UpdateTitles(LiveSectionsSender::Application, Context());
        layout.SetColumnWidths(LiveSectionsSender::None, Context());
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const ColumnSetting& c : layout.Columns())
            titles.append(c.Title);
        return titles;
    }
    // A title that is not found gives index -1 and so width 0, the same as a hidden column. Tests
    // that must tell the two apart ask FindColumn.
    int WidthOf(const QString& title) const { return layout.Width(layout.FindColumn(title)); }
};

// These twelve titles take the indexes 0 to 11, so what follows them starts at 12.
const QStringList kFixedTitles = {"P",          "Nr",  "Name", "Time",     "Proj.", "P+",
                                  "\u00B1 FLT", "Gap", "FL",   "FastTime", "Lap",   "\u00B1 P1"};

QStringList FixedThen(const QStringList& more)
{
    return kFixedTitles + more;
}

} // namespace

TEST_F(LiveLayoutFixture, TrackWithoutSectionsGivesTheFixedColumnsAndRolling)
{
    layout.UpdateTitles(LiveSectionsSender::Application, Context());
    EXPECT_EQ(Titles(), FixedThen({"Rolling"}));
}

TEST_F(LiveLayoutFixture, StandardTitlesOfThreeSectionsEndWithRollingThenThePairsAfterTheWidthPass)
{
    AddSection("S1", "S");
    AddSection("S2", "S");
    AddSection("S3", "S");
    layout.UpdateTitles(LiveSectionsSender::Application, Context());
    // The title pass alone puts the pairs before "Rolling". The width pass moves them behind it,
    // and that is the order to expect after Standard().
    EXPECT_EQ(Titles(), FixedThen({"S1", "DS1", "S2", "DS2", "S3", "DS3", "Rolling"}));
    layout.SetColumnWidths(LiveSectionsSender::None, Context());
    EXPECT_EQ(Titles(), FixedThen({"Rolling", "S1", "DS1", "S2", "DS2", "S3", "DS3"}));
}

TEST_F(LiveLayoutFixture, QTotalPlusFollowsTheQualifyingOvalTemplateOrAnOvalInQualifying)
{
    struct Case
    {
        bool templateItem;
        bool oval;
        const char* runType;
        bool present;
    };
    // The template item is enough by itself, whereas an oval counts only in a session of run type
    // "Q". The layout is kept from case to case, so the last two also show that a rebuild takes
    // the column out again.
    for (const Case& c : {Case{true, false, "R", true}, Case{false, true, "Q", true}, Case{false, true, "R", false},
                          Case{false, false, "Q", false}}) {
        options.setChecked(ProgramOption::QualifyingOval, c.templateItem);
        model.TrackModel.Oval = c.oval;
        model.CurrentSession.RunType = c.runType;
        layout.UpdateTitles(LiveSectionsSender::Application, Context());
        EXPECT_EQ(layout.FindColumn("QTotal+"), c.present ? 12 : -1) << c.templateItem << c.oval << c.runType;
    }
}

TEST_F(LiveLayoutFixture, RebuildDropsTheColumnsBeyondRolling)
{
    AddSection("S1", "S");
    ColumnLayout stored;
    for (int i = 0; i < 20; ++i)
        stored.append(ColumnSetting{QStringLiteral("X%1").arg(i), 30});
    layout.SetColumns(stored);
    layout.UpdateTitles(LiveSectionsSender::Application, Context());
    // Twelve fixed columns, S1 with its delta and "Rolling" make 15, so the last 5 of the 20
    // stored columns go.
    EXPECT_EQ(layout.ColumnCount(), 15);
    EXPECT_EQ(layout.Title(14), "Rolling");
    EXPECT_EQ(layout.Width(14), 30); // the column keeps its width, only its title changes
}

TEST_F(LiveLayoutFixture, ShowAsSpeedOnThenOffConvertsTimesButNotDeltasNorSpeedTraps)
{
    AddSection("S1", "S");
    AddSection("SP1", "T");
    Standard();
    options.setChecked(ProgramOption::AllAsSpeed, true);
    // With the sender Other the titles are changed where they stand: "Time" becomes "LapSpeed" at
    // index 3 and "FastTime" becomes "FastSpeed" at index 9. Titles without a speed name of their
    // own get a star. The section of kind "T" keeps its title.
    layout.UpdateTitles(LiveSectionsSender::Other, Context());
    EXPECT_EQ(layout.FindColumn("Time"), -1);
    EXPECT_EQ(layout.FindColumn("LapSpeed"), 3);
    EXPECT_EQ(layout.FindColumn("FastSpeed"), 9);
    EXPECT_GE(layout.FindColumn("S1*"), 0);
    EXPECT_GE(layout.FindColumn("Proj.*"), 0);
    EXPECT_GE(layout.FindColumn("DS1"), 0);
    EXPECT_GE(layout.FindColumn("SP1"), 0);
    EXPECT_EQ(layout.FindColumn("SP1*"), -1);

    options.setChecked(ProgramOption::AllAsSpeed, false);
    layout.UpdateTitles(LiveSectionsSender::Other, Context());
    // The order is still the one left by the width pass, with the pairs behind "Rolling", so
    // switching back restores titles without a rebuild.
    EXPECT_EQ(Titles(), FixedThen({"Rolling", "S1", "DS1", "SP1", "DSP1"}));
}

TEST_F(LiveLayoutFixture, BasicFieldsOnlyHidesTheLapTimeColumnsInAnyOrder)
{
    ColumnLayout stored;
    for (const char* t : {"QTotal+", "Nr", "FastSpeed", "Lap", "LapSpeed", "P", "Time", "FL", "FastTime", "Gap"})
        stored.append(ColumnSetting{t, 40});
    layout.SetColumns(stored);
    // BasicFieldsOnly is not set before this call, so the hiding rests on its being on by default.
    // The columns are found by title, which is why the stored order is mixed, and "Gap" keeps its
    // stored width.
    layout.SetColumnWidths(LiveSectionsSender::Other, Context());
    for (const char* t : {"FL", "Lap", "Time", "LapSpeed", "FastTime", "FastSpeed", "QTotal+"})
        EXPECT_EQ(WidthOf(t), 0) << t;
    EXPECT_EQ(WidthOf("Gap"), 40);

    options.setChecked(ProgramOption::BasicFieldsOnly, false);
    // The sender that stands for this very option makes the hidden columns take their normal
    // widths again.
    layout.SetColumnWidths(LiveSectionsSender::BasicFieldsOnly, Context());
    EXPECT_EQ(WidthOf("Time"), kT);
    EXPECT_EQ(WidthOf("QTotal+"), kT);
    EXPECT_EQ(WidthOf("FL"), 6 * 3 + 10);
}

TEST_F(LiveLayoutFixture, PPlusIsShownOnlyInRaces)
{
    model.CurrentSession.RunType = "P";
    Standard();
    EXPECT_EQ(WidthOf("P+"), 0);
    model.CurrentSession.RunType = "R";
    // A width pass is enough after the run type changes; the titles need not be built again.
    layout.SetColumnWidths(LiveSectionsSender::None, Context());
    EXPECT_EQ(WidthOf("P+"), 6 * 2 + 10);
}

TEST_F(LiveLayoutFixture, SectionKindItemsChooseTheNameAndDeltaColumns)
{
    // Each kind under each item alone: the name column shows when its item is on, the delta
    // column when no kind of the section is switched off.
    const ProgramOption items[] = {ProgramOption::TrackSections,   ProgramOption::SpeedSections,
                                   ProgramOption::LogicalSections, ProgramOption::PitSections,
                                   ProgramOption::Intermediates,   ProgramOption::CustomSections};
    struct Case
    {
        const char* kind;
        int item; // index into items of the item that shows the kind
    };
    // "LP" is a pit section that is also a lap section: only the pit item counts for it.
    const Case cases[] = {{"S", 0}, {"T", 1}, {"L", 2}, {"LP", 3}, {"P", 3}, {"I", 4}, {"C", 5}};
    for (const Case& c : cases) {
        model.TrackModel.Sections.clear();
        AddSection("X", c.kind);
        for (int on = 0; on < 6; ++on) {
            for (int i = 0; i < 6; ++i)
                options.setChecked(items[i], i == on);
            options.setChecked(ProgramOption::HideDeltas, false);
            // Starts from an empty layout, so that no width from the previous item can pass for a
            // result of this one.
            layout.SetColumns({});
            Standard();
            const bool shown = on == c.item;
            EXPECT_EQ(WidthOf("X"), shown ? kSection : 0) << c.kind << " item " << on;
            EXPECT_EQ(WidthOf("DX"), shown ? kSection : 0) << c.kind << " item " << on;
        }
    }
}

TEST_F(LiveLayoutFixture, HideAndOnlyDeltasHideTheirColumns)
{
    AddSection("S1", "S");
    // The two options are tested one after the other, because each hides the other half of the
    // pair.
    options.setChecked(ProgramOption::HideDeltas, true);
    Standard();
    EXPECT_EQ(WidthOf("S1"), kSection);
    EXPECT_EQ(WidthOf("DS1"), 0);
    options.setChecked(ProgramOption::HideDeltas, false);
    options.setChecked(ProgramOption::OnlyDeltas, true);
    layout.ResetSectionColumns(Context());
    EXPECT_EQ(WidthOf("S1"), 0);
    EXPECT_EQ(WidthOf("DS1"), kSection);
}

TEST_F(LiveLayoutFixture, StopGetsAHiddenNameColumnAndANormalDeltaColumn)
{
    AddSection("STOP", "S");
    options.setChecked(ProgramOption::HideDeltas, false);
    Standard();
    // The name column of "STOP" is hidden even though its kind "S" is shown for other sections, as
    // S1 above has its full width under the same defaults.
    EXPECT_EQ(WidthOf("STOP"), 0);
    EXPECT_EQ(WidthOf("DSTOP"), kSection);
}

TEST_F(LiveLayoutFixture, ResetSectionColumnsMovesAMovedPairBackToTheRightEnd)
{
    AddSection("S1", "S");
    AddSection("S2", "S");
    Standard();
    // The user drags S2 and its delta to the front and hides a fixed column.
    layout.MoveColumn(layout.FindColumn("S2"), 0);
    // The index is looked up again, because the first move has shifted the columns in between.
    layout.MoveColumn(layout.FindColumn("DS2"), 1);
    layout.HideColumn(layout.FindColumn("Gap"));
    layout.ResetSectionColumns(Context());
    EXPECT_EQ(Titles(), FixedThen({"Rolling", "S1", "DS1", "S2", "DS2"}));
    // The reset puts only the section columns back in place. A fixed column that the user has
    // hidden stays hidden.
    EXPECT_EQ(WidthOf("Gap"), 0);
}

TEST_F(LiveLayoutFixture, LapColumnSurvivesASectionNamedLap)
{
    // This title differs from the fixed "Lap" only in case, so handling the section must not take
    // the fixed column away.
    AddSection("LAP", "L");
    Standard();
    EXPECT_GE(layout.FindColumn("Lap"), 0);
    EXPECT_EQ(WidthOf("LAP"), 0);
}

TEST_F(LiveLayoutFixture, EmptyStoredTitleLosesItsColumnAtTheNextWidthPass)
{
    layout.SetColumns({{"P", 20}, {"", 30}, {"Nr", 40}, {"Gap", 50}});
    // Until the width pass the untitled column still holds index 1, which leaves "Nr" at 2.
    EXPECT_EQ(layout.FindColumn("Nr"), 2);
    // Show as Speed does not give an untitled column a title.
    options.setChecked(ProgramOption::AllAsSpeed, true);
    layout.UpdateTitles(LiveSectionsSender::Other, Context());
    layout.SetColumnWidths(LiveSectionsSender::Other, Context());
    // The remaining widths stay with their titles when the gap closes. No fixed columns are added
    // either, since the sender Other does not rebuild the layout.
    EXPECT_EQ(Titles(), QStringList({"P", "Nr", "Gap"}));
    EXPECT_EQ(WidthOf("Gap"), 50);
}

TEST_F(LiveLayoutFixture, ShowColumnAsSpeedTogglesOneColumn)
{
    AddSection("S1", "S");
    AddSection("SP1", "T");
    Standard();
    const int time = layout.FindColumn("Time");
    // The same call switches there and back, and its result tells whether the column could be
    // switched at all.
    EXPECT_TRUE(layout.ShowColumnAsSpeed(time, Context()));
    EXPECT_EQ(layout.Title(time), "LapSpeed");
    EXPECT_TRUE(layout.ShowColumnAsSpeed(time, Context()));
    EXPECT_EQ(layout.Title(time), "Time");
    const int s1 = layout.FindColumn("S1");
    EXPECT_TRUE(layout.ShowColumnAsSpeed(s1, Context()));
    EXPECT_EQ(layout.Title(s1), "S1*");
    // Deltas, speed traps and columns without a lap or section time are refused, and so are
    // indexes outside the layout.
    for (const char* t : {"DS1", "SP1", "Nr", "\u00B1 P1"})
        EXPECT_FALSE(layout.ShowColumnAsSpeed(layout.FindColumn(t), Context())) << t;
    EXPECT_FALSE(layout.ShowColumnAsSpeed(-1, Context()));
    EXPECT_FALSE(layout.ShowColumnAsSpeed(99, Context()));
}

TEST_F(LiveLayoutFixture, FreezeColumnsOnColumnZeroLeavesNoFixedColumn)
{
    Standard();
    // One column is frozen from the start. The call returns the caption for the menu, with the new
    // count in brackets.
    EXPECT_EQ(layout.FrozenColumns(), 1);
    EXPECT_EQ(layout.FreezeColumns(0), "Freeze Columns [0]");
    EXPECT_EQ(layout.FrozenColumns(), 0);
    EXPECT_EQ(layout.FreezeColumns(3), "Freeze Columns [3]");
    // A negative column gives an empty caption and leaves the 3 frozen columns as they were.
    EXPECT_EQ(layout.FreezeColumns(-1), "");
    EXPECT_EQ(layout.FrozenColumns(), 3);
}

TEST_F(LiveLayoutFixture, ResetColumnsGivesEveryColumnItsTitleWidth)
{
    AddSection("S1", "S");
    options.setChecked(ProgramOption::BasicFieldsOnly, false);
    layout.SetColumns({{"Gap", 0}, {"Delta", 5}});
    // The stored layout does not survive: "Delta" goes, the standard titles come back and the
    // hidden "Gap" gets a width again. That differs from ResetSectionColumns, which leaves hidden
    // fixed columns alone.
    layout.ResetColumns(Context());
    EXPECT_EQ(Titles(), FixedThen({"Rolling", "S1", "DS1"}));
    EXPECT_EQ(WidthOf("Gap"), kT);
    EXPECT_EQ(WidthOf("FastTime"), kT);
    EXPECT_EQ(WidthOf("Rolling"), kT);
    EXPECT_EQ(WidthOf("Name"), 6 * 20 + 5);
}

TEST_F(LiveLayoutFixture, TwentySectionsOfMixedKinds)
{
    const char* kinds[] = {"S", "T", "L", "P", "I", "C", "SP", "LT"};
    for (int i = 0; i < 20; ++i)
        AddSection(QStringLiteral("X%1").arg(i), kinds[i % 8]);
    Standard();
    // Each section has both its columns whatever its kind, so hidden ones count as well. Behind
    // the 12 fixed titles and "Rolling", section i has its name at 13 + 2 * i and its delta one
    // further: for i = 19 that is 51 and 52.
    EXPECT_EQ(layout.ColumnCount(), 12 + 1 + 40);
    EXPECT_EQ(layout.Title(13), "X0");
    EXPECT_EQ(layout.Title(14), "DX0");
    EXPECT_EQ(layout.Title(52), "DX19");
}

TEST_F(LiveLayoutFixture, NewTrackCountAddsUntitledColumnsThatTheWidthPassRemoves)
{
    Standard();
    // The layout has 13 columns here, so a count of 18 adds 5 without a title, each with the
    // default width.
    layout.SetColumnCount(2 * 3 + 12);
    EXPECT_EQ(layout.ColumnCount(), 18);
    EXPECT_EQ(layout.Width(17), kLiveSectionsDefaultWidth);
    layout.SetColumnWidths(LiveSectionsSender::None, Context());
    EXPECT_EQ(layout.ColumnCount(), 13);
}

TEST(LiveSectionsLayoutLookups, MissingTitlesAreSkipped)
{
    LiveSectionsLayout layout;
    layout.SetColumns({{"P", 20}, {"Gap", 0}});
    EXPECT_EQ(layout.FindColumn("Nr"), -1);
    // FindShownColumn passes over columns of width 0, while FindColumn would still find "Gap".
    EXPECT_EQ(layout.FindShownColumn("Gap"), -1);
    EXPECT_EQ(layout.FindShownColumn("P"), 0);
    EXPECT_EQ(layout.Width(-1), 0);
    EXPECT_EQ(layout.Title(5), "");
    EXPECT_FALSE(layout.HideColumn(5));
    // Calls with an index outside the layout change nothing, so "P" is still first afterwards.
    layout.SetWidth(9, 10);
    layout.MoveColumn(0, 9);
    EXPECT_EQ(layout.Title(0), "P");
}

TEST(LiveSectionsLayoutLookups, SendersAndSpeedTitles)
{
    EXPECT_EQ(LiveSectionsSenderOf(""), LiveSectionsSender::None);
    EXPECT_EQ(LiveSectionsSenderOf("mnuResetLiveSectionColumns"), LiveSectionsSender::ResetColumns);
    EXPECT_EQ(LiveSectionsSenderOf("mnuBasicFieldsOnly"), LiveSectionsSender::BasicFieldsOnly);
    // A menu item without a sender of its own falls under Other, while an empty name means None.
    EXPECT_EQ(LiveSectionsSenderOf("mnuHideDeltas"), LiveSectionsSender::Other);
    EXPECT_TRUE(IsLiveSpeedTitle("S1*"));
    EXPECT_TRUE(IsLiveSpeedTitle("LapSpeed"));
    EXPECT_FALSE(IsLiveSpeedTitle("Time"));
    EXPECT_EQ(LiveSectionsTimeSample(0), "0:00");
    EXPECT_EQ(LiveSectionsTimeSample(3), "0:00.000");
    // The sample stops at four decimals however many digits are asked for, and with 0 digits it
    // has no decimal point.
    EXPECT_EQ(LiveSectionsTimeSample(9), "0:00.0000");
}
