#pragma once

// The position chart's data: each shown car's running position per lap from the session
// database's lap log (SessionLog), overall (Rank) or in its class (ClassRank), the car number a
// bound value; the numbers of the "Add Car" answer; the chart's clipboard text.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct SessionDatabase;

struct PositionPoint
{
    int64_t Lap = 0;
    double Position = 0;
    bool operator==(const PositionPoint&) const = default;
};

enum class PositionKind : uint8_t { Overall, Class };

// The car's logged laps with a position above 0, by lap. The SessionLog(Number, Laps) index is made
// at the first read on a connection. Nothing while the database is closed or has no lap log.
std::vector<PositionPoint> ReadCarPositions(SessionDatabase& db, const QString& number, PositionKind kind);

// The car numbers of an "Add Car" answer: items cut at blanks and commas, empty items skipped.
QStringList PositionChartCarNumbers(const QString& answer);

struct PositionSeries
{
    QString Title; // what the legend shows: the title given, else the line's name
    std::vector<PositionPoint> Points;
};

// The chart as TAB-separated text, lines ended by CR LF: "#" and each series' title in double quotes,
// then one line per lap from the smallest to the largest lap of any series, each series' position
// at that lap with `decimals` decimals, or a blank when it has none.
QString PositionChartClipboardText(const std::vector<PositionSeries>& series, int decimals);
