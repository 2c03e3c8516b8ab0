#pragma once

// The race-feed generator: drives the race of a RaceField lap by lap for every car and writes
// what a timing server would send, in time order, as raw feed lines.
//
// The feed opens with the version ($V), run ($R), track ($T), timeline layout ($U) and entry ($E)
// messages. From the green flag on it carries a heartbeat ($H) every second, a flag message ($F)
// at every flag change and every minute, weather ($W) every five minutes, announcements ($A) at
// flag changes and hourly "TEMP:" reports, and per car a line crossing ($L) at every timing line,
// a section time ($S) at the end of every section and a completed lap ($C) at the start/finish
// line, with pit stops through the pit lane and driver changes ($E) at every other stop. The race
// ends when the leader crosses the line after the race time; every car finishes at its next
// crossing.

#include "feedwriter/feedlinewriter.h"
#include "racefeedgen/racefeedsettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct RaceFeedCarResult
{
    std::string number;
    std::string className;
    int position = 0;      // finishing position, from 1
    int laps = 0;          // laps completed
    int64_t finishMs = -1; // elapsed time of the finishing crossing
    int pitStops = 0;
    int64_t bestLapMs = 0;
};

struct RaceFeedSummary
{
    uint64_t lines = 0;
    uint64_t bytes = 0;
    int64_t checkeredMs = -1;                      // elapsed time at which the leader took the chequered flag
    int64_t endMs = 0;                             // elapsed time of the last line
    std::vector<RaceFeedCarResult> classification; // in finishing order
};

// Writes the race of the settings (which must pass CheckRaceFeedSettings) and returns its result.
RaceFeedSummary GenerateRaceFeed(const RaceFeedSettings& settings, FeedLineWriter& out);

// The same into memory.
std::string GenerateRaceFeedText(const RaceFeedSettings& settings, RaceFeedSummary* summary = nullptr);
