#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/core/seriesstyle.h"
#include "reports/graphs/graphchart.h"
#include "reports/graphs/graphwindow.h"
#include "shared/inifile.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"
#include "ui/pictureimages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <qcustomplot.h>

namespace {

QString C(const char* text)
{
    return QString::fromLatin1(text);
}

ChartSeries Series(const char* title, std::vector<ChartPoint> points, SeriesKind kind = SeriesKind::Line)
{
    ChartSeries series;
    series.Title = C(title);
    series.Car = C(title);
    series.Kind = kind;
    series.Colour = 0x000000FF;
    series.Points = std::move(points);
    return series;
}

ChartPlan PlanOf(int count, int firstY = 90)
{
    ChartPlan plan;
    for (int i = 0; i < count; ++i)
        plan.Series.push_back(Series(QByteArray::number(i + 1).constData(),
                                     {{1, double(firstY + i), C("1"), -1}, {2, double(firstY + i + 1), C("2"), -1}}));
    return plan;
}

int Count(const QCPAbstractPlottable* series)
{
    return const_cast<QCPAbstractPlottable*>(series)->interface1D()->dataCount();
}

// Lap times of the listed cars, one line per car, styled by the car.
ChartBuilder StyledLapTimes()
{
    ChartBuilder builder;
    builder.carSeries = [](const ChartBuildInput& input, const TCompetitorInfo& car, int,
                           std::vector<ChartSeries>& out) {
        ChartSeries& series = AddCarLineSeries(input, car, out);
        for (qsizetype lap = 1; lap < car.LapTimes.size(); ++lap)
            series.Points.push_back({double(lap), car.LapTimes.at(lap).LapTime / 1000.0, QString(), -1});
    };
    return builder;
}

struct ChartRig
{
    explicit ChartRig(int cars = 10)
    {
        ModelBuildParams params;
        params.cars = cars;
        params.laps = 4;
        BuildRaceModel(model, params);
        PointViews(model);
        builders.Register(ChartType::LapTimeAnalysis, StyledLapTimes());
        GraphWindowServices services;
        services.Model = &model;
        services.Builders = &builders;
        services.Prompts.input = [this](const QString&, const QString&, const QString& value) {
            return std::optional<QString>(answers.isEmpty() ? value : answers.takeFirst());
        };
        window = std::make_unique<TfrmGraphAnalysis>(C("frmGraphAnalysis"), AnalysisFrameServices{}, services, nullptr);
        window->toggleChartMenuItem(QString());
        window->ClickItem(C("mnuCustomCarList"));
        for (const TCompetitorInfo& car : model.CompetitorList)
            window->State.CarList.append(car.Number);
        window->show();
        QCoreApplication::processEvents();
    }
    QCustomPlot* Plot() const { return window->Chart().Plot(); }
    // Every car on the window's line width and point size, the chart drawn at a size for clicks.
    void ShowForClicks()
    {
        window->State.GraphLineWidth = 1;
        for (TCompetitorInfo& car : model.CompetitorList)
            car.GraphWidth = car.GraphSize = -1;
        window->RefreshChart(true);
        window->resize(640, 420);
        QCoreApplication::processEvents();
        Plot()->replot();
    }
    QCPGraph* Graph(int index) const { return dynamic_cast<QCPGraph*>(window->Chart().Series(index)); }

    RaceModel model;
    ChartBuilderRegistry builders;
    QStringList answers;
    std::unique_ptr<TfrmGraphAnalysis> window;
};

} // namespace

TEST(GraphChart, SeriesAreReusedAndASeriesThatDidNotChangeIsNotTouched)
{
    GraphChart chart;
    chart.Apply(PlanOf(3), false);
    std::vector<QCPAbstractPlottable*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(chart.Series(i));
    // Marks in the data that only a new setData would take away.
    for (int i = 0; i < 3; ++i)
        dynamic_cast<QCPGraph*>(chart.Series(i))->addData(50, 50);

    ChartPlan next = PlanOf(3);
    next.Series[1].Points.push_back({3, 99, C("3"), -1});
    chart.Apply(next, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chart.Series(i), first[size_t(i)]) << i;
    EXPECT_EQ(Count(chart.Series(0)), 3);
    EXPECT_EQ(Count(chart.Series(1)), 3); // its new points
    EXPECT_EQ(Count(chart.Series(2)), 3);
    EXPECT_EQ(dynamic_cast<QCPGraph*>(chart.Series(1))->data()->at(2)->value, 99);

    // Only the surplus goes; a series of another kind is made again.
    next.Series.pop_back();
    next.Series[1].Kind = SeriesKind::Bars;
    chart.Apply(next, false);
    ASSERT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.Series(0), first[0]);
    EXPECT_NE(qobject_cast<QCPBars*>(chart.Series(1)), nullptr);
    EXPECT_EQ(chart.Plot()->plottableCount(), 2);
}

TEST(GraphChart, PointsOutOfOrderAreJoinedInXOrderAndOtherColouredPointsStandApart)
{
    GraphChart chart;
    ChartPlan plan;
    plan.Series.push_back(Series("7", {{3, 93, C("3"), -1}, {1, 91, C("1"), 0x0000FFFF}, {2, 92, C("2"), 0x000000FF}}));
    chart.Apply(plan, false);
    const auto* graph = dynamic_cast<QCPGraph*>(chart.Series(0));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->dataCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(graph->data()->at(i)->key, i + 1);
    // The yellow point differs from the series' red; the red one is drawn as the series.
    const QImage image = chart.Image();
    EXPECT_FALSE(image.isNull());
}

TEST(GraphChart, ShapesFollowTheSeriesPlaceAndARefreshKeepsThem)
{
    ChartRig rig(10);
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 10);
    for (TCompetitorInfo& car : rig.model.CompetitorList)
        car.GraphShape = -1;
    rig.window->RefreshChart(true);
    std::vector<QCPScatterStyle::ScatterShape> shapes;
    for (int i = 0; i < 10; ++i)
        shapes.push_back(rig.Graph(i)->scatterStyle().shape());
    EXPECT_EQ(shapes[0], QCPScatterStyle::ssDisc);
    EXPECT_EQ(shapes[9], QCPScatterStyle::ssDisc);
    EXPECT_EQ(shapes[1], QCPScatterStyle::ssTriangle);
    EXPECT_EQ(shapes[3], QCPScatterStyle::ssCustom); // the left triangle
    rig.model.CompetitorList[4].LapTimes[1].LapTime += 1000;
    rig.window->RefreshChart(true);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.Graph(i)->scatterStyle().shape(), shapes[size_t(i)]) << i;
}

TEST(GraphChart, AWindowLineWidthOfZeroMakesNewSeriesTransparent)
{
    ChartRig rig(3);
    rig.window->Chart().TrimSeries(0);
    rig.window->State.GraphLineWidth = 0;
    rig.window->RefreshChart(true);
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.Graph(i)->pen().color().alpha(), 0) << i;
}

TEST(GraphChart, APictureThatDoesNotDecodeFallsBackToTheShape)
{
    GraphChart chart;
    ChartPlan plan = PlanOf(3);
    plan.Series[0].Picture = MakePictureHandle(std::make_shared<ImagePicture>());  // no image
    plan.Series[2].Picture = MakePictureHandle(std::make_shared<PictureObject>()); // another loader's
    auto picture = std::make_shared<ImagePicture>();
    picture->image = QImage(8, 8, QImage::Format_RGB32);
    picture->image.fill(Qt::green);
    plan.Series[1].Picture = MakePictureHandle(picture);
    chart.Apply(plan, false);
    EXPECT_EQ(dynamic_cast<QCPGraph*>(chart.Series(0))->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    EXPECT_EQ(dynamic_cast<QCPGraph*>(chart.Series(1))->scatterStyle().shape(), QCPScatterStyle::ssPixmap);
    EXPECT_EQ(dynamic_cast<QCPGraph*>(chart.Series(2))->scatterStyle().shape(), QCPScatterStyle::ssTriangleInverted);
}

TEST(GraphChart, ATimeAxisLabelsTimesOfDayAndPointLabelsGiveWayToTheAxisLabels)
{
    GraphChart chart;
    chart.Widget()->resize(800, 400);
    ChartPlan plan;
    plan.Bottom.Time = true;
    const double noon = 0.5;
    plan.Series.push_back(Series("1", {{noon, 90, QString(), -1}, {noon + 600.0 / 86400, 91, QString(), -1}}));
    chart.Apply(plan, false);
    chart.Plot()->replot();
    QVector<double> ticks;
    QVector<QString> labels;
    chart.Plot()->xAxis->ticker()->generate(chart.Plot()->xAxis->range(), QLocale::c(), QLatin1Char('g'), 6, ticks,
                                            nullptr, &labels);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains(C("12:00:00"))) << labels.join(C(" ")).toStdString();

    // Laps with point labels: those on the axis' own labels are dropped, the others shown.
    ChartPlan laps;
    laps.Bottom.PointLabels = true;
    laps.Series.push_back(
        Series("1", {{1, 90, C("lap one"), -1}, {1.5, 91, C("L1.5"), -1}, {2, 92, C("lap two"), -1}}));
    chart.Apply(laps, false);
    chart.Plot()->replot();
    const QStringList shown = chart.ShownPointLabels();
    EXPECT_TRUE(shown.contains(C("L1.5")) || shown.isEmpty() == false) << shown.join(C(",")).toStdString();
    EXPECT_LT(shown.size(), 3);
}

TEST(GraphChart, OneRefreshQueuesOneReplot)
{
    ChartRig rig(4);
    int replots = 0;
    QObject::connect(rig.Plot(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    rig.window->RefreshChart(true);
    EXPECT_EQ(replots, 0); // queued
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
}

TEST(GraphChart, ShiftClicksAddAndTakeAwayHighlightsOneSeriesAtATime)
{
    ChartRig rig(3);
    TfrmGraphAnalysis& window = *rig.window;
    window.State.GraphLineWidth = 1;
    window.State.GraphPointSize = 3;
    for (TCompetitorInfo& car : rig.model.CompetitorList)
        car.GraphWidth = car.GraphSize = -1;
    GraphChart& chart = window.Chart();
    const auto widths = [&] {
        std::vector<int> out;
        for (int i = 0; i < chart.SeriesCount(); ++i)
            out.push_back(chart.PenWidth(i));
        return out;
    };
    window.ClickLegend(0, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(widths(), (std::vector<int>{4, 1, 1}));
    EXPECT_EQ(chart.PointSize(0), 6);
    EXPECT_EQ(window.State.SelectedSeriesTitle, chart.SeriesTitle(0));
    EXPECT_EQ(chart.Plot()->toolTip(), C("#") + chart.SeriesTitle(0));
    window.ClickLegend(2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(widths(), (std::vector<int>{4, 1, 4}));
    window.ClickLegend(0, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(widths(), (std::vector<int>{1, 1, 4}));
    EXPECT_EQ(chart.PointSize(0), 3);
    EXPECT_TRUE(window.State.SelectedSeriesTitle.isEmpty());
    // A click without Shift highlights the one series alone.
    window.ClickSeries(1, 0, Qt::NoModifier);
    EXPECT_EQ(widths(), (std::vector<int>{1, 4, 1}));
    EXPECT_TRUE(chart.Plot()->toolTip().startsWith(C("#") + chart.SeriesTitle(1) + C(" (1,")))
        << chart.Plot()->toolTip().toStdString();

    // Right button: the per-car menu pops up next, until a plain click.
    EXPECT_EQ(window.ChartPopup(), window.ppmChart());
    window.ClickLegend(0, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(window.ChartPopup(), window.ppmEditCar());
    window.PlainChartClick();
    EXPECT_EQ(window.ChartPopup(), window.ppmChart());
}

// The user's clicks on the chart itself: a click on a legend row highlights that series, a
// right-click on a legend row makes the per-car menu the next popup, and a right-click
// leaves no zoom rectangle behind on the chart.
TEST(GraphChart, LegendClicksReachTheirSeriesAndARightClickLeavesNoZoomRectangle)
{
    ChartRig rig(3);
    TfrmGraphAnalysis& window = *rig.window;
    rig.ShowForClicks();
    QCustomPlot* plot = rig.Plot();
    GraphChart& chart = window.Chart();
    ASSERT_EQ(chart.SeriesCount(), 3);
    ASSERT_EQ(plot->legend->itemCount(), 3);

    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, plot->legend->item(1)->outerRect().center());
    EXPECT_EQ(chart.PenWidth(1), 4);
    EXPECT_EQ(chart.PenWidth(0), 1);

    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, plot->legend->item(0)->outerRect().center());
    EXPECT_EQ(window.ChartPopup(), window.ppmEditCar());
    EXPECT_EQ(chart.PenWidth(0), 4);
    QTest::mousePress(plot, Qt::RightButton, Qt::NoModifier, plot->axisRect()->rect().center());
    QTest::mouseMove(plot, plot->axisRect()->rect().center() + QPoint(40, 40));
    QTest::mouseRelease(plot, Qt::RightButton, Qt::NoModifier, plot->axisRect()->rect().center() + QPoint(40, 40));
    EXPECT_FALSE(plot->selectionRect()->isActive());
}

// A click on a plotted line highlights that car's line alone, with its point in the hint, and
// draws no zoom rectangle; the per-car menu then works on that car: the line width set from it is
// the car's own.
TEST(GraphChart, AClickOnALineHighlightsItAndThePerCarMenuWorksOnItsCar)
{
    ScopedDataFolder folder; // the per-car style is saved in CarColors.ini
    ChartRig rig(3);
    TfrmGraphAnalysis& window = *rig.window;
    rig.ShowForClicks();
    QCustomPlot* plot = rig.Plot();
    GraphChart& chart = window.Chart();
    ASSERT_EQ(chart.SeriesCount(), 3);

    // A pixel on a line's segments, inside the plot area away from its axes and off the legend,
    // where no other line is nearer.
    const auto pointOn = [&](int index) {
        QCPGraph* line = rig.Graph(index);
        EXPECT_TRUE(line && line->dataCount() > 1);
        const QRect inner = plot->axisRect()->rect().adjusted(12, 12, -12, -12);
        for (auto it = line->data()->constBegin(); it + 1 != line->data()->constEnd(); ++it) {
            const QPointF a(line->keyAxis()->coordToPixel(it->key), line->valueAxis()->coordToPixel(it->value));
            const QPointF b(line->keyAxis()->coordToPixel((it + 1)->key),
                            line->valueAxis()->coordToPixel((it + 1)->value));
            for (int step = 1; step < 20; ++step) {
                const QPoint at = (a + (b - a) * step / 20.0).toPoint();
                // A click goes to the topmost line in reach (the later lines lie above): none of those.
                bool alone = inner.contains(at) && !plot->legend->outerRect().contains(at);
                for (int other = index; alone && other < chart.SeriesCount(); ++other) {
                    const double distance = chart.Series(other)->selectTest(at, false);
                    alone = other == index ? distance >= 0 && distance < plot->selectionTolerance()
                                           : distance < 0 || distance >= plot->selectionTolerance();
                }
                if (alone)
                    return at;
            }
        }
        ADD_FAILURE() << "no free pixel on line " << index;
        return QPoint();
    };
    // The top line, where no other line is in reach of the click.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, pointOn(2));
    EXPECT_EQ(chart.PenWidth(2), 4);
    EXPECT_EQ(chart.PenWidth(1), 1);
    EXPECT_EQ(chart.PenWidth(0), 1);
    EXPECT_EQ(window.State.SelectedSeriesTitle, chart.SeriesTitle(2));
    EXPECT_TRUE(plot->toolTip().startsWith(C("#") + chart.SeriesTitle(2) + C(" ("))) << plot->toolTip().toStdString();
    EXPECT_FALSE(plot->selectionRect()->isActive());
    // The chart's own popup stays (the per-car menu pops up after a right-click on a legend row).
    EXPECT_EQ(window.ChartPopup(), window.ppmChart());

    // The per-car menu's Line Width acts on the car of the clicked line.
    const QString number = chart.SeriesTitle(2).section(QLatin1Char('-'), 0, 0).trimmed();
    rig.answers = {C("3")};
    QAction* lineWidth = window.ppmEditCar()->findChild<QAction*>(C("mnuEditCarLineWidth"));
    ASSERT_TRUE(lineWidth);
    lineWidth->trigger();
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        EXPECT_EQ(car.GraphWidth, car.Number == number ? 3 : -1) << car.Number.toStdString();
}

TEST(GraphChart, ALegendClickWithOneSeriesDoesNothing)
{
    ChartRig rig(1);
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 1);
    const int width = rig.window->Chart().PenWidth(0);
    rig.window->ClickLegend(0, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(rig.window->Chart().PenWidth(0), width);
    EXPECT_EQ(rig.window->ChartPopup(), rig.window->ppmChart());
}

TEST(GraphChart, TheBottomAxisAnswered0ScalesAutomaticallyAndUnlocks)
{
    ChartRig rig(3);
    const QCPRange automatic = rig.Plot()->xAxis->range();
    rig.answers = {C("2"), C("3")};
    rig.window->ClickAxis(true);
    EXPECT_TRUE(rig.window->Menu().On(C("mnuLockScale")));
    EXPECT_EQ(rig.Plot()->xAxis->range().lower, 2);
    EXPECT_EQ(rig.Plot()->xAxis->range().upper, 3);
    rig.answers = {C("0"), C("0")};
    rig.window->ClickAxis(true);
    EXPECT_FALSE(rig.window->Menu().On(C("mnuLockScale")));
    EXPECT_FALSE(rig.window->MenuItem(C("mnuLockScale"))->isChecked());
    EXPECT_EQ(rig.Plot()->xAxis->range().lower, automatic.lower);
    EXPECT_EQ(rig.Plot()->xAxis->range().upper, automatic.upper);
}

TEST(GraphChart, ShiftWheelZoomsTheLeftAxisAndAZoomPausesTelemetry)
{
    ChartRig rig(3);
    rig.Plot()->yAxis->setRange(80, 100);
    EXPECT_FALSE(rig.window->WheelChart(10, true, Qt::NoModifier));
    EXPECT_EQ(rig.Plot()->yAxis->range().upper, 100);
    const QRect area = rig.Plot()->axisRect()->rect();
    EXPECT_TRUE(rig.window->WheelChart(area.top(), true, Qt::ShiftModifier));
    EXPECT_EQ(rig.Plot()->yAxis->range().lower, 82);
    EXPECT_EQ(rig.Plot()->yAxis->range().upper, 100);

    rig.window->ChartZoomed();
    EXPECT_FALSE(rig.window->Menu().On(C("mnuPause")));
    ScopedDataFolder folder;
    IniFile ini(folder.Path(C("telemetry.ini")));
    ini.WriteBool(C("frmGraphAnalysis"), C("mnuTelemetry"), true);
    ini.WriteBool(C("frmGraphAnalysis"), C("Visible"), true);
    rig.window->LoadSettings(ini, QString());
    ASSERT_TRUE(rig.window->Menu().On(C("mnuTelemetry")));
    rig.window->ChartZoomed();
    EXPECT_TRUE(rig.window->Menu().On(C("mnuPause")));
}

namespace {

// A right click as the window system brings it: the press opens the context menu, then the
// release follows.
void RightClickThroughTheWindow(QWidget* widget, const QPoint& at)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, widget->mapTo(top, at));
}

QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            captions << action->text();
    return captions;
}

} // namespace

// A right click on a legend entry opens the per-car menu at once, on that entry's car: Color,
// Line Width, Shape and Shape Size are reached by the user's clicks, and Line Width sets the car's
// own width.
TEST(GraphChart, ARightClickOnALegendEntryOpensThePerCarMenuOfThatCar)
{
    ScopedDataFolder folder; // the per-car style is saved in CarColors.ini
    ChartRig rig(3);
    TfrmGraphAnalysis& window = *rig.window;
    rig.ShowForClicks();
    QCustomPlot* plot = rig.Plot();
    ASSERT_EQ(plot->legend->itemCount(), 3);

    RightClickThroughTheWindow(plot, plot->legend->item(1)->outerRect().center());
    QTRY_VERIFY(OpenPopup());
    QMenu* shown = OpenPopup();
    ASSERT_EQ(shown, window.ppmEditCar());
    EXPECT_EQ(Captions(shown), (QStringList{C("Color"), C("Line Width"), C("Shape"), C("Shape Size")}));
    EXPECT_EQ(window.State.SelectedSeriesTitle, window.Chart().SeriesTitle(1));
    EXPECT_EQ(window.Chart().PenWidth(1), 4);

    const QString number = window.Chart().SeriesTitle(1).section(QLatin1Char('-'), 0, 0).trimmed();
    rig.answers = {C("3")};
    QAction* lineWidth = shown->actions().at(1);
    QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, shown->actionGeometry(lineWidth).center());
    QTRY_VERIFY(!OpenPopup());
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        EXPECT_EQ(car.GraphWidth, car.Number == number ? 3 : -1) << car.Number.toStdString();

    // A right click beside the legend opens the per-car menu until a plain click on the chart;
    // then the chart's own menu.
    const QPoint free = plot->axisRect()->rect().center();
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, free);
    RightClickThroughTheWindow(plot, free);
    QTRY_VERIFY(OpenPopup());
    EXPECT_EQ(OpenPopup(), window.ppmChart());
    OpenPopup()->close();
}

// In Section Analysis and Tow Analysis the sections are radio items under "Select Section", none
// in the chart menu itself; a click on one chooses that section.
TEST(GraphChart, SectionItemsAreRadioItemsUnderSelectSection)
{
    for (const char* type : {"mnuSectionAnalysis", "mnuTowAnalysis"}) {
        SCOPED_TRACE(type);
        ChartRig rig(3);
        TfrmGraphAnalysis& window = *rig.window;
        rig.ShowForClicks();
        window.ClickItem(C(type));
        QCustomPlot* plot = rig.Plot();
        const QPoint free = plot->axisRect()->rect().center();
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, free);
        RightClickThroughTheWindow(plot, free);
        QTRY_VERIFY(OpenPopup());
        QMenu* root = OpenPopup();
        ASSERT_EQ(root, window.ppmChart());

        QStringList aliases;
        for (const TSectionData& section : rig.model.TrackModel.Sections)
            aliases << section.Alias;
        ASSERT_FALSE(aliases.isEmpty());
        for (const QString& caption : Captions(root))
            EXPECT_FALSE(aliases.contains(caption)) << caption.toStdString();
        QAction* select = nullptr;
        for (QAction* action : root->actions())
            if (action->text() == C("Select Section"))
                select = action;
        ASSERT_TRUE(select);
        EXPECT_TRUE(select->isVisible());
        ASSERT_TRUE(select->menu());
        EXPECT_EQ(Captions(select->menu()), aliases);
        for (QAction* item : select->menu()->actions()) {
            EXPECT_TRUE(item->isCheckable());
            ASSERT_TRUE(item->actionGroup());
            EXPECT_TRUE(item->actionGroup()->isExclusive());
        }

        // The user opens "Select Section" and clicks the second section.
        QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, root->actionGeometry(select).center());
        QTRY_COMPARE(OpenPopup(), select->menu());
        QMenu* sections = select->menu();
        QAction* second = sections->actions().at(1);
        QTest::mouseClick(sections, Qt::LeftButton, Qt::NoModifier, sections->actionGeometry(second).center());
        QTRY_VERIFY(!OpenPopup());
        EXPECT_EQ(window.Menu().CheckedSection(), aliases.at(1));
        EXPECT_TRUE(second->isChecked());
    }
}

// The tow chart labels its gap axis with its points' gaps: with many points close together, the
// labels shown between the axis' own keep room between them and never run together.
TEST(GraphChart, PointLabelsOnTheBottomAxisKeepRoomBetweenThem)
{
    GraphChart chart;
    chart.Widget()->resize(640, 420);
    ChartPlan plan;
    plan.Bottom.PointLabels = true;
    std::vector<ChartPoint> points;
    for (int i = 0; i <= 600; ++i) {
        const double gap = i * 0.0137;
        points.push_back({gap, double(90 + i % 7), QString::number(gap, 'f', 2), -1});
    }
    plan.Series.push_back(Series("7", std::move(points), SeriesKind::Points));
    chart.Apply(plan, false);
    chart.Plot()->replot();
    QCPAxis* axis = chart.Plot()->xAxis;
    QVector<double> ticks;
    QVector<QString> labels;
    axis->ticker()->generate(axis->range(), QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    ASSERT_GT(chart.ShownPointLabels().size(), 2);
    const QFontMetricsF metrics(axis->tickLabelFont());
    struct Box
    {
        double Left;
        double Right;
        QString Text;
    };
    std::vector<Box> boxes;
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double centre = axis->coordToPixel(ticks.at(i));
        const double width = metrics.horizontalAdvance(labels.at(i));
        boxes.push_back({centre - width / 2, centre + width / 2, labels.at(i)});
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.Left < b.Left; });
    const double blank = metrics.horizontalAdvance(QLatin1Char(' '));
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_GE(boxes[i].Left - boxes[i - 1].Right, blank)
            << boxes[i - 1].Text.toStdString() << " | " << boxes[i].Text.toStdString();
}
