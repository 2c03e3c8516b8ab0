#pragma once

// The race model as of one moment of a replay: a second set of the live data, rebuilt whole by
// the replay remote. While Active is true the views show it instead of the live data.

#include "model/classrecords.h"
#include "model/competitor.h"
#include "model/laprecords.h"
#include "model/layout.h"
#include "model/orderings.h"
#include "model/sessionrecords.h"

struct TReplayState
{
    bool Active = false; // a replay view is in force
    TSessionInfo Session;
    ArrayOfCompetitors Competitors;
    TCompetitorInfo Reserved1170;
    TArrayOfScoreboard MainOrder;
    TArrayOfScoreboard OverallRankOrder;
    TArrayOfScoreboard RollingQualifyingOrder;
    TArrayOfScoreboard NonTowOrder;
    TArrayOfScoreboard LiveProjectedOrder;
    TArrayOfScoreboard LastLapOrder;
    TArrayOfScoreboard TrackOrder;
    TArrayOfScoreboard PitLaneOrder;
    TArrayOfScoreboard LeaderTrackOrder;
    ArrayOfLeaders ClassTable;
    ArrayOfLeaders ProjectedClassTable;
    TLapTimes SessionBestSections;
    TLapTimes LeaderLastLap;
    TLapTimes SessionAverageSections;

    static const TypeLayout& Layout();
    friend bool operator==(const TReplayState&, const TReplayState&) = default;
};
