/*
 * Checks the contrast text colour by painting small images and reading pixels back, then the
 * mapping between Qt colours, system colours and the core's integer colours. The palette test
 * changes state shared by the whole application and has to restore it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "shared/colours.h"
#include "ui/uicolours.h"

namespace {

// Paints a cell: the brush fills the background, then the text is drawn in the contrast colour.
QImage PaintCell(const QColor& background, const QColor& text)
{
    QImage image(40, 20, QImage::Format_RGB32);
    // No check expects magenta, so a pixel that the cell fill missed would show up.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setBrush(background);
    painter.setPen(text);
    painter.fillRect(image.rect(), painter.brush());
    // The painter is the only argument, so brush and pen must be set before this call.
    SetContrastFontColour(painter);
    painter.drawLine(0, 10, 39, 10);
    painter.end();
    return image;
}

} // namespace

TEST(UiColours, PaintsTextInTheContrastColourOfTheCell)
{
    const QImage onBlack = PaintCell(Qt::black, Qt::black);
    // Row 10 lies on the drawn line and row 2 only on the fill, which separates text from
    // background.
    EXPECT_EQ(onBlack.pixelColor(20, 10), QColor(Qt::white));
    EXPECT_EQ(onBlack.pixelColor(20, 2), QColor(Qt::black));

    const QImage onNavy = PaintCell(QColor(0, 0, 128), QColor(128, 128, 128));
    // Grey on navy is lightened from 128 to 160 per channel, not replaced by white.
    EXPECT_EQ(onNavy.pixelColor(20, 10), QColor(160, 160, 160));

    const QImage onWhite = PaintCell(Qt::white, Qt::black);
    EXPECT_EQ(onWhite.pixelColor(20, 10), QColor(Qt::black));
}

TEST(UiColours, KeepsThePenWidthWhenChangingItsColour)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setBrush(QColor(Qt::black));
    painter.setPen(QPen(QColor(Qt::black), 3));
    SetContrastFontColour(painter);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::white));
    EXPECT_EQ(painter.pen().width(), 3);
}

TEST(UiColours, ResolvesSystemColoursFromTheApplicationPalette)
{
    // The test program installs the window services, as the program does at start-up.
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(ColourToQColor(SystemColourWindow), palette.color(QPalette::Active, QPalette::Base).toRgb());
    EXPECT_EQ(ColourToQColor(SystemColourHighlight), palette.color(QPalette::Active, QPalette::Highlight).toRgb());
    EXPECT_EQ(ResolveColour(SystemColourGrayText), QColorToColour(palette.color(QPalette::Disabled, QPalette::Text)));

    QPalette changed = palette;
    changed.setColor(QPalette::Base, QColor(10, 20, 30));
    QApplication::setPalette(changed);
    EXPECT_EQ(ResolveColour(SystemColourWindow), RgbColour(10, 20, 30));
    QApplication::setPalette(palette);
}

TEST(UiColours, ConvertsBetweenQtAndCoreColours)
{
    // Core colours hold red in the lowest byte and blue in the third.
    EXPECT_EQ(QColorToColour(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(ColourToQColor(0x563412), QColor(0x12, 0x34, 0x56));
    // The alpha of 40 is dropped.
    EXPECT_EQ(QColorToColour(QColor(10, 20, 30, 40)), RgbColour(10, 20, 30));
}
