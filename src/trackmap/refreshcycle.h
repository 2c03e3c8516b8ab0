#pragma once

// The rules of a map window's refresh that need no window: the period of the next tick, the
// order in which the cars of an order are painted, and the text of the "IN PIT: " strip.

#include "model/orderings.h"

#include <QList>
#include <QString>
#include <QStringList>

class RaceModel;

// The period of the next tick, milliseconds: the whole part of replaySpeed x 100 from speed 50
// on (the map need not keep up with a fast replay), otherwise the window's refresh interval.
int MapTickInterval(double replaySpeed, int refreshInterval);

// The cars of an order in the order they are painted: from the last entry to the first (the
// leading car on top), skipping cars off track and those the feed reports "IN PIT" (moved, not
// painted); with followCars ("Highlight Follow Cars" without "Side By Side") the follow cars of
// TeamCars come after the others, from the last listed to the second; the team car comes last.
struct CarPaintPlan
{
    QList<int> Cars;               // competitor indexes in the view, in painting order
    int TeamCar = -1;              // the team car's index when it is painted (the last entry)
    QStringList SkippedFollowCars; // numbers of the follow cars moved to the end, in order met
};
CarPaintPlan PlanCarPainting(RaceModel& model, const TArrayOfScoreboard& order, bool followCars);

// The order whose cars are painted: in a race the order from the race leader, otherwise the
// order on track.
const TArrayOfScoreboard& PaintOrder(const RaceModel& model);

// "IN PIT: " + the numbers of the cars in the pit lane (1 to 4 characters, starting with a digit),
// then " [" + k + " cars on track]" when k (active cars not of class "Safety") is 1 or more.
QString CarsInPitText(const RaceModel& model);

// The flag picture of a track status, below the data folder: "C" and "K" the chequered flag, "G",
// "R", "W" and "Y" their flags, anything else (an empty status too) the unflagged picture.
QString FlagPictureName(const QString& trackStatus);
