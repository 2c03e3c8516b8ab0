#pragma once

// The custom window ("Clock"): a small stay-on-top window with one large label that shows the
// display kind checked in its "Type" menu (reports/live/core/customclock.h), refreshed by a
// 100 ms timer of its own while it is shown. The label's font follows the window's size; a window
// linked to the track map shows only while the map can be seen and keeps its offset to the map.
//
// Choosing a kind sets its colours and caption and asks what the kind needs (a target, a
// duration, the session length, the pit times); the countdown kinds colour the label by stages.
// Each window keeps its look, kind, placement and stages in its section "Clock_" + number; "Clock"
// holds the default look a new window takes.

#include "model/sessionrecords.h"
#include "reports/live/core/customclock.h"
#include "reports/live/livewindows.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class IniFile;
class QAction;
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
    // The image the track map draws on now (null: none), which a linked window follows.
    std::function<QWidget*()> trackMapImage;
    // Where a window saved as docked goes: the track map window when it is visible, else the main
    // window's map panel; null: it stays floating.
    std::function<QWidget*()> dockTarget;
    // The main window's "OverRide Average Laptime".
    std::function<void()> overrideAverageLaptime;
    // The program settings file the commands save into; unset: none (nothing is saved).
    std::function<QString()> settingsFile;
};

// The name of "Link to TrackMap", which is also its settings key.
inline constexpr char kLinkToTrackMapItem[] = "mnuLinktoTrackMap";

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
    // Checks a kind's item and applies it as after a load (colours and caption, no prompts).
    void SetClockType(ClockKind kind);
    // The handler of the kinds' items: applies the checked kind; with `sender` (the clicked item)
    // it checks the item, takes its caption and asks what the kind needs. Saves the window.
    void SetClockType(QAction* sender);
    // The setup of the timer kinds, each checking its item first.
    void SetCountdownToClock();
    void SetCountDownFromClock();
    // Asks the penalty; the countdown starts when the track turns green (the tick watches for it).
    void SetPenaltyClock();
    // The set-up prompt of a clock kind that has one (count down to, count down from, penalty
    // clock); false for the other kinds.
    bool PromptClockSetUp(ClockKind kind);
    void setGuaranteedGreenTime();
    // The session length of the live session.
    void SetDuration();
    // "Set # of Stages": the number of colour stages, then each stage's time and colour.
    void SetNumberofStages();
    // The penalty waits for the green flag.
    bool PenaltyWaiting() const { return penalty_ == PenaltyState::Waiting; }

    // --- Look
    void SetTitle();
    void SetFont();
    void SetColor();
    void ApplyContrast();
    void SetTransparency();
    int AlphaValue() const { return alpha_; }
    void SetAlphaValue(int alpha);
    // "Hide Borders" was toggled: the border follows it, the digits stay in place on screen and
    // the client area keeps its size.
    void toggleMenuItem();

    // --- Settings: the section "Clock_" + Tag
    int Tag = 0;
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    void LoadSettings(const IniFile& ini, const QString& section) override;
    // Into the program settings file (the commands that end with a save).
    void SaveSettings();
    // "Set Default Clock": the look and kind into section "Clock" of the program settings file.
    void SetDefaultClock();

    // --- Docking and the track-map link
    void DockInto(QWidget* target);
    void mnuUnDockClick();
    // The offset to the map image taken anew.
    void mnuLinktoTrackMapClick();
    // Moves a linked window so that it keeps its offset to the map image.
    void FollowTrackMap();
    int32_t RelativeX = 0;
    int32_t RelativeY = 0;
    // Colours kept in step with the settings file (default: the chosen background).
    uint32_t WFNTB = 0;
    uint32_t CFNTB = 0;

    CustomClockFields Fields;
    int32_t LastFittedHeight = 0;
    // The label as the last tick left it.
    const ClockLabel& Shown() const { return shown_; }

    // One tick of the display timer.
    void tmrDisplayTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class PenaltyState : uint8_t { None, Asking, Waiting };

    void BuildPopup();
    void BuildSetupItems();
    // The item of a kind.
    QAction* KindItem(ClockKind kind) const;
    // Checks the kind's item (from a click or a load) and forgets a penalty wait.
    void CheckKind(ClockKind kind);
    void SetCaption(const QString& caption);
    void SetLabelColours(uint32_t background, uint32_t foreground);
    // The live session, copied under the input lock; its time of day as a fraction of a day.
    TSessionInfo LiveSession() const;
    std::optional<double> LiveTimeOfDay() const;
    int32_t LiveTimeDivisor() const;
    void PitLaunchSetup(bool ask);
    // The penalty starts when the track is green or the window is hidden.
    void CheckPenaltyWait();
    void SetBorderHidden(bool hidden);
    // The offset between the map image's and the window's client origins; none without an image.
    bool TakeMapOffset();
    // Font, colours, placement, alpha value and title.
    void WriteLook(IniFile& ini, const QString& section) const;
    // The check states of the named popup items.
    void WriteChecks(IniFile& ini, const QString& section) const;
    void ReadPlacementAndFont(const IniFile& ini, const QString& section);
    void ReadWindowSection(const IniFile& ini, const QString& section);
    void ReadDefaultSection(const IniFile& ini);
    void ReadStages(const IniFile& ini, const QString& section);
    // The section's number ("Clock_3" -> 3) becomes the Tag.
    void TakeTag(const QString& section);
    QString OwnSection() const;
    void MakeTimer(std::shared_ptr<TickClock> clock);
    void Show(const ClockLabel& label);
    // Shows a linked window only while the map can be seen.
    void FollowMapVisibility();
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
    PenaltyState penalty_ = PenaltyState::None;
    double penaltySeconds_ = 0;
    int alpha_ = 255;
    bool reframing_ = false;    // the border is being changed (hide and show are not the user's)
    bool followingMap_ = false; // FollowTrackMap moves the window
    Qt::WindowFlags floatingFlags_;
};

// Every visible custom window of the main window follows the track map (the main window's commands
// call it while the map draws on the main window's image).
void InstallCustomWindowLink(TfrmMain& main);

// The custom window of the program's main window.
TLiveWindow* MakeCustomWindow(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent);
