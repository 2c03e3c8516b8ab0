#include <gtest/gtest.h>

#include "grids/core/gridcellstyle.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/reportgrid.h"
#include "reports/analyses/trapspeedreport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QImage>

namespace {

// F2 open while a generated race with speed traps is fed live: its grid model passes the model
// tester through every refill; after the race a Refresh gives the same grid, and the block of
// the fastest car at a trap is painted in the session-best colour.
TEST(TrapSpeedWindow, RefillsUnderTheModelTesterAndPaintsTheFastestTrapTimes)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    // Every section of the generated track is shorter than this: all become speed traps.
    kit.main->Model().SpeedTrapMaxLength = 100000;
    TAnalysisWindow* f2 = kit.Window(QStringLiteral("F2"));
    ASSERT_TRUE(f2);
    auto* report = f2->findChild<TrapSpeedReport*>(QStringLiteral("trapSpeedReport"));
    ASSERT_TRUE(report);
    f2->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f2->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
    f2->show();
    QAbstractItemModelTester tester(&f2->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    int ticks = 0;
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 150, [&] { ++ticks; });
    kit.main->triggerUpdateDisplays();
    ASSERT_GT(ticks, 5);
    ASSERT_GE(kit.main->Model().TrackModel.SpeedTraps.size(), 2);
    const QList<QStringList> live = AnalysisGridRows(f2->Results().Grid());
    ASSERT_EQ(live.size(), 7);
    EXPECT_EQ(live[0].mid(1, 6), (QStringList{"P", "Nr", "Class", "Driver", "Best Time", "TopSpeed"}));
    EXPECT_TRUE(f2->windowTitle().startsWith(QStringLiteral("F2 - Trap Speeds ["))) << f2->windowTitle().toStdString();
    f2->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f2->Results().Grid()), live);

    // The "R" cell reading "1" paints its block in the session-best colour.
    const ResultsGrid& grid = f2->Results().Grid();
    const int r = grid.FindExactTitle(QStringLiteral("R"));
    ASSERT_GT(r, 2);
    int fastest = -1;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.Cell(r, row) == QLatin1String("1"))
            fastest = row;
    ASSERT_GT(fastest, 0);
    const QVariant style = f2->Results().Model().index(fastest - 1, r - 2).data(CellStyleRole);
    ASSERT_TRUE(style.canConvert<GridCellStyle>());
    const GridCellStyle cell = style.value<GridCellStyle>();
    EXPECT_EQ(cell.Background, GridStyleSettings().SessionBest);
    const QImage image = f2->Results().Image();
    EXPECT_FALSE(image.isNull());
}

} // namespace
