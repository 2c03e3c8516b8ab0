#pragma once

#include <cstdint>

// Colours are 32-bit values with red in the lowest byte, then green, then blue (0x00BBGGRR); the top
// byte is 0 for a plain colour. A value with the top bit set (0xFF0000nn) names colour nn of the
// desktop scheme; window code installs a resolver that reads the scheme, and until then a built-in
// light scheme answers. Every routine here returns a plain colour.

constexpr uint32_t RgbColour(int red, int green, int blue)
{
    return static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
           static_cast<uint32_t>(blue & 0xFF) << 16;
}
constexpr int ColourRed(uint32_t colour)
{
    return static_cast<int>(colour & 0xFF);
}
constexpr int ColourGreen(uint32_t colour)
{
    return static_cast<int>(colour >> 8 & 0xFF);
}
constexpr int ColourBlue(uint32_t colour)
{
    return static_cast<int>(colour >> 16 & 0xFF);
}
constexpr bool IsSystemColour(uint32_t colour)
{
    return (colour & 0x80000000u) != 0;
}

constexpr uint32_t ColourBlack = 0x000000;
constexpr uint32_t ColourWhite = 0xFFFFFF;

// Colours of the desktop scheme, by the numbers that settings files store.
constexpr uint32_t SystemColourScrollBar = 0xFF000000;
constexpr uint32_t SystemColourDesktop = 0xFF000001;
constexpr uint32_t SystemColourActiveCaption = 0xFF000002;
constexpr uint32_t SystemColourInactiveCaption = 0xFF000003;
constexpr uint32_t SystemColourMenu = 0xFF000004;
constexpr uint32_t SystemColourWindow = 0xFF000005;
constexpr uint32_t SystemColourWindowFrame = 0xFF000006;
constexpr uint32_t SystemColourMenuText = 0xFF000007;
constexpr uint32_t SystemColourWindowText = 0xFF000008;
constexpr uint32_t SystemColourCaptionText = 0xFF000009;
constexpr uint32_t SystemColourActiveBorder = 0xFF00000A;
constexpr uint32_t SystemColourInactiveBorder = 0xFF00000B;
constexpr uint32_t SystemColourAppWorkspace = 0xFF00000C;
constexpr uint32_t SystemColourHighlight = 0xFF00000D;
constexpr uint32_t SystemColourHighlightText = 0xFF00000E;
constexpr uint32_t SystemColourButtonFace = 0xFF00000F;
constexpr uint32_t SystemColourButtonShadow = 0xFF000010;
constexpr uint32_t SystemColourGrayText = 0xFF000011;
constexpr uint32_t SystemColourButtonText = 0xFF000012;
constexpr uint32_t SystemColourInactiveCaptionText = 0xFF000013;
constexpr uint32_t SystemColourButtonHighlight = 0xFF000014;
constexpr uint32_t SystemColourDarkShadow = 0xFF000015;
constexpr uint32_t SystemColourLight = 0xFF000016;
constexpr uint32_t SystemColourInfoText = 0xFF000017;
constexpr uint32_t SystemColourInfoBackground = 0xFF000018;
constexpr uint32_t SystemColourHotLight = 0xFF00001A;
constexpr uint32_t SystemColourGradientActiveCaption = 0xFF00001B;
constexpr uint32_t SystemColourGradientInactiveCaption = 0xFF00001C;
constexpr uint32_t SystemColourMenuHighlight = 0xFF00001D;
constexpr uint32_t SystemColourMenuBar = 0xFF00001E;

// Turns a system colour into a plain one. Installed once at start-up, before other threads run.
using SystemColourResolver = uint32_t (*)(uint32_t systemColour);

// Installs a resolver (nullptr restores the built-in scheme) and returns the one it replaces.
SystemColourResolver SetSystemColourResolver(SystemColourResolver resolver);

// The built-in light scheme's value of a system colour (black for numbers it does not know).
uint32_t DefaultSystemColour(uint32_t systemColour);

// A plain colour: system colours through the resolver; of other values the three low bytes.
uint32_t ResolveColour(uint32_t colour);

// Perceived lightness, 0 (black) to 100 (white): (R + 2G + B) / 4 * 100 / 255.
double ColourLightness(uint32_t colour);

// The text colour to draw on a background: the text colour itself when the two differ enough in
// lightness, else white or a lighter text on a dark background, black or a darker text on a light one.
uint32_t ContrastColour(uint32_t background, uint32_t text);

// Each channel x becomes x + percent * x / 100 (lighter by a share of itself), at most 255.
uint32_t LightenColour(uint32_t colour, int percent);

// Each channel x becomes x + percent / 100 * 255 (lighter by a share of full scale), at most 255.
uint32_t BrightenColour(uint32_t colour, int percent);

// Each channel x becomes x - percent * x / 100, at least 0.
uint32_t DarkenColour(uint32_t colour, int percent);

// Hue, saturation and lightness, each 0 to 1 (hue as a share of the full circle), as a colour.
uint32_t HslToColour(float hue, float saturation, float lightness);
