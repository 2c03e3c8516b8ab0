/*
 * Checks the results grid as a user meets it: rows that follow the running order, column widths
 * and titles, scrolling, export and cell styles. Most tests start a program through
 * StartWithResults, feed it a generated race until the decoder returns -1, then call
 * triggerUpdateDisplays so that the grid catches up with the model before they compare. Tests
 * about saved columns write the settings file before the start, because the start-up reads it. The
 * grid counts its title row as row 0, while the Qt model starts at the first car, so the same row
 * differs by one between them.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/settingskeys.h"
#include "app/core/statuspanelmodel.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "grids/core/columncatalogue.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "grids/resultsmodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/optionset.h"
#include "support/testsupport.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::string ShortRace(int cars)
{
    // 0.08 hours are 288 seconds, about seven laps of 40 seconds, and a pit interval of two
    // minutes fits into that twice.
    RaceFeedSettings settings;
    settings.cars = cars;
    settings.hours = 0.08;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.pitEveryMinutes = 2;
    return GenerateRaceFeedText(settings);
}

bool StartWithResults(ProgramKit& kit)
{
    return kit.Start([](TfrmMain& main) { InstallResultsGrid(main); });
}

// Every shown row holds the car of that place in the running order; one row per valid entry of
// the order, at least four.
void ExpectRowsFollowTheRunningOrder(ResultsGridPart& part, const RaceModel& model)
{
    const ResultsGrid& grid = part.Grid();
    for (int row = 1; row < grid.RowCount(); ++row) {
        // A negative result marks a row without a car, such as the filler rows of a small field.
        const int c = part.Refresh().RowCompetitor(row);
        if (c >= 0) {
            EXPECT_EQ(model.ViewCompetitors()[c].Position, row) << "row " << row;
        }
    }
    // Places count from 1, so entry 0 of the order is left out. Each comparison adds 0 or 1, and
    // an entry whose index lies outside the competitor list adds nothing.
    int entries = 0;
    for (int h = 1; h < model.ViewOrder().size(); ++h)
        entries += model.ViewOrder()[h].CompetitorIndex >= 0 &&
                   model.ViewOrder()[h].CompetitorIndex < model.ViewCompetitors().size();
    // The title row plus at least four rows: 2 entries give max(3, 5) = 5 rows, 12 entries give
    // 13.
    EXPECT_EQ(grid.RowCount(), std::max(entries + 1, 5));
}

} // namespace

TEST(ResultsGridWindow, FollowsAGeneratedRaceUnderTheModelTester)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithResults(kit));
    TfrmMain& main = *kit.main;
    ResultsGridPart* part = FindResultsGrid(main);
    ASSERT_NE(part, nullptr);
    QAbstractItemModelTester tester(&part->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    main.resize(1200, 800);
    main.show();

    FeedBuffer buffer(ShortRace(12));
    TTallyrig& rig = *main.Decoder();
    int messages = 0;
    int mostRows = 0;
    // -1 says that the buffer has no more messages; any other result keeps the loop going.
    for (int32_t result = rig.ProcessMessage(buffer); result != -1; result = rig.ProcessMessage(buffer)) {
        // Display updates and comparisons run on each 40th message, so the grid has to take in the
        // changes of 40 messages in one go.
        if (++messages % 40 != 0)
            continue;
        // The update comes right before the comparison, so the grid and the model stand at the
        // same message.
        main.triggerUpdateDisplays();
        ExpectRowsFollowTheRunningOrder(*part, kit.model);
        mostRows = std::max(mostRows, part->Grid().RowCount());
        // The view reads what the grid holds.
        const int row = std::min(2, part->Grid().RowCount() - 1);
        // GridCell takes the row first and Cell takes the column first. Row 2 is read where there
        // is one, otherwise the last row.
        for (int column = 0; column < part->Grid().ColumnCount(); ++column)
            ASSERT_EQ(GridCell(part->View(), row, column), part->Grid().Cell(column, row));
    }
    main.triggerUpdateDisplays();
    // Twelve cars and the title row.
    EXPECT_EQ(mostRows, 13);
    EXPECT_TRUE(part->CarsInPitLabel().Line().startsWith("IN PIT: ")) << part->CarsInPitLabel().Line().toStdString();
    EXPECT_TRUE(part->CarsInPitLabel().Line().endsWith(" cars on track]"));
    // The titles are the default set of the session kind at start-up (none yet: not a race).
    EXPECT_EQ(part->Grid().Titles(), ColumnCatalogue::DefaultColumns(QString()));
}

TEST(ResultsGridWindow, ALongCarsInPitLineWrapsOnTheTrackMapPanelInsteadOfBeingCut)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithResults(kit));
    TfrmMain& main = *kit.main;
    ResultsGridPart* part = FindResultsGrid(main);
    ASSERT_NE(part, nullptr);
    main.resize(1200, 800);
    main.show();
    // The track map panel as wide as a map shows.
    auto* middle = main.findChild<QSplitter*>(QStringLiteral("splSessionResults"));
    ASSERT_NE(middle, nullptr);
    // The splitter shares its real width out in proportion to these numbers, so the left pane gets
    // about a quarter. That is why the label's width is checked below against a lower bound and
    // not against 300.
    middle->setSizes({300, 900});
    QString line = QStringLiteral("IN PIT: ");
    // Gives "7,14,21" and so on up to 420, with no comma after the last number. The list has no
    // blank in it, so wrapping at blanks alone could not break it.
    for (int car = 1; car <= 60; ++car)
        line += QString::number(car * 7) + (car < 60 ? QStringLiteral(",") : QString());
    line += QStringLiteral(" [3 cars on track]");
    WrappingListLabel& label = part->CarsInPitLabel();
    // No display tick may write the session's own (empty) line over this one meanwhile.
    main.tmrDisplay.stop();
    label.SetLine(line);
    // Only the layout requests: a display tick in between would put the model's own line back.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // Line() has to return the text as it was set, while text() below is what the label draws.
    EXPECT_EQ(label.Line(), line);
    ASSERT_GE(label.width(), 200);
    // The text as drawn at the label's width: within its width, and all its lines within its height.
    const QRect drawn = label.fontMetrics().boundingRect(QRect(0, 0, label.contentsRect().width(), 100000),
                                                         Qt::TextWordWrap, label.text());
    EXPECT_LE(drawn.width(), label.contentsRect().width());
    // At least two lines high; a text that fits on one line would make the other checks prove
    // nothing.
    EXPECT_GE(drawn.height(), 2 * label.fontMetrics().height()) << "the line does not need wrapping at this width";
    EXPECT_GE(label.contentsRect().height(), drawn.height());
    // No taller than its lines: the map below keeps the rest of the panel.
    EXPECT_LE(label.contentsRect().height(), drawn.height() + label.fontMetrics().height());
}

TEST(ResultsGridWindow, ColumnsFitTheirTitlesAndValuesUntilTheUserOrTheSettingsSizeThem)
{
    // A press on the column titles, a width set meanwhile, the release: the user sizing a column.
    const auto sizeByHand = [](QTableView& view, int column, int width) {
        // The events go to the header's viewport, which is the widget that receives the mouse in a
        // Qt scroll area. The width changes while the button is down, which tells a drag by the
        // user from a width set by the program.
        QWidget* titles = view.horizontalHeader()->viewport();
        const QPoint at(titles->width() - 2, titles->height() / 2);
        QTest::mousePress(titles, Qt::LeftButton, {}, at);
        view.horizontalHeader()->resizeSection(column, width);
        QTest::mouseRelease(titles, Qt::LeftButton, {}, at);
    };
    // Runs the whole race first and updates the displays once at the end, so the columns meet the
    // final values in a single step.
    const auto race = [](TfrmMain& main) {
        FeedBuffer buffer(ShortRace(12));
        TTallyrig& rig = *main.Decoder();
        for (int32_t result = rig.ProcessMessage(buffer); result != -1; result = rig.ProcessMessage(buffer)) {
        }
        main.triggerUpdateDisplays();
    };
    {
        // Each half has its own program in its own block; the first is gone before the second one
        // starts.
        ProgramKit kit;
        ASSERT_TRUE(StartWithResults(kit));
        ResultsGridPart& part = *FindResultsGrid(*kit.main);
        kit.main->resize(1200, 800);
        kit.main->show();
        race(*kit.main);
        ASSERT_GT(part.Grid().RowCount(), 10);
        int shown = 0;
        // Hidden columns have no width to compare. The count of shown ones afterwards keeps the
        // loop from passing with everything hidden.
        for (int column = 0; column < part.Model().columnCount(); ++column) {
            if (GridColumnHidden(part.View(), column))
                continue;
            ++shown;
            EXPECT_GE(part.View().columnWidth(column), GridColumnContentWidth(part.View(), column))
                << part.Grid().Title(column).toStdString();
        }
        EXPECT_GT(shown, 5);
        EXPECT_TRUE(part.FitsColumns());

        // A width the user sets stays, also when a wider value comes.
        const int laps = int(part.Grid().Titles().indexOf(QStringLiteral("Laps")));
        // indexOf gives -1 for a missing title, which must not reach the header as a column.
        ASSERT_GE(laps, 0);
        sizeByHand(part.View(), laps, 12);
        // One column sized by hand ends the fitting for the grid as a whole, and the next display
        // update has to leave the 12 alone.
        EXPECT_FALSE(part.FitsColumns());
        kit.main->triggerUpdateDisplays();
        EXPECT_EQ(part.View().columnWidth(laps), 12);
    }
    {
        // Widths the settings file brings stay as they are.
        ProgramKit kit;
        {
            // The file has to be complete before Start reads it, so the entries are written out
            // with UpdateFile inside this block. Keys count from 0: ColumnTitle_0 is "P" and
            // ColumnWidth_0 is "14".
            IniFile ini(kit.SettingsFile());
            const char* titles[] = {"P", "Nr", "Name", "Laps"};
            for (int i = 0; i < 4; ++i) {
                ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnTitle_%1").arg(i), titles[i]);
                ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnWidth_%1").arg(i), "14");
            }
            ini.UpdateFile();
        }
        ASSERT_TRUE(StartWithResults(kit));
        ResultsGridPart& part = *FindResultsGrid(*kit.main);
        EXPECT_FALSE(part.FitsColumns());
        // The race is compared with the widths found after the start-up, not with the 14 from the
        // file, so the check is about change and not about the exact width.
        QList<int> widths; // as the start-up laid them out from the file
        for (int column = 0; column < 4; ++column)
            widths.append(part.View().columnWidth(column));
        race(*kit.main);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(part.View().columnWidth(column), widths[column]) << column;
    }
}

// The settings bring the "Name" column as wide as the widest name of an earlier session: the new
// session's names fit it, and the columns right of it come back into view.
TEST(ResultsGridWindow, ANewSessionFitsTheNameColumnToItsOwnNames)
{
    ProgramKit kit;
    {
        // Titles and widths are paired by index, so "Name" is column 2 with a width of 400. The
        // column checks below use the same indexes.
        IniFile ini(kit.SettingsFile());
        const char* titles[] = {"P", "Nr", "Name", "Laps", "Gap"};
        const char* widths[] = {"20", "30", "400", "40", "50"};
        for (int i = 0; i < 5; ++i) {
            ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnTitle_%1").arg(i), titles[i]);
            ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnWidth_%1").arg(i), widths[i]);
        }
        ini.UpdateFile();
    }
    ASSERT_TRUE(StartWithResults(kit));
    ResultsGridPart& part = *FindResultsGrid(*kit.main);
    kit.main->resize(1200, 800);
    kit.main->show();
    FeedBuffer buffer(ShortRace(12));
    TTallyrig& rig = *kit.main->Decoder();
    for (int32_t result = rig.ProcessMessage(buffer); result != -1; result = rig.ProcessMessage(buffer)) {
    }
    kit.main->triggerUpdateDisplays();
    ASSERT_GT(part.Grid().RowCount(), 10);
    const int names = GridColumnContentWidth(part.View(), 2);
    // The names have to need less than 400, or the column would have nothing to shrink and the
    // next check would say little.
    ASSERT_LT(names, 400);
    EXPECT_EQ(part.View().columnWidth(2), names);
    // The fitted width goes back into the settings too, so the grid and the settings agree.
    EXPECT_EQ(kit.main->Settings().ResultsColumns[2], (ColumnSetting{QStringLiteral("Name"), names}));
    // The other widths the settings brought stay.
    EXPECT_EQ(part.View().columnWidth(3), 40);
    EXPECT_EQ(part.View().columnWidth(4), 50);
}

TEST(ResultsGridWindow, SettingsWithoutColumnsGetTheDefaultSetOfTheSessionKind)
{
    ProgramKit kit;
    // Puts one unrelated key into the section: the section exists, yet it names no columns, and
    // the default set still has to be used.
    kit.WriteSettings(SettingsSection::SessionResults, QStringLiteral("Digits"), QStringLiteral("3"));
    ASSERT_TRUE(StartWithResults(kit));
    TfrmMain& main = *kit.main;
    ResultsGridPart& part = *FindResultsGrid(main);
    EXPECT_EQ(part.Grid().Titles(), ColumnCatalogue::DefaultColumns(QString()));
    EXPECT_EQ(main.StatusPanel().Title(2), "Time To Go");

    // The session kind has to be in the model before the step runs, because the step picks the
    // column set by it.
    kit.model.CurrentSession.RunType = QStringLiteral("R");
    main.steps.setDefaultResultsColumns();
    EXPECT_EQ(part.Grid().Titles(), ColumnCatalogue::DefaultColumns("R"));
    EXPECT_EQ(part.Model().columnCount(), 14);
    // The panel title follows the session kind as well: "Time To Go" before, "Laps To Go" for "R".
    EXPECT_EQ(main.StatusPanel().Title(2), "Laps To Go");
    ASSERT_EQ(main.Settings().ResultsColumns.size(), 14);
    EXPECT_EQ(main.Settings().ResultsColumns[6].Title, "Laps");
    // NumberColumn is the index of the "Nr" column counted from 0, and it has to move along when
    // another column set is applied.
    EXPECT_EQ(main.Settings().NumberColumn, 4);
}

TEST(ResultsGridWindow, SavedColumnsReachTheGridAndColumnChangesReachTheSettings)
{
    ProgramKit kit;
    {
        IniFile ini(kit.SettingsFile());
        const char* titles[] = {"P", "Nr", "LastTime", "Pits", "Gap"};
        for (int i = 0; i < 5; ++i) {
            ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnTitle_%1").arg(i), titles[i]);
            // Gives the widths 50, 51, 52, 0 and 54; the 0 belongs to "Pits".
            ini.WriteString(SettingsSection::SessionResults, QStringLiteral("ColumnWidth_%1").arg(i),
                            QString::number(i == 3 ? 0 : 50 + i));
        }
        ini.UpdateFile();
    }
    ASSERT_TRUE(StartWithResults(kit));
    ResultsGridPart& part = *FindResultsGrid(*kit.main);
    // The file says "LastTime" and the grid shows "LapTime": a saved title is translated when it
    // is read.
    EXPECT_EQ(part.Grid().Titles(), QStringList({"P", "Nr", "LapTime", "Pits", "Gap"}));
    EXPECT_TRUE(GridColumnHidden(part.View(), 3)); // a column saved at width 0 stays hidden

    // From here changes run the other way, from the header into the settings.
    part.View().horizontalHeader()->resizeSection(4, 77);
    EXPECT_EQ(kit.main->Settings().ResultsColumns[4], (ColumnSetting{QStringLiteral("Gap"), 77}));
    // The settings keep the columns in the order shown. "Gap" moves from place 4 to the front,
    // which pushes "Nr" from index 1 to 2.
    part.View().horizontalHeader()->moveSection(4, 0);
    EXPECT_EQ(kit.main->Settings().ResultsColumns[0].Title, "Gap");
    EXPECT_EQ(kit.main->Settings().NumberColumn, 2);
}

TEST(ResultsGridWindow, AutoSizeHidesEmptyColumnsAndExportsReadEveryRow)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithResults(kit));
    TfrmMain& main = *kit.main;
    ResultsGridPart& part = *FindResultsGrid(main);
    main.resize(900, 400);
    main.show();
    // The middle column has neither a title nor values, which is what AutoSizeColumns has to
    // recognise further down.
    part.Model().SetTitles({"Nr", "", "P"});
    FeedBuffer buffer(ShortRace(40));
    TTallyrig& rig = *main.Decoder();
    // Stops after 1500 messages or at the end of the feed, whichever comes first; the row count
    // below makes sure that enough cars have appeared.
    for (int n = 0; n < 1500 && rig.ProcessMessage(buffer) != -1; ++n) {
    }
    main.triggerUpdateDisplays();
    ASSERT_GT(part.Grid().RowCount(), 30);

    // Rows scrolled out of view are stored too: the CSV file holds them all.
    QTemporaryDir dir;
    const QString file = dir.filePath("results.csv");
    ASSERT_TRUE(ExportGridToCsv(&part.View(), file));
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // At least, not exactly: a line break after the last row makes split return one more, empty
    // piece.
    EXPECT_GE(lines.size(), part.Grid().RowCount());

    part.View().AutoSizeColumns();
    EXPECT_TRUE(GridColumnHidden(part.View(), 1)); // no text at all, not even a title
    EXPECT_FALSE(GridColumnHidden(part.View(), 0));
}

TEST(ResultsGridWindow, DigitKeyOpensFindCarAndTheWheelMovesOneRow)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithResults(kit));
    TfrmMain& main = *kit.main;
    ResultsGridPart& part = *FindResultsGrid(main);
    int finds = 0;
    // Takes the place of the view's hook, so a key press is counted and no dialog opens.
    part.View().findCar = [&] { ++finds; };
    QTest::keyClick(&part.View(), Qt::Key_7);
    QTest::keyClick(&part.View(), Qt::Key_3, Qt::KeypadModifier);
    QTest::keyClick(&part.View(), Qt::Key_A);
    // The digit on the main keys and the one on the keypad count, the letter does not.
    EXPECT_EQ(finds, 2);

    main.resize(900, 300);
    main.show();
    // The rows are set on the grid behind the model's back, so Publish has to follow before the
    // view can know about them.
    part.Grid().SetRowCount(60);
    part.Model().Publish();
    QScrollBar* bar = part.View().verticalScrollBar();
    // The scroll bar gets its range when the view is laid out, which may come later through the
    // event loop.
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 2; })) << bar->maximum();
    const QPoint at = part.View().viewport()->rect().center();
    // An angle of -120 is one notch of a common wheel towards the user. Qt's usual step is three
    // lines a notch; this view has to move by one.
    QWheelEvent down(at, part.View().viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(part.View().viewport(), &down);
    EXPECT_EQ(bar->value(), 1);
    // Two notches up from row 1 would lead past the top, and the bar stops at its minimum of 0.
    QWheelEvent up(at, part.View().viewport()->mapToGlobal(at), {}, {0, 240}, Qt::NoButton, {}, Qt::NoScrollPhase,
                   false);
    QApplication::sendEvent(part.View().viewport(), &up);
    EXPECT_EQ(bar->value(), 0);
}

TEST(ResultsGridWindow, CellStylerColoursCellsAndTheDrawnTextLosesItsMarkers)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithResults(kit));
    ResultsGridPart& part = *FindResultsGrid(*kit.main);
    QAbstractItemModelTester tester(&part.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    part.Model().SetTitles({"Nr", "LapTime"});
    // Column 1, row 1: the lap time of the first car row, with a marker at its end.
    WriteResultCell(&part.Grid(), 1, 1, "1:23.456*");
    part.Model().Publish();
    // The styler works on a copy of the cell's text. It cuts the marker from what is drawn and
    // turns it into colour and weight, while the grid keeps the stored text.
    part.Model().SetCellStyler([](const ResultsGrid& grid, int column, int row) {
        GridCellStyle style;
        style.Text = grid.Cell(column, row);
        if (style.Text.endsWith('*')) {
            style.Text.chop(1);
            // 65280 is 0x00FF00, with green in the middle byte, hence the QColor(0, 255, 0)
            // expected below.
            style.Background = 65280; // lime
            style.Bold = true;
        }
        return style;
    });
    // Model row 0 is grid row 1, the row written above.
    const QModelIndex cell = part.Model().index(0, 1);
    EXPECT_EQ(cell.data().toString(), "1:23.456*"); // the stored text keeps the marker
    EXPECT_EQ(cell.data(ShownTextRole).toString(), "1:23.456");
    EXPECT_EQ(cell.data(CellStyleRole).value<GridCellStyle>().Text, "1:23.456");
    EXPECT_EQ(GridCellBackground(part.View(), 1, 1), QColor(0, 255, 0));
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().bold());
    // Piece 0 is the title row. The "Nr" cell of the next row is empty, so that row begins with
    // the tab, and the lap time appears without its marker.
    EXPECT_EQ(GridText(part.View(), "\t").split("\r\n").value(1), "\t1:23.456");
}
