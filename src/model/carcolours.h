#pragma once

// Car colours and graph styles: the car-colour file in DataFolder ("CarColors.ini", one section
// per car number) and the table of automatic car colours of the graphs.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// The car-colour file that cars read: "CarColors" + the run type + ".ini" when the session code
// has at least 3 characters and that file exists, else "CarColors.ini" (full paths in DataFolder).
QString CarColourFileToRead(const RaceModel& model);

// Reads the car's colours, selection, graph styles and number picture from the car-colour file.
// A car with a section of its own takes its keys (defaults: not selected, DefaultCarColor, pen 0,
// graph styles -1 = automatic); other cars take DefaultCarColor and the pen colour of the
// section "default".
void ReadCarColours(RaceModel& model, TCompetitorInfo& car);

// Writes the car's section of "CarColors.ini" anew with the values that differ from the defaults
// (selected, car and pen colour, graph styles of 0 or more); a "bitmap" key of the section is kept. Nothing for a car
// without a number. False when the number cannot be an ini section name (a line break or "]") or the file cannot be
// written; nothing is changed then.
bool SaveCarColours(const RaceModel& model, const TCompetitorInfo& car);

// The same for every competitor of CompetitorList, with one reading and one writing of the file;
// cars without a number, or whose number cannot be a section name, are left out. False when the
// file cannot be written.
bool SaveAllCarColours(const RaceModel& model);

// Fills CarColourTable with `count` colours. A hue of 0 spreads the hues by the golden ratio
// (entry i: the fraction of (i + 1) x 0.618..., in single precision); a lightness of 0 takes a
// lightness by bands of 13 entries. Non-zero arguments are used for every entry as they are.
void BuildColourTable(RaceModel& model, int32_t count, float hue, float lightness, float saturation);
