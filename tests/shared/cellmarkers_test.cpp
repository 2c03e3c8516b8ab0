/*
 * Checks when marker characters are stripped from a cell's text and which ones go, first through
 * the test on title and text, then on the stripping alone.
 */
#include <gtest/gtest.h>

#include "shared/cellmarkers.h"

namespace {

struct MarkerCase
{
    const char* title;
    const char* text;
    const char* copied;
};

// Stripping happens only when the title and text pass HasCellMarkers; otherwise the text comes
// back whole, as "1.234T" does under "Gap".
QString Copied(const MarkerCase& c)
{
    const QString title = QString::fromLatin1(c.title);
    const QString text = QString::fromLatin1(c.text);
    return HasCellMarkers(title, text) ? StripCellMarkers(text) : text;
}

} // namespace

TEST(CellMarkers, StripsTheMarkersOfValueCells)
{
    const MarkerCase cases[] = {
        {"Lap", "1:23.456Y", "1:23.456"},
        {"Lap", "Y1:23.456", "1:23.456"}, // its last character is a digit
        {"Lap", "12TT", "12T"},           // only the first T goes
        {"Lap", "P", "P"},                // no digit at either end
        {"Lap", "", ""},
        {"Best", "*1:22.001KC", "*1:22.001KC"}, // neither end is a digit
        {"Best", "*1:22.001", "1:22.001"},
        {"Gap", "1.234T", "1.234T"},
        {"Name", "1:23.456Y", "1:23.456Y"},
        {"name", "12T", "12T"},
        {"QStatus", "2P", "2P"},
    };
    for (const MarkerCase& c : cases)
        EXPECT_EQ(Copied(c), QString::fromLatin1(c.copied)) << c.title << " / " << c.text;
}

TEST(CellMarkers, RemovesEachMarkerOnceInItsOrder)
{
    // Called without the title check: ten different markers between the digits each go once,
    // leaving "12", whereas "1CC" keeps its second C.
    EXPECT_EQ(StripCellMarkers(QStringLiteral("1TWAXYR*PKC2")), QStringLiteral("12"));
    EXPECT_EQ(StripCellMarkers(QStringLiteral("1CC")), QStringLiteral("1C"));
    EXPECT_EQ(StripCellMarkers(QStringLiteral("1t")), QStringLiteral("1t"));
}
