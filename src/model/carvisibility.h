#pragma once

// Under the "Hide Inactive" option, cars that have stopped running become inactive.

#include "model/racemodel.h"

// Does nothing unless HideInactive is set. Every "Active" car of CompetitorList that has stopped
// gets the status "(Active)" and its running stint is closed at its elapsed time. A car has
// stopped when, with laps since its last pit stop, it has not completed a lap for three of its
// last (or fast) lap times (one and a half last laps on a track with at most two timing lines);
// or, without laps since its last pit stop, it has crossed no timing line for a last lap of the
// leader of MainOrder.
void UpdateCarVisibility(RaceModel& model);
