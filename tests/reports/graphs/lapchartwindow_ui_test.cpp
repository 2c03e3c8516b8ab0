#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "reports/graphs/core/lapchartmodel.h"
#include "reports/graphs/lapchartwindow.h"
#include "reports/timecards/timecardkit.h"
#include "shared/inifile.h"

#include <QAbstractItemModelTester>
#include <QAction>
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
    QAbstractItemModelTester tester(&chart->Table(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.Feed(CardRace().feed, 40);
    for (int tick = 0; tick < 3; ++tick)
        kit.main->triggerUpdateDisplays();

    LapChartModel rebuilt;
    rebuilt.Rebuild(kit.model, chart->CurrentFilter());
    const LapChartModel& shown = chart->Table();
    ASSERT_GT(shown.columnCount(), 5);
    ASSERT_EQ(shown.columnCount(), rebuilt.columnCount());
    for (int column = 0; column < shown.columnCount(); ++column)
        for (int row = 0; row < rebuilt.rowCount(); ++row)
            ASSERT_EQ(shown.data(shown.index(row, column)), rebuilt.data(rebuilt.index(row, column)))
                << "row " << row << " column " << column;
    EXPECT_TRUE(chart->windowTitle().startsWith(QStringLiteral("Lap Chart [")));

    // Row 1 of lap 3: the leader, no car in front; row 2 names the leader as the car in front.
    chart->SelectCell(0, 4);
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
        EXPECT_TRUE(chart->Table().Cell(3, 0).Number.isEmpty());
    }
}

TEST(LapChartWindow, OutsideARaceNothingIsBuilt)
{
    LapChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLapChart* chart = kit.Chart();
    ASSERT_NE(chart, nullptr);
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
    QStringList names;
    for (const QAction* item : chart->Popup()->actions())
        if (!item->isSeparator())
            names << item->objectName();
    EXPECT_EQ(names, (QStringList{"mnuUseClassColors", "mnuExcludeOtherClasses", "mnuClasses", "mnuCarColors",
                                  "mnuDynamicHighlight", "mnuHighlightTeamCars", "mnuTireType", "mnuHighlightP2PLaps",
                                  "mnuPrint", "mnuCopytoClipboard", "mnuSaveCSV", "mnuCopyImageToClipboard",
                                  "mnuRefresh", "mnuAutoSize", "mnuClose", "mnuSetFont"}));
    EXPECT_FALSE(chart->Item(QStringLiteral("mnuTireType"))->isVisible());

    QTemporaryDir folder;
    IniFile ini(folder.filePath(QStringLiteral("settings.ini")));
    chart->SetChecked(QStringLiteral("mnuCarColors"), true);
    chart->SetChecked(QStringLiteral("mnuDynamicHighlight"), true);
    ASSERT_TRUE(chart->SaveSettings(ini, QString(), nullptr));
    chart->SetChecked(QStringLiteral("mnuCarColors"), false);
    chart->SetChecked(QStringLiteral("mnuDynamicHighlight"), false);
    chart->LoadSettings(ini, QString());
    EXPECT_TRUE(chart->Checked(QStringLiteral("mnuCarColors")));
    EXPECT_TRUE(chart->Checked(QStringLiteral("mnuDynamicHighlight")));
}

} // namespace
