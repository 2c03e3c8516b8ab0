#pragma once

// Paints the cells of the results, live sections and fastest splits grids from the cell styles
// their models give under CellStyleRole (grids/core/gridcellstyle.h): the whole cell in its
// background, the drawn text in its colour, font change and placement, clipped to the cell, and
// the grid border on its right edge where the style asks for one. A cell without a style is
// painted as the view paints any cell.
//
// A grid repaints the same texts over and over (a refresh changes a few cells, a scroll or an
// expose none), so each text is laid out once per font and kept with its width; the painter is
// clipped only for a cell whose text or picture does not fit in it. A grid view can also have all
// its cells painted in one pass (PaintCells): the same pixels as the view's own per-cell painting,
// without its per-cell style options and row panels, and with the painter's font and pen set only
// where they change. The title row (the view's header) is painted the same way, each title as a
// cell of its style (PaintTitles), where the model styles its titles.

#include "grids/core/gridcellstyle.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPen>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class QHeaderView;
class QTableView;

// A grid model that hands its cells' styles to the one-pass painting directly, without a QVariant
// copy per cell. Its styled cells are enabled items (the pass asks no flags of them).
class CellStyleSource
{
public:
    // The style of the model's cell; null: none (the cell is painted as the view paints any cell).
    virtual const GridCellStyle* CellStyleAt(int row, int column) const = 0;
    // Whether a cell may show a picture (given under Qt::DecorationRole).
    virtual bool MayShowPictures() const = 0;
    // The style of a column's title as the title row draws it; null: none (the header draws it
    // as any header does, for instance beside a picture).
    virtual const GridCellStyle* TitleStyleAt(int column) const = 0;

protected:
    ~CellStyleSource() = default;
};

class GridCellDelegate : public QStyledItemDelegate
{
public:
    // `firstRow` is the grid row of the model's row 0 (1 when the view's header shows the title
    // row), so failure captions name the grid's own rows.
    explicit GridCellDelegate(GridKind grid, QObject* parent = nullptr, int firstRow = 1);
    ~GridCellDelegate() override;

    // Receives the caption of a cell whose rule failed ("DrawCell error: ..."); the other cells
    // are painted as usual.
    void setFailureCaption(std::function<void(const QString& caption)> sink) { failureCaption_ = std::move(sink); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Paints the cells of `view` (whose item delegate this is) that meet `region` of its viewport, in
    // one pass; `base` is the view's item option (QAbstractItemView::initViewItemOption). False,
    // with nothing painted, for a view this pass does not draw as the view would: another delegate,
    // grid lines, selections, alternating rows, spans, right to left. Every cell it paints is
    // painted whole (a failed cell in the viewport's background), so the viewport need not fill
    // its background first.
    bool PaintCells(QTableView& view, const QStyleOptionViewItem& base, const QRegion& region) const;
    // Paints the titles of a horizontal `header` (of a CellStyleSource model) that meet `region` of
    // its viewport in one pass, each as a cell of its title style, and the header's empty area
    // beyond its last title as the header does. False, with nothing painted, when a title to paint
    // has no style (or a failed one), or the header is not a left-to-right horizontal one.
    bool PaintTitles(QHeaderView& header, const QRegion& region) const;

private:
    // The grid's font changed by a style (larger, bold, italic), and the texts laid out in it.
    struct Face
    {
        int grow = 0;
        bool bold = false;
        bool italic = false;
        QFont font;
        QFontMetrics metrics{QFont()};
        int height = 0;         // the line height
        qreal ascentOffset = 0; // the whole-pixel ascent less the exact one: where a laid-out text's top goes
        struct Text
        {
            QStaticText layout;
            int width = 0;
        };
        QHash<QString, Text> texts;
    };
    Face& FaceOf(const QFont& base, const GridCellStyle& style) const;
    static const Face::Text& TextOf(Face& face, const QString& text);
    // What one painter holds while a pass paints many cells: the face it draws in (null: not ours).
    struct Pass
    {
        const Face* face = nullptr;
    };
    // Paints one styled cell (its picture asked for only when `pictures`). Without a pass the
    // painter's font and pen are put back afterwards.
    void PaintStyled(QPainter& painter, Pass* pass, const QRect& cell, const GridCellStyle& style, const QFont& font,
                     const QPalette& palette, const QModelIndex& index, bool pictures) const;
    // A pen of this colour, kept, so that setting it again costs no new pen.
    const QPen& PenOf(const QColor& colour) const;

    GridKind grid_;
    int firstRow_;
    std::function<void(const QString&)> failureCaption_;
    mutable QFont base_;                               // the font the faces were made from
    mutable std::vector<std::unique_ptr<Face>> faces_; // few: the grid's font and its bold one mostly
    mutable QHash<QRgb, QPen> pens_;                   // few: the colouring's text colours
};
