/*
 * Checks that the fastest splits strip keeps the columns, widths, scroll position and frozen
 * columns of the live sections grid, and that its rows, copied text and double clicks are right.
 * SplitsWindow starts a main window with both parts; the tests mostly change the live side and
 * then read the strip. A generated feed goes through the input and its loop into the model, and a
 * refresh of the live sections ends by filling the strip. Start must succeed before the two part
 * pointers are used.
 */
#include <gtest/gtest.h>

#include "app/core/optioncommands.h"
#include "app/programkit.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/core/fastestsplits.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsrowspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/optionset.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

namespace {

struct SplitsWindow
{
    // The kit holds the window in which both parts are found, so the pointers below are of use
    // only while it lives.
    ProgramKit kit;
    LiveSectionsPart* live = nullptr;
    FastestSplitsPart* splits = nullptr;

    // With `rows` the live sections rows write the grid; else a stand-in only fills the strip.
    bool Start(bool rows = false)
    {
        if (!kit.Start([rows](TfrmMain& main) {
                InstallLiveSections(main);
                if (rows)
                    InstallLiveSectionsRows(main);
                InstallFastestSplits(main);
            }))
            return false;
        live = FindLiveSections(*kit.main);
        splits = FindFastestSplits(*kit.main);
        kit.main->resize(1400, 900);
        // A widget on a tab page that is not current is not visible, and the tests check
        // visibility and click into cells.
        kit.main->pgMain->setCurrentWidget(kit.main->tabPQ);
        QCoreApplication::processEvents();
        // A stand-in for the rows: the refresh ends with the fastest-splits fill.
        if (!rows)
            live->refreshRows = [this] {
                // The fill function may be unset, so it is tested before the call.
                if (live->updateFastestSplits)
                    live->updateFastestSplits();
            };
        return live && splits;
    }
    // The strip shows the live grid's columns: same count, widths and titles of shown columns.
    void ExpectSameColumns() const
    {
        const LiveSectionsLayout& layout = live->Layout();
        // A failed ASSERT leaves only this helper; the calling test goes on. It keeps the loop
        // from comparing columns that one side lacks.
        ASSERT_EQ(splits->Model().columnCount(), layout.ColumnCount());
        // The layout may give a hidden column a width below 0, while the view reports 0 for it, so
        // -1 is compared as 0.
        for (int c = 0; c < layout.ColumnCount(); ++c)
            EXPECT_EQ(splits->View().columnWidth(c), std::max(layout.Width(c), 0)) << c;
    }
};

// Feeds a generated race through the input loop in pieces of whole lines.
void FeedSplitsRace(SplitsWindow& w, int cars)
{
    RaceFeedSettings settings;
    settings.cars = cars;
    // 0.05 hours are 180 s, room for about four laps of 40 s.
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    settings.sections = 5;
    const std::string feed = GenerateRaceFeedText(settings);
    size_t at = 0;
    while (at < feed.size()) {
        size_t end = at;
        // Takes up to 60 lines. The 2 added to the found place keeps the line end in the piece: a
        // first line of 10 characters ends at 12. A last line without a line end takes the rest of
        // the feed, so the outer loop always advances.
        for (int n = 0; n < 60 && end < feed.size(); ++n) {
            const size_t next = feed.find("\r\n", end);
            end = next == std::string::npos ? feed.size() : next + 2;
        }
        w.kit.main->Input().Append(std::string_view(feed).substr(at, end - at));
        // Moved only after the piece is cut, because its start and length both depend on the old
        // value.
        at = end;
        // The order matters: the input is decoded into the model before the displays and the live
        // sections are refreshed from it.
        w.kit.main->Loop().ProcessFeedInput();
        QCoreApplication::processEvents();
        w.kit.main->triggerUpdateDisplays();
        w.live->RefreshLiveSections();
    }
}

} // namespace

TEST(FastestSplitsWindow, FollowsAGeneratedRaceWithATeamCarUnderTheModelTester)
{
    SplitsWindow w;
    ASSERT_TRUE(w.Start());
    // Attached before the feed so that it watches the changes made during the race; in Fatal mode
    // the first broken model rule ends the program.
    QAbstractItemModelTester tester(&w.splits->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    FeedSplitsRace(w, 8);
    // "Set Team Car(s)" with the first car of the field, then one more refresh.
    ASSERT_FALSE(w.kit.model.CompetitorList.isEmpty());
    const QString team = w.kit.model.CompetitorList[0].Number;
    w.kit.model.TeamCars = team;
    w.kit.main->ValueCommands().SetTeamCar(false);
    w.live->RefreshLiveSections();
    ASSERT_GT(w.kit.model.TrackModel.Sections.size(), 0);
    w.ExpectSameColumns();
    const ResultsGrid& grid = w.splits->Splits().Grid();
    // Columns are looked up by title, so the checks do not depend on their places in the layout.
    const int name = w.live->Layout().FindColumn("Name");
    // Cell takes the column first and then the row, while GridCell below takes the row first. Both
    // count the title row as row 0.
    EXPECT_EQ(grid.Cell(name, 0), "FASTEST");
    EXPECT_EQ(grid.Cell(w.live->Layout().FindColumn("Nr"), 7), team);
    EXPECT_EQ(grid.Cell(w.live->Layout().FindColumn("Nr"), 2), team);
    EXPECT_EQ(grid.Cell(w.live->Layout().FindColumn("P"), 1), "SPL");
    // The view reads what the strip holds.
    for (int c = 0; c < grid.ColumnCount(); ++c)
        EXPECT_EQ(GridCell(w.splits->View(), 7, c), grid.Cell(c, 7)) << c;
    // The team number was taken from the first competitor, hence index 0.
    EXPECT_EQ(w.kit.model.TeamCarIndex, 0);
    // With a team car set all rows are shown. The view keeps the titles in its header, so strip
    // row 1 is view row 0.
    for (int row = 1; row < kFastestSplitsRows; ++row)
        EXPECT_FALSE(w.splits->View().isRowHidden(row - 1)) << row;
    // The cells are coloured by the shared grid colouring.
    EXPECT_TRUE(w.splits->Model().data(w.splits->Model().index(0, name), CellStyleRole).isValid());
}

TEST(FastestSplitsWindow, LiveColumnsWidenToTheTextsOfBothGridsUntilTheUserSizesOne)
{
    SplitsWindow w;
    ASSERT_TRUE(w.Start(true));
    FeedSplitsRace(w, 8);
    ASSERT_GT(w.live->Cells().RowCount(), 5);
    const LiveSectionsLayout& layout = w.live->Layout();
    int shown = 0;
    for (int c = 0; c < layout.ColumnCount(); ++c) {
        if (layout.Width(c) <= 0)
            continue;
        ++shown;
        const std::string title = layout.Title(c).toStdString();
        // One width serves both grids, so it may exceed what either needs; hence at least, not
        // equal.
        EXPECT_GE(w.live->View().columnWidth(c), GridColumnContentWidth(w.live->View(), c)) << title;
        EXPECT_GE(w.splits->View().columnWidth(c), GridColumnContentWidth(w.splits->View(), c)) << title;
    }
    // Guards against a pass in which the loop skipped nearly every column as hidden.
    EXPECT_GT(shown, 5);
    w.ExpectSameColumns();
    // "± P1" holds the strip's "P1 Time".
    const int p1 = layout.FindColumn(QStringLiteral("± P1"));
    ASSERT_GE(p1, 0);
    EXPECT_EQ(w.splits->Splits().Grid().Cell(p1, 0), "P1 Time");
    // The text alone is the lower bound; the column must be wider than that to leave a margin
    // around it.
    EXPECT_GT(w.live->View().columnWidth(p1),
              QFontMetrics(w.splits->View().horizontalHeader()->font()).horizontalAdvance(QStringLiteral("P1 Time")));

    // A width the user sets stays.
    const int name = layout.FindColumn(QStringLiteral("Name"));
    QWidget* titles = w.live->View().horizontalHeader()->viewport();
    const QPoint at(titles->width() - 2, titles->height() / 2);
    // The button is held down while the section is resized, as when a user drags a column edge.
    QTest::mousePress(titles, Qt::LeftButton, {}, at);
    w.live->View().horizontalHeader()->resizeSection(name, 15);
    QTest::mouseRelease(titles, Qt::LeftButton, {}, at);
    EXPECT_FALSE(w.live->FitsColumns());
    // This refresh would widen the column to its texts again if the fitting were still on.
    w.live->RefreshLiveSections();
    EXPECT_EQ(w.live->View().columnWidth(name), 15);
    EXPECT_EQ(layout.Width(name), 15);
}

TEST(FastestSplitsWindow, RowsColumnsAndScrollingFollowTheLiveGrid)
{
    SplitsWindow w;
    ASSERT_TRUE(w.Start());
    TfrmMain& main = *w.kit.main;
    // No team list: only the title row and rows 1 and 4.
    for (int row = 1; row < kFastestSplitsRows; ++row)
        EXPECT_EQ(w.splits->View().isRowHidden(row - 1), row != 1 && row != 4) << row;
    // The item is a toggle: the first trigger hides the strip, the second shows it again.
    main.Item("mnuHideFastestSplits")->trigger();
    EXPECT_FALSE(w.splits->View().isVisible());
    main.Item("mnuHideFastestSplits")->trigger();
    EXPECT_TRUE(w.splits->View().isVisible());

    // A column hidden in the live grid is hidden in the strip; the title rebuild follows it.
    const int gap = w.live->Layout().FindColumn("Gap");
    w.live->Layout().HideColumn(gap);
    w.live->ResetSectionColumns();
    w.ExpectSameColumns();
    EXPECT_TRUE(GridColumnHidden(w.splits->View(), gap));
    // The live header passes this width on at once; no refresh or rebuild comes in between.
    w.live->View().horizontalHeader()->resizeSection(2, 150);
    EXPECT_EQ(w.splits->View().columnWidth(2), 150);

    // Scrolling and frozen columns.
    w.live->View().horizontalScrollBar()->setValue(40);
    // The scroll bar limits 40 to its own range, so the two bars are compared with each other and
    // not with 40.
    EXPECT_EQ(w.splits->View().horizontalScrollBar()->value(), w.live->View().horizontalScrollBar()->value());
    w.live->Layout().FreezeColumns(3);
    w.live->ResetSectionColumns();
    EXPECT_EQ(w.splits->View().FrozenColumns(), 3);
}

TEST(FastestSplitsWindow, CopiesItsTextWithoutHiddenColumnsAndPassesDoubleClicks)
{
    SplitsWindow w;
    ASSERT_TRUE(w.Start());
    TfrmMain& main = *w.kit.main;
    main.Item("mnuCopyFastestSplitsToClipboard")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // The count is exact because the text does not end in a line break, which would add an empty
    // last entry. The title row is one of the rows counted.
    ASSERT_EQ(lines.size(), kFastestSplitsRows); // hidden rows too
    EXPECT_TRUE(lines[0].contains("FASTEST"));
    EXPECT_TRUE(lines[1].startsWith("SPL\t"));
    EXPECT_FALSE(lines[0].contains("FastTime")); // hidden under "Basic Fields Only"
    // Ctrl+C belongs to the grid that has the focus: each grid's copy item acts only there.
    for (const char* item : {"mnuCopyFastestSplitsToClipboard", "mnuCopyLiveSectionsToClipboard"}) {
        // Both items share one key. With this context each answers only while the focus is in the
        // widget that holds it; with a window-wide context Qt would find the key ambiguous and
        // trigger neither.
        EXPECT_EQ(main.Item(item)->shortcut(), QKeySequence("Ctrl+C")) << item;
        EXPECT_EQ(main.Item(item)->shortcutContext(), Qt::WidgetWithChildrenShortcut) << item;
        // On the main window the item would answer for all widgets inside it, which would bring
        // the two into conflict.
        EXPECT_FALSE(main.actions().contains(main.Item(item))) << item;
    }
    EXPECT_TRUE(w.splits->View().actions().contains(main.Item("mnuCopyFastestSplitsToClipboard")));
    EXPECT_TRUE(w.live->View().actions().contains(main.Item("mnuCopyLiveSectionsToClipboard")));

    // The start value -2 is no cell, so the checks below fail if the double click is not passed
    // on.
    int column = -2, row = -2;
    // Takes the place of the live part's handler, so the click is only recorded here.
    w.live->setMinimumSectionTime = [&](int c, int r) {
        column = c;
        row = r;
    };
    LiveSectionsView& view = w.splits->View();
    // Model row 0 is the first row under the titles, which is reported as row 1.
    const QRect cell = view.visualRect(view.model()->index(0, 2));
    // A press and a release go before the double click, the order in which a user's clicks arrive.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 1);
}
