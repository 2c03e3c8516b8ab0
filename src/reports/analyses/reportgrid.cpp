/*
 * Ties a text grid, its model and its table view into one object that an analysis window can show,
 * print, export and copy. Cells live in the grid, the model styles them through a callback, and
 * the view draws them. Layout changes made by the user in the header are carried back into the
 * grid once FollowGridLayout is on. Text for the clipboard is read while alias titles stand
 * briefly in the grid.
 */
#include "reports/analyses/reportgrid.h"

#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "shared/colours.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>

ReportGrid::ReportGrid(int columns, int fixedColumns, GridKind kind)
{
    QStringList titles;
    for (int i = 0; i < columns; ++i)
        titles.append(QString());
    grid_.SetTitles(titles);
    grid_.SetRowCount(2);
    view_ = new LiveSectionsView(nullptr, kind);
    view_->setObjectName(QStringLiteral("sgdResults"));
    model_ = new ResultsModel(grid_, view_);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    view_->setFont(font);
    model_->SetFont(font);
    // Until the report colours its cells: the fixed cells yellow, the others plain.
    model_->SetCellStyler([this, fixedColumns](const ResultsGrid& grid, int column, int row) {
        GridCellStyle style;
        style.Text = grid.Cell(column, row);
        // Row 0 is tested on its own, so the titles stay yellow even with fixedRows_ at 0. With
        // two fixed rows and five fixed columns, rows 0 and 1 and columns 0 to 4 are yellow.
        if (row == 0 || row < fixedRows_ || column < fixedColumns)
            style.Background = int32_t(RgbColour(255, 255, 0));
        return style;
    });
    view_->setModel(model_);
    view_->SetFrozenColumns(fixedColumns);
    view_->SetRowHeight(QFontMetrics(font).height() + 4);
}

// The QPointer turns null when a parent has already deleted the view, which keeps this from
// deleting it twice.
ReportGrid::~ReportGrid()
{
    // The view goes with the frame; without one it is still ours.
    if (view_ && !view_->parent())
        delete view_.data();
}

LiveSectionsView& ReportGrid::View()
{
    return *view_;
}

void ReportGrid::FollowGridLayout()
{
    // Their cells change their look with their texts.
    model_->SetStylesFollowTheClock(false);
    QObject::connect(model_, &ResultsModel::columnWidthsChanged, view_, [this] { ApplyColumnWidths(*view_, grid_); });
    ApplyColumnWidths(*view_, grid_);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(true);
    QObject::connect(header, &QHeaderView::sectionMoved, view_, [this, header](int, int from, int to) {
        // The view's order stays the grid's: the drag is undone in the header and done in the grid.
        {
            // Without the blocker, moving the section back would emit sectionMoved again and
            // re-enter this handler. For a drag from 6 to 8 the header goes back from 8 to 6, then
            // the model moves column 6 to 8.
            const QSignalBlocker blocker(header);
            header->moveSection(to, from);
        }
        model_->MoveColumn(from, to);
    });
    QObject::connect(header, &QHeaderView::sectionResized, view_, [this](int column, int, int width) {
        // A hidden column reports width 0, which is not stored, so the grid keeps its last real
        // width.
        if (width > 0)
            grid_.SetColumnWidth(column, width);
    });
}

void ReportGrid::SetFixedRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == fixedRows_)
        return;
    fixedRows_ = rows;
    // The rows below the title row stay in view while the others scroll.
    view_->SetFrozenRows(rows - 1);
    // The default styler reads fixedRows_, so the cells need new styles after it changes.
    model_->Restyle();
}

QWidget* ReportGrid::Widget()
{
    return view_;
}

void ReportGrid::Print(PrintCanvas& canvas, const QString& title, int top)
{
    PrintStringGrid(canvas, view_.data(), title, top, 0, false, 3, false);
}

bool ReportGrid::SaveCsv(const QString& fileName, QString* error)
{
    return ExportGridToCsv(view_.data(), fileName, error);
}

template <class GridTextOf> QString ReportGrid::WithClipboardTitles(GridTextOf&& gridText)
{
    if (!clipboardTitle)
        return gridText(*view_);
    // A copy of the real titles, taken before any alias is set, since the grid itself is changed
    // below.
    const QStringList titles = grid_.Titles();
    for (int column = 0; column < titles.size(); ++column) {
        const QString alias = clipboardTitle(titles.at(column));
        if (!alias.isEmpty() && alias != titles.at(column))
            model_->SetTitle(column, alias);
    }
    // The text must be taken here, between setting the aliases and putting the titles back.
    const QString text = gridText(*view_);
    for (int column = 0; column < titles.size(); ++column)
        if (grid_.Title(column) != titles.at(column))
            model_->SetTitle(column, titles.at(column));
    return text;
}

QString ReportGrid::ClipboardText()
{
    return WithClipboardTitles([](const QTableView& view) { return GridText(view); });
}

QString ReportGrid::RawClipboardText()
{
    return WithClipboardTitles([](const QTableView& view) { return GridRawText(view); });
}

QImage ReportGrid::Image()
{
    return view_->grab().toImage();
}

QFont ReportGrid::ContentFont() const
{
    return view_->font();
}

void ReportGrid::SetContentFont(const QFont& font)
{
    view_->setFont(font);
    model_->SetFont(font);
    // Rows exactly one text line high.
    view_->SetRowHeight(QFontMetrics(font).height() + 4);
}
