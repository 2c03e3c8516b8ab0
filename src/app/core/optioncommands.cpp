/*
 * Carries a typed value or a menu action into the race model and settings, then into captions,
 * projections and window refreshes. Prompts go through the context and window work through
 * optional hooks, so a command still runs when no window is attached. The commands with an `ask`
 * flag share one path: with false they skip the prompt and only derive captions and dependent
 * state again from the stored value. Lap times travel as integer units of milliseconds times the
 * session's divisor, and two helpers convert them to and from text. The model and settings are
 * changed in place and without locking here.
 */
#include "app/core/optioncommands.h"

#include "app/core/appsettings.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/teamcars.h"
#include "model/competitorregistry.h"
#include "model/passes.h"
#include "model/projections.h"
#include "model/racemodel.h"
#include "model/rollingqualifying.h"
#include "model/teamcarwrite.h"
#include "model/timeunits.h"
#include "sessiondb/sqlite.h"
#include "shared/numberformat.h"
#include "shared/optionset.h"
#include "shared/scrambler.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// At most ten progress captions a second.
constexpr int64_t ProgressIntervalMs = 100;

// Time units as seconds with the session's decimals, in the program's number format.
QString SecondsText(int64_t units, const RaceModel& model)
{
    // With a divisor of 10, 834567 units become 83.4567 seconds.
    const double seconds = double(units) / 1000.0 / SessionTimeDivisor(model.CurrentSession);
    // A negative digit count is raised to 0, because a negative precision would not give a fixed
    // number of decimals.
    QString text = QString::number(seconds, 'f', std::max(0, model.CurrentSession.TimeDigits));
    // QString::number writes a point whatever the locale, so the separator is swapped afterwards.
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return text;
}

} // namespace

QString QRankPlusCaption(int qRankLap)
{
    // Lap 0 is a real choice and gives "Sort By QRank_0"; only negative values give the plain
    // caption.
    return qRankLap >= 0 ? QStringLiteral("Sort By QRank_") + QString::number(qRankLap)
                         : QStringLiteral("Sort By QRank+");
}

QString OverrideLaptimeCaption(int64_t override, const RaceModel& model)
{
    if (override <= 0)
        return QStringLiteral("OverRide Average Laptime");
    return QStringLiteral("OverRide Average Laptime [") + SecondsText(override, model) + QLatin1Char(']');
}

std::optional<int64_t> ReadCustomLaptime(const QString& typed, const RaceModel& model)
{
    // Input with a colon is read as a time and anything else as plain seconds. Each form is tried
    // in the default number format first and then with a decimal point, so "83.456" can still be
    // read when the program's separator is a comma.
    const QString text = typed.trimmed();
    const int divisor = SessionTimeDivisor(model.CurrentSession);
    double units = 0;
    if (text.contains(QLatin1Char(':'))) {
        std::optional<int32_t> ms = ReadTimeTextMs(text);
        if (!ms)
            ms = ReadTimeTextMs(text, NumberFormat::Point());
        if (!ms)
            return std::nullopt;
        // This path resolves whole milliseconds only: with a divisor of 10, "1:23.456" gives 83456
        // ms and so 834560 units.
        units = double(*ms) * divisor;
    } else {
        std::optional<double> seconds = ParseDecimalText(text);
        if (!seconds)
            seconds = ParseDecimalText(text, NumberFormat::Point());
        if (!seconds)
            return std::nullopt;
        // Plain seconds keep digits finer than a millisecond: with a divisor of 10, "83.4567"
        // gives 834567. Rounding comes before the final cast, which would otherwise cut a product
        // such as 834566.9999 down by one unit.
        units = std::round(*seconds * 1000.0 * divisor);
    }
    // The custom lap is kept as a 32-bit time.
    if (!(units >= 0) || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(units);
}

// The context is copied, but its members are references and a pointer, so the model, options,
// settings, prompts and dispatchers must outlive this object.
OptionCommands::OptionCommands(const Context& context) : c_(context) {}

void OptionCommands::Caption(const QString& itemName, const QString& caption)
{
    if (hooks.setItemCaption)
        hooks.setItemCaption(itemName, caption);
}

int64_t OptionCommands::NowMs() const
{
    if (hooks.clockMs)
        return hooks.clockMs();
    // A steady clock keeps the progress pace unaffected by changes to the system time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void OptionCommands::RefreshTeamWindows()
{
    if (hooks.layOutFastestSplits)
        hooks.layOutFastestSplits();
    if (c_.Dispatchers) {
        c_.Dispatchers->RefreshBestLapPopups();
        c_.Dispatchers->RefreshSectionPopups();
        c_.Dispatchers->RefreshLapPopups();
    }
}

// Cancelling falls back to the stored list and still runs the rest, so the caption and windows are
// refreshed in that case too.
void OptionCommands::SetTeamCar(bool ask)
{
    RaceModel& model = c_.Model;
    QString list = model.TeamCars;
    if (ask)
        list = AskInput(c_.Prompts, QStringLiteral("Set Team Car"), QStringLiteral("Enter Car Number"), list)
                   .value_or(list);
    // Normalised as the settings reader does; an empty list leaves no team car.
    ApplyTeamCars(model, list);
    // The caption is built from the model's list after ApplyTeamCars, not from the typed text.
    Caption(ValueCommand::SetTeamCar, TeamCarMenuCaption(model.TeamCars));
    RefreshTeamWindows();
}

void OptionCommands::SetLapFactor()
{
    AppSettings& settings = c_.Settings;
    const std::optional<QString> typed =
        AskInput(c_.Prompts, QStringLiteral("Lap Factor for Outing Laps"), QStringLiteral("Laps per marker"),
                 QString::number(settings.LapFactor));
    if (!typed)
        return;
    const QString text = typed->trimmed();
    const std::optional<int> factor = ParseInt32Text(text);
    // The empty result is tested first, since the range checks dereference it. 1 and 1000 are
    // accepted, 0 and 1001 are refused.
    if (!factor || *factor < 1 || *factor > MaxLapFactor) {
        ShowPromptMessage(
            c_.Prompts,
            QStringLiteral("Invalid Lap Factor ") + text +
                QStringLiteral(" (a whole number from 1 to %1). Lap Factor not changed.").arg(MaxLapFactor),
            PromptMessageKind::Warning);
        return;
    }
    settings.LapFactor = *factor;
}

void OptionCommands::SetSortByQRankPlus(bool ask)
{
    AppSettings& settings = c_.Settings;
    if (ask) {
        const std::optional<QString> typed = AskInput(
            c_.Prompts, QStringLiteral("Set Lap for QRank to sort by"),
            QStringLiteral("Set Lap for QRank. Enter <0 to disable.\nOnly available with Pelkan OvalDHQualifying"),
            QString::number(settings.QRankLap));
        if (typed) {
            const QString text = typed->trimmed();
            if (const std::optional<int> lap = ParseInt32Text(text))
                settings.QRankLap = *lap;
            else
                ShowPromptMessage(c_.Prompts,
                                  QStringLiteral("Invalid Lap Number ") + text + QStringLiteral(". Lap not changed."),
                                  PromptMessageKind::Warning);
        }
    }
    // Reached after a cancelled or unreadable input as well, so the check mark always agrees with
    // the stored lap: -1 clears it, 0 or more sets it.
    c_.Options.setChecked(ProgramOption::SortByQRankPlus, settings.QRankLap >= 0);
    Caption(ValueCommand::SortByQRankPlus, QRankPlusCaption(settings.QRankLap));
}

void OptionCommands::SetFuelEconomy()
{
    if (hooks.showPitStopSettings)
        hooks.showPitStopSettings();
}

void OptionCommands::OverRideAverageLaptime(bool ask)
{
    RaceModel& model = c_.Model;
    const QString number = model.ReferenceCompetitor.Number;
    if (number.isEmpty())
        return;
    const int index = FindCompetitor(model, number, false);
    if (index < 0)
        return;
    // A reference, so the override is written into the competitor list itself and not into a copy.
    TCompetitorInfo& car = model.CompetitorList[index];
    if (ask) {
        // The prompt offers the override in force, else the green-lap average. Confirming the
        // offered average unchanged stores it as an override, rounded to the digits shown.
        const int64_t offered = car.AverageLapOverride > 0 ? car.AverageLapOverride : car.AverageGreenLap;
        const std::optional<QString> typed =
            AskInput(c_.Prompts, QStringLiteral("Use Custom Team Average Laptime for Laps To Go"),
                     QStringLiteral("Custom Team Average Laptime (m:ss.nnn or ss.nnnn), 0 to clear"),
                     SecondsText(offered, model));
        // Cancelled: the override stays as it was (the offered average is not taken as one).
        if (typed) {
            const std::optional<int64_t> laptime = ReadCustomLaptime(*typed, model);
            if (!laptime) {
                ShowPromptMessage(c_.Prompts,
                                  QStringLiteral("Invalid Laptime ") + typed->trimmed() +
                                      QStringLiteral(" (m:ss.nnn or seconds, 0 to clear). Laptime not changed."),
                                  PromptMessageKind::Warning);
                // Unreadable input leaves before the caption and projection are touched, while a
                // cancelled prompt goes on to both.
                return;
            }
            // The narrowing cannot overflow, because ReadCustomLaptime refuses anything above the
            // 32-bit maximum. A typed 0 is stored and counts as no override.
            car.AverageLapOverride = static_cast<int32_t>(*laptime);
        }
    }
    Caption(ValueCommand::OverRideAverageLaptime, OverrideLaptimeCaption(car.AverageLapOverride, model));
    // The projection must follow the new override, and the reference copy comes last so that it is
    // taken from a car that already holds both.
    ProjectLapsToGo(model, car);
    TakeReferenceCopy(model, car);
}

void OptionCommands::CalculateQRollingLapAverage()
{
    if (!c_.Options.isChecked(ProgramOption::CalculateQRollingLapAverage))
        return;
    RaceModel& model = c_.Model;
    const QString& runType = model.CurrentSession.RunType;
    if ((runType == QLatin1String("Q") || runType == QLatin1String("I")) &&
        !ConfirmYes(c_.Prompts, QStringLiteral("Calculate Q Rolling Lap Average"),
                    QStringLiteral("Currently in Qualifying Session, are you sure you want to overwrite Quenta data?"),
                    false))
        return;
    // The raised lap count is written to the session and stays there after the command; a count of
    // 2 or more is kept.
    if (model.CurrentSession.QualifyingLaps < 2)
        model.CurrentSession.QualifyingLaps = 2;
    for (TCompetitorInfo& car : model.CompetitorList)
        CalcRollingQualifying(model, car, 0);
    // Ranking waits until the loop has recalculated every car, as it compares their results with
    // each other.
    ComputeRollingQualifyingRank(model);
}

std::optional<int64_t> OptionCommands::RecalculatePasses()
{
    // The reported duration comes from this timer and not from NowMs, so a replaced progress clock
    // does not alter it.
    QElapsedTimer timer;
    timer.start();
    // The first caption comes after one interval, so that no second holds more than ten.
    int64_t lastShown = hooks.progress ? NowMs() : 0;
    const auto progress = [this, &lastShown](const PassesProgressInfo& info) {
        if (!hooks.progress)
            return;
        const int64_t now = NowMs();
        // If the last caption came at 5000, a call at 5099 is dropped and one at 5100 is shown.
        // Dropped calls leave lastShown alone, otherwise frequent calls could hold captions back
        // forever.
        if (now - lastShown < ProgressIntervalMs)
            return;
        lastShown = now;
        hooks.progress(PassesProgressCaption(info));
    };
    int64_t iterations = 0;
    try {
        // The leading :: selects the free function; without it the name would find this member,
        // which takes no arguments.
        iterations = ::RecalculatePasses(c_.Model, progress);
    } catch (const SqlError& e) {
        ShowPromptMessage(c_.Prompts, QStringLiteral("Recalculate Passes failed: ") + e.text(),
                          PromptMessageKind::Error);
        // A database error ends here without the timing message. Other exception types pass
        // through to the caller.
        return std::nullopt;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ShowPromptMessage(c_.Prompts, QStringLiteral("Recalculate Passes (") + QString::number(iterations) +
                                      QStringLiteral(" iterations) took ") + FormatSeconds(seconds, true, 3) +
                                      QStringLiteral(" s."));
    return iterations;
}

std::optional<QString> OptionCommands::DecryptText()
{
    const std::optional<QString> text =
        AskInput(c_.Prompts, QStringLiteral("DecryptText"), QStringLiteral("Enter string to decrypt"), QString());
    if (!text)
        return std::nullopt;
    // The text is decoded exactly as typed, without the trimming other inputs get, so spaces at
    // its ends reach the decoder.
    const QString plain = UnscrambleText(*text);
    const QChar quote = QLatin1Char('"');
    ShowPromptMessage(c_.Prompts, QStringLiteral("Decrypt Text - converted: ") + quote + *text + quote +
                                      QStringLiteral(" to ") + quote + plain + quote);
    return plain;
}
