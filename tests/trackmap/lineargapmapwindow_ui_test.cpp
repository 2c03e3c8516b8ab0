/*
 * Exercises TfrmLinearMap as a live Qt window over a small hand-made race. The window gets the
 * model and the program's values through LinearMapServices, redraws on RefreshDisplay or when a
 * tick finds it marked, and leaves its result in an image, a caption and hit zones. Tests that
 * need a picture first show the window and let Qt process events, since a hidden window draws
 * nothing. Menu items are triggered by name, while scoped handlers answer the prompts in the order
 * they come. Colours are plain numbers with red in the lowest byte.
 */
#include "trackmap/lineargapmapwindow.h"

#include "app/core/refreshdispatchers.h"
#include "app/dockmanager.h"
#include "model/changeset.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/screeninfo.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/workerhold.h"

namespace {

// A race of two cars, the team car "7" and car "9" 60 s behind it in a 90 s lap.
struct LinearWindowFixture
{
    RaceModel model;
    // The display's hold of the model (unset: none, as without the decoding worker).
    std::function<std::shared_ptr<void>()> hold;
    // Built after model and hold and destroyed before them, as its services keep pointers to both.
    TfrmLinearMap map;

    LinearWindowFixture() : map(Services(model, &hold), nullptr)
    {
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.TrackModel.TimeLines.resize(1);
        // The empty first entry makes places count from 1, in step with TrackPosition below.
        model.LeaderTrackOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
        model.MainOrder = model.LeaderTrackOrder;
        for (const auto& [number, gap] : {std::pair{"7", 30000}, std::pair{"9", 60000}}) {
            TCompetitorInfo car;
            car.Number = QLatin1String(number);
            car.ActiveNumber = car.Number;
            car.Status = QStringLiteral("Active");
            car.GapOnTrack = gap;
            car.TrackPosition = int(model.CompetitorList.size()) + 1;
            car.Position = car.TrackPosition;
            model.CompetitorList.push_back(car);
        }
        model.TeamCarIndex = 0;
        PointViews(model);
        // With the window's own timer running, a redraw could come between two expectations; the
        // tests call the tick or the refresh themselves.
        map.RefreshTimer()->stop();
        map.resize(600, 150);
    }

    // The holdModel lambda keeps the address of hold, not its content, so a test may set the hold
    // after the window exists. With no hold set it returns null.
    static LinearMapServices Services(RaceModel& model, const std::function<std::shared_ptr<void>()>* hold = nullptr)
    {
        LinearMapServices services;
        services.Model = &model;
        services.holdModel = [hold]() -> std::shared_ptr<void> { return hold && *hold ? (*hold)() : nullptr; };
        services.PitStopTime = [] { return 15000; };
        services.FuelFlowRate = [] { return 0.0; };
        return services;
    }
};

} // namespace

TEST(LinearGapMapWindow, LineCrossingsOfOneTickRedrawTheMapOnce)
{
    LinearWindowFixture f;
    WindowRegistry windows;
    windows.Register(DispatchKey::LinearMap, &f.map);
    RefreshDispatchers dispatchers(f.model, windows);
    f.map.show();
    QApplication::processEvents();
    f.map.TickChanges(ModelChangeSet{}); // the first show's rebuild
    // Read after the pending rebuild is used up; otherwise the tick after the loop would not show
    // whether the crossings caused its redraw.
    const int before = f.map.Redraws();
    for (int i = 0; i < 100; ++i)
        dispatchers.RefreshLivePopups();
    EXPECT_EQ(f.map.Redraws(), before) << "a crossing only marks the map";
    f.map.TickChanges(ModelChangeSet{});
    EXPECT_EQ(f.map.Redraws(), before + 1);
    f.map.TickChanges(ModelChangeSet{});
    EXPECT_EQ(f.map.Redraws(), before + 1) << "nothing came since the last tick";
}

TEST(LinearGapMapWindow, RefreshPaintsTheMapSetsTheCaptionAndTheZones)
{
    LinearWindowFixture f;
    f.map.CustomTimeRanges = {TTimeRange{10000, 20000, QString(), 0x0000FF}};
    f.map.RefreshDisplay();
    EXPECT_EQ(f.map.Redraws(), 0) << "a hidden window draws nothing";
    f.map.show();
    QApplication::processEvents();
    f.map.RefreshDisplay();
    EXPECT_EQ(f.map.windowTitle(), QStringLiteral("Linear Map - Car 7"));
    ASSERT_EQ(f.map.HitZones.size(), 2);
    EXPECT_EQ(f.map.HitZones[1].Nr, QStringLiteral("9"));
    EXPECT_FALSE(f.map.HitZones[1].Zone.isEmpty());

    const QImage image = f.map.Image()->pixmap().toImage();
    ASSERT_EQ(image.size(), f.map.Image()->size());
    // The band (10-20 s behind, left of the centre) is red at alpha 64 over the black background.
    const int centre = image.width() / 2;
    // The same sum as the map's: 10 pixels stay free at either end, and half the axis stands for
    // half of the 90 s lap.
    const double scale = (image.width() - 20) / 2.0 / 45000;
    // 12 s lies inside the band and clear of 15 s, where the pit stop time would put a post-pit
    // line; y 2 is near the top edge, away from the axis.
    const QColor band = image.pixelColor(centre - int(12000 * scale), 2);
    // Full red at alpha 64 over black is 255 * 64 / 255 = 64; the margin of 2 allows for rounding
    // in the blend.
    EXPECT_NEAR(band.red(), 64, 2);
    EXPECT_EQ(band.green(), 0);
}

TEST(LinearGapMapWindow, RedrawWaitsForTheDecodingWorkerAndShowsWhatItWrote)
{
    LinearWindowFixture f;
    std::mutex inputLock;
    // Ties the window's hold to the same lock the worker below is given, so the redraw has
    // something to wait for.
    f.hold = [&inputLock] { return HoldWhileWorkerRuns(inputLock); };
    f.map.show();
    QApplication::processEvents();
    {
        // The worker renumbers the car behind while it holds the model.
        WorkerHold worker(inputLock, std::chrono::milliseconds(200), [&f] {
            f.model.CompetitorList[1].Number = QStringLiteral("19");
            f.model.CompetitorList[1].ActiveNumber = QStringLiteral("19");
        });
        // Called while the worker is at work: a redraw that did not wait would still read 9 and
        // fail the check below.
        f.map.RefreshDisplay();
    }
    ASSERT_EQ(f.map.HitZones.size(), 2);
    EXPECT_EQ(f.map.HitZones[1].Nr, QStringLiteral("19"));
}

TEST(LinearGapMapPainter, BandsBlendByTheirAlphaAndLeaveTheCaption)
{
    // A new QImage has undefined content, so the fill must come first in Items; the band is then
    // blended over known black.
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    LinearMapDisplay display;
    LinearMapItem fill;
    fill.Kind = LinearMapItemKind::Fill;
    fill.Colour = 0x000000;
    LinearMapItem band;
    band.Kind = LinearMapItemKind::Rect;
    band.Rect = QRect(10, 0, 20, 40);
    band.Colour = 0x00FF00;
    // Green 255 * 128 / 255 over black is 128 at x 15, inside the band's columns 10 to 29, while x
    // 50 lies outside and stays black.
    band.Alpha = 128;
    display.Items = {fill, band};
    QString caption = QStringLiteral("Linear Map - Car 7");
    PaintLinearMap(image, display, QFont(), caption);
    EXPECT_NEAR(image.pixelColor(15, 5).green(), 128, 2);
    EXPECT_EQ(image.pixelColor(50, 5).green(), 0);
    // The display is given no caption here, so the one passed in must come back unchanged.
    EXPECT_EQ(caption, QStringLiteral("Linear Map - Car 7"));
}

TEST(LinearGapMapWindow, VerticalTurnsTheWindowAndHideBordersDropsTheFrame)
{
    LinearWindowFixture f;
    f.map.show();
    QApplication::processEvents();
    f.map.Item(QStringLiteral("mnuVertical"))->trigger();
    // Turning the axis swaps width and height of the fixture's 600 x 150.
    EXPECT_EQ(f.map.size(), QSize(150, 600));
    EXPECT_FALSE(f.map.Checked(QStringLiteral("mnuHorizontal")));
    f.map.Item(QStringLiteral("mnuHideBorders"))->trigger();
    EXPECT_TRUE(f.map.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Qt hides a window when its flags are changed, so the menu item has to show it again.
    EXPECT_TRUE(f.map.isVisible());
    f.map.Item(QStringLiteral("mnuHideBorders"))->trigger();
    EXPECT_FALSE(f.map.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(LinearGapMapWindow, PromptsSetTransparencyAndBandsAndIgnoreTextThatIsNoNumber)
{
    LinearWindowFixture f;
    // One answer for each prompt in the order asked: two for the transparency, three for the band.
    // takeFirst needs a list that is not empty, so a further prompt would break the test.
    QStringList answers = {"50", "abc", "20", "10", "pit window"};
    DialogHandlers dialogs;
    dialogs.input = [&answers](const QString&, const QString&, const QString&) { return answers.takeFirst(); };
    ScopedDialogHandlers scoped(dialogs);
    PickDialogHandlers picks;
    picks.colour = [](const QColor&) { return std::optional<QColor>(QColor(Qt::red)); };
    ScopedPickDialogHandlers scopedPicks(picks);

    f.map.SetCarTransparency();
    // 50 per cent of 255 is 127.5, rounded up to 128. The second call gets abc and must leave that
    // value.
    EXPECT_EQ(f.map.Options.CarAlpha, 128);
    f.map.SetCarTransparency();
    EXPECT_EQ(f.map.Options.CarAlpha, 128);
    f.map.AddTimeRange();
    ASSERT_EQ(f.map.CustomTimeRanges.size(), 1);
    // 20 was answered before 10, yet the smaller number is the start; seconds become thousandths.
    EXPECT_EQ(f.map.CustomTimeRanges[0].StartTime, 10000);
    EXPECT_EQ(f.map.CustomTimeRanges[0].EndTime, 20000);
    EXPECT_EQ(f.map.CustomTimeRanges[0].Description, QStringLiteral("pit window"));
    EXPECT_EQ(f.map.CustomTimeRanges[0].Color, 0x0000FFu);
    f.map.ClearCustomRanges();
    EXPECT_TRUE(f.map.CustomTimeRanges.isEmpty());
}

TEST(LinearGapMapWindow, AClickOnACarNamesItAndOnEmptySpaceNothing)
{
    LinearWindowFixture f;
    QStringList messages;
    DialogHandlers dialogs;
    dialogs.message = [&messages](const QString& text, MessageIcon) { messages << text; };
    ScopedDialogHandlers scoped(dialogs);
    f.map.show();
    QApplication::processEvents();
    f.map.RefreshDisplay();
    f.map.ClickAt(f.map.HitZones[1].Zone.center());
    // On an image 600 wide this is x 200, and the second search half an axis on looks at 490,
    // close to car 9 at about 493. So it is the y of 3, near the top edge, that makes the click a
    // miss.
    f.map.ClickAt(QPoint(f.map.Image()->width() / 2 - 100, 3));
    EXPECT_EQ(messages, QStringList{"Hit Car 9"});
}

TEST(LinearGapMapWindow, OwnSettingsKeysRoundTripAndAbsentKeysGiveTheDefaults)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("linear.ini")));
    {
        // This window is gone before the second one loads, so the changed values checked below can
        // have come through the ini alone.
        LinearWindowFixture f;
        f.map.Options.Background = 0x102030;
        f.map.Options.CarAlpha = 128;
        f.map.Options.SlowThreshold = 2.25;
        ASSERT_TRUE(f.map.SaveSettings(ini, QString(), nullptr));
    }
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("frmLinearMap"), QStringLiteral("CarAlpha"), 0), 128);
    LinearWindowFixture g;
    // Set away from 2 on purpose: a load that passed over the width would leave 5.
    g.map.Options.EdgeWidth = 5;
    g.map.LoadSettings(ini, QString());
    EXPECT_EQ(g.map.Options.Background, 0x102030u);
    EXPECT_EQ(g.map.Options.CarAlpha, 128);
    EXPECT_DOUBLE_EQ(g.map.Options.SlowThreshold, 2.25);
    EXPECT_EQ(g.map.Options.EdgeWidth, 2);
}

TEST(LinearGapMapWindow, TakesTheTrackMapColoursAtEveryShow)
{
    MarkerSettings markers;
    markers.LeaderColor = 0x123456;
    markers.SlowColor = 0x654321;
    RaceModel model;
    LinearMapServices services = LinearWindowFixture::Services(model);
    services.TrackMapMarkers = [&markers] { return &markers; };
    TfrmLinearMap map(services, nullptr);
    EXPECT_EQ(map.Options.LeaderColor, 0x123456u);
    // The window reads the markers through the pointer again when it is shown, so this green must
    // win over the red set directly in the options.
    markers.LeaderColor = 0x00FF00;
    map.Options.LeaderColor = 0x0000FF; // as a settings load would set it
    map.show();
    QApplication::processEvents();
    EXPECT_EQ(map.Options.LeaderColor, 0x00FF00u);
    EXPECT_EQ(map.Options.SlowCarColor, 0x654321u);
}

TEST(LinearGapMapWindow, HiddenItemsStayHiddenAndColourItemsSetTheirColours)
{
    LinearWindowFixture f;
    for (const char* name : {"mnuFast6Colors", "mnuShowOverTake", "mnuTireType"}) {
        EXPECT_FALSE(f.map.Item(QLatin1String(name))->isVisible()) << name;
        EXPECT_FALSE(f.map.Item(QLatin1String(name))->isEnabled()) << name;
    }
    EXPECT_FALSE(f.map.Item(QStringLiteral("mnuSectorstoAverageforClosingSpeed"))->isVisible());

    uint32_t programTeamColour = 0;
    // A second window on the same model, as the colour callback has to be in the services before
    // the window is built.
    LinearMapServices services = LinearWindowFixture::Services(f.model);
    services.SetTeamCarColor = [&programTeamColour](uint32_t colour) { programTeamColour = colour; };
    TfrmLinearMap map(services, nullptr);
    map.RefreshTimer()->stop();
    std::optional<QColor> picked = QColor(0x10, 0x20, 0x30);
    PickDialogHandlers picks;
    // Captured by reference, so that the reset further down turns this same handler into a
    // cancelled dialog.
    picks.colour = [&picked](const QColor&) { return picked; };
    ScopedPickDialogHandlers scopedPicks(picks);
    const struct
    {
        const char* item;
        uint32_t LinearMapOptions::*colour;
    } cases[] = {
        {"mnuSetBackgroundColor", &LinearMapOptions::Background},
        {"mnuSetLineColor", &LinearMapOptions::Foreground},
        {"mnuSetLeaderColor", &LinearMapOptions::LeaderColor},
        {"mnuSetTeamCarColor", &LinearMapOptions::TeamColor},
    };
    for (const auto& c : cases) {
        map.Item(QLatin1String(c.item))->trigger();
        // Red 0x10, green 0x20 and blue 0x30 are packed with red lowest, which gives 0x302010.
        EXPECT_EQ(map.Options.*c.colour, 0x302010u) << c.item;
    }
    // The team car's colour does not stay in the options; it is also passed on through
    // SetTeamCarColor.
    EXPECT_EQ(programTeamColour, 0x302010u);
    picked.reset(); // cancelled: nothing changes
    map.Item(QStringLiteral("mnuSetBackgroundColor"))->trigger();
    EXPECT_EQ(map.Options.Background, 0x302010u);
}

TEST(LinearGapMapWindow, PassAroundAsksColourAndOutlineWidthOnlyWhenItBecomesChecked)
{
    LinearWindowFixture f;
    QStringList captions;
    // Two answers for three triggers: the unchecking in the middle must take none, or "wide" would
    // be used up before the third.
    QStringList answers = {"4", "wide"};
    DialogHandlers dialogs;
    dialogs.input = [&](const QString& caption, const QString&, const QString&) {
        captions << caption;
        return answers.takeFirst();
    };
    ScopedDialogHandlers scoped(dialogs);
    PickDialogHandlers picks;
    picks.colour = [](const QColor&) { return std::optional<QColor>(QColor(Qt::blue)); };
    ScopedPickDialogHandlers scopedPicks(picks);

    QAction* passAround = f.map.Item(QStringLiteral("mnuPassAround"));
    passAround->trigger();
    // The colour goes into the shared model, the width into this window's options.
    EXPECT_EQ(f.model.TrackMap.PassAroundColor, 0xFF0000);
    EXPECT_EQ(f.map.Options.EdgeWidth, 4);
    passAround->trigger(); // unchecked: no prompt
    EXPECT_EQ(captions, QStringList{"Set Outline Width"});
    passAround->trigger();
    EXPECT_EQ(f.map.Options.EdgeWidth, 4) << "a width that is no number is ignored";
}

TEST(LinearGapMapWindow, CreationSettingsSetTheFontColourOffTheBackground)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("linear.ini")));
    // The ini holds a background and no font colour, so the load itself must work out the font
    // from the background it has just read.
    ini.WriteInteger(QStringLiteral("frmLinearMap"), QStringLiteral("BGColor"), 0xFFFFFF);
    LinearWindowFixture f;
    f.map.LoadCreationSettings(ini);
    EXPECT_EQ(f.map.Options.Background, 0xFFFFFFu);
    EXPECT_LT(ColourLightness(f.map.Options.FontColour), 50) << "a white font on white turns dark";
}

TEST(LinearGapMapWindow, ApplyingOptionsKeepsTheWindowOnTheDesktop)
{
    // One desktop of 1000 x 800, so the edges expected below do not depend on the screen the test
    // runs on.
    ScreenInfo::SetMonitorsForTesting([] {
        return QList<MonitorInfo>{{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)}};
    });
    LinearWindowFixture f;
    f.map.show();
    QApplication::processEvents();
    // From here a window of 600 x 150 reaches past the right and bottom edges.
    f.map.move(900, 750);
    f.map.ApplyOptions();
    const QRect outer = f.map.frameGeometry();
    // QRect counts its last pixel in, so a desktop 1000 wide from 0 ends at 999. frameGeometry
    // includes the title bar and borders, which must fit as well.
    EXPECT_EQ(outer.right(), 999);
    EXPECT_EQ(outer.bottom(), 799);
    // The replacement is static and would reach later tests. Keep to EXPECT above, as a failing
    // ASSERT would return before this line.
    ScreenInfo::SetMonitorsForTesting(nullptr);
}

TEST(LinearGapMapWindow, SavedRightPanelDocksIntoThePanelAndWidensIt)
{
    // Declared before the map, so it is destroyed after it: a window still docked leaves the panel
    // before Qt deletes the panel's children, which matters because the map lives on the stack.
    QSplitter splitter;
    auto* image = new QLabel(&splitter);
    auto* panel = new QFrame(&splitter);
    // The DockSite value written to the ini below names the panel by this object name.
    panel->setObjectName(QStringLiteral("pnlRightSide"));
    panel->setLayout(new QVBoxLayout);
    splitter.addWidget(image);
    splitter.addWidget(panel);
    splitter.resize(1000, 300);
    splitter.show();
    // Collapses the panel to no width, so docking has to open it to the window's own 240.
    splitter.setSizes({1000, 0});
    DockManager docks;
    docks.AddPanelSite(panel, &splitter);

    RaceModel model;
    LinearMapServices services = LinearWindowFixture::Services(model);
    services.Frame.Docks = &docks;
    TfrmLinearMap map(services, nullptr);
    map.RefreshTimer()->stop();
    map.resize(240, 200);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("linear.ini")));
    ini.WriteBool(QStringLiteral("frmLinearMap"), QStringLiteral("Docked"), true);
    ini.WriteString(QStringLiteral("frmLinearMap"), QStringLiteral("DockSite"), QStringLiteral("pnlRightSide"));
    // Loading docks the window as well, so the panel has to be registered with docks before this
    // call.
    map.LoadSettings(ini, QString());
    EXPECT_EQ(map.parentWidget(), panel);
    EXPECT_EQ(docks.LinearMapDockWidth, 240);
    EXPECT_NEAR(splitter.sizes().last(), 240, splitter.handleWidth()) << "the panel was collapsed";
    EXPECT_TRUE(map.Item(QStringLiteral("mnuUndock"))->isVisible());
    map.UnDock();
    EXPECT_TRUE(map.isWindow());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(map.Item(QStringLiteral("mnuUndock"))->isVisible());
}
