#pragma once

#include "model/racemodel.h"

#include <cstdint>

// One second in time units (divisor 1), for the time texts of the grid tests.
constexpr int64_t S = 1000;

// The live session of the grid tests: a race under green on a 2.5-mile track, times in
// milliseconds with three digits, results with three digits.
inline void SetGridTestRace(RaceModel& model)
{
    TSessionInfo& session = model.CurrentSession;
    session.RunType = QStringLiteral("R");
    session.TimeDivisor = 1;
    session.TimeDigits = 3;
    session.TrackLength = 2.5;
    session.TrackStatus = QStringLiteral("G");
    model.ResultsDigits = 3;
}
