/*
 * Runs the live windows inside a started program and checks how they dock, float, save, hide and
 * copy, and how the string table behind their grids follows a race. Each test builds its own
 * LiveKit, which installs window management and then the live windows, and reaches the windows by
 * name. Docking is driven by saved settings, the dock manager or a drop, and the outcome is read
 * from the dock manager, the host's pages or a settings file. The table test writes cells,
 * publishes them and compares the view and the model's signals. A started kit has docking locked
 * until SetLocked(false), which drops depend on.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/docksites.h"
#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/livewindows.h"
#include "reports/live/pitlanemonitor.h"
#include "shared/platform/svatimer.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dbgrid.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

// The program started with its window management and the live windows.
struct LiveKit : ProgramKit
{
    explicit LiveKit(const QStringList& arguments = {}, const std::function<void()>& beforeStart = {})
        : ProgramKit(arguments)
    {
        // The base kit is built by now but no window exists yet, so settings written here are in
        // place when the windows first read theirs.
        if (beforeStart)
            beforeStart();
        // Window management is installed before the live windows, so a window that docks while it
        // loads its settings finds the dock manager already there.
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
        });
    }
    // The factories belong to the window set's class, not to one kit, so they are cleared before
    // the next test installs its own. This body runs before the base kit is torn down.
    ~LiveKit() { WindowSet::ClearFactories(); }

    TLiveWindow* Window(const char* name) const
    {
        // Null means either that no window has this name or that it is not a live window, so
        // callers assert the result before using it.
        return dynamic_cast<TLiveWindow*>(windows->Find(QString::fromLatin1(name)));
    }
    // A window made on demand (a timing or custom window).
    TLiveWindow* Make(const char* className, const char* name) const
    {
        StartupWindowEntry entry;
        entry.ClassName = QString::fromLatin1(className);
        entry.ObjectName = QString::fromLatin1(name);
        entry.Caption = entry.ObjectName;
        // As with Window(), an object of another type comes back as null.
        return dynamic_cast<TLiveWindow*>(windows->Make(entry).Object);
    }
    DockManager& Docks() const { return management->Docks(); }
    // "Docking Locked" as its item's handler sets it: the dock manager and every dock site.
    void SetLocked(bool locked) const
    {
        // setChecked does not emit QAction's triggered signal, so ticking the item cannot stand in
        // for a user's click. The lock is therefore also passed to the dock manager directly.
        main->Item(QStringLiteral("mnuDisableDocking"))->setChecked(locked);
        main->Docks().SetLocked(locked);
    }
    IniFile Settings(const char* name) const
    {
        // Every call makes a new IniFile on a file in the kit's own folder. A test passes the same
        // object to LoadSettings or SaveSettings and then reads from it.
        return IniFile(folders.Path(QString::fromLatin1(name)), IniFile::Mode::Buffered);
    }

    bool started = false;
    WindowManagement* management = nullptr;
};

void ShowFloating(QWidget* window, const QRect& geometry)
{
    // The rectangle is set before the show, so a hidden window appears in its place at once. A
    // window already visible is just moved, since show() does nothing to it.
    window->setGeometry(geometry);
    window->show();
}

} // namespace

// --- Docking on load and the running order's writing rule ------------------------------------------

TEST(LiveWindowDocking, TheRunningOrderGoesBackBesideTheResultsAndSavesItsTopPanelAndSize)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    TLiveWindow* order = kit.Window("frmRunningOrder");
    ASSERT_TRUE(order);
    // All three saved names must lead to the same running-order site. Docking is still locked
    // here, so docking from saved settings does not wait for SetLocked(false).
    for (const char* saved : {"frmMain", "pnlTop", "splRunningOrder"}) {
        SCOPED_TRACE(saved);
        IniFile ini = kit.Settings("order.ini");
        ini.WriteBool(QStringLiteral("frmRunningOrder"), QStringLiteral("Docked"), true);
        ini.WriteString(QStringLiteral("frmRunningOrder"), QStringLiteral("DockSite"), QString::fromLatin1(saved));
        order->LoadSettings(ini, QString());
        EXPECT_EQ(kit.Docks().SiteOf(order), DockSiteName::RunningOrder);
        EXPECT_EQ(order->parentWidget(), kit.main->splRunningOrder);
        EXPECT_TRUE(order->isVisible());

        // Docked there it writes the top panel, after the form settings, and its size.
        IniFile written = kit.Settings("written.ini");
        ASSERT_TRUE(order->SaveSettings(written, QString(), nullptr));
        // The fallback is the opposite of the expected value, here and in the reads below, so a
        // key that was never written fails the check instead of passing by default.
        EXPECT_TRUE(written.ReadBool(QStringLiteral("frmRunningOrder"), QStringLiteral("Docked"), false));
        // The saved name is the same whichever of the three names was loaded, so one load and save
        // settles on a single spelling.
        EXPECT_EQ(written.ReadString(QStringLiteral("frmRunningOrder"), QStringLiteral("DockSite"), {}),
                  RunningOrderSavedSite);
        EXPECT_EQ(written.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("Width"), -1), order->width());
        EXPECT_EQ(written.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("Height"), -1),
                  order->height());
        // Floated again so that the next pass has to dock it anew. Left docked, the window would
        // already satisfy the site check before its settings were read.
        kit.Docks().Float(order);
    }

    // Floating: not docked, with its place and size.
    ShowFloating(order, QRect(140, 120, 310, 420));
    IniFile floating = kit.Settings("floating.ini");
    ASSERT_TRUE(order->SaveSettings(floating, QString(), nullptr));
    EXPECT_FALSE(floating.ReadBool(QStringLiteral("frmRunningOrder"), QStringLiteral("Docked"), true));
    EXPECT_EQ(floating.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("Left"), -1), order->x());
    EXPECT_EQ(floating.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("Width"), -1), order->width());
}

TEST(LiveWindowDocking, AnUnknownSiteDocksIntoTheMainTabsAndAMissingDockedKeyFloats)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    // The running order is in the list too: its own site is used for the names it knows, and other
    // names send it to the main tabs like the rest.
    for (const char* name : {"frmPitLaneMonitor", "frmTimeLineAudit", "frmFlagTimes", "frmRunningOrder"}) {
        SCOPED_TRACE(name);
        TLiveWindow* window = kit.Window(name);
        ASSERT_TRUE(window);
        for (const char* site : {"pgPaddock", ""}) {
            IniFile ini = kit.Settings("docks.ini");
            ini.WriteBool(QString::fromLatin1(name), QStringLiteral("Docked"), true);
            ini.WriteString(QString::fromLatin1(name), QStringLiteral("DockSite"), QString::fromLatin1(site));
            window->LoadSettings(ini, QString());
            EXPECT_EQ(kit.Docks().SiteOf(window), DockSiteName::MainTabs) << site;
        }
        // Without "Docked" the window floats again.
        IniFile none = kit.Settings(("none" + std::string(name) + ".ini").c_str());
        // The window comes here docked in the main tabs by the inner loop, so floating is a real
        // change. The file is named after the window, as in nonefrmFlagTimes.ini, and holds no
        // "Docked" key for it.
        none.WriteBool(QString::fromLatin1(name), QStringLiteral("Visible"), true);
        window->LoadSettings(none, QString());
        EXPECT_TRUE(window->isWindow());
        EXPECT_TRUE(window->isVisible());
    }
}

// The line chart reads its settings at start-up, before start-up made the dock host: the host is
// made then and takes it.
TEST(LiveWindowDocking, ADockHostPageSavedBeforeTheHostExistsMakesTheHost)
{
    // The lambda refers to the kit while its constructor is still running. That works because it
    // is called only after the ProgramKit part is complete; management is still null at that
    // moment.
    LiveKit kit({}, [&kit] {
        kit.WriteSettings(QStringLiteral("frmLineChart"), QStringLiteral("Docked"), QStringLiteral("1"));
        kit.WriteSettings(QStringLiteral("frmLineChart"), QStringLiteral("DockSite"), DockSiteName::Host);
    });
    ASSERT_TRUE(kit.started);
    TLiveWindow* chart = kit.Window("frmLineChart");
    ASSERT_TRUE(chart);
    TfrmDockHost* host = kit.management->DockHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(kit.windows->Find(QStringLiteral("frmDockHost")), host);
    EXPECT_EQ(kit.Docks().SiteOf(chart), DockSiteName::Host);
    // indexOf gives -1 for a widget that is not a page, so 0 shows both that the chart is in the
    // host and that it is the first page.
    EXPECT_EQ(host->pgPageControl->indexOf(chart), 0);
}

TEST(LiveWindowDocking, ResizingADockedWindowKeepsItsFloatingRectangle)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    kit.SetLocked(false);
    TLiveWindow* monitor = kit.Window("frmPitLaneMonitor");
    ShowFloating(monitor, QRect(160, 140, 420, 260));
    // Read back from the window and not taken from the requested rectangle, because the window may
    // adjust what it was given.
    const QRect floating = monitor->geometry();
    ASSERT_TRUE(kit.Docks().Dock(monitor, DockSiteName::MainTabs));
    // The size changes in two ways while docked: through the main window around the tabs, and
    // directly on the window. Neither may overwrite the remembered floating rectangle.
    kit.main->resize(kit.main->width() + 150, kit.main->height() + 90);
    monitor->resize(700, 500);
    // Makes sure the docked size really differs. With equal sizes the final comparison could pass
    // even if the docked size had replaced the floating one.
    ASSERT_NE(monitor->size(), floating.size());
    kit.main->Item(QStringLiteral("mnuUndockAll"))->trigger();
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_EQ(monitor->geometry(), floating);
}

// --- "detach" ------------------------------------------------------------------------------------------

TEST(LiveWindows, DetachGivesFourKindsTheirOwnTaskbarEntryAndKeepsTheOthersToolWindows)
{
    // Each pass starts a fresh program, because the option is given as a start argument.
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detach" : "plain");
        LiveKit kit(detached ? QStringList{QStringLiteral("-detach")} : QStringList{});
        ASSERT_TRUE(kit.started);
        const QList<QWidget*> own = {kit.Make("TF7", "F7_0"), kit.Window("frmRunningOrder"),
                                     kit.Window("frmPitLaneMonitor"), kit.Window("frmTimeLineAudit")};
        for (QWidget* window : own) {
            ASSERT_TRUE(window);
            // Without the option these four have a parent and are tool windows; with it they have
            // no parent and are not tool windows. Both facts are compared with the flag, so one
            // pair of checks serves both passes.
            EXPECT_EQ(window->parentWidget() == nullptr, detached) << window->objectName().toStdString();
            EXPECT_EQ(window->windowType() == Qt::Tool, !detached) << window->objectName().toStdString();
        }
        // These stay tool windows owned by the main window in both passes, so nothing here is
        // compared with the flag.
        const QList<QWidget*> tools = {kit.Window("frmLineChart"), kit.Window("frmFlagTimes"),
                                       kit.Make("TfrmCustomWindow", "frmCustomWindow_0")};
        for (QWidget* window : tools) {
            ASSERT_TRUE(window);
            EXPECT_EQ(window->parentWidget(), kit.main.get()) << window->objectName().toStdString();
            EXPECT_EQ(window->windowType(), Qt::Tool) << window->objectName().toStdString();
        }
    }
}

// --- Drops onto a floating live window -------------------------------------------------------------------

TEST(LiveWindowDrops, TwoFloatingWindowsBecomeTabsOfOneHostAtTheTargetsRectangle)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    TLiveWindow* order = kit.Window("frmRunningOrder");
    TLiveWindow* monitor = kit.Window("frmPitLaneMonitor");
    TLiveWindow* audit = kit.Window("frmTimeLineAudit");
    TLiveWindow* timing = kit.Make("TF7", "F7_0");
    TLiveWindow* chart = kit.Window("frmLineChart");
    for (QWidget* window : QList<QWidget*>{order, monitor, audit, timing, chart})
        ShowFloating(window, QRect(100, 100, 300, 200));
    // The target gets a rectangle unlike the 300 by 200 of the others, so the host's place can
    // only match it by having been taken from it.
    ShowFloating(order, QRect(220, 180, 330, 410));
    TfrmDockHost* host = kit.management->DockHost();
    ASSERT_TRUE(host);

    // Locked: no dock site at its show, and a drop does nothing.
    EXPECT_FALSE(order->IsDockSite());
    EXPECT_FALSE(order->DockClient(monitor));
    EXPECT_EQ(host->pgPageControl->count(), 0);
    // Unlocked, it becomes a dock site at its next show.
    kit.SetLocked(false);
    // Unlocking alone does not turn a visible window into a dock site. The state is settled when
    // the window is shown, hence the hide and show below.
    EXPECT_FALSE(order->IsDockSite());
    order->hide();
    order->show();
    EXPECT_TRUE(order->IsDockSite());

    // Taken before the drop, since afterwards the window is a page of the host and its geometry is
    // relative to its parent.
    const QRect target = order->geometry();
    ASSERT_TRUE(order->DockClient(monitor));
    EXPECT_EQ(host->geometry(), target);
    EXPECT_TRUE(host->isVisible());
    // The target and the dropped window both become pages, which makes 2.
    EXPECT_EQ(host->pgPageControl->count(), 2);
    // Once docked, the target is no longer a dock site itself.
    EXPECT_FALSE(order->IsDockSite());

    // A second drop onto another floating window joins the same host, which keeps its place.
    ASSERT_TRUE(audit->DockClient(timing));
    // The two pages already there plus the audit and timing windows make 4.
    EXPECT_EQ(host->pgPageControl->count(), 4);
    EXPECT_EQ(host->geometry(), target);

    // A docked target, and a window without the handler, take nothing.
    TLiveWindow* other = kit.Make("TF7", "F7_1");
    ShowFloating(other, QRect(50, 50, 200, 150));
    // The running order is refused as a target because it is now a page of the host. The chart
    // floats but takes no drops at all, so the new window stays on its own and the count stays at
    // 4.
    EXPECT_FALSE(order->DockClient(other));
    EXPECT_FALSE(chart->DockClient(other));
    EXPECT_TRUE(other->isWindow());
    EXPECT_EQ(host->pgPageControl->count(), 4);
}

// --- Hide, close and copy -------------------------------------------------------------------------------

TEST(LiveWindows, HidingSavesWhereTheWindowsSayAndClosingTheFlagTimesLeavesItDocked)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    TLiveWindow* order = kit.Window("frmRunningOrder");
    ShowFloating(order, QRect(123, 77, 300, 400));
    order->hide();
    // Opened after the hide, so it reads what hiding wrote to the file.
    IniFile saved(kit.SettingsFile());
    EXPECT_FALSE(saved.ReadBool(QStringLiteral("frmRunningOrder"), QStringLiteral("Visible"), true));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("Left"), -1), order->x());

    // The flag-times window keeps nothing when hidden; its "Close" hides it only while it floats.
    TLiveWindow* flags = kit.Window("frmFlagTimes");
    QAction* close = flags->Item(QStringLiteral("mnuClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    kit.SetLocked(false);
    ASSERT_TRUE(kit.Docks().Dock(flags, DockSiteName::MainTabs));
    // First while docked, where it must change nothing; then again below while floating, where it
    // hides the window.
    close->trigger();
    EXPECT_EQ(kit.Docks().SiteOf(flags), DockSiteName::MainTabs);
    kit.Docks().Float(flags);
    flags->show();
    close->trigger();
    EXPECT_FALSE(flags->isVisible());
    // A fresh read of the file after both closes: no section at all may exist, not merely an
    // unchanged one.
    EXPECT_FALSE(IniFile(kit.SettingsFile()).SectionExists(QStringLiteral("frmFlagTimes")));
}

TEST(LiveWindows, CopyImageToClipboardCopiesTheGridThePopupWasOpenedOn)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    for (const char* name : {"frmRunningOrder", "frmPitLaneMonitor", "frmFlagTimes"}) {
        SCOPED_TRACE(name);
        TLiveWindow* window = kit.Window(name);
        ShowFloating(window, QRect(100, 100, 320, 240));
        QAction* copy = window->Item(QStringLiteral("mnuCopyImageToClipboard"));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->text(), QStringLiteral("Copy Image To Clipboard"));
        EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        // Cleared in each pass, so an image left by the previous window cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        const QImage image = QGuiApplication::clipboard()->image();
        EXPECT_FALSE(image.isNull());
    }
    // The line chart has no such menu item, so the lookup gives null.
    EXPECT_FALSE(kit.Window("frmLineChart")->Item(QStringLiteral("mnuCopyImageToClipboard")));
}

// The column files of data-aware grids go beside the settings by path, whatever the current folder.
TEST(LiveWindows, GridColumnFilesAreWrittenIntoTheSettingsFolder)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    TLiveWindow* flags = kit.Window("frmFlagTimes");
    // The window owns the grid and the grid owns its model, so neither is deleted here. The grid's
    // object name matters: joined to the window's name it gives the column file,
    // frmFlagTimes_dbgFlags.dbg.
    auto* grid = new DBGrid(flags);
    grid->setObjectName(QStringLiteral("dbgFlags"));
    auto* fields = new QStandardItemModel(2, 2, grid);
    fields->setHorizontalHeaderLabels({QStringLiteral("Flag"), QStringLiteral("Time")});
    grid->setModel(fields);
    IniFile ini(kit.SettingsFile());
    ASSERT_TRUE(flags->SaveSettings(ini, QString(), nullptr));
    const QString settingsFolder = QFileInfo(SettingsPath).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(settingsFolder + QStringLiteral("/frmFlagTimes_dbgFlags.dbg")));
    // The same name is looked for in the current folder, to catch a path that was written relative
    // to it.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("frmFlagTimes_dbgFlags.dbg"))));
}

// --- The string table ---------------------------------------------------------------------------------------

// A fill as the live windows write theirs: each value by its column's exact title, hidden columns
// and column 0 left alone.
void FillLiveTable(ResultsGrid& grid, const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    int rows = 0;
    // The table is sized by the highest position, not by the number of cars. Positions 1, 2 and 5
    // give 5 rows, or 6 with the title row; with no placed car only the title row is left.
    for (const TCompetitorInfo& car : cars)
        rows = std::max(rows, int(car.Position));
    grid.SetRowCount(rows + 1);
    for (const TCompetitorInfo& car : cars) {
        // A car without a position has no row. Position 0 would land on the title row.
        if (car.Position <= 0)
            continue;
        const auto write = [&](const char* title, const QString& text) {
            // A negative column means that this title has no column to fill, and the value is
            // dropped. This is how a hidden column stays untouched.
            if (const int column = grid.FillColumn(QString::fromLatin1(title)); column >= 0)
                grid.SetCell(column, car.Position, text);
        };
        write("Pos", QString::number(car.Position));
        write("Nr", car.Number);
        write("Laps", QString::number(car.Laps));
        write("Status", car.Status);
    }
}

TEST(LiveStringTable, FollowsAGeneratedRaceWithHiddenAndMovedColumnsUnderTheModelTester)
{
    LiveKit kit;
    ASSERT_TRUE(kit.started);
    // The pit-lane monitor's grid, a live window's string table, with the monitor's own refresh
    // held so that only this test fills it.
    TLiveWindow* order = kit.Window("frmPitLaneMonitor");
    ReportGrid& results = *order->Results();
    ResultsModel& model = results.Model();
    // In this mode a broken model rule, such as a wrong index or a mismatched row signal, ends the
    // run at once instead of being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ShowFloating(order, QRect(100, 100, 400, 500));
    auto* monitor = qobject_cast<TfrmPitLaneMonitor*>(order);
    ASSERT_NE(monitor, nullptr);
    // The monitor's timer would otherwise refill the same grid with its own values between the
    // steps of this test.
    monitor->Timer().SetEnabled(false);
    ResultsGrid& grid = results.Grid();
    // The title row is the window's layout; its rebuild entry refills the rows under it.
    model.SetTitles({QStringLiteral("nr"), QStringLiteral("Pos"), QStringLiteral("Nr"), QStringLiteral("Status"),
                     QStringLiteral("Laps")});
    for (int column = 0; column < 5; ++column)
        model.SetColumnWidth(column, 40); // not the widths the monitor gave its own columns
    // Width 0 hides a column. Here it is "Status", and the view must follow.
    model.SetColumnWidth(3, 0);
    int rebuilds = 0;
    // Replaces the window's own rebuild, so that a layout change during the feed refills the table
    // with this test's columns and is counted.
    order->report.rebuild = [&] {
        ++rebuilds;
        FillLiveTable(grid, kit.model);
        model.Publish();
    };
    // Counts as the first rebuild, so a count above 1 at the end proves that the feed caused
    // another.
    order->Rebuild();
    LiveSectionsView& view = results.View();
    EXPECT_TRUE(view.isColumnHidden(3));
    // The user drags "Laps" before "Nr": the column moves with its data and keeps its width.
    model.SetColumnWidth(4, 33);
    // Moving position 4 to 2 shifts "Nr" from 2 to 3 and the hidden "Status" from 3 to 4. Later
    // cell numbers in this test use the new order.
    view.horizontalHeader()->moveSection(4, 2);
    ASSERT_EQ(grid.Titles(), (QStringList{QStringLiteral("nr"), QStringLiteral("Pos"), QStringLiteral("Laps"),
                                          QStringLiteral("Nr"), QStringLiteral("Status")}));
    // 33 is set on this column alone while the other visible ones have 40, so it shows that the
    // width travelled with the column.
    EXPECT_EQ(grid.ColumnWidth(2), 33);
    EXPECT_TRUE(view.isColumnHidden(4));
    // The grid's own columns are reordered and the header returns to its natural order. If the
    // header kept the move as well, it would be applied twice.
    for (int column = 0; column < grid.ColumnCount(); ++column)
        EXPECT_EQ(view.horizontalHeader()->visualIndex(column), column);

    int checked = 0;
    RaceFeedSettings settings;
    settings.cars = 8;
    // 0.05 hours is 180 seconds, and at about 40 seconds a lap that gives each car roughly four
    // laps, enough for positions to change while the test stays short.
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    settings.yellowsPerHour = 0; // a yellow freezes the monitor's order and lays its own columns out
    kit.FeedInChunks(GenerateRaceFeedText(settings), 40, [&] {
        FillLiveTable(grid, kit.model);
        model.Publish();
        for (int row = 1; row < grid.RowCount(); ++row) {
            // The hidden column and column 0 (whose title differs only in case) stay empty.
            EXPECT_TRUE(grid.Cell(4, row).isEmpty());
            EXPECT_TRUE(grid.Cell(0, row).isEmpty());
            // Column 3 is now "Nr". A row without a number has no car in it yet and is skipped.
            if (!grid.Cell(3, row).isEmpty()) {
                // Cells are written at the row equal to the car's position, so the "Pos" text must
                // repeat the row number.
                EXPECT_EQ(grid.Cell(1, row), QString::number(row));
                ++checked;
            }
        }
    });
    // Without this the loop could pass by never meeting a filled row.
    EXPECT_GT(checked, 0);
    EXPECT_GT(rebuilds, 1); // the new session

    // A fill that changes one cell announces that row alone, once.
    ASSERT_GT(grid.RowCount(), 3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The race has not moved on, so this writes the values already there. Only the next line makes
    // a real difference, and unchanged cells must not be announced.
    FillLiveTable(grid, kit.model);
    grid.SetCell(2, 3, QStringLiteral("999"));
    model.Publish();
    ASSERT_EQ(changed.size(), 1);
    // Grid row 3 is model row 2, because the grid counts the title row as row 0 and the model does
    // not. The first and last index of the signal both name it, so the range is one row.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
}
