#pragma once

// The decoder's answer to one call: what the caller has to refresh.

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
};
