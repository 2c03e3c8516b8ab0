#pragma once

// The custom window ("Clock"): a small stay-on-top window with one large label that shows the
// display kind checked in its "Type" menu (reports/live/core/customclock.h), refreshed by a
// 100 ms timer of its own while it is shown. The label's font follows the window's size; a window
// linked to the track map shows only while the map can be seen.

#include "reports/live/core/customclock.h"
#include "reports/live/livewindows.h"

#include <functional>
#include <memory>
#include <mutex>

class QFontMetrics;
class QLabel;
class RaceModel;
class TickClock;
class TSVATimer;

struct CustomWindowServices
{
    RaceModel* Model = nullptr;
    std::mutex* InputLock = nullptr; // held while the view session is written back
    std::function<CustomClockSettings()> settings;
    // Whether the track map's current image and every widget holding it are visible; unset: the
    // map counts as hidden.
    std::function<bool()> trackMapShown;
};

class TfrmCustomWindow : public TLiveWindow
{
    Q_OBJECT

public:
    // `clock` paces the display timer (a test steps it).
    TfrmCustomWindow(const StartupWindowEntry& entry, AnalysisFrameServices frame, CustomWindowServices services,
                     QWidget* parent, std::shared_ptr<TickClock> clock = {});
    ~TfrmCustomWindow() override;

    QLabel* labClock = nullptr;
    TSVATimer& Timer() const { return *tmrDisplay_; }
    // Paces the display timer by another clock from now on.
    void UseTickClock(std::shared_ptr<TickClock> clock);

    // The checked item of the "Type" menu.
    ClockKind ClockType() const;
    // Checks a kind's item.
    void SetClockType(ClockKind kind);

    CustomClockFields Fields;
    int32_t LastFittedHeight = 0;
    // The label as the last tick left it.
    const ClockLabel& Shown() const { return shown_; }

    // One tick of the display timer.
    void tmrDisplayTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildPopup();
    void MakeTimer(std::shared_ptr<TickClock> clock);
    void Show(const ClockLabel& label);
    void FollowTrackMap();
    void FitHeight();
    void FitWidth();
    // The weather: the font shrunk until the text fits the label's width.
    void ShrinkToText();
    // The largest font size from 8 up for which `fits` holds, measured with the label's face.
    int LargestFitting(const std::function<bool(const QFontMetrics&)>& fits) const;

    CustomWindowServices services_;
    TSVATimer* tmrDisplay_ = nullptr;
    ClockLabel shown_;
    bool hiddenByLink_ = false;
};

// The custom window of the program's main window.
TLiveWindow* MakeCustomWindow(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent);
