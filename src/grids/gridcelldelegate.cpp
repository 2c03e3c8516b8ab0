#include "grids/gridcelldelegate.h"

#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

GridCellDelegate::GridCellDelegate(GridKind grid, QObject* parent, int firstRow)
    : QStyledItemDelegate(parent), grid_(grid), firstRow_(firstRow)
{
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant data = index.data(CellStyleRole);
    if (!data.canConvert<GridCellStyle>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const GridCellStyle style = data.value<GridCellStyle>();
    const QRect cell = option.rect;
    // Edges as the captions and the placement rules count them: right and bottom exclusive.
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.right() + 1;
    const int bottom = cell.bottom() + 1;
    if (style.Failed) {
        if (failureCaption_)
            failureCaption_(
                DrawCellErrorCaption(grid_, index.column(), index.row() + firstRow_, left, top, right, bottom));
        return;
    }
    if (cell.isEmpty())
        return;

    painter->save();
    painter->setClipRect(cell);
    painter->fillRect(cell, style.Background < 0 ? option.palette.color(QPalette::Base)
                                                 : ColourToQColor(static_cast<uint32_t>(style.Background)));
    // A picture cell ("Make", "Engine") shows its picture centred instead of a text.
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.typeId() == QMetaType::QImage) {
        const QImage image = picture.value<QImage>();
        painter->drawImage(QPoint(left + (right - left - image.width()) / 2, top + (bottom - top - image.height()) / 2),
                           image);
    }
    if (!style.Text.isEmpty()) {
        QFont font = option.font;
        if (style.FontGrow != 0) {
            if (font.pointSizeF() > 0)
                font.setPointSizeF(std::max(1.0, font.pointSizeF() + style.FontGrow));
            else if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, font.pixelSize() + style.FontGrow * 4 / 3));
        }
        font.setBold(style.Bold);
        font.setItalic(style.Italic);
        const QFontMetrics metrics(font);
        const int x = CellTextLeft(style, left, right, metrics.horizontalAdvance(style.Text));
        const int y = CellTextTop(style, top, bottom, metrics.height());
        painter->setFont(font);
        painter->setPen(style.TextColour < 0 ? option.palette.color(QPalette::Text)
                                             : ColourToQColor(static_cast<uint32_t>(style.TextColour)));
        painter->drawText(QPoint(x, y + metrics.ascent()), style.Text);
    }
    if (style.BottomBar)
        painter->fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), QColor(0, 0, 255));
    if (style.Frame >= 0) {
        painter->setPen(ColourToQColor(static_cast<uint32_t>(style.Frame)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    if (style.RightBorder) {
        painter->setPen(ColourToQColor(GridBorderColour));
        painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter->restore();
}
