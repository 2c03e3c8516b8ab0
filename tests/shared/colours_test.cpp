#include <gtest/gtest.h>

#include "shared/colours.h"

namespace {

struct ContrastCase
{
    const char* name;
    uint32_t background;
    uint32_t text;
    uint32_t expected;
};

const ContrastCase contrastCases[] = {
    {"white/black", ColourWhite, ColourBlack, ColourBlack},
    {"black/black", ColourBlack, ColourBlack, ColourWhite},
    {"white/white", ColourWhite, ColourWhite, ColourBlack},
    {"yellow/black", RgbColour(255, 255, 0), ColourBlack, ColourBlack},
    {"grey/black", RgbColour(128, 128, 128), ColourBlack, ColourBlack},
    {"red/black", RgbColour(255, 0, 0), ColourBlack, ColourWhite},
    {"blue/white", RgbColour(0, 0, 255), ColourWhite, ColourWhite},
    {"silver/white", RgbColour(192, 192, 192), ColourWhite, ColourBlack},
    {"navy/grey", RgbColour(0, 0, 128), RgbColour(128, 128, 128), RgbColour(160, 160, 160)},
    {"amber/dark grey", RgbColour(255, 192, 0), RgbColour(64, 64, 64), RgbColour(48, 48, 48)},
};

// A desktop scheme with a dark window and light text, as a window resolver would give it.
uint32_t DarkScheme(uint32_t systemColour)
{
    switch (systemColour) {
    case SystemColourWindow:
        return RgbColour(30, 30, 30);
    case SystemColourWindowText:
        return RgbColour(230, 230, 230);
    default:
        return 0xFF123456; // the top byte is dropped from a resolver's answer
    }
}

// Installs a resolver for one test and puts the previous one back.
class ResolverScope
{
public:
    explicit ResolverScope(SystemColourResolver resolver) : previous_(SetSystemColourResolver(resolver)) {}
    ~ResolverScope() { SetSystemColourResolver(previous_); }

private:
    SystemColourResolver previous_;
};

} // namespace

TEST(Colours, PacksRedInTheLowestByte)
{
    EXPECT_EQ(RgbColour(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(ColourRed(0x563412), 0x12);
    EXPECT_EQ(ColourGreen(0x563412), 0x34);
    EXPECT_EQ(ColourBlue(0x563412), 0x56);
    EXPECT_TRUE(IsSystemColour(SystemColourWindow));
    EXPECT_FALSE(IsSystemColour(0x00FFFFFF));
}

TEST(Colours, MeasuresPerceivedLightness)
{
    EXPECT_DOUBLE_EQ(ColourLightness(ColourBlack), 0);
    EXPECT_DOUBLE_EQ(ColourLightness(ColourWhite), 100);
    EXPECT_DOUBLE_EQ(ColourLightness(RgbColour(255, 0, 0)), 25);
    EXPECT_DOUBLE_EQ(ColourLightness(RgbColour(0, 0, 255)), 25);
    EXPECT_DOUBLE_EQ(ColourLightness(RgbColour(0, 255, 0)), 50);
    EXPECT_NEAR(ColourLightness(RgbColour(128, 128, 128)), 50.196, 0.001);
}

TEST(Colours, KeepsTextLegibleOnItsBackground)
{
    for (const ContrastCase& c : contrastCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContrastColour(c.background, c.text), c.expected);
    }
}

TEST(Colours, LightensBrightensAndDarkensEachChannel)
{
    const uint32_t colour = RgbColour(200, 100, 0);
    EXPECT_EQ(LightenColour(colour, 25), RgbColour(250, 125, 0));
    EXPECT_EQ(DarkenColour(colour, 25), RgbColour(150, 75, 0));
    EXPECT_EQ(BrightenColour(colour, 25), RgbColour(255, 164, 64));
    // Channels stay within 0 to 255 whatever the percentage, and the top byte is cleared.
    EXPECT_EQ(LightenColour(RgbColour(255, 1, 2), 100), RgbColour(255, 2, 4));
    EXPECT_EQ(DarkenColour(RgbColour(255, 1, 2), 250), ColourBlack);
    EXPECT_EQ(BrightenColour(RgbColour(10, 20, 30), -100), ColourBlack);
    EXPECT_EQ(LightenColour(0xFF000005, 0), RgbColour(5, 0, 0));
    // An exact half goes to the even value: 2 + 25% of 2 = 2.5 -> 2; 6 + 25% of 6 = 7.5 -> 8.
    EXPECT_EQ(LightenColour(RgbColour(2, 6, 0), 25), RgbColour(2, 8, 0));
}

TEST(Colours, ConvertsHueSaturationAndLightness)
{
    EXPECT_EQ(HslToColour(0, 1, 0.5f), RgbColour(255, 0, 0));
    EXPECT_EQ(HslToColour(1.0f / 3, 1, 0.5f), RgbColour(0, 255, 0));
    EXPECT_EQ(HslToColour(2.0f / 3, 1, 0.5f), RgbColour(0, 0, 255));
    EXPECT_EQ(HslToColour(1.0f / 6, 1, 0.5f), RgbColour(255, 255, 0));
    EXPECT_EQ(HslToColour(0.5f, 1, 0.5f), RgbColour(0, 255, 255));
    EXPECT_EQ(HslToColour(0.5f, 0.5f, 0.25f), RgbColour(32, 96, 96));
    EXPECT_EQ(HslToColour(0, 0, 0.5f), RgbColour(128, 128, 128)); // 127.5 goes to the even 128
    EXPECT_EQ(HslToColour(0.7f, 0, 1), ColourWhite);
    EXPECT_EQ(HslToColour(0, 0.5f, 0), ColourBlack);
    EXPECT_EQ(HslToColour(1, 1, 0.5f), RgbColour(255, 0, 0)); // a full turn is red again
}

TEST(Colours, ResolvesSystemColoursThroughTheInstalledResolver)
{
    // Without a resolver the built-in light scheme answers.
    {
        const ResolverScope scope(nullptr);
        EXPECT_EQ(ResolveColour(SystemColourWindow), ColourWhite);
        EXPECT_EQ(ResolveColour(SystemColourWindowText), ColourBlack);
        EXPECT_EQ(ContrastColour(SystemColourWindow, SystemColourWindowText), ColourBlack);
    }
    const ResolverScope scope(&DarkScheme);
    EXPECT_EQ(ResolveColour(SystemColourWindow), RgbColour(30, 30, 30));
    EXPECT_EQ(ResolveColour(SystemColourHighlight), 0x123456u);
    EXPECT_EQ(ResolveColour(RgbColour(1, 2, 3)), RgbColour(1, 2, 3));
    // Values with other bits in the top byte are taken by their low three bytes.
    EXPECT_EQ(ResolveColour(0x1FFFFFFF), ColourWhite);
    EXPECT_EQ(ContrastColour(SystemColourWindow, SystemColourWindowText), RgbColour(230, 230, 230));
    EXPECT_EQ(ContrastColour(SystemColourWindow, ColourBlack), ColourWhite);
}
