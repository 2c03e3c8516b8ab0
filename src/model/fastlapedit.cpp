/*
 * Each correction changes lap statuses in the car's lap list, searches the fast lap again where
 * needed, and ends in one shared step that recomputes the bests, deltas, overall best and order
 * and records what changed. Cars are addressed by their index in CompetitorList and laps by their
 * position in LapTimes, and both are checked before anything is written. An invalidation returns
 * its outcome as a value, from which the message text is built separately.
 */
#include "model/fastlapedit.h"

#include "model/bests.h"
#include "model/changeset.h"
#include "model/deltas.h"
#include "model/laprecords.h"
#include "model/lapscans.h"
#include "model/rankorders.h"
#include "model/rankrules.h"
#include "model/runningorder.h"

#include <algorithm>

namespace {

const QString kInvalidated = QStringLiteral("INVALIDATED");
const QString kTowLap = QStringLiteral("TOWLAP");

// The fastest lap among the valid ones (the earliest of equal times); no lap: FastLap and FastTime
// 0 and an empty BestLap.
void SearchFastLap(TCompetitorInfo& car)
{
    int32_t fastLap = 0;
    int64_t fastTime = 0;
    // Entry 0 of the list is not a lap that counts, so the search starts at 1 and the index
    // doubles as the lap number.
    for (qsizetype n = 1; n < car.LapTimes.size(); ++n) {
        const TLapTimes& lap = car.LapTimes.at(n);
        if (IsInvalidatedLapStatus(lap.Status) || lap.LapTime < 1)
            continue;
        // A fastTime of 0 can stand for "none yet" because times below 1 were skipped above. With
        // times 90500, 89900 and 89900 on laps 1 to 3 the result is lap 2, since an equal time
        // does not replace it.
        if (fastTime == 0 || lap.LapTime < fastTime) {
            fastLap = int32_t(n);
            fastTime = lap.LapTime;
        }
    }
    car.FastLap = fastLap;
    car.FastTime = fastTime;
    car.BestLap = fastLap > 0 ? car.LapTimes.at(fastLap) : TLapTimes();
}

// What every lap correction does afterwards: the bests, the deltas, the overall best and the
// order computed again, and the windows told.
void AfterLapCorrection(RaceModel& model, int carIndex)
{
    TCompetitorInfo& car = model.CompetitorList[carIndex];
    ForgetLapScans(model, car);
    RecalculateBests(model);
    RecalculateDeltas(model);
    // Looked up again because the recalculations above work on the whole model, and a reference
    // into the list does not survive a detach or reallocation.
    TCompetitorInfo& updated = model.CompetitorList[carIndex];
    // Set after the bests and before the order, so that the order is computed with the new value
    // in place.
    updated.OverallBestTime = BestOfPracticeAndFast(updated);
    if (IsRaceSession(model.CurrentSession))
        ComputeOverallRank(model);
    else
        ComputeRunningOrder(model);
    model.Changes.markCar(carIndex, CarChangeLaps | CarChangeSections);
    // One corrected lap can move other cars in the order, so the standing of the whole field is
    // marked and not just this car's.
    model.Changes.markAllCars(CarChangeStanding);
}

bool CarOfList(const RaceModel& model, int carIndex)
{
    return carIndex >= 0 && carIndex < model.CompetitorList.size();
}

// Lap `lap` (1 and up) of car `carIndex` of CompetitorList exists.
bool LapOfList(const RaceModel& model, int carIndex, int32_t lap)
{
    return CarOfList(model, carIndex) && lap >= 1 && lap < model.CompetitorList[carIndex].LapTimes.size();
}

} // namespace

int64_t BestOfPracticeAndFast(const TCompetitorInfo& car)
{
    // A missing time is below 1 and would win a plain minimum: practice 0 and fast 81234 must give
    // 81234. With both missing the result is itself below 1.
    if (car.PracticeTime < 1)
        return car.FastTime;
    if (car.FastTime < 1)
        return car.PracticeTime;
    return std::min(car.PracticeTime, car.FastTime);
}

std::optional<int32_t> FastLapToInvalidate(const RaceModel& model, const TCompetitorInfo& car)
{
    const int32_t lap = model.TowFilter ? car.NonTowFastLap : car.FastLap;
    // The size is signed, so an empty list gives an upper limit of -1 and no lap passes.
    if (lap < 1 || lap > car.LapTimes.size() - 1)
        return std::nullopt;
    return lap;
}

FastLapInvalidation InvalidateFastLap(RaceModel& model, int carIndex, int32_t lap)
{
    if (!model.TowFilter)
        return InvalidateLap(model, carIndex, lap);
    FastLapInvalidation done;
    done.lap = lap;
    if (!LapOfList(model, carIndex, lap))
        return done;
    model.CompetitorList[carIndex].LapTimes[lap].Status = kTowLap;
    done.outcome = FastLapInvalidation::Outcome::TowLap;
    AfterLapCorrection(model, carIndex);
    // This branch does not set FastLap itself; the value is read after the recalculation so that
    // it reports whatever that left.
    done.newFastLap = model.CompetitorList[carIndex].FastLap;
    return done;
}

FastLapInvalidation InvalidateLap(RaceModel& model, int carIndex, int32_t lap)
{
    FastLapInvalidation done;
    done.lap = lap;
    if (!LapOfList(model, carIndex, lap))
        return done;
    TCompetitorInfo& car = model.CompetitorList[carIndex];
    // The mark has to be set before the search below, or the same lap would be found as the
    // fastest again.
    car.LapTimes[lap].Status = kInvalidated;
    // The fast lap may have moved on since the question was asked. If lap 12 was asked about and
    // FastLap is now 15, lap 12 is still marked but no search is needed.
    if (car.FastLap != lap) {
        done.outcome = FastLapInvalidation::Outcome::FastLapKept;
    } else {
        SearchFastLap(car);
        done.outcome = FastLapInvalidation::Outcome::FastLapChanged;
    }
    AfterLapCorrection(model, carIndex);
    done.newFastLap = model.CompetitorList[carIndex].FastLap;
    return done;
}

QString InvalidationMessage(const FastLapInvalidation& done, const QString& carNumber)
{
    switch (done.outcome) {
    case FastLapInvalidation::Outcome::FastLapChanged:
        return QStringLiteral("Refresh displays for updated Fast Lap for Car #") + carNumber +
               QStringLiteral(". Changed from ") + QString::number(done.lap) + QStringLiteral(" to ") +
               QString::number(done.newFastLap) + QStringLiteral(".");
    case FastLapInvalidation::Outcome::FastLapKept:
        return QStringLiteral("Lap #") + QString::number(done.lap) + QStringLiteral(" Invalidated for Car #") +
               carNumber + QStringLiteral(". No change to Fast Lap required.");
    // Listed by name instead of a default branch, so that a compiler can warn when an outcome is
    // added without a text.
    case FastLapInvalidation::Outcome::Refused:
    case FastLapInvalidation::Outcome::TowLap:
        break;
    }
    return QString();
}

bool ResetInvalidatedLaps(RaceModel& model, int carIndex)
{
    if (!CarOfList(model, carIndex))
        return false;
    TCompetitorInfo& car = model.CompetitorList[carIndex];
    const QString& mark = model.TowFilter ? kTowLap : kInvalidated;
    for (qsizetype n = 1; n < car.LapTimes.size(); ++n) {
        TLapTimes& lap = car.LapTimes[n];
        if (lap.Status != mark)
            continue;
        // The earlier status was overwritten by the mark, so it is derived from the pit lane
        // records: a stop with Lap 14 makes lap 14 "P", a lap without one becomes "T".
        const bool pitStop = std::any_of(car.PitLaneTimes.cbegin(), car.PitLaneTimes.cend(),
                                         [n](const TSectionTimes& stop) { return stop.Lap == n; });
        lap.Status = pitStop ? QStringLiteral("P") : QStringLiteral("T");
    }
    // Runs after the loop, so that the laps just given back compete for the fast lap again.
    if (!model.TowFilter)
        SearchFastLap(car);
    AfterLapCorrection(model, carIndex);
    return true;
}
