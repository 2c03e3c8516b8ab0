#pragma once

// The per-driver reads of the lap-time, section and average lap-time charts: one car's rows of
// the session database's lap log (SessionLog) or section log (SectionLog), drivers in order, read
// with the car number and the section as bound values.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SessionDatabase;

struct DriverLogRow
{
    QString Driver;
    int64_t Lap = 0;
    int64_t Time = 0; // the lap time or section time, time units
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TimeOfDay;
    QString TrackStatus;
    QString LapStatus;
    int64_t GapOnTrack = 0;
};

enum class DriverLapOrder : uint8_t {
    LatestFirst, // by driver, then lap number descending
    ByLap,       // by driver, then lap number
    ByLapTime,   // by driver, then lap time
};

// The car's timed laps (LapTime above 0) that have a driver, from SessionLog. The table's
// SessionLog(Number, Laps) index is made at the first read on a connection. Nothing while the
// database is closed or has no lap log; an SQL failure (a missing table) is thrown as SqlError.
std::vector<DriverLogRow> ReadDriverLaps(SessionDatabase& db, const QString& number, DriverLapOrder order);

// The car's times through one section (SectionTime above 0, the log's Section column equal to
// `section`) that have a driver, from SectionLog, by driver, then lap. Served by the log's
// (Number, Lap, Section) index.
std::vector<DriverLogRow> ReadDriverSections(SessionDatabase& db, const QString& number, const QString& section);
