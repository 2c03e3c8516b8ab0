#include "ui/printcanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

PrintCanvas::PrintCanvas(QPainter& painter) : painter_(painter)
{
    if (painter.isActive())
        font_ = painter.font();
}

int PrintCanvas::PageWidth() const
{
    // A painter that is not active has no device, so the size reads 0 and the resolution 96.
    return painter_.device() ? painter_.device()->width() : 0;
}

int PrintCanvas::PageHeight() const
{
    return painter_.device() ? painter_.device()->height() : 0;
}

int PrintCanvas::DpiX() const
{
    return painter_.device() ? painter_.device()->logicalDpiX() : 96;
}

int PrintCanvas::DpiY() const
{
    return painter_.device() ? painter_.device()->logicalDpiY() : 96;
}

void PrintCanvas::SetTitle(const QString& title)
{
    QPaintDevice* device = painter_.device();
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setDocName(title);
    else if (auto* writer = dynamic_cast<QPdfWriter*>(device))
        writer->setTitle(title);
}

bool PrintCanvas::NewPage()
{
    QPaintDevice* device = painter_.device();
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(device)) {
        if (!paged->newPage())
            return false;
    } else if (device) {
        // An image has one sheet, so the new page paints over what the previous one drew.
        painter_.fillRect(QRect(0, 0, device->width(), device->height()), Qt::white);
    } else {
        return false;
    }
    // The page is counted after the break succeeds, so a failed one leaves the index as it was.
    ++page_;
    return true;
}

void PrintCanvas::SetFont(const QFont& font)
{
    font_ = font;
    painter_.setFont(font_);
}

int PrintCanvas::FontSize() const
{
    if (font_.pointSize() > 0)
        return font_.pointSize();
    // A font sized in pixels has no point size, so it is converted at 72 points to the inch: 25
    // pixels at 300 dpi give 6 points.
    return qRound(font_.pixelSize() * 72.0 / DpiY());
}

int PrintCanvas::TextWidth(const QString& text) const
{
    // Measuring against the painter's device gives widths in its pixels rather than the screen's.
    return QFontMetrics(font_, painter_.device()).horizontalAdvance(text);
}

int PrintCanvas::TextHeight(const QString&) const
{
    return QFontMetrics(font_, painter_.device()).height();
}

void PrintCanvas::DrawText(int x, int y, const QString& text)
{
    const QFontMetrics metrics(font_, painter_.device());
    painter_.save();
    painter_.setFont(font_);
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), brushColour);
    painter_.setPen(fontColour);
    // Qt places text by its baseline, so the ascent is added to make y the top.
    painter_.drawText(x, y + metrics.ascent(), text);
    painter_.restore();
}

void PrintCanvas::DrawCell(const QRect& rect, const QString& text, Align align, int inset, const QColor& textColour)
{
    const QFontMetrics metrics(font_, painter_.device());
    const int textWidth = metrics.horizontalAdvance(text);
    // For a cell at 100, 200 wide, with text 50 wide and an inset of 5, the text starts at 105 on
    // the left, 175 centred or 245 on the right.
    int left = rect.left() + inset;
    if (align == Align::Centre)
        left = rect.left() + (rect.width() - textWidth) / 2;
    else if (align == Align::Right)
        left = rect.left() + rect.width() - inset - textWidth;
    const int top = rect.top() + (rect.height() - metrics.height()) / 2;

    painter_.save();
    painter_.setFont(font_);
    painter_.setBrush(brushColour);
    painter_.setPen(QPen(penColour, penWidth));
    painter_.drawRect(rect);
    if (!text.isEmpty()) {
        // The clip is set after the outline is drawn, so it trims the text but not a thick border.
        painter_.setClipRect(rect);
        painter_.setPen(textColour);
        painter_.drawText(left, top + metrics.ascent(), text);
    }
    painter_.restore();
    // QRect::right() would be one pixel less: left 100 and width 200 end at 300 here, not 299.
    cellRight_ = rect.left() + rect.width();

    if (recording_)
        cells_.append({page_, rect, brushColour, penColour, penWidth, text, textColour, left, top});
}
