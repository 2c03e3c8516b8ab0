#include "app/analysisframeservices.h"
#include "reports/timecards/driverreports.h"
#include "reports/timecards/drivetimeswindow.h"
#include "reports/timecards/stintreports.h"
#include "reports/timecards/stintreportwindow.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/platform/svatimer.h"
#include "support/manualtickclock.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"

#include "timecardkit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

struct DriveTimesKit : ReportKit
{
    DriveTimesKit()
        : ReportKit([](TfrmMain& m) {
              InstallTimeCards(m);
              InstallStintReports(m);
              InstallDriverReports(m);
          })
    {
    }
    TfrmDriveTimesReport* Report() const
    {
        return dynamic_cast<TfrmDriveTimesReport*>(windows->Find(QStringLiteral("frmDriveTimesReport")));
    }
};

// A restart with the report left open (docked in the main window): it shows at start-up, before
// the session database is open, without an error, and fills once the database is there and the
// race arrives. While the database is closed again (another session's database taking its place)
// its refresh key, a display tick and "Filter < 90%" read nothing and show nothing; with the
// database open again the next tick fills it.
TEST(DriveTimesWindow, WhileTheDatabaseIsClosedTheReportWaitsForIt)
{
    struct RestartKit : ProgramKit
    {
        ~RestartKit() { WindowSet::ClearFactories(); }
    } kit;
    kit.WriteSettings(QStringLiteral("frmDriveTimesReport"), QStringLiteral("Docked"), QStringLiteral("1"));
    kit.WriteSettings(QStringLiteral("frmDriveTimesReport"), QStringLiteral("DockSite"), QStringLiteral("pgMain"));
    kit.WriteSettings(QStringLiteral("frmDriveTimesReport"), QStringLiteral("mnuShowAll"), QStringLiteral("1"));
    kit.WriteSettings(QStringLiteral("frmDriveTimesReport"), QStringLiteral("mnuExcludeOtherClasses"),
                      QStringLiteral("0"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& m) {
        RegisterAlertWindow(m);
        InstallWindowManagement(m, *kit.windows);
        InstallTimeCards(m);
        InstallStintReports(m);
        InstallDriverReports(m);
    }));
    auto* report = dynamic_cast<TfrmDriveTimesReport*>(kit.windows->Find(QStringLiteral("frmDriveTimesReport")));
    ASSERT_NE(report, nullptr);
    // Docked beside the live sections, it stands behind their page until its tab is clicked.
    QTabBar* tabs = kit.main->pgMain->tabBar();
    ASSERT_GE(kit.main->pgMain->indexOf(report), 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kit.main->pgMain->indexOf(report)).center());
    QTRY_VERIFY_WITH_TIMEOUT(report->isVisible(), 30000);
    EXPECT_EQ(kit.dialogs.messages, QStringList());
    SessionDatabase& db = TheSessionDatabase();
    ASSERT_TRUE(db.Session.isOpen());
    const std::string& feed = PitStopRace().feed;
    kit.FeedInChunks(feed.substr(0, feed.find("\r\n", feed.size() / 2) + 2), 400);
    report->FormShow();
    const int rows = report->Model().rowCount();
    ASSERT_GT(rows, 0);

    const QString file = db.Session.fileName();
    db.Session.close();
    QTest::keyClick(&report->Grid(), Qt::Key_F5);
    kit.main->triggerUpdateDisplays();
    kit.model.CurrentSession.RunType = QStringLiteral("R");
    report->Item("mnuFilter90percent")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(report->Model().rowCount(), 0);
    EXPECT_EQ(kit.dialogs.messages, QStringList());

    ASSERT_TRUE(CreateSessionDatabase(kit.model, file, false).TablesPrepared);
    report->SetChecked("mnuFilter90percent", false);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(report->Model().rowCount(), rows);
}

// The start-up window is the real report; with "Show All Cars" it follows the race as it arrives
// (its model checked throughout) and ends with a row per driver, every stint in its columns.
TEST(DriveTimesWindow, FollowsTheRace)
{
    DriveTimesKit kit;
    ASSERT_TRUE(kit.started);
    TfrmDriveTimesReport* report = kit.Report();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Drive Times Report");
    QAbstractItemModelTester tester(&report->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_GT(ShowAllAndFeedPitStopRace(kit, *report), 0);
    ASSERT_GE(report->Model().rowCount(), int(kit.model.CompetitorList.size()));
    EXPECT_GT(report->Drives().MaxStintID, 1);
    for (const QString& total : Column(*report, "TotalTime"))
        EXPECT_GT(total.toDouble(), 0);
    // The drive window's limits reach the stint report.
    EXPECT_EQ(report->DriveTimes().Window, report->DriveTimeWindow);

    // "Hide Previous Stints" checks "Reverse Stints" and leaves the first pair shown.
    report->SetChecked("mnuReverseStints", false);
    QAction* hide = report->Item("mnuHidePreviousStints");
    ASSERT_NE(hide, nullptr);
    hide->trigger();
    EXPECT_TRUE(report->Checked("mnuReverseStints"));
    EXPECT_FALSE(report->Grid().isColumnHidden(FieldColumn(*report, "Stint_1_In")));
    EXPECT_TRUE(report->Grid().isColumnHidden(FieldColumn(*report, "Stint_2_In")));
    // "Show All Cars" unchecks "Filter < 90%".
    report->SetChecked("mnuFilter90percent", true);
    report->Item("mnuShowAll")->trigger();
    EXPECT_FALSE(report->Checked("mnuFilter90percent"));

    // A double-click opens the stint report of the row's car.
    report->SetChecked("mnuShowAll", true);
    report->FormShow();
    const QString car = Column(*report, "Car").value(0);
    ASSERT_FALSE(car.isEmpty());
    report->DoubleClick(0);
    bool shown = false;
    for (AnalysisWindow* window : kit.registry.Group(WindowGroup::StintReports))
        if (auto* stints = dynamic_cast<TfrmStintReport*>(window); stints && stints->CarListText() == car)
            shown = stints->isVisible();
    EXPECT_TRUE(shown);
}

// The limit commands ask with the current value, show the new one in their captions and end with
// the rebuild; "Filter < 90%" outside a race only rebuilds; "All" of "Classes" checks every class.
TEST(DriveTimesWindow, CommandsAskShowTheirLimitsAndRebuild)
{
    DriveTimesKit kit;
    ASSERT_TRUE(kit.started);
    TfrmDriveTimesReport* report = kit.Report();
    ASSERT_NE(report, nullptr);
    ShowAllAndFeedPitStopRace(kit, *report);
    ASSERT_GT(report->Model().rowCount(), 0);
    const int divisor = std::max(1, kit.model.CurrentSession.TimeDivisor);

    QStringList defaults;
    DialogHandlers handlers;
    handlers.input = [&](const QString& caption, const QString&, const QString& value) {
        defaults << value;
        return caption == "Set Maximum Drive Time in Window" ? QStringLiteral("4h") : QString();
    };
    ScopedDialogHandlers scoped(handlers);
    const int64_t maxBefore = report->DriveTimeMax;
    report->Item("mnuSetMaxInWindow")->trigger();
    EXPECT_EQ(defaults.last(), DriveLimitText(maxBefore, divisor));
    EXPECT_EQ(report->DriveTimeMax, int64_t(4) * 3600 * 1000 * divisor);
    EXPECT_EQ(report->Item("mnuSetMaxInWindow")->text(), "Set Max in Window (4h)");
    // An empty answer switches the window rules off; the rows are made again.
    const int64_t windowBefore = report->DriveTimeWindow;
    report->Item("mnuSetDriveWindow")->trigger();
    EXPECT_EQ(defaults.last(), DriveLimitText(windowBefore, divisor));
    EXPECT_EQ(report->DriveTimeWindow, 0);
    EXPECT_GT(report->Model().rowCount(), 0);

    kit.model.CurrentSession.RunType = QStringLiteral("P");
    const QStringList cars = report->CarList;
    report->Item("mnuFilter90percent")->trigger();
    EXPECT_TRUE(report->Checked("mnuFilter90percent"));
    EXPECT_EQ(report->CarList, cars);
    EXPECT_GT(report->Model().rowCount(), 0);

    report->Item("mnuAllClasses")->trigger();
    EXPECT_FALSE(report->Checked("mnuAllClasses"));
    const QMenu* classes = report->SubMenu("mnuClasses");
    ASSERT_NE(classes, nullptr);
    for (const QAction* item : classes->actions())
        if (item->isCheckable() && item->objectName() != "mnuAllClasses") {
            EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
        }
}

// Every second while it is shown the timer refreshes the rows: a running stint's time follows the
// session clock with no lap in between. Hidden, it stops and drops its table.
TEST(DriveTimesWindow, TimerRefreshesTheRunningStints)
{
    using namespace std::chrono_literals;
    DriveTimesKit kit;
    ASSERT_TRUE(kit.started);
    // The race up to its middle: the drivers in the cars are running their stints.
    const std::string& feed = PitStopRace().feed;
    kit.Feed(feed.substr(0, feed.find("\r\n", feed.size() / 2) + 2), 400);
    auto clock = std::make_shared<ManualTickClock>();
    TfrmDriveTimesReport report(MainWindowFrameServices(*kit.main), DriverReportServicesOf(*kit.main), clock, nullptr);
    report.SetChecked("mnuShowAll", true);
    report.SetChecked("mnuExcludeOtherClasses", false);
    report.show();
    report.FormShow();
    ASSERT_TRUE(report.Timer().Enabled());
    const QStringList before = Column(report, "TotalTime");
    ASSERT_FALSE(before.isEmpty());
    // A minute on, as the feed's heartbeat moves the session clock: a display tick that comes
    // before the report's own points the views at the session again.
    kit.model.CurrentSession.ElapsedSeconds += 60;
    kit.model.ViewSession.ElapsedSeconds = kit.model.CurrentSession.ElapsedSeconds;
    ASSERT_TRUE(clock->AwaitDeadline(1000ms));
    clock->Advance(1000ms);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Column(report, "TotalTime") != before; }));
    const QStringList after = Column(report, "TotalTime");
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype row = 0; row < after.size(); ++row)
        EXPECT_GE(after[row].toDouble(), before[row].toDouble()) << row;
    report.hide();
    EXPECT_FALSE(report.Timer().Enabled());
    EXPECT_EQ(report.Drives().Table(), nullptr);
}

} // namespace
