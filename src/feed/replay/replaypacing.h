#pragma once

// How fast a replay runs: after each replayed line the replay loop asks what to do next, by the
// playback speed, the time since the last pace and the line itself.
//
// - Speed 99: lines follow one another at once; every 5 seconds the Replay menu caption shows the
//   progress and the stop points are checked. The windows are not refreshed.
// - Speed 50 and above: every 5 seconds the user interface catches up and the stop points are
//   checked; in between lines follow at once.
// - Speed 40 to below 50: the same every second.
// - Above 20 to below 40: the user interface catches up and the stop points are checked after
//   every line.
// - Up to 20: a heartbeat line ("$H", below speed 20 only) or an input buffer of more than 32000
//   bytes paces the replay: it waits in steps of 10 ms until about 1000 / speed milliseconds have
//   passed since the last pace, so a log with one heartbeat a second plays at about `speed` times
//   real time. The stop points are checked after every line.

#include <cstddef>
#include <string_view>

struct ReplayPaceStep
{
    bool checkStops = false;       // run the stop checks after this line
    bool refresh = false;          // let the user interface catch up (pending window messages)
    bool showProgress = false;     // write the progress into the Replay menu caption
    bool restartPaceClock = false; // the last pace time becomes now (after any wait)
    int waitSteps = 0;             // wait this many 10 ms steps, the user interface running meanwhile
};

// The speed at which no window is refreshed while the replay runs.
inline constexpr double NoDisplaySpeed = 99.0;

// Buffered feed text beyond which a replay of speed 20 or less paces whatever the line.
inline constexpr size_t PaceBufferLimit = 32000;

// What follows a replayed line. `secondsSincePace` is the time since the last pace (fractions
// count); `heartbeatLine` tells whether the line holds "$H" (IsHeartbeatLine); `bufferSize` is the
// unread bytes of the input buffer after the line was decoded. A speed of 0 or less counts as 1.
ReplayPaceStep DecideReplayPace(double speed, double secondsSincePace, bool heartbeatLine, size_t bufferSize);

// A line that paces a slow replay: it holds "$H" anywhere.
bool IsHeartbeatLine(std::string_view line);

// Whether the speed is one whose lines the replay may hand on in batches: its stop points are
// checked only every second or more, so lines between two checks need not be decoded one by one.
bool ReplaySpeedBatchesLines(double speed);
