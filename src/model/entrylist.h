#pragma once

// Entry lists: per class, the team, make, sponsor, origin, chassis, engine, tyres and drivers of
// every car, which the timing feed does not carry. A class's list lives in DataFolder, named after
// the class (the part of its name before the first "/", made safe as a file name), either as an
// ini file ("<class>.ini", one section per car number) or as a delimited text file
// ("<class>.txt", one car per line, delimited by "|", a tab or ",").

#include "model/racemodel.h"

#include <QString>

// The most drivers an ini entry may declare ("NumDrivers"); a count outside 0 to this leaves the
// car's drivers as they are.
constexpr int kMaxEntryListDrivers = 16;

// Fills the car from the entry list of its class (taking the class name from ClassTable when the
// car has none yet). Returns "" when a line of the text form was applied, otherwise a note:
// "<active number> not in <file>" when the list does not hold the car (an ini list is read all
// the same when it has a section for the car), "Entry List <ini file> not found." when the class
// has no list, "Entry List <file> could not be read." when the text list cannot be opened. A
// car without a class name is left as it is, with an empty result.
QString ImportEntryList(const RaceModel& model, TCompetitorInfo& car);
