#pragma once

// A generated race decoded into a model and a session database, for the benchmarks that read a
// race at its end. Each benchmark keeps a race of its own (some change what they read).

#include "generatedrace.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"

// The race of GeneratedRace(hours) decoded into a new replayer, kept for the whole run (never
// freed), with the model's views pointed at the live data when `pointViews`.
inline FeedReplayer* DecodeGeneratedRace(double hours, bool pointViews)
{
    auto* replayer = new FeedReplayer(ReplayOptions());
    replayer->Feed(GeneratedRace(hours));
    replayer->Finish();
    if (pointViews)
        PointViews(replayer->Model());
    return replayer;
}
