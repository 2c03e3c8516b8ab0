#pragma once

// What the pit windows' chart is drawn over: the lap range that the background, the labels and
// the bars share, the yellow laps of the header and the colours of a grid row.

#include <QList>

#include <cstdint>

class RaceModel;
struct TCompetitorInfo;

// Laps First .. Last of the chart, at least 20 laps apart.
struct PitChartRange
{
    int64_t First = 0;
    int64_t Last = 20;
};

// The team car's laps per tank as a real number: its green economy x the program's
// DefaultFuelCapacity / the track length; 0 when a figure is not above 0.
double TeamLapsPerTank(const RaceModel& model);

// With "Zoom In" and a team car whose tank is known: from 1.5 tanks before the team car's laps to
// 2 tanks after them, at most the projected last lap. Otherwise from lap 0: outside races to the
// leader's lap + 2; in a race to TotalLaps, or, once the leader is on or past it, to the leader's
// laps + the projected laps. At least 20 laps; a range shorter than that starts 20 laps before
// its end.
PitChartRange PitChartLapRange(const RaceModel& model, bool zoomIn);

// Per lap number (entry 0 never) whether the lap chart's leader of that lap ran it under yellow;
// empty outside races.
QList<bool> PitChartYellowLaps(const RaceModel& model);

// A race running past its scheduled laps: the position marker of a car on lap `markerLap` raises
// the viewed session's TotalLaps (and that of the session it is a copy of) to that lap, while the
// track is green, red or yellow, TotalLaps is at least 1 and below the lap, and the lap is at most
// 5999. True when it was raised.
bool RaiseTotalLapsToMarker(RaceModel& model, int32_t markerLap);

// The view car that is the team car; null when there is none.
const TCompetitorInfo* ViewTeamCar(const RaceModel& model);
