/*
 * Drives the live sections grid inside a started program and compares what it shows with the race
 * model. One test streams a generated race into the program in chunks and checks rows, texts and
 * hook calls after them, under a model tester that aborts on a broken model contract. The other
 * makes a hook throw and reads the result from the window caption. Both start through
 * StartWithLiveRows, and that start has to succeed before the parts are looked up, because the
 * lookups are dereferenced at once.
 */
#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "app/programkit.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/core/gridcellstyle.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsrowspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/optionset.h"
#include "ui/gridcells.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <stdexcept>

namespace {

bool StartWithLiveRows(ProgramKit& kit)
{
    return kit.Start([](TfrmMain& main) { InstallLiveSectionsRows(main); });
}

// A generated race of 8 cars on a track of 5 sections.
std::string LiveRowsRace()
{
    // 0.05 hours are 180 seconds, so at 40000 ms a lap each car gets through about four and a half
    // laps.
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    settings.sections = 5;
    return GenerateRaceFeedText(settings);
}

} // namespace

TEST(LiveSectionsRowsWindow, FollowsAGeneratedRaceUnderTheModelTester)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveRows(kit));
    TfrmMain& main = *kit.main;
    LiveSectionsPart& part = *FindLiveSections(main);
    LiveSectionsRowsPart& rows = *FindLiveSectionsRows(main);
    // Declared after the kit, so it is destroyed before the model it watches.
    QAbstractItemModelTester tester(&part.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    main.resize(1200, 800);
    main.pgMain->setCurrentWidget(main.tabPQ);
    int fastestSplits = 0;
    part.updateFastestSplits = [&] { ++fastestSplits; };

    int checked = 0;
    kit.FeedInChunks(LiveRowsRace(), 50, [&] {
        const int nr = part.Layout().FindShownColumn(QStringLiteral("Nr"));
        // Ends this callback, not the test; the count below catches a run in which the column was
        // missing throughout.
        if (nr < 0)
            return;
        // Every written row holds the car of that place in the running order.
        for (int row = 1; row < part.Cells().RowCount(); ++row) {
            const int c = rows.Rows().RowCompetitor(row);
            if (c < 0)
                continue;
            const TCompetitorInfo& car = kit.model.ViewCompetitors()[c];
            EXPECT_EQ(car.Position, row);
            // A marker letter may follow the number, as in "12K", so the cell is compared by its
            // beginning.
            EXPECT_TRUE(part.Cells().Cell(nr, row).startsWith(car.Number));
            ++checked;
        }
        // The view shows the texts without their markers.
        if (part.Cells().RowCount() > 1 && part.Model().rowCount() > 0) {
            // Grid row 0 holds the titles, so grid row 1 is model row 0 below.
            QString number = part.Cells().Cell(nr, 1);
            if (number.endsWith(QLatin1Char('C')) || number.endsWith(QLatin1Char('K')))
                number.chop(1);
            EXPECT_EQ(part.Model().data(part.Model().index(0, nr), CellStyleRole).value<GridCellStyle>().Text, number);
        }
    });
    // Without these two counts the test would pass with every row skipped and the hook unused.
    EXPECT_GT(checked, 0);
    EXPECT_GT(fastestSplits, 0);
}

TEST(LiveSectionsRowsWindow, FailingFastestSplitsShowsItsCaption)
{
    ProgramKit kit;
    ASSERT_TRUE(StartWithLiveRows(kit));
    TfrmMain& main = *kit.main;
    LiveSectionsPart& part = *FindLiveSections(main);
    main.pgMain->setCurrentWidget(main.tabPQ);
    // The exception has to be caught on the way out of RefreshLiveSections; if it escaped, the
    // test would fail before the caption is read.
    part.updateFastestSplits = [] { throw std::runtime_error("broken"); };
    TSectionData section;
    section.Name = QStringLiteral("S1");
    kit.model.TrackModel.Sections.append(section);
    part.RefreshLiveSections();
    EXPECT_EQ(main.windowTitle(), "Error updateFastestSplits");
}
