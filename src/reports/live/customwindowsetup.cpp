// The custom window's setup: the handlers of the "Type" items and of the colour stages, which ask
// what a kind needs and put the answers into the window's fields.

#include "reports/live/customwindow.h"

#include "model/racemodel.h"
#include "reports/live/core/customclocksetup.h"
#include "shared/platform/svatimer.h"
#include "shared/timetext.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QActionGroup>
#include <QColor>
#include <QLabel>
#include <QMenu>

#include <cmath>

namespace {

// Seconds with `decimals` decimals, as the pit-time prompts propose and the captions show them.
QString CustomSetupSeconds(double seconds, int decimals)
{
    // The value is rounded: 12.6 with 0 decimals reads "13".
    return QString::number(seconds, 'f', decimals);
}

} // namespace

void TfrmCustomWindow::BuildSetupItems()
{
    AddItem(QStringLiteral("mnuTitle"), QStringLiteral("Title"), {}, [this] {
        SetTitle();
        SaveSettings();
    });
    AddItem(QStringLiteral("mnuFont"), QStringLiteral("Font"), {}, [this] { SetFont(); });
    AddItem(QStringLiteral("mnuColor"), QStringLiteral("Color"), {}, [this] { SetColor(); });
    AddItem(QStringLiteral("mnuTransparency"), QStringLiteral("Transparency"), {}, [this] { SetTransparency(); });
    QAction* borders = AddItem(QStringLiteral("mnuHideBorders"), QStringLiteral("Hide Borders"),
                               QKeySequence(Qt::Key_Escape), [this] { toggleMenuItem(); });
    borders->setCheckable(true);
    // toggled also fires when a check is set from the settings or by undocking, so the field
    // follows those changes as well as the user's clicks.
    connect(borders, &QAction::toggled, this, [this](bool on) { Fields.HideBorders = on; });
    AddItem(QStringLiteral("mnuSetDefaultClock"), QStringLiteral("Set Default Clock"), {},
            [this] { SetDefaultClock(); });
    // Starts hidden; DockInto shows it and mnuUnDockClick hides it again.
    AddItem(QStringLiteral("mnuUnDock"), QStringLiteral("UnDock"), {}, [this] { mnuUnDockClick(); })->setVisible(false);
    AddItem(QString::fromLatin1(kLinkToTrackMapItem), QStringLiteral("Link to TrackMap"), {}, [this] {
        mnuLinktoTrackMapClick();
    })->setCheckable(true);
    // SetClockType shows this item for TeamLapsToGo and hides it for the other kinds.
    AddItem(QStringLiteral("mnuSetAverageLaptime"), QStringLiteral("Set Average Laptime"), {}, [this] {
        if (services_.overrideAverageLaptime)
            services_.overrideAverageLaptime();
    })->setVisible(false);
    QAction* typeLabel = AddItem(QStringLiteral("mnuIncludeTypeLabel"), QStringLiteral("Include Type Label"), {}, {});
    typeLabel->setCheckable(true);
    QMenu* locations = Popup()->addMenu(QStringLiteral("Label Location"));
    locations->setObjectName(QStringLiteral("mnuLabelLocation"));
    // Matches the type label's unchecked start. The connection below reports changes alone, so the
    // first state has to be set here.
    locations->setEnabled(false);
    connect(typeLabel, &QAction::toggled, locations, &QMenu::setEnabled);
    // The group lets one location be checked at a time.
    auto* group = new QActionGroup(locations);
    for (const char* caption :
         {"Top Left", "Top Right", "Bottom Left", "Bottom Right", "Left", "Right", "Above", "Below"}) {
        QAction* item = locations->addAction(QString::fromLatin1(caption));
        // The name is the caption without its spaces: "Top Left" gives "mnuTopLeft".
        item->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(caption).remove(QLatin1Char(' ')));
        item->setCheckable(true);
        item->setActionGroup(group);
    }
    QMenu* stages = Popup()->addMenu(QStringLiteral("Color Stages"));
    stages->setObjectName(QStringLiteral("mnuColorStages"));
    QAction* count = stages->addAction(QStringLiteral("Set # of Stages"));
    count->setObjectName(QStringLiteral("mnuSetNumberofStages"));
    connect(count, &QAction::triggered, this, [this] { SetNumberofStages(); });
    AddItem(QStringLiteral("mnuExit"), QStringLiteral("Exit"), {}, [this] {
        // Exit stops the ticking and hides the window; the object lives on.
        tmrDisplay_->SetEnabled(false);
        hide();
    });
}

void TfrmCustomWindow::SetCaption(const QString& caption)
{
    // Copies of shown_, as SetLabelColours makes them, then carry the new title and not the old
    // one.
    shown_.Caption = caption;
    setWindowTitle(caption);
}

void TfrmCustomWindow::SetLabelColours(uint32_t background, uint32_t foreground)
{
    // Starts from what is on show, so text and title stay as they are. Callers that change the
    // window's own colour set Fields.BaseColour themselves, as SetColor does; the colours
    // SetClockType gives a kind leave it alone.
    ClockLabel label = shown_;
    label.Background = background;
    label.Foreground = foreground;
    Show(label);
}

// Returns a copy made under the lock, so callers can read it, or wait in a prompt, without holding
// the lock. A caller must not hold InputLock itself: a std::mutex cannot be locked twice by one
// thread. Without a model the copy is an empty session.
TSessionInfo TfrmCustomWindow::LiveSession() const
{
    if (!services_.Model)
        return {};
    std::unique_lock<std::mutex> lock;
    if (services_.InputLock)
        lock = std::unique_lock<std::mutex>(*services_.InputLock);
    return services_.Model->CurrentSession;
}

std::optional<double> TfrmCustomWindow::LiveTimeOfDay() const
{
    // The time is counted in days, which is why the clocks add seconds divided by 86400 to it. It
    // is empty when the session's text gives no time.
    return ClockTimeOfDay(LiveSession().TimeOfDayText);
}

int32_t TfrmCustomWindow::LiveTimeDivisor() const
{
    // At least 1, because the setups divide by it; a session without a divisor would otherwise
    // mean a division by zero.
    return std::max(1, LiveSession().TimeDivisor);
}

void TfrmCustomWindow::SetClockType(QAction* sender)
{
    // 1.
    labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labClock->setWordWrap(false);
    if (sender) {
        // The sender must be one of the "Type" items, since the result of the name lookup is used
        // without a test.
        CheckKind(*ClockKindByName(sender->objectName()));
        QString caption = sender->text();
        // Takes out the menu's shortcut mark: "Lap&s" becomes "Laps".
        if (const qsizetype amp = caption.indexOf(QLatin1Char('&')); amp >= 0)
            caption.remove(amp, 1);
        SetCaption(caption);
    }
    // 2.
    const ClockKind kind = ClockType();
    switch (kind) {
    case ClockKind::GreenTime:
        SetLabelColours(clockcolour::Lime, clockcolour::Black);
        break;
    case ClockKind::RedTime:
        SetLabelColours(clockcolour::Red, clockcolour::White);
        break;
    case ClockKind::YellowTime:
        SetLabelColours(clockcolour::Yellow, clockcolour::Black);
        break;
    case ClockKind::TeamLapsToGo:
    case ClockKind::TeamCurrentTotalLaps:
        SetLabelColours(services_.settings ? services_.settings().TeamCarColour : CustomClockSettings().TeamCarColour,
                        shown_.Foreground);
        break;
    case ClockKind::ManufacturerPoints:
        labClock->setWordWrap(true);
        labClock->setAlignment(Qt::AlignCenter);
        break;
    case ClockKind::MostImproved:
        SetCaption(QStringLiteral("Most Improved"));
        break;
    case ClockKind::Fueling:
        SetCaption(QStringLiteral("Fueling"));
        break;
    case ClockKind::PitTimer:
        SetCaption(QStringLiteral("Pit Lane Timer for Car #") +
                   (services_.Model ? services_.Model->ReferenceCompetitor.Number : QString()));
        break;
    case ClockKind::PitLaunchTimer:
        // Choosing the item from the menu asks for the times anew; a call without that sender asks
        // just when they are still missing.
        PitLaunchSetup(sender == KindItem(ClockKind::PitLaunchTimer));
        break;
    default:
        // Asks for a length when the session has none and one of these kinds was just chosen, as
        // they count towards the session's end.
        if (services_.Model && LiveSession().SessionLength == 0 &&
            (sender == KindItem(ClockKind::TimeToGo) || sender == KindItem(ClockKind::LapsToGo) ||
             sender == KindItem(ClockKind::TTGatSF)))
            SetDuration();
        break;
    }
    // 3, 4.
    if (QAction* average = Item(QStringLiteral("mnuSetAverageLaptime")))
        average->setVisible(kind == ClockKind::TeamLapsToGo);
    SaveSettings();
}

void TfrmCustomWindow::PitLaunchSetup(bool ask)
{
    const QString car = services_.Model ? services_.Model->ReferenceCompetitor.Number : QString();
    SetCaption(QStringLiteral("Leave Pit Box Timer for Car #") + car);
    // A minimum of 0 counts as not set, so the questions come up then even if the item was not
    // chosen.
    if (!ask && Fields.MinimumPitTime != 0)
        return;
    // Time units per second: with a divisor of 10 there are 10000, so a stored 125000 is proposed
    // as "12.500".
    const double units = 1000.0 * LiveTimeDivisor();
    const auto askTime = [&](const QString& caption, const QString& prompt, int32_t& time) {
        const QString answer = InputBox(caption, prompt, CustomSetupSeconds(time / units, 3));
        // Multiplied in 64 bits and then limited, so a long time ends at INT32_MAX instead of
        // overflowing, and a negative one becomes 0.
        time = int32_t(std::clamp<int64_t>(int64_t(TimeTextToMs(answer)) * LiveTimeDivisor(), 0, INT32_MAX));
    };
    askTime(QStringLiteral("Minimum REQUIRED Pit Stop Time"), QStringLiteral("Enter Minimum Required Pit Stop Time"),
            Fields.MinimumPitTime);
    askTime(QStringLiteral("Pit Box To Pit Out Time"), QStringLiteral("Pit Box To Pit Out Time"), Fields.BoxToOutTime);
    SetCaption(QStringLiteral("Leave Pit Box Timer for Car #") + car + QStringLiteral(", Pit Time:") +
               CustomSetupSeconds(Fields.MinimumPitTime / units, 0) + QStringLiteral(", Box To Out:") +
               CustomSetupSeconds(Fields.BoxToOutTime / units, 0));
}

void TfrmCustomWindow::SetDuration()
{
    if (!services_.Model)
        return;
    // The question comes before the lock is taken: LiveSession needs the same mutex, and holding
    // it while the user types would stop others who wait for it.
    const QString answer =
        InputBox(QStringLiteral("Session Duration"), QStringLiteral("Enter Session Duration (h:mm:ss)"),
                 FormatSeconds(LiveSession().SessionLength, true, 3));
    const std::optional<double> length = ReadTimeText(answer);
    if (!length)
        return;
    std::unique_lock<std::mutex> lock;
    if (services_.InputLock)
        lock = std::unique_lock<std::mutex>(*services_.InputLock);
    // Writes this one field to the live session, not a changed copy, so what arrived during the
    // prompt is kept.
    services_.Model->CurrentSession.SessionLength = *length;
}

void TfrmCustomWindow::SetCountdownToClock()
{
    CheckKind(ClockKind::CountdownTo);
    const TSessionInfo live = LiveSession();
    // With no target yet, the present time of day is proposed; without a readable time it stays 0.
    if (Fields.TargetTime == 0 && !live.TimeOfDayText.isEmpty())
        Fields.TargetTime = ClockTimeOfDay(live.TimeOfDayText).value_or(0);
    const QString answer = InputBox(QStringLiteral("Countdown to.."),
                                    QStringLiteral("Set Target time. Include AM/PM for TOD versus ElapsedTime."),
                                    ClockDateTimeText(Fields.TargetTime));
    SetCaption(QStringLiteral("Countdown to ") + answer);
    if (NamesTimeOfDay(answer)) {
        // A StartOffset of -1 marks a target given as a time of day. The other branch stores the
        // elapsed time in StartOffset and sets TargetTime to 0, so the two forms exclude each
        // other.
        Fields.StartOffset = -1;
        const std::optional<double> target = ReadClockDateTime(answer);
        if (!target) {
            ShowMessageBox(QStringLiteral("Error setting Target Time, please re-enter"));
        } else {
            Fields.TargetTime = *target;
            // The title made from the answer is already in place, so the user can accept or change
            // it here.
            SetTitle();
        }
    } else {
        Fields.TargetTime = 0;
        Fields.StartOffset = TimeTextToMs(answer);
        SetTitle();
    }
    SaveSettings();
}

void TfrmCustomWindow::SetCountDownFromClock()
{
    CheckKind(ClockKind::CountDownFrom);
    const std::optional<double> now = LiveTimeOfDay();
    if (Fields.TargetTime == 0 && now)
        Fields.TargetTime = *now;
    // Proposes what is left of a running countdown; on the first use target and present time are
    // equal and the proposal stands for 0.
    const QString answer = InputBox(QStringLiteral("Countdown from.."), QStringLiteral("h:mm:ss"),
                                    CountdownProposal(now ? Fields.TargetTime - *now : 0));
    const std::optional<double> duration = ReadCountdownDuration(answer);
    // The time is read again because the prompt may have been open for a while; the countdown
    // starts at the answer, not at the question.
    const std::optional<double> then = LiveTimeOfDay();
    if (!duration || !then) {
        ShowMessageBox(QStringLiteral("Error setting Countdown Clock, please re-enter"));
    } else {
        // Seconds become a fraction of a day: 600 s from noon give 0.5 + 600 / 86400, about
        // 0.50694, which is 12:10.
        Fields.TargetTime = *then + *duration / 86400.0;
        SetTitle();
    }
    SaveSettings();
}

void TfrmCustomWindow::SetPenaltyClock()
{
    // 1. The tick shows what is typed until the penalty starts.
    CheckKind(ClockKind::PenaltyClock);
    penalty_ = PenaltyState::Asking;
    SetCaption(QStringLiteral("Penalty Clock - WAITING FOR GREEN"));
    // 2.
    QString proposal;
    // A target already set means a penalty clock or countdown to go on from, so the rest of it is
    // proposed; otherwise the session's code decides. The rest cannot be worked out without a time
    // of day, so the setup ends there.
    if (Fields.TargetTime != 0) {
        const std::optional<double> now = LiveTimeOfDay();
        if (!now) {
            penalty_ = PenaltyState::None;
            ShowMessageBox(QStringLiteral("Error setting Countdown Clock, please re-enter"));
            return;
        }
        proposal = CountdownProposal(Fields.TargetTime - *now);
    } else {
        proposal = PenaltyProposal(LiveSession().SessionCode);
    }
    // 3.
    const QString answer = InputBox(QStringLiteral("Penalty Clock"), QStringLiteral("h:mm:ss"), proposal);
    if (penalty_ != PenaltyState::Asking) // another kind was chosen meanwhile
        return;
    ClockLabel typed = shown_;
    typed.Text = answer;
    Show(typed);
    // 4. The wait for the green flag is the tick's: it starts the penalty when the track is green.
    const std::optional<double> duration = ReadCountdownDuration(answer);
    if (!duration) {
        penalty_ = PenaltyState::None;
        ShowMessageBox(QStringLiteral("Error setting Countdown Clock, please re-enter"));
        return;
    }
    // The length must be stored before the wait begins, as CheckPenaltyWait uses it to set the
    // target.
    penaltySeconds_ = *duration;
    penalty_ = PenaltyState::Waiting;
    // Called at once so that a penalty given under green starts without waiting for the next tick.
    CheckPenaltyWait();
}

void TfrmCustomWindow::CheckPenaltyWait()
{
    if (penalty_ != PenaltyState::Waiting)
        return;
    // One copy serves both the flag and the time, so the start time belongs to the status that was
    // tested.
    const TSessionInfo live = LiveSession();
    // A status starting with "G" counts as green. A hidden window does not wait for it and goes
    // straight on.
    if (isVisible() && !live.TrackStatus.startsWith(QLatin1Char('G')))
        return;
    // Ended before the time is read, so a missing time brings one message and not another on each
    // later check.
    penalty_ = PenaltyState::None;
    const std::optional<double> now = ClockTimeOfDay(live.TimeOfDayText);
    if (!now) {
        ShowMessageBox(QStringLiteral("Error setting Countdown Clock, please re-enter"));
        return;
    }
    // The end is the present time plus the penalty in days: 90 s add 90 / 86400.
    Fields.TargetTime = *now + penaltySeconds_ / 86400.0;
    SetCaption(QStringLiteral("Penalty Clock - started at: ") + QString(live.TimeOfDayText).remove(QLatin1Char('*')));
}

void TfrmCustomWindow::setGuaranteedGreenTime()
{
    CheckKind(ClockKind::GuaranteedGreenTime);
    // The timer may be off, since Exit stops it.
    tmrDisplay_->SetEnabled(true);
    const TSessionInfo live = LiveSession();
    const int32_t divisor = std::max(1, live.TimeDivisor);
    const auto units = [divisor](double seconds) {
        // Drops fractions of a unit and limits the result to 0 up to INT32_MAX: 1.2345 s with a
        // divisor of 1 gives 1234.
        return int32_t(std::clamp(std::trunc(seconds * 1000.0 * divisor), 0.0, double(INT32_MAX)));
    };
    // 2. The start point.
    if (live.GreenTime != 0) {
        // Under green, the time since the last flag change is added to the green time: 600 s, with
        // 1000 s elapsed and the last change at 900 s, make 700 s.
        const double green = live.TrackStatus.startsWith(QLatin1Char('G'))
                                 ? live.GreenTime + live.ElapsedSeconds - live.LastFlagChangeElapsed
                                 : live.GreenTime;
        const QString answer =
            InputBox(QStringLiteral("Reset Green Time Start Point"),
                     QStringLiteral("Enter the Current Green Time to calculate from."), FormatSeconds(green, false, 3));
        Fields.StartOffset = units(ReadTimeText(answer).value_or(live.GreenTime));
    } else {
        // No green time has run yet, so there is nothing to ask and the count starts at 0.
        Fields.StartOffset = 0;
    }
    // 3. The amount.
    const double unitsPerSecond = 1000.0 * divisor;
    const QString answer =
        InputBox(QStringLiteral("Guaranteed Green Time"), QStringLiteral("Enter amount of Guaranteed Green Time"),
                 FormatSeconds(Fields.GuaranteedGreen / unitsPerSecond, false, 3));
    const std::optional<int32_t> amount = ReadTimeTextMs(answer);
    // An answer that cannot be read sets the amount to 0. The 64-bit product keeps a long time
    // from overflowing before it is limited.
    Fields.GuaranteedGreen = amount ? int32_t(std::clamp<int64_t>(int64_t(*amount) * divisor, 0, INT32_MAX)) : 0;
    // 4.
    const QString start = QStringLiteral(" (initial Green Time: ") +
                          CustomSetupSeconds(Fields.StartOffset / unitsPerSecond, 0) + QLatin1Char(')');
    QString caption = QStringLiteral("Guaranteed Green Time");
    // Parts that are 0 are left out. An amount of 300 s from a start at 120 s gives "Guaranteed
    // Green Time 300 (initial Green Time: 120)".
    if (Fields.GuaranteedGreen != 0)
        caption += QLatin1Char(' ') + CustomSetupSeconds(Fields.GuaranteedGreen / unitsPerSecond, 0);
    if (Fields.StartOffset > 0)
        caption += start;
    SetCaption(caption);
}

void TfrmCustomWindow::SetNumberofStages()
{
    const QString answer =
        InputBox(QStringLiteral("Set Number of Color Stages"),
                 QStringLiteral("Enter number of color stages to define."), QString::number(Fields.Stages.size()));
    // A refused count changes nothing. A count of 0 empties the list, skips the questions and is
    // saved.
    const std::optional<int> count = ReadStageCount(answer);
    if (!count) {
        ShowMessageBox(StageCountError(answer));
        return;
    }
    const qsizetype kept = Fields.Stages.size();
    // A smaller count drops stages from the end; those that remain keep their values, which the
    // prompts then propose.
    Fields.Stages.resize(*count);
    // A new stage starts with the window's own colour: the colour dialog opens on it.
    for (qsizetype i = kept; i < Fields.Stages.size(); ++i)
        Fields.Stages[i].Color = Fields.BaseColour;
    for (qsizetype i = 0; i < Fields.Stages.size(); ++i) {
        ClockStage& stage = Fields.Stages[i];
        const QString time = InputBox(QStringLiteral("Stage ") + QString::number(i + 1),
                                      QStringLiteral("Enter time to change background color. Enter from lowest to "
                                                     "hightest value."),
                                      QString::number(stage.Time));
        bool ok = false;
        // Reads the decimal point whatever the system's language: "1.5" is taken, "1,5" is
        // refused. A refusal ends the questions; stages answered before it keep their new values.
        const double seconds = time.trimmed().toDouble(&ok);
        if (!ok) {
            ShowMessageBox(QLatin1Char('\'') + time.trimmed() + QStringLiteral("' is not a valid floating point value"),
                           MessageIcon::Error);
            return;
        }
        stage.Time = seconds;
        // Closing the colour dialog without a choice keeps the stage's colour and goes on to the
        // next stage.
        if (const std::optional<QColor> colour = PickColour(ColourToQColor(stage.Color), this))
            stage.Color = QColorToColour(*colour);
    }
    SaveSettings();
}
