#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

// A print job as the table printers see it: a painter that is active on a printer, a PDF writer or
// an image standing in for paper, its page size and resolution in device pixels, the drawing state
// (brush, pen, font) and page breaks. The caller begins and ends the job and may draw with the
// painter itself above and below a table.
class PrintCanvas
{
public:
    enum class Align { Left, Centre, Right };

    // One drawn cell, kept when recording is on (for checks of the layout).
    struct Cell
    {
        int page = 0;
        QRect rect;
        QColor fill;
        QColor outline;
        int penWidth = 1;
        QString text;
        QColor textColour;
        int textLeft = 0; // where the text starts
        int textTop = 0;
    };

    explicit PrintCanvas(QPainter& painter);

    QPainter& Painter() { return painter_; }
    int PageWidth() const;
    int PageHeight() const;
    int DpiX() const;
    int DpiY() const;
    // 0 on the first page.
    int PageIndex() const { return page_; }

    // The document title of a printer or PDF writer.
    void SetTitle(const QString& title);
    // Starts the next page; false when the device cannot. On an image the page is blanked.
    bool NewPage();

    // The drawing state.
    QColor brushColour = Qt::white;
    QColor penColour = Qt::black;
    int penWidth = 1;
    QColor fontColour = Qt::black;
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }
    // The font's size in points as the device uses it.
    int FontSize() const;
    // Device pixels at the foot of every page kept for the job's footer: tables end their pages
    // above it (or above the bottom margin when that is larger).
    int footerBand = 0;

    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    // Draws text on a plain brush-coloured background at (x, y) (its top-left).
    void DrawText(int x, int y, const QString& text);
    // Fills the rectangle with the brush, outlines it with the pen and draws the text clipped to
    // it, vertically centred and placed as `align` says: `inset` from the left edge, centred, or
    // ending `inset` before the right edge.
    void DrawCell(const QRect& rect, const QString& text, Align align, int inset, const QColor& textColour);
    // The right edge of the last cell drawn (0 before the first): where the pen stopped, the right
    // edge of a table whose last row was just printed.
    int CellRight() const { return cellRight_; }

    void SetRecording(bool on) { recording_ = on; }
    const QList<Cell>& Cells() const { return cells_; }

private:
    QPainter& painter_;
    QFont font_;
    int page_ = 0;
    int cellRight_ = 0;
    bool recording_ = false;
    QList<Cell> cells_;
};
