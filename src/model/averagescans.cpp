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

// An outlier at 1.5 times the base or more is left out; a base of 0 leaves none out.
bool PassesOutlierBound(int32_t time, int64_t outlierBase)
{
    return outlierBase == 0 || 2 * int64_t(time) < 3 * outlierBase;
}

// The sum and count of the section times that a mean takes.
struct MeanSum
{
    int64_t Sum = 0;
    int32_t Count = 0;

    int32_t Mean() const { return Count > 0 ? ClampToInt32(Sum / Count) : 0; }
};

// Reads the lap records from `lap` down to the one after `stop` into `taken` (the laps whose
// section the kind's test puts in the list of `flag` and whose time passes the outlier bound),
// until it holds `wanted`; returns the lap it stopped at.
int32_t TakeRecords(const TCompetitorInfo& car, const AverageKind& kind, int32_t i, int32_t lap, int32_t stop,
                    int32_t wanted, char flag, int64_t outlierBase, MeanSum& taken)
{
    for (; lap > stop && taken.Count < wanted; --lap) {
        const AverageCandidate candidate = kind.Test(car.LapTimes.at(lap), i);
        if (candidate.Flag == flag && PassesOutlierBound(candidate.Time, outlierBase)) {
            taken.Sum += candidate.Time;
            ++taken.Count;
        }
    }
    return lap;
}

// The latest lap from `lap` down to the one after `stop` with a time in section `i`, or 0; `lap`
// becomes the lap the look stopped at.
int32_t LatestTimedRecord(const TCompetitorInfo& car, int32_t i, int32_t& lap, int32_t stop)
{
    for (; lap > stop; --lap) {
        if (HasSectionTime(car.LapTimes.at(lap), i))
            return lap;
    }
    return 0;
}

} // namespace

AverageLookBack::AverageLookBack(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i)
    : model_(model), car_(car), kind_(kind), i_(i), settled_(std::max(SettledLap(car), 0))
{
}

const AverageLapScan* AverageLookBack::Scan() const
{
    if (!scanResolved_) {
        scan_ = ScanOf(model_, car_, kind_, i_);
        scanResolved_ = true;
    }
    return scan_;
}

int32_t AverageLookBack::MeanOfLatestLaps(int32_t from, int32_t wanted, char flag, int64_t outlierBase) const
{
    MeanSum taken;
    // The laps after the settled ones are read one by one, and so is every lap when the car has no
    // remembered scan.
    int32_t lap = TakeRecords(car_, kind_, i_, StartLap(car_, from), settled_, wanted, flag, outlierBase, taken);
    if (lap > 0 && taken.Count < wanted) {
        if (const AverageLapScan* scan = Scan()) {
            const LapTimeIndex& laps = flag == 'G' ? scan->Green : scan->Yellow;
            laps.VisitLatest(
                lap, [outlierBase](int32_t time) { return PassesOutlierBound(time, outlierBase); },
                [&](int32_t, int32_t time) {
                    taken.Sum += time;
                    return ++taken.Count < wanted;
                });
        } else {
            TakeRecords(car_, kind_, i_, lap, 0, wanted, flag, outlierBase, taken);
        }
    }
#ifndef QT_NO_DEBUG
    MeanSum fresh;
    TakeRecords(car_, kind_, i_, StartLap(car_, from), 0, wanted, flag, outlierBase, fresh);
    Q_ASSERT(taken.Mean() == fresh.Mean());
#endif
    return taken.Mean();
}

int32_t AverageLookBack::LatestTimedLap(int32_t from) const
{
    int32_t lap = StartLap(car_, from);
    int32_t found = LatestTimedRecord(car_, i_, lap, settled_);
    if (found == 0 && lap > 0) {
        // The remembered latest timed lap answers when it is not after the lap looked from.
        const AverageLapScan* scan = Scan();
        found = scan && scan->LastTimed <= lap ? scan->LastTimed : LatestTimedRecord(car_, i_, lap, 0);
    }
#ifndef QT_NO_DEBUG
    int32_t first = StartLap(car_, from);
    Q_ASSERT(found == LatestTimedRecord(car_, i_, first, 0));
#endif
    return found;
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
