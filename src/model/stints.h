#pragma once

// Driver stints: one uninterrupted spell of one driver in one car. Each car keeps its stints in
// its Stints list; these operations open, refresh and close them and compute their lap
// statistics. Each opening, refresh and closing also goes to the model's lap-engine rows
// (model.Database.Rows(), lapenginerows.h), which the session database mirrors as rows of its
// Stints table (sessiondb/stintrows.h).
//
// A value of -1 (or -1.0) for a time, lap, rank, date-time or stint index asks the operation to
// derive it: a time from the car's latest timing-line crossing (Telemetry.LineElapsed, already a
// session elapsed time), a lap from CurrentLapIndex, a rank from Position, a stint index as the
// last stint. The session is the model's CurrentSession.

#include <QString>

#include <cstdint>

class RaceModel;
struct TCompetitorInfo;
struct TSessionInfo;

// The date-time of an elapsed time (time units): from the session's start date-time when it has
// one, else a time of day without date (the fraction of a day). The current date and time when
// the session has no time unit.
double ElapsedToDateTime(const TSessionInfo& session, int32_t elapsed);

// Closes a running stint and opens a new one; returns the new stint's index, or -1 when lap 0
// was asked for a car that already has stints (nothing is opened then).
int StartStint(RaceModel& model, TCompetitorInfo& car, int32_t startTime, int32_t lap, double startTOD, int32_t rank);

// Refreshes the start data of a stint (default the last one), opening a first stint when the car
// has none. An empty driver name means the car's; a name holding "/" (a list of co-drivers)
// never replaces a known driver.
void UpdateStint(RaceModel& model, TCompetitorInfo& car, const QString& driverName, int stintIndex, int32_t startTime,
                 int32_t startLap, int32_t rank, double startTOD);

// Closes a stint (default the last one). A stint that starts after the requested end stays as it
// is. An end after the session's length stays (a car runs on past the clock to its finish); once
// the car has taken the chequered flag ("K"), its last stint, closed at the flag, keeps that end
// against later crossings.
void EndStint(RaceModel& model, TCompetitorInfo& car, int32_t endTime, int32_t endLap, double endTOD, int32_t endRank,
              int stintIndex);

// Ends the running stint now and starts the next one now, with the driver the car has now. A car
// without stints only gets its first one, starting now.
void ChangeDriver(RaceModel& model, TCompetitorInfo& car);

// Recomputes the lap statistics of every stint of the car.
void CalculateStintStatistics(const RaceModel& model, TCompetitorInfo& car);

// The name of the driver who drove lap `lap` of the car, as the model holds it: the lap record's
// driver; for a lap without one, the driver of the last stint that started at or before the lap;
// else the car's driver now (its first and last name when it has no driver name).
QString LapDriverName(const TCompetitorInfo& car, int lap);
