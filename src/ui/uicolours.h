#pragma once

#include <QColor>
#include <cstdint>

class QPainter;

// Between the core's 0x00BBGGRR colours and Qt's colours.

// A colour of the core as a QColor; system colours are resolved first.
QColor ColourToQColor(uint32_t colour);

// A QColor as a plain colour of the core (its alpha is dropped).
uint32_t QColorToColour(const QColor& colour);

// The value of a system colour in the application's palette (the built-in scheme without an
// application or for numbers without a palette role). InstallUiServices() installs it as the
// core's resolver.
uint32_t PaletteSystemColour(uint32_t systemColour);

// Sets the painter's pen colour to ContrastColour(its brush colour, its pen colour), so the text
// drawn next stays legible on the cell background that the brush paints.
void SetContrastFontColour(QPainter& painter);
