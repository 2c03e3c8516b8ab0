#pragma once

// The pit windows' commands that correct the cars' fuel bookkeeping. They work on the live cars
// (CompetitorList) and the live session, ask their questions first and then change the model
// holding the input lock, as every writer of the live model does. A car is looked up by the
// number in the grid's "Nr" cell without ever being created.

#include "shared/userprompts.h"

#include <QString>

#include <cstdint>
#include <mutex>

class RaceModel;
struct TCompetitorInfo;

// The lap of the car's last refuel: its stops walked back from the newest while the stop before
// exists and the stop's lap carries fuel used above 0 (that stop did not refuel); -1 without stops.
int64_t LastRefuelLap(const TCompetitorInfo& car);

// Undoes the refuel on `lap`: every lap from it (lap 1 at the earliest) to the last lap record is
// recomputed by the previous-lap rule, going on from the fuel of the lap before.
void CancelRefuel(TCompetitorInfo& car, double trackLength, int64_t lap);

class PitWindowCommands
{
public:
    PitWindowCommands(RaceModel& model, std::mutex& inputLock);

    UserPrompts Prompts;

    // "Recalculate Current Stint": for every car the running stint anew by the stint rule, from
    // its last pit lap (0 on it) or from the pace-lap fuel on entry 0.
    void RecalculateCurrentStint();
    // "Delete Pit Stop" on the car of that number: asks "Delete Pit Stop for #<n> Lap <L>" about its
    // last refuel L and on Yes cancels it. False when nothing changed.
    bool DeletePitStop(const QString& number);
    // "Delete Last PitStops": on Yes, for every running car ("Active" or "In Pit") whose last refuel
    // lies on a lap that was not green, the refuel is cancelled. The number of cars changed.
    int DeleteLastPitStops();
    // "Set Minimum Pit Stop Time": with `ask`, the minimum pit-lane time of a refuel is asked for
    // (seconds; an answer that is not a number changes nothing, false); then every car's fuel is
    // recomputed from its last stop that refuelled under that rule.
    bool SetMinimumPitStopTime(bool ask);
    // "Set Fuel In Car" for a click on column `column` of the car's row: in the "Nr", "Name" and
    // "Fuel" columns asks for the fuel in the car (gallons, litres when the session is metric) and
    // sets its last lap's fuel used to the capacity less the answer. False when nothing changed.
    bool SetFuelInCar(const QString& number, int column);

private:
    // The index of the live car of that number; -1 when there is none (none is created).
    int findCar(const QString& number);

    RaceModel& model_;
    std::mutex& inputLock_;
};
