/*
 * Runs the race as a merge of time-ordered streams, one for race control and one per car. A queue
 * holds the next due time of the streams still running, and Run takes the earliest, writes what is
 * due and puts the stream back with its following time. A car's events exist for one lap at a
 * time: BuildLap makes the next lap after the last event of the current one has been written. When
 * the queue is empty, the per-car totals become the classification.
 */
#include "racefeedgen/racefeedgenerator.h"

#include "racefeedgen/racesimulation.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

RaceSimulation::RaceSimulation(const RaceFeedSettings& settings, FeedLineWriter& out)
    : settings_(settings), out_(out), field_(BuildRaceField(settings)), random_(settings.seed * 31 + 7)
{
    // Milliseconds since midnight UTC at the green flag; the default start of 1749906000 leaves
    // 46800 seconds, giving 46800000.
    startOfDayMs_ = (settings.startUnixSeconds % 86400) * 1000;
    const RaceTrack& track = field_.track;
    const int trackSections = track.TrackSectionCount();
    for (int k = 0; k < trackSections; ++k) {
        const TrackSection& section = track.sections[size_t(k)];
        const int startLine = track.LineIndex(section.startLine);
        const int endLine = track.LineIndex(section.endLine);
        const int64_t start = track.lines[size_t(startLine)].inches;
        // The last section ends at the start/finish line, whose stored position is 0, so the track
        // length stands in; otherwise its end would lie before its start.
        const int64_t end = k + 1 == trackSections ? track.lengthInches : track.lines[size_t(endLine)].inches;
        sectionStart_.push_back(start);
        sectionEnd_.push_back(end);
        sectionEndLine_.push_back(endLine);
        std::vector<int> interior;
        for (size_t i = 0; i < track.lines.size(); ++i) {
            const TimingLine& line = track.lines[i];
            // Both ends are excluded because BuildLap adds the crossing at a section's end itself.
            if (!line.pit && line.inches > start && line.inches < end)
                interior.push_back(int(i));
        }
        std::sort(interior.begin(), interior.end(),
                  [&](int a, int b) { return track.lines[size_t(a)].inches < track.lines[size_t(b)].inches; });
        sectionInterior_.push_back(std::move(interior));
    }
    runs_.resize(field_.cars.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
        CarRun& run = runs_[i];
        run.car = &field_.cars[i];
        run.nextPitLap = run.car->stintLaps;
        run.events.reserve(64);
    }
}

char RaceSimulation::FlagAt(int64_t at) const
{
    // The chequered flag overrides the yellow schedule from its own millisecond on.
    if (checkeredAt_ >= 0 && at >= checkeredAt_)
        return 'K';
    return ScheduledFlag(field_, at);
}

RaceFeedSummary RaceSimulation::Run()
{
    WriteOpening();

    // Streams: 0 is race control (heartbeats, flags, weather, announcements), 1 + i is car i.
    using Due = std::pair<int64_t, int>;
    // std::greater puts the smallest pair on top. At equal times the lower stream goes first, so a
    // flag change precedes car lines of the same millisecond.
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    due.push({0, 0});
    for (size_t i = 0; i < runs_.size(); ++i) {
        // Rolling start: the field crosses the line in grid order after the green flag.
        CarRun& run = runs_[i];
        const int64_t start = 500 + int64_t(run.car->grid) * 400;
        run.lapStart = start;
        run.events.push_back({start, CarEventKind::Crossing, 0, 0, 0});
        due.push({start, int(i) + 1});
    }
    while (!due.empty()) {
        const auto [at, stream] = due.top();
        due.pop();
        lastLineAt_ = std::max(lastLineAt_, at);
        if (stream == 0) {
            const int64_t next = Control(at);
            if (next >= 0)
                due.push({next, 0});
            continue;
        }
        const int carIndex = stream - 1;
        CarRun& run = runs_[size_t(carIndex)];
        const CarEvent event = run.events[run.next++];
        EmitCarEvent(carIndex, event);
        // The next lap depends on laps, lapStart and the pit counters, which CompleteLap updates
        // while the finish crossing is emitted, so it cannot be built earlier. A finished car
        // leaves the queue here, after the remaining lines of its last lap.
        if (run.next == run.events.size()) {
            if (run.finished)
                continue;
            BuildLap(carIndex);
        }
        due.push({run.events[run.next].at, stream});
    }
    out_.Flush();

    RaceFeedSummary summary;
    summary.lines = out_.Lines();
    summary.bytes = out_.Bytes();
    summary.checkeredMs = checkeredAt_;
    summary.endMs = lastLineAt_;
    for (const CarRun& run : runs_) {
        RaceFeedCarResult result;
        result.number = run.car->number;
        result.className = field_.classes[size_t(run.car->classIndex)].name;
        result.laps = run.laps;
        result.finishMs = run.finishMs;
        result.pitStops = run.pitStops;
        result.bestLapMs = run.bestLapMs;
        summary.classification.push_back(result);
    }
    // More laps win, then the earlier finish: 40 laps at 3605000 ms beat 39 laps at 3601000 ms.
    // Full ties keep grid order.
    std::stable_sort(summary.classification.begin(), summary.classification.end(),
                     [](const RaceFeedCarResult& a, const RaceFeedCarResult& b) {
                         if (a.laps != b.laps)
                             return a.laps > b.laps;
                         return a.finishMs < b.finishMs;
                     });
    for (size_t i = 0; i < summary.classification.size(); ++i)
        summary.classification[i].position = int(i) + 1;
    return summary;
}

RaceFeedSummary GenerateRaceFeed(const RaceFeedSettings& settings, FeedLineWriter& out)
{
    RaceSimulation simulation(settings, out);
    return simulation.Run();
}

std::string GenerateRaceFeedText(const RaceFeedSettings& settings, RaceFeedSummary* summary)
{
    std::string text;
    {
        // The writer refers to the local text, so its scope closes before the text is returned.
        FeedLineWriter out([&text](std::string_view lines) { text.append(lines); });
        RaceFeedSummary result = GenerateRaceFeed(settings, out);
        if (summary)
            *summary = std::move(result);
    }
    return text;
}
