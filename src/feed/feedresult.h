#pragma once

// The decoder's answer to one call: what the caller has to refresh.

#include "model/competitorregistry.h"

#include <cstdint>

struct FeedResult
{
    static constexpr int32_t NoMessage = -1;   // nothing taken, message refused or a decoder failed
    static constexpr int32_t None = 0;         // applied, filtered or skipped; nothing to refresh
    static constexpr int32_t EntryChanged = 1; // an entry was added or changed
    static constexpr int32_t CarUpdated = 2;   // a car's data changed without a completed lap
    static constexpr int32_t SectionTime = 4;  // a section time was applied
    static constexpr int32_t Announcement = 5; // a message text is ready in the status line
    static constexpr int32_t WeatherChanged = 6;
    static constexpr int32_t LapCompletedBase = 100; // + competitor index
    static constexpr int32_t LineCrossedBase = 1000; // + competitor index
    static constexpr int32_t Telemetry = -10;        // telemetry applied or shed
    static constexpr int32_t TimelineLayoutChanged = -99;

    static constexpr int32_t LapCompleted(int32_t competitor) { return LapCompletedBase + competitor; }
    static constexpr int32_t LineCrossed(int32_t competitor) { return LineCrossedBase + competitor; }

    // Which report a result is, and of which car (every car index the registry allows).
    static constexpr bool IsLapCompleted(int32_t result)
    {
        return result >= LapCompletedBase && result < LapCompletedBase + MaxCompetitorCount;
    }
    static constexpr bool IsLineCrossed(int32_t result)
    {
        return result >= LineCrossedBase && result < LineCrossedBase + MaxCompetitorCount;
    }
    static constexpr int32_t CompetitorOf(int32_t result)
    {
        if (IsLineCrossed(result))
            return result - LineCrossedBase;
        if (IsLapCompleted(result))
            return result - LapCompletedBase;
        return -1;
    }
};

// A completed lap of the last car the registry allows is still below the first line crossing.
static_assert(FeedResult::LapCompleted(MaxCompetitorCount - 1) < FeedResult::LineCrossed(0));
