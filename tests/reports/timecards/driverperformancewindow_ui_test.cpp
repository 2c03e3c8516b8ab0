/*
 * Drives the driver performance window as a user would, through its menu items and column titles,
 * and checks what its grid, files and printout show. Each test starts its own program kit, feeds a
 * race into it and then looks the window up by name. The options that decide which cars are listed
 * are set before the rows are read. Input and print dialogs are answered by handlers that a test
 * installs for its own scope.
 */
#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/driverperformancewindow.h"
#include "reports/timecards/driverreports.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/userprompts.h"
#include "timecardkit.h"
#include "ui/dbgrid.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace {

struct DriverKit : ReportKit
{
    DriverKit() : ReportKit(InstallDriverReports) {}
    TfrmDriverPerformance* Report() const
    {
        // The cast gives null when no window has this name or when it is of another type.
        return dynamic_cast<TfrmDriverPerformance*>(windows->Find(QStringLiteral("frmDriverPerformance")));
    }
};

// The start-up window is the real report; with "Show All Cars" it follows the race as it arrives
// (its model checked throughout) and ends with a row per driver and car.
TEST(DriverPerformanceWindow, FollowsTheRace)
{
    DriverKit kit;
    ASSERT_TRUE(kit.started);
    TfrmDriverPerformance* report = kit.Report();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Driver Performance");
    // Attached before the race is fed, so each change to the rows is checked as it happens, and
    // fatal mode ends the run at the first broken model rule. It is declared after the kit and so
    // goes away before the model it watches.
    QAbstractItemModelTester tester(&report->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_GT(ShowAllAndFeedPitStopRace(kit, *report), 0);
    const int rows = report->Model().rowCount();
    // A car with several drivers has several rows, so the cars give only a lower bound.
    ASSERT_GE(rows, int(kit.model.CompetitorList.size()));
    // P numbers the rows in the shown order; every row has laps and a fastest lap.
    QStringList places;
    for (int row = 1; row <= rows; ++row)
        places << QString::number(row);
    EXPECT_EQ(Column(*report, "P", Qt::DisplayRole), places);
    for (const QString& laps : Column(*report, "Laps"))
        EXPECT_GT(laps.toInt(), 0);
    for (const QString& fast : Column(*report, "FastTime"))
        EXPECT_GT(fast.toDouble(), 0);
    // The titles show the counts in force before anything is set, 3 and 10 laps.
    EXPECT_EQ(report->Model().headerData(FieldColumn(*report, "Top_A"), Qt::Horizontal).toString(), "Top 3");
    EXPECT_EQ(report->Model().headerData(FieldColumn(*report, "Top_B"), Qt::Horizontal).toString(), "Top 10");
    // Refresh rebuilds: the same rows.
    const QStringList drivers = Column(*report, "Driver");
    // Comparing the whole column checks the order of the rows as well as their number.
    report->Item("mnuRefresh")->trigger();
    EXPECT_EQ(Column(*report, "Driver"), drivers);
}

// Title clicks: ascending, descending, ascending; another column makes the former the second key.
// "Set # Laps To Compare" and a rating typed as blanks.
TEST(DriverPerformanceWindow, SortsCountsAndRatings)
{
    DriverKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    TfrmDriverPerformance* report = kit.Report();
    report->SetChecked("mnuShowAll", true);
    report->SetChecked("mnuExcludeOtherClasses", false);
    report->show();
    // The order checks below would say little with only a few rows.
    ASSERT_GT(report->Model().rowCount(), 3);
    const int driver = FieldColumn(*report, "Driver");
    report->SelectIndex(driver);
    EXPECT_EQ(report->SortOrder().First, "Driver");
    report->SelectIndex(driver);
    EXPECT_EQ(report->SortOrder().First, "Driver DESC");
    QStringList drivers = Column(*report, "Driver");
    // Compared in lower case and only between the two ends, so this shows the direction of the
    // sort and not the place of each row.
    EXPECT_GE(drivers.first().toLower(), drivers.last().toLower());
    report->SelectIndex(driver);
    EXPECT_EQ(report->SortOrder().First, "Driver");
    report->SelectIndex(FieldColumn(*report, "Laps"));
    EXPECT_EQ(report->SortOrder().First, "Laps");
    EXPECT_EQ(report->SortOrder().Previous, "Driver");
    const QStringList laps = Column(*report, "Laps");
    // Compared as numbers, because as text "10" would come before "9". Equal lap counts may follow
    // each other.
    for (qsizetype i = 1; i < laps.size(); ++i)
        EXPECT_LE(laps[i - 1].toInt(), laps[i].toInt());

    // The command asks twice. The first answer sets CountA to 0.25, and the second is no count, so
    // CountB keeps its 10.
    std::deque<QString> answers = {QStringLiteral("25%"), QStringLiteral("abc")};
    QStringList prompts;
    DialogHandlers handlers;
    handlers.input = [&](const QString&, const QString& prompt, const QString& value) {
        prompts << prompt;
        // Once the answers are used up the offered value is returned, as if the user had accepted
        // it.
        if (answers.empty())
            return value;
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    };
    // The handler refers to the answers and prompts above, so they are declared first and outlive
    // it.
    ScopedDialogHandlers scoped(handlers);
    report->Item("mnuSetLapsToCompare")->trigger();
    EXPECT_DOUBLE_EQ(report->CountA, 0.25);
    EXPECT_DOUBLE_EQ(report->CountB, 10);
    EXPECT_EQ(prompts.first(), "First top number or % of laps to compare (3).");
    EXPECT_EQ(report->Model().headerData(FieldColumn(*report, "Top_A"), Qt::Horizontal).toString(), "Top 25%");

    // A rating typed as blanks is stored empty, in the row and in "Drivers.txt".
    answers = {QStringLiteral("   ")};
    const QString name = report->Model().index(0, driver).data(Qt::EditRole).toString();
    // The driver has a rating before the blank answer is given, so an empty result shows that it
    // was replaced.
    kit.main->DriverRatings()->WriteString("Driver Classification", name, "Pro");
    report->AssignRating(0, FieldColumn(*report, "Rating"));
    EXPECT_EQ(prompts.last(), name + " Classification");
    EXPECT_TRUE(kit.main->DriverRatings()->ValueExists("Driver Classification", name));
    // The fallback "x" would come back for a missing key, so an empty text means that the key is
    // there with an empty value.
    EXPECT_EQ(kit.main->DriverRatings()->ReadString("Driver Classification", name, "x"), "");
    EXPECT_EQ(report->Model().index(0, FieldColumn(*report, "Rating")).data(Qt::EditRole).toString(), "");
}

// Save layout writes "DriverPerformanceReport.dbg" in the data folder and nothing in the current
// folder; Load Layout restores it. The printed title names the event and track.
TEST(DriverPerformanceWindow, LayoutAndOutput)
{
    DriverKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    // Set after the feed, so these names hold when the title is printed, whatever the feed
    // contained.
    kit.model.CurrentSession.EventName = "Autumn Cup";
    kit.model.CurrentSession.TrackName = "Harbour Park";
    TfrmDriverPerformance* report = kit.Report();
    report->SetChecked("mnuShowAll", true);
    report->SetChecked("mnuExcludeOtherClasses", false);
    report->show();
    DBGrid& grid = report->Grid();
    const int gl = FieldColumn(*report, "GL");
    // HideColumn takes no argument and works on the active column, so that is chosen first.
    report->ActiveCol = gl;
    report->HideColumn();
    EXPECT_TRUE(grid.isColumnHidden(gl));
    report->Item("Savelayout1")->trigger();
    EXPECT_TRUE(QFile::exists(DataFolder + "DriverPerformanceReport.dbg"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("DriverPerformanceReport.dbg")));
    // The column has to be visible again before the layout is loaded, or the last check would pass
    // without the file being read.
    report->Item("mnuResetColumns")->trigger();
    EXPECT_FALSE(grid.isColumnHidden(gl));
    report->Item("LoadLayout1")->trigger();
    EXPECT_TRUE(grid.isColumnHidden(gl));
    EXPECT_GT(report->Model().rowCount(), 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("drivers.pdf");
    PickDialogHandlers handlers;
    // Takes the place of the print dialog: it sends the pages to a PDF file, and returning true
    // lets the printing go on.
    handlers.print = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ScopedPickDialogHandlers scoped(handlers);
    report->Item("mnuPrint")->trigger();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // The text is checked only where pdftotext can be run and ends without an error within 20
    // seconds. Elsewhere this part is skipped and does not fail.
    if (text.waitForFinished(20000) && text.exitCode() == 0) {
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // The expected text stops before the time of printing, which differs from run to run.
        EXPECT_TRUE(printed.contains("Driver Performance Autumn Cup-Harbour Park (Printed at:"))
            << printed.toStdString();
    }
}

} // namespace
