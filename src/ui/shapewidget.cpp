/*
 * Paints a black-outlined rectangle in the stored colour and requests a repaint when that colour
 * changes.
 */
#include "ui/shapewidget.h"

#include <QPainter>

void ShapeWidget::SetBrushColor(const QColor& colour)
{
    if (colour == brushColor_)
        return;
    brushColor_ = colour;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(brushColor_);
    // The outline extends one pixel past the rectangle's right and bottom, so both are drawn in by
    // one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
