#pragma once

class DBGrid;
class QString;
class QTableView;

// Fitting column widths to their texts, measured with the grid's font.

// For every visible column: the widest text of its cells (from the title row when
// `includeTitles`, else from the first data row), starting from 0 with `recompute` or else from
// the present width less the margin (so the column never narrows); the column becomes that width
// plus the margin, or hidden (width 0) when it has no text at all. Hidden columns stay hidden.
void AutoSizeGridColumns(QTableView* grid, int margin, bool recompute, bool includeTitles);

// Room a cell's text takes beside it: the grid cells draw their text 5 pixels inside either edge.
inline constexpr int GridCellTextMargin = 10;

// The width that shows `title` whole in the grid's column titles (in the titles' font, plus the
// margin).
int GridTitleWidth(const QTableView& grid, const QString& title, int margin = GridCellTextMargin);

// The width that shows every text of the column whole: the widest of its title and its cells as
// the grid shows them (GridShownCell), each in the font it is drawn in (the cell's own font
// when the model gives one, else the header's or the grid's), plus the margin; 0 when the
// column holds no text.
int GridColumnContentWidth(const QTableView& grid, int column, int margin = GridCellTextMargin);
// Widens the column to GridColumnContentWidth when it is narrower; never narrows it and never
// shows a hidden column. True when it was widened.
bool WidenGridColumnToContent(QTableView& grid, int column, int margin = GridCellTextMargin);

// For every field: the widest of its display label (with `includeTitles`, or always when not
// recomputing, then at least the present width less margin and extra) and the texts of all its
// values; the column becomes that width plus the margin and the extra, or hidden (width 0) when it
// is below 1. The extra is 5 pixels, or the room the grid's cells leave around their text when
// that is more.
// A hidden column stays hidden when the dataset has records; with none it gets its label's width.
void AutoSizeDBGridColumns(DBGrid* grid, int margin, bool recompute, bool includeTitles);
