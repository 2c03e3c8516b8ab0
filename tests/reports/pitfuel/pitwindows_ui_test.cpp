#include "app/alertwindow.h"
#include "app/dockhost.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/pitfuel/pitchartimage.h"
#include "reports/pitfuel/pitwindows.h"
#include "reports/pitfuel/pitwindowsmodel.h"
#include "shared/inifile.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <future>
#include <gtest/gtest.h>

#include "support/workerhold.h"

#include <set>

namespace {

std::string PitRaceFeed()
{
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.25;
    settings.baseLapMs = 40000;
    settings.pitEveryMinutes = 4;
    return GenerateRaceFeedText(settings);
}

struct PitKit : ProgramKit
{
    PitKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallPitWindows(m);
        });
    }
    ~PitKit() { WindowSet::ClearFactories(); }
    TfrmPitWindows* Window() const
    {
        return dynamic_cast<TfrmPitWindows*>(windows->Find(QStringLiteral("frmPitWindows")));
    }
    // Car "7" leads a session on a track of 2.5 miles; its index.
    int LeadingCarSeven()
    {
        model.CurrentSession.TrackLength = 2.5;
        const int index = FindCompetitor(model, QStringLiteral("7"), true);
        model.CompetitorList[index].Position = 1;
        SetOrderingEntry(model.MainOrder, 1, index);
        PointViews(model);
        return index;
    }
    bool started = false;
};

// The start-up window is the real one; it follows a generated race under the model checker,
// listing every car with its stops and drawing the chart.
TEST(PitWindows, FollowsAGeneratedRaceWithEveryCarAndItsStops)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pit Windows"));
    window->show();
    QAbstractItemModelTester tester(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.FeedInChunks(PitRaceFeed(), 80, [&] {
        // The generated feed names no track length; the pit windows show nothing without one.
        if (kit.model.CurrentSession.TrackLength == 0)
            kit.model.CurrentSession.TrackLength = 2.5;
        PointViews(kit.model);
        window->UpdatePitStops();
    });
    // A drain decodes for a time slice: what a loaded machine left in the buffer is decoded now,
    // and the window shows the whole race.
    for (int n = 0; n < 10000 && kit.main->Input().Size() > 0; ++n)
        kit.main->Loop().ProcessFeedInput();
    kit.main->triggerUpdateDisplays();
    PointViews(kit.model);
    window->UpdatePitStops();
    const PitWindowGrid& grid = window->Model().Grid();
    std::set<QString> listed;
    for (int row = 1; row <= grid.RowCount(); ++row)
        if (!grid.NumberOf(row).isEmpty())
            listed.insert(grid.NumberOf(row));
    // Every car of the running order that stands in its own place has a row.
    std::set<QString> field;
    const TArrayOfScoreboard& order = kit.model.ViewOrder();
    for (qsizetype place = 1; place < order.size(); ++place) {
        const int32_t index = order.at(place).CompetitorIndex;
        if (index >= 0 && index < kit.model.ViewCompetitors().size() &&
            kit.model.ViewCompetitors().at(index).Position == place)
            field.insert(kit.model.ViewCompetitors().at(index).Number);
    }
    bool stops = false;
    for (const TCompetitorInfo& car : kit.model.CompetitorList)
        stops = stops || !car.PitLaneTimes.isEmpty();
    EXPECT_FALSE(field.empty());
    EXPECT_EQ(listed, field);
    ASSERT_TRUE(stops);
    EXPECT_GT(grid.ColumnCount(), 8);
    EXPECT_EQ(window->Model().headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Stop N"));
    EXPECT_FALSE(window->LastRefresh().Bars.isEmpty());
    // The chart holds more than its background colour.
    const QImage& chart = window->Chart();
    ASSERT_FALSE(chart.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < chart.height(); y += 3)
        for (int x = 0; x < chart.width(); x += 3)
            colours.insert(chart.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    // A menu command that changes which cars show cuts the grid back to one row.
    window->ToggleMenuItem(QStringLiteral("mnuShowAllPitWindows"));
    EXPECT_EQ(window->Model().rowCount(), 1);
}

TEST(PitWindows, RefreshesOnlyWhenSeenAndLeavesTheMainCallToItsOwnTimer)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    kit.LeadingCarSeven();

    window->hide();
    window->UpdateDisplay();
    EXPECT_TRUE(window->Model().Grid().NumberOf(1).isEmpty()) << "floating and hidden: no refresh";
    window->Timer().stop();
    window->Timer().setInterval(0);
    window->RefreshPitStops();
    EXPECT_TRUE(window->Model().Grid().NumberOf(1).isEmpty()) << "hidden: the main window's call does nothing";

    window->show(); // showing rebuilds: the grid is emptied again for what follows
    window->Model().Reset();
    window->Timer().setInterval(500);
    window->Timer().start();
    window->RefreshPitStops();
    EXPECT_TRUE(window->Model().Grid().NumberOf(1).isEmpty()) << "the window's own timer runs";
    window->UpdateDisplay();
    EXPECT_EQ(window->Model().Grid().NumberOf(1), QStringLiteral("7"));
}

TEST(PitWindows, PositionMarkerPastTheScheduledLapsRaisesThemWhileTheRaceRuns)
{
    struct Case
    {
        const char* name;
        const char* runType;
        const char* trackStatus;
        int32_t markerLap;
        int32_t totalLaps; // afterwards
    };
    const Case cases[] = {
        {"race, green", "R", "GREEN", 53, 53},          {"race, yellow", "R", "YELLOW", 53, 53},
        {"race, finished", "R", "FINISH", 53, 50},      {"practice", "P", "GREEN", 53, 50},
        {"on the scheduled lap", "R", "GREEN", 50, 50}, {"beyond any race", "R", "GREEN", 6000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PitKit kit;
        ASSERT_TRUE(kit.started);
        TfrmPitWindows* window = kit.Window();
        ASSERT_NE(window, nullptr);
        TSessionInfo& session = kit.model.CurrentSession;
        session.TrackLength = 2.5;
        session.RunType = QString::fromLatin1(c.runType);
        session.TrackStatus = QString::fromLatin1(c.trackStatus);
        session.TotalLaps = 50;
        const int index = FindCompetitor(kit.model, QStringLiteral("7"), true);
        TCompetitorInfo& car = kit.model.CompetitorList[index];
        car.Position = 1;
        car.Status = QStringLiteral("Active");
        car.Laps = c.markerLap - 1;
        car.CurrentLapIndex = c.markerLap;
        SetOrderingEntry(kit.model.MainOrder, 1, index);
        PointViews(kit.model);
        window->show();
        window->UpdateDisplay();
        ASSERT_EQ(window->Model().Grid().NumberOf(1), QStringLiteral("7"));
        EXPECT_EQ(kit.model.ViewSession.TotalLaps, c.totalLaps);
        // The session keeps them past the next display tick.
        PointViews(kit.model);
        EXPECT_EQ(kit.model.ViewSession.TotalLaps, c.totalLaps);
    }
}

TEST(PitWindows, ChartResizedWhileTheDecodingWorkerWritesWaitsForTheNextRefresh)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    kit.LeadingCarSeven();
    window->show();
    window->UpdateDisplay();
    const QSize before = window->Chart().size();
    ASSERT_FALSE(before.isEmpty());
    {
        // The chart is resized while the worker holds the model: it is not drawn from it meanwhile.
        // The worker keeps the model until the test has looked, however slow the machine.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        WorkerHold worker(kit.main->Input().InputLock, std::chrono::milliseconds(0), [released] { released.wait(); });
        window->resize(window->width() + 120, window->height() + 40);
        QApplication::processEvents();
        EXPECT_EQ(window->Chart().size(), before);
        release.set_value();
    }
    window->UpdateDisplay();
    EXPECT_NE(window->Chart().size(), before);
}

TEST(PitWindows, ClassItemsFollowTheClassesAndMyClass)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    TClassLeader gt;
    gt.ClassName = QStringLiteral("GT");
    kit.model.ClassTable = {gt};
    window->PrepareClassItems();
    EXPECT_FALSE(window->ClassMenu()->menuAction()->isVisible()) << "one class: no Classes menu";

    TClassLeader proto;
    proto.ClassName = QStringLiteral("Proto");
    kit.model.ClassTable = {gt, proto};
    window->PrepareClassItems();
    EXPECT_TRUE(window->ClassMenu()->menuAction()->isVisible());
    kit.model.ReferenceCompetitor.ClassName.clear();
    window->ToggleMenuItem(QStringLiteral("mnuPitStopsMyClass"));
    int checked = 0;
    for (QAction* item : window->ClassMenu()->actions())
        checked += item->isCheckable() && item->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 0) << "My Class without a team-car class";
    window->ToggleMenuItem(QStringLiteral("mnuPitStopsAllClasses"));
    checked = 0;
    for (QAction* item : window->ClassMenu()->actions())
        checked += item->isCheckable() && item->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 2);
}

// The chart on its own: bars placed by lap, a fuel window of one lap as a labelled box, a stint
// before the first lap shown left out, and nothing on an image of 4 pixels or less.
TEST(PitChart, DrawsBarsWithinTheLapRangeOnly)
{
    RaceModel model;
    model.CurrentSession.RunType = QStringLiteral("R");
    model.setViewSource(ViewSource::Live);
    PointViews(model);
    PitChartLook look;
    look.Font = QFont(QStringLiteral("Sans"), 8);
    PitChartInput input;
    input.Model = &model;
    input.Range = PitChartRange{20, 40};
    input.Rows = 2;
    input.RowHeight = 14;
    input.band = [](int row) { return PitRowBand{20 + (row - 1) * 16, 16}; };
    // Pixels of the band rows y0 .. y1 - 1 that the bars changed against the bare background.
    auto drawn = [&](QSize size, const QList<PitWindowBar>& bars, int x0, int x1, int y0, int y1) {
        QImage bare(size, QImage::Format_RGB32);
        input.Bars.clear();
        PaintPitChart(bare, input, look);
        QImage image(size, QImage::Format_RGB32);
        input.Bars = bars;
        PaintPitChart(image, input, look);
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, size.width()); ++x)
                count += image.pixel(x, y) != bare.pixel(x, y) ? 1 : 0;
        return count;
    };

    const QSize size(205, 60);
    const int x = PitChartX(input.Range, size.width(), 30);
    EXPECT_EQ(x, 97); // (205 - 20) / 20 laps = 9.25 pixels a lap
    const QString car = QStringLiteral("7");
    EXPECT_GT(drawn(size, {PitWindowBar{1, car, 30, 30, -1, true, 0, QString()}}, x + 8, x + 15, 20, 36), 0)
        << "a one-lap window is as wide as its label";
    EXPECT_EQ(drawn(size, {PitWindowBar{2, car, 10, -1, -1, true, 15, QStringLiteral("P")}}, 0, 205, 36, 52), 0)
        << "a stint that starts before the first lap shown";
    EXPECT_GT(drawn(size, {PitWindowBar{2, car, 25, -1, -1, true, 10, QStringLiteral("P")}}, 0, 205, 36, 52), 0)
        << "the same stint within the range";
    EXPECT_EQ(drawn(QSize(4, 60), {PitWindowBar{1, car, 1, 2, -1, true, 0, QString()}}, 0, 4, 20, 36), 0)
        << "no bars on an image 4 pixels wide";
}

// Settings that say docked into "pgPageControl" put the window into the dock host.
// Settings that say nothing of its docking put it on the live-sections tabs; "Docked" false keeps
// it floating.
TEST(PitWindows, AtTheFirstStartItSitsOnTheLiveSectionsTabs)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);
    IniFile floating{QString()};
    floating.WriteBool(QStringLiteral("frmPitWindows"), QStringLiteral("Docked"), false);
    window->LoadSettings(floating, QString());
    DockPitWindowsAtFirstStart(*window, floating, &management->Docks());
    EXPECT_TRUE(window->isWindow());
    const IniFile none{QString()};
    DockPitWindowsAtFirstStart(*window, none, &management->Docks());
    EXPECT_FALSE(window->isWindow());
    EXPECT_TRUE(kit.main->pgMain->isAncestorOf(window));
}

TEST(PitWindows, SettingsDockedIntoThePageControlPutItIntoTheDockHost)
{
    PitKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitWindows* window = kit.Window();
    ASSERT_NE(window, nullptr);
    IniFile ini(kit.SettingsFile());
    ini.WriteBool(QStringLiteral("frmPitWindows"), QStringLiteral("Docked"), true);
    ini.WriteString(QStringLiteral("frmPitWindows"), QStringLiteral("DockSite"), QStringLiteral("pgPageControl"));
    window->LoadSettings(ini, QString());
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);
    TfrmDockHost* host = management->DockHost();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(window->isWindow());
    EXPECT_TRUE(host->pgPageControl->isAncestorOf(window));
}

} // namespace
