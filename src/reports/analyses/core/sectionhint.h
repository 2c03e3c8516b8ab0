#pragma once

// The hint of a section cell of the split analysis: where the car set its best time of that
// section.

#include <QString>

#include <optional>

class RaceModel;

// "Car #<number>", "<section title> - <cell text>", "Lap <lap>", "Elapsed Time: <elapsed>" and
// "TOD: <time of day>", joined by CR LF; the elapsed time in short form and the time of day in full,
// each with the lesser of the session's time digits and `reportDigits` decimals. The car is looked
// up by its number in the viewed list (the replayed one while a replay shows), never created; none
// when the car or the section is not found, or the car holds no best record of that section.
std::optional<QString> SectionHint(const RaceModel& model, const QString& carNumber, const QString& sectionTitle,
                                   const QString& cellText, int reportDigits);
