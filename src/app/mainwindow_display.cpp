// The main window's display loop: the display and status ticks, the refresh dispatchers, the time
// cards, the refresh commands and the announcements (the computing halves are in app/core).

#include "app/alertwindow.h"
#include "app/announcementpanel.h"
#include "app/core/announcementboard.h"
#include "app/core/displayloop.h"
#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include <utility>

namespace {

// One display tick. Ticks never overlap: the timer rests during its own tick.
void TickWithTimerResting(QTimer& timer, const bool& closing, DisplayLoop& loop, DisplayLoop::WindowTurns turns)
{
    const bool wasActive = timer.isActive();
    timer.stop();
    loop.DisplayTick(turns);
    if (wasActive && !closing)
        timer.start();
}

} // namespace

void TfrmMain::BuildDisplayLoop()
{
    display_ = std::make_unique<DisplayLoop>(model_, windows_);
    dispatchers_ = std::make_unique<RefreshDispatchers>(model_, windows_);
    timeCards_ = std::make_unique<TimeCardDispatch>(model_, windows_, PendingTimeCardCars);
    announcements_ = std::make_unique<AnnouncementBoard>(model_);
    announcementPanel_ = new AnnouncementPanel(*announcements_, *lstAnnouncements, *txtAnnouncements,
                                               menus_->menu(PopupMenu::Announcements), this);

    DisplayLoop::Hooks& hooks = display_->hooks;
    hooks.visible = [this] { return isVisible(); };
    hooks.captionState = [this] { return CaptionState(); };
    hooks.setCaption = [this](const QString& text) { SetCaption(text); };
    // The decoding worker writes the model and the cars that completed a lap under the input lock.
    hooks.holdModel = [this] {
        return loop_->WorkerActive() ? std::unique_lock<std::mutex>(input_.InputLock) : std::unique_lock<std::mutex>();
    };
    // The tick's change set, with the web-socket changes noted for the shut-down save.
    hooks.takeChanges = [this] { return loop_->TakeDisplayViews().Changes; };
    hooks.timeCardsPending = [this] {
        // Cars that completed a lap since the last tick wait for their time cards.
        QStringList completed;
        {
            const std::unique_lock<std::mutex> hold = display_->hooks.holdModel();
            completed = std::exchange(loop_->LapCompletedCars, {});
        }
        for (const QString& car : completed)
            timeCards_->AddPendingCar(car);
        // The decoding worker reports no lap results: the tick's change set names the cars.
        if (loop_->WorkerActive())
            timeCards_->AddCarsWithChangedLaps(display_->TickChanges());
        return timeCards_->HasPendingCars();
    };
    hooks.replayMenuCaption = [this] { return menus_->menu(QStringLiteral("mnuReplay"))->title(); };
    hooks.setReplayMenuCaption = [this](const QString& text) {
        menus_->menu(QStringLiteral("mnuReplay"))->setTitle(text);
    };
    hooks.showAnnouncementText = [this](const QString& text) { announcements_->ShowProgress(text); };
    // A new track layout from the feed (control lines validated again, a new track definition):
    // the status tick places the map labels again, as "Fix Map" does.
    hooks.takeMapFixRequest = [this] { return std::exchange(loop_->TrackLayoutChanged, false); };
    hooks.autosizeResultsColumns = [this] { AutosizeResultsColumns(); };
    hooks.keepOnDesktop = [this] { KeepFormOnDesktop(this); };
    // The session status refresh fades the announcement tint.
    hooks.statusRefreshed = [this] { announcements_->FadeIfDue(); };
    display_->steps.DisplayTimeCard = [this] { DisplayTimeCard(TimeCardSender::DisplayLoop); };
    display_->steps.RefreshPopups = [this] { dispatchers_->RunNoted(); };
    BuildStatusPanel();

    dispatchers_->hooks.updateLineChart = [this] { return Item(QStringLiteral("mnuUpdateLineChart"))->isChecked(); };
    dispatchers_->hooks.caption = [this](const QString& text) { SetCaption(text); };

    timeCards_->hooks.addAnnouncement = [this](const QString& text) { AddAnnouncement(text); };
    timeCards_->hooks.input = [](const QString& caption, const QString& prompt, const QString& value) {
        return std::optional<QString>(InputBox(caption, prompt, value));
    };

    // A window's turn to refresh comes in a later turn of the event loop; it waits while a menu is open.
    hooks.post = [this](std::chrono::milliseconds delay, std::function<void()> job) {
        QTimer::singleShot(delay, this, std::move(job));
    };
    hooks.userBusy = [] { return QApplication::activePopupWidget() != nullptr; };
    hooks.databaseBusy = [this] { return loop_->CommitStillQueued(); };
    // The display timer's tick: the windows refresh one per turn of the event loop after it.
    steps.displayTick = [this] {
        TickWithTimerResting(tmrDisplay, closing_, *display_, DisplayLoop::WindowTurns::OnePerTurn);
    };
    steps.statusTick = [this] { tmrStatusTimer(); };
    steps.addAnnouncement = [this](const QString& text) { announcements_->AddAnnouncement(text); };

    auto onClick = [this](const char* name, auto handler) {
        connect(Item(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    onClick("mnuRefresh", [this] { refreshGrids(false); });
    onClick("mnuRefreshAll", [this] { refreshGrids(true); });
    onClick("mnuTimeCard", [this] { DisplayTimeCard(TimeCardSender::TimeCardCommand); });
    onClick("mnuCompare2Laps", [this] { DisplayTimeCard(TimeCardSender::Compare2LapsCommand); });
    onClick("mnuClearAnnouncements", [this] {
        loop_->Announcements().clear();
        announcements_->Clear();
    });
    onClick("mnuSaveAnnouncements", [this] { announcementPanel_->SaveAnnouncements(); });
}

TfrmAlert* TfrmMain::Alert() const
{
    return Windows_ ? qobject_cast<TfrmAlert*>(Windows_->Find(QStringLiteral("frmAlert"))) : nullptr;
}

MainCaptionState TfrmMain::CaptionState() const
{
    MainCaptionState state;
    state.ApplicationTitle = ApplicationTitle;
    state.ProgramVersion = ProgramVersion;
    state.Venue = model_.TrackModel.Venue;
    state.RunName = model_.CurrentSession.RunName;
    state.SessionCode = model_.CurrentSession.SessionCode;
    state.Metric = model_.CurrentSession.Metric;
    state.Replaying = steps.replayFileOpen && steps.replayFileOpen();
    if (const TfrmAlert* alert = Alert()) {
        state.AlertExists = true;
        state.AlertVisible = alert->isVisible();
        state.AlertText = alert->AlertText;
        state.AlertLabel = alert->txtAlert->text();
    }
    if (steps.sessionLoadProgress)
        std::tie(state.LoadRecord, state.LoadRecordCount) = steps.sessionLoadProgress();
    if (steps.inputConnection)
        state.Input = steps.inputConnection();
    if (steps.defaultTimingHost)
        state.DefaultHost = steps.defaultTimingHost();
    if (decoder_) {
        state.ZorvikSeen = decoder_->ZorvikSeen;
        state.QuentaSeen = decoder_->QuentaSeen;
        state.TelemetrySeen = decoder_->TelemetrySeen;
    }
    state.SessionFilter = model_.SessionFilter;
    state.TowFilter = model_.TowFilter;
    state.TowThreshold = model_.TowThreshold;
    state.TimeDivisor = model_.CurrentSession.TimeDivisor;
    return state;
}

void TfrmMain::triggerUpdateDisplays()
{
    TickWithTimerResting(tmrDisplay, closing_, *display_, DisplayLoop::WindowTurns::AllNow);
}

void TfrmMain::UpdateDisplays()
{
    display_->UpdateDisplays();
}

void TfrmMain::tmrStatusTimer()
{
    display_->StatusTick();
}

void TfrmMain::RefreshLapPopups()
{
    dispatchers_->RefreshLapPopups();
}

void TfrmMain::RefreshBestLapPopups()
{
    dispatchers_->RefreshBestLapPopups();
}

void TfrmMain::RefreshSectionPopups()
{
    dispatchers_->RefreshSectionPopups();
}

void TfrmMain::RefreshLivePopups()
{
    dispatchers_->RefreshLivePopups();
}

void TfrmMain::DisplayTimeCard(TimeCardSender sender)
{
    timeCards_->DisplayTimeCard(sender);
}

void TfrmMain::refreshGrids(bool all)
{
    display_->RefreshGrids(all);
}

void TfrmMain::AutosizeResultsColumns()
{
    // The results grid is the first table view of its panel.
    auto* grid = pnlSessionResults->findChild<QTableView*>();
    if (!grid || !grid->model())
        return;
    const QAbstractItemModel* model = grid->model();
    const QFontMetrics metrics(grid->font());
    for (int column = 1; column < model->columnCount(); ++column) {
        int widest = metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(); ++row)
            widest = qMax(widest, metrics.horizontalAdvance(model->index(row, column).data().toString()));
        grid->horizontalHeader()->resizeSection(column, widest + 10);
    }
}

void TfrmMain::ShowAnnouncement(const QString& message, double timestamp)
{
    announcements_->ShowAnnouncement(message, timestamp);
}

void TfrmMain::SetAnnouncementFont()
{
    announcementPanel_->SetAnnouncementFont();
}

void TfrmMain::SetAnnouncementHightlightColor()
{
    announcementPanel_->SetAnnouncementHightlightColor();
    settings_.Colours.Announcement = static_cast<int32_t>(QColorToColour(announcementPanel_->AnnouncementColor));
}

void TfrmMain::ApplyAnnouncementSettings()
{
    announcementPanel_->AnnouncementColor = ColourToQColor(static_cast<uint32_t>(settings_.Colours.Announcement));
    lstAnnouncements->setFont(SettingsFont(settings_.AnnouncementFont));
}

QFont TfrmMain::SettingsFont(const FontSettings& saved)
{
    QFont font(saved.Name, saved.Size > 0 ? saved.Size : 9);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    font.setBold((saved.Style & 1) != 0);
    font.setItalic((saved.Style & 2) != 0);
    font.setUnderline((saved.Style & 4) != 0);
    font.setStrikeOut((saved.Style & 8) != 0);
    return font;
}
