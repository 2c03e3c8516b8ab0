// The settings dialog's fields: filled from the program settings and the race model, and read back
// on leaving a field, on Enter and by "Apply".

#include "app/setup/setupdialog.h"

#include "app/core/appsettings.h"
#include "app/setup/core/setupvalues.h"
#include "model/deltas.h"
#include "model/projections.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <exception>

namespace {

// TowThresholdLeft shows this only after both the model's threshold and the box's text are back at
// the previous value, so the text is already true when the user reads it.
const QString TowThresholdError = QStringLiteral("Error updating TowFlter, reset to original value. Please try again.");

} // namespace

// An unknown name is ignored, so a filler can run whether or not the box has been made. An equal
// text returns early because setText would drop the selection and move the cursor to the end, even
// when nothing changed.
void TfrmSetup::SetText(const char* name, const QString& text)
{
    QLineEdit* edit = edits_.value(QString::fromLatin1(name));
    if (!edit || edit->text() == text)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

// The folders and the server come first because they need neither the model nor the settings;
// every field after them needs both, and the fill stops there when one is absent.
void TfrmSetup::FillNumbers()
{
    SetText("edtLogPath", LogFolder);
    SetText("edtDatabasePath", DatabaseFolder);
    if (services_.server)
        if (const std::optional<SetupServer> server = services_.server()) {
            // The address box is a combo box, which edits_ does not hold, so SetText cannot fill
            // it and its signals are blocked here. The combo must exist before the first fill.
            const QSignalBlocker blocker(edtAddress_);
            edtAddress_->setEditText(server->Address);
            SetText("edtPort", server->Port);
        }
    const RaceModel* model = services_.model;
    const AppSettings* settings = services_.settings;
    if (!model || !settings)
        return;
    const TSessionInfo& session = model->CurrentSession;
    // Stored times count the session's time units. StoreField reads the texts back with this same
    // divisor, so text and value stay in step.
    const int32_t divisor = session.TimeDivisor;
    const int digits = session.TimeDigits;
    SetText("edtResultsDigits", QString::number(model->ResultsDigits));
    SetText("edtLiveSectionDigits", QString::number(model->LiveSectionDigits));
    SetText("edtReportDigits", QString::number(settings->ReportDigits));
    SetText("edtPitStopDigits", QString::number(settings->PitStopDigits));
    // Unlike the other times, the hold time does not follow the session's digits.
    SetText("edtHoldTime", SecondsText(settings->HoldTime, divisor, 3, 1));
    SetText("edtLapsToAverage", QString::number(model->LapsToAverage));
    SetText("edtMaxLapTime", SecondsText(model->MaxLapTime, divisor, 6, digits));
    SetText("edtMaxTrackTime", SecondsText(model->MaxTrackTime, divisor, 6, digits));
    SetText("edtPitStopTime", SecondsText(settings->PitStopTime, divisor, 6, digits));
    SetText("edtTowThreshold", SecondsText(model->TowThreshold, divisor, 6, digits));
    SetText("edtSessionFilter", model->SessionFilter);
    SetText("edtRowsToShade", QString::number(settings->RowsToShade));
    SetText("edtHighlightCar", model->TeamCars);
    for (const char* hidden : {"edtPaceThreshold", "edtBrakeThreshold", "edtThrottleThreshold", "edtSteeringThreshold"})
        if (QLineEdit* edit = edits_.value(QString::fromLatin1(hidden)))
            edit->setVisible(false);
}

// The plain colour comes from the dialog's palette, since the field's own may still be red from an
// earlier refusal. The QWidget:: prefix is needed because the local variable hides the palette()
// method.
void TfrmSetup::MarkField(QLineEdit* edit, bool accepted)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, accepted ? QWidget::palette().color(QPalette::Base) : RefusedColour());
    edit->setPalette(palette);
}

// Picks the setting by the field's object name. False means the text was refused and the old value
// stands; true is also the answer without a model or settings and for a name not listed, so such a
// field is not marked red. Callers deal with empty text beforehand.
bool TfrmSetup::StoreField(QLineEdit* edit, bool fromApply)
{
    RaceModel* model = services_.model;
    AppSettings* settings = services_.settings;
    if (!model || !settings)
        return true;
    const QString name = edit->objectName();
    const QString text = edit->text();
    if (HoldsLineBreak(text))
        return false;
    const int32_t divisor = model->CurrentSession.TimeDivisor;
    // Generic, so that one reader serves settings of the model and of AppSettings alike. The
    // setting is assigned only after the text was read, so a refused text never leaves a half-made
    // value.
    const auto digits = [&](auto& setting) {
        const std::optional<int> count = ReadDigitCount(text);
        if (count)
            setting = *count;
        return count.has_value();
    };
    const auto seconds = [&](auto& setting) {
        const std::optional<int32_t> units = ReadSecondsAsTimeUnits(text, divisor);
        if (units)
            setting = *units;
        return units.has_value();
    };
    if (name == QLatin1String("edtResultsDigits"))
        return digits(model->ResultsDigits);
    if (name == QLatin1String("edtLiveSectionDigits"))
        return digits(model->LiveSectionDigits);
    if (name == QLatin1String("edtReportDigits"))
        return digits(settings->ReportDigits);
    if (name == QLatin1String("edtPitStopDigits"))
        return digits(settings->PitStopDigits);
    if (name == QLatin1String("edtHoldTime")) {
        // The hold time has its own reader, which gives a double where the one in `seconds` gives
        // an int32_t.
        const std::optional<double> units = ReadSecondsAsWholeTimeUnits(text, divisor);
        if (units)
            settings->HoldTime = *units;
        return units.has_value();
    }
    if (name == QLatin1String("edtLapsToAverage")) {
        const std::optional<int> laps = ReadWholeNumber(text);
        if (!laps)
            return false;
        // Compared before the store, as afterwards the two would be equal. With a count of 5,
        // leaving the box at 5 projects nothing, while leaving it at 6 projects every car.
        const bool changed = *laps != model->LapsToAverage;
        model->LapsToAverage = *laps;
        // Leaving the field projects every car's laps to go again when the count changed.
        if (changed && !fromApply) {
            for (TCompetitorInfo& car : model->CompetitorList) {
                try {
                    ProjectLapsToGo(*model, car);
                } catch (const std::exception&) {
                    // One car's failure leaves the others to go on.
                }
            }
        }
        return true;
    }
    if (name == QLatin1String("edtMaxLapTime"))
        return seconds(model->MaxLapTime);
    if (name == QLatin1String("edtMaxTrackTime"))
        return seconds(model->MaxTrackTime);
    // FieldChanged's list lacks this name, so the time is stored when ApplySettings runs, not
    // through FieldChanged.
    if (name == QLatin1String("edtPitStopTime"))
        return seconds(settings->PitStopTime);
    if (name == QLatin1String("edtTowThreshold"))
        return seconds(model->TowThreshold);
    return true;
}

// The red is taken off first, so a field left empty goes back to the plain colour while its
// setting keeps the old value. ApplySettings differs: there an empty number field turns red.
void TfrmSetup::FieldChanged(QLineEdit* edit)
{
    MarkField(edit, true);
    const QString name = edit->objectName();
    if (edit->text().isEmpty())
        return;
    // The tow threshold has its own path because storing it also runs the main window's handler,
    // and a failure there must undo the store.
    if (name == QLatin1String("edtTowThreshold")) {
        TowThresholdLeft(edit);
        return;
    }
    // The maximum lap time is applied by "Apply" only; the thresholds and TOP_ store nothing.
    static const QStringList OnExit = {
        QStringLiteral("edtResultsDigits"), QStringLiteral("edtLiveSectionDigits"), QStringLiteral("edtReportDigits"),
        QStringLiteral("edtPitStopDigits"), QStringLiteral("edtHoldTime"),          QStringLiteral("edtLapsToAverage"),
        QStringLiteral("edtMaxTrackTime"),
    };
    if (OnExit.contains(name))
        MarkField(edit, StoreField(edit, false));
}

// Stores the threshold, then applies it; if either step fails, value and text both go back. A
// refused text is therefore replaced and not left standing in red.
void TfrmSetup::TowThresholdLeft(QLineEdit* edit)
{
    RaceModel* model = services_.model;
    if (!model)
        return;
    // Taken before StoreField overwrites it, since the handler can still throw after a good store.
    const int32_t previous = model->TowThreshold;
    bool ok = StoreField(edit, false);
    if (ok && services_.main.apply) {
        try {
            services_.main.apply(nullptr);
        } catch (const std::exception&) {
            // A throwing handler ends like a refused text. The exception must not travel on into
            // Qt's event loop.
            ok = false;
        }
    }
    if (ok)
        return;
    // Changes something only when the handler threw; after a refused text the model still holds
    // this value. The handler is not run again for the restored threshold.
    model->TowThreshold = previous;
    const QSignalBlocker blocker(edit);
    edit->setText(SecondsText(previous, model->CurrentSession.TimeDivisor, 6, model->CurrentSession.TimeDigits));
    ShowMessageBox(TowThresholdError);
}

// An empty text is stored too, which clears the list, whereas FieldChanged skips empty fields.
void TfrmSetup::SetHighlightCar()
{
    QLineEdit* edit = edits_.value(QStringLiteral("edtHighlightCar"));
    if (!edit || !services_.model)
        return;
    const bool accepted = !HoldsLineBreak(edit->text());
    MarkField(edit, accepted);
    if (!accepted)
        return;
    services_.model->TeamCars = edit->text();
    if (services_.setTeamCar)
        services_.setTeamCar();
    // Read back from the model because setTeamCar may have rewritten the list; the box then shows
    // what is really in force.
    SetText("edtHighlightCar", services_.model->TeamCars);
}

// A text that does not read is passed over without turning red, and the old count stays.
// ApplySettings does not read this box, so the count changes only through here.
void TfrmSetup::UpdateRowsToShade()
{
    QLineEdit* edit = edits_.value(QStringLiteral("edtRowsToShade"));
    if (!edit || !services_.settings)
        return;
    if (const std::optional<int> rows = ReadRowsToGroup(edit->text()))
        services_.settings->RowsToShade = *rows;
}

// The order matters: the fields are stored before the deltas and the tow filter use them, and the
// file is written last so that it holds the new values. A refused field does not stop the later
// steps.
void TfrmSetup::ApplySettings()
{
    // 1. The folders as typed (a text with a line break is refused).
    for (const auto& [name, folder] : {std::pair{"edtLogPath", &LogFolder}, {"edtDatabasePath", &DatabaseFolder}}) {
        if (QLineEdit* edit = edits_.value(QString::fromLatin1(name))) {
            const bool accepted = !HoldsLineBreak(edit->text());
            MarkField(edit, accepted);
            if (accepted)
                *folder = edit->text();
        }
    }
    // 2. Every number field on its own: a refused one turns red and the others go on.
    for (const char* name :
         {"edtResultsDigits", "edtLiveSectionDigits", "edtReportDigits", "edtPitStopDigits", "edtHoldTime",
          "edtLapsToAverage", "edtMaxLapTime", "edtMaxTrackTime", "edtPitStopTime", "edtTowThreshold"}) {
        // The empty test comes first, so StoreField never sees an empty text. Passing true stores
        // a new laps-to-average count without projecting every car again.
        if (QLineEdit* edit = edits_.value(QString::fromLatin1(name)))
            MarkField(edit, !edit->text().isEmpty() && StoreField(edit, true));
    }
    // 3. The connection, when there is an input thread and the server changed. A server that
    // cannot be dialled (a bad port or address) turns its box red and changes nothing.
    SetupServer typed;
    // Read once for two uses, the connection and the recent addresses; when it fails, both are
    // left alone.
    const bool serverRead = ReadServer(typed);
    // The comparison keeps an Apply with an unchanged server from closing a working connection.
    if (serverRead && services_.server && services_.changeServer)
        if (const std::optional<SetupServer> server = services_.server())
            if (server->Address != typed.Address || server->Port != typed.Port)
                services_.changeServer(typed);
    // 4. The deltas with the new settings.
    if (services_.model)
        RecalculateDeltas(*services_.model);
    // 5. The recent addresses, also without an input thread.
    if (serverRead)
        RememberAddress(typed.Address);
    // 6. The tow filter with the new threshold.
    if (services_.main.apply && services_.main.item)
        if (QAction* towFilter = services_.main.item(QStringLiteral("mnuTowFilter")))
            services_.main.apply(towFilter);
    // 7. The program settings file.
    if (services_.saveProgramSettings)
        services_.saveProgramSettings();
}
