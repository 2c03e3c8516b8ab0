#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/stintreports.h"
#include "reports/timecards/stintreportwindow.h"
#include "reports/timecards/timecards.h"
#include "shared/timetext.h"
#include "timecardkit.h"
#include "ui/dbgrid.h"
#include "ui/gridautosize.h"
#include "ui/pickdialogkit.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct StintKit : ReportKit
{
    StintKit()
        : ReportKit([](TfrmMain& m) {
              InstallTimeCards(m);
              InstallStintReports(m);
          })
    {
    }
    TfrmStintReport* Report() const
    {
        return dynamic_cast<TfrmStintReport*>(windows->Find(QStringLiteral("frmStintReport")));
    }
    int Stints(const QString& number) const
    {
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (car.Number == number)
                return int(car.Stints.size());
        return 0;
    }
    int AllStints() const
    {
        int stints = 0;
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (!car.ClassName.isEmpty() && !car.Number.startsWith('E') && !car.Number.startsWith("SC"))
                stints += int(car.Stints.size());
        return stints;
    }
};

// The start-up window is the real report; with "Include All Cars" it follows the race as it
// arrives (its model checked throughout) and ends with a row per stint of every classed car.
TEST(StintReportWindow, FollowsTheRaceWithEveryClassedCar)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    TfrmStintReport* report = kit.Report();
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->PerCar());
    // Nothing to show while the competitor list is empty: no table yet.
    report->show();
    EXPECT_EQ(report->Stints().Table(), nullptr);
    report->SetChecked("mnuIncludeAllCars", true);
    QAbstractItemModelTester tester(&report->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    int rowsSeen = 0;
    kit.Feed(PitStopRace().feed, 60, [&] { rowsSeen = std::max(rowsSeen, report->Model().rowCount()); });
    for (int tick = 0; tick < 3; ++tick)
        kit.main->triggerUpdateDisplays();
    EXPECT_GT(rowsSeen, 0);
    ASSERT_NE(report->Stints().Table(), nullptr);
    EXPECT_GT(kit.AllStints(), int(kit.model.CompetitorList.size()));
    EXPECT_EQ(report->Model().rowCount(), kit.AllStints());
    EXPECT_EQ(report->windowTitle(), "Stint Times ");
    // No drive-times report: TimeInWindow is hidden.
    EXPECT_TRUE(report->Grid().isColumnHidden(FieldColumn(*report, "TimeInWindow")));
    // Refresh rebuilds: same rows.
    const QStringList drivers = Column(*report, "Driver");
    report->Item("mnuRefresh")->trigger();
    EXPECT_EQ(Column(*report, "Driver"), drivers);
}

// ShowStintReport reuses a hidden per-car window or the one showing the car, else makes one.
TEST(StintReportWindow, ShowStintReportReusesWindows)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    const QString a = PitStopRace().cars.at(0);
    const QString b = PitStopRace().cars.at(1);
    const QString c = PitStopRace().cars.at(2);
    TfrmStintReport* first = ShowStintReport(*kit.main, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "StintReport_0");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Model().rowCount(), kit.Stints(a));
    EXPECT_EQ(Column(*first, "Car").removeDuplicates(), kit.Stints(a) - 1);
    EXPECT_EQ(ShowStintReport(*kit.main, a), first);
    TfrmStintReport* second = ShowStintReport(*kit.main, b);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->objectName(), "StintReport_1");
    EXPECT_EQ(kit.registry.Group(WindowGroup::StintReports).size(), 2);
    first->Item("mnuClose")->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(ShowStintReport(*kit.main, c), first);
    EXPECT_EQ(first->CarListText(), c);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(Column(*first, "Car"), QStringList(kit.Stints(c), c));
    // A number that names no car shows no rows.
    TfrmStintReport* none = ShowStintReport(*kit.main, "999");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Model().rowCount(), 0);
    EXPECT_EQ(kit.registry.Group(WindowGroup::StintReports).size(), 3);
}

// Title clicks sort ascending, descending, then by another column with the former second; a
// double-click opens the car's time card or a stint editor by its column.
TEST(StintReportWindow, SortsAndDispatchesDoubleClicks)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    TfrmStintReport* report = kit.Report();
    report->SetChecked("mnuIncludeAllCars", true);
    report->show();
    ASSERT_GT(report->Model().rowCount(), 3);
    // First by the stint's first lap.
    QStringList laps = Column(*report, "Lap_IN");
    QStringList sorted = laps;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
    EXPECT_EQ(laps, sorted);

    const int driver = FieldColumn(*report, "Driver");
    const int lapsColumn = FieldColumn(*report, "Laps");
    report->SelectIndex(driver);
    EXPECT_EQ(report->SortOrder().First, "Driver");
    QStringList drivers = Column(*report, "Driver");
    QStringList expected = drivers;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(drivers, expected);
    report->SelectIndex(driver);
    EXPECT_EQ(report->SortOrder().First, "Driver DESC");
    drivers = Column(*report, "Driver");
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(drivers.first().toLower(), expected.first().toLower());
    report->SelectIndex(lapsColumn);
    EXPECT_EQ(report->SortOrder().First, "Laps");
    EXPECT_EQ(report->SortOrder().Previous, "Driver DESC");
    const QStringList byLaps = Column(*report, "Laps");
    for (qsizetype i = 1; i < byLaps.size(); ++i)
        EXPECT_LE(byLaps[i - 1].toInt(), byLaps[i].toInt());

    QStringList cards;
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& car) { cards << car; };
    QStringList edits;
    int inserts = 0;
    report->editStintField = [&](const QString& field) { edits << (field.isEmpty() ? "all" : field); };
    report->insertStint = [&] { ++inserts; };
    const QString car = report->Model().index(0, FieldColumn(*report, "Car")).data(Qt::EditRole).toString();
    report->DoubleClick(0, FieldColumn(*report, "Car"), false);
    EXPECT_EQ(cards, QStringList{car});
    report->DoubleClick(0, FieldColumn(*report, "Lap_OUT"), false);
    report->DoubleClick(0, FieldColumn(*report, "TOD_IN"), false);
    report->DoubleClick(0, driver, false);
    report->DoubleClick(0, driver, true);
    EXPECT_EQ(edits, (QStringList{"Lap_OUT", "TOD_IN", "all"}));
    EXPECT_EQ(inserts, 1);
    // Each row is known by its car and stint.
    const std::optional<StintRowKey> key = report->RowKey(0);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Car, car);
}

// Columns: Hide Column after a right click, Reset Columns, Save layout into "VI2_PitStops.dbg"
// beside the settings file (keeping another grid's entry), Load Layout from there.
// Every heading the report shows is whole ("Lap_OUT", "OutRank"), also after Reset Columns.
TEST(StintReportWindow, EveryShownHeadingIsWhole)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    TfrmStintReport* report = ShowStintReport(*kit.main, PitStopRace().cars.at(0));
    ASSERT_NE(report, nullptr);
    DBGrid& grid = report->Grid();
    for (const bool reset : {false, true}) {
        if (reset)
            report->Item("mnuResetColumns")->trigger();
        int shown = 0;
        for (int column = 0; column < grid.FieldCount(); ++column) {
            if (grid.isColumnHidden(column))
                continue;
            ++shown;
            const QString title = grid.DisplayLabel(column);
            EXPECT_GE(grid.columnWidth(column), GridTitleWidth(grid, title)) << title.toStdString() << " " << reset;
        }
        EXPECT_GT(shown, 5);
    }
}

TEST(StintReportWindow, ColumnsLayoutsAndOutput)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    kit.model.CurrentSession.EventName = "Autumn Cup";
    kit.model.CurrentSession.TrackName = "Harbour Park";
    TfrmStintReport* report = ShowStintReport(*kit.main, PitStopRace().cars.at(0));
    ASSERT_NE(report, nullptr);
    DBGrid& grid = report->Grid();
    const int average = FieldColumn(*report, "Average");
    report->ActiveCol = average;
    report->HideColumn();
    EXPECT_TRUE(grid.isColumnHidden(average));

    const QString layout = PitStopsLayoutFile();
    EXPECT_EQ(QFileInfo(layout).absolutePath(), QFileInfo(kit.SettingsFile()).absolutePath());
    {
        QFile other(layout);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(R"({"Grids": {"PitStopAnalysis": {"Columns": []}}})");
    }
    report->Item("Savelayout1")->trigger();
    QFile saved(layout);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("PitStopAnalysis"));
    EXPECT_TRUE(bytes.contains("StintReport"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("VI2_PitStops.dbg")));

    report->Item("mnuResetColumns")->trigger();
    EXPECT_FALSE(grid.isColumnHidden(average));
    report->Item("LoadLayout1")->trigger();
    EXPECT_TRUE(grid.isColumnHidden(average));
    EXPECT_GT(report->Model().rowCount(), 0);

    // A layout that hides all but a few columns is reset when loaded.
    for (int column = 3; column < grid.FieldCount(); ++column)
        grid.setColumnHidden(column, true);
    report->Item("Savelayout1")->trigger();
    report->Item("LoadLayout1")->trigger();
    EXPECT_FALSE(grid.isColumnHidden(average));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("stints.pdf");
    const QString csv = dir.filePath("stints.csv");
    ScopedPickDialogHandlers scoped(PrintAndSaveInto(pdf, csv));
    report->Item("mnuPrint")->trigger();
    report->Item("mnuSaveCSV")->trigger();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    EXPECT_TRUE(lines.first().startsWith("Car,Driver,TOD_IN,TOD_OUT,Elapsed_IN")) << lines.first().toStdString();
    EXPECT_EQ(lines.size() - 2, report->Model().rowCount());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    if (text.waitForFinished(20000) && text.exitCode() == 0) {
        // Letters the PDF joined into ligatures ("ff" of a random title) are split again.
        const QString printed =
            QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(printed.contains("Autumn Cup-Harbour Park (Printed at:")) << printed.toStdString();
        EXPECT_TRUE(printed.contains("Driver"));
    }
    report->Item("mnuCopyToClipboard")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Car\tDriver\t"));
}

// The stint editors change the report's rows through the model under test: an edit, an insert
// and a confirmed delete. Cancelling any question of "Edit Stint" or "Insert Stint" cancels the
// command: the rows and the car's stints stay as they were.
TEST(StintReportWindow, EditorsChangeTheRowsOfASoundModel)
{
    StintKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(PitStopRace().feed, 400);
    const QString car = PitStopRace().cars.at(0);
    TfrmStintReport* report = ShowStintReport(*kit.main, car);
    ASSERT_NE(report, nullptr);
    QAbstractItemModelTester tester(&report->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int rows = report->Model().rowCount();
    ASSERT_GE(rows, 2);
    const QStringList lapsIn = Column(*report, "Lap_IN");
    const QStringList lapsOut = Column(*report, "Lap_OUT");
    const QStringList drivers = Column(*report, "Driver");
    for (const char* command : {"mnuInsertStint", "mnuEditStint"}) {
        for (int answered = 0; answered < 5; ++answered) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(answered));
            report->Grid().setCurrentIndex(report->Model().index(0, 0));
            // The first questions answered as they stand, the next one cancelled.
            kit.dialogs.inputs.clear();
            for (int i = 0; i < answered; ++i)
                kit.dialogs.inputs.push_back(QString());
            report->Item(command)->trigger();
            EXPECT_EQ(report->Model().rowCount(), rows);
            EXPECT_EQ(kit.Stints(car), rows);
            EXPECT_EQ(Column(*report, "Lap_IN"), lapsIn);
            EXPECT_EQ(Column(*report, "Lap_OUT"), lapsOut);
            EXPECT_EQ(Column(*report, "Driver"), drivers);
        }
    }
    // Every question answered with its prefilled text: the stint stays, and its neighbour gives
    // way to it. The lap engine starts a stint on the lap the one before ended, so the next stint
    // now starts a lap after the edited one's end lap.
    report->Grid().setCurrentIndex(report->Model().index(0, 0));
    kit.dialogs.inputs = {QString(), QString(), QString(), QString(), QString()};
    report->Item("mnuEditStint")->trigger();
    QStringList expectedIn = lapsIn;
    if (lapsIn[1].toInt() <= lapsOut[0].toInt())
        expectedIn[1] = QString::number(lapsOut[0].toInt() + 1);
    EXPECT_EQ(Column(*report, "Lap_IN"), expectedIn);
    EXPECT_EQ(Column(*report, "Lap_OUT"), lapsOut);
    EXPECT_EQ(Column(*report, "Driver"), drivers);
    // A stint inserted two laps into the first one, a minute after its start.
    report->Grid().setCurrentIndex(report->Model().index(0, 0));
    const double startIn = report->Model().index(0, FieldColumn(*report, "Elapsed_IN")).data(Qt::EditRole).toDouble();
    kit.dialogs.inputs = {QString::number(lapsIn[0].toInt() + 2),
                          FormatSeconds(kit.model.CurrentSession.StartTimeOfDay / 1000.0 /
                                                std::max(1, kit.model.CurrentSession.TimeDivisor) +
                                            startIn + 60,
                                        false, 3),
                          QString(), QString(), QString()};
    report->Item("mnuInsertStint")->trigger();
    EXPECT_EQ(report->Model().rowCount(), rows + 1);
    EXPECT_EQ(kit.Stints(car), rows + 1);
    report->Grid().setCurrentIndex(report->Model().index(1, 0));
    const QString in = report->Model().index(1, FieldColumn(*report, "Lap_IN")).data(Qt::EditRole).toString();
    const QString out = report->Model().index(1, FieldColumn(*report, "Lap_OUT")).data(Qt::EditRole).toString();
    kit.dialogs.answers.push_back(DialogButton::Yes);
    report->Item("mnuDeleteStint")->trigger();
    EXPECT_EQ(kit.dialogs.questions.last(),
              QStringLiteral("Delete Stint for Car #%1 from Lap %2 to Lap %3.").arg(car, in, out));
    EXPECT_EQ(report->Model().rowCount(), rows);
    EXPECT_EQ(kit.Stints(car), rows);
    report->Item("mnuExcludeemptyPITLANEstops")->trigger();
    EXPECT_EQ(report->Model().rowCount(), rows);
}

} // namespace
