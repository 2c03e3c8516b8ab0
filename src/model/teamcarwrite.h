#pragma once

// ReferenceCompetitor is a copy of the team car, taken again after each change of the car. The
// copy shares the car's lists (implicit sharing), so taking it costs little; but the next write
// to the car's lap list would then copy every lap of the car. Code that changes the team car's
// laps holds a TeamCarWrite for the time of the change: the reference lets go of its share of the
// car's lap lists meanwhile and shares them again at the end. A copy of the team car taken while
// one is held (TakeReferenceCopy) leaves the lap lists out as well, so a write after it does not
// copy them either.

#include "model/racemodel.h"

class TeamCarWrite
{
public:
    // Nothing is let go when the reference does not share the car's lap list.
    TeamCarWrite(RaceModel& model, TCompetitorInfo& car);
    // The reference shares the car's lap lists again, as they are now (an enclosing TeamCarWrite
    // of the same car does that at its own end).
    ~TeamCarWrite();
    TeamCarWrite(const TeamCarWrite&) = delete;
    TeamCarWrite& operator=(const TeamCarWrite&) = delete;

private:
    friend void TakeReferenceCopy(RaceModel& model, const TCompetitorInfo& car);

    // The innermost TeamCarWrite of this thread that holds `car` of `model`, or null.
    static TeamCarWrite* Holding(const RaceModel& model, const TCompetitorInfo& car);

    RaceModel& model_;
    TCompetitorInfo& car_;
    bool released_ = false;
    TeamCarWrite* outer_; // the TeamCarWrite that was innermost when this one began
};

// Makes ReferenceCompetitor a copy of `car`, the team car; while a TeamCarWrite holds the car the
// copy takes its lap lists only when that write ends.
void TakeReferenceCopy(RaceModel& model, const TCompetitorInfo& car);
