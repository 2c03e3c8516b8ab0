/*
 * Builds the texts of a printed map as plain strings. PrintedMapTitle wraps the model and the view
 * in a PrintedTitle, settles the cases that need no overlay comparison, and otherwise hands over
 * to the method of the overlay shown. Those methods pick the laps to compare and pass them to
 * TwoCars or TeamAgainst, which fix the wording. Cars other than the team car come from the view's
 * competitor list, and an index from an order or a lookup is tested against its size before use.
 */
#include "trackmap/printedmap.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/rankrules.h"
#include "shared/timetext.h"

namespace {

// The cars and laps a title line reads.
struct PrintedTitle
{
    // Both members are references, so a PrintedTitle must not outlive the model and view it was
    // made from; PrintedMapTitle keeps it as a local.
    RaceModel& model;
    const PrintedMapView& view;

    const ArrayOfCompetitors& cars() const { return model.ViewCompetitors(); }
    const TCompetitorInfo& team() const { return model.ReferenceCompetitor; }

    // A lap time in seconds as the titles write it.
    QString LT(const TLapTimes& lap) const { return OverlayTimeText(model.ViewSession, lap.LapTime); }

    // The car of a number, or none; no record is made for an unknown number.
    const TCompetitorInfo* Car(const QString& number) const
    {
        // The index is checked at both ends so that a number without a car comes out as null. The
        // pointer leads into the view's list and holds only while that list is unchanged.
        const int index = FindCompetitor(model, number, false);
        return index >= 0 && index < cars().size() ? &cars()[index] : nullptr;
    }
    // The car at a place of an order, where the callers here count the first car as 1; null when
    // the order is too short or its entry points outside the view's list. A negative position is
    // not tested for.
    const TCompetitorInfo* At(const TArrayOfScoreboard& order, qsizetype position) const
    {
        if (position >= order.size())
            return nullptr;
        const int index = order[position].CompetitorIndex;
        return index >= 0 && index < cars().size() ? &cars()[index] : nullptr;
    }

    // "<head>Car #A (t) Vs. Car #B (t)" of the two chosen cars.
    QString TwoCars(const QString& head, MapOverlay overlay) const
    {
        const QString& n1 = view.Options.RegNr1;
        const QString& n2 = view.Options.RegNr2;
        const TCompetitorInfo* a = Car(n1);
        const TCompetitorInfo* b = Car(n2);
        // Stands in for the lap of a number without a car: the number is still printed as given,
        // with the time text of a default lap, so the line keeps its form.
        const TLapTimes none;
        return head + QStringLiteral("Car #") + n1 + QStringLiteral(" (") + LT(a ? OverlayLapOf(*a, overlay) : none) +
               QStringLiteral(") Vs. Car #") + n2 + QStringLiteral(" (") + LT(b ? OverlayLapOf(*b, overlay) : none) +
               QStringLiteral(")");
    }

    QString TeamAgainst(const QString& head, const TLapTimes& own, const QString& middle, const TLapTimes& other) const
    {
        return head + QStringLiteral("Car #") + team().Number + QStringLiteral(" (") + LT(own) + QStringLiteral(") ") +
               middle + QStringLiteral(" (") + LT(other) + QStringLiteral(")");
    }

    QString BestLap() const
    {
        const TArrayOfScoreboard& running = model.ViewOrder();
        // Places start at entry 1, so a size of 1 leaves nothing to compare. The test comes before
        // the two-car case, which therefore also gives an empty line then.
        if (running.size() <= 1)
            return {};
        const QString head = QStringLiteral("Best Lap Comparison: ");
        if (view.Options.Compare2Cars)
            return TwoCars(head, MapOverlay::BestLap);
        // In a race the first car of the overall ranking is taken once that has an entry.
        // Otherwise it is the first of the view's order, or the second when the team car leads:
        // with a size of 3 and the team at position 1, entry 2 is taken, while a size of 2 has no
        // entry 2 and entry 1 is used.
        const TCompetitorInfo* reference = nullptr;
        if (IsRaceRunType(model.ViewSession) && model.OverallRankOrder.size() > 1)
            reference = At(model.OverallRankOrder, 1);
        else if (team().Position == 1 && running.size() > 2)
            reference = At(running, 2);
        else
            reference = At(running, 1);
        if (!reference)
            return {};
        return TeamAgainst(head, team().BestLap, QStringLiteral("Vs. Car #") + reference->Number, reference->BestLap);
    }

    QString BestSplits() const
    {
        if (view.Options.Compare2Cars)
            return TwoCars(QStringLiteral("Best Splits Comparison: "), MapOverlay::BestSplits);
        if (view.Options.VsP1) {
            const int classIndex = team().ClassIndex;
            // Stays null when the team car's class is not in the table or the class has no valid
            // leader index; the time shown is then that of the session's best sections.
            const TCompetitorInfo* leader = nullptr;
            if (classIndex >= 0 && classIndex < model.ClassTable.size()) {
                const int index = model.ClassTable[classIndex].LeaderIndex;
                leader = index >= 0 && index < cars().size() ? &cars()[index] : nullptr;
            }
            // Without a class leader the line names no car.
            return TeamAgainst(QStringLiteral("Best Splits: "), team().BestSections,
                               QStringLiteral("vs. P1 - #") + (leader ? leader->Number : QString()),
                               leader ? leader->BestSections : model.SessionBestSections);
        }
        return TeamAgainst(QStringLiteral("Best Splits Comparison: "), team().BestSections,
                           QStringLiteral("Vs. Optimal Lap"), model.SessionBestSections);
    }

    QString BestRollingLap() const
    {
        if (view.Options.Compare2Cars)
            return TwoCars(QStringLiteral("Best Rolling Lap Comparison: "), MapOverlay::BestRollingLap);
        const TArrayOfScoreboard& running = model.ViewOrder();
        // A size of 3 means two places besides entry 0. With fewer, or with an invalid index at
        // entry 1, the first car of the view's list steps in, so the line is empty only when that
        // list is.
        const TCompetitorInfo* p1 = running.size() >= 3 ? At(running, 1) : nullptr;
        if (!p1 && !cars().isEmpty())
            p1 = &cars().front();
        if (!p1)
            return {};
        return TeamAgainst(QStringLiteral("Best Rolling Lap: "), team().BestRollingLap,
                           QStringLiteral("vs. P1 - Car #") + p1->Number, p1->BestRollingLap);
    }

    QString CompareLaps() const
    {
        // The number comes from the options and the lap from the view, and nothing here ties the
        // two together: the caller must fill RegNr1 with CompareLap1 and RegNr2 with CompareLap2
        // as pairs.
        const auto side = [this](const QString& number, const TLapTimes& lap) {
            return QStringLiteral("Car #") + number + QStringLiteral(" Lap ") + QString::number(lap.Lap) +
                   QStringLiteral(" (") + LT(lap) + QStringLiteral(")");
        };
        return QStringLiteral("Compare 2 Laps: ") + side(view.Options.RegNr1, view.CompareLap1) +
               QStringLiteral(" vs. ") + side(view.Options.RegNr2, view.CompareLap2);
    }
};

} // namespace

QString PrintedMapTitle(RaceModel& model, const PrintedMapView& view)
{
    const PrintedTitle title{model, view};
    // Tested first, so the two laps win over an overlay that is set at the same time.
    if (view.Compare2Laps)
        return title.CompareLaps();
    if (!view.Overlay)
        return {};
    // A team car without a lap of the overlay's kind: the page says so, as the window does, over
    // the default map.
    if (!view.Options.Compare2Cars && !OverlayLapHasData(model, OverlayLapOf(model.ReferenceCompetitor, *view.Overlay)))
        return OverlayNoDataText(*view.Overlay, model.ReferenceCompetitor.Number);
    switch (*view.Overlay) {
    case MapOverlay::BestLap:
        return title.BestLap();
    case MapOverlay::BestSplits:
        return title.BestSplits();
    case MapOverlay::BestRollingLap:
        // Left to the return after the switch, so that every path ends with a value.
        break;
    }
    return title.BestRollingLap();
}

QString PrintedMapSubtitle(const TSessionInfo& session)
{
    // The time after "Printed at: " is the session's own text; no clock is read here.
    return session.EventName + QLatin1Char('-') + session.TrackName + QStringLiteral(" [") + session.SessionCode +
           QStringLiteral("] Printed at: ") + session.TimeOfDayText + QStringLiteral(" SessionTime:") +
           FormatSeconds(session.ElapsedSeconds, true, 3);
}

QString PrintedMapJobTitle(RaceModel& model, bool compare2Cars, const QString& regNr1)
{
    const TCompetitorInfo* car = &model.ReferenceCompetitor;
    QString number = car->Number;
    if (compare2Cars) {
        // The number is kept apart from the car, so it is printed even when no car is found. Only
        // the names are then empty: for an unknown 99 the title starts "Car #99 -   (".
        number = regNr1;
        const int index = FindCompetitor(model, regNr1, false);
        car = index >= 0 && index < model.ViewCompetitors().size() ? &model.ViewCompetitors()[index] : nullptr;
    }
    const TSessionInfo& session = model.ViewSession;
    return QStringLiteral("Car #") + number + QStringLiteral(" - ") + (car ? car->FirstName : QString()) +
           QLatin1Char(' ') + (car ? car->LastName : QString()) + QStringLiteral(" (") + session.EventName +
           QLatin1Char(' ') + session.SessionCode + QLatin1Char(')');
}
