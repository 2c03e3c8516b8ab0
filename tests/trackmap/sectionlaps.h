#pragma once

// Lap records made of section times, for the compare map and overlay tests.

#include "model/laprecords.h"
#include "model/trackrecords.h"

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

// A track of `count` sections of 100 metres, so that laps of as many section times can be
// compared.
inline void SetSectionCount(TTrackData& track, int count)
{
    track.Sections.clear();
    for (int i = 1; i <= count; ++i) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(i);
        section.Kind = QStringLiteral("S");
        section.EndDistance = 100.0 * i;
        track.Sections.append(section);
    }
}
