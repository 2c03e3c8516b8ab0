#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/analysiswindowframe.h"
#include "app/core/displayloop.h"
#include "app/core/docksites.h"
#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"
#include "support/modelbuilder.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/gridprint.h"
#include "ui/pickdialogkit.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// A chart-like content: a plain widget that prints, writes and copies a line of its own.
class StubChart : public AnalysisOutput
{
public:
    StubChart()
    {
        widget_ = new QWidget;
        widget_->setObjectName(QStringLiteral("chtStub"));
        widget_->setAutoFillBackground(true);
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, Qt::darkGreen);
        widget_->setPalette(palette);
    }
    QWidget* Widget() override { return widget_; }
    void Print(PrintCanvas& canvas, const QString& title, int top) override
    {
        canvas.DrawText(100, top, title);
        canvas.DrawText(100, top + 200, QStringLiteral("chart body"));
    }
    bool SaveCsv(const QString& fileName, QString*) override
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write("x,y\r\n") == 5;
    }
    QString ClipboardText() override { return QStringLiteral("chart"); }
    QImage Image() override { return widget_->grab().toImage(); }
    QFont ContentFont() const override { return widget_->font(); }
    void SetContentFont(const QFont& font) override { widget_->setFont(font); }

private:
    QWidget* widget_;
};

// The program started with its window management and the four analysis windows.
struct AnalysisKit : ProgramKit
{
    explicit AnalysisKit(const QStringList& arguments = {}) : ProgramKit(arguments)
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallAnalysisWindows(m);
        });
    }
    ~AnalysisKit() { WindowSet::ClearFactories(); }

    TAnalysisWindow* Window(const char* name) const
    {
        return dynamic_cast<TAnalysisWindow*>(windows->Find(QString::fromLatin1(name)));
    }
    DockManager& Docks() const { return management->Docks(); }
    // "Docking Locked" as its item's handler sets it: the dock manager and every dock site.
    void SetLocked(bool locked) const
    {
        main->Item(QStringLiteral("mnuDisableDocking"))->setChecked(locked);
        main->Docks().SetLocked(locked);
    }
    void Unlock() const { SetLocked(false); }
    AnalysisFrameServices Services() const
    {
        AnalysisFrameServices services;
        services.Docks = &management->Docks();
        services.DockLocks = &main->Docks();
        services.MainWindow = main.get();
        services.EventAndTrack = [] { return QStringLiteral("Autumn Cup-Harbour Park"); };
        return services;
    }

    bool started = false;
    WindowManagement* management = nullptr;
};

// A frame around a stub chart that counts its report's calls.
struct StubReportFrame
{
    explicit StubReportFrame(AnalysisKit& kit, const QString& name = QStringLiteral("frmStubReport"))
    {
        AnalysisWindowDesign design;
        design.Name = name;
        design.Caption = QStringLiteral("Stub Report");
        design.ClientSize = QSize(300, 200);
        design.CarKinds = CarChangeSections;
        frame = new AnalysisWindowFrame(design, kit.Services(), kit.main.get());
        frame->SetContent(&chart);
        frame->report.rebuild = [this] { ++rebuilds; };
        frame->report.update = [this](const ModelChangeSet&) { ++updates; };
    }
    ~StubReportFrame() { delete frame; }
    void Reset() { rebuilds = updates = 0; }

    StubChart chart;
    AnalysisWindowFrame* frame = nullptr;
    int rebuilds = 0;
    int updates = 0;
};

ModelChangeSet Changes(SessionChanges session, CarChanges car = 0)
{
    ModelChangeSet changes;
    changes.markSession(session);
    if (car)
        changes.markCar(1, car);
    return changes;
}

// Fills a report grid with a small layout: titles and three cars.
void FillFixture(ReportGrid& grid, int cars = 3)
{
    ResultsGrid& cells = grid.Grid();
    grid.Model().SetTitles({"", "Pos", "Nr", "Class", "Driver", "Best", "Ideal", "", "S1", "R1", "D1"});
    cells.SetRowCount(cars + 1);
    for (int row = 1; row <= cars; ++row) {
        cells.SetCell(1, row, QString::number(row));
        cells.SetCell(2, row, QStringLiteral(" %1 ").arg(row * 7));
        cells.SetCell(4, row, QStringLiteral("Driver %1").arg(row));
        cells.SetCell(8, row, QStringLiteral("31.%1").arg(row));
    }
    grid.Model().Publish();
}

// F3 over a race of `cars` cars and `laps` laps, shown and active as the user meets it.
TAnalysisWindow* ShownLapTimes(AnalysisKit& kit, ModelBuildParams params)
{
    BuildRaceModel(kit.model, params);
    PointViews(kit.model);
    TAnalysisWindow* f3 = kit.Window("F3");
    f3->show();
    f3->raise();
    f3->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f3));
    return f3;
}

// A word of a printed PDF: its page (from 0), its text and its height in points.
struct PdfWord
{
    int page;
    QString text;
    double height;
};

QList<PdfWord> PdfWords(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\" xMax=\"[^\"]*\" yMax=\"([^\"]*)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = -1;
    for (const QRegularExpressionMatch& match : item.globalMatch(html)) {
        if (match.captured(0).startsWith(QLatin1String("<page")))
            ++page;
        else
            words.append({page, match.captured(3), match.captured(2).toDouble() - match.captured(1).toDouble()});
    }
    return words;
}

} // namespace

// --- Refresh ---------------------------------------------------------------------------------------

TEST(AnalysisWindowFrame, RunsNothingUnseenRebuildsOnShowAndUpdatesAtMostOncePerTick)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    StubReportFrame stub(kit);
    AnalysisWindowFrame& frame = *stub.frame;

    // Hidden: neither the dispatchers' calls nor the tick run anything.
    frame.Refresh(RefreshEvent::BestSections);
    frame.Refresh(RefreshEvent::Rebuild);
    frame.TickChanges(Changes(0, CarChangeSections));
    EXPECT_EQ(stub.rebuilds + stub.updates, 0);
    // Shown: one rebuild.
    frame.show();
    EXPECT_EQ(stub.rebuilds, 1);
    stub.Reset();

    // A tick without the report's kinds and no dispatcher call: nothing.
    frame.TickChanges(Changes(SessionChangeInfo, CarChangeStanding));
    EXPECT_EQ(stub.rebuilds + stub.updates, 0);
    // Several best-sections dispatches between two ticks: one update at the next tick.
    for (int i = 0; i < 3; ++i)
        frame.Refresh(RefreshEvent::BestSections);
    EXPECT_EQ(stub.updates, 0);
    frame.TickChanges(ModelChangeSet());
    frame.TickChanges(ModelChangeSet());
    EXPECT_EQ(stub.updates, 1);
    // A set holding the report's kind updates by itself.
    frame.TickChanges(Changes(0, CarChangeSections));
    EXPECT_EQ(stub.updates, 2);
    stub.Reset();

    // The data behind the views replaced: one rebuild each, no update.
    for (const SessionChanges kind : {SessionChangeDatabaseReopened, SessionChangeViewReplaced, SessionChangeReset}) {
        frame.Refresh(RefreshEvent::BestSections);
        frame.TickChanges(Changes(kind, CarChangeSections));
        EXPECT_EQ(stub.rebuilds, 1) << int(kind);
        EXPECT_EQ(stub.updates, 0) << int(kind);
        stub.Reset();
    }
    // The selection dispatcher and "Refresh" rebuild at once.
    frame.Refresh(RefreshEvent::Rebuild);
    frame.Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(stub.rebuilds, 2);
}

TEST(AnalysisWindowFrame, ADockedFrameOnAHiddenTabWaitsForItsTab)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    StubReportFrame stub(kit);
    AnalysisWindowFrame& frame = *stub.frame;
    ASSERT_TRUE(kit.Docks().Dock(&frame, DockSiteName::MainTabs));
    ASSERT_TRUE(frame.CanBeSeen());
    kit.main->pgMaster->setCurrentWidget(kit.main->tabDefault);
    ASSERT_FALSE(frame.CanBeSeen());
    stub.Reset();
    frame.Refresh(RefreshEvent::Rebuild);
    frame.Refresh(RefreshEvent::BestSections);
    frame.TickChanges(Changes(SessionChangeViewReplaced));
    EXPECT_EQ(stub.rebuilds + stub.updates, 0);
    // Its tab brought forward: one rebuild.
    kit.main->pgMaster->setCurrentWidget(&frame);
    EXPECT_EQ(stub.rebuilds, 1);
    EXPECT_EQ(stub.updates, 0);
}

// The display tick hands every window its change set: the replay's Go To, Live and a log replay's
// Jump To mark the views replaced, and the next tick rebuilds each shown frame once.
TEST(AnalysisWindowFrame, ViewsReplacedReachTheFrameThroughTheDisplayTick)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    StubReportFrame stub(kit);
    kit.registry.Register(QStringLiteral("frmStubReport"), stub.frame);
    stub.frame->show();
    stub.Reset();
    kit.model.Changes.markSession(SessionChangeViewReplaced);
    kit.model.Changes.BestSectionsChanged = true;
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(stub.rebuilds, 1);
    EXPECT_TRUE(kit.model.Changes.BestSectionsChanged);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(stub.rebuilds, 1);
}

// --- A frame around a chart -------------------------------------------------------------------------

TEST(AnalysisWindowFrame, AFrameAroundAChartDocksFloatsSavesAndCopiesItsImage)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    StubReportFrame stub(kit);
    AnalysisWindowFrame& frame = *stub.frame;
    frame.show();
    EXPECT_TRUE(frame.IsDockSite());
    ASSERT_TRUE(kit.Docks().Dock(&frame, DockSiteName::LiveTabs));
    EXPECT_FALSE(frame.IsDockSite());
    IniFile ini(kit.folders.Path(QStringLiteral("layout.ini")), IniFile::Mode::Buffered);
    ASSERT_TRUE(frame.SaveSettings(ini, QString(), nullptr));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("frmStubReport"), QStringLiteral("Docked"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("frmStubReport"), QStringLiteral("DockSite"), QString()),
              DockSiteName::LiveTabs);
    frame.UnDock();
    EXPECT_TRUE(frame.isWindow());

    QGuiApplication::clipboard()->clear();
    frame.CopyGraphic();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixelColor(copied.width() / 2, copied.height() / 2), QColor(Qt::darkGreen));
    frame.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("chart"));

    // Docking is locked: no dock site (F3 stays one while it floats).
    kit.SetLocked(true);
    EXPECT_FALSE(frame.IsDockSite());
    kit.Window("F3")->show();
    EXPECT_TRUE(kit.Window("F3")->IsDockSite());
}

// --- Settings and docking ---------------------------------------------------------------------------

// Started with a first parameter that contains "detach", each window is a top-level window of its
// own; otherwise a tool window of the main window.
TEST(AnalysisWindows, DetachMakesEveryAnalysisWindowATopLevelWindowOfItsOwn)
{
    for (const bool detached : {false, true}) {
        AnalysisKit kit(detached ? QStringList{QStringLiteral("xdetachx")} : QStringList{});
        ASSERT_TRUE(kit.started);
        for (const char* name : {"F1", "F2", "F3", "F4"}) {
            TAnalysisWindow* window = kit.Window(name);
            ASSERT_TRUE(window) << name;
            EXPECT_EQ(window->parentWidget() == nullptr, detached) << name;
            EXPECT_EQ(window->windowType() == Qt::Tool, !detached) << name;
        }
    }
}

TEST(AnalysisWindows, SettingsRoundTripByWindow)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    for (const char* name : {"F1", "F2", "F3", "F4"}) {
        TAnalysisWindow* window = kit.Window(name);
        ASSERT_TRUE(window) << name;
        EXPECT_EQ(window->windowTitle(), AnalysisWindowDesignOf(QString::fromLatin1(name)).Caption);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(window->isVisible());
        window->move(120, 140);
        window->resize(500, 260);
        QFont font = window->Results().ContentFont();
        font.setPointSize(11);
        window->setFont(font);
        window->Results().SetContentFont(font);
        IniFile ini(kit.folders.Path(QStringLiteral("round.ini")), IniFile::Mode::Buffered);
        ASSERT_TRUE(window->SaveSettings(ini, QString(), nullptr));
        const QString section = QString::fromLatin1(name);
        EXPECT_FALSE(ini.ReadBool(section, QStringLiteral("Docked"), true)) << name;
        EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("FontSize"), 0), 11) << name;
        EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Width"), 0), 500) << name;
        EXPECT_FALSE(ini.ReadBool(section, QStringLiteral("Visible"), true)) << name;
        // The grid's font in the shared grid section.
        EXPECT_TRUE(ini.SectionExists(QStringLiteral("sgdResults"))) << name;

        window->move(10, 10);
        window->resize(300, 200);
        font.setPointSize(9);
        window->setFont(font);
        window->Results().SetContentFont(font);
        window->LoadSettings(ini, QString());
        EXPECT_EQ(window->pos(), QPoint(120, 140)) << name;
        EXPECT_EQ(window->size(), QSize(500, 260)) << name;
        EXPECT_EQ(window->Results().ContentFont().pointSize(), 11) << name;
    }
}

TEST(AnalysisWindows, F4WritesItsOwnKeysFirstAndF3KeepsItsPlacementKeysAndSavesWhenHidden)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    IniFile ini(kit.folders.Path(QStringLiteral("order.ini")), IniFile::Mode::Buffered);
    ASSERT_TRUE(kit.Window("F4")->SaveSettings(ini, QString(), nullptr));
    const QStringList keys = ini.ReadSection(QStringLiteral("F4"));
    ASSERT_GE(keys.size(), 3);
    EXPECT_EQ(keys.first(), QStringLiteral("Docked"));
    EXPECT_LT(keys.indexOf(QStringLiteral("Font")), keys.indexOf(QStringLiteral("FontName")));

    // F3 reads only its own placement keys: "Left" and "Top" default to 0.
    TAnalysisWindow* f3 = kit.Window("F3");
    f3->move(200, 200);
    IniFile empty(kit.folders.Path(QStringLiteral("empty.ini")), IniFile::Mode::Buffered);
    empty.WriteInteger(QStringLiteral("F3"), QStringLiteral("Width"), 420);
    f3->LoadSettings(empty, QString());
    EXPECT_EQ(f3->width(), 420);
    EXPECT_EQ(f3->x(), 0);
    // Hidden, it saves itself into the program settings file.
    f3->show();
    f3->move(60, 70);
    f3->hide();
    EXPECT_EQ(IniFile(kit.SettingsFile()).ReadInteger(QStringLiteral("F3"), QStringLiteral("Left"), -1), 60);
}

// F3 keeps the colour of its towed laps in its section, between its placement and its font; the
// colour dialog of "Set Highlight Color" starts with it and changes nothing when cancelled.
TEST(AnalysisWindows, LapTimesKeepTheirTowLapColourAndACancelledColourDialogChangesNothing)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f3 = kit.Window("F3");
    EXPECT_EQ(f3->TowLapColor, 8421504u); // grey
    QColor offered;
    std::optional<QColor> answer;
    PickDialogHandlers handlers;
    handlers.colour = [&](const QColor& initial) {
        offered = initial;
        return answer;
    };
    ScopedPickDialogHandlers scoped(handlers);
    f3->SetHighlightColor();
    EXPECT_EQ(offered, QColor(128, 128, 128));
    EXPECT_EQ(f3->TowLapColor, 8421504u);
    answer = QColor(255, 0, 0);
    f3->SetHighlightColor();
    EXPECT_EQ(f3->TowLapColor, RgbColour(255, 0, 0));

    IniFile ini(kit.folders.Path(QStringLiteral("tow.ini")), IniFile::Mode::Buffered);
    ASSERT_TRUE(f3->SaveSettings(ini, QString(), nullptr));
    ASSERT_TRUE(kit.Window("F1")->SaveSettings(ini, QString(), nullptr));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("F3"), QStringLiteral("TowLapColor"), -1), 255);
    const QStringList keys = ini.ReadSection(QStringLiteral("F3"));
    EXPECT_LT(keys.indexOf(QStringLiteral("Height")), keys.indexOf(QStringLiteral("TowLapColor")));
    EXPECT_LT(keys.indexOf(QStringLiteral("TowLapColor")), keys.indexOf(QStringLiteral("Font")));
    EXPECT_FALSE(ini.ReadSection(QStringLiteral("F1")).contains(QStringLiteral("TowLapColor")));

    f3->TowLapColor = RgbColour(0, 0, 255);
    f3->LoadSettings(ini, QString());
    EXPECT_EQ(f3->TowLapColor, RgbColour(255, 0, 0));
    // A section without the key keeps the colour.
    IniFile empty(kit.folders.Path(QStringLiteral("none.ini")), IniFile::Mode::Buffered);
    f3->LoadSettings(empty, QString());
    EXPECT_EQ(f3->TowLapColor, RgbColour(255, 0, 0));
}

TEST(AnalysisWindows, ASavedPositionOffTheDesktopIsClamped)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    for (const char* name : {"F1", "F3", "F4"}) {
        IniFile ini(kit.folders.Path(QStringLiteral("off.ini")), IniFile::Mode::Buffered);
        ini.WriteInteger(QString::fromLatin1(name), QStringLiteral("Left"), -30000);
        ini.WriteInteger(QString::fromLatin1(name), QStringLiteral("Top"), -30000);
        TAnalysisWindow* window = kit.Window(name);
        window->LoadSettings(ini, QString());
        QRect desktop;
        for (const QScreen* screen : QGuiApplication::screens())
            desktop = desktop.united(screen->geometry());
        EXPECT_TRUE(desktop.contains(window->pos())) << name << " " << window->x() << "," << window->y();
    }
}

// "Docked" with a site: the site's own name, the main window's outer tabs for any other name, and
// floating for the dock host's pages before the host exists. The same rule for every window.
TEST(DockRestore, ASavedSiteThatNamesNoSiteDocksIntoTheMainTabs)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    struct Case
    {
        const char* window;
        const char* site;
        QString expected; // empty: floating
    };
    const Case cases[] = {
        {"F1", "pgPaddock", DockSiteName::MainTabs}, {"F2", "", DockSiteName::MainTabs},
        {"F4", "pgMain", DockSiteName::LiveTabs},    {"frmRunningOrder", "pgPaddock", DockSiteName::MainTabs},
        {"F3", "pgPageControl", DockSiteName::Host},
    };
    for (const Case& c : cases) {
        IniFile ini(kit.folders.Path(QStringLiteral("docks.ini")), IniFile::Mode::Buffered);
        const QString section = QString::fromLatin1(c.window);
        ini.WriteBool(section, QStringLiteral("Docked"), true);
        ini.WriteString(section, QStringLiteral("DockSite"), QString::fromLatin1(c.site));
        auto* window = qobject_cast<QWidget*>(kit.windows->Find(section));
        ASSERT_TRUE(window) << c.window;
        kit.Docks().RestoreDock(window, ini);
        EXPECT_EQ(kit.Docks().SiteOf(window), c.expected) << c.window << " " << c.site;
        kit.Docks().Float(window);
    }

    // Before the dock host exists its pages leave the window floating.
    DockManager bare;
    QWidget lone;
    lone.setObjectName(QStringLiteral("F1"));
    IniFile ini(kit.folders.Path(QStringLiteral("host.ini")), IniFile::Mode::Buffered);
    ini.WriteBool(QStringLiteral("F1"), QStringLiteral("Docked"), true);
    ini.WriteString(QStringLiteral("F1"), QStringLiteral("DockSite"), DockSiteName::Host);
    EXPECT_FALSE(bare.RestoreDock(&lone, ini));
    EXPECT_TRUE(lone.isWindow());
}

TEST(DockRestore, AFrameMovedHiddenAndDockedBySettingsFloatsBackToItsPlace)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f1 = kit.Window("F1");
    f1->show();
    // A place with the whole frame on the test's screen (a frame off it is moved back onto it).
    f1->resize(400, 300);
    f1->move(210, 160);
    const QRect moved = f1->geometry();
    f1->hide();
    IniFile ini(kit.folders.Path(QStringLiteral("docked.ini")), IniFile::Mode::Buffered);
    ini.WriteBool(QStringLiteral("F1"), QStringLiteral("Docked"), true);
    ini.WriteString(QStringLiteral("F1"), QStringLiteral("DockSite"), DockSiteName::LiveTabs);
    // Only the docking keys: the placement stays as it was.
    f1->LoadSettings(ini, QString());
    ASSERT_EQ(kit.Docks().SiteOf(f1), DockSiteName::LiveTabs);
    kit.main->Item(QStringLiteral("mnuUndockAll"))->trigger();
    EXPECT_TRUE(f1->isWindow());
    EXPECT_EQ(f1->geometry().topLeft(), moved.topLeft());

    // Saved as floating while docked now: it floats.
    ASSERT_TRUE(kit.Docks().RestoreDock(f1, ini));
    IniFile floating(kit.folders.Path(QStringLiteral("floating.ini")), IniFile::Mode::Buffered);
    floating.WriteBool(QStringLiteral("F1"), QStringLiteral("Docked"), false);
    f1->LoadSettings(floating, QString());
    EXPECT_TRUE(f1->isWindow());
    EXPECT_FALSE(f1->isVisible());
}

TEST(DockRestore, ADropOntoAFrameDockedInTheHostDoesNothing)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    TAnalysisWindow* f1 = kit.Window("F1");
    TAnalysisWindow* f2 = kit.Window("F2");
    TAnalysisWindow* f3 = kit.Window("F3");
    ASSERT_TRUE(f1->DockClient(f2));
    TfrmDockHost* host = kit.management->DockHost();
    EXPECT_EQ(host->pgPageControl->count(), 2);
    EXPECT_FALSE(f1->DockClient(f3));
    EXPECT_TRUE(f3->isWindow());
    EXPECT_EQ(host->pgPageControl->count(), 2);
}

// --- Output commands --------------------------------------------------------------------------------

TEST(AnalysisWindows, PrintsHeaderTitleAndFooterAndACancelledDialogPrintsNothing)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    kit.model.CurrentSession.EventName = QStringLiteral("Autumn Cup");
    kit.model.CurrentSession.TrackName = QStringLiteral("Harbour Park");
    TAnalysisWindow* f1 = kit.Window("F1");
    FillFixture(f1->Results());
    const QString pdf = kit.folders.Path(QStringLiteral("f1.pdf"));
    bool asked = false;
    {
        PickDialogHandlers handlers;
        handlers.print = [&](QPrinter&) {
            asked = true;
            return false;
        };
        ScopedPickDialogHandlers scoped(handlers);
        f1->Item(QStringLiteral("mnuPrint"))->trigger();
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(pdf));

    ScopedPickDialogHandlers scoped(PrintInto(pdf));
    f1->Item(QStringLiteral("mnuPrint"))->trigger();
    const QString text = PdfText(pdf, true);
    EXPECT_EQ(text.count(ReportPrintHeader()), 2) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("F1 - Split Analysis (Fastest Splits) Autumn Cup-Harbour Park (Printed at:")) ||
        text.contains(QStringLiteral("F1 -  Split Analysis (Fastest Splits) Autumn Cup-Harbour Park (Printed at:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Driver 2"))) << text.toStdString();
}

TEST(AnalysisWindows, SaveCsvAsksItsFileAndACancelledDialogWritesNothing)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    struct Case
    {
        const char* window;
        const char* title;
        const char* filter;
    };
    const Case cases[] = {{"F1", "Save CSV", "CSV|*.csv|All Files|*.*"},
                          {"F3", "Save LapTimes as CSV file", "CSV file|*.csv|All Files|*.*"}};
    for (const Case& c : cases) {
        TAnalysisWindow* window = kit.Window(c.window);
        FillFixture(window->Results());
        const QString file = kit.folders.Path(QString::fromLatin1(c.window) + QStringLiteral(".csv"));
        FileDialogRequest asked;
        QString answer;
        PickDialogHandlers handlers;
        handlers.file = [&](const FileDialogRequest& request) {
            asked = request;
            return answer;
        };
        ScopedPickDialogHandlers scoped(handlers);
        window->Item(QStringLiteral("mnuSaveCSV"))->trigger();
        EXPECT_EQ(asked.title, QString::fromLatin1(c.title));
        EXPECT_EQ(asked.filter, QString::fromLatin1(c.filter));
        EXPECT_EQ(asked.defaultSuffix, QStringLiteral("csv"));
        EXPECT_FALSE(QFile::exists(file));
        answer = file;
        window->Item(QStringLiteral("mnuSaveCSV"))->trigger();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.window;
        EXPECT_TRUE(written.readAll().contains("Driver 3")) << c.window;
    }
}

TEST(AnalysisWindows, ACopyWithAlternateSectionNamesLeavesTheGridTitlesAsTheyWere)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TSectionData section;
    section.Name = QStringLiteral("S1");
    section.Alias = QStringLiteral("Esses");
    kit.model.TrackModel.Sections.append(section);
    kit.model.TrackModel.SectionCount = 1;
    TAnalysisWindow* f1 = kit.Window("F1");
    FillFixture(f1->Results());
    kit.main->Item(QStringLiteral("mnuUseAlternateSectionNames"))->setChecked(true);
    f1->Item(QStringLiteral("mnuCopytoClipboard"))->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral("Esses"))) << copied.toStdString();
    EXPECT_FALSE(copied.section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral("S1")));
    EXPECT_EQ(f1->Results().Grid().Title(8), QStringLiteral("S1"));
    EXPECT_EQ(f1->Results().Model().headerData(8, Qt::Horizontal).toString(), QStringLiteral("S1"));
}

TEST(AnalysisWindows, CancelledFontDialogChangesNothingAndAChosenFontReachesTheGrid)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f2 = kit.Window("F2");
    const QFont before = f2->Results().ContentFont();
    {
        PickDialogHandlers handlers;
        handlers.font = [](const QFont&) { return std::optional<QFont>(); };
        ScopedPickDialogHandlers scoped(handlers);
        f2->Item(QStringLiteral("mnuSetFont"))->trigger();
    }
    EXPECT_EQ(f2->Results().ContentFont(), before);
    QFont chosen = before;
    chosen.setPointSize(14);
    PickDialogHandlers handlers;
    handlers.font = [&](const QFont&) { return std::optional<QFont>(chosen); };
    ScopedPickDialogHandlers scoped(handlers);
    f2->Item(QStringLiteral("mnuSetFont"))->trigger();
    EXPECT_EQ(f2->Results().ContentFont().pointSize(), 14);
}

// Read settings give F1 to F3 the default column width of their font, F4 its report's widths; a
// new font gives F3 that default width, F1, F2 and F4 their report's widths, and F2 rebuilds.
TEST(AnalysisWindows, SettingsAndANewFontGiveTheColumnWidthsByWindow)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    struct Case
    {
        const char* window;
        bool defaultWidthOnLoad;
        bool defaultWidthOnFont;
        int rebuildsOnFont;
    };
    const Case cases[] = {
        {"F1", true, false, 0}, {"F2", true, false, 1}, {"F3", true, true, 0}, {"F4", false, false, 0}};
    for (const Case& c : cases) {
        TAnalysisWindow* window = kit.Window(c.window);
        FillFixture(window->Results());
        LiveSectionsView& view = window->Results().View();
        const auto defaultWidth = [&view] {
            return QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("0:00.0000")) + 10;
        };
        int reportWidths = 0;
        int rebuilds = 0;
        window->hooks.setColumnWidths = [&] {
            ++reportWidths;
            view.SetWidth(3, 77);
        };
        window->report.rebuild = [&] { ++rebuilds; };
        window->show();
        rebuilds = 0;

        view.SetWidth(3, 0); // a hidden column
        IniFile ini(kit.folders.Path(QStringLiteral("widths.ini")), IniFile::Mode::Buffered);
        ini.WriteInteger(QString::fromLatin1(c.window), QStringLiteral("FontSize"), 12);
        window->LoadSettings(ini, QString());
        EXPECT_EQ(view.columnWidth(3), c.defaultWidthOnLoad ? defaultWidth() : 77) << c.window;
        EXPECT_EQ(reportWidths, c.defaultWidthOnLoad ? 0 : 1) << c.window;

        view.SetWidth(3, 0);
        reportWidths = 0;
        QFont chosen = view.font();
        chosen.setPointSize(16);
        PickDialogHandlers handlers;
        handlers.font = [&](const QFont&) { return std::optional<QFont>(chosen); };
        ScopedPickDialogHandlers scoped(handlers);
        window->Item(QStringLiteral("mnuSetFont"))->trigger();
        EXPECT_EQ(view.columnWidth(3), c.defaultWidthOnFont ? defaultWidth() : 77) << c.window;
        EXPECT_EQ(reportWidths, c.defaultWidthOnFont ? 0 : 1) << c.window;
        EXPECT_EQ(rebuilds, c.rebuildsOnFont) << c.window;
        window->hide();
    }
}

TEST(AnalysisWindows, EachWindowsOwnFunctionKeyClosesItAndHideColumnHidesTheActiveOne)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    for (const char* name : {"F1", "F2", "F3", "F4"}) {
        TAnalysisWindow* window = kit.Window(name);
        QAction* close = window->Item(QStringLiteral("mnuClose"));
        EXPECT_EQ(close->shortcut(), QKeySequence(QString::fromLatin1(name)));
        EXPECT_EQ(close->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        window->show();
        close->trigger();
        EXPECT_FALSE(window->isVisible()) << name;
    }
    TAnalysisWindow* f4 = kit.Window("F4");
    FillFixture(f4->Results());
    f4->ActiveCol = 4;
    f4->Item(QStringLiteral("mnuHideColumn"))->trigger();
    EXPECT_EQ(f4->Results().View().columnWidth(4), 0);
    f4->Item(QStringLiteral("mnuShowAllColumns"))->trigger();
    EXPECT_GT(f4->Results().View().columnWidth(4), 0);
    EXPECT_FALSE(kit.Window("F2")->Item(QStringLiteral("mnuHideColumn")));
}

// --- Sort and drill-down ----------------------------------------------------------------------------

// A result table of four cars in two classes and the report's refill of the grid from it.
struct SortedResults
{
    explicit SortedResults(AnalysisKit& kit, TAnalysisWindow& window)
    {
        db.open(kit.folders.Path(QStringLiteral("results.db")));
        SqlTableSchema schema;
        schema.name = QStringLiteral("F1Results");
        schema.columns = {{QStringLiteral("Rank"), QStringLiteral("INTEGER")},
                          {QStringLiteral("No"), QStringLiteral("VARCHAR(6)")},
                          {QStringLiteral("Class"), QStringLiteral("VARCHAR(20)")}};
        table = std::make_unique<ReportTable>(db, schema);
        const struct
        {
            int rank;
            const char* car;
            const char* cls;
        } rows[] = {{1, "7", "GT"}, {2, "21", "P"}, {3, "14", "GT"}, {4, "3", "P"}};
        for (const auto& row : rows) {
            SqlTable& t = table->table();
            t.insert();
            t.setField(u"Rank", row.rank);
            t.setField(u"No", QString::fromLatin1(row.car));
            t.setField(u"Class", QString::fromLatin1(row.cls));
            t.post();
        }
        window.ResultsTable = table.get();
        window.hooks.displayResults = [this, &window] {
            ++displays;
            ResultsGrid& grid = window.Results().Grid();
            int row = 0;
            for (bool more = table->first(); more; more = table->next()) {
                grid.SetCell(1, ++row, table->field(u"Rank").toString());
                grid.SetCell(2, row, table->field(u"No").toString());
                grid.SetCell(3, row, table->field(u"Class").toString());
            }
            window.Results().Model().Publish();
        };
    }
    // The grid's cars from the top.
    static QStringList Shown(TAnalysisWindow& window)
    {
        QStringList cars;
        for (int row = 1; row < window.Results().Grid().RowCount(); ++row)
            cars.append(window.Results().Grid().Cell(2, row).trimmed());
        return cars;
    }

    SqlDatabase db;
    std::unique_ptr<ReportTable> table;
    int displays = 0;
};

TEST(AnalysisWindows, TitleDoubleClicksSortTheResultTableAndAKeyNamingNoFieldKeepsItsOrder)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f1 = kit.Window("F1");
    FillFixture(f1->Results(), 4);
    SortedResults results(kit, *f1);
    struct Step
    {
        int column;
        const char* cars; // the grid's cars after the double-click
        int displays;     // refills so far
    };
    const Step steps[] = {
        {1, "3 14 21 7", 1}, // "Pos": the table starts on "Rank", so descending first
        {1, "7 21 14 3", 2}, // and ascending again
        {1, "3 14 21 7", 3}, // descending once more
        {3, "14 7 3 21", 4}, // "Class", then "Rank DESC" as the second key
        {3, "3 21 14 7", 5}, // "Class DESC", still "Rank DESC" second
        {9, "3 21 14 7", 6}, // the section "S1" names no field: the order stays, the grid refills
        {0, "3 21 14 7", 6}, // column 0 sorts nothing
        {7, "3 21 14 7", 6}, // nor column 7
        {2, "3 21 14 7", 7}, // "No" with "S1" as the second key: no such index either
        {3, "14 7 21 3", 8}, // "Class", then "No" (texts) as the second key
    };
    for (const Step& step : steps) {
        f1->TitleDoubleClick(step.column);
        EXPECT_EQ(SortedResults::Shown(*f1).join(QLatin1Char(' ')), QString::fromLatin1(step.cars)) << step.column;
        EXPECT_EQ(results.displays, step.displays) << step.column;
    }

    // The layout sorted by individual sections keeps its order.
    QAction* bySections = f1->Item(QStringLiteral("mnuSortbyIndividualSections"));
    ASSERT_TRUE(bySections);
    bySections->setChecked(true);
    f1->TitleDoubleClick(1);
    EXPECT_EQ(results.displays, 8);
    EXPECT_EQ(f1->SortOrder, (ReportSortOrder{"Class", "No"}));
}

// F3 prints its grid with the title row alone fixed, so the car rows print in their own colours,
// and fixes the rows above the laps again afterwards (up to 8 rows).
TEST(AnalysisWindows, LapTimesPrintWithOneFixedRowAndFixUpToEightRowsAfterwards)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f3 = kit.Window("F3");
    ScopedPickDialogHandlers scoped(PrintInto(kit.folders.Path(QStringLiteral("f3.pdf"))));
    ResultsModel& model = f3->Results().Model();
    // F3's painter colours its cells by their content, so the rows held fixed are read from the grid.
    const auto isFixed = [&](int gridRow) { return gridRow < f3->Results().FixedRows(); };
    struct Case
    {
        int cars;
        int fixedAfter;
    };
    for (const Case c : {Case{10, 8}, Case{2, 2}}) {
        FillFixture(f3->Results(), c.cars);
        f3->Results().SetFixedRows(c.fixedAfter);
        ASSERT_TRUE(isFixed(1));
        QList<bool> secondRowFixed; // at each restyle
        const QMetaObject::Connection watch =
            QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { secondRowFixed.append(isFixed(1)); });
        f3->Item(QStringLiteral("mnuPrint"))->trigger();
        QObject::disconnect(watch);
        EXPECT_EQ(secondRowFixed, (QList<bool>{false, true})) << c.cars;
        EXPECT_EQ(f3->Results().FixedRows(), c.fixedAfter) << c.cars;
        EXPECT_TRUE(isFixed(c.fixedAfter - 1)) << c.cars;
        if (c.fixedAfter <= c.cars) {
            EXPECT_FALSE(isFixed(c.fixedAfter)) << c.cars;
        }
    }
    EXPECT_TRUE(QFile::exists(kit.folders.Path(QStringLiteral("f3.pdf"))));
}

// The lap times of a big field (a column per car) print at a size a reader can read: the car
// columns that do not fit go on to the following pages, each page with the row titles.
TEST(AnalysisWindows, LapTimesOfABigFieldPrintLegiblyAcrossPagesWithTheRowTitles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    ModelBuildParams params;
    params.cars = 76;
    params.laps = 4;
    TAnalysisWindow* f3 = ShownLapTimes(kit, params);
    ASSERT_EQ(f3->Results().Grid().ColumnCount(), 77);
    const QString pdf = kit.folders.Path(QStringLiteral("f3.pdf"));
    ScopedPickDialogHandlers scoped(PrintInto(pdf));
    QWidget* grid = &f3->Results().View();
    grid->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(pdf));

    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    const int pages = words.last().page + 1;
    EXPECT_GT(pages, 1);
    // Every page of the table starts its rows with the row titles.
    QList<int> pagesWithTitles;
    for (const PdfWord& word : words)
        if (word.text == QLatin1String("FASTTIME") && !pagesWithTitles.contains(word.page))
            pagesWithTitles.append(word.page);
    EXPECT_EQ(pagesWithTitles.size(), pages);
    // Every rank title of the 76 columns is printed, and none below 5 points high.
    QSet<QString> legible;
    for (const PdfWord& word : words) {
        if (word.text == QLatin1String("FASTTIME")) {
            EXPECT_GE(word.height, 5.0) << "page " << word.page;
        }
        if (word.height >= 5.0)
            legible.insert(word.text);
    }
    for (int rank = 1; rank <= 76; ++rank)
        EXPECT_TRUE(legible.contains(QString::number(rank))) << rank;
}

TEST(AnalysisWindows, RowDoubleClicksOpenTheCarsTimeCardAndAFailingCardIsIgnored)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    QStringList opened;
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& car) { opened.append(car); };
    TAnalysisWindow* f1 = kit.Window("F1");
    TAnalysisWindow* f3 = kit.Window("F3");
    FillFixture(f1->Results());
    FillFixture(f3->Results());
    f3->CarNumberRow = 2;
    f1->RowDoubleClick(6, 2); // column 2 of the row, trimmed
    f1->RowDoubleClick(6, 0); // a title: none
    f3->RowDoubleClick(2, 1); // the clicked column's car cell, untrimmed
    f3->RowDoubleClick(0, 1); // the first column: none
    f3->TitleDoubleClick(2);  // F3 sorts nothing: the title row opens the card too
    EXPECT_EQ(opened, (QStringList{"14", " 14 ", " 14 "}));

    // F1 sorted by individual sections: the clicked group's car column.
    QAction* bySections = f1->Item(QStringLiteral("mnuSortbyIndividualSections"));
    ASSERT_TRUE(bySections);
    bySections->setChecked(true);
    f1->FirstSectionColumn = 2;
    f1->SectionColumnCount = 2;
    f1->Results().Grid().SetCell(4, 3, QStringLiteral("99"));
    opened.clear();
    f1->RowDoubleClick(5, 3);
    EXPECT_EQ(opened, QStringList{"99"});

    kit.main->TimeCards().hooks.showTimeCard = [](const QString&) { throw std::runtime_error("no card"); };
    f1->RowDoubleClick(2, 1);
    EXPECT_TRUE(f1->isWindow());
}

TEST(AnalysisWindows, TheCellModelPassesTheModelTesterWhileAFixtureRefillsIt)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f1 = kit.Window("F1");
    QAbstractItemModelTester tester(&f1->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    f1->show();
    for (const int cars : {3, 8, 1, 0, 5}) {
        FillFixture(f1->Results(), cars);
        EXPECT_EQ(f1->Results().Model().rowCount(), cars);
    }
}

// "Recalculate" finds every car's best sections again from its laps and ranks them; the window
// follows at its next refresh.
TEST(AnalysisWindows, RecalculateFindsEveryCarsBestSectionsAgainAndRanksThem)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    ModelBuildParams params;
    params.cars = 3;
    params.laps = 5;
    params.pitStops = 0;
    params.yellowPeriods = 0;
    BuildRaceModel(kit.model, params);
    PointViews(kit.model);
    const qsizetype sectors = kit.model.TrackModel.Sections.size() - 1; // the pit lane last
    std::vector<QList<int32_t>> built;
    for (TCompetitorInfo& car : kit.model.CompetitorList) {
        QList<int32_t> times;
        for (qsizetype k = 0; k < sectors; ++k)
            times.append(car.BestSections.Sections.at(k).SectionTime);
        built.push_back(times);
        car.BestSections = TLapTimes();
    }
    kit.model.Changes.BestSectionsChanged = false;
    TAnalysisWindow* f1 = kit.Window("F1");
    int rebuilds = 0;
    f1->report.rebuild = [&] { ++rebuilds; };
    f1->show();
    rebuilds = 0;

    f1->Item(QStringLiteral("mnuRecalculate"))->trigger();
    QList<int32_t> firstSectionRanks;
    for (qsizetype n = 0; n < kit.model.CompetitorList.size(); ++n) {
        const TLapTimes& best = kit.model.CompetitorList.at(n).BestSections;
        ASSERT_GE(best.Sections.size(), sectors) << n;
        for (qsizetype k = 0; k < sectors; ++k)
            EXPECT_EQ(best.Sections.at(k).SectionTime, built.at(size_t(n)).at(k)) << n << " " << k;
        firstSectionRanks.append(best.Sections.at(0).SectionRank);
    }
    std::sort(firstSectionRanks.begin(), firstSectionRanks.end());
    EXPECT_EQ(firstSectionRanks, (QList<int32_t>{1, 2, 3}));
    EXPECT_TRUE(kit.model.Changes.BestSectionsChanged);
    EXPECT_EQ(rebuilds, 0);
}

TEST(AnalysisWindows, PressingASectionCellOfTheSplitAnalysisShowsWhereTheCarSetItsBest)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    TSectionData section;
    section.Name = QStringLiteral("S1");
    kit.model.TrackModel.Sections.append(section);
    kit.model.TrackModel.SectionCount = 1;
    kit.model.CurrentSession.TimeDivisor = 1;
    kit.model.CurrentSession.TimeDigits = 3;
    const int car = FindCompetitor(kit.model, QStringLiteral("7"), true);
    TSectionTimes best;
    best.Lap = 4;
    best.ElapsedTime = 61500;
    best.TimeOfDay = int64_t(10 * 3600) * 1000;
    kit.model.CompetitorList[car].BestSections.Sections.append(best);
    PointViews(kit.model);
    TAnalysisWindow* f1 = kit.Window("F1");
    FillFixture(f1->Results());
    f1->FirstSectionColumn = 8;
    f1->SectionColumnCount = 3;
    const QString before = f1->Results().View().toolTip();
    f1->CellPressed(4, 1); // no section column: the hint stays
    EXPECT_EQ(f1->Results().View().toolTip(), before);
    f1->CellPressed(9, 1);
    EXPECT_EQ(f1->Results().View().toolTip(),
              QStringLiteral("Car #7\r\nS1 - 31.1\r\nLap 4\r\nElapsed Time: 1:01.500\r\nTOD: 10:00:00.000"));
    EXPECT_EQ(f1->ActiveCol, 9);
    EXPECT_EQ(f1->ActiveRow, 1);
}

// F3 draws the marker letters behind its lap times (pit, yellow, tow, ...) as colours and leaves
// them out of the text it shows. "Copy To Clipboard" (Ctrl+C) copies the grid as shown, "Copy RAW
// To Clipboard" (Ctrl+Alt+C) the cell values as the grid holds them, markers and all; both pressed
// on the grid as the user presses them.
TEST(AnalysisWindows, LapTimesCopyTheShownTextAndTheRawCopyTheValuesWithTheirMarkers)
{
    AnalysisKit kit;
    ASSERT_TRUE(kit.started);
    ModelBuildParams params;
    params.cars = 3;
    params.laps = 12;
    params.pitStops = 1;
    params.yellowPeriods = 1;
    TAnalysisWindow* f3 = ShownLapTimes(kit, params);
    QWidget* grid = &f3->Results().View();
    const auto copyWith = [&](QKeyCombination key) {
        QGuiApplication::clipboard()->clear();
        grid->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, key.key(), key.keyboardModifiers());
        QCoreApplication::processEvents();
        return QGuiApplication::clipboard()->text();
    };
    const QString shown = copyWith(Qt::CTRL | Qt::Key_C);
    const QString raw = copyWith(Qt::CTRL | Qt::ALT | Qt::Key_C);

    // A lap time with its markers behind it, as the lap cells of pit and yellow laps hold them.
    const QRegularExpression marked(QStringLiteral("\\d[PRYAT*]+(\\t|\\r|$)"));
    const QStringList shownLines = shown.split(QStringLiteral("\r\n"));
    const QStringList rawLines = raw.split(QStringLiteral("\r\n"));
    ASSERT_EQ(shownLines.size(), f3->Results().Grid().RowCount()) << shown.toStdString();
    ASSERT_EQ(rawLines.size(), shownLines.size()) << raw.toStdString();
    EXPECT_TRUE(raw.contains(marked)) << raw.toStdString();
    EXPECT_FALSE(shown.contains(marked)) << shown.toStdString();
    int markedCells = 0;
    for (qsizetype line = 0; line < rawLines.size(); ++line) {
        const QStringList rawCells = rawLines.at(line).split(QLatin1Char('\t'));
        const QStringList shownCells = shownLines.at(line).split(QLatin1Char('\t'));
        ASSERT_EQ(rawCells.size(), shownCells.size()) << line;
        for (qsizetype cell = 0; cell < rawCells.size(); ++cell) {
            // Each raw cell is the grid's value; the shown cell is the same time without its markers.
            EXPECT_EQ(rawCells.at(cell), f3->Results().Grid().Cell(int(cell), int(line))) << line << " " << cell;
            if (rawCells.at(cell).contains(marked)) {
                ++markedCells;
                QString value = rawCells.at(cell);
                value.remove(QRegularExpression(QStringLiteral("[PRYAT*]+$")));
                EXPECT_EQ(shownCells.at(cell), value) << line << " " << cell;
            }
        }
    }
    EXPECT_GT(markedCells, 0);
}
