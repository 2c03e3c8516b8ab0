#pragma once

// Cell texts of the results grid's identity, position and points columns: who a car is and
// where it stands. Each takes the row's competitor record and session record (the replayed
// session while a replay is shown); those that need more read the race model.
//
// Position markers: a leading "*" for places gained and "-" for places lost, shown only while
// the car is inside its change window (one last-lap time after its last line crossing).

#include "model/racemodel.h"

#include <QString>

// Whether the row session's elapsed time lies strictly inside the car's change window: after its
// last line crossing and before that crossing plus its last lap time.
bool InsideChangeWindow(const TCompetitorInfo& car, const TSessionInfo& session);

// "CK": "X" for a selected car, otherwise empty.
QString CheckMarkText(const TCompetitorInfo& car);

// "P": the position, marked "*" after places gained and "-" after places lost (never without a
// previous position) inside the change window.
QString PositionText(const TCompetitorInfo& car, const TSessionInfo& session);

// "PR": the previous position with the markers of "P".
QString PreviousPositionText(const TCompetitorInfo& car, const TSessionInfo& session);

// "BP": the best position, "*" first while the car holds it.
QString BestPositionText(const TCompetitorInfo& car);

// "Nr": the car number, after the car's flag letter ("C" or "K") when both the session and the
// car run under a finish flag (session "C", "K" or "U").
QString NumberText(const TCompetitorInfo& car, const TSessionInfo& session);

// Whether the car's name is its team's name used as the driver's (an entry named after its team):
// the driver text, or else the first and last name, is the car's team name (without regard to
// case). Such a name is no "First Last", so it is never cut to a short name.
bool TeamNameAsDriver(const TCompetitorInfo& car);

// "Name" of the results grid and of the live sections: the driver name, short ("J Smith") or, with
// `fullName`, a shared car (a "/" in the last name) or a team name used as the driver's, the driver
// text when there is one.
QString DriverNameText(const TCompetitorInfo& car, bool fullName);

// "CLASS": the class name, or the name of the class at the car's class index.
QString ClassNameText(const RaceModel& model, const TCompetitorInfo& car);

// "OR": the overall rank when it is above 0 and below 65535, otherwise empty.
QString OverallRankText(const TCompetitorInfo& car);

// "P2P": push-to-pass activations left; while push-to-pass is in use "*" first, and the seconds
// left and "/" before the count when there are any ("*12/45").
QString PushToPassText(const TCompetitorInfo& car);

// "PTS": championship points if the session ended now: the car's points, the points of its
// position (Points.txt), the lap-led bonus for a car that led a lap, and the most-led bonus for
// the car or cars that led the most laps of the viewed field.
int64_t ChampionshipPoints(const RaceModel& model, const TCompetitorInfo& car);
