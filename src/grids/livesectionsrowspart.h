#pragma once

// The rows of the main window's live sections grid: the core row writer (LiveSectionsRows) over
// the grid's cells, hooked into the grid's refresh (the display tick and a click), and the cell
// painting of the data rows (the live sections marker rules, the freshness bar, the team car's
// flash, which alternates from refresh to refresh). It also answers the fastest-splits grid's
// double-click (setMinimumSectionTime).

#include "grids/core/livesectionsrows.h"

#include <QObject>

class LiveSectionsPart;
class TfrmMain;

class LiveSectionsRowsPart : public QObject
{
    Q_OBJECT

public:
    LiveSectionsRowsPart(TfrmMain& main, LiveSectionsPart& grid);

    LiveSectionsRows& Rows() { return rows_; }

    // The fastest-splits grid's double-click on (column, row) of that grid; its columns are the
    // live grid's.
    void SetMinimumSectionTime(int column, int row);

private:
    TfrmMain& main_;
    LiveSectionsPart& grid_;
    LiveSectionsRows rows_;
    bool flashPhase_ = false;
};

// Hooks the rows into the live sections grid (the program wiring calls it once, after
// InstallLiveSections).
LiveSectionsRowsPart& InstallLiveSectionsRows(TfrmMain& main);
// The rows part of the main window, or null before InstallLiveSectionsRows.
LiveSectionsRowsPart* FindLiveSectionsRows(const TfrmMain& main);
