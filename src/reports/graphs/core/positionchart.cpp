/*
 * Reads a car's positions from the session log, cuts a typed answer into car numbers and turns
 * position series into tab-separated text. ReadCarPositions returns its points in lap order, and
 * PositionChartClipboardText depends on that order for its binary search, so series from elsewhere
 * must be sorted too.
 */
#include "reports/graphs/core/positionchart.h"

#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<PositionPoint> ReadCarPositions(SessionDatabase& db, const QString& number, PositionKind kind)
{
    const SqlTable* log = db.SessionLogTable.get();
    if (!log || !db.Session.isOpen())
        return {};
    EnsureSessionLogCarIndex(db);
    // A column name cannot be a bound parameter, so it is one of these two fixed names; the car
    // number is bound.
    const QByteArray rank = kind == PositionKind::Class ? "ClassRank" : "Rank";
    SqlStatement& q = db.Session.cached("SELECT " + rank + ", Laps FROM " + QuoteSqlName(log->tableName()).toUtf8() +
                                        " WHERE Number = ? AND " + rank + " > 0 ORDER BY Laps");
    // The cached statement is used again by later calls; the guard resets it on every way out, an
    // exception from step included.
    struct Reset
    {
        SqlStatement& statement;
        ~Reset() { statement.reset(); }
    } reset{q};
    q.bindText(1, number.trimmed());
    std::vector<PositionPoint> points;
    while (q.step())
        points.push_back({q.int64(1), double(q.int64(0))});
    return points;
}

QStringList PositionChartCarNumbers(const QString& answer)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return answer.split(separators, Qt::SkipEmptyParts);
}

QString PositionChartClipboardText(const std::vector<PositionSeries>& series, int decimals)
{
    QString text = QStringLiteral("#\t");
    // Without points `first` stays above `last`, so only the title line is written.
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t last = std::numeric_limits<int64_t>::min();
    for (const PositionSeries& one : series) {
        text += QLatin1Char('"') + one.Title + QStringLiteral("\"\t");
        for (const PositionPoint& point : one.Points) {
            first = std::min(first, point.Lap);
            last = std::max(last, point.Lap);
        }
    }
    text += QStringLiteral("\r\n");
    for (int64_t lap = first; lap <= last; ++lap) {
        text += QString::number(lap) + QLatin1Char('\t');
        for (const PositionSeries& one : series) {
            // The points are in lap order: the one of this lap, when the series has it.
            const auto at = std::lower_bound(one.Points.begin(), one.Points.end(), lap,
                                             [](const PositionPoint& point, int64_t l) { return point.Lap < l; });
            // With points at laps 4 and 6, the search for lap 5 stops at 6, so the lap has to be
            // compared before the position is used.
            if (at != one.Points.end() && at->Lap == lap)
                text += QString::number(at->Position, 'f', std::clamp(decimals, 0, 6)) + QLatin1Char('\t');
            else
                text += QStringLiteral(" \t");
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}
