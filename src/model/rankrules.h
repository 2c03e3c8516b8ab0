#pragma once

// Rules shared by the orderings of the competitors.

#include "model/competitor.h"
#include "model/sessionrecords.h"
#include "shared/asciitext.h"

#include <QString>

// Whether the session is a race: its run type, trimmed and in capitals, is "R".
inline bool IsRaceSession(const TSessionInfo& session)
{
    return IsTrimmedAsciiTextIgnoringCase(session.RunType, "R");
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
