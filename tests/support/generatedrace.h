#pragma once

// A race of the feed generator (tools/racefeedgen) replayed line by line through the decoder and
// the lap engine, with the session database's logging off, for tests that check the model after
// every line of a real-looking race.

#include "racefeedgen/racefeedsettings.h"
#include "replaystat/feedreplayer.h"

#include <functional>
#include <string_view>

class RaceModel;

// Called after each line with the model and the line; false ends the replay there.
using AfterGeneratedLine = std::function<bool(RaceModel& model, std::string_view line)>;

// Called with the model once the replay ran to its end (the last drain done).
using AtGeneratedRaceEnd = std::function<void(RaceModel& model)>;

// Generates the race of `settings` and feeds it one line at a time, calling `afterLine` after
// each and `atEnd`, when given, after the last. Returns the replay's counts (the last drain done
// when the replay ran to its end).
ReplayCounts ReplayGeneratedRace(const RaceFeedSettings& settings, const AfterGeneratedLine& afterLine,
                                 const AtGeneratedRaceEnd& atEnd = {});
