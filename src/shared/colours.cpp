#include "shared/colours.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "shared/rounding.h"

namespace {

std::atomic<SystemColourResolver> installedResolver{nullptr};

int Channel(double value)
{
    return std::clamp(RoundToInt(value), 0, 255);
}

// Applies one change to each of red, green and blue.
template <typename Change> uint32_t ChangeChannels(uint32_t colour, Change change)
{
    return RgbColour(Channel(change(ColourRed(colour))), Channel(change(ColourGreen(colour))),
                     Channel(change(ColourBlue(colour))));
}

double HueChannel(double p, double q, double t)
{
    const double f = t - std::floor(t);
    if (6 * f < 1)
        return p + (q - p) * 6 * f;
    if (2 * f < 1)
        return q;
    if (3 * f < 2)
        return p + (q - p) * (2.0 / 3.0 - f) * 6;
    return p;
}

} // namespace

SystemColourResolver SetSystemColourResolver(SystemColourResolver resolver)
{
    return installedResolver.exchange(resolver);
}

uint32_t DefaultSystemColour(uint32_t systemColour)
{
    // A plain light desktop scheme for programs without windows (tools, tests), by colour number.
    static constexpr uint32_t scheme[] = {
        RgbColour(200, 200, 200), // scroll bar
        RgbColour(0, 0, 0),       // desktop
        RgbColour(153, 180, 209), // active caption
        RgbColour(191, 205, 219), // inactive caption
        RgbColour(240, 240, 240), // menu
        ColourWhite,              // window
        RgbColour(100, 100, 100), // window frame
        ColourBlack,              // menu text
        ColourBlack,              // window text
        ColourBlack,              // caption text
        RgbColour(180, 180, 180), // active border
        RgbColour(244, 247, 252), // inactive border
        RgbColour(171, 171, 171), // application workspace
        RgbColour(0, 120, 215),   // highlight
        ColourWhite,              // highlighted text
        RgbColour(240, 240, 240), // button face
        RgbColour(160, 160, 160), // button shadow
        RgbColour(109, 109, 109), // grey text
        ColourBlack,              // button text
        ColourBlack,              // inactive caption text
        ColourWhite,              // button highlight
        RgbColour(105, 105, 105), // dark shadow
        RgbColour(227, 227, 227), // light
        ColourBlack,              // tool-tip text
        RgbColour(255, 255, 225), // tool-tip background
        ColourBlack,              // (no colour of this number)
        RgbColour(0, 102, 204),   // hot light
        RgbColour(185, 209, 234), // gradient of the active caption
        RgbColour(215, 228, 242), // gradient of the inactive caption
        RgbColour(0, 120, 215),   // menu highlight
        RgbColour(240, 240, 240), // menu bar
    };
    static_assert(std::size(scheme) == (SystemColourMenuBar & 0xFF) + 1);
    const uint32_t number = systemColour & 0xFFFFFF;
    return IsSystemColour(systemColour) && number < std::size(scheme) ? scheme[number] : ColourBlack;
}

uint32_t ResolveColour(uint32_t colour)
{
    if (!IsSystemColour(colour))
        return colour & 0xFFFFFF;
    const SystemColourResolver resolver = installedResolver.load();
    return (resolver ? resolver(colour) : DefaultSystemColour(colour)) & 0xFFFFFF;
}

double ColourLightness(uint32_t colour)
{
    const int sum = ColourRed(colour) + 2 * ColourGreen(colour) + ColourBlue(colour);
    return sum / 4.0 * 100.0 / 255.0;
}

uint32_t ContrastColour(uint32_t background, uint32_t text)
{
    const uint32_t plainBackground = ResolveColour(background);
    const uint32_t plainText = ResolveColour(text);
    const double backgroundLightness = ColourLightness(plainBackground);
    if (std::fabs(backgroundLightness - ColourLightness(plainText)) >= 51)
        return plainText;
    if (backgroundLightness < 50)
        return plainText == ColourBlack ? ColourWhite : LightenColour(plainText, 25);
    return plainText == ColourWhite ? ColourBlack : DarkenColour(plainText, 25);
}

uint32_t LightenColour(uint32_t colour, int percent)
{
    return ChangeChannels(colour, [percent](int x) { return x + static_cast<double>(int64_t{percent} * x) / 100; });
}

uint32_t BrightenColour(uint32_t colour, int percent)
{
    return ChangeChannels(colour, [percent](int x) { return x + percent / 100.0 * 255; });
}

uint32_t DarkenColour(uint32_t colour, int percent)
{
    return ChangeChannels(colour, [percent](int x) { return x - static_cast<double>(int64_t{percent} * x) / 100; });
}

uint32_t HslToColour(float hue, float saturation, float lightness)
{
    const double h = hue;
    const double s = saturation;
    const double l = lightness;
    if (s == 0) {
        const int grey = Channel(l * 255);
        return RgbColour(grey, grey, grey);
    }
    const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RgbColour(Channel(255 * HueChannel(p, q, h + 1.0 / 3.0)), Channel(255 * HueChannel(p, q, h)),
                     Channel(255 * HueChannel(p, q, h - 1.0 / 3.0)));
}
