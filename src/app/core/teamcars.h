#pragma once

// The team-car list: car numbers separated by commas, the first of which is the team car.

#include <QString>

class RaceModel;

// The list with every run of commas and blanks between two numbers made one comma and none at
// either end: " 12, 7 ,3,,9 " gives "12,7,3,9". A list already in this form is unchanged.
QString NormaliseTeamCars(const QString& list);

// Makes the normalised list the model's TeamCars and looks up its first number among the live
// competitors without creating one: found, it is TeamCarIndex and ReferenceCompetitor is a copy of
// it; an empty list or a number not (yet) in the field gives TeamCarIndex -1 and a reference copy
// without a number.
void ApplyTeamCars(RaceModel& model, const QString& list);

// The team-car list after an answer of "Find Car": "x" or "X" empties it; "x" followed by a number
// removes every occurrence of that number; any other answer (one or more numbers separated by
// commas or blanks) moves those numbers to the front of the list, in the order given, each once.
// The result is normalised.
QString FindCarTeamList(const QString& list, const QString& answer);

// The list after a Shift-click on a car: a number in the list is removed; one not in it becomes
// the team car (front of the list), or joins at the end with `atEnd` (Alt held as well).
QString ToggleTeamCar(const QString& list, const QString& number, bool atEnd);
