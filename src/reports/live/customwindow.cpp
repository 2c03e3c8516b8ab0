#include "reports/live/customwindow.h"

#include "trackmap/trackmapwindow.h"

#include "app/analysisframeservices.h"
#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "shared/platform/svatimer.h"
#include "ui/formsettings.h"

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

QColor ClockQColor(uint32_t colour)
{
    const uint32_t plain = ResolveColour(colour);
    return QColor(ColourRed(plain), ColourGreen(plain), ColourBlue(plain));
}

// Enables the display timer again at the end of a tick, however the tick ends.
struct ClockTimerRestart
{
    TSVATimer* timer;
    const bool* keepStopped;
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
    labClock->setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(200);
    labClock->setFont(font);
    setCentralWidget(labClock);
    labClock->setContextMenuPolicy(Qt::NoContextMenu);
    labClock->setAttribute(Qt::WA_TransparentForMouseEvents);
    shown_.Text = labClock->text();
    Fields.FormColour = uint32_t(RgbColour(palette().color(QPalette::Window).red(),
                                           palette().color(QPalette::Window).green(),
                                           palette().color(QPalette::Window).blue()));
    Fields.BaseColour = Fields.FormColour;
    shown_.Background = Fields.BaseColour;
    Show(shown_);
    BuildPopup();
    MakeTimer(std::move(clock));
}

TfrmCustomWindow::~TfrmCustomWindow() = default;

void TfrmCustomWindow::BuildPopup()
{
    QMenu* types = Popup()->addMenu(QStringLiteral("Type"));
    types->setObjectName(QStringLiteral("mnuType"));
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
        connect(item, &QAction::triggered, this, [this, value] { SetClockType(value); });
    }
    SetClockType(ClockKind::TimeOfDay);
    const auto check = [this](const char* name, const char* caption, const QKeySequence& key = {}) {
        QAction* item = AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), key, [this] { LastFittedHeight = 0; });
        item->setCheckable(true);
        return item;
    };
    QAction* borders = check("mnuHideBorders", "Hide Borders", QKeySequence(Qt::Key_Escape));
    connect(borders, &QAction::toggled, this, [this](bool on) { Fields.HideBorders = on; });
    check("mnuLinkToTrackMap", "Link to TrackMap");
    AddItem(QStringLiteral("mnuExit"), QStringLiteral("Exit"), {}, [this] {
        tmrDisplay_->SetEnabled(false);
        hide();
    });
}

void TfrmCustomWindow::MakeTimer(std::shared_ptr<TickClock> clock)
{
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
    for (const ClockKindItem& kind : ClockKindItems())
        if (Checked(QString::fromLatin1(kind.Name)))
            return kind.Kind;
    return ClockKind::TimeOfDay;
}

void TfrmCustomWindow::SetClockType(ClockKind kind)
{
    SetChecked(QString::fromLatin1(ClockKindItemOf(kind).Name), true);
    LastFittedHeight = 0;
}

void TfrmCustomWindow::showEvent(QShowEvent* event)
{
    TLiveWindow::showEvent(event);
    hiddenByLink_ = false;
    tmrDisplay_->SetEnabled(true);
}

void TfrmCustomWindow::hideEvent(QHideEvent* event)
{
    TLiveWindow::hideEvent(event);
    // Hidden by the track-map link it keeps ticking, so that it shows again with the map.
    if (!hiddenByLink_)
        tmrDisplay_->SetEnabled(false);
}

void TfrmCustomWindow::Show(const ClockLabel& label)
{
    if (labClock->text() != label.Text)
        labClock->setText(label.Text);
    if (label.Background != shown_.Background || label.Foreground != shown_.Foreground ||
        labClock->palette().color(QPalette::Window) != ClockQColor(label.Background)) {
        QPalette colours = labClock->palette();
        colours.setColor(QPalette::Window, ClockQColor(label.Background));
        colours.setColor(QPalette::WindowText, ClockQColor(label.Foreground));
        labClock->setPalette(colours);
    }
    if (windowTitle() != label.Caption)
        setWindowTitle(label.Caption);
    shown_ = label;
}

void TfrmCustomWindow::FollowTrackMap()
{
    if (!Checked(QStringLiteral("mnuLinkToTrackMap")))
        return;
    const bool mapShown = services_.trackMapShown && services_.trackMapShown();
    if (mapShown == isVisible())
        return;
    hiddenByLink_ = !mapShown;
    setVisible(mapShown);
}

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
    const int heightSize =
        LargestFitting([&](const QFontMetrics& m) { return area.height() > m.height(); }) - 1;
    const QString sample = ClockFitSample(ClockType(), labClock->text());
    const int widthSize =
        LargestFitting([&](const QFontMetrics& m) { return area.width() > m.horizontalAdvance(sample); }) - 1;
    QFont font = labClock->font();
    font.setPointSize(std::max(1, std::min(heightSize, widthSize)));
    labClock->setFont(font);
    LastFittedHeight = labClock->height();
}

void TfrmCustomWindow::FitWidth()
{
    const QString text = labClock->text();
    const QRect area = labClock->contentsRect();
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
    font.setPointSize(std::max(1, std::min(size, font.pointSize())));
    labClock->setFont(font);
}

void TfrmCustomWindow::tmrDisplayTimer()
{
    // 1, 7. Not re-entered while it runs; enabled again however it ends (unless hidden meanwhile).
    tmrDisplay_->SetEnabled(false);
    bool stopped = false;
    ClockTimerRestart restart{tmrDisplay_, &stopped};
    if (!services_.Model)
        return;
    // 3. The track-map link.
    FollowTrackMap();
    stopped = !isVisible() && !hiddenByLink_;
    const ClockKind kind = ClockType();
    const bool manufacturer = kind == ClockKind::ManufacturerPoints;
    // 4. The height fit after a resize.
    if (!manufacturer && isWindow() && LastFittedHeight != labClock->height())
        FitHeight();
    // 2, 5. The kind, and what it writes into the view session.
    const CustomClockSettings settings = services_.settings ? services_.settings() : CustomClockSettings();
    const CustomClockResult result = ComputeCustomClock(*services_.Model, kind, settings, Fields, shown_);
    if (result.Writes.Any()) {
        std::unique_lock<std::mutex> lock;
        if (services_.InputLock)
            lock = std::unique_lock<std::mutex>(*services_.InputLock);
        ApplyViewSessionWrites(*services_.Model, result.Writes);
    }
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
    services.Model = &main.Model();
    services.InputLock = &main.Input().InputLock;
    QPointer<TfrmMain> owner(&main);
    // "Link to TrackMap": the main track map, docked or floating, as it is seen.
    services.trackMapShown = [owner] {
        const TfrmCarTracker* map = owner ? PrimaryTrackMap(*owner) : nullptr;
        return map && map->isVisible();
    };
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
