#pragma once

// The computing half of a timing window ("F7 - Scoreboard") beside its table
// (scoreboardtable.h): which columns it shows, which cars its class items let through, the
// series logo, and the fill of its one or two grids from the table.
//
// Column sets. Under "Auto Display Mode" the set follows the session kind: the session's field
// file (fieldfile.h) when it names at least three columns, else the default set of the kind. In
// qualifying of the series "INDY" on a road course the window shows two grids side by side (the
// two-grid layout). Without "Auto Display Mode" the set is the window's own, read from its settings
// section ("TimingWindow_" + n, or "SessionResults" when that is missing).

#include "reports/live/core/scoreboardtable.h"

#include <QString>
#include <QStringList>

class ClassFilter;
class IniFile;
class ResultsGrid;
struct TSessionInfo;

// Qualifying of the series "INDY" on a road course: two grids.
bool TimingTwoGridLayout(const TSessionInfo& session, bool oval);
// The default column set of the session kind.
QStringList TimingDefaultColumns(const TSessionInfo& session, bool oval);
// The automatic set: the field file's titles before the first blank one, or the default set of the
// session kind when those are fewer than three.
QStringList TimingAutomaticColumns(const QStringList& fieldFileTitles, const TSessionInfo& session, bool oval);
// The most columns a timing window takes from a "ColCount": room for every code of the results
// grid's column catalogue and of the scoreboard table once.
int TimingColumnLimit();
// A "ColCount" read from `section` of `file`, bounded: below 0 gives 0, above `limit` gives
// `limit`, and the columns beyond it are refused with a logged line.
int TimingBoundedColumnCount(int count, int limit, const QString& section, const QString& file);
// The manual set from `section` of `ini` ("SessionResults" when the ini lacks it): "ColCount"
// titles (default 19, or 3 × sections + 6 on a track of two or more sections; at most the larger
// of that default and TimingColumnLimit()), each "ColumnTitle_" + i defaulting to `current` at i,
// else to the default title of that place; empty titles are left out, "TOD" becomes "ElapsedTime"
// and "LastTime" "LapTime". `deltaPercent`: the main window's "Delta %" (the sixth default title).
QStringList TimingManualColumns(const IniFile& ini, const QString& section, int sections, bool deltaPercent,
                                const QStringList& current);
// The series logo "images/<series>.bmp" of the data folder; empty when the series is empty or
// holds a path separator or "..", so no logo comes from outside "images".
QString TimingSeriesLogo(const QString& dataFolder, const QString& series);

// A click on the Classes sub-menu: `itemName` the class item clicked (its state already toggled by
// the click), or empty for "All". "All" checks every class. With "Exclude Other Classes" checked,
// every other checked class is unchecked; a filter left with no class checked checks them all.
void TimingClassClicked(ClassFilter& classes, const QString& itemName, bool excludeOtherClasses);

// What one fill of the grids reads beside the table.
struct TimingFillOptions
{
    int TopRow = 0;                   // the first position shown; 0: all
    bool ExcludeOtherClasses = false; // with TeamClass: the team car's class alone
    QString TeamClass;
    bool AutoDisplayMode = true;
    bool PlaceByPosition = false; // the two-grid layout under "Auto Display Mode": a record at row "P"
    int ViewOrderLength = 0;      // ViewOrder's length (its entry 0 counted)
    // The data rows the first grid shows whole at its present height; below 0: not known (the row
    // counts are then not cut).
    int VisibleRows = -1;
    ScoreboardTextOptions Text;
};

// Writes the table's rows under the filter (P >= TopRow, CLASS = the team class) in the table's
// order into `first`, or split over `first` and `second` (rows 1 .. R - 1 and R .. 2 (R - 1), R the
// row count) when `second` is given. Rows no record reaches keep their text; with no record row 1
// of the grids is cleared.
// Row counts: one grid has a row per entry of the view order; two grids share them, R each, cut to
// the visible rows + 1 when the first grid cannot show its R - 1 data rows; with a top row the
// first grid ends with the visible rows + 1, so the field from the top row on fills the window.
void FillTimingGrids(ScoreboardTable& table, ResultsGrid& first, ResultsGrid* second, const TimingFillOptions& options);

// A timing window's title row for the column commands: the titles, each column's width and the
// column titled "Nr".
struct TimingColumns
{
    QStringList Titles;
    QList<int> Widths; // as many as the titles
    int NumberColumn = -1;
};

// The sort of the title double-clicks: the fields the rows are ordered by (a field name,
// " DESC" after it for the falling order) and the sort before them (the second key).
struct TimingSort
{
    QString Fields;
    QString Previous;
};
// A double-click on the title `title` ("POS" counts as "P"): another column becomes the first key
// and the sort so far the second; the same column again turns its order around.
void TimingTitleClicked(TimingSort& sort, const QString& title);

// "Insert Column": an empty column at `mouseCol`, the columns from there moved one right (their
// widths with them; a "Nr" moved takes NumberColumn along), or a new last column when `mouseCol`
// is below 0 or beyond the row. The new column's index.
int TimingInsertColumn(TimingColumns& columns, int mouseCol, int width);
// "Delete Column": the columns after `mouseCol` move one left (a "Nr" moved takes NumberColumn
// along) and the last goes. False when `mouseCol` names no column.
bool TimingDeleteColumn(TimingColumns& columns, int mouseCol);
// The end of an edit of `mouseCol`: a text that is empty or none of `codes` (compared without
// regard to case) deletes the column; another becomes its title in the list's spelling. False
// when the column was deleted (or `mouseCol` names none).
bool TimingChangeField(TimingColumns& columns, int mouseCol, const QString& typed, const QStringList& codes);
