#include "trackmap/trackmapwindow.h"

#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowmanagement.h"
#include "feed/replay/replayloop.h"
#include "model/racemodel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

void FillCircle(TrackPointList& points, int count, double radius)
{
    points.clear();
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        points.push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
    }
}

QByteArray MapFileText(int count, double radius)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        text += QByteArray::number(i) + ',' + QByteArray::number(i) + ',' +
                QByteArray::number(-radius * std::cos(a), 'f', 2) + ',' +
                QByteArray::number(radius * std::sin(a), 'f', 2) + '\n';
    }
    return text;
}

// A map window of its own over a 1000-point circle, with a clock the test moves.
struct MapWindowFixture
{
    RaceModel model;
    std::mutex lock;
    double now = 46000.5;
    std::unique_ptr<TfrmCarTracker> map;

    explicit MapWindowFixture(MapWindowKind kind, const QString& name = QStringLiteral("Map_0"))
    {
        FillCircle(model.TrackMap.TrackPoints, 1000, 160);
        FillCircle(model.TrackMap.PitPoints, 1000, 130);
        PointViews(model);
        TrackMapWindowServices services;
        services.Model = &model;
        services.Lock = &lock;
        services.Clock = [this] { return now; };
        map = std::make_unique<TfrmCarTracker>(name, kind, AnalysisFrameServices{}, services, nullptr);
        map->resize(500, 400);
    }

    void Advance(double ms) { now += ms / kMsPerDay; }
    // One display tick; true when it drew the map.
    bool TickDraws()
    {
        map->Layer.StaticMap = QImage();
        map->DisplayTimerTimer();
        return !map->Layer.StaticMap.isNull();
    }
};

struct FactoryReset
{
    ~FactoryReset() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(TrackMapWindow, TickDrawsOnlyAWindowThatCanBeSeenAndNeverAnAnalysisMap)
{
    struct Case
    {
        MapWindowKind kind;
        bool shown;
        bool draws;
    };
    for (const Case& c : {Case{MapWindowKind::Extra, false, false}, Case{MapWindowKind::Extra, true, true},
                          Case{MapWindowKind::Analysis, true, false}}) {
        MapWindowFixture f(c.kind,
                           c.kind == MapWindowKind::Analysis ? QStringLiteral("BestLap") : QStringLiteral("Map_0"));
        if (c.shown) {
            f.map->show();
            QApplication::processEvents();
        }
        f.map->FormResize();
        f.Advance(1000);
        EXPECT_EQ(f.TickDraws(), c.draws) << int(c.kind) << ' ' << c.shown;
    }
}

TEST(TrackMapWindow, RefreshWithin250MsOfAResizeDrawsNothingAndTheNextOneDraws)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    ASSERT_GT(f.map->Transform.MapScale, 0);
    ASSERT_EQ(f.map->TrackScreenPoints.size(), 1000);
    f.Advance(100);
    EXPECT_FALSE(f.TickDraws());
    f.Advance(200);
    EXPECT_TRUE(f.TickDraws());
    // A refresh during a map reload does nothing.
    f.map->Refreshing = true;
    EXPECT_FALSE(f.TickDraws());
}

TEST(TrackMapWindow, TickPeriodFollowsTheReplaySpeed)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.map->RefreshInterval = 150;
    for (const auto& [speed, period] : {std::pair{60.0, 6000}, std::pair{1.0, 150}, std::pair{50.0, 5000}}) {
        f.map->SetReplaySpeed(speed);
        f.map->DisplayTimerTimer();
        EXPECT_TRUE(f.map->DisplayTimer->isActive());
        EXPECT_EQ(f.map->DisplayTimer->interval(), period) << speed;
    }
    // Held during a fast replay: no tick re-arms it until it is released.
    f.map->HoldDisplayTimer(true);
    f.map->DisplayTimerTimer();
    EXPECT_FALSE(f.map->DisplayTimer->isActive());
    f.map->HoldDisplayTimer(false);
    EXPECT_TRUE(f.map->DisplayTimer->isActive());
}

TEST(TrackMapWindow, MainMapHidesTheItemsAnExtraWindowShows)
{
    MapWindowFixture main(MapWindowKind::Main, QStringLiteral("frmCarTracker"));
    MapWindowFixture extra(MapWindowKind::Extra);
    for (const char* name : {"mnuGPS", "mnuBlueFlagEligible", "mnuPassAround", "mnuTrackDataPoints"}) {
        EXPECT_FALSE(main.map->MenuItem(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_TRUE(extra.map->MenuItem(QString::fromLatin1(name))->isVisible()) << name;
    }
    EXPECT_FALSE(main.map->MenuItem(QStringLiteral("mnuPassAround"))->isEnabled());
    EXPECT_FALSE(main.map->Checked(QStringLiteral("mnuShowOverTake")));
    EXPECT_TRUE(extra.map->Checked(QStringLiteral("mnuShowOverTake")));
    EXPECT_TRUE(main.map->Checked(QStringLiteral("mnuAutoresize")));
    // The display types exclude each other.
    main.map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestLap"))->trigger();
    EXPECT_FALSE(main.map->Checked(QStringLiteral("mnuDisplayTypeDefault")));
    EXPECT_TRUE(main.map->Follows(RefreshEvent::BestLap));
    EXPECT_FALSE(main.map->Follows(RefreshEvent::BestSections));
}

TEST(TrackMapWindow, SectionLabelsOnlyOutsideTheMainMap)
{
    for (const MapWindowKind kind : {MapWindowKind::Main, MapWindowKind::Extra}) {
        MapWindowFixture f(kind,
                           kind == MapWindowKind::Main ? QStringLiteral("frmCarTracker") : QStringLiteral("Map_0"));
        TSectionData section;
        section.Name = QStringLiteral("S1");
        section.EndDistance = 500;
        section.Length = 500 / 1609.344;
        f.model.TrackModel.Sections.push_back(section);
        f.model.TrackModel.TrackLength = 1000 / 1609.344;
        f.map->show();
        QApplication::processEvents();
        f.map->FormResize();
        EXPECT_EQ(f.map->SectionLabels.size(), kind == MapWindowKind::Main ? 0 : 1);
    }
}

TEST(TrackMapProgram, StartUpLoadsTheMapOfTheSettingsIntoTheMainMap)
{
    FactoryReset reset;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    QFile file(kit.DataFolderPath() + QStringLiteral("Oval.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MapFileText(1000, 160));
    file.close();
    kit.WriteSettings(QStringLiteral("TrackMap"), QStringLiteral("Path"), kit.DataFolderPath());
    kit.WriteSettings(QStringLiteral("TrackMap"), QStringLiteral("filename"), QStringLiteral("Oval.csv"));
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));

    TfrmCarTracker* map = PrimaryTrackMap(*kit.main);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(kit.model.TrackMap.TrackPoints.size(), 1000) << kit.dialogs.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kit.model.MapFileName.endsWith(QStringLiteral("Oval.csv")));
    // The main map draws into the main window's panel while its own window is hidden.
    EXPECT_TRUE(map->InPanel());
    EXPECT_EQ(map->imgTrack(), kit.main->imgTrackmap);

    // UnDock: its own window; Dock again: back into the panel.
    map->DockMap();
    QApplication::processEvents();
    EXPECT_EQ(map->imgTrack(), map->imgWTrack);
    EXPECT_EQ(map->MenuItem(QStringLiteral("mnuDockMap"))->text(), QStringLiteral("Dock"));
    map->DockMap();
    QApplication::processEvents();
    EXPECT_TRUE(map->InPanel());
    EXPECT_EQ(map->MenuItem(QStringLiteral("mnuDockMap"))->text(), QStringLiteral("Undock"));

    // The replay's speed reaches the map's tick.
    auto* replay = kit.main->findChild<ReplayLoop*>();
    ASSERT_NE(replay, nullptr);
    emit replay->mapReplaySpeedChanged(60);
    EXPECT_EQ(map->ReplaySpeed, 60);
    emit replay->mapReplaySpeedChanged(1.0);
    EXPECT_EQ(map->ReplaySpeed, 1.0);
}

TEST(TrackMapProgram, AddMapReusesAHiddenSlotAndClosingOnlyHides)
{
    FactoryReset reset;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);

    QWidget* first = management->AddMap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("Map_0"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Track Map 0"));
    EXPECT_TRUE(first->isVisible());
    QPointer<QWidget> kept(first);
    first->close();
    QApplication::processEvents();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(first->isVisible());

    EXPECT_EQ(management->AddMap(), first);
    EXPECT_TRUE(first->isVisible());
    QWidget* second = management->AddMap();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("Map_1"));
    EXPECT_EQ(kit.registry.Group(WindowGroup::MapWindows).size(), 2);
}
