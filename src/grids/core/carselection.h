#pragma once

// What the results grid's mouse and popup commands do to the cars: the check mark of the "CK"
// column (a car picked for the analysis windows) and the status changes that take a car out of the
// counts ("Hide Competitor", "Hide All Cars"). The car number of a grid cell is RowCarNumber
// (gridstyle.h).
//
// Only cars of the live competitor list are changed, and none is ever created: a number that names
// no car changes nothing.

#include <QList>
#include <QString>

#include <optional>

class RaceModel;

// Inverts the check mark of the car and writes its section of "CarColors.ini". The car's index in
// the live list, or -1 when no car has that number. `saved` tells whether the file was written.
int ToggleCarSelected(RaceModel& model, const QString& number, bool* saved = nullptr);

// Sets the check mark of every car named (unknown numbers are skipped) and writes
// "CarColors.ini" once. False when the file could not be written.
bool SetCarsSelected(RaceModel& model, const QList<QString>& numbers, bool selected);

// The same without the file: each car named (looked up without creating one) gets the check mark
// and is marked changed (CarChangeEntry). The caller holds the input lock where a worker decodes.
void MarkCarsSelected(RaceModel& model, const QList<QString>& numbers, bool selected);

// The status a hide command gives a car without asking: "(Active)" for exactly "Active" and for
// "IN PIT" in any letter case; none for any other status (the user is asked then).
std::optional<QString> HiddenStatus(const QString& status);

// "Hide All Cars": every car of the live list whose status is exactly "Active" gets "(Active)",
// every other one "(Pit)".
void HideAllCars(RaceModel& model);
