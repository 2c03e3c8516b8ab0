/*
 * Carries out the pit windows' commands that change fuel and pit stops, on the live competitor
 * list. A refuel is not stored as such: it shows as a FuelUsed of 0 on the stop's lap, so deleting
 * a stop means accumulating fuel again from that lap on. Questions are asked before the input lock
 * is taken, and the commands for a single car then look it up again by number. The changes
 * themselves are made under the lock.
 */
#include "reports/pitfuel/core/pitwindowcommands.h"

#include "model/competitorregistry.h"
#include "model/fuelmodel.h"
#include "model/fuelunits.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kConfirm = QStringLiteral("Confirm");

// The fuel used on the lap; nullopt for a lap outside the car's lap records.
std::optional<double> RecordedFuel(const TCompetitorInfo& car, int64_t lap)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return std::nullopt;
    return car.LapTimes.at(lap).FuelUsed;
}

bool Refuelled(const TCompetitorInfo& car, int64_t lap)
{
    // A lap of 0 or one outside the lap records counts as refuelled, because there is no fuel
    // figure above 0 to say otherwise.
    return !(lap > 0 && RecordedFuel(car, lap).value_or(0) > 0);
}

// The caller checks that YellowEconomy is above 0. Track length 2.5, economy 5 and 2 pace laps
// give 2.5 / 5 * 2 = 1.
double PaceLapFuel(const TSessionInfo& session, const TCompetitorInfo& car)
{
    return session.TrackLength / car.YellowEconomy * session.PaceLaps;
}

} // namespace

// Walks back from the newest stop to one that refuelled. Stops on laps 20, 45 and 60 with fuel
// used 0, 0 and 3.1 give 45. The oldest stop is returned without a test when no later one
// qualifies, and -1 means the car has no stops.
int64_t LastRefuelLap(const TCompetitorInfo& car)
{
    const QList<TSectionTimes>& stops = car.PitLaneTimes;
    if (stops.isEmpty())
        return -1;
    qsizetype i = stops.size() - 1;
    while (i > 0 && !Refuelled(car, stops.at(i).Lap))
        --i;
    return stops.at(i).Lap;
}

// Starts at the stop's own lap, not the one after it, so that the 0 recorded there is computed
// anew as well. Lap 1 is the earliest start, which leaves the record of lap 0 as it is.
void CancelRefuel(TCompetitorInfo& car, double trackLength, int64_t lap)
{
    AccumulateFuelPreviousLap(car, trackLength, std::max<int64_t>(lap, 1), car.LapTimes.size() - 1);
}

PitWindowCommands::PitWindowCommands(RaceModel& model, std::mutex& inputLock) : model_(model), inputLock_(inputLock) {}

int PitWindowCommands::findCar(const QString& number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return -1;
    return FindCompetitor(model_, trimmed, false);
}

void PitWindowCommands::RecalculateCurrentStint()
{
    const std::lock_guard lock(inputLock_);
    const TSessionInfo& session = model_.CurrentSession;
    for (TCompetitorInfo& car : model_.CompetitorList) {
        if (car.Laps < 0)
            continue;
        // The record of the current lap must exist before the stint is accumulated up to it.
        if (car.Laps >= car.LapTimes.size())
            car.LapTimes.resize(qsizetype(car.Laps) + 1);
        // The stint needs a starting figure: 0 on the lap of the last stop, or the pace laps' fuel
        // on lap 0 when there was none. With LastPitLap 30 and Laps 42, record 30 is set to 0 and
        // laps 31 to 42 are accumulated.
        if (car.LastPitLap != 0) {
            if (car.LastPitLap > 0 && car.LastPitLap < car.LapTimes.size())
                car.LapTimes[car.LastPitLap].FuelUsed = 0;
        } else if (!car.LapTimes.isEmpty() && car.YellowEconomy > 0) {
            car.LapTimes[0].FuelUsed = PaceLapFuel(session, car);
        }
        AccumulateFuelStint(car, session.TrackLength, std::max<int64_t>(car.LastPitLap + 1, 1), car.Laps);
    }
}

bool PitWindowCommands::DeletePitStop(const QString& number)
{
    const int index = findCar(number);
    if (index < 0)
        return false;
    const int64_t lap = LastRefuelLap(model_.CompetitorList.at(index));
    if (lap < 0)
        return false;
    // Copied, since the index and references into the list may no longer hold once the question
    // has been answered.
    const QString car = model_.CompetitorList.at(index).Number;
    if (!ConfirmYes(Prompts, kConfirm,
                    QStringLiteral("Delete Pit Stop for #") + car + QStringLiteral(" Lap ") + QString::number(lap),
                    false, PromptButtons::YesAbort))
        return false;
    const std::lock_guard lock(inputLock_);
    // The list may have changed while the question was open.
    const int now = findCar(car);
    if (now < 0)
        return false;
    CancelRefuel(model_.CompetitorList[now], model_.CurrentSession.TrackLength, lap);
    return true;
}

int PitWindowCommands::DeleteLastPitStops()
{
    if (!ConfirmYes(Prompts, kConfirm, QStringLiteral("Delete Last Non-Green Pit Stop for all active cars."), false,
                    PromptButtons::YesAbort))
        return 0;
    const std::lock_guard lock(inputLock_);
    int changed = 0;
    for (TCompetitorInfo& car : model_.CompetitorList) {
        if (car.PitLaneTimes.isEmpty() || !(IsAsciiText(car.Status, "Active") || IsAsciiText(car.Status, "In Pit")))
            continue;
        // Only the last refuel is considered: if it was made under green the car is left alone,
        // even when an earlier stop was not.
        const int64_t lap = LastRefuelLap(car);
        if (lap > 0 && lap < car.LapTimes.size() && car.LapTimes.at(lap).TrackStatus != QLatin1String("G")) {
            CancelRefuel(car, model_.CurrentSession.TrackLength, lap);
            ++changed;
        }
    }
    return changed;
}

bool PitWindowCommands::SetMinimumPitStopTime(bool ask)
{
    const TSessionInfo& session = model_.CurrentSession;
    const int32_t divisor = SessionTimeDivisor(session);
    std::optional<int64_t> minimum;
    if (ask) {
        // The minimum is stored in thousandths of a second times the session's divisor: with a
        // divisor of 10, 12.5 seconds is 125000. The answer is converted back the same way.
        // Without asking, the stored minimum is applied again.
        const double seconds = double(model_.MinimumPitStopTime) / 1000.0 / divisor;
        const std::optional<QString> answer = AskInput(
            Prompts, QStringLiteral("Minimum Pit Lane Time for Pit Stop"),
            QStringLiteral("Enter minimum Pit Lane Time for Pit Stop, stops less than this will not reset fuel"),
            FormatFixedPoint(seconds, 15, std::clamp(session.TimeDigits, 0, 6)));
        if (!answer)
            return false;
        const std::optional<double> value = ParseDecimalText(*answer);
        if (!value || !std::isfinite(*value))
            return false;
        minimum = RoundToInt64(*value * 1000.0 * divisor);
    }

    // Messages are gathered under the lock and shown after its release, so that no message box is
    // open while it is held.
    QStringList errors;
    {
        const std::lock_guard lock(inputLock_);
        if (minimum)
            model_.MinimumPitStopTime = ClampToInt32(*minimum);
        const int32_t shortest = model_.MinimumPitStopTime;
        for (TCompetitorInfo& car : model_.CompetitorList) {
            const QList<TSectionTimes>& stops = car.PitLaneTimes;
            if (stops.isEmpty())
                continue;
            // Back from the newest stop past the stops that did not refuel or were too short.
            const qsizetype newest = stops.size() - 1;
            qsizetype i = newest;
            bool failed = false;
            while (i > 0) {
                const TSectionTimes& stop = stops.at(i);
                const std::optional<double> fuel = RecordedFuel(car, stop.Lap);
                // Such a car keeps its fuel figures and is reported, while the others are still
                // processed. Leaving here also ensures that the fuel read below has a value
                // whenever the lap is above 0.
                if (stop.Lap > 0 && !fuel) {
                    errors.append(QStringLiteral("Error setting Minimum Pit Lane time. ") + QString::number(i) +
                                  QLatin1Char('/') + QString::number(stop.Lap));
                    failed = true;
                    break;
                }
                if ((stop.Lap > 0 && *fuel > 0) || stop.SectionTime < shortest)
                    --i;
                else
                    break;
            }
            if (failed)
                continue;
            // The walk ended one stop before the oldest one it passed over, so step forward to
            // that one. With a minimum of 10 seconds and stops of 30, 5 and 4 seconds on laps 20,
            // 45 and 60, it ends at lap 20 and the recomputing starts at lap 45.
            if (i != newest)
                ++i;
            // A stop long enough keeps its refuel: the laps after it are recomputed.
            const TSectionTimes& from = stops.at(i);
            const int64_t first = from.SectionTime < shortest ? from.Lap : int64_t{from.Lap} + 1;
            AccumulateFuelPreviousLap(car, session.TrackLength, std::max<int64_t>(first, 1), car.LapTimes.size() - 1);
        }
    }
    for (const QString& error : errors)
        ShowPromptMessage(Prompts, error, PromptMessageKind::Error);
    return true;
}

bool PitWindowCommands::SetFuelInCar(const QString& number, int column)
{
    if (column != 1 && column != 2 && column != 4)
        return false;
    const int index = findCar(number);
    if (index < 0)
        return false;
    const TCompetitorInfo& car = model_.CompetitorList.at(index);
    if (car.Laps < 0 || car.Laps >= car.LapTimes.size())
        return false;
    const bool metric = model_.CurrentSession.Metric;
    // Capacity and fuel used are kept in gallons; litres appear only in the prompt and the answer.
    const double unit = metric ? LitresPerUsGallon : 1.0;
    // The fuel in the car is offered when it is known (not for a stint begun before the first lap
    // the program received).
    const std::optional<double> used = KnownFuelUsed(car);
    const QString prompt = QLatin1Char('#') + car.Number + QLatin1Char('-') + car.LastName +
                           (metric ? QStringLiteral(" (Litres)") : QStringLiteral(" (gallons)"));
    const QString carNumber = car.Number;
    const std::optional<QString> answer =
        AskInput(Prompts, QStringLiteral("Set Fuel In Car"), prompt,
                 used ? FormatFixedPoint((car.FuelCapacity - *used) * unit, 15, 2) : QString());
    if (!answer)
        return false;
    const std::optional<double> value = ParseDecimalText(*answer);
    if (!value || !std::isfinite(*value))
        return false;
    const std::lock_guard lock(inputLock_);
    const int now = findCar(carNumber);
    if (now < 0)
        return false;
    // The car may have completed laps while the prompt was open, so the lap is checked again and
    // the figure goes to the lap it is on now.
    TCompetitorInfo& target = model_.CompetitorList[now];
    if (target.Laps < 0 || target.Laps >= target.LapTimes.size())
        return false;
    // The record holds fuel used, not fuel left: with a capacity of 18 gallons, an answer of 10
    // gallons stores 8.
    target.LapTimes[target.Laps].FuelUsed = target.FuelCapacity - *value / unit;
    return true;
}
