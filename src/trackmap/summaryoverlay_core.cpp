#include "trackmap/summaryoverlay.h"

#include "model/competitorregistry.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "model/rankrules.h"

#include <QRegularExpression>

SummaryChoice ChooseSummaryLaps(RaceModel& model, bool vsBestSplits)
{
    SummaryChoice choice;
    if (model.SessionBestSections.LapTime <= 0) {
        choice.DefaultMap = true;
        return choice;
    }
    choice.Laps.push_back({model.SessionBestSections, QStringLiteral("Optimal")});
    choice.Caption = QStringLiteral("Summary");
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const auto append = [&](int index) {
        if (index < 0 || index >= cars.size())
            return false;
        const TCompetitorInfo& car = cars[index];
        choice.Laps.push_back({vsBestSplits ? car.BestSections : car.BestLap, car.LastName});
        return true;
    };

    const TArrayOfScoreboard& running = model.ViewOrder();
    if (running.size() > 1) {
        const bool byRank = IsRaceRunType(model.CurrentSession) && model.OverallRankOrder.size() > 1;
        const int p1 = byRank ? model.OverallRankOrder[1].CompetitorIndex : running[1].CompetitorIndex;
        if (append(p1))
            choice.Caption = vsBestSplits ? QStringLiteral("Summary vs Best Splits") : QStringLiteral("Summary vs Best Lap");
    }
    // The team car first, then the follow cars; a team car that is P1 is listed twice.
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    for (const QString& number : model.TeamCars.split(separators, Qt::SkipEmptyParts))
        append(FindCompetitor(model, number, false));

    QList<SummaryLap>& laps = choice.Laps;
    if (laps.size() >= 3) {
        ComputeLapDelta(model, choice.Delta, laps[2].Lap, vsBestSplits ? laps[0].Lap : laps[1].Lap, false);
    } else if (laps.size() == 2) {
        ComputeLapDelta(model, choice.Delta, laps[1].Lap, laps[0].Lap, false);
        choice.Caption = QStringLiteral("Summary vs Best Splits");
    }
    return choice;
}
