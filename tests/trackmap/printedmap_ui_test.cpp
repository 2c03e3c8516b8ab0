/*
 * Prints the map window onto an image and into PDF files and checks what reaches the page. The
 * fixture builds a model with a circular track and two cars, hands the window pointers to it, and
 * leaves the window hidden. Some tests call PrintTrackMap on a painted image and look at areas and
 * pixels; others go through PrintMapPage or the window's own menu, with scoped handlers answering
 * the dialogs, and read the PDF's text back. Print margins are global, so the fixture puts them
 * back at the end.
 */
#include "trackmap/trackmapwindow.h"

#include "model/orderings.h"
#include "model/racemodel.h"
#include "sectionlaps.h"
#include "shared/printmargins.h"
#include "support/pdftext.h"
#include "trackmap/staticmap.h"
#include "ui/dialogs.h"
#include "ui/pickdialogkit.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A map window over a 1000-point circle with two cars, the team car #7 behind #1; nothing shown.
struct PrintedMapFixture
{
    // The model, lock and post-pit settings are declared before the window, so they are destroyed
    // after it; the window holds pointers to all three.
    RaceModel model;
    std::mutex lock;
    PostPitCars postPit;
    std::unique_ptr<TfrmCarTracker> map;
    TPrintMargins savedMargins = PrintMargins;

    PrintedMapFixture()
    {
        for (TrackPointList* points : {&model.TrackMap.TrackPoints, &model.TrackMap.PitPoints}) {
            const double radius = points == &model.TrackMap.TrackPoints ? 160 : 130;
            for (int i = 0; i < 1000; ++i) {
                const double a = 6.283185307179586 * i / 1000;
                // Point 0 lies at (-radius, 0) and point 250 at (0, radius). The pit lane is a
                // smaller circle inside the track, 130 against 160.
                points->push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
            }
        }
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.CurrentSession.RunType = QStringLiteral("P");
        model.CurrentSession.EventName = QStringLiteral("Spring Cup");
        model.CurrentSession.TrackName = QStringLiteral("Lakeside");
        model.CurrentSession.SessionCode = QStringLiteral("P2");
        model.CurrentSession.TimeOfDayText = QStringLiteral("10:20:30");
        ResetOrdering(model.MainOrder);
        ResetOrdering(model.OverallRankOrder);
        // The number is the time of one section, so the two laps are 1.800 and 2.000.
        for (const auto& [number, time] : {std::pair{"1", 900}, std::pair{"7", 1000}}) {
            TCompetitorInfo car;
            car.Number = QLatin1String(number);
            car.FirstName = QStringLiteral("Ann");
            car.LastName = QStringLiteral("Berg");
            car.ClassIndex = -1;
            car.BestLap = car.BestSections = car.BestRollingLap = SectionLap({time, time});
            model.CompetitorList.append(car);
            model.MainOrder.append(TScoreboard{int(model.CompetitorList.size() - 1), 0});
        }
        model.ReferenceCompetitor = model.CompetitorList[1];
        SetSectionCount(model.TrackModel, 2);
        PointViews(model);
        TrackMapWindowServices services;
        services.Model = &model;
        services.Lock = &lock;
        services.PostPit = &postPit;
        map = std::make_unique<TfrmCarTracker>(QStringLiteral("Map_0"), MapWindowKind::Extra, AnalysisFrameServices{},
                                               services, nullptr);
        map->resize(500, 400);
        // Qt holds back the resize event of a hidden widget until it is shown, so the layout is
        // run by hand.
        map->FormResize();
    }
    ~PrintedMapFixture() { PrintMargins = savedMargins; }

    void Check(const char* item, bool on = true) { map->MenuItem(QLatin1String(item))->setChecked(on); }
};

// A white page standing in for paper, 150 dots per inch.
QImage Paper()
{
    // At 5906 dots per metre, 150 per inch, the page measures 8 by about 10.7 inches.
    QImage page(1200, 1600, QImage::Format_RGB32);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    page.fill(Qt::white);
    return page;
}

// Looks at every second pixel across and down, which is enough for printed lines and text; a
// single lone dot could be missed. The area must lie within the page.
bool HasPixel(const QImage& page, const QRect& area, const std::function<bool(QColor)>& test)
{
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (test(page.pixelColor(x, y)))
                return true;
    return false;
}

} // namespace

// Four zeros ask for the default block. With margins of 75 and 38 dots the map area is 1200 - 38 =
// 1162 wide and 1525 - 2h high, where h is the text height of the caller's font.
TEST(PrintedMap, BlockWithDefaultsStandsAtTheMarginsAndReturnsItsBottom)
{
    PrintedMapFixture f;
    PrintMargins.Top = 0.5;
    PrintMargins.Left = 0.25;
    QImage page = Paper();
    QPainter painter(&page);
    PrintCanvas canvas(painter);
    QFont font;
    // Differs from the 8 points of the titles, so the map's offset h and the title height cannot
    // be confused.
    font.setPointSize(10);
    canvas.SetFont(font);
    const int h = canvas.TextHeight(QStringLiteral("X"));
    const int top = 75;  // 0.5 inch
    const int left = 38; // 0.25 inch, rounded

    const int bottom = f.map->PrintTrackMap(canvas, 0, 0, 0, 0);
    // The titles are printed at 8 points from the top margin; the map from x 0 and y h.
    QFont small = font;
    small.setPointSize(8);
    // Measured for the page and not the screen, because the same point size gives more dots at 150
    // per inch.
    const int titleHeight = QFontMetrics(small, &page).height();
    EXPECT_EQ(f.map->PrintedMapArea, QRect(0, h, 1200 - left, 1600 - top - 2 * h));
    // The block is 1600 - 75 dots high; adding the top margin and one title line gives the
    // returned bottom.
    EXPECT_EQ(bottom, (1600 - top) + top + titleHeight);
    EXPECT_EQ(f.map->PrintTop, 0);
    painter.end();
    // Starts 200 dots down, so that the title text cannot pass for the map.
    EXPECT_TRUE(HasPixel(page, f.map->PrintedMapArea.adjusted(0, 200, 0, 0), [](QColor c) { return c != Qt::white; }));
}

// White on white paper would be invisible, so the track is printed in black; the window's own
// colour must be unchanged afterwards.
TEST(PrintedMap, WhiteTrackPrintsBlackAndStaysWhite)
{
    PrintedMapFixture f;
    f.map->StaticSettings.Colours.TrackColor = 0xFFFFFF;
    // One channel of this colour is full, so the pit lane cannot satisfy the search for near-black
    // pixels below.
    f.map->StaticSettings.Colours.PitColor = 0xFF0000;
    QImage page = Paper();
    {
        QPainter painter(&page);
        PrintCanvas canvas(painter);
        f.map->PrintTrackMap(canvas, 0, 0, 0, 0);
    }
    EXPECT_EQ(f.map->StaticSettings.Colours.TrackColor, 0xFFFFFFu);
    // Leaves out the top 400 dots, where black title text would also match.
    const QRect lower(0, 400, 1200, 1200);
    EXPECT_TRUE(HasPixel(page, lower, [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }));
}

TEST(PrintedMap, PensKeepTheOnScreenWidthAgainstTheText)
{
    // The printed text is 78 / 13 = 6 times as high as on screen, so a pen of 5 becomes 30 and the
    // thin pen 6.
    const PrintedMapPens pens = PrintedPensFor(5, 6 * 13, 13);
    EXPECT_EQ(pens.Outline, 30);
    EXPECT_EQ(pens.Thin, 6);
}

TEST(PrintedMap, InvalidCompareCarGivesItsMessageAndNoJob)
{
    PrintedMapFixture f;
    f.Check("mnuDisplayTypeVsBestLap");
    f.Check("mnuCompare2Cars");
    f.map->Options.RegNr1 = QStringLiteral("7");
    f.map->Options.RegNr2 = QString();
    // Declared before the handlers that write to it by reference, so it outlives them.
    QStringList messages;
    ScopedDialogHandlers dialogs({[&](const QString& text, MessageIcon) { messages << text; }, {}, {}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pdf"));
    int dialogsShown = 0;
    // Stands in for the print dialog: it counts the call, sends the output to a PDF and accepts.
    ScopedPickDialogHandlers pick({{}, {}, {}, [&](QPrinter& printer) {
                                       ++dialogsShown;
                                       printer.setOutputFormat(QPrinter::PdfFormat);
                                       printer.setOutputFileName(path);
                                       return true;
                                   }});
    QPrinter printer(QPrinter::HighResolution);
    QString error;
    // The dialog has been accepted, yet no job starts because the second car has no number. The
    // user is told by a message, so the error text stays empty, and the comparison is switched off
    // again.
    EXPECT_FALSE(f.map->PrintMapPage(printer, true, &error));
    EXPECT_EQ(dialogsShown, 1);
    // "#2" means the second of the two cars compared; the model has no car with that number.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Car #2: not valid for comparison")});
    EXPECT_FALSE(f.map->Checked(QStringLiteral("mnuCompare2Cars")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(f.model.CompetitorList.size(), 2); // no record made for the empty number
}

TEST(PrintedMap, PrinterThatCannotStartReportsToTheCaller)
{
    PrintedMapFixture f;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be opened. With false no dialog is asked for
    // and the failure comes back in the error text.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/for/map.pdf"));
    QString error;
    EXPECT_FALSE(f.map->PrintMapPage(printer, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrintedMap, MapInAHiddenTabPrintsItsPageWithBothTitleLines)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    PrintedMapFixture f;
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Results"));
    auto* page = new QWidget;
    tabs.addTab(page, QStringLiteral("Map"));
    f.map->setParent(page);
    // The other tab is in front, so the map's page stays hidden; printing must not depend on the
    // window having been shown.
    tabs.setCurrentIndex(0);
    tabs.show();
    QApplication::processEvents();
    ASSERT_FALSE(f.map->isVisible());
    f.Check("mnuDisplayTypeVsBestLap");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pdf"));
    ScopedPickDialogHandlers pick(PrintInto(path));
    QPrinter printer(QPrinter::HighResolution);
    QString error;
    ASSERT_TRUE(f.map->PrintMapPage(printer, true, &error)) << error.toStdString();
    const QString text = PdfText(path);
    // The running order has #1 first, with 900 + 900 = 1.800. The elapsed time is not set in this
    // model, so the expected subtitle stops after "SessionTime:".
    for (const char* expected : {"Best Lap Comparison: Car #7 (2.000) Vs. Car #1 (1.800)",
                                 "Spring Cup-Lakeside [P2] Printed at: 10:20:30 SessionTime:",
                                 "Car #7 - Ann Berg (Spring Cup P2)", "live timing analysis"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " not in:\n" << text.toStdString();
    // tabs is destroyed before the fixture and would delete the map as its child; the fixture's
    // unique_ptr would then delete it a second time.
    f.map->setParent(nullptr);
}

// Without a team car (or one that has run no lap) the window shows the default map and says the
// team car's data is not available; the printed page shows the same, not a lap of 0.000 compared.
TEST(PrintedMap, TeamCarWithoutALapPrintsTheDefaultMapAndSaysSo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    PrintedMapFixture f;
    // An empty record has no number and no laps, which makes the title fall back to "Car #"
    // without a number.
    f.model.ReferenceCompetitor = TCompetitorInfo{};
    f.model.TeamCars.clear();
    f.Check("mnuDisplayTypeVsBestLap");
    f.map->show();
    // The right-click position is mapped to the screen below, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.map.get()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pdf"));
    ScopedPickDialogHandlers pick(PrintInto(path));
    // The user's right-click on the map, then Print in its menu.
    QWidget* image = f.map->imgTrack();
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, image->mapToGlobal(at));
    // Returns once the window has handled the event. The menu must therefore open without a loop
    // of its own, or the click below would not be reached.
    QCoreApplication::sendEvent(image, &event);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* print = f.map->MenuItem(QStringLiteral("mnuPrint"));
    ASSERT_TRUE(menu->actions().contains(print));
    // Clicks the entry where the menu draws it instead of triggering the action, so the path from
    // menu to printout is tested as a user takes it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
    // Waits for the file, as the printing may run after the click has returned.
    QTRY_VERIFY(QFileInfo::exists(path));
    f.map->hide();
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains(QLatin1String("Best LapTimes: Car # data not available."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("(0.000)"))) << text.toStdString();
}
