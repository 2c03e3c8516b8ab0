/*
 * Runs the live sections grid inside a started program and checks that the layout, the model, the
 * header and the stored settings stay in step. Each test builds its own ProgramKit and starts it
 * with the live sections and layout templates installed, then looks up the part in the main
 * window. From there it acts as a user or a feed would, with race data, menu items, title presses,
 * header drags or splitter sizes, and reads the result back. Anything that start-up should read,
 * such as stored column settings, must be in the kit's settings file before the start.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/settingskeys.h"
#include "app/layouttemplatewiring.h"
#include "app/programkit.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/optionset.h"
#include "ui/gridcells.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTest>

namespace {

bool StartWithLiveSections(ProgramKit& kit)
{
    return kit.Start([](TfrmMain& main) {
        InstallLiveSections(main);
        InstallLayoutTemplates(main);
    });
}

// Takes the titles from the layout rather than the view, so a column of width 0 is listed too and
// an index in the list is a layout column index. The cast is there because Layout() is called on a
// const part; nothing is changed through it.
QStringList LiveTitles(const LiveSectionsPart& part)
{
    QStringList titles;
    for (const ColumnSetting& c : const_cast<LiveSectionsPart&>(part).Layout().Columns())
        titles.append(c.Title);
    return titles;
}

// Presses the mouse on a column's title, as the user does before opening the popup.
void PressTitle(LiveSectionsPart& part, int column)
{
    // The column is a logical index, which the header turns into a position on screen. Two pixels
    // in from the section's left edge and three down lies inside the title.
    QHeaderView* header = part.View().horizontalHeader();
    const int x = header->sectionViewportPosition(column) + 2;
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, QPoint(x, 3));
    QTest::mouseRelease(header->viewport(), Qt::RightButton, {}, QPoint(x, 3));
}

} // namespace

TEST(LiveSectionsWindow, FollowsAGeneratedRaceUnderTheModelTester)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveSections(kit));
    TfrmMain& main = *kit.main;
    LiveSectionsPart& part = *FindLiveSections(main);
    // Attached before the feed runs, so it watches the model through the relayout the track
    // definition causes. In Fatal mode a broken model rule aborts the test run instead of just
    // logging a warning.
    QAbstractItemModelTester tester(&part.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    main.resize(1200, 800);
    main.pgMain->setCurrentWidget(main.tabPQ);
    int titleRebuilds = 0;
    part.updateFastestSplitsTitles = [&] { ++titleRebuilds; };
    // A stand-in for the rows: every car of the running order gets its number.
    part.refreshRows = [&] {
        // Looked up on each refresh, because the layout can change while the feed runs and an
        // index kept from earlier could point at another column.
        const int nr = part.Layout().FindShownColumn("Nr");
        // Grid row 0 holds the titles, so cars start at row 1.
        int row = 1;
        for (int h = 1; h < kit.model.ViewOrder().size(); ++h) {
            const int c = kit.model.ViewOrder()[h].CompetitorIndex;
            // An entry whose index lies outside the competitor list is skipped. The row advances
            // only when a number is written, so a skipped entry leaves no empty row between cars.
            if (c >= 0 && c < kit.model.ViewCompetitors().size())
                WriteResultCell(&part.Cells(), nr, row++, kit.model.ViewCompetitors()[c].Number);
        }
    };

    RaceFeedSettings settings;
    settings.cars = 8;
    // 0.05 hours is 180 seconds, which at a base lap of 40 seconds gives about four and a half
    // laps.
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    settings.sections = 5;
    // Through the input loop, so a new track definition reaches the grid as it does live.
    kit.FeedInChunks(GenerateRaceFeedText(settings), 50);
    // The track's definition laid the grid out anew: the fixed columns, "Rolling", then a pair
    // per section at the right end.
    const int sections = int(kit.model.TrackModel.Sections.size());
    // With no sections, the call to last() on the section list below would be invalid, so the test
    // stops here.
    ASSERT_GT(sections, 0);
    const QStringList titles = LiveTitles(part);
    // The count comes from the model's own track. Five sections, for instance, give 13 + 10 = 23
    // titles, with the pairs at indexes 13 to 22 after "Rolling" at 12.
    EXPECT_EQ(titles.size(), 13 + 2 * sections);
    EXPECT_EQ(titles.indexOf("Rolling"), 12);
    EXPECT_EQ(titles.last(), "D" + kit.model.TrackModel.Sections.last().Name);
    EXPECT_GT(titleRebuilds, 0);
    EXPECT_EQ(part.Cells().Titles(), titles);
    EXPECT_EQ(GridCell(part.View(), 1, 1), part.Cells().Cell(1, 1));
    // Rules out that the comparison above passed merely because both texts were empty.
    EXPECT_FALSE(part.Cells().Cell(1, 1).isEmpty());
    // The layout is in the settings as it shows.
    EXPECT_EQ(main.Settings().LiveSectionColumns, part.Layout().Columns());
}

TEST(LiveSectionsWindow, StoredLayoutRoundTripsOrderHiddenColumnsAndSpeedChoices)
{
    ProgramKit kit;
    // Mixes speed titles ("LapSpeed", "Proj.*") with plain ones, in an order of its own.
    const QStringList stored = {"Nr", "P", "Name", "LapSpeed", "Proj.*", "Gap", "\u00B1 P6", "Rolling"};
    {
        IniFile ini(kit.SettingsFile());
        for (int i = 0; i < stored.size(); ++i) {
            ini.WriteString(SettingsSection::LiveSections, QStringLiteral("ColumnTitle_%1").arg(i), stored[i]);
            // Widths differ by position so that a mix-up shows: "Proj.*" at index 4 gets 44, while
            // "Gap" gets 0, the width that marks a hidden column.
            ini.WriteString(SettingsSection::LiveSections, QStringLiteral("ColumnWidth_%1").arg(i),
                            QString::number(stored[i] == "Gap" ? 0 : 40 + i));
        }
        ini.UpdateFile();
    }
    ASSERT_TRUE(StartWithLiveSections(kit));
    TfrmMain& main = *kit.main;
    LiveSectionsPart& part = *FindLiveSections(main);
    // Start-up reads the stored titles over the existing columns: all of them here.
    EXPECT_EQ(LiveTitles(part).mid(0, stored.size()), stored);
    const int gap = part.Layout().FindColumn("Gap");
    EXPECT_EQ(part.Layout().Width(gap), 0);
    EXPECT_TRUE(GridColumnHidden(part.View(), gap));
    EXPECT_EQ(part.Layout().Width(part.Layout().FindColumn("Proj.*")), 44);
    // Another option's change keeps the speed choices of single columns.
    main.Item("mnuShowMinutes")->trigger();
    EXPECT_EQ(LiveTitles(part).mid(0, stored.size()), stored);

    QString error;
    // Saves to the same file the start read from, so the checks below compare a full trip from
    // file to grid and back.
    ASSERT_TRUE(main.SettingsStore().saveProgramSettings(&error)) << error.toStdString();
    IniFile saved(kit.SettingsFile());
    for (int i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(saved.ReadString(SettingsSection::LiveSections, QStringLiteral("ColumnTitle_%1").arg(i), {}),
                  stored[i]);
        EXPECT_EQ(saved.ReadString(SettingsSection::LiveSections, QStringLiteral("ColumnWidth_%1").arg(i), {}),
                  QString::number(stored[i] == "Gap" ? 0 : 40 + i));
    }
}

TEST(LiveSectionsWindow, PopupCommandsActOnThePressedColumn)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveSections(kit));
    TfrmMain& main = *kit.main;
    main.resize(1400, 800);
    main.pgMain->setCurrentWidget(main.tabPQ);
    // Lets pending resize and layout events run before title positions are worked out for the
    // mouse presses.
    QCoreApplication::processEvents();
    LiveSectionsPart& part = *FindLiveSections(main);
    int titleRebuilds = 0;
    part.updateFastestSplitsTitles = [&] { ++titleRebuilds; };

    PressTitle(part, 0);
    EXPECT_EQ(part.PopupColumn(), 0);
    EXPECT_EQ(part.PopupRow(), 0);
    // The pressed column's index becomes the number of frozen columns: column 0 freezes none, and
    // column 2 further down freezes columns 0 and 1.
    main.Item("mnuFreezeColumns")->trigger();
    EXPECT_EQ(main.Item("mnuFreezeColumns")->text(), "Freeze Columns [0]");
    EXPECT_EQ(part.View().FrozenColumns(), 0);
    EXPECT_FALSE(part.View().FrozenView().isVisible());

    const int proj = part.Layout().FindColumn("Proj.");
    PressTitle(part, proj);
    main.Item("mnuShowColumnAsSpeed")->trigger();
    EXPECT_EQ(part.Layout().Title(proj), "Proj.*");
    EXPECT_EQ(part.Model().headerData(proj, Qt::Horizontal).toString(), "Proj.*");

    const int gap = part.Layout().FindColumn("Gap");
    PressTitle(part, gap);
    // Taken after the press, so the increase checked below comes from the hide command alone.
    const int before = titleRebuilds;
    main.Item("mnuHideColumn")->trigger();
    EXPECT_GT(titleRebuilds, before);
    EXPECT_EQ(part.Layout().Width(gap), 0);
    EXPECT_TRUE(GridColumnHidden(part.View(), gap));
    EXPECT_EQ(main.Settings().LiveSectionColumns[gap].Width, 0);

    PressTitle(part, 2);
    main.Item("mnuFreezeColumns")->trigger();
    EXPECT_EQ(main.Item("mnuFreezeColumns")->text(), "Freeze Columns [2]");
    EXPECT_TRUE(part.View().FrozenView().isVisible());
    EXPECT_FALSE(part.View().FrozenView().isColumnHidden(1));
    EXPECT_TRUE(part.View().FrozenView().isColumnHidden(2));

    // The indexes found earlier still hold, since showing as speed and hiding changed the columns
    // in place.
    main.Item("mnuResetLiveSectionColumns")->trigger();
    EXPECT_EQ(part.Layout().Title(proj), "Proj.");
    EXPECT_GT(part.Layout().Width(gap), 0);
}

TEST(LiveSectionsWindow, DraggedColumnKeepsItsPlaceInTheLayout)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveSections(kit));
    LiveSectionsPart& part = *FindLiveSections(*kit.main);
    QHeaderView* header = part.View().horizontalHeader();
    // moveSection takes visual positions, so logical column 2 is converted first.
    header->moveSection(header->visualIndex(2), 0); // "Name" to the front
    EXPECT_EQ(part.Layout().Title(0), "Name");
    EXPECT_EQ(part.Layout().Title(1), "P");
    EXPECT_EQ(part.Model().headerData(0, Qt::Horizontal).toString(), "Name");
    // The move ends up in the layout's column order, and the header returns to its plain order.
    // Logical index, visual index and layout index therefore agree again after a drag.
    for (int c = 0; c < header->count(); ++c)
        EXPECT_EQ(header->visualIndex(c), c); // each column in its own place
    EXPECT_EQ(kit.main->Settings().LiveSectionColumns[0].Title, "Name");
    header->resizeSection(0, 77);
    EXPECT_EQ(part.Layout().Width(0), 77);
    EXPECT_EQ(kit.main->Settings().LiveSectionColumns[0].Width, 77);
}

TEST(LiveSectionsWindow, OptionItemsConvertTitlesAndLayOutWidths)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveSections(kit));
    TfrmMain& main = *kit.main;
    LiveSectionsPart& part = *FindLiveSections(main);
    main.Item("mnuAllAsSpeed")->trigger();
    EXPECT_GE(part.Layout().FindColumn("LapSpeed"), 0);
    EXPECT_GE(part.Layout().FindColumn("Proj.*"), 0);
    // The item is a toggle: a second trigger turns "LapSpeed" and "Proj.*" back into "Time" and
    // "Proj.".
    main.Item("mnuAllAsSpeed")->trigger();
    EXPECT_GE(part.Layout().FindColumn("Time"), 0);
    EXPECT_GE(part.Layout().FindColumn("Proj."), 0);

    // The trigger below flips this option, so the test depends on it being on at the start, when
    // "Time" has width 0.
    ASSERT_TRUE(main.Options().isChecked(ProgramOption::BasicFieldsOnly));
    EXPECT_EQ(part.Layout().Width(part.Layout().FindColumn("Time")), 0);
    main.Item("mnuBasicFieldsOnly")->trigger();
    EXPECT_GT(part.Layout().Width(part.Layout().FindColumn("Time")), 0);
    EXPECT_GT(part.View().columnWidth(part.Layout().FindColumn("Time")), 0);
}

TEST(LiveSectionsWindow, SplitterKeepsTheResultsAtTheirMinimumHeight)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveSections(kit));
    TfrmMain& main = *kit.main;
    main.resize(1000, 900);
    QCoreApplication::processEvents();
    main.pnlSessionResults->setMinimumHeight(200);
    QList<int> sizes = main.splMain->sizes();
    const int total = sizes[1] + sizes[2];
    sizes[1] = 50;
    // The second pane takes what the first gives up, so the sum is unchanged: a total of 600
    // becomes 50 and 550.
    sizes[2] = total - 50;
    main.splMain->setSizes(sizes);
    FindLiveSections(main)->LimitSplitter();
    EXPECT_GE(main.splMain->sizes()[1], 200);
}
