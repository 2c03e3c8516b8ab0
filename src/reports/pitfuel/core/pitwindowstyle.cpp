/*
 * Picks the background, text colour and font flags for cells of the pit window grid. A cell's
 * style starts from the row shading and is overwritten in steps by team, car and class colours, so
 * the last step that applies wins. The car behind a row is found through its "Nr" text, using an
 * index built once from the viewed cars.
 */
#include "reports/pitfuel/core/pitwindowstyle.h"

#include "model/racemodel.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "shared/colours.h"

#include <algorithm>

namespace {

// Whether the car has a colour of its own.
bool HasOwnColour(const RaceModel& model, const TCompetitorInfo& car)
{
    return car.CarColor != model.DefaultCarColor || car.PenColor != 0;
}

// Colour 0 counts as unset: the class at the car's index is tried first, then the first coloured
// class of the same name, then `fallback`.
uint32_t ClassColourOf(const RaceModel& model, const TCompetitorInfo& car, uint32_t fallback)
{
    const ArrayOfLeaders& classes = model.ClassTable;
    if (car.ClassIndex >= 0 && car.ClassIndex < classes.size() && classes.at(car.ClassIndex).Colour != 0)
        return uint32_t(classes.at(car.ClassIndex).Colour);
    for (const TClassLeader& leader : classes)
        if (leader.ClassName == car.ClassName && !car.ClassName.isEmpty() && leader.Colour != 0)
            return uint32_t(leader.Colour);
    return fallback;
}

} // namespace

PitCarLookup::PitCarLookup(const RaceModel& model) : model_(model)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (int i = 0; i < cars.size(); ++i)
        index_.insert(cars.at(i).Number, i);
}

// The index dates from construction, so a position past the end of a list that has since shrunk
// gives null. The pointer refers into the model's list and must not outlive a change to it.
const TCompetitorInfo* PitCarLookup::Find(const QString& numberText) const
{
    QString number = numberText;
    number.remove(QLatin1Char('K')).remove(QLatin1Char('C'));
    const auto it = index_.constFind(number.trimmed());
    if (it == index_.constEnd() || *it >= model_.ViewCompetitors().size())
        return nullptr;
    return &model_.ViewCompetitors().at(*it);
}

PitCellStyle PitWindowTitleStyle(const PitGridColours& colours)
{
    PitCellStyle style;
    style.Background = colours.Title;
    style.Text = ContrastColour(colours.Title, 0);
    return style;
}

PitCellStyle PitWindowCellStyle(const RaceModel& model, const PitCarLookup& cars, const PitWindowGrid& grid, int row,
                                int column, const PitGridColours& colours)
{
    PitCellStyle style;
    // At least 1, as it divides below. With 3, rows 1 to 3 are plain and 4 to 6 shaded.
    const int band = std::max(colours.RowsToShade, 1);
    style.Background = colours.ShadeRows && ((row - 1) / band) % 2 == 1 ? colours.Shaded : colours.Window;
    const QString numberText = grid.Cell(row, 1);
    const QString number = QString(numberText).remove(QLatin1Char('K')).remove(QLatin1Char('C')).trimmed();
    const QString& team = model.TeamCars;
    if (!team.isEmpty() && !number.isEmpty() && InTeamCarList(team, number)) {
        // The first number in the list gets the team car colour, the others the highlight.
        if (team.section(QLatin1Char(','), 0, 0).trimmed() == number) {
            style.Background = colours.TeamCar;
            style.GrowFont = colours.GrowFont;
        } else {
            style.Background = colours.Highlight;
        }
    }
    const TCompetitorInfo* car = cars.Find(numberText);
    uint32_t text = 0;
    if (car) {
        if (colours.CarColorRows && car->CarColor != model.DefaultCarColor)
            style.Background = uint32_t(car->CarColor);
        style.Italic = car->OffTrack;
        // The background so far is the fallback, so a class without a colour keeps the team or row
        // colour.
        if (column == 1 || column == 2)
            style.Background = ClassColourOf(model, *car, style.Background);
        if (column == 1 && HasOwnColour(model, *car)) {
            style.Background = uint32_t(car->CarColor);
            text = uint32_t(car->PenColor);
        }
    }
    // Must come last, since it depends on the final background.
    style.Text = ContrastColour(style.Background, text);
    return style;
}
