#pragma once

// What a mouse action on an analysis window's grid means: the sort key of a title double-click
// and the car cell of a data-row double-click (the time card). The grids' column layouts are those
// of the split (F1), trap-speed (F2), lap-time (F3) and best-lap (F4) analyses; `titles` is the
// grid's title row.

#include <QString>
#include <QStringList>

#include <functional>

// The sort key of a title double-click on `column`; empty: the title sorts nothing.
// Split analysis: 1 "Rank", 2 "No", 3 "Class", 4 "Driver", 5 and 6 "LapTime"; from 8 on the title
// of the section group's time column (groups of 3 ending at columns 8, 11, ...).
QString SplitSortKey(int column, const QStringList& titles);
// Trap speeds: 1 "Rank", 2 "Nr", 3 "Class", 4 "Driver", 5 "LapTime"; from 6 on the title of the
// trap group's first column (groups of 3), or "Rank" past the track's trap count.
QString TrapSortKey(int column, const QStringList& titles, int trapCount);
// Best laps: with fewer than 2 standard sections the clicked title; otherwise 1 "Rank", 2 "No",
// 3 "Class", 4 "Driver", 5 and 6 "BestTime", from 7 on the clicked title when it names a track
// section, else the title of its group's first column (groups of 3 from column 7).
QString BestLapSortKey(int column, const QStringList& titles, int standardSections,
                       const std::function<bool(const QString& title)>& namesSection);

// The table's sort: the key in force (a field name, " DESC" for descending) and the one before.
struct ReportSortOrder
{
    QString First = QStringLiteral("Rank");
    QString Previous;
    bool operator==(const ReportSortOrder&) const = default;
};
// A double-click on the title of `key`: the same key toggles between ascending and descending,
// another key becomes the first one, ascending, and the one in force becomes the second.
ReportSortOrder NextSortOrder(const ReportSortOrder& now, const QString& key);

// The column whose cell in the clicked row holds the car of a split-analysis double-click: column 2,
// or in the sorted-by-sections layout the first column of the clicked section group.
int SplitTimeCardColumn(int column, bool bySections, int firstSectionColumn, int sectionColumnCount);
