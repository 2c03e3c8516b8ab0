#pragma once

// Rules shared by the orderings of the competitors.

#include "model/competitor.h"
#include "model/sessionrecords.h"
#include "shared/asciitext.h"

#include <QString>

#include <cstddef>

// Whether the session is a race: its run type, trimmed and in capitals, is "R".
inline bool IsRaceSession(const TSessionInfo& session)
{
    return IsTrimmedAsciiTextIgnoringCase(session.RunType, "R");
}

// Whether the session is a race by its run type exactly as held: "R", neither trimmed nor read
// without regard to case (the class positions, the track look-ups, the timing panel and the pit
// chart read it so).
inline bool IsRaceRunType(const TSessionInfo& session)
{
    return IsAsciiText(session.RunType, "R");
}

// A car that gets no place among the ranked cars of the running order and of the rolling
// qualifying order, and stands after them: one with no active number, one without an elapsed time
// whose status begins with "I" (in the pit), and one whose number begins with "P".
inline bool StandsAfterRankedCars(const TCompetitorInfo& car)
{
    return car.ActiveNumber.isEmpty() || (car.ElapsedTime < 0 && car.Status.startsWith(QLatin1Char('I'))) ||
           car.Number.startsWith(QLatin1Char('P'));
}

// The car's status is exactly "Active".
inline bool IsActiveStatus(const TCompetitorInfo& car)
{
    return IsAsciiText(car.Status, "Active");
}

// Asks the processor to fetch the leading fields of every car (those the orderings read, kept at
// the front of the record up to the last line's name) before a pass over all cars reads them: the
// records lie thousands of bytes apart, and the fetches then overlap instead of waiting in turn.
inline void PrefetchLeadingFields(const TCompetitorInfo* cars, qsizetype count)
{
    if (count <= 0)
        return;
    const char* first = reinterpret_cast<const char*>(cars);
    const auto leading = reinterpret_cast<const char*>(&cars[0].Telemetry.LastLine + 1) - first;
    for (qsizetype i = 0; i < count; ++i) {
        const char* car = reinterpret_cast<const char*>(cars + i);
        for (std::ptrdiff_t at = 0; at < leading; at += 64)
            __builtin_prefetch(car + at);
        __builtin_prefetch(car + leading - 1);
    }
}

// The letter a section record keeps for the car's status: "T" on track ("Active"), "P" in the
// pit lane ("In Pit"), "U" otherwise.
inline QString SectionStatusLetter(const TCompetitorInfo& car)
{
    if (IsAsciiText(car.Status, "Active"))
        return QStringLiteral("T");
    if (IsAsciiText(car.Status, "In Pit"))
        return QStringLiteral("P");
    return QStringLiteral("U");
}

// A session time in time units: seconds × 1000 × the divisor.
inline double SessionTimeUnits(double seconds, int32_t timeDivisor)
{
    return seconds * 1000.0 * static_cast<double>(timeDivisor);
}
