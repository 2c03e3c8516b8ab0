#include <gtest/gtest.h>

#include "model/racemodel.h"
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/graphchart.h"
#include "reports/graphs/graphwindow.h"
#include "shared/numberformat.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcustomplot.h>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace graph_commands_ui_test {

QString G(const char* text)
{
    return QString::fromUtf8(text);
}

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
    const int widths[] = {2, 4, 2};
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        EXPECT_EQ(chart.Series(i)->pen().color().alpha(), 255) << i;
        EXPECT_EQ(chart.PenWidth(i), widths[i]) << i;
    }
}

TEST(GraphCommands, CopiesHoldOneRowPerXValueOfTheShownSeries)
{
    GraphChart chart;
    chart.TimeDigits = 3;
    ChartPlan plan;
    plan.Series = {LineOf("1", {{1, 90.5}, {2, 91}, {3, 92}}), LineOf("2", {{2, 80}})};
    chart.Apply(plan, false);
    EXPECT_EQ(chart.ClipboardText(), G("#\t\"1\"\t\"2\"\t\r1\t90.500\t \t\r2\t91.000\t80.000\t\r3\t92.000\t \t\r")
                                         .replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator));
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(chart.SaveCsv(dir.filePath(G("chart.csv")), &error)) << error.toStdString();
    QFile file(dir.filePath(G("chart.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("#,\"1\",\"2\",\r\n1,90.500, ,\r\n2,91.000,80.000,\r\n3,92.000, ,\r\n"));
    EXPECT_FALSE(chart.SaveCsv(dir.filePath(G("missing/chart.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A graph window over a small race with the program's builders and scripted answers.
struct CommandRig
{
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
        services.Prompts.input = [this](const QString&, const QString&, const QString& value) {
            return std::optional<QString>(answers.isEmpty() ? value : answers.takeFirst());
        };
        services.Prompts.message = [this](const QString& text, PromptMessageKind) { messages << text; };
        window = std::make_unique<TfrmGraphAnalysis>(G("frmGraphAnalysis"), AnalysisFrameServices{}, services, nullptr);
        window->toggleChartMenuItem(QString());
        window->show();
    }
    void Click(const char* name) { window->MenuItem(G(name))->trigger(); }
    GraphChart& Chart() { return window->Chart(); }

    ScopedDataFolder folder;
    RaceModel model;
    std::mutex lock;
    QStringList answers;
    QStringList messages;
    std::unique_ptr<TfrmGraphAnalysis> window;
};

TEST(GraphCommands, MenuCommandsChangeTheCarsAndLimitsDrawn)
{
    CommandRig rig;
    rig.answers = {G("2, 3")};
    rig.Click("mnuCustomCarList");
    EXPECT_EQ(rig.window->State.CarList, QStringList({G("2"), G("3")}));
    EXPECT_EQ(rig.Chart().SeriesCount(), 2);

    rig.answers = {G("100"), G("90")};
    rig.Click("mnuSetMinMax");
    EXPECT_FALSE(rig.window->State.LeftAxisAutoMax);
    EXPECT_EQ(rig.window->State.LeftAxisMax, 100);
    EXPECT_EQ(rig.window->State.LeftAxisMin, 90);
    EXPECT_EQ(rig.Chart().Plot()->yAxis->range().upper, 100);
    rig.answers = {G("0"), G("0")};
    rig.Click("mnuSetMinMax");
    EXPECT_TRUE(rig.window->State.LeftAxisAutoMin && rig.window->State.LeftAxisAutoMax);

    rig.answers = {G("wide")};
    rig.Click("mnuLineWidth");
    EXPECT_EQ(rig.messages, QStringList({G("Invalid integer:wide. Please try again.")}));

    rig.answers = {G("3")};
    rig.Click("mnuExtrapolateLaps");
    EXPECT_EQ(rig.window->State.ExtrapolateLaps, 3);
    EXPECT_TRUE(rig.window->Menu().On(G("mnuExtrapolateLaps")));

    rig.window->State.SelectedSeriesTitle = G("2");
    rig.answers = {G("L")};
    rig.Click("mnuAddVirtualCar");
    EXPECT_EQ(rig.window->State.VirtualCarOffsets, QStringList({G("2L")}));
}

} // namespace graph_commands_ui_test
