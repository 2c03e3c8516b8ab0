#include <gtest/gtest.h>

#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/replaymenu.h"
#include "app/replayremote.h"
#include "app/statuspanel.h"
#include "feed/inputloop.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/platform/svatimer.h"
#include "shared/timetext.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace {

struct RemoteFactories
{
    ~RemoteFactories() { WindowSet::ClearFactories(); }
};

TfrmReplayRemote* Remote(ProgramKit& kit)
{
    return qobject_cast<TfrmReplayRemote*>(kit.windows->Find(QStringLiteral("frmReplayRemote")));
}

// A generated race of a small field as a replay file.
QString GeneratedRaceFile(const QTemporaryDir& folder)
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.5;
    settings.seed = 3;
    QFile out(folder.filePath(QStringLiteral("race.log")));
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(QByteArray::fromStdString(GenerateRaceFeedText(settings)));
    return out.fileName();
}

} // namespace

TEST(ReplayRemote, StartUpMakesTheRemoteAndTheReplayMenuShowsIt)
{
    const RemoteFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmReplayRemote* remote = Remote(kit);
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->isVisible());
    EXPECT_EQ(remote->windowTitle(), QStringLiteral("Replay Remote (βeta)"));
    EXPECT_TRUE(remote->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(remote->btnPlay->text(), QStringLiteral(">"));
    EXPECT_EQ(remote->tbrSpeed->minimum(), -50);
    EXPECT_EQ(remote->tbrSpeed->maximum(), 50);
    EXPECT_EQ(remote->tbrSpeed->value(), 1);
    EXPECT_EQ(remote->edtSpeed->text(), QStringLiteral("1"));
    EXPECT_FALSE(remote->replayTimer().Enabled());
    EXPECT_EQ(remote->replayTimer().Interval(), 100u);
    EXPECT_TRUE(remote->StatusTimer.isActive());
    EXPECT_EQ(remote->LiveColour(), QColor(0, 255, 0));

    // "Remote Control (βeta)" stands before Play Until and shows the window.
    auto* menu = qobject_cast<ReplayMenu*>(kit.main->Menus().menu(QStringLiteral("mnuReplay")));
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->RemoteControlAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Remote Control (βeta)"));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    const QList<QAction*> items = menu->actions();
    EXPECT_EQ(items.indexOf(item) + 1, items.indexOf(menu->PlayUntilAction()));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(remote->isVisible());
    EXPECT_TRUE(kit.main->Loop().hooks.replayRemoteVisible());

    // The position bar has one step per pixel of its width.
    remote->resize(600, remote->height());
    EXPECT_TRUE(WaitFor([&] { return remote->tbrPosition->maximum() == remote->tbrPosition->width(); }))
        << remote->tbrPosition->maximum() << " steps for " << remote->tbrPosition->width() << " pixels";

    // A speed text that is not a number leaves the speed; a number moves the bar; "0" does not.
    remote->edtSpeed->setText(QStringLiteral("x7"));
    EXPECT_EQ(remote->tbrSpeed->value(), 1);
    remote->edtSpeed->setText(QStringLiteral("-7"));
    EXPECT_EQ(remote->tbrSpeed->value(), -7);
    remote->edtSpeed->setText(QStringLiteral("0"));
    EXPECT_EQ(remote->tbrSpeed->value(), -7);
    remote->tbrSpeed->setValue(12);
    EXPECT_EQ(remote->edtSpeed->text(), QStringLiteral("12"));

    // Mostly transparent while another window has the focus.
    remote->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == remote->windowHandle(); }, 30000));
    EXPECT_DOUBLE_EQ(remote->Opacity(), 1.0);
    kit.main->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == kit.main->windowHandle(); }, 30000));
    EXPECT_DOUBLE_EQ(remote->Opacity(), TfrmReplayRemote::InactiveOpacity);
    EXPECT_TRUE(kit.Close());
}

TEST(ReplayRemote, WhileAReplayRunsTheRemoteShowsEarlierMomentsAndReturnsToLive)
{
    const RemoteFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    // Paced at every heartbeat, so the replay runs on while the remote is used.
    kit.WriteSettings(QStringLiteral("Playback"), QStringLiteral("Speed"), QStringLiteral("19"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmReplayRemote* remote = Remote(kit);
    ASSERT_NE(remote, nullptr);
    remote->show();
    QTemporaryDir folder;
    const QString file = GeneratedRaceFile(folder);
    ASSERT_FALSE(file.isEmpty());

    // Go To's answers; none left: the prompt is cancelled.
    std::deque<QString>& typed = kit.dialogs.inputs;
    const QStringList& shown = kit.dialogs.messages;

    RaceModel& model = kit.model;
    const TReplayState& replay = model.ReplayState;
    const auto replayed = [&] { return replay.Session.ElapsedSeconds; };

    // The steps run inside the replay loop, which lets window messages run while it paces.
    enum Step { WaitForRace, GoTo, Playing, Live, BarEnd, Backwards, Stopped, Invalid, Done };
    Step step = WaitForRace;
    int playedFrom = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        switch (step) {
        case WaitForRace:
            if (kit.main->steps.replayPlaying() && model.CurrentSession.ElapsedSeconds > 120) {
                typed.push_back(QStringLiteral("0:01:00"));
                remote->btnSetTargetTime->click();
                const double live = model.CurrentSession.ElapsedSeconds;
                EXPECT_TRUE(replay.Active);
                EXPECT_DOUBLE_EQ(replayed(), 60.0); // the bar followed without a rebuild of its own
                EXPECT_EQ(remote->tbrPosition->value(), int(std::trunc(60.0 / live * remote->tbrPosition->maximum())));
                EXPECT_EQ(remote->StatusPanels[0]->text(), QStringLiteral("1:00"));
                EXPECT_EQ(remote->LiveColour(), QColor(Qt::red));
                // The cars stand where they were one minute in.
                for (qsizetype n = 0; n < model.CompetitorList.size(); ++n) {
                    const TCompetitorInfo& car = replay.Competitors.at(n);
                    EXPECT_LE(car.Laps, model.CompetitorList.at(n).Laps);
                    EXPECT_LT(car.ElapsedTime, 60000 * std::max(1, model.CurrentSession.TimeDivisor) + 1);
                }
                kit.main->triggerUpdateDisplays();
                EXPECT_EQ(model.viewSource(), ViewSource::Replay);
                step = GoTo;
            }
            break;
        case GoTo:
            // Ten times real time: each 100 ms tick a second further.
            remote->edtSpeed->setText(QStringLiteral("10"));
            remote->btnPlay->click();
            EXPECT_EQ(remote->btnPlay->text(), QStringLiteral("||"));
            step = Playing;
            break;
        case Playing:
            if (replayed() >= 63.0) {
                EXPECT_TRUE(replay.Active);
                remote->btnLive->click();
                EXPECT_FALSE(replay.Active);
                EXPECT_FALSE(remote->replayTimer().Enabled());
                EXPECT_EQ(remote->btnPlay->text(), QStringLiteral(">"));
                EXPECT_EQ(remote->LiveColour(), QColor(0, 255, 0));
                kit.main->triggerUpdateDisplays();
                EXPECT_EQ(model.viewSource(), ViewSource::Live);
                step = Live;
            }
            break;
        case Live: {
            // The bar at its end: the live elapsed time, not the end of the file.
            const double live = model.CurrentSession.ElapsedSeconds;
            remote->tbrPosition->setFocus();
            QTest::keyClick(remote->tbrPosition, Qt::Key_End);
            EXPECT_EQ(remote->tbrPosition->value(), remote->tbrPosition->maximum());
            EXPECT_TRUE(replay.Active);
            EXPECT_DOUBLE_EQ(replayed(), std::trunc(live * 1000.0) / 1000.0);
            step = BarEnd;
            break;
        }
        case BarEnd:
            // Backwards at speed -50 from two seconds in: the first tick runs past the start.
            typed.push_back(QStringLiteral("0:00:02"));
            remote->btnSetTargetTime->click();
            EXPECT_TRUE(replay.Active);
            remote->tbrSpeed->setValue(-50);
            remote->btnPlay->click();
            step = Backwards;
            break;
        case Backwards:
            if (!replay.Active) {
                EXPECT_EQ(remote->btnPlay->text(), QStringLiteral("||"));
                EXPECT_DOUBLE_EQ(replayed(), 2.0);
                playedFrom = 1;
                step = Stopped;
            }
            break;
        case Stopped:
            // Further ticks stay live.
            if (++playedFrom > 10) {
                EXPECT_FALSE(replay.Active);
                remote->btnPlay->click();
                EXPECT_EQ(remote->btnPlay->text(), QStringLiteral(">"));
                step = Invalid;
            }
            break;
        case Invalid:
            typed.push_back(QStringLiteral("0:01:00"));
            remote->btnSetTargetTime->click();
            EXPECT_TRUE(replay.Active);
            typed.push_back(QStringLiteral("abc"));
            remote->btnSetTargetTime->click();
            EXPECT_FALSE(replay.Active);
            // The text typed follows "Invalid Time:", then the form a time takes.
            EXPECT_TRUE(shown.contains(
                QStringLiteral("Invalid Time:abc - enter the elapsed time as h:mm:ss (for example 1:05:30)")))
                << shown.join('|').toStdString();
            step = Done;
            // The replay stops with the file.
            kit.main->steps.closeReplayFile();
            break;
        case Done:
            break;
        }
    });
    driver.start();
    QTimer::singleShot(0, kit.main.get(), [&] { kit.main->steps.loadAndPlayReplay(file); });
    const QDeadlineTimer deadline(300000);
    while ((step != Done || kit.main->steps.replayFileOpen()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    driver.stop();
    EXPECT_EQ(step, Done) << "the remote's steps did not finish";
    EXPECT_FALSE(kit.main->steps.replayFileOpen());
    EXPECT_TRUE(kit.Close());
}

// The main window covers the screen: the remote opens beside the status panel's clocks, which the
// user watches while using it, not over them; opened again, it stays where the user put it.
TEST(ReplayRemote, OpensBesideTheStatusPanelsClocksNotOverThem)
{
    const RemoteFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    const QRect screen = main.screen()->availableGeometry();
    main.setGeometry(screen);
    QCoreApplication::processEvents();
    TfrmReplayRemote* remote = Remote(kit);
    ASSERT_NE(remote, nullptr);
    auto* menu = qobject_cast<ReplayMenu*>(main.Menus().menu(QStringLiteral("mnuReplay")));
    ASSERT_NE(menu, nullptr);
    menu->RemoteControlAction()->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(remote->isVisible());

    QRect clocks(main.sgdSessionStatus->mapToGlobal(QPoint(0, 0)), main.sgdSessionStatus->size());
    clocks |= QRect(main.imgPitStatus->mapToGlobal(QPoint(0, 0)), main.imgPitStatus->size());
    const QRect frame = remote->frameGeometry();
    EXPECT_FALSE(frame.intersects(clocks))
        << "remote " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << ", clocks "
        << clocks.x() << "," << clocks.y() << " " << clocks.width() << "x" << clocks.height();
    EXPECT_TRUE(screen.contains(frame));

    // Moved by the user, closed and opened again: where the user left it.
    remote->move(screen.topLeft() + QPoint(20, 20));
    const QPoint left = remote->pos();
    remote->close();
    menu->RemoteControlAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(remote->pos(), left);
}
