#pragma once

// ReferenceCompetitor is a copy of the team car, taken again after each change of the car. The
// copy shares the car's lists (implicit sharing), so taking it costs little; but the next write
// to the car's lap list would then copy every lap of the car. Code that changes the team car's
// laps holds a TeamCarWrite for the time of the change: the reference lets go of its share of the
// car's lap lists meanwhile and shares them again at the end.

#include "model/racemodel.h"

class TeamCarWrite
{
public:
    // Nothing is let go when the reference does not share the car's lap list.
    TeamCarWrite(RaceModel& model, TCompetitorInfo& car);
    // The reference shares the car's lap lists again, as they are now.
    ~TeamCarWrite();
    TeamCarWrite(const TeamCarWrite&) = delete;
    TeamCarWrite& operator=(const TeamCarWrite&) = delete;

private:
    RaceModel& model_;
    TCompetitorInfo& car_;
    bool released_ = false;
};
