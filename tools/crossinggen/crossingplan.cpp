#include "crossinggen/crossingplan.h"

#include "crossinggen/crossingstream.h"

#include <algorithm>

namespace {

constexpr int64_t GridGapMs = 300;        // between two cars on the grid
constexpr int64_t FirstCrossingMs = 1000; // the first car reaches the start/finish line

// The laps on which the car pits: spread over the session, never the first or the last lap.
std::vector<int> PitLaps(const CrossingStreamParams& params, SeededRandom& random)
{
    std::vector<int> laps;
    if (params.laps < 3)
        return laps;
    const int stops = std::max(0, params.pitStops);
    for (int k = 1; k <= stops; ++k) {
        const int lap = std::clamp<int>(params.laps * k / (stops + 1) + int(random.between(-1, 1)), 2, params.laps - 1);
        if (laps.empty() || lap > laps.back())
            laps.push_back(lap);
    }
    return laps;
}

// Plans one lap after another, appending each crossing.
class LapPlanner
{
public:
    LapPlanner(const CrossingStreamParams& params, const PlanTrack& track, const std::vector<FlagPeriod>& yellows,
               SeededRandom& random, std::vector<PlannedCrossing>& out)
        : track_(track), yellows_(yellows), random_(random), out_(out),
          pace_(params.baseLapTime + random.between(0, 2000))
    {
    }

    // The durations of the lap's segments (segment j runs from line j to the next line round the
    // lap), each 40 % longer when it starts under yellow.
    void PlanSegments(int64_t from)
    {
        const int lines = track_.trackLines;
        const int64_t lapTime = pace_ + random_.between(0, 1500);
        weights_.assign(size_t(lines), 0);
        int64_t total = 0;
        for (int64_t& w : weights_) {
            w = 1000 + random_.between(-60, 60);
            total += w;
        }
        segments_.assign(size_t(lines), 0);
        int64_t time = from;
        for (int j = 0; j < lines; ++j) {
            int64_t segment = lapTime * weights_[size_t(j)] / total;
            if (IsYellowAt(yellows_, time))
                segment = segment * 7 / 5;
            segments_[size_t(j)] = segment;
            time += segment;
        }
    }

    // A part lap 0 from a grid slot past the start/finish line; returns when the car crosses it.
    int64_t RunLapZero(int64_t gridTime)
    {
        PlanSegments(0);
        int64_t time = gridTime - segments_[0] * 2 / 5;
        for (int j = 0; j + 1 < track_.trackLines; ++j) {
            time += segments_[size_t(j)];
            if (time > 0)
                Add(time, j + 1, 0, -1, false);
        }
        time += segments_.back();
        Add(time, 0, 1, -1, false);
        return time;
    }

    // Lap `lap` from the start/finish crossing at `start`; returns the crossing that ends it.
    int64_t RunLap(int lap, int64_t start, bool pitIn)
    {
        PlanSegments(start);
        const int lines = track_.trackLines;
        int64_t time = start;
        if (pitOutMs_ > 0) {
            // Out of the pit lane: the pit-out line before the first track line.
            time += pitOutMs_;
            Add(time, track_.pitOut, lap, -1, true);
            time += segments_[0] * 3 / 5;
            pitOutMs_ = 0;
        } else {
            time += segments_[0];
        }
        if (lines > 1)
            Add(time, 1, lap, -1, false);
        for (int j = 1; j < lines; ++j) {
            const int64_t segment = segments_[size_t(j)];
            if (j + 1 < lines) {
                time += segment;
                Add(time, j + 1, lap, -1, false);
                continue;
            }
            if (!pitIn) {
                time += segment;
                break;
            }
            // Into the pit lane before the start/finish line, which the car crosses in the lane.
            const int64_t pitTime = random_.between(25000, 45000);
            time += segment * 2 / 5;
            Add(time, track_.pitIn, lap, -1, true);
            time += pitTime * 3 / 5;
            pitOutMs_ = pitTime * 2 / 5;
        }
        Add(time, 0, lap + 1, lap, pitIn);
        return time;
    }

private:
    void Add(int64_t elapsed, int line, int lap, int endsLap, bool pitLane)
    {
        out_.push_back({elapsed, line, lap, endsLap, pitLane});
    }

    const PlanTrack& track_;
    const std::vector<FlagPeriod>& yellows_;
    SeededRandom& random_;
    std::vector<PlannedCrossing>& out_;
    int64_t pace_;
    int64_t pitOutMs_ = 0;
    std::vector<int64_t> weights_;
    std::vector<int64_t> segments_;
};

} // namespace

bool IsYellowAt(const std::vector<FlagPeriod>& yellows, int64_t elapsedMs)
{
    for (const FlagPeriod& y : yellows)
        if (elapsedMs >= y.start && elapsedMs < y.end)
            return true;
    return false;
}

std::vector<FlagPeriod> PlanFlagPeriods(const CrossingStreamParams& params, SeededRandom& random)
{
    std::vector<FlagPeriod> periods;
    const int count = std::max(0, params.yellowPeriods);
    const int64_t nominalLap = params.baseLapTime + 1750;
    for (int k = 0; k < count; ++k) {
        // Period k starts somewhere in its share of the session, leaving three laps at its end.
        const int64_t first = int64_t(params.laps) * k / count + 1;
        const int64_t last = int64_t(params.laps) * (k + 1) / count - 3;
        if (last < first)
            continue;
        const int64_t start = random.between(first, last) * nominalLap + random.between(0, nominalLap - 1);
        periods.push_back({start, start + random.between(2, 3) * nominalLap});
    }
    return periods;
}

std::vector<PlannedCrossing> PlanCarCrossings(const CrossingStreamParams& params, const PlanTrack& track,
                                              const std::vector<FlagPeriod>& yellows, int car, SeededRandom& random)
{
    std::vector<PlannedCrossing> out;
    out.reserve(size_t(std::max(0, params.laps) + 1) * size_t(track.trackLines + 2) + 1);
    const std::vector<int> pitLaps = PitLaps(params, random);
    LapPlanner planner(params, track, yellows, random, out);
    const int64_t grid = GridGapMs * car;
    int64_t start = 0;
    if (params.lapZero) {
        start = planner.RunLapZero(grid);
    } else {
        start = FirstCrossingMs + grid;
        out.push_back({start, 0, 1, -1, false});
    }
    for (int lap = 1; lap <= params.laps; ++lap) {
        const bool pitIn = std::find(pitLaps.begin(), pitLaps.end(), lap) != pitLaps.end();
        start = planner.RunLap(lap, start, pitIn);
    }
    return out;
}
