/*
 * Passes a grid and its model to the print, CSV, clipboard and image helpers, and supplies the
 * functions that report windows share for setting up, sorting, retitling and closing such a grid.
 * SetUpReportGrid installs the window as event filter; the filter uses ReportGridPressAt to find
 * the pressed column, and a later click on a title runs through RunReportCommand to the window's
 * handler, which can call SortReportGrid. The sort state belongs to the caller and is carried from
 * click to click. Grid and model are held as plain pointers, so both must exist whenever the
 * output is used.
 */
#include "reports/timecards/reportgridoutput.h"

#include "grids/gridcelldelegate.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/timecards/timecardmodel.h"
#include "sessiondb/reporttable.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QMainWindow>
#include <QMenu>

#include <utility>

// `showMinutes` and `digits` are called without a test, so both must be set; only `hasRows` may
// stay empty.
ReportGridOutput::ReportGridOutput(DBGrid* grid, QAbstractItemModel* model, std::function<bool()> showMinutes,
                                   std::function<int()> digits, std::function<bool()> hasRows)
    : grid_(grid), model_(model), showMinutes_(std::move(showMinutes)), digits_(std::move(digits)),
      hasRows_(std::move(hasRows))
{
}

QWidget* ReportGridOutput::Widget()
{
    return grid_;
}

void ReportGridOutput::Print(PrintCanvas& canvas, const QString& title, int top)
{
    PrintDBGrid(canvas, grid_, title, top, 0, showMinutes_(), digits_(), false);
}

bool ReportGridOutput::SaveCsv(const QString& fileName, QString* error)
{
    if (hasRows_ && !hasRows_())
        return true;
    return ExportDataSetToCsv(model_, fileName, error);
}

QString ReportGridOutput::ClipboardText()
{
    return DBGridText(*grid_, showMinutes_(), digits_());
}

QImage ReportGridOutput::Image()
{
    // grab() paints the widget as it stands, so rows scrolled out of view are not in the image.
    return grid_->grab().toImage();
}

QFont ReportGridOutput::ContentFont() const
{
    return grid_->font();
}

void ReportGridOutput::SetContentFont(const QFont& font)
{
    grid_->setFont(font);
    grid_->horizontalHeader()->setFont(font);
}

void RunReportCommand(const std::function<void()>& command)
{
    try {
        if (command)
            command();
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception end here; others pass on to the caller.
        ShowMessageBox(QString::fromUtf8(e.what()), MessageIcon::Error);
    }
}

void SetUpReportGrid(DBGrid& grid, QAbstractItemModel* model, GridKind kind, QObject* filter, QMenu* popup,
                     std::function<Qt::MouseButton()> titleButton, std::function<void(int column)> titleClicked)
{
    grid.setObjectName(QStringLiteral("dbgResults"));
    grid.setModel(model);
    // A view does not own its delegate, so the grid is made its parent and deletes it.
    grid.setItemDelegate(new GridCellDelegate(kind, &grid));
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A font 16 pixels high gives rows of 20.
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 4);
    // Mouse events of a scroll area arrive at its viewport, so the filter must sit there, for the
    // cells and for the titles.
    grid.viewport()->installEventFilter(filter);
    QHeaderView* titles = grid.horizontalHeader();
    titles->viewport()->installEventFilter(filter);
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(titles, &QWidget::customContextMenuRequested, filter,
                     [titles, popup](const QPoint& at) { popup->popup(titles->mapToGlobal(at)); });
    QObject::connect(titles, &QHeaderView::sectionClicked, filter,
                     [titleButton = std::move(titleButton), titleClicked = std::move(titleClicked)](int column) {
                         // sectionClicked does not tell the button. The filter has to note it at
                         // the press, which comes before the click.
                         if (titleButton() == Qt::LeftButton)
                             RunReportCommand([&] { titleClicked(column); });
                     });
}

void SortReportTable(ReportTable& table, ReportSortOrder& sort, const QString& field)
{
    // `sort` has moved on before the table is ordered, and stays so even if the sorting throws.
    sort = NextSortOrder(sort, field);
    try {
        table.sortBy(sort.First, sort.Previous);
    } catch (const SqlError&) {
        // The previous field may be gone (another table made since): the clicked field alone.
        table.sortBy(sort.First);
    }
}

void SortReportGrid(DBGrid& grid, TimeCardModel& model, ReportTable* table, ReportSortOrder& sort, int column)
{
    const QString field = grid.FieldName(column);
    // Tested before `sort` is touched, so a click that cannot sort leaves the order as it was.
    if (!table || field.isEmpty() || !model.Fields().contains(field))
        return;
    SortReportTable(*table, sort, field);
    model.Load(table);
    grid.viewport()->update();
}

void CloseReportGrid(QMainWindow& window, const std::function<void()>& drop)
{
    try {
        drop();
    } catch (...) {
        // The connection may be gone with the program.
    }
    // takeCentralWidget hands the grid to the caller, so it is deleted here and not among the
    // window's other children, where the model could go first.
    delete window.takeCentralWidget();
}

void RetitleSectionColumns(TimeCardModel& model, const RaceModel& race)
{
    for (int column = 0; column < model.columnCount(); ++column)
        if (const int s = FindSection(race, model.Fields().at(column)); s >= 0) {
            const QString& alias = race.TrackModel.Sections.at(s).Alias;
            if (!alias.isEmpty())
                model.setHeaderData(column, Qt::Horizontal, alias);
        }
}

void RetitleSectionColumns(TimeCardModel& model, const RaceModel* race,
                           const std::function<bool(const QString& itemName)>& mainItemChecked)
{
    if (race && mainItemChecked && mainItemChecked(QStringLiteral("mnuUseAlternateSectionNames")))
        RetitleSectionColumns(model, *race);
}

void HideGridColumn(DBGrid& grid, int column)
{
    if (column >= 0 && column < grid.FieldCount())
        grid.setColumnHidden(column, true);
}

std::optional<ReportGridPress> ReportGridPressAt(DBGrid& grid, QObject* watched, const QMouseEvent& press)
{
    const QPoint at = press.position().toPoint();
    // Below the last row rowAt gives -1, and the press then counts as beside the columns although
    // columnAt might still find one.
    if (watched == grid.viewport())
        return ReportGridPress{grid.rowAt(at.y()) >= 0 ? grid.columnAt(at.x()) : -1, false};
    if (watched == grid.horizontalHeader()->viewport())
        return ReportGridPress{grid.horizontalHeader()->logicalIndexAt(at), true};
    return std::nullopt;
}

void EnableHideColumn(AnalysisWindowFrame& window, int column, bool rightButton)
{
    // A left press, or one beside the columns, disables the item again.
    if (QAction* hide = window.Item(QStringLiteral("mnuHideColumn")))
        hide->setEnabled(column >= 0 && rightButton);
}
