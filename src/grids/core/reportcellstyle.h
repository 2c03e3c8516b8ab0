#pragma once

// The colouring rules of the report grids (time cards, and the analysis and stint reports that
// paint rows of laps): on top of the steps every grid shares (gridstylesteps.h: the banded row,
// the team car, the contrast rule), the car-colour row, the fastest lap, the one-letter colours and
// the class-colour columns.

#include "grids/core/gridstylesteps.h"

#include <QString>

struct TCompetitorInfo;

namespace gridstyle {

inline constexpr uint32_t DarkRed = RgbColour(139, 0, 0);

// "Car Color Row": a car with a colour of its own (its CarColor differs from the default car
// colour, or it has a PenColor) gets its CarColor as background and its PenColor as text.
void ApplyReportCarColour(Draft& draft, const GridStyleSettings& settings, const TCompetitorInfo* car);

// The row of the car's fastest lap is lime.
void ApplyFastestLap(Draft& draft, const TCompetitorInfo* car, int lap);

// A text of one letter: "G" lime, "Y" yellow, "R" red with white text, "K" black with white
// text, "P" dark red text. Other texts change nothing.
void ApplyOneLetterColour(Draft& draft, QStringView text);

// The columns that take the row's class colour: "Class", "P", "Driver", "Car" and "PIC".
bool IsClassColourColumn(QStringView field);

} // namespace gridstyle
