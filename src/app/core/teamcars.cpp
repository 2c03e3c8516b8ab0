/*
 * Turns the comma-separated team-car text into one normal form and edits it by splitting it into
 * numbers, changing that list and joining it again. The edits take and return plain strings and
 * leave the model alone. ApplyTeamCars is the step that stores a list in the model, and it
 * refreshes the index and the reference copy along with it.
 */
#include "app/core/teamcars.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/teamcarwrite.h"

#include <QRegularExpression>

QString NormaliseTeamCars(const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(','));
}

void ApplyTeamCars(RaceModel& model, const QString& list)
{
    model.TeamCars = NormaliseTeamCars(list);
    const QString first = model.TeamCars.section(QLatin1Char(','), 0, 0);
    // An empty list has an empty first section, so it gives -1 without a lookup.
    model.TeamCarIndex = first.isEmpty() ? -1 : FindCompetitor(model, first, false);
    if (model.TeamCarIndex >= 0)
        TakeReferenceCopy(model, model.CompetitorList[model.TeamCarIndex]);
    else
        model.ReferenceCompetitor.Number.clear();
}

namespace {

QStringList TeamCarNumbers(const QString& list)
{
    return NormaliseTeamCars(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

QString FindCarTeamList(const QString& list, const QString& answer)
{
    const QString typed = answer.trimmed();
    if (typed == QLatin1String("x") || typed == QLatin1String("X"))
        return {};
    QStringList numbers = TeamCarNumbers(list);
    // With the list "12,7,12" the answer "x12" leaves "7".
    if (typed.startsWith(QLatin1Char('x'))) {
        numbers.removeAll(typed.mid(1).trimmed());
        return numbers.join(QLatin1Char(','));
    }
    const QStringList front = TeamCarNumbers(typed);
    // Taking the numbers out before putting them in front is what moves them: "12,7,3" with the
    // answer "3 9" becomes "3,9,12,7". A number that was not in the list is added as well.
    for (const QString& number : front)
        numbers.removeAll(number);
    QStringList result;
    for (const QString& number : front)
        if (!result.contains(number))
            result.append(number);
    return (result + numbers).join(QLatin1Char(','));
}

QString ToggleTeamCar(const QString& list, const QString& number, bool atEnd)
{
    QStringList numbers = TeamCarNumbers(list);
    const QString car = number.trimmed();
    if (car.isEmpty())
        return numbers.join(QLatin1Char(','));
    if (numbers.contains(car)) {
        // The first occurrence, as the list is kept without repeats.
        numbers.removeOne(car);
    } else if (atEnd) {
        numbers.append(car);
    } else {
        numbers.prepend(car);
    }
    return numbers.join(QLatin1Char(','));
}
