#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/scoreboardtable.h"
#include "reports/live/livewindows.h"
#include "reports/live/timingwindow.h"
#include "shared/inifile.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// The program started with its window management, the live windows and the timing windows.
struct TimingKit : ProgramKit
{
    TimingKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
            InstallTimingWindows(m);
        });
    }
    ~TimingKit() { WindowSet::ClearFactories(); }

    TTimingWindow* Open() const { return dynamic_cast<TTimingWindow*>(management->OpenTimingWindow()); }

    bool started = false;
    WindowManagement* management = nullptr;
};

QAction* ItemOf(TTimingWindow& window, const char* name)
{
    return window.Item(QString::fromLatin1(name));
}

} // namespace

// A generated race fed tick by tick: the grids follow it under the model tester, in one grid and
// then in the two-grid qualifying layout.
TEST(TimingWindow, FollowsAGeneratedRaceInOneGridAndInTwoUnderTheModelTester)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("F7_0"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("F7 - Scoreboard"));
    QAbstractItemModelTester first(&window->First().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester second(&window->Second().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 1;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    int ticks = 0;
    int filled = 0;
    const int half = int(std::count(feed.begin(), feed.end(), '\n') / 2 / 400);
    kit.FeedInChunks(feed, 400, [&] {
        ++ticks;
        if (ticks >= half) {
            // Qualifying of the INDY series on a road course: the two-grid layout.
            TSessionInfo& session = kit.model.CurrentSession;
            session.RunType = QStringLiteral("Q");
            session.Series = QStringLiteral("INDY");
            session.SessionCode = QStringLiteral("IQ03");
            kit.model.TrackModel.Oval = false;
            PointViews(kit.model);
        }
        window->RefreshShown();
        const ResultsGrid& grid = window->First().Grid();
        const int number = grid.FindExactTitle(QStringLiteral("Nr"));
        if (number >= 0 && grid.RowCount() > 1 && !grid.Cell(number, 1).trimmed().isEmpty())
            ++filled;
    });
    EXPECT_GT(filled, 0);
    // The last refreshes showed two grids of the same titles, the second with the later records.
    window->RefreshShown();
    EXPECT_TRUE(window->SecondShown());
    EXPECT_EQ(window->Second().Grid().Titles(), window->First().Grid().Titles());
    EXPECT_EQ(window->First().Grid().Titles().first(), QStringLiteral("QRank"));
    const ResultsGrid& right = window->Second().Grid();
    const int number = right.FindExactTitle(QStringLiteral("Nr"));
    ASSERT_GE(number, 0);
    EXPECT_FALSE(right.Cell(number, 1).trimmed().isEmpty());
}

// The rebuild asks: "Refresh" from the dispatchers, and a change of session code or track kind.
TEST(TimingWindow, ASessionOrTrackChangeAndRefreshAskForARebuild)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    window->RefreshShown();
    window->RefreshShown();
    EXPECT_FALSE(window->RebuildPending);
    window->Refresh(RefreshEvent::Rebuild);
    EXPECT_TRUE(window->RebuildPending);
    window->RefreshShown();
    EXPECT_FALSE(window->RebuildPending);
    kit.model.CurrentSession.SessionCode = QStringLiteral("Q2");
    PointViews(kit.model);
    window->FillGrids();
    EXPECT_TRUE(window->RebuildPending);
    window->RefreshShown();
    kit.model.TrackModel.Oval = !kit.model.TrackModel.Oval;
    window->FillGrids();
    EXPECT_TRUE(window->RebuildPending);
}

// The window's section keeps its state: saved, changed, and read back; "Apply To All" hands it to
// the other windows.
TEST(TimingWindow, SettingsComeBackFromItsSectionAndApplyToAllCopiesThem)
{
    TimingKit kit;
    ASSERT_TRUE(kit.started);
    TTimingWindow* window = kit.Open();
    ASSERT_NE(window, nullptr);
    ItemOf(*window, "mnuAutoDisplayMode")->setChecked(false);
    ItemOf(*window, "mnuShowSpeed")->setChecked(true);
    window->SetTopRow(3);
    window->First().Model().SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Laps")});
    window->showMaximized();
    IniFile ini(kit.folders.Path(QStringLiteral("layout.ini")));
    QString error;
    ASSERT_TRUE(window->SaveSettings(ini, window->OwnSection(), &error)) << error.toStdString();
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("TimingWindow_0"), QStringLiteral("Maximized"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TimingWindow_0"), QStringLiteral("ColumnTitle_2"), QString()), "Laps");

    ItemOf(*window, "mnuAutoDisplayMode")->setChecked(true);
    ItemOf(*window, "mnuShowSpeed")->setChecked(false);
    window->SetTopRow(0);
    window->showNormal();
    window->LoadSettings(ini, window->OwnSection());
    EXPECT_FALSE(ItemOf(*window, "mnuAutoDisplayMode")->isChecked());
    EXPECT_TRUE(ItemOf(*window, "mnuShowSpeed")->isChecked());
    EXPECT_EQ(window->TopRow(), 3);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->NumberColumn(), window->First().Grid().FindExactTitle(QStringLiteral("Nr")));

    TTimingWindow* other = kit.Open();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, window);
    EXPECT_EQ(other->objectName(), QStringLiteral("F7_1"));
    window->First().Model().SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Name")});
    window->ApplyToAll();
    EXPECT_FALSE(ItemOf(*other, "mnuAutoDisplayMode")->isChecked());
    EXPECT_TRUE(ItemOf(*other, "mnuShowSpeed")->isChecked());
    EXPECT_EQ(other->First().Grid().Titles(), window->First().Grid().Titles());
}
