/*
 * Runs the lap chart window inside the started program and checks its table, detail labels, title,
 * popup menu and saved settings. LapChartKit installs the chart together with the time cards, so
 * that a test can select a cell and see which car's card opens. One test feeds a race and compares
 * the window with a table rebuilt from the same model; another writes a race with unusual car
 * numbers into the model and follows those cars through colours, labels and cards. The other two
 * cover a session that is no race and the menu with its settings.
 */
#include <gtest/gtest.h>

#include "grids/core/gridcellstyle.h"
#include "model/competitorregistry.h"
#include "reports/graphs/core/lapchartmodel.h"
#include "reports/graphs/lapchartwindow.h"
#include "reports/timecards/timecardkit.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "support/modelbuilder.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// The program with the lap chart and the time cards.
struct LapChartKit : ReportKit
{
    LapChartKit()
        : ReportKit([](TfrmMain& main) {
              InstallLapChartWindow(main);
              InstallTimeCards(main);
          })
    {
    }
    // Gives null when the window found is not a TfrmLapChart, so the tests assert the pointer
    // before they use it.
    TfrmLapChart* Chart() const
    {
        return dynamic_cast<TfrmLapChart*>(windows->Find(QStringLiteral("frmLapChart")));
    }
};

QString LapChartLabel(const TfrmLapChart& chart, const char* name)
{
    const QLabel* label = chart.DetailLabel(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(LapChartWindow, FollowsAGeneratedRaceAsARebuildWouldShowIt)
{
    LapChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLapChart* chart = kit.Chart();
    ASSERT_NE(chart, nullptr);
    chart->show();
    EXPECT_EQ(chart->Table().columnCount(), 2);
    EXPECT_EQ(chart->Table().rowCount(), LapChartModel::MinimumRows);
    // Attached before the race is fed, so that the inserts and changes during the feed are checked
    // too. In Fatal mode an inconsistent model aborts the program, not just this test.
    QAbstractItemModelTester tester(&chart->Table(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.Feed(CardRace().feed, 40);
    for (int tick = 0; tick < 3; ++tick)
        kit.main->triggerUpdateDisplays();

    // The reference table takes the window's own filter; with another one the two could rightly
    // differ.
    LapChartModel rebuilt;
    rebuilt.Rebuild(kit.model, chart->CurrentFilter());
    const LapChartModel& shown = chart->Table();
    // Lap 3 is column 4, so the selections below need at least five columns.
    ASSERT_GT(shown.columnCount(), 5);
    ASSERT_EQ(shown.columnCount(), rebuilt.columnCount());
    // Starting at column 0 compares the positions too. The rows stop at the rebuilt table's count
    // because a table that grew by updates may hold more of them.
    for (int column = 0; column < shown.columnCount(); ++column)
        for (int row = 0; row < rebuilt.rowCount(); ++row)
            ASSERT_EQ(shown.data(shown.index(row, column)), rebuilt.data(rebuilt.index(row, column)))
                << "row " << row << " column " << column;
    EXPECT_TRUE(chart->windowTitle().startsWith(QStringLiteral("Lap Chart [")));

    // Row 1 of lap 3: the leader, no car in front; row 2 names the leader as the car in front.
    chart->SelectCell(0, 4);
    // Cell takes the lap and then the row, SelectCell the row and then the column: Cell(3, 0) and
    // SelectCell(0, 4) mean the same cell.
    const QString leader = shown.Cell(3, 0).Number;
    EXPECT_EQ(LapChartLabel(*chart, "labNr"), leader);
    EXPECT_EQ(LapChartLabel(*chart, "labLap"), QStringLiteral("3"));
    EXPECT_EQ(LapChartLabel(*chart, "labLeader"), leader);
    EXPECT_TRUE(LapChartLabel(*chart, "labCarInFront").isEmpty());
    EXPECT_EQ(chart->HighlightCar(), leader);
    chart->SelectCell(1, 4);
    EXPECT_EQ(LapChartLabel(*chart, "labCarInFront"), leader);
    EXPECT_FALSE(LapChartLabel(*chart, "labGapBehind").isEmpty());

    // A double-click opens the selected car's time card.
    chart->OpenTimeCard();
    // The card must be that of the last selected cell, row 1 of lap 3. Other cards may be open in
    // the group, so one match is enough.
    const QList<AnalysisWindow*> cards = kit.registry.Group(WindowGroup::TimeCards);
    bool opened = false;
    for (AnalysisWindow* card : cards)
        if (auto* window = dynamic_cast<TfrmTimeCard*>(card))
            opened = opened || window->CarListText == shown.Cell(3, 1).Number;
    EXPECT_TRUE(opened);

    // "Clear Classes" lists no car (when the race has classes); "All Classes" all again.
    chart->ppmMenuPopup();
    if (kit.model.ClassTable.size() >= 2) {
        chart->ToggleAllClasses(); // "All Classes" -> every class checked
        chart->ToggleAllClasses(); // "Clear Classes"
        // With no class checked, even the leader's cell of lap 3 has to be empty.
        EXPECT_TRUE(chart->Table().Cell(3, 0).Number.isEmpty());
    }
}

TEST(LapChartWindow, CarsP1And7AShowTheirOwnColoursDetailsAndTimeCards)
{
    LapChartKit kit;
    ASSERT_TRUE(kit.started);
    ModelBuildParams params;
    params.cars = 4;
    params.laps = 5;
    params.pitStops = 0;
    params.yellowPeriods = 0;
    BuildRaceModel(kit.model, params);
    // Cars "2" and "3" renamed "P1" and "7A": "P1" without its first letter would be car "1".
    const QHash<QString, QString> renamed{{QStringLiteral("2"), QStringLiteral("P1")},
                                          {QStringLiteral("3"), QStringLiteral("7A")}};
    // The number itself is the default, which leaves the cars that are not renamed as they are.
    for (TCompetitorInfo& car : kit.model.CompetitorList)
        car.Number = renamed.value(car.Number, car.Number);
    for (QList<TLapInfo>& order : kit.model.LapChartOrders)
        for (TLapInfo& entry : order)
            entry.Number = renamed.value(entry.Number, entry.Number);
    // The number lookup is built from the car list, so it has to follow the renaming before the
    // cars are searched by their new numbers.
    kit.model.CompetitorNumbers.Rebuild(kit.model.CompetitorList);
    // Different colours expose a mix-up: if "P1" were read as car "1", its text would have the
    // colour (0, 0, 160) instead of (160, 0, 0).
    const QHash<QString, uint32_t> colours{{QStringLiteral("1"), RgbColour(0, 0, 160)},
                                           {QStringLiteral("P1"), RgbColour(160, 0, 0)},
                                           {QStringLiteral("7A"), RgbColour(0, 120, 0)}};
    for (auto at = colours.begin(); at != colours.end(); ++at) {
        const int car = FindCompetitor(kit.model, at.key(), false);
        // A negative index means that the number was not found, and it must not reach the list
        // below.
        ASSERT_GE(car, 0) << at.key().toStdString();
        kit.model.CompetitorList[car].CarColor = int32_t(at.value());
    }

    TfrmLapChart* chart = kit.Chart();
    ASSERT_NE(chart, nullptr);
    chart->show();
    chart->SetChecked(QStringLiteral("mnuCarColors"), true);
    // The cars and colours were written straight into the model, with no change set to tell the
    // window, so the table is rebuilt by hand.
    chart->Rebuild();
    const LapChartModel& table = chart->Table();
    ASSERT_GT(table.columnCount(), 3);
    const int column = 3; // lap 2
    for (const QString& number : {QStringLiteral("P1"), QStringLiteral("7A")}) {
        // The search goes by the bare number. When the car is missing, row ends at rowCount, which
        // the assertion after the loop catches before the index is used.
        int row = 0;
        while (row < table.rowCount() &&
               table.data(table.index(row, column), LapChartModel::NumberRole).toString() != number)
            ++row;
        ASSERT_LT(row, table.rowCount()) << number.toStdString();
        // Just the start is compared, since a mark may follow the number, as the P of a pit lap
        // does.
        EXPECT_TRUE(table.data(table.index(row, column)).toString().startsWith(number));
        const auto style = table.data(table.index(row, column), CellStyleRole).value<GridCellStyle>();
        EXPECT_EQ(uint32_t(style.TextColour), colours.value(number)) << number.toStdString();
        EXPECT_EQ(style.Text, number);
        chart->SelectCell(row, column);
        EXPECT_EQ(LapChartLabel(*chart, "labNr"), number);
        chart->OpenTimeCard();
        bool opened = false;
        for (AnalysisWindow* card : kit.registry.Group(WindowGroup::TimeCards))
            if (auto* window = dynamic_cast<TfrmTimeCard*>(card))
                opened = opened || window->CarListText == number;
        EXPECT_TRUE(opened) << number.toStdString();
    }

    // The lap titles stand on the title colour.
    QHeaderView& header = *chart->Grid().horizontalHeader();
    // The colour is read from a rendered image of the header, three pixels in from the section's
    // upper left corner and so not on the edge itself.
    const QImage titles = header.grab().toImage();
    const int left = header.sectionViewportPosition(column);
    EXPECT_EQ(titles.pixelColor(left + 3, 3), ColourToQColor(uint32_t(kit.main->Settings().Colours.Title)));
}

TEST(LapChartWindow, OutsideARaceNothingIsBuilt)
{
    LapChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLapChart* chart = kit.Chart();
    ASSERT_NE(chart, nullptr);
    // Changed before the window is shown, so that show and Rebuild both meet a session that is no
    // race. The table keeps the position column and lap 0.
    kit.model.CurrentSession.RunType = QStringLiteral("P");
    chart->show();
    chart->Rebuild();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Lap Chart only valid for Race Sessions"));
    EXPECT_EQ(chart->Table().columnCount(), 2);
}

TEST(LapChartWindow, PopupItemsAndSettingsRoundTrip)
{
    LapChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLapChart* chart = kit.Chart();
    ASSERT_NE(chart, nullptr);
    // The names are compared in menu order, so moving an item fails the test as well as renaming
    // one.
    QStringList names;
    for (const QAction* item : chart->Popup()->actions())
        if (!item->isSeparator())
            names << item->objectName();
    EXPECT_EQ(names, (QStringList{"mnuUseClassColors", "mnuExcludeOtherClasses", "mnuClasses", "mnuCarColors",
                                  "mnuDynamicHighlight", "mnuHighlightTeamCars", "mnuTireType", "mnuHighlightP2PLaps",
                                  "mnuPrint", "mnuCopytoClipboard", "mnuSaveCSV", "mnuCopyImageToClipboard",
                                  "mnuRefresh", "mnuAutoSize", "mnuClose", "mnuSetFont"}));
    EXPECT_FALSE(chart->Item(QStringLiteral("mnuTireType"))->isVisible());

    // Declared before the ini object, so the folder is removed after that object is gone.
    QTemporaryDir folder;
    IniFile ini(folder.filePath(QStringLiteral("settings.ini")));
    chart->SetChecked(QStringLiteral("mnuCarColors"), true);
    chart->SetChecked(QStringLiteral("mnuDynamicHighlight"), true);
    ASSERT_TRUE(chart->SaveSettings(ini, QString(), nullptr));
    // Both items are switched off first; a LoadSettings that did nothing would otherwise pass.
    chart->SetChecked(QStringLiteral("mnuCarColors"), false);
    chart->SetChecked(QStringLiteral("mnuDynamicHighlight"), false);
    chart->LoadSettings(ini, QString());
    EXPECT_TRUE(chart->Checked(QStringLiteral("mnuCarColors")));
    EXPECT_TRUE(chart->Checked(QStringLiteral("mnuDynamicHighlight")));
}

} // namespace
