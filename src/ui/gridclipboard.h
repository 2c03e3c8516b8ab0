#pragma once

#include <QString>

class DBGrid;
class QImage;
class QMenu;
class QObject;
class QPixmap;
class QTableView;
class QWidget;

// The copy commands of the grids' popup menus.

// Blanks every cell below the title row (the row count stays) and repaints the grid.
void ClearStringGrid(QTableView* grid);

// The grid's text as the grid shows it (GridShownCell: without the marker characters that the
// grid draws as colours): rows from the title row down, each but the last ended by CR LF (what
// spreadsheet programs read on every platform); the cells of a row each followed by the
// delimiter (TAB when empty) except in the grid's last column; hidden columns left out.
QString GridText(const QTableView& grid, const QString& delimiter = {});
// The grid's cell values as the grid holds them (its display texts, the marker characters that
// it draws as colours included), laid out as GridText: what "Copy RAW To Clipboard" copies.
QString GridRawText(const QTableView& grid, const QString& delimiter = {});
// Puts GridText on the clipboard as plain text.
void GridToClipboard(const QTableView* grid, const QString& delimiter = {});

// A dataset grid's rows as TAB-separated lines joined by CR LF: a title line of display labels,
// then one line per record, every visible column's text followed by a TAB. Date-times are written
// "MM/dd/yyyy h:mm:ss.zzz"; floating-point values as race times (FormatSeconds, short form,
// `decimals`) in columns labelled with "Elapsed" or "TOD", and with `formatTimes` in every column
// whose label does not start with "T" or "P" nor holds "speed"; an empty cell under the label "P"
// gives the line number.
QString DBGridText(const DBGrid& grid, bool formatTimes, int decimals);
void CopyDBGridToClipboard(const DBGrid* grid, bool formatTimes, int decimals);

// Puts an image on the clipboard:
// - a window (a top-level widget): its client area, when it is visible;
// - a menu item of a popup menu: the control the popup was opened on (see SetPopupComponent):
//   a grid gives an image of the grid, a window as above; any other control is named in a
//   message box and nothing is copied;
// - anything else: nothing.
void CopyImageToClipboard(QObject* object);
void CopyImageToClipboard(const QImage& image);
void CopyImageToClipboard(const QPixmap& pixmap);

// Records the control that a popup menu is opened on; without it the menu's parent widget counts.
void SetPopupComponent(QMenu* popup, QWidget* component);
QWidget* PopupComponent(const QMenu* popup);
