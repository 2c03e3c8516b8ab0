// The ordered shut-down of the main window, each step reported in the caption.

#include "app/core/statuspanelmodel.h"
#include "app/mainwindow.h"
#include "export/sheet/sheetapp.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "model/defaultlap.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "shared/apppaths.h"
#include "shared/timetext.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Runs a step that must never keep the program from closing: its failure is swallowed.
template <class Step> void Guarded(Step&& step)
{
    try {
        step();
    } catch (...) {
    }
}

// Holds off the user's input to every window while the shut-down saves the session on its thread:
// no command may change the session the save reads. Painting, moving and resizing go on.
class UserInputHold : public QObject
{
public:
    UserInputHold()
    {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~UserInputHold() override
    {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            event->accept(); // taken: no shortcut runs
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void TfrmMain::FormClose()
{
    if (closing_)
        return;
    closing_ = true;
    QElapsedTimer& timing = closeTiming_;
    timing.start();

    // 1. Nothing ticks any more.
    SetCaption(QStringLiteral("Corvalo closing... Saving settings..."));
    tmrDisplay.stop();
    loop_->StopTick();
    loop_->StopWorker();
    tmrStatus.stop();
    if (steps.stopWindowTimers)
        Guarded(steps.stopWindowTimers);

    // 2, 3. The input thread ends (and has ended: the feed input's lock outlives it).
    SetCaption(QStringLiteral("Corvalo closing... Saving settings... Closing Input - ") + ElapsedSecondsText(timing));
    if (steps.endInputThread)
        Guarded(steps.endInputThread);
    SetCaption(QStringLiteral("Corvalo closing... Input Thread Terminated. ") + ElapsedSecondsText(timing));

    // 4.
    if (steps.closeStintReport)
        Guarded(steps.closeStintReport);

    // 5, 6. The settings, only when the user says so.
    if (AskChoice(ApplicationTitle, QStringLiteral("Save Settings"), {DialogButton::Yes, DialogButton::No},
                  DialogButton::No) == DialogButton::Yes) {
        timing.restart();
        SetCaption(QStringLiteral("Corvalo closing... Saving settings... Saving Program Settings - ") +
                   ElapsedSecondsText(timing));
        Guarded([this] {
            QString error;
            settings_.StatusToGoTitle = statusPanel_->Title(2);
            if (steps.saveTemplate)
                steps.saveTemplate(&error);
            else
                store_.saveProgramSettings(&error);
        });
    } else if (steps.keepSettingsFile) {
        Guarded(steps.keepSettingsFile);
    }

    // 7. The track map stops drawing (its settings went with the program settings).
    SetCaption(QStringLiteral("Corvalo closing... Saving settings... Saving Track Map - ") +
               ElapsedSecondsText(timing));

    // 8. A changed session with cars is saved with its reference lap. The file is written on a
    // thread of its own: the window keeps answering, its caption counting the seconds, while the
    // user's input is held off; the steps after it follow when it ends.
    if (model_.CompetitorList.isEmpty() || !loop_->SessionChanged || !steps.saveSessionStream) {
        if (!model_.CompetitorList.isEmpty() && loop_->SessionChanged) {
            SetCaption(QStringLiteral("Corvalo closing... Saving settings... Saving Session - ") +
                       ElapsedSecondsText(timing));
            Guarded([this] {
                QString error;
                const QString file = AutomaticSessionFileName(model_, databaseFile_);
                const bool saved = SaveSessionFile(model_, file, &error);
                AddAnnouncement(saved ? QStringLiteral("Session Saved ") + file
                                      : QStringLiteral("ERROR: Session NOT Saved ") + file + QStringLiteral(": ") +
                                            error);
                if (saved)
                    loop_->SessionChanged = false;
                SaveDefaultLap(model_);
            });
        }
        FinishClose();
        return;
    }
    auto savingCaption = [this] {
        SetCaption(QStringLiteral("Corvalo closing... Saving settings... Saving Session - ") +
                   ElapsedSecondsText(closeTiming_));
    };
    savingCaption();
    inputHold_ = std::make_unique<UserInputHold>();
    closeCaptionTimer_ = new QTimer(this);
    closeCaptionTimer_->setInterval(250);
    connect(closeCaptionTimer_, &QTimer::timeout, this, savingCaption);
    closeCaptionTimer_->start();
    // Whether FormClose had returned (the close event answered) when the save ended.
    struct SaveState
    {
        bool returned = false;
        bool ended = false;
    };
    auto state = std::make_shared<SaveState>();
    auto done = [this, window = QPointer<TfrmMain>(this), state](bool saved) {
        if (!window || state->ended)
            return;
        state->ended = true;
        if (saved)
            loop_->SessionChanged = false;
        Guarded([this] { SaveDefaultLap(model_); });
        delete closeCaptionTimer_;
        closeCaptionTimer_ = nullptr;
        inputHold_.reset();
        FinishClose();
        // A save that ended after the close event was answered closes the window now.
        if (state->returned)
            close();
    };
    try {
        steps.saveSessionStream(done);
    } catch (...) {
        done(false);
    }
    state->returned = true;
}

void TfrmMain::FinishClose()
{
    QElapsedTimer& timing = closeTiming_;

    // Spreadsheet saves still waiting or running are finished, so no exported workbook is cut short.
    Guarded([] { TheSheetApp().Flush(); });

    // 9, 10. The display's and input's locks live with the process; the pending time cards go.
    PendingTimeCardCars.clear();

    // 11. The session and weather databases.
    if (model_.Database) {
        Guarded([this] {
            SessionDatabase& db = TheSessionDatabase();
            db.Session.close();
            db.Weather.close();
            model_.Database = nullptr;
        });
    }

    // 12. The decoder's message switches. The object itself goes with the window, after the
    // input loop that refers to it.
    if (decoder_)
        decoder_->FreeSwitches();

    // 13. Car-number pictures.
    for (TCompetitorInfo& car : model_.CompetitorList)
        Guarded([&car] { car.NumberPicture = {}; });

    // 14, 15. The analysis maps and the class items of the grid popups.
    if (steps.releaseWindows)
        Guarded(steps.releaseWindows);

    // The run ended cleanly: the next start asks nothing.
    if (steps.markCleanEnd)
        Guarded(steps.markCleanEnd);

    // 16.
    SetCaption(QStringLiteral("Corvalo closing... Settings Saved. - ") + ElapsedSecondsText(timing));
    closed_ = true;
}
