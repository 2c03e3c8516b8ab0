#pragma once

// The message-type decoders that the dispatch table calls, one per type, each in its own file.

#include "feed/feeddispatch.h"

// $V: the feed and protocol versions.
int32_t DecodeVersion(FeedContext& context);

// $C: a completed lap or a car's standing (position, laps, times, gaps, lap record, rows).
int32_t DecodeCompletedLap(FeedContext& context);

// $H: the heartbeat of the main feed (session clock, laps to go, flag periods).
int32_t DecodeHeartbeat(FeedContext& context);

// $R: the run information (session code, event and run names, SessionInfo row).
int32_t DecodeRunInformation(FeedContext& context);

// $F: the flag in force, the flag totals and the flag periods.
int32_t DecodeFlag(FeedContext& context);

// $X: the heartbeat of the second feed family.
int32_t DecodeSecondHeartbeat(FeedContext& context);
