#pragma once

// What the grid benchmarks paint and the floors they set beside it.
//
// A grid's repaint after a fill covers its visible cells and its title row (the viewport, the
// header and the overlay of the frozen columns); the scroll bars, the frame and the window's
// background are not repainted by a fill. PaintGridArea renders exactly that area of the view.
//
// The floors: QPainter alone filling and writing the same shown cells (rectangles, colours, fonts,
// texts, the same image) with nothing looked up, styled or laid out by us, once with plain
// drawText and once with every text laid out beforehand (QStaticText); the last one also with the
// lines the cells draw along their right edges, so that it does all the drawing the grid does.

#include <benchmark/benchmark.h>

#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <functional>
#include <vector>

namespace gridpaint {

// Renders the title row and the visible cells of `view` (its frozen columns included) into `image`.
inline void PaintGridArea(LiveSectionsView& view, QImage& image)
{
    const QRect area(view.horizontalHeader()->geometry().topLeft(), view.viewport()->geometry().bottomRight());
    QPainter painter(&image);
    view.render(&painter, area.topLeft(), QRegion(area), QWidget::DrawChildren);
}

// One cell as the grid shows it: its place in the image, its colours, font and text.
struct PaintedCell
{
    QRect rect;
    QColor background;
    QColor text;
    bool bold = false;
    int flags = 0;
    QString shown;
    bool rightBorder = false; // a one-pixel line along the right edge
};

// Every cell of the grid area that PaintGridArea renders (titles included), with its style.
inline std::vector<PaintedCell> ShownCells(LiveSectionsView& view, ResultsModel& model)
{
    const QPoint origin = view.viewport()->geometry().topLeft();
    const int titleHeight = view.horizontalHeader()->height();
    const QRect shown = view.viewport()->rect();
    std::vector<PaintedCell> cells;
    const auto add = [&](const GridCellStyle& style, QRect rect) {
        PaintedCell cell;
        cell.rect = rect;
        cell.background = style.Background < 0 ? QColor(Qt::white) : ColourToQColor(uint32_t(style.Background));
        cell.text = style.TextColour < 0 ? QColor(Qt::black) : ColourToQColor(uint32_t(style.TextColour));
        cell.bold = style.Bold;
        cell.flags = Qt::AlignVCenter | (style.Placement == CellPlacement::Left    ? Qt::AlignLeft
                                         : style.Placement == CellPlacement::Right ? Qt::AlignRight
                                                                                   : Qt::AlignHCenter);
        cell.shown = style.Text;
        cell.rightBorder = style.RightBorder;
        cells.push_back(cell);
    };
    for (int column = 0; column < model.columnCount(); ++column) {
        if (view.isColumnHidden(column) || view.columnWidth(column) <= 0)
            continue;
        const int x = view.columnViewportPosition(column);
        if (x >= shown.width() || x + view.columnWidth(column) <= 0)
            continue;
        const QVariant title = model.headerData(column, Qt::Horizontal, CellStyleRole);
        add(title.value<GridCellStyle>(),
            QRect(origin.x() + x, origin.y() - titleHeight, view.columnWidth(column), titleHeight));
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect rect = view.visualRect(model.index(row, column));
            if (!rect.intersects(shown))
                continue;
            add(model.data(model.index(row, column), CellStyleRole).value<GridCellStyle>(), rect.translated(origin));
        }
    }
    return cells;
}

// QPainter alone drawing the cells with drawText.
inline void PaintCellsPlain(QImage& image, const std::vector<PaintedCell>& cells, const QFont& plain)
{
    QFont bold = plain;
    bold.setBold(true);
    QPainter painter(&image);
    for (const PaintedCell& cell : cells) {
        painter.fillRect(cell.rect, cell.background);
        painter.setFont(cell.bold ? bold : plain);
        painter.setPen(cell.text);
        painter.drawText(cell.rect.adjusted(5, 0, -5, 0), cell.flags, cell.shown);
    }
}

// The cells' texts laid out beforehand, for QPainter alone to draw.
struct PreparedCells
{
    PreparedCells(const std::vector<PaintedCell>& shown, const QFont& font) : cells(shown), plain(font), bold(font)
    {
        bold.setBold(true);
        const QFontMetrics plainMetrics(plain);
        const QFontMetrics boldMetrics(bold);
        for (const PaintedCell& cell : cells) {
            QStaticText text(cell.shown);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), cell.bold ? bold : plain);
            const QFontMetrics& metrics = cell.bold ? boldMetrics : plainMetrics;
            const int width = metrics.horizontalAdvance(cell.shown);
            const QRect inner = cell.rect.adjusted(5, 0, -5, 0);
            const int x = (cell.flags & Qt::AlignLeft)    ? inner.left()
                          : (cell.flags & Qt::AlignRight) ? inner.right() + 1 - width
                                                          : inner.left() + (inner.width() - width) / 2;
            places.emplace_back(x, cell.rect.top() + (cell.rect.height() - metrics.height()) / 2);
            texts.push_back(text);
        }
    }

    // Fills and prepared texts only; with `lines` also the right-edge lines of the cells that have one.
    void Paint(QImage& image, bool lines = false) const
    {
        const QColor line = ColourToQColor(GridBorderColour);
        QPainter painter(&image);
        for (size_t k = 0; k < cells.size(); ++k) {
            const PaintedCell& cell = cells[k];
            painter.fillRect(cell.rect, cell.background);
            painter.setFont(cell.bold ? bold : plain);
            painter.setPen(cell.text);
            painter.drawStaticText(places[k], texts[k]);
            if (lines && cell.rightBorder)
                painter.fillRect(QRect(cell.rect.right(), cell.rect.top(), 1, cell.rect.height()), line);
        }
    }

    std::vector<PaintedCell> cells;
    QFont plain;
    QFont bold;
    std::vector<QStaticText> texts;
    std::vector<QPointF> places;
};

// Times `repaint` after every style of the grid was forgotten (as after a fill).
inline void TimeRestyledRepaint(benchmark::State& state, ResultsModel& model, const std::function<void()>& repaint)
{
    for (auto _ : state) {
        model.Restyle();
        repaint();
    }
}

// Times the prepared-text floor over the cells `view` shows (with `lines`, their right-edge lines too).
inline void TimePreparedTextFloor(benchmark::State& state, LiveSectionsView& view, ResultsModel& model, QImage& image,
                                  bool lines = false)
{
    model.Restyle();
    const PreparedCells prepared(ShownCells(view, model), view.font());
    for (auto _ : state)
        prepared.Paint(image, lines);
    state.counters["cells"] = double(prepared.cells.size());
}

} // namespace gridpaint
