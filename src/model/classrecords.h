#pragma once

// One class of the session, with its leader, colour, best sections and default lap.

#include "model/laprecords.h"
#include "model/layout.h"
#include "model/orderings.h"

#include <QList>
#include <QString>

#include <cstdint>

struct TClassLeader
{
    QString ClassName;
    int32_t LeaderIndex = 0; // competitor index of the class leader; -1 none
    int32_t BestTime = 0;    // best lap time in the class, time units; 0 none
    ReservedBytes<4> Reserved16;
    int32_t Colour = 0;
    ReservedBytes<12> Reserved24;
    TLapTimes BestSections; // best time per section within the class; LapTime is the optimal lap
    TLapTimes Reserved354;
    TLapTimes DefaultLap;
    int32_t LeaderLaps = 0; // laps of the class leader (projected class table)
    int32_t LSPThreshold = 0;
    int32_t MinimumDriveTime = 0;
    int32_t MaximumDriveTime = 0;
    TArrayOfScoreboard Reserved1006;
    TArrayOfScoreboard Reserved1014;

    static const TypeLayout& Layout();
    friend bool operator==(const TClassLeader&, const TClassLeader&) = default;
};

using ArrayOfLeaders = QList<TClassLeader>; // indexed by class index
