/*
 * Converts colours both ways between the core's packed numbers and Qt, and answers the core's
 * questions about system colours from the desktop palette. Once PaletteSystemColour is installed
 * as the resolver, a system colour given to ColourToQColor is resolved before it is split into
 * channels. The palette lookup returns through QColorToColour, so the core gets back a plain
 * number. The functions keep no state of their own.
 */
#include "ui/uicolours.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "shared/colours.h"

namespace {

struct PaletteEntry
{
    uint32_t systemColour;
    // The group tells apart entries that share a role: the active and inactive captions both use
    // Highlight, once from Active and once from Inactive.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Each colour of the desktop scheme and the palette role that plays its part on this desktop.
const PaletteEntry paletteEntries[] = {
    {SystemColourScrollBar, QPalette::Active, QPalette::Button},
    {SystemColourDesktop, QPalette::Active, QPalette::Window},
    {SystemColourActiveCaption, QPalette::Active, QPalette::Highlight},
    {SystemColourInactiveCaption, QPalette::Inactive, QPalette::Highlight},
    {SystemColourMenu, QPalette::Active, QPalette::Window},
    {SystemColourWindow, QPalette::Active, QPalette::Base},
    {SystemColourWindowFrame, QPalette::Active, QPalette::Shadow},
    {SystemColourMenuText, QPalette::Active, QPalette::WindowText},
    {SystemColourWindowText, QPalette::Active, QPalette::Text},
    {SystemColourCaptionText, QPalette::Active, QPalette::HighlightedText},
    {SystemColourActiveBorder, QPalette::Active, QPalette::Window},
    {SystemColourInactiveBorder, QPalette::Inactive, QPalette::Window},
    {SystemColourAppWorkspace, QPalette::Active, QPalette::Dark},
    {SystemColourHighlight, QPalette::Active, QPalette::Highlight},
    {SystemColourHighlightText, QPalette::Active, QPalette::HighlightedText},
    {SystemColourButtonFace, QPalette::Active, QPalette::Button},
    {SystemColourButtonShadow, QPalette::Active, QPalette::Mid},
    {SystemColourGrayText, QPalette::Disabled, QPalette::Text},
    {SystemColourButtonText, QPalette::Active, QPalette::ButtonText},
    {SystemColourInactiveCaptionText, QPalette::Inactive, QPalette::HighlightedText},
    {SystemColourButtonHighlight, QPalette::Active, QPalette::Light},
    {SystemColourDarkShadow, QPalette::Active, QPalette::Shadow},
    {SystemColourLight, QPalette::Active, QPalette::Midlight},
    {SystemColourInfoText, QPalette::Active, QPalette::ToolTipText},
    {SystemColourInfoBackground, QPalette::Active, QPalette::ToolTipBase},
    {SystemColourHotLight, QPalette::Active, QPalette::Link},
    {SystemColourGradientActiveCaption, QPalette::Active, QPalette::Highlight},
    {SystemColourGradientInactiveCaption, QPalette::Inactive, QPalette::Highlight},
    {SystemColourMenuHighlight, QPalette::Active, QPalette::Highlight},
    {SystemColourMenuBar, QPalette::Active, QPalette::Window},
};

} // namespace

QColor ColourToQColor(uint32_t colour)
{
    // Resolving must come first, as the channels can be read only from a plain colour: 0x000000FF
    // gives red 255, green 0, blue 0.
    const uint32_t plain = ResolveColour(colour);
    return QColor(ColourRed(plain), ColourGreen(plain), ColourBlue(plain));
}

uint32_t QColorToColour(const QColor& colour)
{
    // A QColor may be held as HSV or CMYK; one conversion here serves all three channel reads.
    const QColor rgb = colour.toRgb();
    return RgbColour(rgb.red(), rgb.green(), rgb.blue());
}

uint32_t PaletteSystemColour(uint32_t systemColour)
{
    // Without a QGuiApplication there is no desktop palette to ask.
    if (qGuiApp == nullptr)
        return DefaultSystemColour(systemColour);
    for (const PaletteEntry& entry : paletteEntries) {
        // The palette is read anew on each call, so a changed desktop scheme shows at the next
        // lookup.
        if (entry.systemColour == systemColour)
            return QColorToColour(QGuiApplication::palette().color(entry.group, entry.role));
    }
    return DefaultSystemColour(systemColour);
}

// The adjusted colour stays in the pen, so a later call starts from it; set the wanted text colour
// again before each cell. Only the brush's colour counts, not its style: a NoBrush brush still
// supplies one.
void SetContrastFontColour(QPainter& painter)
{
    const uint32_t text =
        ContrastColour(QColorToColour(painter.brush().color()), QColorToColour(painter.pen().color()));
    // Changing a copy keeps the pen's width and style, which setPen with a bare colour would
    // reset.
    QPen pen = painter.pen();
    pen.setColor(ColourToQColor(text));
    painter.setPen(pen);
}
