/*
 * Builds a one-label clock window and redraws it from a repeating timer that runs while the window
 * is shown. The constructor prepares the label, the popup menu and the timer, which stays disabled
 * until a show event enables it. Each tick settles visibility and any pending penalty, then has
 * the checked kind computed from the race model, writes the results back under the input lock and
 * passes the label to Show. The label shown last is kept and fed into the next computation, so
 * ticks build on each other. The functions at the end connect the window to the main window
 * through callbacks that check whether it still exists.
 */
#include "reports/live/customwindow.h"

#include "trackmap/trackmapwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/optioncommands.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/platform/svatimer.h"
#include "ui/formsettings.h"
#include "ui/uicolours.h"

#include <QActionGroup>
#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPointer>

namespace {

constexpr int kCustomClockInterval = 100;
// Font sizes tried by the fits; a bound so that a label of no height cannot loop for ever.
constexpr int kLargestClockFont = 2000;

// Enables the display timer again at the end of a tick, however the tick ends.
struct ClockTimerRestart
{
    TSVATimer* timer;
    const bool* keepStopped;
    // Runs on every exit from the tick, early returns included. The flag is read only here,
    // through the pointer, so the tick can still decide after creating the guard that the timer
    // stays off.
    ~ClockTimerRestart()
    {
        if (!*keepStopped)
            timer->SetEnabled(true);
    }
};

} // namespace

TfrmCustomWindow::TfrmCustomWindow(const StartupWindowEntry& entry, AnalysisFrameServices frame,
                                   CustomWindowServices services, QWidget* parent, std::shared_ptr<TickClock> clock)
    : TLiveWindow(entry, std::move(frame), parent), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("Clock"));
    setWindowOpacity(1.0);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(668, 180);
    labClock = new QLabel(QStringLiteral("00:00:00"), this);
    labClock->setObjectName(QStringLiteral("labClock"));
    labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Makes the label paint its own palette background; without it the colours Show puts into the
    // palette would not fill the label.
    labClock->setAutoFillBackground(true);
    // The window's size sets the font, not the text the size: the label asks for no room of its own.
    labClock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    labClock->setMinimumSize(1, 1);
    QFont font(QStringLiteral("Tahoma"));
    // A font sized in pixels reports a point size of -1, so the tick leaves out the width fit
    // until some fit has set a point size.
    font.setPixelSize(200);
    labClock->setFont(font);
    setCentralWidget(labClock);
    labClock->setContextMenuPolicy(Qt::NoContextMenu);
    // Mouse events pass through the label to the window, whose own handlers deal with them.
    labClock->setAttribute(Qt::WA_TransparentForMouseEvents);
    shown_.Text = labClock->text();
    Fields.FormColour =
        uint32_t(RgbColour(palette().color(QPalette::Window).red(), palette().color(QPalette::Window).green(),
                           palette().color(QPalette::Window).blue()));
    Fields.BaseColour = Fields.FormColour;
    WFNTB = CFNTB = Fields.BaseColour;
    shown_.Background = Fields.BaseColour;
    Show(shown_);
    // Taken after the stay-on-top flag is set, so the remembered flags include it.
    floatingFlags_ = windowFlags();
    // "frmCustomWindow_2": the window's number, until a section names another one.
    TakeTag(objectName());
    BuildPopup();
    MakeTimer(std::move(clock));
}

TfrmCustomWindow::~TfrmCustomWindow() = default;

void TfrmCustomWindow::BuildPopup()
{
    QMenu* types = Popup()->addMenu(QStringLiteral("Type"));
    types->setObjectName(QStringLiteral("mnuType"));
    // The exclusive group keeps at most one kind checked, which lets ClockType find the current
    // kind by scanning the items.
    auto* group = new QActionGroup(types);
    group->setExclusive(true);
    for (const ClockKindItem& kind : ClockKindItems()) {
        QAction* item = types->addAction(QString::fromLatin1(kind.Caption));
        item->setObjectName(QString::fromLatin1(kind.Name));
        item->setCheckable(true);
        item->setActionGroup(group);
        if (*kind.Hint)
            item->setToolTip(QString::fromLatin1(kind.Hint));
        item->setVisible(!kind.Hidden);
        if (kind.Kind == ClockKind::TotalPasses || kind.Kind == ClockKind::ManufacturerPoints)
            item->setEnabled(false);
        const ClockKind value = kind.Kind;
        // Session time only checks its item, and guaranteed green time has its own handler. For
        // the rest, PromptClockSetUp returns false when a kind has no set-up prompt, and only then
        // does SetClockType handle the click.
        connect(item, &QAction::triggered, this, [this, value, item] {
            if (value == ClockKind::SessionTime)
                CheckKind(value);
            else if (value == ClockKind::GuaranteedGreenTime)
                setGuaranteedGreenTime();
            else if (!PromptClockSetUp(value))
                SetClockType(item);
        });
    }
    CheckKind(ClockKind::TimeOfDay);
    BuildSetupItems();
}

void TfrmCustomWindow::MakeTimer(std::shared_ptr<TickClock> clock)
{
    // Read before the old timer is deleted, so that a change of clock keeps a running timer
    // running. On the first call there is no timer and the new one starts disabled. Do not call
    // this from inside a tick: the restart guard there still holds the old timer's pointer.
    const bool enabled = tmrDisplay_ && tmrDisplay_->Enabled();
    delete tmrDisplay_;
    tmrDisplay_ = new TSVATimer(this, clock ? std::move(clock) : TickClock::Steady());
    tmrDisplay_->setObjectName(QStringLiteral("tmrDisplay"));
    tmrDisplay_->SetInterval(kCustomClockInterval);
    tmrDisplay_->OnTimer = [this](QObject*) { tmrDisplayTimer(); };
    tmrDisplay_->SetEnabled(enabled);
}

void TfrmCustomWindow::UseTickClock(std::shared_ptr<TickClock> clock)
{
    MakeTimer(std::move(clock));
}

ClockKind TfrmCustomWindow::ClockType() const
{
    // The first checked item in table order wins; with none checked the kind falls back to time of
    // day.
    for (const ClockKindItem& kind : ClockKindItems())
        if (Checked(QString::fromLatin1(kind.Name)))
            return kind.Kind;
    return ClockKind::TimeOfDay;
}

QAction* TfrmCustomWindow::KindItem(ClockKind kind) const
{
    return Item(QString::fromLatin1(ClockKindItemOf(kind).Name));
}

void TfrmCustomWindow::CheckKind(ClockKind kind)
{
    SetChecked(QString::fromLatin1(ClockKindItemOf(kind).Name), true);
    penalty_ = PenaltyState::None;
    // Zero differs from the height of a laid-out label, so the next tick fits the font again for
    // the new kind, provided the window is floating.
    LastFittedHeight = 0;
}

void TfrmCustomWindow::SetClockType(ClockKind kind)
{
    CheckKind(kind);
    SetClockType(static_cast<QAction*>(nullptr));
}

void TfrmCustomWindow::showEvent(QShowEvent* event)
{
    TLiveWindow::showEvent(event);
    if (reframing_)
        return;
    // Once the window is visible again, a later hide counts as an ordinary one and stops the
    // timer, unless the link sets the flag anew.
    hiddenByLink_ = false;
    tmrDisplay_->SetEnabled(true);
    if (QAction* undock = Item(QStringLiteral("mnuUnDock")))
        undock->setVisible(!isWindow());
}

void TfrmCustomWindow::hideEvent(QHideEvent* event)
{
    // Changing the border hides and shows the window for a moment; the early return below keeps
    // that from stopping the timer or ending a penalty wait.
    TLiveWindow::hideEvent(event);
    if (reframing_)
        return;
    // Hiding ends a penalty's wait for the green flag.
    if (penalty_ == PenaltyState::Waiting)
        CheckPenaltyWait();
    // Hidden by the track-map link it keeps ticking, so that it shows again with the map.
    if (!hiddenByLink_)
        tmrDisplay_->SetEnabled(false);
}

void TfrmCustomWindow::Show(const ClockLabel& label)
{
    if (labClock->text() != label.Text)
        labClock->setText(label.Text);
    // The constructor passes shown_ itself, so the first two comparisons find no difference then;
    // the check against the label's actual palette is what applies the first colours.
    if (label.Background != shown_.Background || label.Foreground != shown_.Foreground ||
        labClock->palette().color(QPalette::Window) != ColourToQColor(label.Background)) {
        QPalette colours = labClock->palette();
        colours.setColor(QPalette::Window, ColourToQColor(label.Background));
        // A stage colour as dark (or light) as the text keeps the text legible.
        colours.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(label.Background, label.Foreground)));
        labClock->setPalette(colours);
    }
    if (windowTitle() != label.Caption)
        setWindowTitle(label.Caption);
    // Stored last, because the comparisons above need the previous label.
    shown_ = label;
}

void TfrmCustomWindow::FollowMapVisibility()
{
    if (!Checked(QString::fromLatin1(kLinkToTrackMapItem)))
        return;
    const bool mapShown = services_.trackMapShown && services_.trackMapShown();
    if (mapShown == isVisible())
        return;
    // Set before the visibility changes, because hideEvent runs inside setVisible and reads this
    // flag to decide whether the timer goes on.
    hiddenByLink_ = !mapShown;
    setVisible(mapShown);
}

// Returns the first size that fails the test, so callers subtract one: if 40 fits and 41 does not,
// it returns 41 and the caller uses 40. If 8 already fails it returns 8, and if every size passes
// it returns the bound. The test must not turn true again at a larger size, since the search stops
// at the first failure.
int TfrmCustomWindow::LargestFitting(const std::function<bool(const QFontMetrics&)>& fits) const
{
    QFont font = labClock->font();
    int size = 8;
    for (; size < kLargestClockFont; ++size) {
        font.setPointSize(size);
        if (!fits(QFontMetrics(font)))
            break;
    }
    return size;
}

void TfrmCustomWindow::FitHeight()
{
    const QRect area = labClock->contentsRect();
    const int heightSize = LargestFitting([&](const QFontMetrics& m) { return area.height() > m.height(); }) - 1;
    // The width is measured on a sample chosen for the kind and the current text, not directly on
    // the text.
    const QString sample = ClockFitSample(ClockType(), labClock->text());
    const int widthSize =
        LargestFitting([&](const QFontMetrics& m) { return area.width() > m.horizontalAdvance(sample); }) - 1;
    QFont font = labClock->font();
    // The tighter limit decides: a height that allows 40 and a width that allows 33 give 33. As
    // the search starts at 8, the smallest result is 7, even when nothing fits.
    font.setPointSize(std::max(1, std::min(heightSize, widthSize)));
    labClock->setFont(font);
    // The tick compares this with the label's height, so a change of width alone does not repeat
    // this fit; text that becomes too wide is left to FitWidth.
    LastFittedHeight = labClock->height();
}

void TfrmCustomWindow::FitWidth()
{
    const QString text = labClock->text();
    const QRect area = labClock->contentsRect();
    // Keeps a margin of 5 pixels: text 196 wide in a label 200 wide needs 201 and is fitted again,
    // while 195 passes.
    if (QFontMetrics(labClock->font()).horizontalAdvance(text) + 5 <= labClock->width())
        return;
    // The sizes below the first ones that do not fit (the first misfit kept would fail this same
    // test at the next tick and fit again ten times a second).
    const int heightSize = LargestFitting([&](const QFontMetrics& m) { return area.height() > m.height(); }) - 1;
    const int widthSize =
        LargestFitting([&](const QFontMetrics& m) { return area.width() > m.horizontalAdvance(text) + 5; }) - 1;
    QFont font = labClock->font();
    font.setPointSize(std::max(1, std::min(heightSize, widthSize)));
    labClock->setFont(font);
}

void TfrmCustomWindow::ShrinkToText()
{
    const QString text = labClock->text();
    const int width = labClock->contentsRect().width();
    if (QFontMetrics(labClock->font()).horizontalAdvance(text) <= labClock->width())
        return;
    const int size = LargestFitting([&](const QFontMetrics& m) { return width > m.horizontalAdvance(text); }) - 1;
    QFont font = labClock->font();
    // The current size is the upper limit, so this step can shrink the font but not enlarge it.
    font.setPointSize(std::max(1, std::min(size, font.pointSize())));
    labClock->setFont(font);
}

void TfrmCustomWindow::tmrDisplayTimer()
{
    // 1, 7. Not re-entered while it runs; enabled again however it ends (unless hidden meanwhile).
    tmrDisplay_->SetEnabled(false);
    // Declared before the guard so that it is destroyed after it; the guard's destructor reads it.
    bool stopped = false;
    ClockTimerRestart restart{tmrDisplay_, &stopped};
    if (!services_.Model)
        return;
    // 3. The track-map link.
    FollowMapVisibility();
    // Evaluated after the link has been followed, since that may just have shown or hidden the
    // window. A window hidden by the link must go on ticking, or it could not notice the map's
    // return.
    stopped = !isVisible() && !hiddenByLink_;
    // A penalty being set up or waiting for green shows what was typed.
    if (penalty_ != PenaltyState::None) {
        // This may end the penalty state; the tick then goes straight on to compute the clock.
        // Otherwise it returns and leaves the label untouched.
        CheckPenaltyWait();
        if (penalty_ != PenaltyState::None)
            return;
    }
    const ClockKind kind = ClockType();
    const bool manufacturer = kind == ClockKind::ManufacturerPoints;
    // 4. The height fit after a resize.
    if (!manufacturer && isWindow() && LastFittedHeight != labClock->height())
        FitHeight();
    // 2, 5. The kind, and what it writes into the view session.
    const CustomClockSettings settings = services_.settings ? services_.settings() : CustomClockSettings();
    const CustomClockResult result = ComputeCustomClock(*services_.Model, kind, settings, Fields, shown_);
    if (result.Writes.Any()) {
        // Declared outside the condition so that the lock lasts until the writes are applied.
        // Without an input lock it stays empty and the writes go ahead unlocked.
        std::unique_lock<std::mutex> lock;
        if (services_.InputLock)
            lock = std::unique_lock<std::mutex>(*services_.InputLock);
        ApplyViewSessionWrites(*services_.Model, result.Writes);
    }
    // Must come before the width fits below, which measure the text now in the label.
    Show(result.Label);
    if (kind == ClockKind::Weather)
        ShrinkToText();
    // 6. The width fit when the text does not fit.
    if (!manufacturer && labClock->font().pointSize() > 0)
        FitWidth();
    // 8. On the desktop.
    KeepFormOnDesktop(this);
}

TLiveWindow* MakeCustomWindow(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent)
{
    CustomWindowServices services;
    // The model and the lock are plain pointers, unlike the guarded owner in the callbacks, so
    // both must stay valid for as long as the window ticks.
    services.Model = &main.Model();
    services.InputLock = &main.Input().InputLock;
    QPointer<TfrmMain> owner(&main);
    // "Link to TrackMap": the main track map, docked or floating, as it is seen.
    services.trackMapShown = [owner] {
        const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        return map && map->isVisible();
    };
    services.trackMapImage = [owner]() -> QWidget* {
        const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        return map ? map->imgTrack() : nullptr;
    };
    services.dockTarget = [owner]() -> QWidget* {
        if (!owner)
            return nullptr;
        if (TfrmCarTracker* map = PrimaryTrackMap(*owner); map && map->isVisible())
            return map;
        return owner->pnlTrackMap;
    };
    services.overrideAverageLaptime = [owner] {
        if (owner)
            owner->ValueCommands().OverRideAverageLaptime(true);
    };
    services.settingsFile = [] { return SettingsPath.isEmpty() ? QString() : SettingsFile(QStringLiteral(".ini")); };
    // Called on each tick that computes a clock, so changed options take effect at the next one.
    // Once the main window is gone it returns default settings.
    services.settings = [owner] {
        CustomClockSettings settings;
        if (!owner)
            return settings;
        settings.ResultsDigits = owner->Model().ResultsDigits;
        settings.PitStopTime = owner->Settings().PitStopTime;
        settings.FuelFlowRate = owner->Settings().FuelFlowRate;
        settings.TeamCarColour = uint32_t(owner->Settings().Colours.TeamCar);
        return settings;
    };
    return new TfrmCustomWindow(entry, MainWindowFrameServices(main), std::move(services), parent);
}

void InstallCustomWindowLink(TfrmMain& main)
{
    MainCommands* commands = FindMainCommands(main);
    if (!commands)
        return;
    QPointer<TfrmMain> owner(&main);
    // The main map moved, docked or floated: every linked window keeps its offset to it.
    commands->hooks.followMainMap = [owner] {
        if (!owner)
            return;
        // Hidden windows are moved as well, whereas the hook below moves only visible ones.
        for (AnalysisWindow* window : owner->Windows().Group(WindowGroup::CustomWindows))
            if (auto* custom = dynamic_cast<TfrmCustomWindow*>(window))
                custom->FollowTrackMap();
    };
    commands->hooks.followTrackMap = [owner] {
        const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        // Only while the map draws on the main window's image.
        if (!map || map->imgTrack() == map->imgWTrack)
            return;
        for (AnalysisWindow* window : owner->Windows().Group(WindowGroup::CustomWindows))
            if (auto* custom = dynamic_cast<TfrmCustomWindow*>(window); custom && custom->isVisible())
                custom->FollowTrackMap();
    };
}
