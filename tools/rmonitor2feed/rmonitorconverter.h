#pragma once

// Converts a recorded RMonitor feed into this program's raw feed log.
//
// Mapping: "$A"/"$COMP" become entries ($E, class name from "$C"; an entry named by its first
// name alone, as club timing names an entrant team, gets that name as its team as well); a passing "$J" with the
// position record "$G" that follows it becomes a completed lap ($C: elapsed = total time, last lap
// = lap time, rank = position); a "$G" alone becomes a car update ($C marked "U"), or a completed
// lap when its lap count has grown; "$H" gives the fastest-lap fields; "$F" becomes a heartbeat
// ($H: flag letter from the flag text, elapsed = race time, remaining = time to go, laps to go);
// "$B" becomes run information ($R); "$E" or the command line's track map becomes the track
// ($T, $U). Each lap with a known lap time also gets line crossings ($L) and section times ($S),
// split by the section-length ratios of the track. All lines are written in time order, timed by
// the "##" receive stamps.
//
// Records are applied only forwards within a run: a passing or position record whose race time is
// not later than the car's last one (a snapshot repeated after a reconnect) is skipped, so no lap
// is counted twice, and a reset ("$I") keeps every car's laps, so laps after it continue. A later
// record counts even with fewer laps: a recording can open with the cached standings of an
// earlier race and then carry the live race, whose lap counts start again. (A position record
// without a race time is judged by its lap count.)

#include "feedwriter/racetrack.h"
#include "rmonitor2feed/rmonitorreader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RMonitorConversionOptions
{
    bool hasTrack = false; // `track` is laid on a track map; otherwise a plain track is used
    RaceTrack track;
};

struct RMonitorConversionReport
{
    uint64_t lines = 0;
    int runs = 0;
    int cars = 0;                       // distinct cars that got an entry
    int laps = 0;                       // completed laps written
    int stale = 0;                      // passing and position records older than the car's state, skipped
    int resets = 0;                     // "$I" records
    std::map<std::string, int> skipped; // unknown records by type
    std::vector<std::string> notes;
};

// Converts a read recording; returns the raw feed log text.
std::string ConvertRMonitorRecording(const RMonitorRecording& recording, const RMonitorConversionOptions& options,
                                     RMonitorConversionReport& report);

// The run type a run name suggests: "Q" for qualifying, "P" for practice and similar sessions,
// otherwise "R".
char RunTypeFromName(std::string_view runName);

// The track status letter of an RMonitor flag text: G, Y, R, W, K (finish or chequered) or U
// (none or unknown).
char FlagLetterFromText(std::string_view flag);
