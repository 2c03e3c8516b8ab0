/*
 * Shows the race as it stood at a chosen elapsed time and lets the user play on from there. The Go
 * To button, the position bar and the replay timer all end in SetReplayElapsedTime, which passes a
 * request to rebuild_ and shows the outcome in the bar, the status panels and the colour of the
 * Live button. A second timer refreshes the main window's pop-ups once a second while a rebuilt
 * moment is shown. Moves of the bar made by the program are marked with programMovesBar_, so that
 * they do not count as requests. RegisterReplayRemote supplies the factory for the window and ties
 * it to the input loop and the Replay menu.
 */
#include "app/replayremote.h"

#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "app/replaymenu.h"
#include "app/statuspanel.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "shared/platform/svatimer.h"
#include "ui/dialogs.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// These captions are also the play state: btnPlayClick compares the button's text with
// PauseCaption to decide whether to start or stop.
const QString PlayCaption = QStringLiteral(">");
const QString PauseCaption = QStringLiteral("||");

QToolButton* FlatButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfrmReplayRemote::TfrmReplayRemote(RaceModel& model, std::mutex& inputLock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), rebuild_(model, inputLock),
      replayTimer_(std::make_unique<TSVATimer>(this))
{
    setObjectName(QStringLiteral("frmReplayRemote"));
    setWindowTitle(QStringLiteral("Replay Remote (βeta)"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(font().pointSize());
    setFont(tahoma);

    btnLive = new QPushButton(QStringLiteral("Live"), this);
    btnLive->setObjectName(QStringLiteral("btnLive"));
    btnSetTargetTime = new QPushButton(QStringLiteral("Go To"), this);
    btnSetTargetTime->setObjectName(QStringLiteral("btnSetTargetTime"));
    btnPlay = FlatButton("btnPlay", PlayCaption, this);
    Label2 = new QLabel(QStringLiteral("SPEED"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtSpeed = new QLineEdit(QStringLiteral("1"), this);
    edtSpeed->setObjectName(QStringLiteral("edtSpeed"));
    edtSpeed->setFixedWidth(25);
    tbrSpeed = new QSlider(Qt::Horizontal, this);
    tbrSpeed->setObjectName(QStringLiteral("tbrSpeed"));
    // Negative speeds are allowed. The value 1 matches the text of edtSpeed, and both are set
    // before the signals are connected, so no handler runs during construction.
    tbrSpeed->setRange(-50, 50);
    tbrSpeed->setValue(1);
    tbrSpeed->setTickInterval(5);
    tbrSpeed->setTickPosition(QSlider::TicksBelow);
    tbrPosition = new QSlider(Qt::Horizontal, this);
    tbrPosition->setObjectName(QStringLiteral("tbrPosition"));
    // A provisional range: eventFilter replaces the maximum with the bar's width in pixels at each
    // resize.
    tbrPosition->setRange(0, 100);
    tbrPosition->setSingleStep(2);
    tbrPosition->setTickInterval(10);
    tbrPosition->setTickPosition(QSlider::TicksBelow);
    btnSeekTo = FlatButton("btnSeekTo", QStringLiteral(">>"), this);
    btnPlayTo = FlatButton("btnPlayTo", QStringLiteral(">|"), this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The loop variable is a reference to the pointer, so the labels land in StatusPanels itself.
    // Panel 0 shows the target time; panel 1 shows the latest notice or the cost of a rebuild.
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        panel->setMinimumWidth(50);
        StatusBar->addWidget(panel);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(btnLive);
    top->addWidget(btnSetTargetTime);
    top->addStretch();
    auto* speed = new QHBoxLayout;
    speed->addWidget(btnPlay);
    speed->addWidget(Label2);
    speed->addWidget(edtSpeed);
    speed->addWidget(tbrSpeed, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSeekTo);
    bottom->addWidget(btnPlayTo);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addLayout(speed);
    layout->addWidget(tbrPosition);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar);
    resize(364, 126);

    // This timer stays off until Play is clicked. Its sender is neither the Go To button nor the
    // bar, which is how SetReplayElapsedTime recognises a tick.
    replayTimer_->setObjectName(QStringLiteral("replayTimer"));
    replayTimer_->SetInterval(100);
    replayTimer_->SetEnabled(false);
    replayTimer_->OnTimer = [this](QObject* sender) { SetReplayElapsedTime(sender); };
    // Unlike the replay timer this one runs from construction on, even while the window is hidden,
    // so the Live colour follows changes made elsewhere.
    StatusTimer.setObjectName(QStringLiteral("StatusTimer"));
    StatusTimer.setInterval(1000);
    connect(&StatusTimer, &QTimer::timeout, this, &TfrmReplayRemote::UpdateStatus);
    StatusTimer.start();

    connect(btnLive, &QPushButton::clicked, this, &TfrmReplayRemote::btnLiveClick);
    connect(btnSetTargetTime, &QPushButton::clicked, this, [this] { SetReplayElapsedTime(btnSetTargetTime); });
    connect(btnPlay, &QToolButton::clicked, this, &TfrmReplayRemote::btnPlayClick);
    connect(tbrSpeed, &QSlider::valueChanged, this, &TfrmReplayRemote::tbrSpeedChange);
    connect(edtSpeed, &QLineEdit::textChanged, this, &TfrmReplayRemote::edtSpeedChange);
    connect(tbrPosition, &QSlider::valueChanged, this, [this] {
        if (!programMovesBar_)
            SetReplayElapsedTime(tbrPosition);
    });
    // Opaque only while the window itself has the focus (a tool window counts as active with its
    // parent, so the activation of the widget says too little).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // Both sides can be null, when no window has the focus and this one has no native window
        // yet; the first test keeps that from counting as an activation.
        if (focused && focused == windowHandle())
            FormActivate();
        else
            FormDeactivate();
    });
    // One step of the position bar is one pixel of it.
    tbrPosition->installEventFilter(this);
    ShowLiveColour();
}

TfrmReplayRemote::~TfrmReplayRemote()
{
    // FormDestroy: no tick after this.
    replayTimer_->SetEnabled(false);
    StatusTimer.stop();
}

// Playing is stopped first: a timer left running would send a new rebuild request within 100 ms of
// going live.
void TfrmReplayRemote::btnLiveClick()
{
    replayTimer_->SetEnabled(false);
    btnPlay->setText(PlayCaption);
    rebuild_.GoLive();
    ShowLiveColour();
}

void TfrmReplayRemote::btnPlayClick()
{
    if (btnPlay->text() != PauseCaption) {
        replayTimer_->SetEnabled(true);
        btnPlay->setText(PauseCaption);
    } else {
        replayTimer_->SetEnabled(false);
        btnPlay->setText(PlayCaption);
    }
}

// The slider and the edit field update each other. It ends by itself, because Qt sends no change
// signal when the new value or text equals the old one.
void TfrmReplayRemote::tbrSpeedChange()
{
    edtSpeed->setText(QString::number(tbrSpeed->value()));
}

// An empty field, "0" and text that is no number, such as a lone "-", leave the slider at its last
// speed, so a number can be typed in steps. The slider clamps to its range: with the slider at 1,
// typing 80 moves it to 50, and tbrSpeedChange then rewrites the field as 50.
void TfrmReplayRemote::edtSpeedChange()
{
    const QString text = edtSpeed->text();
    if (text.isEmpty() || text == QLatin1String("0"))
        return;
    bool ok = false;
    const int speed = text.toInt(&ok, 10);
    if (ok)
        tbrSpeed->setValue(speed);
}

// The sender decides which fields of the request are filled: the typed text for Go To, the bar's
// value for the position bar, the interval and speed for anything else. The target time itself is
// worked out by rebuild_. Maximum goes along each time because the bar's scale changes with its
// width.
void TfrmReplayRemote::SetReplayElapsedTime(QObject* sender)
{
    ReplayRequest request;
    request.Maximum = tbrPosition->maximum();
    if (sender == btnSetTargetTime) {
        request.Sender = ReplaySender::GoTo;
        request.GoToText =
            InputBox(QStringLiteral("Go to time"), QStringLiteral("Elapsed Time"), rebuild_.GoToDefaultText());
    } else if (sender == tbrPosition) {
        request.Sender = ReplaySender::PositionBar;
        request.Position = tbrPosition->value();
    } else {
        request.Sender = ReplaySender::Timer;
        request.Interval = replayTimer_->Interval();
        request.Speed = tbrSpeed->value();
    }

    const ReplayOutcome outcome = rebuild_.SetReplayElapsedTime(request);
    // A text that cannot be read as a time leaves the bar and the status panels as they were.
    if (outcome.Result == ReplayOutcome::Kind::InvalidTime) {
        ShowLiveColour();
        ShowMessageBox(QStringLiteral("Invalid Time:") + request.GoToText +
                       QStringLiteral(" - enter the elapsed time as h:mm:ss (for example 1:05:30)"));
        return;
    }
    if (outcome.Result == ReplayOutcome::Kind::Live) {
        ShowLiveColour();
        return;
    }
    // Several cars may be listed, but the panel has room for one notice, so the last car is named.
    // A rebuild slower than the limit overwrites this text with its cost further down.
    if (!outcome.CarsWithoutCrossing.isEmpty())
        StatusPanels[1]->setText(NoLineCrossingText(outcome.CarsWithoutCrossing.last(), QTime::currentTime()));
    // Without a position in the outcome the bar stays where it is.
    if (outcome.BarPosition)
        PlaceBar(*outcome.BarPosition);
    StatusPanels[0]->setText(rebuild_.TargetText(outcome.Target));
    if (outcome.Milliseconds > ReplayCostShownAbove)
        StatusPanels[1]->setText(ReplayCostText(outcome.Milliseconds, QTime::currentTime()));
    else if (outcome.CarsWithoutCrossing.isEmpty())
        StatusPanels[1]->clear(); // an earlier rebuild's cost is no longer this one's
    ShowLiveColour();
}

// Refreshes the pop-ups one after another, only while a rebuilt moment is shown. Because events
// are processed in between, this timer can fire again before the round is finished;
// updatingStatus_ turns such a nested call away.
void TfrmReplayRemote::UpdateStatus()
{
    if (updatingStatus_)
        return;
    ShowLiveColour();
    if (!rebuild_.Active())
        return;
    updatingStatus_ = true;
    // Other timers and commands (the replay timer's rebuilds among them) run between the windows.
    for (size_t i = 0; i < Dispatchers.size(); ++i) {
        if (Dispatchers[i])
            Dispatchers[i]();
        // Events run between two refreshes but not after the last one: a list of four gives three
        // pauses.
        if (i + 1 < Dispatchers.size())
            QCoreApplication::processEvents();
    }
    updatingStatus_ = false;
}

QColor TfrmReplayRemote::LiveColour() const
{
    return btnLive->palette().color(QPalette::ButtonText);
}

// Red means a rebuilt moment is shown, green means live. The button's own palette holds the
// current colour, and an unchanged colour returns early, since this runs at every tick of both
// timers.
void TfrmReplayRemote::ShowLiveColour()
{
    const QColor colour = rebuild_.Active() ? QColor(Qt::red) : QColor(0x00, 0xFF, 0x00);
    if (LiveColour() == colour)
        return;
    QPalette palette = btnLive->palette();
    palette.setColor(QPalette::ButtonText, colour);
    btnLive->setPalette(palette);
}

// QSlider sends valueChanged inside setValue, so the flag needs to be set for this one call only.
// Without it, placing the bar after a rebuild would request another rebuild for that position.
void TfrmReplayRemote::PlaceBar(int position)
{
    programMovesBar_ = true;
    tbrPosition->setValue(position);
    programMovesBar_ = false;
}

// The bar is left alone when rebuild_ has no position for the current moment.
void TfrmReplayRemote::PlaceBarAtShownMoment()
{
    if (const std::optional<int> position = rebuild_.CurrentBarPosition(tbrPosition->maximum()))
        PlaceBar(*position);
}

// The shown moment may have changed while the window was hidden, so the bar is placed afresh.
void TfrmReplayRemote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceBarAtShownMoment();
}

void TfrmReplayRemote::FormActivate()
{
    opacity_ = 1.0;
    setWindowOpacity(opacity_);
}

// The focus signal covers the whole application, so this also runs when the focus moves between
// two other windows; it then sets the same opacity again.
void TfrmReplayRemote::FormDeactivate()
{
    opacity_ = InactiveOpacity;
    setWindowOpacity(opacity_);
}

bool TfrmReplayRemote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbrPosition && event->type() == QEvent::Resize) {
        // A smaller maximum can clamp the value and send valueChanged: a bar at 280 of 300 that
        // shrinks to 200 pixels jumps to 200. The flag keeps this from being taken for a user's
        // move, and the bar is then placed again, because the same moment has another position on
        // the new scale. The maximum is at least 1, so the scale is never empty.
        programMovesBar_ = true;
        tbrPosition->setMaximum(std::max(tbrPosition->width(), 1));
        programMovesBar_ = false;
        PlaceBarAtShownMoment();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Where the status panel's clocks and flag word lie on the screen.
QRect StatusClocksRect(const TfrmMain& main)
{
    // Starts empty and grows to enclose each visible part, in screen coordinates. With neither
    // part visible, the main window's whole frame is used instead.
    QRect clocks;
    for (const QWidget* part :
         {static_cast<const QWidget*>(main.sgdSessionStatus), static_cast<const QWidget*>(main.imgPitStatus)})
        if (part && part->isVisible())
            clocks |= QRect(part->mapToGlobal(QPoint(0, 0)), part->size());
    return clocks.isEmpty() ? main.frameGeometry() : clocks;
}

} // namespace

void RegisterReplayRemote(TfrmMain& main)
{
    // The factory is stored and runs later, when the window set makes this window. The guarded
    // pointer turns null if the main window is destroyed first, and the factory then returns an
    // empty result.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(
        QStringLiteral("TfrmReplayRemote"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            TfrmMain& main = *owner;
            auto* remote = new TfrmReplayRemote(main.Model(), main.Input().InputLock, parent);
            remote->setObjectName(entry.ObjectName);
            remote->setWindowTitle(entry.Caption);
            // Wraps a refresh method of the main window in a callable that does nothing once the
            // main window is gone.
            const auto dispatch = [owner](void (TfrmMain::*dispatcher)()) {
                return [owner, dispatcher] {
                    if (owner)
                        ((*owner).*dispatcher)();
                };
            };
            // UpdateStatus runs these in the order given here.
            remote->Dispatchers = {dispatch(&TfrmMain::RefreshLivePopups), dispatch(&TfrmMain::RefreshSectionPopups),
                                   dispatch(&TfrmMain::RefreshBestLapPopups), dispatch(&TfrmMain::RefreshLapPopups)};
            // The hook and the menu handler below keep this guarded pointer instead of a plain
            // one: after the window is destroyed, the input loop reads it as not visible.
            QPointer<TfrmReplayRemote> shown(remote);
            main.Loop().hooks.replayRemoteVisible = [shown] { return shown && shown->isVisible(); };
            // Replay > "Remote Control (βeta)" shows the window.
            if (auto* menu = qobject_cast<ReplayMenu*>(main.Menus().menu(QStringLiteral("mnuReplay")))) {
                // The item belongs to the menu, not to this window. With the remote as the
                // connection's context, Qt drops the handler when the window is destroyed.
                QAction* item = menu->AddRemoteControl();
                QObject::connect(item, &QAction::triggered, remote, [shown, owner] {
                    if (!shown)
                        return;
                    // The first time beside the status panel's clocks, which the user watches
                    // while using it; afterwards where the user left it.
                    if (owner && !shown->isVisible() && !shown->testAttribute(Qt::WA_Moved))
                        PlaceBesideArea(*shown, StatusClocksRect(*owner), *owner);
                    shown->show();
                    shown->raise();
                    shown->activateWindow();
                });
            }
            return MadeWindow{remote, remote};
        });
}
