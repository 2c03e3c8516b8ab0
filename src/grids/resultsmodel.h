#pragma once

// The results grid's table model: a thin view over the core's ResultsGrid (grids/core), whose
// row 0 is the horizontal header and whose rows 1.. are the model's rows 0... The display text
// is the stored text with its marker characters (the commands read car numbers and titles from
// it); what a cell looks like comes from the cell styler (the grid colouring), asked lazily per
// shown cell and remembered until the next refresh: the whole style under CellStyleRole for the
// grid delegate (gridcelldelegate.h), the text as drawn (without its markers) under ShownTextRole
// and its colours, font and alignment under the usual roles for the clipboard, CSV and print
// helpers of src/ui (gridcells.h), so their output holds what the grid shows. A picture cell ("Make", "Engine")
// gives its picture as decoration.
//
// The refresh writes into the grid, then Publish() tells the views: rows inserted or removed to
// match the grid's row count, one dataChanged over the rows whose texts changed (over the changed
// cells alone for a grid that tracks its cells, ResultsGrid::SetTrackCells), and one over the
// whole grid for the style roles (the colours follow the clock). Titles change only through
// SetTitles/SetTitle, which reset the model or announce the header.
//
// It also shows the live windows' grids (the timing windows, the running order, the pit-lane
// monitor): their columns carry widths (0: hidden) and move with their data (MoveColumn), and
// their rebuild entry alone resets the model (SetTitles); a fill between rebuilds only publishes.

#include "grids/core/gridcellstyle.h"
#include "grids/gridcelldelegate.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QImage>
#include <QStringList>

#include <functional>
#include <vector>

class QTableView;
class ResultsGrid;

class ResultsModel : public QAbstractTableModel, public CellStyleSource
{
    Q_OBJECT

public:
    // The grid outlives the model.
    explicit ResultsModel(ResultsGrid& grid, QObject* parent = nullptr);

    using CellStyler = std::function<GridCellStyle(const ResultsGrid& grid, int column, int row)>;
    // Installs the grid colouring (null: plain texts without colours). Grid rows: 0 the titles.
    void SetCellStyler(CellStyler styler);

    ResultsGrid& Grid() { return grid_; }
    // The grid's font: a cell drawn bold or larger starts from it.
    void SetFont(const QFont& font);
    // Replaces the title row (the column layout).
    void SetTitles(const QStringList& titles);
    // Renames one column.
    void SetTitle(int column, const QString& title);
    // Moves a column with its title, cells and width (its title was dragged); false when either
    // place is outside the grid.
    bool MoveColumn(int from, int to);
    // Sets a column's width in the grid (0 hides it) and tells the views.
    void SetColumnWidth(int column, int width);
    // Brings the views up to date with the grid after a refresh wrote it.
    void Publish();
    // Whether a cell's look may change while its text stays (the results grid's colours follow
    // the clock): Publish then announces the style roles of the whole grid too. Off, only the
    // changed rows are announced; a window whose look changes otherwise calls Restyle().
    void SetStylesFollowTheClock(bool follow) { stylesFollowClock_ = follow; }
    // The title row shows the styler's text of each title (a shown name) instead of the stored
    // title, which the commands keep reading from the grid.
    void SetTitlesAsStyled(bool styled) { titlesAsStyled_ = styled; }
    // A picture a title cell shows beside its text (a sort arrow); a null variant for none.
    void SetTitleDecoration(std::function<QVariant(int column)> decoration)
    {
        titleDecoration_ = std::move(decoration);
    }
    // Forgets every remembered style (a colour or option change) and repaints; the title row is
    // announced only when a title's look changed.
    void Restyle();
    // The picture a cell shows instead of its text ("Make", "Engine"); null for a text cell.
    // Grid rows: 0 the titles.
    QImage PictureOf(int column, int gridRow) const;
    // The width of the widest picture in the column; 0 without pictures.
    int PictureWidth(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's title (display or edit role) renamed as SetTitle does: how a stored grid layout
    // gives its titles back.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    const GridCellStyle* CellStyleAt(int row, int column) const override;
    bool MayShowPictures() const override;
    const GridCellStyle* TitleStyleAt(int column) const override;

signals:
    // A column's width or place changed: the views take the grid's widths again.
    void columnWidthsChanged();

private:
    const GridCellStyle& Style(int column, int gridRow) const;
    QVariant StyleRole(const GridCellStyle& style, int role) const;
    void ResetStyles();

    ResultsGrid& grid_;
    CellStyler styler_;
    QFont font_;
    bool stylesFollowClock_ = true;
    bool titlesAsStyled_ = false;
    std::function<QVariant(int column)> titleDecoration_;
    int rows_ = 0;    // published data rows
    int columns_ = 0; // published columns
    // The remembered styles by grid row, then column; a style counts only when made in the current
    // generation, so forgetting them all is one increment, however large the grid.
    mutable std::vector<GridCellStyle> styles_;
    mutable std::vector<uint32_t> styled_; // the generation each style was made in (0: never)
    uint32_t generation_ = 1;
};

// Gives the view's columns the grid's widths; a column of width 0 is hidden.
void ApplyColumnWidths(QTableView& view, const ResultsGrid& grid);
