/*
 * Drives a graph analysis window through its menu, its settings files and the change ticks of a
 * race, and checks the chart, the menu and the written file. The window tests use GraphRig, a
 * window over a small generated race whose chart builder records the cars it is asked for, so a
 * redraw shows as a rise in a counter. Showing the window or clicking an item can draw too, so
 * tests note or clear the counters just before the step they measure. The later tests start the
 * program through ProgramKit, to check the slots of extra windows, docking and the copy keys.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/docksites.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowmanagement.h"
#include "feed/inputloop.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/core/charttemplate.h"
#include "reports/graphs/core/passcharts.h"
#include "reports/graphs/graphchart.h"
#include "reports/graphs/graphwindow.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"
#include "support/sessiondbsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <stdexcept>

namespace {

// Each byte becomes one character, so literals passed here must stay within Latin-1; a UTF-8
// literal would come out as several wrong characters.
QString G(const char* text)
{
    return QString::fromLatin1(text);
}

// One series per listed car (its laps against lap number); counts the cars it was asked for.
struct CountingBuilder
{
    int calls = 0;
    QStringList cars;
    // When set, the series callback throws before it counts, so a failed build leaves calls and
    // cars as they were.
    bool fail = false;

    // The series callback keeps a pointer to this object, so the object must stay in place and
    // alive for as long as a chart may be drawn with it.
    ChartBuilder Builder()
    {
        ChartBuilder builder;
        builder.frame = [](const ChartBuildInput&, ChartPlan& plan) { plan.Title = G("Lap Times"); };
        builder.carSeries = [this](const ChartBuildInput&, const TCompetitorInfo& car, int,
                                   std::vector<ChartSeries>& out) {
            if (fail)
                throw std::runtime_error("builder failed");
            ++calls;
            cars.append(car.Number);
            ChartSeries series;
            series.Title = car.Number;
            series.Car = car.Number;
            // Entry 0 of LapTimes is skipped, so a list of five entries gives the points of laps 1
            // to 4. A car with no laps still gets its series, only without points, which keeps the
            // series count equal to the cars asked for.
            for (qsizetype lap = 1; lap < car.LapTimes.size(); ++lap)
                series.Points.push_back({double(lap), double(car.LapTimes.at(lap).LapTime), QString(), -1});
            out.push_back(std::move(series));
        };
        return builder;
    }
};

// A graph window over a small race of its own, with scripted questions and a counting builder.
struct GraphRig
{
    // Only the exact name frmGraphAnalysis makes the window the main instance; a name with a
    // suffix, such as frmGraphAnalysis_0, gives an extra window. The services hold pointers to the
    // rig's own members, so a test can change the race or register more builders after the window
    // was made.
    explicit GraphRig(AnalysisFrameServices frame = {}, const QString& name = G("frmGraphAnalysis"))
    {
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 4;
        BuildRaceModel(model, params);
        PointViews(model);
        builders.Register(ChartType::LapTimeAnalysis, counting.Builder());
        GraphWindowServices services;
        services.Model = &model;
        services.InputLock = &lock;
        services.Builders = &builders;
        services.MainInstance = name == QLatin1String("frmGraphAnalysis");
        // Counts the request and returns an empty pointer, so a test can see that the window asked
        // for a hold while nothing is really held.
        services.holdModel = [this]() -> std::shared_ptr<void> {
            ++holds;
            return nullptr;
        };
        // With no scripted answer left, the offered value is returned, as if the user had accepted
        // it unchanged. Otherwise the first answer is used up, so answers must be listed in the
        // order of the prompts.
        services.Prompts.input = [this](const QString&, const QString&, const QString& value) {
            if (answers.isEmpty())
                return std::optional<QString>(value);
            return std::optional<QString>(answers.takeFirst());
        };
        services.Prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        window = std::make_unique<TfrmGraphAnalysis>(name, frame, services, nullptr);
        window->toggleChartMenuItem(QString());
    }

    // Triggers the real QAction, so Qt's own toggling of a checkable action takes part. ClickItem
    // calls the window directly and leaves that step out.
    void Click(const char* name) const { window->MenuItem(G(name))->trigger(); }
    // Lists cars through the custom list and shows the window.
    void ShowWith(const QStringList& cars)
    {
        // The custom list has to be on before the window shows. Without it the window synchronizes
        // its list with the race, and the cars set here would not last.
        Click("mnuCustomCarList");
        window->State.CarList = cars;
        window->show();
        // Lets the show event and anything posted with it run, so the chart is drawn before the
        // test reads its counters.
        QCoreApplication::processEvents();
    }

    ScopedDataFolder folder;
    RaceModel model;
    std::mutex lock;
    CountingBuilder counting;
    ChartBuilderRegistry builders;
    QStringList answers;
    QStringList messages;
    int holds = 0;
    // Declared last so that it is destroyed first: the window points to the model, the lock and
    // the builders above, which must still exist while it closes.
    std::unique_ptr<TfrmGraphAnalysis> window;
};

// The QMenu's items as the menu state says: checks, visibility, enabled state (a hidden action is
// always disabled) and captions.
QStringList Mismatches(const TfrmGraphAnalysis& window)
{
    QStringList wrong;
    for (const ChartMenuItem& item : window.Menu().Items()) {
        const QAction* action = window.MenuItem(item.Name);
        // A missing action counts as a mismatch, and the test for it comes first so that the rest
        // never follows a null pointer. The check mark is compared only for checkable items.
        const bool same = action && (!item.Checkable || action->isChecked() == item.Checked) &&
                          action->isVisible() == item.Visible &&
                          (!item.Visible || action->isEnabled() == item.Enabled) && action->text() == item.Caption;
        if (!same)
            wrong.append(item.Name);
    }
    return wrong;
}

} // namespace

// Each of the three items must be on after one click and off after the second. Qt toggles a
// checkable action by itself when it is triggered, so a second flip in the window's handler would
// leave the item off after the first click.
TEST(GraphWindow, AClickTogglesItsItemOnceAndTheMenuMirrorsTheState)
{
    GraphRig rig;
    TfrmGraphAnalysis& window = *rig.window;
    EXPECT_EQ(window.ppmChart()->objectName(), "ppmChart");
    EXPECT_EQ(window.windowTitle(), "Laptime Chart");
    for (const char* item : {"mnuYellowLaps", "mnuPause", "mnuChartMake"}) {
        rig.Click(item);
        EXPECT_TRUE(window.Menu().On(G(item))) << item;
        EXPECT_TRUE(window.MenuItem(G(item))->isChecked()) << item;
        rig.Click(item);
        EXPECT_FALSE(window.Menu().On(G(item))) << item;
        EXPECT_FALSE(window.MenuItem(G(item))->isChecked()) << item;
    }
    // A radio item: the other x axes unchecked in the menu too.
    rig.Click("mnuvsElapsedTime");
    EXPECT_TRUE(window.MenuItem(G("mnuvsElapsedTime"))->isChecked());
    EXPECT_FALSE(window.MenuItem(G("mnuVsLap"))->isChecked());
    // Hidden and captioned as the menu says.
    EXPECT_FALSE(window.MenuItem(G("mnuTowAnalysis"))->isVisible());
    // The click asks for a number and the scripted prompt answers 15, which must then appear in
    // brackets in the caption.
    rig.answers = {G("15")};
    rig.Click("mnuMaxLaps");
    EXPECT_EQ(window.MenuItem(G("mnuMaxLaps"))->text(), "Max Laps [15]");

    // A checked radio item clicked again stays checked; items left without a check in their group.
    for (const char* item : {"mnuvsElapsedTime", "mnuvsElapsedTime", "mnuSelectAllCars", "mnuClearAllCars",
                             "mnuGapAnalysis", "mnuSectionAnalysis", "mnuLapAnalysis", "mnuTimeRange"}) {
        rig.Click(item);
        // The whole menu is compared after each click, not just the clicked item, so a check mark
        // left behind on another item is found as well.
        EXPECT_EQ(Mismatches(window), QStringList()) << item;
    }
    EXPECT_FALSE(window.MenuItem(G("mnuSelectAllCars"))->isChecked());
}

TEST(GraphWindow, ASavedTypeWhoseItemIsHiddenStillDraws)
{
    GraphRig rig;
    CountingBuilder tow;
    // Registering after the window was built is enough, because the window works from a pointer to
    // the rig's registry.
    rig.builders.Register(ChartType::TowAnalysis, tow.Builder());
    for (TCompetitorInfo& car : rig.model.CompetitorList)
        car.Selected = true;
    PointViews(rig.model);
    IniFile ini(rig.folder.Path(G("saved.ini")));
    // The lap time type is written as off beside the type written as on, so the file names one
    // chart type and not two.
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuLapTimeAnalysis"), false);
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuTowAnalysis"), true);
    ini.WriteBool(G("frmGraphAnalysis"), G("Visible"), true);
    rig.window->LoadSettings(ini, QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.window->Menu().On(G("mnuTowAnalysis")));
    EXPECT_FALSE(rig.window->MenuItem(G("mnuTowAnalysis"))->isVisible());
    // One call per car means that the chart was drawn exactly once; a second full draw would
    // double the count.
    EXPECT_EQ(tow.calls, rig.model.CompetitorList.size());
    EXPECT_EQ(rig.window->Chart().SeriesCount(), rig.model.CompetitorList.size());
}

TEST(GraphWindow, ASettingsReadOfAShowingWindowRedrawsItsChart)
{
    GraphRig rig;
    CountingBuilder average;
    rig.builders.Register(ChartType::AverageLaptimes, average.Builder());
    rig.ShowWith({G("2"), G("3")});
    // The window has already drawn its lap time chart here, so later calls to this builder can
    // only come from the settings read.
    ASSERT_EQ(average.calls, 0);
    IniFile ini(rig.folder.Path(G("template.ini")));
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuLapTimeAnalysis"), false);
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuAverageLaptimes"), true);
    ini.WriteBool(G("frmGraphAnalysis"), G("Visible"), true);
    rig.window->LoadSettings(ini, QString());
    EXPECT_TRUE(rig.window->Menu().On(G("mnuAverageLaptimes")));
    // No events are processed since the read, so the redraw has to happen inside LoadSettings. The
    // exact list also rules out a second draw, which would append 2 and 3 again.
    EXPECT_EQ(average.cars, QStringList({G("2"), G("3")}));
    EXPECT_EQ(rig.window->Chart().SeriesCount(), 2);

    // Hidden: nothing is drawn until the window shows again.
    rig.window->hide();
    // Visible is written as off so that the read does not bring the window back by itself; the
    // draw has to wait for the show call below.
    ini.WriteBool(G("frmGraphAnalysis"), G("Visible"), false);
    average.cars.clear();
    rig.window->LoadSettings(ini, QString());
    EXPECT_TRUE(average.cars.isEmpty());
    rig.window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(average.cars, QStringList({G("2"), G("3")}));
}

TEST(GraphWindow, PauseMarksTheCaptionOnceAndARefreshWithASenderStillRuns)
{
    GraphRig rig;
    rig.ShowWith({G("2"), G("3")});
    const int shown = rig.counting.calls;
    EXPECT_GT(shown, 0);
    EXPECT_GT(rig.holds, 0);
    rig.Click("mnuPause");
    // Read after the click on the pause item, so a draw made by the click itself does not count
    // against the paused window.
    const int paused = rig.counting.calls;
    ModelChangeSet changes;
    // Car 2 is listed, so this change would rebuild its series if the window were not paused.
    changes.markCar(FindCompetitor(rig.model, G("2"), false), CarChangeLaps);
    // Two rounds, because a caption marked on every refresh would look right after the first and
    // carry the mark twice after the second.
    for (int i = 0; i < 2; ++i) {
        rig.window->Refresh(RefreshEvent::Laps);
        rig.window->TickChanges(changes);
    }
    EXPECT_EQ(rig.window->windowTitle(), "Laptime Chart (PAUSED)");
    EXPECT_EQ(rig.counting.calls, paused);

    // The timer, a command or the main instance's crossings come with a sender.
    rig.window->RefreshChart(true);
    EXPECT_GT(rig.counting.calls, paused);
    const int before = rig.counting.calls;
    rig.Click("mnuCompareCurrentLap");
    EXPECT_TRUE(rig.window->Follows(RefreshEvent::Crossings));
    const int clicked = rig.counting.calls;
    EXPECT_GT(clicked, before);
    rig.window->Refresh(RefreshEvent::Crossings);
    rig.window->TickChanges(changes);
    // Only car 2 of the two listed cars changed, so the refresh and the tick together add one
    // call. A full redraw would add two.
    EXPECT_EQ(rig.counting.calls, clicked + 1);
    EXPECT_EQ(rig.window->windowTitle().count(G("PAUSED")), 1);
}

TEST(GraphWindow, CrossingsReachAGraphOnlyWhileItComparesTheCurrentLap)
{
    // The suffixed name makes the rig set MainInstance to false, which is what decides below
    // whether crossings get through a pause.
    GraphRig rig(AnalysisFrameServices{}, G("frmGraphAnalysis_0"));
    EXPECT_FALSE(rig.window->Follows(RefreshEvent::Crossings));
    EXPECT_TRUE(rig.window->Follows(RefreshEvent::Laps));
    rig.Click("mnuCompareCurrentLap");
    EXPECT_TRUE(rig.window->Follows(RefreshEvent::Crossings));

    // On an extra window crossings come without a sender: paused, nothing is drawn.
    rig.ShowWith({G("1")});
    rig.Click("mnuPause");
    const int calls = rig.counting.calls;
    ModelChangeSet changes;
    changes.markCar(FindCompetitor(rig.model, G("1"), false), CarChangeLaps);
    rig.window->Refresh(RefreshEvent::Crossings);
    rig.window->TickChanges(changes);
    EXPECT_EQ(rig.counting.calls, calls);
}

TEST(GraphWindow, ATickRebuildsOnlyTheSeriesOfTheListedCarsThatChanged)
{
    GraphRig rig;
    rig.ShowWith({G("2"), G("4"), G("5")});
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 3);
    // Forgets the cars of the first draw, so the list below names only those rebuilt by the ticks.
    rig.counting.cars.clear();

    ModelChangeSet unlisted;
    unlisted.markCar(FindCompetitor(rig.model, G("1"), false), CarChangeLaps);
    rig.window->TickChanges(unlisted);
    EXPECT_TRUE(rig.counting.cars.isEmpty());

    ModelChangeSet one;
    one.markCar(FindCompetitor(rig.model, G("4"), false), CarChangeLaps);
    rig.window->TickChanges(one);
    EXPECT_EQ(rig.counting.cars, QStringList{G("4")});
    // The series of cars 2 and 5 stay in place while car 4 is built anew, so the chart still holds
    // three although the builder was asked for one.
    EXPECT_EQ(rig.window->Chart().SeriesCount(), 3);

    // A replaced view rebuilds every series.
    rig.counting.cars.clear();
    ModelChangeSet replaced;
    replaced.markSession(SessionChangeViewReplaced);
    rig.window->TickChanges(replaced);
    EXPECT_EQ(rig.counting.cars, (QStringList{G("2"), G("4"), G("5")}));
}

TEST(GraphWindow, AThrowingBuilderLeavesTheChartRepaintingAndTheErrorReachesTheCaller)
{
    GraphRig rig;
    rig.ShowWith({G("1"), G("2"), G("3")});
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 3);
    // From here the builder throws at the first car it is asked for, in the middle of a redraw.
    rig.counting.fail = true;
    rig.window->State.CarList = {G("1")};
    EXPECT_THROW(rig.window->RefreshChart(true), std::runtime_error);
    // A hold on repainting must be released on the error path too; if it stayed, the chart would
    // no longer show later draws.
    EXPECT_FALSE(rig.window->Chart().RepaintHeld());
    // Only an upper bound is checked, so a failed draw may keep the old series or have removed
    // some of them, but may not add to them.
    EXPECT_LE(rig.window->Chart().SeriesCount(), 3);
    rig.counting.fail = false;
    rig.window->RefreshChart(true);
    // The next good draw must start afresh: one series for car 1, with nothing left over from the
    // three before it.
    EXPECT_EQ(rig.window->Chart().SeriesCount(), 1);
}

TEST(GraphWindow, WeatherStartsTheTimerThatOutlivesTheType)
{
    GraphRig rig;
    EXPECT_FALSE(rig.window->UpdateTimer()->isActive());
    // The window was never shown in this test, so both the timer and the chart title must follow
    // from the click alone.
    rig.window->ClickItem(G("mnuWeather"));
    EXPECT_TRUE(rig.window->UpdateTimer()->isActive());
    // QTimer counts in milliseconds, so this is a redraw every 30 seconds.
    EXPECT_EQ(rig.window->UpdateTimer()->interval(), 30000);
    EXPECT_EQ(rig.window->Chart().Title(), "Weather");
    rig.Click("mnuLapTimeAnalysis");
    EXPECT_TRUE(rig.window->UpdateTimer()->isActive());
}

TEST(GraphWindow, ASavedPassChartDrawsBarsAndAWeatherLineTakesTheirPlace)
{
    GraphRig rig;
    // The real pass chart builder is used in place of the counting one, because the test needs
    // bars in the plot and CountingBuilder only supplies points for a plain series.
    rig.builders.Register(ChartType::PassesPerLap, PassesPerLapChartBuilder());
    // Replaces the source of the weather lines with a fixed one of two points, so no database is
    // needed.
    rig.window->Charts().weatherOverlays = [](const ChartBuildInput&, std::vector<ChartSeries>& out) {
        ChartSeries& line = out.emplace_back();
        line.Title = G("Ambient Temp");
        line.Points = {{0.5, 20, QString(), -1}, {0.6, 21, QString(), -1}};
    };
    rig.ShowWith({G("2"), G("3")});
    IniFile ini(rig.folder.Path(G("passes.ini")));
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuLapTimeAnalysis"), false);
    ini.WriteBool(G("frmGraphAnalysis"), G("mnuPassesPerLap"), true);
    ini.WriteBool(G("frmGraphAnalysis"), G("Visible"), true);
    rig.window->LoadSettings(ini, QString());
    EXPECT_TRUE(rig.window->Menu().On(G("mnuPassesPerLap")));
    EXPECT_FALSE(rig.window->MenuItem(G("mnuPassesPerLap"))->isVisible());
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 2);
    const auto* bars = qobject_cast<QCPBars*>(rig.window->Chart().Series(0));
    ASSERT_NE(bars, nullptr);
    // Four values, matching the four laps of the rig's race.
    EXPECT_EQ(bars->data()->size(), 4);
    EXPECT_EQ(rig.window->Chart().Title(), "Passes Per Lap");

    // "Weather" draws its line where a bar stood.
    rig.window->ClickItem(G("mnuWeather"));
    // The count drops from two to one, and what remains must be a line. A bar object cannot become
    // a line, so the old series have to be removed and not filled with new points.
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 1);
    EXPECT_TRUE(rig.window->Chart().IsLineSeries(0));
    EXPECT_EQ(rig.window->Chart().SeriesTitle(0), "Ambient Temp");
    EXPECT_EQ(rig.window->Chart().Title(), "Weather");
}

TEST(GraphWindow, TheWeatherChartDrawsTheWeatherDatabasesRowsOnTheirAxes)
{
    QTemporaryDir dir;
    SessionDatabase db; // outlives the window
    GraphRig rig;
    ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), G("weather.abs")));
    rig.model.Database = &db;
    // Both rows hold a pressure as well. Its menu item is not clicked below, so it must not add a
    // third series.
    db.Weather.exec("INSERT INTO " + QuoteSqlName(db.WeatherTable->tableName()).toUtf8() +
                    " (TOD, AmbientTemp, Pressure, Humidity) VALUES (45438.5, 20, 29.9, 0.45), (45438.6, 21, 30, 0.5)");
    rig.window->show();
    QCoreApplication::processEvents();
    for (const char* item : {"mnuAmbientTemp", "mnuHumidity", "mnuWeather"})
        rig.window->ClickItem(G(item));
    QCustomPlot* plot = rig.window->Chart().Plot();
    ASSERT_EQ(rig.window->Chart().SeriesCount(), 2);
    EXPECT_TRUE(rig.window->Chart().IsLineSeries(0));
    // The first series, the temperature, belongs to the left axis and the second to the right one.
    // QCustomPlot hides its right axis by default, so its visibility is checked too.
    EXPECT_EQ(rig.window->Chart().Series(0)->valueAxis(), plot->yAxis);
    EXPECT_EQ(rig.window->Chart().Series(1)->valueAxis(), plot->yAxis2);
    EXPECT_TRUE(plot->yAxis2->visible());
    EXPECT_EQ(plot->yAxis->label(), "(Ambient Temperature)");
    EXPECT_EQ(plot->yAxis2->label(), "(Humidity %)");
    const auto* humidity = qobject_cast<QCPGraph*>(rig.window->Chart().Series(1));
    ASSERT_NE(humidity, nullptr);
    ASSERT_EQ(humidity->data()->size(), 2);
    // The humidity is stored as a fraction and drawn in percent: 0.45 in the row becomes 45 on the
    // axis. The time is passed on unchanged as the key.
    EXPECT_DOUBLE_EQ(humidity->data()->at(0)->value, 45);
    EXPECT_DOUBLE_EQ(humidity->data()->at(0)->key, 45438.5);
}

TEST(GraphWindow, ClearAllCarsClearsTheGridsCheckMarks)
{
    GraphRig rig;
    for (TCompetitorInfo& car : rig.model.CompetitorList)
        car.Selected = true;
    PointViews(rig.model);
    rig.window->show();
    QCoreApplication::processEvents();
    // With no custom list set, showing the window has listed every selected car, so the click
    // below has a full list to clear.
    EXPECT_EQ(rig.window->State.CarList.size(), rig.model.CompetitorList.size());
    rig.Click("mnuClearAllCars");
    // The flags are read from the race itself, because emptying the window's own list would leave
    // the cars selected for everything else that uses them.
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        EXPECT_FALSE(car.Selected) << car.Number.toStdString();
    EXPECT_EQ(rig.window->Chart().SeriesCount(), 0);
    EXPECT_EQ(rig.window->Chart().Title(), "Lap Time Analysis - no cars selected.");
}

TEST(GraphWindow, SettingsKeepTheirOrderAndTheTemplateHasOneName)
{
    GraphRig rig;
    TfrmGraphAnalysis& window = *rig.window;
    rig.ShowWith({G("1")});
    window.move(40, 50);
    rig.Click("mnuYellowLaps");
    window.State.GraphLineWidth = 2;
    window.State.MaxLapsToGraph = 9;
    const QString file = rig.folder.Path(G("graph.ini"));
    {
        IniFile ini(file);
        window.SaveSettings(ini, QString(), nullptr);
        ini.UpdateFile();
    }
    const QString text = QString::fromUtf8(rig.folder.Read(G("graph.ini")));
    // Listed in the order in which they must stand in the file. The left edge is matched without a
    // value, so the test does not depend on where the window system really puts the window.
    const QStringList keys{G("Docked=0"),         G("Left="),           G("GraphLineWidth=2"),
                           G("MaxLapsToGraph=9"), G("mnuYellowLaps=1"), G("Visible=1")};
    qsizetype at = 0;
    for (const QString& key : keys) {
        // Each search begins at the place of the previous key. A key that stands earlier in the
        // file gives -1, which is below that place and fails for this key alone, since the place
        // itself never moves back.
        const qsizetype found = text.indexOf(key, at);
        EXPECT_GE(found, at) << key.toStdString();
        at = std::max(at, found);
    }
    EXPECT_TRUE(text.contains(G("[Telemetry]")));
    EXPECT_TRUE(text.contains(G("[BaseLap]\r\nColor=8421504")) || text.contains(G("[BaseLap]\nColor=8421504")));
    // One template file, of our own name and format.
    EXPECT_EQ(QDir(rig.folder.Folder()).entryList({G("*.tee")}, QDir::Files, QDir::Name),
              QStringList{ChartTemplateFileName()});
    EXPECT_TRUE(ReadChartTemplate(rig.folder.Read(ChartTemplateFileName())).has_value());

    // Read back into a new window.
    GraphRig other;
    // A second window starts from its own defaults, so the values checked below come from the file
    // and not from the window that wrote them.
    other.window->LoadSettings(IniFile(file), G("frmGraphAnalysis"));
    EXPECT_TRUE(other.window->Menu().On(G("mnuYellowLaps")));
    EXPECT_TRUE(other.window->MenuItem(G("mnuYellowLaps"))->isChecked());
    EXPECT_EQ(other.window->State.GraphLineWidth, 2);
    EXPECT_EQ(other.window->State.MaxLapsToGraph, 9);
    EXPECT_TRUE(other.window->isVisible());
    // Shown, it lists its cars again: the custom list was not saved, so it synchronizes.
    EXPECT_TRUE(other.window->Menu().On(G("mnuSynchronizeCarList")));
}

TEST(GraphWindow, ATemplateThatDoesNotParseIsIgnored)
{
    // The first text is complete and reads. The others fail through a point before any series, a
    // series line starting with 9, a point whose first value is not a number, bytes of another
    // format, and no content at all.
    const struct
    {
        const char* bytes;
        bool read;
    } cases[] = {
        {"CorvaloChart 1\nTitle=T\nSubTitle=\nLeftTitle=\nBottomTitle=\nSeries=0;-1;1;3;0;A\nPoint=1;2;-1;\n", true},
        {"CorvaloChart 1\nTitle=T\nSubTitle=\nLeftTitle=\nBottomTitle=\nPoint=1;2;-1;\n", false},
        {"CorvaloChart 1\nTitle=T\nSubTitle=\nLeftTitle=\nBottomTitle=\nSeries=9;-1;1;3;0;A\n", false},
        {"CorvaloChart 1\nTitle=T\nSubTitle=\nLeftTitle=\nBottomTitle=\nSeries=0;-1;1;3;0;A\nPoint=x;2;-1;\n", false},
        {"TPF0\x01\x02binary", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // QByteArray takes the text up to its first zero byte, so a case with a zero inside would
        // be cut short here.
        EXPECT_EQ(ReadChartTemplate(QByteArray(c.bytes)).has_value(), c.read) << c.bytes;
        // A new rig for each case, so a series read from an earlier template cannot be counted
        // again.
        GraphRig reader;
        ASSERT_TRUE(reader.folder.Write(ChartTemplateFileName(), QByteArray(c.bytes)));
        // The settings file named here was never written, so a series in the chart can only come
        // from the template file beside it.
        reader.window->LoadSettings(IniFile(reader.folder.Path(G("none.ini"))), QString());
        EXPECT_EQ(reader.window->Chart().SeriesCount(), c.read ? 1 : 0) << c.bytes;
    }
}

// --- In the program ------------------------------------------------------------------------------------

namespace {

struct GraphKit : ProgramKit
{
    // A constructor cannot use ASSERT_TRUE, so the result of Start is kept in started and each
    // test checks it first. Window management is installed before the graph windows, and its
    // address is kept for the docking test.
    GraphKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallGraphWindows(m);
        });
    }
    // The factories belong to the class WindowSet and not to one kit, so without this they would
    // stay registered for the next test in the same process.
    ~GraphKit() { WindowSet::ClearFactories(); }
    // Counts the extra graph windows from 0. Gives null for a slot past the end or a window of
    // another class; a negative slot is not caught.
    TfrmGraphAnalysis* Slot(qsizetype slot) const
    {
        const QList<AnalysisWindow*>& group = registry.Group(WindowGroup::GraphWindows);
        return slot < group.size() ? dynamic_cast<TfrmGraphAnalysis*>(group.at(slot)) : nullptr;
    }
    bool started = false;
    WindowManagement* management = nullptr;
};

} // namespace

TEST(GraphWindows, AddGraphReusesTheFirstHiddenSlotWithItsListThenAppends)
{
    GraphKit kit;
    ASSERT_TRUE(kit.started);
    EXPECT_TRUE(dynamic_cast<TfrmGraphAnalysis*>(kit.windows->Find(G("frmGraphAnalysis"))));
    for (int i = 0; i < 3; ++i)
        kit.main->Item(G("mnuAddGraph"))->trigger();
    // Three clicks give a group of three, so the main graph window found above is not one of the
    // slots.
    ASSERT_EQ(kit.registry.Group(WindowGroup::GraphWindows).size(), 3);
    TfrmGraphAnalysis* second = kit.Slot(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->objectName(), "frmGraphAnalysis_1");
    second->State.CarList = {G("7"), G("8")};
    second->ClickItem(G("mnuCustomCarList"));
    second->hide();
    // The test writes the settings file of slot 1 itself. The width of 4 read back later shows
    // that reusing the slot loads this file.
    IniFile own(kit.DataFolderPath() + G("Graph_1.ini"));
    own.WriteInteger(G("frmGraphAnalysis_1"), G("GraphLineWidth"), 4);
    own.UpdateFile();
    // A file that cannot be opened gives an empty array, the same as an empty file.
    const auto slotFile = [&] {
        QFile file(kit.DataFolderPath() + G("Graph_1.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray written = slotFile();

    kit.main->Item(G("mnuAddGraph"))->trigger();
    // Slot 1 was the only hidden window, so the click brings it back and the group stays at three.
    EXPECT_EQ(kit.registry.Group(WindowGroup::GraphWindows).size(), 3);
    EXPECT_EQ(kit.Slot(1), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->State.GraphLineWidth, 4);
    EXPECT_EQ(second->State.CarList, (QStringList{G("7"), G("8")}));
    EXPECT_EQ(second->property("tag").toLongLong(), 1);

    // No slot is hidden any more, so this click has to append a window, named after its index 3.
    kit.main->Item(G("mnuAddGraph"))->trigger();
    ASSERT_EQ(kit.registry.Group(WindowGroup::GraphWindows).size(), 4);
    EXPECT_EQ(kit.Slot(3)->objectName(), "frmGraphAnalysis_3");
    EXPECT_TRUE(kit.Slot(3)->isVisible());
    // No slot file was written.
    EXPECT_FALSE(QFile::exists(kit.DataFolderPath() + G("Graph_3.ini")));
    EXPECT_EQ(slotFile(), written);
}

TEST(GraphWindows, ANewSessionClearsTheCarsOfEveryExtraGraphWindow)
{
    GraphKit kit;
    ASSERT_TRUE(kit.started);
    for (int i = 0; i < 2; ++i)
        kit.main->Item(G("mnuAddGraph"))->trigger();
    for (qsizetype slot = 0; slot < 2; ++slot) {
        ASSERT_TRUE(kit.Slot(slot));
        kit.Slot(slot)->State.CarList = {G("7"), G("8")};
        kit.Slot(slot)->ClickItem(G("mnuCustomCarList"));
    }
    // One window stays visible and one is hidden, so the reset is checked for both states.
    kit.Slot(1)->hide();
    kit.main->Loop().ClearData(false);
    for (qsizetype slot = 0; slot < 2; ++slot)
        EXPECT_TRUE(kit.Slot(slot)->State.CarList.isEmpty()) << slot;
}

TEST(GraphWindows, APageControlSiteDocksIntoTheHostOnlyWhenItExists)
{
    GraphKit kit;
    ASSERT_TRUE(kit.started);
    auto* graph = dynamic_cast<TfrmGraphAnalysis*>(kit.windows->Find(G("frmGraphAnalysis")));
    ASSERT_TRUE(graph);
    // The same object is written and then read, without UpdateFile, so the values need not reach
    // the disk.
    IniFile ini(kit.DataFolderPath() + G("dock.ini"), IniFile::Mode::Buffered);
    ini.WriteBool(G("frmGraphAnalysis"), G("Docked"), true);
    ini.WriteString(G("frmGraphAnalysis"), G("DockSite"), DockSiteName::Host);
    graph->LoadSettings(ini, QString());
    EXPECT_EQ(kit.management->Docks().SiteOf(graph), DockSiteName::Host);

    // A window of a dock manager without the host stays floating.
    DockManager bare;
    AnalysisFrameServices services;
    services.Docks = &bare;
    GraphRig rig(services);
    rig.window->LoadSettings(ini, G("frmGraphAnalysis"));
    // Qt calls a widget a window when it stands on its own and not inside a parent, so this checks
    // the floating state independently of Docked.
    EXPECT_TRUE(rig.window->isWindow());
    EXPECT_FALSE(rig.window->Docked());
}

TEST(GraphWindows, CtrlCInADockedGraphCopiesWhatHasTheFocus)
{
    // The whole program, so that every other holder of Ctrl+C is there too.
    ProgramKit kit;
    ASSERT_TRUE(kit.Start([&](TfrmMain& m) { InstallProgramSteps(m, *kit.windows); }));
    // Clears the shared factories however the test ends, even when an ASSERT returns early.
    // GraphKit does this in its destructor, but the plain ProgramKit used here is not a GraphKit.
    const struct Factories
    {
        ~Factories() { WindowSet::ClearFactories(); }
    } factories;
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_TRUE(management);
    ModelBuildParams params;
    params.cars = 4;
    params.laps = 3;
    BuildRaceModel(kit.model, params);
    kit.main->resize(1000, 700);
    kit.main->show();
    // The race was built after the program had started, so the displays are told to catch up
    // before the grid and the chart are compared.
    kit.main->triggerUpdateDisplays();
    auto* graph = dynamic_cast<TfrmGraphAnalysis*>(kit.windows->Find(G("frmGraphAnalysis")));
    ASSERT_TRUE(graph);
    kit.main->Item(G("mnuDisableDocking"))->setChecked(false);
    kit.main->Docks().SetLocked(false);
    // Under the results grid, so that both hold their keys in the one main window at once.
    ASSERT_TRUE(management->Docks().Dock(graph, DockSiteName::LiveTabs));
    ASSERT_TRUE(graph->Docked());
    graph->show();
    kit.main->activateWindow();
    // A widget gets the keyboard focus only in the active window, and activateWindow merely asks
    // the window system for that.
    QApplication::setActiveWindow(kit.main.get());
    QCustomPlot* chart = graph->Chart().Plot();
    QTableView& grid = FindResultsGrid(*kit.main)->View();
    ASSERT_TRUE(chart->isVisible() && grid.isVisible());
    // The expected text and image are taken once, before the clipboard is touched, and both cases
    // are compared with them.
    const QString chartText = graph->Chart().ClipboardText();
    ASSERT_FALSE(chartText.isEmpty());
    const QImage chartImage = graph->Chart().Image();
    const struct
    {
        QWidget* focus;
        bool chartCopied;
    } cases[] = {{chart, true}, {&grid, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        c.focus->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        // A known text goes in first, so a key press that copies nothing can be told from one that
        // copies.
        QGuiApplication::clipboard()->setText(G("before"));
        // When two enabled shortcuts with the same keys match in one window, Qt treats the press
        // as ambiguous and triggers neither. The chart and the grid must therefore each answer
        // only while they have the focus.
        QTest::keyClick(c.focus, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_NE(copied, G("before"));
        EXPECT_EQ(copied == chartText, c.chartCopied) << copied.toStdString();
        // Setting a text also removes the image copied before, so a null image below means that
        // this key press copied none.
        QGuiApplication::clipboard()->setText(G("before"));
        QTest::keyClick(c.focus, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QImage image = QGuiApplication::clipboard()->image();
        EXPECT_FALSE(image.isNull());
        // The grid copies an image too, so the check is whether it is the chart's image and not
        // merely whether there is one.
        EXPECT_EQ(image == chartImage, c.chartCopied);
    }
}
