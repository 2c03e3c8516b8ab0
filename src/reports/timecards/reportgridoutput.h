#pragma once

// The output of a report whose content is one data-aware grid (the time cards, the stint
// reports): print, CSV, clipboard text, image and font, each of the grid and its model.

#include "app/analysiswindowframe.h"
#include "grids/core/gridcellstyle.h"

#include <functional>
#include <optional>

class DBGrid;
class QAbstractItemModel;
class QMainWindow;
class QMenu;
class QMouseEvent;
class QObject;
class RaceModel;
class TimeCardModel;
class ReportTable;
class TimeCardModel;
struct ReportSortOrder;

class ReportGridOutput : public AnalysisOutput
{
public:
    // `showMinutes` (the main window's "m:ss.nnn") and `digits` (the session's time digits) are
    // read at each output; `hasRows` unset: always.
    ReportGridOutput(DBGrid* grid, QAbstractItemModel* model, std::function<bool()> showMinutes,
                     std::function<int()> digits, std::function<bool()> hasRows = {});

    QWidget* Widget() override;
    void Print(PrintCanvas& canvas, const QString& title, int top) override;
    // Nothing is written (and nothing fails) while `hasRows` says there is no table.
    bool SaveCsv(const QString& fileName, QString* error) override;
    QString ClipboardText() override;
    QImage Image() override;
    QFont ContentFont() const override;
    void SetContentFont(const QFont& font) override;

private:
    DBGrid* grid_;
    QAbstractItemModel* model_;
    std::function<bool()> showMinutes_;
    std::function<int()> digits_;
    std::function<bool()> hasRows_;
};

// Runs a report window's command; a failure says why in a message and leaves the window as it is.
void RunReportCommand(const std::function<void()>& command);

// Sets up the grid of a report window: named "dbgResults" over `model`, cells painted by the
// report delegate of `kind`, whole rows selected, no editing, rows of one text line; `filter`
// watches the cells and the title row; a right click on the title row opens `popup`, a click on a
// title with the button `titleButton` reports calls `titleClicked` (RunReportCommand).
void SetUpReportGrid(DBGrid& grid, QAbstractItemModel* model, GridKind kind, QObject* filter, QMenu* popup,
                     std::function<Qt::MouseButton()> titleButton, std::function<void(int column)> titleClicked);

// A click on the title of `field`: `sort` moves on (NextSortOrder) and orders `table`, by the clicked
// field alone when the former one is no longer a field of the table.
void SortReportTable(ReportTable& table, ReportSortOrder& sort, const QString& field);

// A click on the title of a grid's `column` over its window's own table: the table sorted by it and
// read again into `model`. Nothing without a table or for a column that shows no field of the model.
void SortReportGrid(DBGrid& grid, TimeCardModel& model, ReportTable* table, ReportSortOrder& sort, int column);

// A report window's end: `drop` drops its table (a connection gone with the program fails quietly),
// then the grid goes, while the model it shows still exists.
void CloseReportGrid(QMainWindow& window, const std::function<void()>& drop);

// "Use Alternate Section Names": titles each column named like a track section with the section's
// alias (sections without one keep their title).
void RetitleSectionColumns(TimeCardModel& model, const RaceModel& race);
// The same when the main window's "Use Alternate Section Names" is checked (asked through
// `mainItemChecked`); nothing without a race or a way to ask.
void RetitleSectionColumns(TimeCardModel& model, const RaceModel* race,
                           const std::function<bool(const QString& itemName)>& mainItemChecked);

// Hide Column: hides the grid's `column` when it shows a field (-1 and columns beyond: nothing).
void HideGridColumn(DBGrid& grid, int column);

// A mouse press that the report filter saw on the grid: the column under it (-1 beside the columns,
// or below the last row), and whether it fell on the title row.
struct ReportGridPress
{
    int column = -1;
    bool onTitle = false;
};
// Nothing for a press on another widget than the grid's cells or title row.
std::optional<ReportGridPress> ReportGridPressAt(DBGrid& grid, QObject* watched, const QMouseEvent& press);

// "Hide Column" (item `mnuHideColumn` of `window`) can act only after a right click on a column.
void EnableHideColumn(AnalysisWindowFrame& window, int column, bool rightButton);
