#pragma once

#include <QString>

// The grids mark values with letters before or behind them ("1:23.456Y" for a lap under yellow,
// "12T" for a towed lap). Copies for other programs drop them.

// True when a cell under this column title carries markers: a non-empty text that starts or ends
// with a digit, in a column other than the name, driver, gap, difference, status and class columns
// (titles compared in upper case).
bool HasCellMarkers(const QString& title, const QString& text);

// The text without the first occurrence of each of the markers T, W, A, X, Y, R, *, P, K and C,
// removed in that order, matching case.
QString StripCellMarkers(const QString& text);
