/*
 * Searches one car's laps for its quickest unbroken run of valid laps, then orders the field by
 * the results. The search keeps the best total and its first lap in the car, so a later call can
 * only replace them with a quicker run. The ranking reads just the stored lap count, total and
 * position, so the search has to be done for the cars beforehand.
 */
#include "model/rollingqualifying.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"

#include <algorithm>
#include <limits>

namespace {

// A clean timed green lap: not in another car's tow.
bool IsRunLap(const TLapTimes& lap, int32_t towThreshold)
{
    return lap.LapTime > 0 && lap.Status == QLatin1String("T") && lap.TrackStatus == QLatin1String("G") &&
           lap.GapOnTrack > towThreshold;
}

} // namespace

void CalcRollingQualifying(RaceModel& model, TCompetitorInfo& car, int32_t startLap)
{
    const int32_t runLength = model.CurrentSession.QualifyingLaps;
    const TLapTimesArray& laps = car.LapTimes;
    const auto validLap = [&](int64_t k) {
        return k >= 0 && k < laps.size() && IsRunLap(laps.at(k), model.TowThreshold);
    };

    // With 20 laps and runs of 4, a startLap of 18 is above 16, so the search begins at 20 - 4 + 1
    // = 17; the lower bound of 1 covers cars with fewer laps than a run.
    int64_t first = startLap;
    if (first == 0 || first > int64_t{car.Laps} - 4)
        first = std::max<int64_t>(int64_t{car.Laps} - runLength + 1, 1);
    for (int64_t k = first; k <= car.Laps; ++k) {
        if (!validLap(k))
            continue;
        // Summed in 64 bits and capped when stored, so a long run cannot overflow the 32-bit
        // total.
        int64_t total = laps.at(k).LapTime;
        int32_t length = 1;
        while (length < runLength && validLap(k + length)) {
            total += laps.at(k + length).LapTime;
            ++length;
        }
        // A later run with the same total does not replace an earlier one.
        if (length == runLength && (car.QualifyingTotal == 0 || car.QualifyingTotal > total)) {
            car.QualifyingTotal = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
            car.RollingQualifyingFirstLap = static_cast<int32_t>(k);
        }
    }

    // The run may come from an earlier call. A run of 4 from lap 5 covers laps 5 to 8 and needs
    // index 9 too; until then the lap count stays as it was.
    const int64_t runStart = car.RollingQualifyingFirstLap;
    if (runLength >= 1 && runStart >= 1 && runStart + runLength <= laps.size() - 1) {
        car.QualifyingLapCount = runLength;
        if (car.QualifyingLaps.size() < runLength + 1)
            car.QualifyingLaps.resize(runLength + 1);
        // Entry 0 is the lap before the run, which is why runStart must be at least 1; the run
        // itself fills entries 1 to runLength.
        for (int32_t j = 0; j <= runLength; ++j)
            car.QualifyingLaps[j] = laps.at(runStart + j - 1);
        car.QStatus = QStringLiteral("Calc.");
    } else {
        car.QStatus = QStringLiteral("N/A");
    }
}

void ComputeRollingQualifyingRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.CompetitorList;
    const ArrayOfCompetitors& list = cars;
    if (list.isEmpty())
        return;
    const int32_t runLength = model.CurrentSession.QualifyingLaps;
    // A total alone is not enough: the count is set only once the run's laps have been copied.
    const auto completeRun = [runLength](const TCompetitorInfo& car) {
        return car.QualifyingLapCount == runLength && car.QualifyingTotal >= 1;
    };
    const auto goesAhead = [&](int32_t a, int32_t b) {
        const TCompetitorInfo& carA = list.at(a);
        const TCompetitorInfo& carB = list.at(b);
        if (completeRun(carA))
            return !completeRun(carB) || carB.QualifyingTotal > carA.QualifyingTotal ||
                   (carB.QualifyingTotal == carA.QualifyingTotal && carA.Position < carB.Position);
        return carA.QualifyingLapCount < runLength && carB.QualifyingLapCount < runLength &&
               carA.Position < carB.Position;
    };

    TArrayOfScoreboard& order = model.RollingQualifyingOrder;
    OrderingInsertion insertion(order, list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (StandsAfterRankedCars(list.at(i)))
            cars[i].QRank = 0;
        else
            insertion.Insert(static_cast<int32_t>(i), goesAhead);
    }
    for (qsizetype i = 0; i < list.size(); ++i)
        if (StandsAfterRankedCars(list.at(i)))
            insertion.Append(static_cast<int32_t>(i));
    insertion.CutToPlaced();

    TArrayOfScoreboard& overall = model.OverallRankOrder;
    overall.resize(order.size());
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order[k].CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        // Slots count from 1, so the slot number is the rank. Value is set before the copy so that
        // both orders carry it.
        cars[index].QRank = static_cast<int32_t>(k);
        order[k].Value = list.at(index).QualifyingLapCount;
        overall[k] = order[k];
    }
}
