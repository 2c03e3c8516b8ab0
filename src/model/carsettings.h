#pragma once

// The per-car settings that a new competitor reads from the shared files in DataFolder.

#include "model/racemodel.h"

// Reads, in this order: colours, graph styles and number picture (carcolours.h); fuel economies
// and tank size from "FuelEconomy.ini" (and the session's PaceLaps when it is 0); the practice
// time from "PracticeTimes.ini"; the championship points from "CurrentPoints.Txt". Missing files
// and keys leave the defaults.
void ReadCarSettings(RaceModel& model, TCompetitorInfo& car);
