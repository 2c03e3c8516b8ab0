#pragma once

// Lap records made of section times, for the compare map and overlay tests.

#include "model/laprecords.h"

#include <initializer_list>

// A lap of the given section times; its lap time is their sum.
inline TLapTimes SectionLap(std::initializer_list<int32_t> times)
{
    TLapTimes lap;
    for (const int32_t time : times) {
        TSectionTimes section;
        section.SectionTime = time;
        lap.Sections.append(section);
        lap.LapTime += time;
    }
    return lap;
}
