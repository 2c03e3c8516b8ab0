#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/livesectionsview.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/reportgrid.h"
#include "shared/inifile.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>

namespace {

// The program with its window management and the four analysis windows, started on demand.
struct RatingsKit : ProgramKit
{
    ~RatingsKit() { WindowSet::ClearFactories(); }
    bool StartWithWindows()
    {
        return Start([](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *m.Windows_);
            InstallAnalysisWindows(m);
        });
    }
    TAnalysisWindow* Window(const char* name) const
    {
        return dynamic_cast<TAnalysisWindow*>(windows->Find(QString::fromLatin1(name)));
    }
};

// "Drivers.txt" of the data folder is read at start-up: the ratings of the drivers and the
// states of the rating items, "BestSplits" for F1 and F2, "BestLap" for F4. A state changed by its
// item is written back to the file when the main window goes.
TEST(DriverRatings, RatingItemsReadTheRatingsFileAndTheirStatesAreWrittenBackAtTheEnd)
{
    RatingsKit kit;
    const QString file = kit.DataFolderPath() + QStringLiteral("Drivers.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Driver Classification]\r\nAnn O'Neil=Gold\r\n[BestLap]\r\nmnuGold=0\r\n"
                  "[BestSplits]\r\nmnuSilver=0\r\n");
    }
    ASSERT_TRUE(kit.StartWithWindows());
    IniFile* ratings = kit.main->DriverRatings();
    ASSERT_TRUE(ratings);
    for (const char* name : {"F1", "F2", "F4"})
        EXPECT_EQ(kit.Window(name)->Ratings, ratings) << name;
    TAnalysisWindow* f1 = kit.Window("F1");
    TAnalysisWindow* f4 = kit.Window("F4");
    QAction* gold = f4->RatingItem(QStringLiteral("Gold"));
    ASSERT_TRUE(gold);
    EXPECT_FALSE(gold->isChecked());
    EXPECT_TRUE(f4->RatingItem(QStringLiteral("Silver"))->isChecked());
    EXPECT_FALSE(f1->RatingItem(QStringLiteral("Silver"))->isChecked());
    EXPECT_TRUE(f1->RatingItem(QStringLiteral("Gold"))->isChecked());
    // F4's driver rows read the driver's rating.
    BestLapReport* report = f4->findChild<BestLapReport*>(QStringLiteral("bestLapReport"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Table().Calls.ratingOf(QStringLiteral("Ann O'Neil")), QStringLiteral("Gold"));
    EXPECT_EQ(report->Table().Calls.ratingOf(QStringLiteral("Bo")), QString());

    gold->trigger();
    EXPECT_TRUE(gold->isChecked());
    kit.windows.reset();
    kit.main->Windows_ = nullptr;
    kit.main.reset();
    const IniFile written(file);
    EXPECT_TRUE(written.ReadBool(QStringLiteral("BestLap"), QStringLiteral("mnuGold"), false));
    EXPECT_FALSE(written.ReadBool(QStringLiteral("BestSplits"), QStringLiteral("mnuSilver"), true));
    EXPECT_EQ(written.ReadString(QStringLiteral("Driver Classification"), QStringLiteral("Ann O'Neil"), QString()),
              QStringLiteral("Gold"));
}

// A right-click on the grid of F1 to F4, in its scrolling part or on its frozen columns, opens the
// window's popup menu there.
TEST(DriverRatings, ARightClickOnTheGridOfEveryAnalysisWindowOpensItsPopup)
{
    RatingsKit kit;
    ASSERT_TRUE(kit.StartWithWindows());
    for (const char* name : {"F1", "F2", "F3", "F4"}) {
        TAnalysisWindow* window = kit.Window(name);
        window->show();
        LiveSectionsView& view = window->Results().View();
        for (QWidget* target : {view.viewport(), view.FrozenView().viewport()}) {
            const QPoint at(4, 4);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QCoreApplication::sendEvent(target, &event);
            EXPECT_TRUE(window->Popup()->isVisible())
                << name << (target == view.viewport() ? " grid" : " frozen columns");
            window->Popup()->hide();
        }
        window->hide();
    }
}

} // namespace
