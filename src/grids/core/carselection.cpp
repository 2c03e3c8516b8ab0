/*
 * Finds cars by number and changes their check mark or status directly in the live list. Each edit
 * is also recorded in the model's Changes. The two functions that save change and mark the cars
 * first, then write the colours file, so the result of the write never decides whether the edit
 * stands.
 */
#include "grids/core/carselection.h"

#include "model/carcolours.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"

int ToggleCarSelected(RaceModel& model, const QString& number, bool* saved)
{
    const int index = number.isEmpty() ? -1 : FindCompetitor(model, number, false);
    // Cleared before the index is tested, so an unknown or empty number also reports that nothing
    // was written.
    if (saved)
        *saved = false;
    if (index < 0)
        return -1;
    TCompetitorInfo& car = model.CompetitorList[index];
    car.Selected = !car.Selected;
    // Marked before the save, so the new check mark is recorded as a change even when the write
    // fails.
    model.Changes.markCar(index, CarChangeEntry);
    const bool written = SaveCarColours(model, car);
    if (saved)
        *saved = written;
    return index;
}

bool SetCarsSelected(RaceModel& model, const QList<QString>& numbers, bool selected)
{
    MarkCarsSelected(model, numbers, selected);
    return SaveAllCarColours(model);
}

void MarkCarsSelected(RaceModel& model, const QList<QString>& numbers, bool selected)
{
    for (const QString& number : numbers) {
        const int index = number.isEmpty() ? -1 : FindCompetitor(model, number, false);
        if (index >= 0) {
            model.CompetitorList[index].Selected = selected;
            model.Changes.markCar(index, CarChangeEntry);
        }
    }
}

std::optional<QString> HiddenStatus(const QString& status)
{
    if (status == QLatin1String("Active") || status.compare(QLatin1String("IN PIT"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(Active)");
    return std::nullopt;
}

void HideAllCars(RaceModel& model)
{
    for (TCompetitorInfo& car : model.CompetitorList)
        car.Status = car.Status == QLatin1String("Active") ? QStringLiteral("(Active)") : QStringLiteral("(Pit)");
    model.Changes.markAllCars(CarChangeStanding);
}
