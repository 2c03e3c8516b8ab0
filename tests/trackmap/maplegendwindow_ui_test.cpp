/*
 * Exercises the legend window under a Qt application: when it rebuilds its layout, what it paints,
 * how it toggles its frame and where its placement is kept. The window gets its data through
 * LegendServices: a model pointer, a MainMap callback that may return nothing, settings-file
 * callbacks, and holdModel, which guards the model against the decoding worker. Tests that compare
 * redraws stop the timer and call UpdateDisplay themselves, so the redraw happens at a known
 * point. The last test starts the program kit and opens the legend from its menu.
 */
#include "trackmap/maplegendwindow.h"

#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "trackmap/lineargapmapwindow.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/workerhold.h"

namespace {

// Keeps a pointer to the model and a reference to the map, so both must outlive the window. Each
// MainMap call returns a copy of the optional's present value, which lets a test set or change the
// map after the window has been made.
LegendServices LegendTestServices(RaceModel& model, std::optional<LegendSource>& map)
{
    LegendServices services;
    services.Model = &model;
    services.MainMap = [&map] { return map; };
    return services;
}

} // namespace

TEST(MapLegendWindow, RedrawWaitsForTheDecodingWorkerAndShowsWhatItWrote)
{
    RaceModel model;
    model.CurrentSession.RunType = QStringLiteral("R");
    TCompetitorInfo leader;
    leader.Number = QStringLiteral("7");
    model.CompetitorList = {leader, leader};
    model.CompetitorList[1].Number = QStringLiteral("9");
    model.MainOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
    std::optional<LegendSource> map = LegendSource{};
    std::mutex inputLock;
    LegendServices services = LegendTestServices(model, map);
    // The window's hold and the worker below use the same inputLock, which is what makes a redraw
    // and the worker's change exclude each other.
    services.holdModel = [&inputLock] { return HoldWhileWorkerRuns(inputLock); };
    TfrmLegend legend(services, nullptr);
    // A stopped timer cannot tick during processEvents and redraw at an unplanned moment.
    legend.Timer()->stop();
    legend.resize(220, 300);
    legend.show();
    QApplication::processEvents();
    {
        // The worker puts another car in the lead while it holds the model.
        WorkerHold worker(inputLock, std::chrono::milliseconds(200), [&model] {
            model.MainOrder[1].CompetitorIndex = 1;
            model.MainOrder[2].CompetitorIndex = 0;
        });
        // Car 9 leads only after the worker's change, so finding it in the layout means the redraw
        // read the model afterwards; a read that did not wait could still see car 7.
        legend.UpdateDisplay();
    }
    ASSERT_FALSE(legend.Layout().Symbols.isEmpty());
    EXPECT_EQ(legend.Layout().Symbols[0].Number, QStringLiteral("9"));
}

TEST(MapLegendWindow, DrawsTheMainMapsColoursOnlyWhileShownWithAMap)
{
    RaceModel model;
    model.CurrentSession.RunType = QStringLiteral("R");
    std::optional<LegendSource> map;
    TfrmLegend legend(LegendTestServices(model, map), nullptr);
    legend.Timer()->stop();
    legend.resize(220, 300);
    legend.show();
    QApplication::processEvents();
    legend.UpdateDisplay();
    EXPECT_TRUE(legend.Layout().Symbols.isEmpty()) << "no main map: nothing drawn";

    // The window already exists; it sees this map through the captured reference at its next
    // UpdateDisplay.
    map = LegendSource{};
    map->Values.BGColor = 0x000000;
    map->Values.LeaderColor = 0xFFFFFF;
    map->Values.DefaultCarColor = 0x0000FF;
    map->Values.TrackWidth = 5;
    legend.UpdateDisplay();
    ASSERT_EQ(legend.Layout().Symbols.size(), 4);
    const QImage image = legend.Image()->pixmap().toImage();
    const QPoint onTrack = legend.Layout().Symbols[1].Centre;
    // The point is half of D off the centre in both directions and must still lie on the fill.
    // DefaultCarColor 0x0000FF is 0xBBGGRR, hence red.
    EXPECT_EQ(image.pixelColor(onTrack + QPoint(legend.Layout().D / 2, legend.Layout().D / 2)), QColor(Qt::red));
    // The last pixel of the image must show BGColor, so the background has to reach the far corner
    // and not just the area behind the symbols.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::black));
    EXPECT_EQ(legend.windowTitle(), QStringLiteral("Legend"));
    // The yellow-flag bar of the default track width (two rows) is not hidden by its outline.
    const LegendBar& yellow = legend.Layout().Bars[1];
    EXPECT_EQ(image.pixelColor(yellow.Rect.left() + 2, yellow.Rect.top()), QColor(Qt::yellow));

    legend.hide();
    map->Values.DefaultCarColor = 0x00FF00;
    legend.UpdateDisplay();
    // The fill is still the red of the last redraw made while visible, although the map now says
    // green.
    EXPECT_EQ(legend.Layout().Symbols[1].Fill, 0x0000FFu) << "a hidden legend does no work";
}

TEST(MapLegendWindow, AFailingSymbolSetsErrorAndTheRestIsDrawn)
{
    LegendLayout layout;
    LegendSymbol bad;
    // No shape can be drawn for this value, so painting the symbol fails.
    bad.Shape = LegendShape(9);
    layout.Symbols = {bad};
    LegendBar bar;
    // The bar covers x 10 to 39 and y 10 to 15, so the pixel (20, 12) checked below lies inside
    // it.
    bar.Rect = QRect(10, 10, 30, 6);
    bar.Fill = 0x00FFFF;
    layout.Bars = {bar};
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    QString caption = QStringLiteral("Legend");
    // The caption is passed by reference: PaintLegend reports a failure by replacing its text, not
    // by stopping, and the bar after the bad symbol is still painted.
    PaintLegend(image, layout, QFont(), caption);
    EXPECT_EQ(caption, QStringLiteral("error"));
    EXPECT_EQ(image.pixelColor(20, 12), QColor(Qt::yellow));
}

TEST(MapLegendWindow, DoubleClickTogglesTheFrameKeepingTheClientSize)
{
    RaceModel model;
    std::optional<LegendSource> map;
    TfrmLegend legend(LegendTestServices(model, map), nullptr);
    EXPECT_TRUE(legend.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    legend.resize(180, 240);
    legend.show();
    QApplication::processEvents();
    legend.ToggleFrame();
    EXPECT_TRUE(legend.windowFlags().testFlag(Qt::FramelessWindowHint));
    // QWidget::size leaves out the window frame, so an equal size means the drawing area did not
    // change.
    EXPECT_EQ(legend.size(), QSize(180, 240));
    // Qt hides a widget when its window flags are set anew, so ToggleFrame has to show the legend
    // again.
    EXPECT_TRUE(legend.isVisible());
    legend.ToggleFrame();
    EXPECT_FALSE(legend.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(legend.size(), QSize(180, 240));
}

TEST(MapLegendWindow, PlacementIsReadAtCreationAndWrittenWhenItGoes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        IniFile ini(file);
        ini.WriteInteger(QStringLiteral("frmLegend"), QStringLiteral("Width"), 210);
        ini.WriteInteger(QStringLiteral("frmLegend"), QStringLiteral("Height"), 170);
        // The settings must be on disk before the window is made, because the window opens the
        // file by its path.
        ASSERT_TRUE(ini.UpdateFile());
    }
    RaceModel model;
    std::optional<LegendSource> map;
    LegendServices services = LegendTestServices(model, map);
    services.SettingsToRead = [file] { return file; };
    services.SettingsToWrite = [file] { return file; };
    // Made on the heap so that the delete below ends its life, and writes the placement, before
    // the file is read back.
    auto* legend = new TfrmLegend(services, nullptr);
    // The size is already right before show, so the placement is read in the constructor.
    EXPECT_EQ(legend->size(), QSize(210, 170));
    legend->resize(230, 190);
    delete legend;
    const IniFile written(file);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("frmLegend"), QStringLiteral("Width"), 0), 230);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("frmLegend"), QStringLiteral("Height"), 0), 190);
}

TEST(MapLegendWindow, TheProgramMakesTheLegendAndTheLinearMapAndTheMenuShowsTheLegend)
{
    // Clears the window factories even when an ASSERT leaves the test early. It is declared before
    // the kit, so it is destroyed after it, and the factories stay registered for the kit's whole
    // life.
    struct Factories
    {
        ~Factories() { WindowSet::ClearFactories(); }
    } factories;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    // The windows looked up below exist only after Start has run the program steps installed here.
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    auto* legend = qobject_cast<TfrmLegend*>(kit.windows->Find(QStringLiteral("frmLegend")));
    ASSERT_NE(legend, nullptr);
    EXPECT_NE(qobject_cast<TfrmLinearMap*>(kit.windows->Find(QStringLiteral("frmLinearMap"))), nullptr);
    EXPECT_FALSE(legend->isVisible());
    kit.main->Item(QStringLiteral("mnuMapLegend"))->trigger();
    EXPECT_TRUE(legend->isVisible());
}
