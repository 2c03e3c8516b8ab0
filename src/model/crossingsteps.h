#pragma once

// Steps of applying a crossing (crossingprocessing.h), shared by its source files.

#include "model/flagletters.h"
#include "model/racemodel.h"
#include "model/timeunits.h"

#include <QString>

#include <cstdint>

namespace crossing_detail {

using ::FlagIn;

// Whether the section is the pit lane's, its name compared without case (as QString's compare).
// Names of ASCII letters, as track sections have, are folded here, at every line crossing; a
// name with other characters is left to QString.
inline bool IsPitLaneSection(const RaceModel& model, const TSectionData& section)
{
    const QString& a = section.Name;
    const QString& b = model.PitSectionName;
    const auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? char16_t(x + (u'a' - u'A')) : x; };
    const auto ascii = [](const QString& text) {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    };
    if (a.size() != b.size())
        return !(ascii(a) && ascii(b)) && a.compare(b, Qt::CaseInsensitive) == 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

// The pit-lane visit begins at the pit lane's start line on lap `lap` (section `section`).
void EnterPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing);
// The pit-lane visit ends at the pit lane's end line; `lap` holds the section's entry.
void ExitPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing);
// Stints opened, refreshed or closed at the start/finish, pit-in and pit-out lines.
void RunStintHooks(RaceModel& model, TCompetitorInfo& car, const TCrossingInfo& crossing);

// Offers section `section` of lap `lap` to the car's best sections; with IgnoreInLapSectionTimes
// only when lap `statusLap` has Status "T".
void OfferBestSection(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, int32_t statusLap);
// The green average of the car (CurrentLap, LeaderLastLap) or the session's yellow average
// (SessionAverageSections) of one section, after it was completed at its end line.
void AverageCompletedSection(RaceModel& model, TCompetitorInfo& car, int32_t section);

// Rebuilds the car's sections, best sections, optimal lap and BestLap from its stored crossings.
void RebuildCompetitorSections(RaceModel& model, TCompetitorInfo& car);

} // namespace crossing_detail
