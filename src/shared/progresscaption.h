#pragma once

// Captions of long commands that work through the competitor list car by car.

#include <QString>

// "<action> for Car #<number> (<percent>%)": the share of the cars done before this one, with one
// decimal and the program's decimal separator ("Saving Line Crossings for Car #7 (33.3%)").
QString CarProgressCaption(const QString& action, const QString& number, qsizetype done, qsizetype count);
