#pragma once

// The replay remote (TfrmReplayRemote): a small always-on-top tool window that shows every window
// of the program an earlier moment of the session held in the live race model, and plays that
// moment forwards or backwards at a chosen speed, while the live model goes on taking the feed.
//
// "Go To" asks for an elapsed time, the position bar picks a share of the live elapsed time, and
// each tick of the replay timer (100 ms) steps the replayed moment by interval x speed; each of
// them rebuilds the replay state (app/core/replayrebuild.h). "Live" stops the timer and shows the
// live data again, as do a negative target and an unreadable "Go To" time. While a replayed moment
// is shown, the Live button's text is red and the four refresh dispatchers run once a second;
// otherwise the text is lime. The window is mostly transparent while another window is active.
//
// The first status panel shows the replayed time; the second a rebuild's cost when it took more
// than 10 ms, or the last car that had no crossing before the target.

#include "app/core/replayrebuild.h"
#include "app/core/windowregistry.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class RaceModel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QToolButton;
class TSVATimer;
class TfrmMain;

class TfrmReplayRemote : public QWidget, public AnalysisWindow
{
    Q_OBJECT

public:
    // Rebuilds the replay state of `model` under `inputLock`; both outlive the window.
    TfrmReplayRemote(RaceModel& model, std::mutex& inputLock, QWidget* parent = nullptr);
    ~TfrmReplayRemote() override;

    QPushButton* btnLive = nullptr;
    QPushButton* btnSetTargetTime = nullptr;
    QToolButton* btnPlay = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtSpeed = nullptr;
    QSlider* tbrSpeed = nullptr;
    QSlider* tbrPosition = nullptr;
    QToolButton* btnSeekTo = nullptr; // no action
    QToolButton* btnPlayTo = nullptr; // no action
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    TSVATimer& replayTimer() { return *replayTimer_; }
    QTimer StatusTimer;

    // The main window's refresh dispatchers, run in this order once a second while a replayed
    // moment is shown: RefreshLivePopups, RefreshSectionPopups, RefreshBestLapPopups,
    // RefreshLapPopups. Unset ones are skipped.
    std::array<std::function<void()>, 4> Dispatchers;

    // The handlers.
    void btnLiveClick();
    void btnPlayClick();
    void tbrSpeedChange();
    void edtSpeedChange();
    // The one handler of "Go To", the position bar and the replay timer; `sender` says which.
    void SetReplayElapsedTime(QObject* sender);
    void UpdateStatus();

    // The colour of the Live button's text: red while a replayed moment is shown, lime otherwise.
    QColor LiveColour() const;
    // The window's opacity: opaque while active (FormActivate), 64 of 255 otherwise
    // (FormDeactivate). Opacity() is the value last set, whether the platform can show it or not.
    static constexpr double InactiveOpacity = 64.0 / 255.0;
    void FormActivate();
    void FormDeactivate();
    double Opacity() const { return opacity_; }

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowLiveColour();
    // Moves the position bar without the move counting as the user's.
    void PlaceBar(int position);
    // The bar at the moment the windows show (the replayed one, or the end while live).
    void PlaceBarAtShownMoment();

    ReplayRebuild rebuild_;
    std::unique_ptr<TSVATimer> replayTimer_;
    double opacity_ = 1.0;
    bool programMovesBar_ = false;
    bool updatingStatus_ = false;
};

// Makes start-up create the replay remote (in place of its placeholder) over `main`'s race model
// and input lock, running `main`'s dispatchers, and puts "Remote Control (βeta)" into the Replay
// menu once the window exists.
void RegisterReplayRemote(TfrmMain& main);
