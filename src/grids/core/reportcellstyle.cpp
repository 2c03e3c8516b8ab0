/*
 * Applies colouring rules to a shared draft, each overwriting only the colours it sets. The rules
 * are independent of each other, so where two set the same colour, the one called later wins. A
 * null car leaves the draft unchanged.
 */
#include "grids/core/reportcellstyle.h"

#include "model/competitor.h"

namespace gridstyle {

void ApplyReportCarColour(Draft& draft, const GridStyleSettings& settings, const TCompetitorInfo* car)
{
    if (!car || !settings.CarColorRows)
        return;
    // Both colours are written together, so a car with only a PenColor also gets the default car
    // colour as its background.
    if (car->CarColor != settings.DefaultCarColor || car->PenColor != 0) {
        draft.Background = Plain(car->CarColor);
        draft.Foreground = Plain(car->PenColor);
    }
}

void ApplyFastestLap(Draft& draft, const TCompetitorInfo* car, int lap)
{
    if (car && lap == car->FastLap)
        draft.Background = Lime;
}

void ApplyOneLetterColour(Draft& draft, QStringView text)
{
    if (text.size() != 1)
        return;
    switch (text.front().unicode()) {
    case u'G':
        draft.Background = Lime;
        break;
    case u'Y':
        draft.Background = Yellow;
        break;
    case u'R':
        draft.Background = Red;
        draft.Foreground = White;
        break;
    case u'K':
        draft.Background = Black;
        draft.Foreground = White;
        break;
    case u'P':
        draft.Foreground = DarkRed;
        break;
    default:
        break;
    }
}

bool IsClassColourColumn(QStringView field)
{
    return field == u"Class" || field == u"P" || field == u"Driver" || field == u"Car" || field == u"PIC";
}

} // namespace gridstyle
