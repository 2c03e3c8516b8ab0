/*
 * Fills tables that must already exist with rows worked out by formula from the shape, so the same
 * shape gives the same data. Five statements are prepared once and bound again in nested loops
 * over cars, laps, sections and lines. The defaults make 42,000 SessionLog, 840,000 SectionLog and
 * 1,008,000 LineCrossingLog rows.
 */
#pragma once

// The rows of the benchmarks' day-long race written into a session database: a session row, and
// per car its entry and result rows, and per lap its SessionLog row, one SectionLog row a section
// and one LineCrossingLog row a timing line. One transaction.

#include "sessiondb/sqlite.h"

#include <QString>

#include <cstdint>

struct DayRaceShape
{
    int cars = 60;
    int laps = 700;
    int sections = 20;
    int lines = 24;
    int lapTime = 96000;
};

inline void WriteDayRaceRows(SqlDatabase& s, const DayRaceShape& shape)
{
    // Declared before the statements, so it is destroyed after them.
    SqlBatch batch(s);
    s.exec("INSERT INTO SessionInfo (SessionCode, EventName, RunType, StartDateTime) "
           "VALUES ('R', '24 hours', 'R', 46000.5)");
    SqlStatement car = s.prepare("INSERT INTO Competitors (SessionCode, Number, FirstName, LastName, "
                                 "StartPosition, Class, ClassNr) VALUES ('R', ?, 'First', ?, ?, ?, -1)");
    SqlStatement result = s.prepare("INSERT INTO Session (SessionCode, Number, Rank, Laps, ElapsedTime, "
                                    "LapTime, FastTime, FastLap) VALUES ('R', ?, ?, ?, ?, ?, ?, 5)");
    SqlStatement lap = s.prepare("INSERT INTO SessionLog (SessionCode, Number, Laps, Rank, LapTime, "
                                 "ElapsedTime, TOD, LapStatus, TrackStatus) VALUES ('R', ?, ?, ?, ?, ?, ?, 'T', 'G')");
    SqlStatement section = s.prepare("INSERT INTO SectionLog (SessionCode, Number, Lap, Section, SectionTime, "
                                     "ElapsedTime, TOD, TrackStatus) VALUES ('R', ?, ?, ?, ?, ?, ?, 'G')");
    SqlStatement crossing = s.prepare("INSERT INTO LineCrossingLog (SessionCode, Number, Lap, TimeLine, "
                                      "ElapsedTime, TOD, TrackStatus, CrossingStatus) "
                                      "VALUES ('R', ?, ?, ?, ?, ?, 'G', 'T')");
    for (int c = 0; c < shape.cars; ++c) {
        const QString number = QString::number(c + 1);
        // Each car laps 50 ms slower than the one before, 96000 for car 1 and 98950 for car 60, so
        // number order is also the order of Rank.
        const int lapTime = shape.lapTime + c * 50;
        car.bindText(1, number);
        car.bindText(2, QStringLiteral("Driver ") + number);
        car.bindInt64(3, c + 1);
        car.bindText(4, c % 2 ? QStringLiteral("GT") : QStringLiteral("LMP"));
        car.execute();
        result.bindText(1, number);
        result.bindInt64(2, c + 1);
        result.bindInt64(3, shape.laps);
        result.bindInt64(4, int64_t(lapTime) * shape.laps);
        result.bindInt64(5, lapTime);
        result.bindInt64(6, lapTime - 10);
        result.execute();
        for (int l = 1; l <= shape.laps; ++l) {
            const int64_t end = int64_t(lapTime) * l;
            lap.bindText(1, number);
            lap.bindInt64(2, l);
            lap.bindInt64(3, c + 1);
            // Adds 0 to 399 to the base, 319 on lap 1. ElapsedTime leaves this spread out, so it
            // is not the sum of the lap times.
            lap.bindInt64(4, lapTime + (l * 7919) % 400);
            lap.bindInt64(5, end);
            // Twelve hours in milliseconds, the half day in StartDateTime 46000.5.
            lap.bindInt64(6, end + 43200000);
            lap.execute();
            for (int k = 0; k < shape.sections; ++k) {
                // Multiplying before dividing puts the last section exactly on the lap's end: on
                // car 1's first lap, section 1 ends at 4800 and section 20 at 96000.
                const int64_t at = end - lapTime + int64_t(lapTime) * (k + 1) / shape.sections;
                section.bindText(1, number);
                section.bindInt64(2, l);
                section.bindText(3, QStringLiteral("S%1").arg(k + 1));
                section.bindInt64(4, lapTime / shape.sections + (l * k) % 97);
                section.bindInt64(5, at);
                section.bindInt64(6, at + 43200000);
                section.execute();
            }
            for (int t = 0; t < shape.lines; ++t) {
                // Uses t rather than t + 1, so SF falls on the lap's start and the last line
                // before its end: 0 and 92000 on car 1's first lap. The lap's end is the next
                // lap's SF row.
                const int64_t at = end - lapTime + int64_t(lapTime) * t / shape.lines;
                crossing.bindText(1, number);
                crossing.bindInt64(2, l);
                crossing.bindText(3, t == 0 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(t));
                crossing.bindInt64(4, at);
                crossing.bindInt64(5, at + 43200000);
                crossing.execute();
            }
        }
    }
}
