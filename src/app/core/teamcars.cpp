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
    model.TeamCarIndex = first.isEmpty() ? -1 : FindCompetitor(model, first, false);
    if (model.TeamCarIndex >= 0)
        TakeReferenceCopy(model, model.CompetitorList[model.TeamCarIndex]);
    else
        model.ReferenceCompetitor.Number.clear();
}
