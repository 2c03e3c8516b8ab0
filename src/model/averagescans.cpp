#include "model/averagescans.h"

#include "model/lapscans.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

// The car's remembered scan of section `i` for the kind, brought up to its settled laps; null
// when the car has no remembered scans (a copy, a restore).
AverageLapScan* ScanOf(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (!scans)
        return nullptr;
    QList<AverageLapScan>& list = scans->*kind.Scans;
    if (list.size() <= i)
        list.resize(qsizetype{i} + 1);
    AverageLapScan& scan = list[i];
    const int32_t settled = SettledLap(car);
    for (int32_t lap = std::max(scan.Settled + 1, 1); lap <= settled; ++lap) {
        const TLapTimes& record = car.LapTimes.at(lap);
        const AverageCandidate candidate = kind.Test(record, i);
        if (candidate.Flag == 'G')
            scan.Green.Append(lap, candidate.Time);
        else if (candidate.Flag == 'Y')
            scan.Yellow.Append(lap, candidate.Time);
        if (HasSectionTime(record, i))
            scan.LastTimed = lap;
    }
    scan.Settled = std::max(scan.Settled, settled);
    scans->AverageSettledBound = std::max(scans->AverageSettledBound, scan.Settled);
    return &scan;
}

// The first lap to look at from `from`: the car's last lap record at most.
int32_t StartLap(const TCompetitorInfo& car, int32_t from)
{
    return static_cast<int32_t>(std::min<qsizetype>(from, car.LapTimes.size() - 1));
}

} // namespace

AverageLookBack::AverageLookBack(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i)
    : car_(car), kind_(kind), i_(i), scan_(ScanOf(model, car, kind, i))
{
}

int32_t AverageLookBack::MeanOfLatestLaps(int32_t from, int32_t wanted, char flag, int64_t outlierBase) const
{
    int64_t sum = 0;
    int32_t count = 0;
    // An outlier at 1.5 times the base or more is left out.
    const auto passes = [outlierBase](int32_t time) { return outlierBase == 0 || 2 * int64_t(time) < 3 * outlierBase; };
    // The laps the scan does not hold are read one by one.
    int32_t lap = StartLap(car_, from);
    for (const int32_t walked = scan_ ? scan_->Settled : 0; lap > walked && count < wanted; --lap) {
        const AverageCandidate candidate = kind_.Test(car_.LapTimes.at(lap), i_);
        if (candidate.Flag == flag && passes(candidate.Time)) {
            sum += candidate.Time;
            ++count;
        }
    }
    if (scan_ && lap > 0 && count < wanted) {
        const LapTimeIndex& laps = flag == 'G' ? scan_->Green : scan_->Yellow;
        laps.VisitLatest(lap, passes, [&](int32_t, int32_t time) {
            sum += time;
            return ++count < wanted;
        });
    }
    return count > 0 ? ClampToInt32(sum / count) : 0;
}

int32_t AverageLookBack::LatestTimedLap(int32_t from) const
{
    int32_t lap = StartLap(car_, from);
    const int32_t walked = scan_ && scan_->LastTimed <= lap ? scan_->Settled : 0;
    for (; lap > walked; --lap) {
        if (HasSectionTime(car_.LapTimes.at(lap), i_))
            return lap;
    }
    return lap > 0 ? scan_->LastTimed : 0;
}

int32_t MeanOfLatestLaps(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i,
                         int32_t from, int32_t wanted, char flag, int64_t outlierBase)
{
    return AverageLookBack(model, car, kind, i).MeanOfLatestLaps(from, wanted, flag, outlierBase);
}

int32_t LatestTimedLap(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i,
                       int32_t from)
{
    return AverageLookBack(model, car, kind, i).LatestTimedLap(from);
}

void ReopenAverageScans(const RaceModel& model, const TCompetitorInfo& car, int32_t lap)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (!scans || scans->AverageSettledBound < lap)
        return;
    // What is reopened settles at lap - 1 at most; the scans left alone are below the lap already.
    scans->AverageSettledBound = std::max(lap - 1, 0);
    for (QList<AverageLapScan>* list : {&scans->CompletedAverages, &scans->SectionAverages}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            AverageLapScan& scan = (*list)[i];
            if (scan.Settled < lap)
                continue;
            scan.Settled = std::max(lap - 1, 0);
            scan.Green.DropAfter(scan.Settled);
            scan.Yellow.DropAfter(scan.Settled);
            // The latest timed lap before the written one is found again.
            scan.LastTimed = std::max(0, std::min({scan.LastTimed, scan.Settled, int32_t(car.LapTimes.size() - 1)}));
            while (scan.LastTimed > 0 && !HasSectionTime(car.LapTimes.at(scan.LastTimed), int32_t(i)))
                --scan.LastTimed;
        }
    }
}
