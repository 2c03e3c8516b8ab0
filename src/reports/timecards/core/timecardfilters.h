#pragma once

// The time card's filters and its two-car comparison: the SQL texts of the filter commands, the
// answers the commands read, and the moments the comparison picks from each car's laps.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <QVariant>

class RaceModel;
struct TLapTimes;

// "SELECT * FROM " + table, the text of a custom query that shows the whole card.
QString TimeCardAllRowsSql(const QString& table);
// Each car's `laps` fastest rows by "LapTime" (rows without a lap time last).
QString TimeCardTopLapsSql(const QString& table, int laps);
// The rows of laps under the green flag, and the others.
QString TimeCardGreenLapsSql(const QString& table);
QString TimeCardNonGreenLapsSql(const QString& table);

// The answer to "Enter Number of Fast Laps to Include": a whole number of at least 1.
std::optional<int> ReadTopLapCount(const QString& answer);
// "Invalid Number of Laps " + answer + ". Please try again."
QString InvalidTopLapCountMessage(const QString& answer);

// The answer to "Car 1[,Car 2[,ElapsedTime]]:": car 1 is its first comma-separated entry; car 2
// and the time are taken from the rest when it has them.
struct CompareCarsAnswer
{
    QString Car1;
    QString Rest; // what follows the first comma; empty: ask for car 2
    std::optional<QString> Car2;
    std::optional<QString> ElapsedText;
};
CompareCarsAnswer SplitCompareCarsAnswer(const QString& answer);
// The second car and the time of the rest of the answer (or of the separate "Car 2:" answer).
void SplitCompareRest(CompareCarsAnswer& answer, const QString& rest);

// The moment of a car for the comparison at `time` (time units): the end of the car's first lap
// that ends at or after it; the end of its last lap when that is the last lap, when there is none,
// or when the time is at or before the first entry of the list. `laps` is the car's lap list:
// entry 0 the state before the first lap, then its laps (entries that are no lap, such as the lap
// in progress, are passed over).
int64_t CompareMoment(const QList<TLapTimes>& laps, int64_t time);
// The number of laps in a car's lap list (the entries that CompareMoment counts as laps).
int CompletedLapCount(const QList<TLapTimes>& laps);

// Orders the rows of a query (values in the order of `columns`) by `first`, then `second`: each a
// field name, optionally followed by " DESC"; a name the rows lack is left out. Values compare as
// SQLite orders them: null first, then numbers by value, then texts without regard to case. Rows
// that compare equal keep their order.
void SortQueryRows(const QStringList& columns, std::vector<QVariantList>& rows, const QString& first,
                   const QString& second);
