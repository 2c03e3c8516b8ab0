/*
 * Generates a whole race as text, then replays it line by line and lets the caller inspect the
 * model after each line.
 */
#include "support/generatedrace.h"

#include "racefeedgen/racefeedgenerator.h"
#include "support/feedtext.h"

#include <string>

ReplayCounts ReplayGeneratedRace(const RaceFeedSettings& settings, const AfterGeneratedLine& afterLine,
                                 const AtGeneratedRaceEnd& atEnd)
{
    const std::string feed = GenerateRaceFeedText(settings);
    ReplayOptions options;
    options.databaseLogging = false;
    FeedReplayer replayer(options);
    // The lines are views into `feed`, which has to outlive the loop.
    for (const std::string_view line : FeedTextLines(feed)) {
        replayer.Feed(line);
        // Stopping here skips Finish and `atEnd`.
        if (!afterLine(replayer.Model(), line))
            return replayer.Counts();
    }
    replayer.Finish();
    if (atEnd)
        atEnd(replayer.Model());
    return replayer.Counts();
}
