/*
 * Drives the graph window and its chart through their commands and checks the result in the chart,
 * the window's State, the competitors and the written files. Two tests feed a ChartPlan straight
 * into a GraphChart and one works on the chart editor dialog alone; the others build a CommandRig,
 * which puts a real window over a small generated race. A test queues its replies in answers,
 * triggers a menu item by name, and then reads back what changed. Colour, file and printer dialogs
 * are replaced by handlers that last for the scope of one object, so nothing waits for a user.
 */
#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/charteditor.h"
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/graphchart.h"
#include "reports/graphs/graphwindow.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/numberformat.h"
#include "shared/printmargins.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"
#include "support/sessiondbsupport.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <qcustomplot.h>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace graph_commands_ui_test {

// Literals pass through here as UTF-8. Taking a plain pointer lets tables and loops hold const
// char* names, which can also be streamed into a failure message unchanged.
QString G(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds a series from x/y pairs with one fixed colour and a width of 1, so the title is the only
// styling input that differs between the series of a test. The points carry no label.
ChartSeries LineOf(const char* title, std::vector<std::pair<double, double>> points)
{
    ChartSeries series;
    series.Title = G(title);
    series.Colour = 0x00336699;
    series.LineWidth = 1;
    for (const auto& [x, y] : points)
        series.Points.push_back({x, y, QString(), -1});
    return series;
}

// Width 0 hides a line by making its pen fully transparent rather than removing the series, so a
// later width can bring it back with alpha 255.
TEST(GraphCommands, LineWidthHidesAndShowsEverySeriesDoublingVirtualCars)
{
    GraphChart chart;
    ChartPlan plan;
    plan.Series = {LineOf("12", {{1, 90}, {2, 91}}), LineOf("12-2.5s", {{1, 92}, {2, 93}}),
                   LineOf("1-Lap", {{1, 94}, {2, 95}})};
    chart.Apply(plan, false);
    chart.SetAllLineWidths(0);
    for (int i = 0; i < chart.SeriesCount(); ++i)
        EXPECT_EQ(chart.Series(i)->pen().color().alpha(), 0) << i;
    chart.SetAllLineWidths(2);
    // Expected widths by series index: "12-2.5s" is a virtual car and gets 2 * 2 = 4, while
    // "1-Lap" also has a hyphen in its title but keeps the plain 2.
    const int widths[] = {2, 4, 2};
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        EXPECT_EQ(chart.Series(i)->pen().color().alpha(), 255) << i;
        EXPECT_EQ(chart.PenWidth(i), widths[i]) << i;
    }
}

// The two series share only x = 2, so the rows for 1 and 3 show what happens where a series has no
// point: its cell holds a single space and the column stays in place.
TEST(GraphCommands, CopiesHoldOneRowPerXValueOfTheShownSeries)
{
    GraphChart chart;
    // Three digits are what turn 90.5 into 90.500 and 91 into 91.000 in both outputs.
    chart.TimeDigits = 3;
    ChartPlan plan;
    plan.Series = {LineOf("1", {{1, 90.5}, {2, 91}, {3, 92}}), LineOf("2", {{2, 80}})};
    chart.Apply(plan, false);
    // Each line, the heading included, ends with a separator before the CR LF. The expected text
    // is written with points and then converted to the program's decimal separator, because the
    // clipboard text follows that setting.
    EXPECT_EQ(chart.ClipboardText(),
              G("#\t\"1\"\t\"2\"\t\r\n1\t90.500\t \t\r\n2\t91.000\t80.000\t\r\n3\t92.000\t \t\r\n")
                  .replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator));
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(chart.SaveCsv(dir.filePath(G("chart.csv")), &error)) << error.toStdString();
    QFile file(dir.filePath(G("chart.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Unlike the clipboard text, the file is compared with decimal points as they stand, whatever
    // the program's separator is: a decimal comma would clash with the commas between the cells.
    EXPECT_EQ(file.readAll(), QByteArray("#,\"1\",\"2\",\r\n1,90.500, ,\r\n2,91.000,80.000,\r\n3,92.000, ,\r\n"));
    // The temporary folder has no "missing" subfolder, so the file cannot be created; the call
    // must return false and also fill in the reason.
    EXPECT_FALSE(chart.SaveCsv(dir.filePath(G("missing/chart.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A graph window over a small race with the program's builders and scripted answers.
struct CommandRig
{
    // The race is built and its views are set before the window exists, since the window receives
    // pointers to the model and the lock rather than copies.
    CommandRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 6;
        BuildRaceModel(model, params);
        PointViews(model);
        GraphWindowServices services;
        services.Model = &model;
        services.InputLock = &lock;
        services.Builders = &ProgramChartBuilders();
        services.MainInstance = true;
        // Prompts take the queued answers from the front. With an empty queue the proposed value
        // is returned, as if the user had accepted it unchanged, so a test must queue its answers
        // in the order the command asks.
        services.Prompts.input = [this](const QString&, const QString&, const QString& value) {
            return std::optional<QString>(answers.isEmpty() ? value : answers.takeFirst());
        };
        services.Prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        // Without an editor set, the empty optional stands for a cancelled dialog.
        services.editChart = [this](const ChartEdits& shown) {
            return editor ? editor(shown) : std::optional<ChartEdits>();
        };
        // Settings go into the rig's own folder, where a test can read them back without touching
        // those of another rig.
        services.SettingsFile = [this] { return folder.Path(G("settings.ini")); };
        window = std::make_unique<TfrmGraphAnalysis>(G("frmGraphAnalysis"), AnalysisFrameServices{}, services, nullptr);
        window->toggleChartMenuItem(QString());
        window->show();
    }
    void Click(const char* name) { window->MenuItem(G(name))->trigger(); }
    GraphChart& Chart() { return window->Chart(); }

    // The order of the members matters: they are destroyed from last to first, so the window goes
    // while the model, lock, answers and folder that its services refer to still exist.
    ScopedDataFolder folder;
    RaceModel model;
    std::mutex lock;
    QStringList answers;
    QStringList messages;
    std::function<std::optional<ChartEdits>(const ChartEdits&)> editor;
    std::unique_ptr<TfrmGraphAnalysis> window;
};

// Runs several commands on one window, so the car list chosen first stays in force for the later
// steps.
TEST(GraphCommands, MenuCommandsChangeTheCarsAndLimitsDrawn)
{
    CommandRig rig;
    rig.answers = {G("2, 3")};
    rig.Click("mnuCustomCarList");
    EXPECT_EQ(rig.window->State.CarList, QStringList({G("2"), G("3")}));
    EXPECT_EQ(rig.Chart().SeriesCount(), 2);

    // The maximum is asked for first and the minimum second: 100 becomes LeftAxisMax and 90
    // LeftAxisMin, and the upper end of the plotted axis follows.
    rig.answers = {G("100"), G("90")};
    rig.Click("mnuSetMinMax");
    EXPECT_FALSE(rig.window->State.LeftAxisAutoMax);
    EXPECT_EQ(rig.window->State.LeftAxisMax, 100);
    EXPECT_EQ(rig.window->State.LeftAxisMin, 90);
    EXPECT_EQ(rig.Chart().Plot()->yAxis->range().upper, 100);
    // Zero for both limits is not taken as a range from 0 to 0; it hands both ends back to
    // automatic scaling.
    rig.answers = {G("0"), G("0")};
    rig.Click("mnuSetMinMax");
    EXPECT_TRUE(rig.window->State.LeftAxisAutoMin && rig.window->State.LeftAxisAutoMax);

    rig.answers = {G("wide")};
    rig.Click("mnuLineWidth");
    // Comparing the whole list also proves that none of the earlier commands showed a message.
    EXPECT_EQ(rig.messages, QStringList({G("Invalid integer:wide. Please try again.")}));

    rig.answers = {G("3")};
    rig.Click("mnuExtrapolateLaps");
    EXPECT_EQ(rig.window->State.ExtrapolateLaps, 3);
    EXPECT_TRUE(rig.window->Menu().On(G("mnuExtrapolateLaps")));

    // The virtual car is derived from the selected series: title "2" and answer "L" are joined to
    // the offset "2L".
    rig.window->State.SelectedSeriesTitle = G("2");
    rig.answers = {G("L")};
    rig.Click("mnuAddVirtualCar");
    EXPECT_EQ(rig.window->State.VirtualCarOffsets, QStringList({G("2L")}));
}

// The hidden "test" command: an empty chart gets the line of the session database's telemetry
// table (none: the line without points); a chart with series reads them again and keeps them.
TEST(GraphCommands, TheHiddenTestCommandDrawsTheTelemetryTableOnAnEmptyChart)
{
    CommandRig rig;
    // The command takes its other path once the chart has series, so the empty start is a
    // precondition here.
    ASSERT_EQ(rig.Chart().SeriesCount(), 0);
    rig.Click("mnuTest");
    ASSERT_EQ(rig.Chart().SeriesCount(), 1);
    EXPECT_EQ(rig.Chart().SeriesTitle(0), G("Telemetry Test"));
    EXPECT_TRUE(rig.Chart().ShownChart().Series.at(0).Points.empty());

    CommandRig withTable;
    // This database is declared after the rig and is therefore destroyed before it, which is why
    // the model's pointer to it is cleared at the end of the test.
    TestDatabaseModel base;
    ASSERT_TRUE(base.OpenModelDatabase(G("telemetry.abs")));
    base.db.Session.exec("CREATE TABLE Telemetry (LapDistance REAL, TOD TEXT);"
                         "INSERT INTO Telemetry VALUES (10.5, '12:00:01'), (250, '12:00:02'), (1200.25, '12:00:03')");
    withTable.model.Database = &base.db;
    withTable.Click("mnuTest");
    ASSERT_EQ(withTable.Chart().SeriesCount(), 1);
    const ChartSeries shown = withTable.Chart().ShownChart().Series.at(0);
    EXPECT_EQ(shown.Title, G("Telemetry Test"));
    std::vector<std::pair<double, QString>> points;
    for (const ChartPoint& point : shown.Points)
        points.emplace_back(point.Y, point.Label);
    // LapDistance becomes the Y value and TOD the label of a point, in the order in which the rows
    // were inserted.
    EXPECT_EQ(points, (std::vector<std::pair<double, QString>>{
                          {10.5, G("12:00:01")}, {250, G("12:00:02")}, {1200.25, G("12:00:03")}}));

    withTable.answers = {G("2, 3")};
    withTable.Click("mnuCustomCarList");
    ASSERT_EQ(withTable.Chart().SeriesCount(), 2);
    // With two car lines drawn the command must not add the telemetry line: the count stays at 2
    // and the first title is still a car's.
    withTable.Click("mnuTest");
    EXPECT_EQ(withTable.Chart().SeriesCount(), 2);
    EXPECT_EQ(withTable.Chart().SeriesTitle(0), G("2"));
    withTable.model.Database = nullptr;
}

// Switches one window through the analysis types in turn, so each must also replace the title and
// series left by the one before. Two cars are chosen, hence two series every time.
TEST(GraphCommands, TheGapOnTrackTowAndLapAnalysisTypesDrawOneSeriesPerCar)
{
    CommandRig rig;
    rig.answers = {G("2, 3")};
    rig.Click("mnuCustomCarList");
    // Best-lap comparison is set first because it supplies the second line, "Best Lap", in two of
    // the expected titles.
    rig.Click("mnuCompareBestLap");
    const struct
    {
        const char* item;
        const char* title;
    } types[] = {
        {"mnuGapOnTrackAnalysis", "Gap On Track Analysis"},
        {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis"},
        // A click only checks it: the chart follows at the next refresh.
        {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis"},
        {"mnuLapDiffAnalysis", "Lap Analysis -  Lap Diff at line vs. Distance into Lap\n Best Lap"},
        {"mnuLapAnalysis", "Lap Analysis - Section Details\n Best Lap"},
        // Hidden in the menu; the settings dialog clicks it.
        {"mnuTowAnalysis", "Tow Analysis -  Lap Time vs. Minimum Gap"},
    };
    for (const auto& type : types) {
        rig.window->ClickItem(G(type.item));
        EXPECT_TRUE(rig.window->Menu().On(G(type.item))) << type.item;
        // An item without a handler of its own changes only its check mark, so the refresh is run
        // here to make the chart catch up before it is examined.
        if (rig.window->Menu().Find(G(type.item))->Handler == ChartItemHandler::None)
            rig.window->RefreshChart(false);
        EXPECT_EQ(rig.Chart().Title(), G(type.title)) << type.item;
        ASSERT_EQ(rig.Chart().SeriesCount(), 2) << type.item;
        // The one-dimensional interface gives the number of points whichever kind of plottable an
        // analysis draws with.
        for (int i = 0; i < 2; ++i)
            EXPECT_GT(rig.Chart().Series(i)->interface1D()->dataCount(), 0) << type.item;
    }
}

TEST(GraphCommands, PerCarCommandsRestyleTheHighlightedCarAndSaveItsColours)
{
    CommandRig rig;
    // The second of the four slots is the colour picker; it answers red at once. The replacement
    // ends with this object's scope.
    const ScopedPickDialogHandlers colours({{}, [](const QColor&) { return std::optional<QColor>(Qt::red); }, {}, {}});
    const int car = FindCompetitor(rig.model, G("2"), false);
    // The result is used as an index into CompetitorList below, so a car that was not found has to
    // stop the test here.
    ASSERT_GE(car, 0);
    const int cars = int(rig.model.CompetitorList.size());
    // Opens the file anew on each call, so it sees what has really been saved. The fallback -9
    // differs from the -1 that an unset style has in the model, so a missing entry cannot pass for
    // a stored one.
    const auto saved = [&](const char* key) {
        return IniFile(DataFolder + G("CarColors.ini")).ReadInteger(G("2"), G(key), -9);
    };

    // The highlighted title carries a name after the number; the commands must still find car 2
    // from it.
    rig.window->State.SelectedSeriesTitle = G("2-Adams");
    rig.answers = {G("3")};
    rig.window->MenuItem(G("mnuEditCarLineWidth"))->trigger();
    EXPECT_EQ(rig.model.CompetitorList[size_t(car)].GraphWidth, 3);
    EXPECT_EQ(saved("GraphWidth"), 3);
    rig.answers = {G("14")};
    rig.window->MenuItem(G("mnuEditCarShape"))->trigger();
    EXPECT_EQ(rig.model.CompetitorList[size_t(car)].GraphShape, 14);
    rig.answers = {G("large")}; // not a whole number: nothing changes
    rig.window->MenuItem(G("mnuEditCarShapeSize"))->trigger();
    EXPECT_EQ(rig.model.CompetitorList[size_t(car)].GraphSize, -1);
    rig.window->MenuItem(G("mnuEditCarColor"))->trigger();
    EXPECT_EQ(rig.model.CompetitorList[size_t(car)].GraphColor, int32_t(QColorToColour(Qt::red)));
    EXPECT_EQ(saved("GraphColor"), int32_t(QColorToColour(Qt::red)));

    // A laps-behind-leader line, or a number no car has, asks nothing and adds no car.
    for (const char* title : {"1-Lap", "99"}) {
        rig.window->State.SelectedSeriesTitle = G(title);
        rig.answers = {G("5")};
        rig.window->MenuItem(G("mnuEditCarLineWidth"))->trigger();
        // The queued answer is the probe: a prompt would have taken it and left 0, so a size of 1
        // shows that none was opened.
        EXPECT_EQ(rig.answers.size(), 1) << title;
    }
    EXPECT_EQ(int(rig.model.CompetitorList.size()), cars);
    // Car 1 was never highlighted, so its width must still be the unset -1.
    EXPECT_EQ(rig.model.CompetitorList[size_t(FindCompetitor(rig.model, G("1"), false))].GraphWidth, -1);
}

TEST(GraphCommands, PointSizeDarkModeAndTheBaseLapColourRestyleWithoutARefresh)
{
    CommandRig rig;
    rig.answers = {G("5")};
    rig.Click("mnuPointSize");
    EXPECT_EQ(rig.window->State.GraphPointSize, 5);
    for (int i = 0; i < rig.Chart().SeriesCount(); ++i)
        EXPECT_EQ(rig.Chart().PointSize(i), 5) << i;
    // A reply that is no number keeps the old size of 5 and, unlike the line width command, shows
    // no message.
    rig.answers = {G("big")};
    rig.Click("mnuPointSize");
    EXPECT_EQ(rig.window->State.GraphPointSize, 5);
    EXPECT_TRUE(rig.messages.isEmpty());

    QCustomPlot* plot = rig.Chart().Plot();
    // The first click turns dark mode on and the second turns it off, so the colours are checked
    // in both directions.
    for (const bool dark : {true, false}) {
        rig.Click("mnuDarkMode");
        EXPECT_EQ(rig.window->Menu().On(G("mnuDarkMode")), dark);
        const QColor back = dark ? Qt::black : Qt::white;
        const QColor fore = dark ? Qt::white : Qt::black;
        EXPECT_EQ(plot->axisRect()->backgroundBrush().color(), back);
        EXPECT_EQ(rig.Chart().TitleElement()->textColor(), fore);
        for (QCPAxis* axis : plot->axisRect()->axes())
            EXPECT_EQ(axis->tickLabelColor(), fore);
    }

    const ScopedPickDialogHandlers colours({{}, [](const QColor&) { return std::optional<QColor>(Qt::blue); }, {}, {}});
    rig.Click("mnuBaseLapColor");
    EXPECT_EQ(rig.window->State.BaseLapColor, QColorToColour(Qt::blue));
    // The colour has to reach the settings file as well as the window's State; the fallback 0 is
    // not the value of blue, so a missing entry would fail.
    EXPECT_EQ(IniFile(rig.folder.Path(G("settings.ini"))).ReadInteger(G("BaseLap"), G("Color"), 0),
              int(QColorToColour(Qt::blue)));
}

TEST(GraphCommands, StayOnTopAndHideBordersSetTheFloatingWindowsFlags)
{
    CommandRig rig;
    // If both items start unchecked, the clicks pass through on top only, both, borderless only
    // and neither, so each flag is set and cleared while the other is in either state.
    for (const char* item : {"mnuStayOnTop", "mnuHideBorders", "mnuStayOnTop", "mnuHideBorders"}) {
        rig.Click(item);
        EXPECT_EQ(rig.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                  rig.window->Menu().On(G("mnuStayOnTop")))
            << item;
        EXPECT_EQ(rig.window->windowFlags().testFlag(Qt::FramelessWindowHint),
                  rig.window->Menu().On(G("mnuHideBorders")))
            << item;
        // Qt hides a widget when its window flags are changed, so the command has to show the
        // window again.
        EXPECT_TRUE(rig.window->isVisible()) << item;
    }
}

// The scripted editor returns a changed copy of the rows it was given; the chart must then match
// that list in order, content and length.
TEST(GraphCommands, TheChartEditorRenamesHidesRecoloursReordersAndDeletesSeries)
{
    CommandRig rig;
    rig.answers = {G("1, 2, 3")};
    rig.Click("mnuCustomCarList");
    ASSERT_EQ(rig.Chart().SeriesCount(), 3);
    // Remembered to prove that reordering moves the existing plottable to the front instead of
    // drawing a new one in its place.
    const QCPAbstractPlottable* second = rig.Chart().Series(1);
    ChartEdits shown;
    rig.editor = [&](const ChartEdits& edits) {
        shown = edits;
        ChartEdits changed = edits;
        changed.Title = G("Stint pace");
        changed.Rows = {edits.Rows[1], edits.Rows[0]}; // the third deleted, the first two swapped
        changed.Rows[0].Title = G("Car two");
        changed.Rows[0].Colour = Qt::darkGreen;
        changed.Rows[0].Width = 3;
        changed.Rows[1].Visible = false;
        return std::optional<ChartEdits>(changed);
    };
    rig.Click("mnuChartEditor");
    ASSERT_EQ(shown.Rows.size(), 3u);
    EXPECT_EQ(shown.Rows[1].Title, G("2"));
    EXPECT_EQ(rig.Chart().Title(), G("Stint pace"));
    ASSERT_EQ(rig.Chart().SeriesCount(), 2);
    EXPECT_EQ(rig.Chart().Series(0), second);
    EXPECT_EQ(rig.Chart().SeriesTitle(0), G("Car two"));
    EXPECT_EQ(rig.Chart().Series(0)->pen().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(rig.Chart().PenWidth(0), 3);
    EXPECT_FALSE(rig.Chart().Series(1)->visible());
    // A deleted series must leave both the legend and the plot, not merely the chart's own list.
    EXPECT_EQ(rig.Chart().Plot()->legend->itemCount(), 2);
    EXPECT_EQ(rig.Chart().Plot()->plottableCount(), 2);

    // Cancelled: nothing changes.
    rig.editor = nullptr;
    rig.Click("mnuChartEditor");
    EXPECT_EQ(rig.Chart().SeriesTitle(0), G("Car two"));
}

TEST(GraphCommands, TheChartEditorDialogMovesDeletesAndReadsItsRows)
{
    // The four texts come first and the rows last. Each row starts with its original index, which
    // is how the result can still tell the series apart after moves and deletions.
    ChartEdits edits{G("T"), G("S"), G("L"), G("B"), {}};
    for (int i = 0; i < 3; ++i)
        edits.Rows.push_back({i, QString::number(i + 1), true, Qt::red, 1});
    ChartEditorDialog dialog(edits, nullptr);
    // An untouched dialog must give back exactly what it was given, otherwise merely confirming it
    // would alter the chart.
    EXPECT_EQ(dialog.Result(), edits);
    QTableWidget* grid = dialog.SeriesGrid();
    // Moving the third row up gives the original indexes 0, 2, 1, and the selection follows the
    // moved row to position 1.
    grid->setCurrentCell(2, 1);
    dialog.findChild<QPushButton*>(G("btnUp"))->click();
    EXPECT_EQ(grid->currentRow(), 1);
    grid->item(0, 0)->setCheckState(Qt::Unchecked);
    grid->item(0, 1)->setText(G("one"));
    grid->item(0, 3)->setData(Qt::EditRole, 4);
    // After the move the last row is the original index 1, so deleting it leaves 0 and 2.
    grid->setCurrentCell(2, 1);
    dialog.findChild<QPushButton*>(G("btnDelete"))->click();
    dialog.TitleEdit(0)->setText(G("Pace"));
    const ScopedPickDialogHandlers colours({{}, [](const QColor&) { return std::optional<QColor>(Qt::cyan); }, {}, {}});
    // Row 1 now holds the original index 2, so cyan must appear there and the first row stays red.
    dialog.PickRowColour(1);

    const ChartEdits result = dialog.Result();
    EXPECT_EQ(result.Title, G("Pace"));
    ASSERT_EQ(result.Rows.size(), 2u);
    EXPECT_EQ(result.Rows[0], (ChartEditRow{0, G("one"), false, Qt::red, 4}));
    EXPECT_EQ(result.Rows[1], (ChartEditRow{2, G("3"), true, Qt::cyan, 1}));
}

TEST(GraphCommands, ChartTemplatesRoundTripAndADamagedOneLeavesTheChart)
{
    CommandRig rig;
    rig.answers = {G("1, 2")};
    rig.Click("mnuCustomCarList");
    rig.answers = {G("2")};
    rig.Click("mnuLineWidth");
    // A copy of the plan, so the commands below cannot change the state it is compared with.
    const ChartPlan before = rig.Chart().ShownChart();
    ASSERT_EQ(before.Series.size(), 2u);
    QString file = rig.folder.Path(G("look.tee"));
    // The handler captures the file name by reference: assigning a new path further down redirects
    // the next load without another handler.
    const ScopedPickDialogHandlers files({{}, {}, [&](const FileDialogRequest&) { return file; }, {}});
    rig.Click("mnuSaveChartSettings");

    // Switches to a different car so that the following load has something to restore; otherwise
    // an ignored load would pass.
    rig.answers = {G("3")};
    rig.Click("mnuCustomCarList");
    rig.Click("mnuLoadChartSettings");
    EXPECT_EQ(rig.Chart().ShownChart(), before);
    EXPECT_TRUE(rig.messages.isEmpty());

    // The text announces nine series and ends before the first, so reading fails partway. The
    // chart must remain as it was, with one message shown.
    ASSERT_TRUE(rig.folder.Write(G("damaged.tee"), QByteArray("CorvaloChart 1\nTitle=x\nSeries=9\n")));
    file = rig.folder.Path(G("damaged.tee"));
    rig.Click("mnuLoadChartSettings");
    EXPECT_EQ(rig.Chart().ShownChart(), before);
    EXPECT_EQ(rig.messages.size(), 1);
}

// Prints to a PDF and has pdftotext list its words with their positions, which checks the margins
// and shows that the labels are real text. Without that tool the test is skipped rather than
// failed.
TEST(GraphCommands, PrintDrawsTheChartAsTextInsideTheMarginsOfAPdf)
{
    CommandRig rig;
    const QString pdftotext = QStandardPaths::findExecutable(G("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    rig.answers = {G("2, 3")};
    rig.Click("mnuCustomCarList");
    const QString pdf = rig.folder.Path(G("chart.pdf"));
    // The fourth slot stands in for the printer dialog: it points the printer at a PDF file and
    // returns true, as if the user had confirmed.
    const ScopedPickDialogHandlers printers({{}, {}, {}, [&](QPrinter& printer) {
                                                 printer.setOutputFormat(QPrinter::PdfFormat);
                                                 printer.setOutputFileName(pdf);
                                                 return true;
                                             }});
    // The margins are shared by the whole program, so they are put back right after printing,
    // before a failed assertion can leave the test early.
    const TPrintMargins kept = PrintMargins;
    PrintMargins = {0.5, 1.0, 0.75, 1.5};
    rig.Click("mnuPrint");
    PrintMargins = kept;

    // Every word with its box in points, the page's width first.
    QProcess process;
    // The last argument, a dash, sends the list to standard output, so no second file is needed.
    process.start(pdftotext, {G("-bbox"), pdf, G("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch page = QRegularExpression(G(R"re(<page width="([\d.]+)")re")).match(boxes);
    ASSERT_TRUE(page.hasMatch()) << boxes.toStdString();
    const double pageWidth = page.captured(1).toDouble();
    QStringList words;
    // Captures the left edge, the right edge and the text of a word; the vertical positions are
    // matched but not kept.
    const QRegularExpression word(G(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append(m.captured(3));
        // 1 and 1.5 inches from the paper's left and right edges.
        EXPECT_GE(m.captured(1).toDouble(), 72.0 - 0.5) << m.captured(3).toStdString();
        // PDF units are 1/72 inch: 1.5 inches are 108 points, measured back from the page width,
        // and 1 inch is 72 from the left. Half a point is allowed for rounding.
        EXPECT_LE(m.captured(2).toDouble(), pageWidth - 108.0 + 0.5) << m.captured(3).toStdString();
    }
    // The chart's own title, its axis titles and a legend entry come out as text, not as a picture.
    const QString text = words.join(QLatin1Char(' '));
    for (const QString& shown : {rig.Chart().Title(), rig.Chart().Plot()->yAxis->label(),
                                 rig.Chart().Plot()->xAxis->label(), rig.Chart().Plot()->graph(0)->name()}) {
        // An empty string is contained in any text, so an empty label would pass the next check
        // without proving anything.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " not in: " << text.toStdString();
    }
}

} // namespace graph_commands_ui_test
