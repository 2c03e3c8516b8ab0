#pragma once

// The lap CSV of the whole field ("Save CSV", and the automatic save at the close of a session):
// every lap of every car of the live competitor list with its section times, read from the race
// model (not from the grid).
//
// The file: a header line of "Car", "Driver Name", "Lap", "LapTime", "MPH" and the listed section
// names, each in double quotes; then one line per lap, car by car in the order of the live list,
// laps in lap-number order from lap 1 up to the entry before the last one (the lap in progress),
// laps without a positive lap time left out. Car numbers, driver names and section names are
// always quoted, with an inner double quote doubled; numbers use "." whatever the locale. The
// speed column is titled "MPH" also when the session is metric (its values are then km/h).
//
// The listed sections: every section of the track but the one named exactly "LAP"; under
// "Basic CSV" only those whose kind letters hold "S" and not "P".
//
// UTF-8 without a byte-order mark, lines ended by CR LF, written through a save file: a file that
// cannot be written leaves an older file of that name as it was. The export reads the model only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QDate;
class RaceModel;
struct TCompetitorInfo;
struct TSessionInfo;
struct TTrackData;

// The default file name: the session's event name, "-", run name, "_", run type, "_", the date
// as "yyyy-MM-dd" and ".csv", made safe as a file name ("E-R_Q_2026-03-14.csv").
QString ResultsCsvFileName(const TSessionInfo& session, const QDate& date);

// The indexes of the track's sections that the file lists, in track order.
QList<int> ResultsCsvSections(const TTrackData& track, bool basic);

// The header line (without its line end).
QString ResultsCsvHeader(const TTrackData& track, const QList<int>& sections);

// One lap line (without its line end) of a car of the model's live list: car, the driver who drove
// the lap (LapDriverName, stints.h: the name as the model holds it, never cut to a surname), lap
// number, lap time in seconds with the live session's time decimals, lap speed with the
// live-section decimals (at most 3; "n/a" in quotes without a positive lap time), then one field
// per listed section, empty where the lap has no time for it (missing, 0, or exactly an hour).
QString CSVLine(const RaceModel& model, const TCompetitorInfo& car, int lap, const QList<int>& sections);

// A time field: `units` (milliseconds x `divisor`) as seconds in fixed point with 6 significant
// digits and `decimals` decimals, "." as separator ("72.000"). Exact for the times of a lap; the
// same text as FormatFixedPoint.
QByteArray ResultsCsvSeconds(int64_t units, int divisor, int decimals);

// Writes the whole file. False, with the reason in `error`, when it cannot be created or written.
bool WriteResultsCsv(const RaceModel& model, const QString& fileName, bool basic, QString* error = nullptr);
