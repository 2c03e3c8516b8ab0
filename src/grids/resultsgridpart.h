#pragma once

// The results grid on the main window: the core's grid and refresh, the table model and the
// view in the results panel, and the main window's steps and hooks that belong to the grid
// (the display loop's UpdateScoreboard, the default columns, the column widths, the option
// side effects, the results layout written before a timing window opens).
//
// The column layout lives in the settings values (AppSettings::ResultsColumns): the readers and
// the layout templates fill it, ApplyColumns() puts it on the grid, and every change the user
// makes to the grid's columns (width, order, title) is written back at once, so a save always
// finds the layout as it shows.

#include "grids/core/resultsgrid.h"
#include "grids/core/resultsrefresh.h"
#include "ui/wrappinglistlabel.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ColumnTitlePress;
class GridStyler;
class ResultsGridView;
class ResultsModel;
class TfrmMain;

class ResultsGridPart : public QObject
{
    Q_OBJECT

public:
    // Builds the grid into the main window's results panel and fills the window's steps.
    explicit ResultsGridPart(TfrmMain& main);
    ~ResultsGridPart() override;

    ResultsGrid& Grid() { return grid_; }
    ResultsModel& Model() { return *model_; }
    ResultsGridView& View() { return *view_; }
    ResultsRefresh& Refresh() { return refresh_; }
    WrappingListLabel& CarsInPitLabel() { return *carsInPit_; }
    // The track map's style of the IN PIT bar: its car font and, while no feed warning colours the
    // bar, the pit colour as its background.
    void RestyleCarsInPit(const QFont& font, const QColor& base);

    // One refresh: the grid, the texts under the track map and the timing windows.
    void UpdateScoreboard();
    // The default columns of the live session kind, and the status grid's "Laps To Go" or "Time
    // To Go" (SetDefaultResultsColumns with the application as sender).
    void SetDefaultResultsColumns();
    // The settings' column layout onto the grid, then (with `sampleWidths`) the sample widths
    // (without a sender).
    void ApplyColumns(bool sampleWidths = true);
    // The grid's columns, in the order shown, into the settings' layout (and NumberColumn).
    void StoreColumns();
    // SetResultsColumnWidths: with `resetAll` (the font commands) every column starts from the
    // default width.
    void SetColumnWidths(bool resetAll);
    // The grid colouring takes the rows and settings as they are now, and the grid repaints.
    void Restyle();
    // The titles the column editor offers, sorted when "Sort Column Titles" is checked.
    const QStringList& FieldList() const { return fieldList_; }
    void FillFieldList(bool sorted);
    // A column whose title was just chosen: as wide as its title and values (never narrower).
    void FitColumn(int column);
    // Until the user sizes a column by hand or the settings bring widths, every refresh widens the
    // columns that are narrower than their title or a value (FitColumns).
    bool FitsColumns() const;

private:
    void FitColumns();
    // From a new session (or a layout applied) on, the "Name" column follows the session's names: as wide as its widest
    // name and title, never wider than it was when the session started (what an earlier session's
    // names or the settings made it; while the columns fit their values, as wide as its names),
    // until the user sizes a column by hand.
    void StartFollowingSessionNames();
    void FollowSessionNames();
    void RebuildStyles();
    ResultsStatusLines ReadStatusLines() const;
    void ShowStatusLines(const ResultsStatusLines& before);
    QColor CarsInPitBase() const;
    // The cars-in-pit line on `fill`, its text in a colour that reads on it.
    void PaintCarsInPit(const QColor& fill);

    TfrmMain& main_;
    ResultsGrid grid_;
    ResultsRefresh refresh_;
    std::unique_ptr<GridStyler> styler_;
    ResultsModel* model_ = nullptr;
    ResultsGridView* view_ = nullptr;
    QPointer<WrappingListLabel> carsInPit_;
    QColor carsInPitBase_; // the bar's colour without a feed warning; invalid: the button colour
    QStringList fieldList_;
    bool applying_ = false;
    ColumnTitlePress* titlePress_ = nullptr;
    bool userSizedColumns_ = false;
    // The "Name" column's width when the session started; 0 while it follows no session's names.
    int nameWidthAtSessionStart_ = 0;
};

// Builds the results grid on the main window (the program wiring calls it once).
ResultsGridPart& InstallResultsGrid(TfrmMain& main);
// The results grid of the main window, or null before InstallResultsGrid.
ResultsGridPart* FindResultsGrid(const TfrmMain& main);
