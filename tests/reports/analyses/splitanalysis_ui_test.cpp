#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "shared/inifile.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// The program with its window management and the analysis windows; F1 shown.
struct SplitWindowKit : ProgramKit
{
    SplitWindowKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallAnalysisWindows(m);
        });
        if (started)
            f1 = dynamic_cast<TAnalysisWindow*>(windows->Find(QStringLiteral("F1")));
    }
    ~SplitWindowKit() { WindowSet::ClearFactories(); }

    QStringList Column(int column) const
    {
        QStringList texts;
        const ResultsGrid& grid = f1->Results().Grid();
        for (int row = 1; row < grid.RowCount(); ++row)
            texts << grid.Cell(column, row);
        return texts;
    }

    bool started = false;
    TAnalysisWindow* f1 = nullptr;
};

} // namespace

// F1 follows a generated race through the display ticks, its cell model under the model tester:
// a row per car in running order, the sections' groups in the titles, the caption with the session
// and its time; Average Times lays the groups out again.
TEST(SplitAnalysisWindow, FollowsAGeneratedRaceUnderTheModelTester)
{
    SplitWindowKit kit;
    ASSERT_TRUE(kit.started);
    ASSERT_NE(kit.f1, nullptr);
    QAbstractItemModelTester tester(&kit.f1->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.f1->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    kit.f1->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
    kit.f1->show();

    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.2;
    settings.baseLapMs = 40000;
    settings.sections = 5;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 150);

    ResultsModel& model = kit.f1->Results().Model();
    EXPECT_EQ(model.rowCount(), 8);
    ASSERT_NE(kit.f1->ResultsTable, nullptr);
    EXPECT_EQ(kit.f1->ResultsTable->name(), "FastestSplits");
    const QStringList titles = kit.f1->Results().Grid().Titles();
    const QList<TSectionData>& sections = kit.model.TrackModel.Sections;
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(titles.mid(1, 7), (QStringList{"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL"}));
    EXPECT_EQ(titles.at(8), sections.first().Name);
    EXPECT_EQ(titles.size(), 8 + 6 * int(sections.size()) + 2);
    EXPECT_EQ(kit.f1->FirstSectionColumn, 8);
    EXPECT_TRUE(kit.f1->windowTitle().startsWith(QLatin1String("F1 - Best Splits Analysis [")))
        << kit.f1->windowTitle().toStdString();
    // The cars in running order: positions 1, 2, ... with their numbers and theoretical laps.
    EXPECT_EQ(kit.Column(1), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    for (const QString& lap : kit.Column(5))
        EXPECT_FALSE(lap.isEmpty());

    // Average Times (the count box keeps its text): the groups show the averages' columns.
    kit.f1->Item(QStringLiteral("mnuAverageTimes"))->trigger();
    EXPECT_EQ(kit.f1->AverageCount, kit.model.LapsToAverage);
    const QStringList averageTitles = kit.f1->Results().Grid().Titles();
    EXPECT_EQ(averageTitles.mid(8, 7),
              (QStringList{sections.first().Name, "Delta", SplitRankTitle(sections.first().Name), "Top 5", "Top 10",
                           "SD", "Median"}));
    EXPECT_EQ(kit.f1->SectionColumnCount, 7);
    EXPECT_TRUE(kit.f1->windowTitle().startsWith(QLatin1String("F1 - Average Best 3 Splits Analysis [")))
        << kit.f1->windowTitle().toStdString();
    EXPECT_EQ(model.rowCount(), 8);

    // A dispatcher's call refills at the next tick whatever the tick's set holds.
    kit.f1->Item(QStringLiteral("mnuAverageTimes"))->setChecked(false);
    kit.f1->ResultsTable->empty();
    kit.f1->Refresh(RefreshEvent::BestSections);
    kit.f1->TickChanges(ModelChangeSet());
    EXPECT_EQ(kit.f1->ResultsTable->rowCount(), 8);

    // By drivers: a rating item for each rating as its drivers appear; a rating unchecked (and
    // "All" with it) leaves its drivers out.
    QTemporaryDir folder;
    IniFile ratings(folder.filePath(QStringLiteral("Drivers.txt")));
    const QString rated = kit.model.CompetitorList.at(0).LapTimes.at(1).DriverName;
    ASSERT_FALSE(rated.isEmpty());
    ratings.WriteString(QStringLiteral("Driver Classification"), rated, QStringLiteral("Gold"));
    kit.f1->Ratings = &ratings;
    kit.f1->Item(QStringLiteral("mnuShowbyDrivers"))->trigger();
    const QStringList drivers = kit.Column(4);
    EXPECT_TRUE(drivers.contains(rated));
    QAction* gold = nullptr;
    for (QAction* item : kit.f1->SubMenu(QStringLiteral("mnuRatings"))->actions())
        if (item->text() == QLatin1String("Gold"))
            gold = item;
    ASSERT_NE(gold, nullptr);
    EXPECT_TRUE(gold->isChecked());
    kit.f1->Item(QStringLiteral("mnuAllRatings"))->setChecked(false);
    gold->trigger();
    EXPECT_FALSE(kit.Column(4).contains(rated));
    EXPECT_EQ(kit.Column(4).size(), drivers.size() - 1);
    kit.f1->Ratings = nullptr;
}

// F1's grid model under the model tester while a generated race arrives tick by tick with the heat
// map on, through refills, the sorted layout, Show as Speed and a refresh; and a section the
// track gains shows after the one rebuild it asks for.
TEST(SplitAnalysisWindow, TheGridModelStaysSoundThroughTicksRefillsLayoutsAndANewSection)
{
    SplitWindowKit kit;
    ASSERT_TRUE(kit.started);
    ASSERT_NE(kit.f1, nullptr);
    QAbstractItemModelTester tester(&kit.f1->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.f1->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    kit.f1->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
    kit.f1->Item(QStringLiteral("mnuHeatMap"))->setChecked(true);
    kit.f1->show();

    RaceFeedSettings settings;
    settings.cars = 10;
    settings.hours = 0.2;
    settings.baseLapMs = 40000;
    settings.sections = 4;
    int tick = 0;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 120, [&kit, &tick] {
        // Half way the sorted layout, then back.
        if (++tick == 20)
            kit.f1->Item(QStringLiteral("mnuSortbyIndividualSections"))->trigger();
        if (tick == 40)
            kit.f1->Item(QStringLiteral("mnuSortbyIndividualSections"))->trigger();
        if (tick == 50)
            kit.f1->Item(QStringLiteral("mnuShowSpeed"))->trigger();
    });
    ResultsModel& model = kit.f1->Results().Model();
    EXPECT_EQ(model.rowCount(), 10);
    kit.f1->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(model.rowCount(), 10);
    // Every cell can be styled and drawn.
    QImage image(kit.f1->Results().View().size(), QImage::Format_ARGB32);
    kit.f1->Results().View().render(&image);

    // The track gains a section: the next fill rebuilds the table, and the new group is there.
    TSectionData added = kit.model.TrackModel.Sections.at(0);
    added.Name = QStringLiteral("S9");
    kit.model.TrackModel.Sections.append(added);
    ASSERT_TRUE(kit.f1->hooks.displayResults);
    kit.f1->hooks.displayResults();
    EXPECT_GE(kit.f1->Results().Grid().FindExactTitle(QStringLiteral("S9")), 8);
    EXPECT_EQ(model.rowCount(), 10);
}
