#include <gtest/gtest.h>

#include "app/core/refreshdispatchers.h"
#include "model/competitorregistry.h"
#include "reports/graphs/positionchartwindow.h"
#include "reports/graphs/positionlogrows.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "qcustomplot.h"

namespace position_chart_window_test {

QString C(const char* text)
{
    return QString::fromUtf8(text);
}

// A race of four cars in two classes with lap-log rows for cars 1 and 2, and a position chart over
// them whose "Add Car" answers are scripted.
struct PositionChartRig
{
    TestDatabaseModel base;
    bool open = base.OpenModelDatabase(C("positionchart.abs"));
    QStringList answers;
    // The chart editor's answer (none: cancelled) and what it was shown.
    std::function<std::optional<ChartEdits>(const ChartEdits&)> editor;
    std::vector<ChartEdits> edited;
    std::unique_ptr<TfrmLapChartGraph> chart;

    PositionChartRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 3;
        params.classes = 2;
        BuildRaceModel(base.model, params);
        for (int lap = 1; lap <= 3; ++lap) {
            Log(C("1"), lap, lap, 1);
            Log(C("2"), lap, 4 - lap, 2);
        }
        Log(C("2"), 4, 0, 0);
        PositionChartServices services;
        services.Model = &base.model;
        services.Database = &base.db;
        services.Prompts.input = [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
        services.editChart = [this](const ChartEdits& edits) -> std::optional<ChartEdits> {
            edited.push_back(edits);
            return editor ? editor(edits) : std::nullopt;
        };
        chart = std::make_unique<TfrmLapChartGraph>(AnalysisFrameServices{}, std::move(services), nullptr);
    }

    void Log(const QString& number, int lap, int rank, int classRank)
    {
        AddPositionLogRow(base, number, lap, rank, classRank);
    }

    // The positions of a line by lap, as "lap:position".
    QStringList Points(int line) const
    {
        QStringList points;
        const QCPGraph* graph = chart->Plot()->graph(line);
        for (auto at = graph->data()->constBegin(); at != graph->data()->constEnd(); ++at)
            points << QString::number(at->key) + QLatin1Char(':') + QString::number(at->value);
        return points;
    }
};

TEST(PositionChartWindow, AddCarAnswersAddEachCarOnce)
{
    PositionChartRig rig;
    ASSERT_TRUE(rig.open);
    const qsizetype carsBefore = rig.base.model.CompetitorList.size();
    rig.answers = {C("1, 2"), C("2 1"), C("99"), C("\"1\"OR\"1\"=\"1\"")};
    rig.chart->AddCar();
    EXPECT_EQ(rig.chart->Cars(), (QStringList{C("1"), C("2")}));
    EXPECT_EQ(rig.chart->Plot()->graph(0)->name(), C("Car_1"));
    EXPECT_EQ(rig.chart->Plot()->graph(0)->pen().width(), 3);
    EXPECT_EQ(rig.Points(0), (QStringList{C("1:1"), C("2:2"), C("3:3")}));
    // Rank 0 is left out.
    EXPECT_EQ(rig.Points(1), (QStringList{C("1:3"), C("2:2"), C("3:1")}));
    // Shown cars are not added again.
    rig.chart->AddCar();
    EXPECT_EQ(rig.chart->Plot()->graphCount(), 2);
    // A number no car has: an empty line, and no car made for it; quotes are part of the number.
    rig.chart->AddCar();
    rig.chart->AddCar();
    EXPECT_EQ(rig.chart->Plot()->graphCount(), 4);
    EXPECT_TRUE(rig.Points(2).isEmpty());
    EXPECT_TRUE(rig.Points(3).isEmpty());
    EXPECT_EQ(rig.base.model.CompetitorList.size(), carsBefore);
    // A cancelled answer adds nothing.
    rig.chart->AddCar();
    EXPECT_EQ(rig.chart->Plot()->graphCount(), 4);
}

// Cars without a colour of their own (every car of a generated race) get lines of distinct colours;
// a car with its own colour draws in it.
TEST(PositionChartWindow, LinesOfCarsWithoutOwnColoursDiffer)
{
    PositionChartRig rig;
    ASSERT_TRUE(rig.open);
    RaceModel& model = rig.base.model;
    for (TCompetitorInfo& car : model.CompetitorList)
        car.CarColor = model.DefaultCarColor;
    const int own = FindCompetitor(model, C("3"), false);
    ASSERT_GE(own, 0);
    model.CompetitorList[own].CarColor = 0x00FF00; // 0x00BBGGRR: green
    rig.chart->AddAllCars();
    ASSERT_EQ(rig.chart->Cars().size(), 4);
    QSet<QRgb> colours;
    for (int line = 0; line < 4; ++line) {
        const QColor colour = rig.chart->Plot()->graph(line)->pen().color();
        if (rig.chart->Cars().at(line) == C("3")) {
            EXPECT_EQ(colour, QColor(0, 255, 0));
        }
        colours.insert(colour.rgb());
    }
    EXPECT_EQ(colours.size(), 4);
}

TEST(PositionChartWindow, ClassPositionsForCarsAddedUnderExcludeOtherClasses)
{
    PositionChartRig rig;
    ASSERT_TRUE(rig.open);
    rig.chart->AddToLapChart(C("1"));
    rig.chart->SetChecked(C("mnuExcludeOtherClasses"), true);
    rig.chart->AddToLapChart(C("2"));
    EXPECT_EQ(rig.Points(0), (QStringList{C("1:1"), C("2:2"), C("3:3")}));
    EXPECT_EQ(rig.Points(1), (QStringList{C("1:2"), C("2:2"), C("3:2")}));

    // A refresh reads the new laps.
    rig.Log(C("1"), 4, 4, 1);
    rig.chart->RefreshChart();
    EXPECT_EQ(rig.Points(0).size(), 4);

    // Copy To Clipboard (Ctrl+C): each column titled as the legend names its car, each line of
    // the text ended by CR LF, so that it pastes as rows.
    rig.base.model.CurrentSession.TimeDigits = 3;
    rig.chart->show();
    rig.chart->activateWindow();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(rig.chart->Plot(), Qt::Key_C, Qt::ControlModifier);
    const QString expected = C("#\t\"Car_1\"\t\"Car_2\"\t\r\n"
                               "1\t1.000\t2.000\t\r\n"
                               "2\t2.000\t2.000\t\r\n"
                               "3\t3.000\t2.000\t\r\n"
                               "4\t4.000\t \t\r\n");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(rig.chart->CopyText(), expected);
    rig.chart->ClearAllCars();
    EXPECT_EQ(rig.chart->Plot()->graphCount(), 0);
    rig.chart->SetChecked(C("mnuExcludeOtherClasses"), false);
    rig.chart->AddAllCars();
    EXPECT_EQ(rig.chart->Cars().size(), 4);
}

// A click on the legend and "Chart Editor" open the chart editor over the chart's titles and lines;
// a line deleted there leaves the chart, a title given there names its column in the copy, and a
// cancelled editor changes nothing.
TEST(PositionChartWindow, TheLegendAndChartEditorItemOpenTheEditor)
{
    PositionChartRig rig;
    ASSERT_TRUE(rig.open);
    rig.chart->AddToLapChart(C("1"));
    rig.chart->AddToLapChart(C("2"));
    rig.chart->resize(640, 420);
    rig.chart->show();
    QCustomPlot* plot = rig.chart->Plot();
    QCoreApplication::processEvents();
    plot->replot();
    ASSERT_EQ(plot->legend->itemCount(), 2);
    rig.editor = [](const ChartEdits& edits) {
        ChartEdits changed = edits;
        changed.Rows.erase(changed.Rows.begin());
        changed.Rows.front().Title = C("Two");
        return std::optional<ChartEdits>(changed);
    };
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, plot->legend->item(0)->outerRect().center());
    ASSERT_EQ(rig.edited.size(), 1u);
    EXPECT_EQ(rig.edited[0].Title, C("Lap Chart"));
    ASSERT_EQ(rig.edited[0].Rows.size(), 2u);
    EXPECT_EQ(rig.edited[0].Rows[0].Title, C("Car_1"));
    EXPECT_EQ(rig.edited[0].Rows[1].Width, 3);
    EXPECT_EQ(rig.chart->Cars(), QStringList{C("2")});
    EXPECT_EQ(plot->graphCount(), 1);
    EXPECT_EQ(plot->legend->itemCount(), 1);
    EXPECT_TRUE(rig.chart->CopyText().startsWith(C("#\t\"Two\"\t\r\n"))) << rig.chart->CopyText().toStdString();

    rig.editor = {};
    rig.chart->Item(C("mnuChartEditor"))->trigger();
    ASSERT_EQ(rig.edited.size(), 2u);
    EXPECT_EQ(rig.edited[1].Rows.size(), 1u);
    EXPECT_EQ(rig.chart->Cars(), QStringList{C("2")});
}

TEST(PositionChartWindow, PrintsThePlotToPdfAndCopiesItAsAnImage)
{
    PositionChartRig rig;
    ASSERT_TRUE(rig.open);
    rig.chart->AddToLapChart(C("1"));
    rig.chart->resize(480, 320);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(C("chart.pdf"));
    PickDialogHandlers handlers;
    handlers.print = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    const ScopedPickDialogHandlers scoped(std::move(handlers));
    rig.chart->Item(C("mnuPrint"))->trigger();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");

    // The image holds the drawn plot: more than a blank page's colours.
    QGuiApplication::clipboard()->clear();
    rig.chart->Item(C("mnuCopyImageToClipboard"))->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
}

} // namespace position_chart_window_test
