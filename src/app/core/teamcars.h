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
