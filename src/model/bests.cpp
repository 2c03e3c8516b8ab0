/*
 * Rebuilds best sections and non-tow laps from the stored laps, with nothing carried over from
 * live updates. RecalculateBests resets the session bests, then handles the cars one after
 * another: reset, one pass over the completed laps, then the car's section bests are merged into
 * the session's. Within the pass a lap's gaps are measured before the lap is judged, because the
 * non-tow test reads the gap just written. The session's optimal lap and the ranks come last,
 * since they depend on all cars.
 */
#include "model/bests.h"

#include "model/bestsections.h"
#include "model/lapscans.h"
#include "model/rankorders.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

// NonTowFastTime while no clean lap has been found.
constexpr int32_t NoNonTowLap = 9999999;

// A gap measured at a timing line lowers a minimum that is still 0 or larger than it.
void TakeLineGap(int32_t& minimum, int64_t gap)
{
    // Clamped before the comparison, so a 64-bit gap beyond the 32-bit range cannot wrap into a
    // small one. From 0, gaps of 1200, 900 and 1500 leave 1200, 900 and 900.
    const int32_t value = ClampToInt32(gap);
    if (minimum == 0 || minimum > value)
        minimum = value;
}

// What one run of RecalculateBests reads for every car and lap.
struct BestsContext
{
    const RaceModel& model;
    int32_t noTime;
    qsizetype sectionCount;
    QVarLengthArray<bool, 32> straight; // per timing line of the track
    bool sfIsStraight;
    qsizetype sfIndex;

    BestsContext(const RaceModel& m, int32_t hour)
        : model(m), noTime(hour), sectionCount(m.TrackModel.Sections.size()),
          sfIsStraight(IsStraightLine(m.StraightLines, m.TrackModel.SFLine)), sfIndex(m.TrackModel.SFLineIndex)
    {
        // Worked out once per run, because the answer is needed for each crossing of each lap.
        const QList<TTimeLine>& lines = m.TrackModel.TimeLines;
        straight.resize(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            straight[i] = IsStraightLine(m.StraightLines, lines.at(i).Name);
    }

    // Relies on crossing i of a lap belonging to timing line i of the track; a crossing past the
    // track's lines is looked up by its own name.
    bool LineIsStraight(qsizetype line, const TCrossingInfo& crossing) const
    {
        if (line < straight.size())
            return straight[line];
        return IsStraightLine(model.StraightLines, crossing.TimeLine);
    }
};

// The tow measures of lap j: MinimumGap over its sections and crossings, MinGapOnStraights over
// the crossings of the straight lines, including the start/finish crossing that ends the lap
// (stored on the next lap).
void MeasureTowGaps(const BestsContext& context, TCompetitorInfo& car, qsizetype j)
{
    TLapTimes& lap = car.LapTimes[j];
    lap.MinimumGap = lap.GapOnTrack != 0 ? lap.GapOnTrack : ClampToInt32(car.LastLapTime);
    // The car's last lap time is the starting ceiling: with 90000 and straight-line gaps of 2500
    // and 1800 the result is 1800. A lap without such gaps keeps 90000, and so passes a lower
    // TowThreshold in OfferNonTowLap.
    lap.MinGapOnStraights = ClampToInt32(car.LastLapTime);
    for (const TSectionTimes& section : std::as_const(lap.Sections)) {
        if (section.GapOnTrack > 0)
            lap.MinimumGap = std::min(lap.MinimumGap, section.GapOnTrack);
    }
    const QList<TCrossingInfo>& crossings = lap.Crossings;
    for (qsizetype m = 0; m < crossings.size(); ++m) {
        const TCrossingInfo& crossing = crossings.at(m);
        if (crossing.GapOnTrack <= 0)
            continue;
        TakeLineGap(lap.MinimumGap, crossing.GapOnTrack);
        if (context.LineIsStraight(m, crossing))
            TakeLineGap(lap.MinGapOnStraights, crossing.GapOnTrack);
    }
    // The newest record has no following lap to read, so its closing crossing is left out.
    if (context.sfIsStraight && j + 1 < car.LapTimes.size()) {
        const QList<TCrossingInfo>& next = car.LapTimes.at(j + 1).Crossings;
        if (context.sfIndex >= 0 && context.sfIndex < next.size() && next.at(context.sfIndex).GapOnTrack > 0)
            TakeLineGap(lap.MinGapOnStraights, next.at(context.sfIndex).GapOnTrack);
    }
}

// Whether a section time of a lap may become the car's best of section m.
bool SectionCountsForBest(const RaceModel& model, const TLapTimes& lap, const TSectionTimes& section, qsizetype m,
                          int32_t currentBest)
{
    // Judged by the section's own gap, not the lap's. A gap of 0 or less is no measurement and is
    // refused even under a negative threshold.
    if (model.TowFilter && (section.GapOnTrack <= model.TowThreshold || section.GapOnTrack <= 0))
        return false;
    if (model.IgnoreInLapSectionTimes && lap.Status != QLatin1String("T"))
        return false;
    // Strictly faster, so the earlier lap keeps a tie; as the best starts at noTime, a time of an
    // hour or more is refused too.
    if (section.SectionTime <= 0 || section.SectionTime >= currentBest)
        return false;
    // Without an entry for the section there is no lower limit.
    const QList<TSectionTimes>& minimums = model.MinimumSectionTimes;
    // The limit itself is accepted: with a minimum of 20000, 20000 passes and 19999 does not.
    return m >= minimums.size() || minimums.at(m).SectionTime <= 0 || minimums.at(m).SectionTime <= section.SectionTime;
}

void OfferBestSections(const BestsContext& context, TCompetitorInfo& car, const TLapTimes& lap)
{
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    const qsizetype count = std::min(lap.Sections.size(), bests.size());
    for (qsizetype m = 0; m < count; ++m) {
        const TSectionTimes& section = lap.Sections.at(m);
        if (SectionCountsForBest(context.model, lap, section, m, bests.at(m).SectionTime))
            bests[m] = section;
    }
}

// The non-tow fastest lap: a clean lap (not invalidated, not a tow lap, its straight-line gap
// above TowThreshold) that is plausible (above MinimumLapTime, not below FastTime).
void OfferNonTowLap(const RaceModel& model, TCompetitorInfo& car, const TLapTimes& lap, qsizetype j)
{
    // Equal times are let through here, so the later of two equally fast clean laps is kept,
    // unlike with best sections.
    if (lap.LapTime > 0 && !IsInvalidatedLapStatus(lap.Status) && lap.Status != QLatin1String("TOWLAP") &&
        lap.MinGapOnStraights > model.TowThreshold && (lap.LapTime <= car.NonTowFastTime || car.NonTowFastTime == 0) &&
        lap.LapTime > model.TrackModel.MinimumLapTime && lap.LapTime >= car.FastTime) {
        car.NonTowFastTime = ClampToInt32(lap.LapTime);
        car.NonTowFastLap = static_cast<int32_t>(j);
        car.NonTowBestLap = lap;
    }
    if ((!model.TowFilter || lap.MinGapOnStraights > model.TowThreshold) && lap.Status == QLatin1String("T") &&
        lap.LapTime > 0 && lap.LapTime < car.BestLap.LapTime) {
        car.NonTowBestLap = lap;
        car.NonTowBestLap.Lap = static_cast<int32_t>(j);
    }
}

void ResetCarBests(const BestsContext& context, TCompetitorInfo& car)
{
    car.NonTowFastTime = NoNonTowLap;
    car.NonTowFastLap = -1;
    car.NonTowRank = 0;
    car.NonTowBestLap = TLapTimes{};
    car.NonTowBestLap.Sections.resize(context.sectionCount);
    for (TSectionTimes& section : car.NonTowBestLap.Sections)
        section.SectionTime = context.noTime;
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    if (bests.size() < context.sectionCount)
        bests.resize(context.sectionCount);
    // Only the time is reset. The other fields of an entry keep their old values until a lap
    // replaces it, so they mean something only when the time is below noTime.
    for (TSectionTimes& section : bests)
        section.SectionTime = context.noTime;
}

void RecalculateCarBests(RaceModel& model, const BestsContext& context, TCompetitorInfo& car)
{
    ResetCarBests(context, car);
    // Leaves out the lap in progress, and is -1 for a car without lap records, so the loop does
    // not run.
    const qsizetype lastLap = std::min<qsizetype>(car.Laps, car.LapTimes.size() - 1);
    for (qsizetype j = 1; j <= lastLap; ++j) {
        MeasureTowGaps(context, car, j);
        const TLapTimes& lap = car.LapTimes.at(j);
        OfferBestSections(context, car, lap);
        OfferNonTowLap(model, car, lap, j);
    }
    if (car.NonTowFastTime == NoNonTowLap) {
        car.NonTowFastTime = 0;
        car.NonTowFastLap = 0;
    }
    const auto insideLaps = [&](qsizetype lap) { return lap > 0 && lap < car.LapTimes.size(); };
    // Copied after the loop so that BestLap carries the new gaps. This copy stands only when
    // FastLap names no stored lap; otherwise the one further down replaces it.
    if (insideLaps(car.BestLap.Lap))
        car.BestLap = car.LapTimes.at(car.BestLap.Lap);

    const QList<TSectionTimes>& bests = car.BestSections.Sections;
    // One counted section still at noTime makes the sum 0: 30000, 28000 and 3600000 give no
    // optimal lap.
    car.BestSections.LapTime = OptimalLapTime(model, bests, context.noTime);
    QList<TSectionTimes>& session = model.SessionBestSections.Sections;
    const qsizetype count = std::min(bests.size(), session.size());
    for (qsizetype m = 0; m < count; ++m) {
        const TSectionTimes& best = bests.at(m);
        // The session list is shared by all cars of the run, and the car that comes first in the
        // list keeps a tie.
        if (best.SectionTime > 0 && best.SectionTime < session.at(m).SectionTime) {
            session[m] = best;
            // In the session table this field holds the number of the car that set the time.
            session[m].SectionName = car.Number;
        }
    }

    if (insideLaps(car.FastLap))
        car.BestLap = car.LapTimes.at(car.FastLap);
    // The empty check keeps a car without a number from matching a reference that has none either.
    if (!car.Number.isEmpty() && model.ReferenceCompetitor.Number == car.Number)
        model.ReferenceCompetitor = car;
}

} // namespace

void RecalculateBests(RaceModel& model)
{
    // A remembered scan rechecks only its best lap, so it would miss an older lap that counts only
    // now.
    ForgetLapScans(model);
    // A view session with a divisor below 1 cannot scale times, so the current session's is used.
    // A divisor of 10 makes noTime 36000000.
    const TSessionInfo& session = model.ViewSession.TimeDivisor >= 1 ? model.ViewSession : model.CurrentSession;
    const BestsContext context(model, OneHourTime(session));

    TLapTimes& sessionBests = model.SessionBestSections;
    sessionBests.Sections.resize(context.sectionCount);
    for (TSectionTimes& section : sessionBests.Sections)
        section.SectionTime = context.noTime;

    ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (TCompetitorInfo& car : cars)
        RecalculateCarBests(model, context, car);

    sessionBests.LapTime = OptimalLapTime(model, sessionBests.Sections, context.noTime);
    ComputeNonTowRank(model);
}
