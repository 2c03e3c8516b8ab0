// The ordered shut-down of the main window, each step reported in the caption.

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

#include <QElapsedTimer>

namespace {

// Runs a step that must never keep the program from closing: its failure is swallowed.
template <class Step> void Guarded(Step&& step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void TfrmMain::FormClose()
{
    if (closed_)
        return;
    closing_ = true;
    QElapsedTimer timing;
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

    // 8. A changed session with cars is saved with its reference lap.
    if (!model_.CompetitorList.isEmpty() && loop_->SessionChanged) {
        SetCaption(QStringLiteral("Corvalo closing... Saving settings... Saving Session - ") +
                   ElapsedSecondsText(timing));
        Guarded([this] {
            bool saved = false;
            QString error;
            if (steps.saveSessionStream) {
                saved = steps.saveSessionStream(&error);
            } else {
                const QString file = AutomaticSessionFileName(model_, databaseFile_);
                saved = SaveSessionFile(model_, file, &error);
                AddAnnouncement(saved ? QStringLiteral("Session Saved ") + file
                                      : QStringLiteral("ERROR: Session NOT Saved ") + file + QStringLiteral(": ") +
                                            error);
            }
            if (saved)
                loop_->SessionChanged = false;
            SaveDefaultLap(model_);
        });
    }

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

    // 16.
    SetCaption(QStringLiteral("Corvalo closing... Settings Saved. - ") + ElapsedSecondsText(timing));
    closed_ = true;
}
