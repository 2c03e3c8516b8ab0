/*
 * Collects the numbers of cars with new laps in a pending list it shares with its owner, and
 * spends that list on the open time cards. Each call of DisplayTimeCard takes a fresh list of
 * cards, refreshes those that qualify and then removes from the pending list what the pass used.
 * The two commands go through the same pass and may open a card through the hooks, each of which
 * is tested before it is called.
 */
#include "app/core/timecarddispatch.h"

#include "model/changeset.h"
#include "model/racemodel.h"

TimeCardDispatch::TimeCardDispatch(RaceModel& model, WindowRegistry& windows, QStringList& pending)
    : model_(model), windows_(windows), pending_(pending)
{
}

void TimeCardDispatch::AddPendingCar(const QString& number)
{
    if (!number.isEmpty() && !pending_.contains(number))
        pending_.append(number);
}

void TimeCardDispatch::AddCarsWithChangedLaps(const ModelChangeSet& changes)
{
    const QList<TCompetitorInfo>& list = model_.CompetitorList;
    // A lap change flagged for all cars adds the whole field, so the cars named one by one need no
    // look.
    if (changes.allCarChanges() & CarChangeLaps) {
        for (const TCompetitorInfo& car : list)
            AddPendingCar(car.ActiveNumber);
        return;
    }
    // An index past the end of the competitor list is skipped.
    for (const int32_t index : changes.changedCars())
        if ((changes.carChanges(index) & CarChangeLaps) && index < list.size())
            AddPendingCar(list.at(index).ActiveNumber);
}

QList<std::pair<AnalysisWindow*, TimeCardTarget*>> TimeCardDispatch::Cards() const
{
    QList<std::pair<AnalysisWindow*, TimeCardTarget*>> cards;
    for (AnalysisWindow* window : windows_.Group(WindowGroup::TimeCards)) {
        // The cast gives null for an empty group entry too, so neither those nor windows of
        // another kind get into the result.
        if (auto* card = dynamic_cast<TimeCardTarget*>(window))
            cards.append({window, card});
    }
    return cards;
}

void TimeCardDispatch::AskAndOpen()
{
    const QString teamCar = model_.ReferenceCompetitor.Number;
    std::optional<QString> answer;
    if (hooks.input)
        answer = hooks.input(QStringLiteral("Time Card"), QStringLiteral("Car Number to Display"), teamCar);
    // A cancelled box opens the default: the team car.
    const QString car = answer.value_or(teamCar);
    // A failure to open ends here as an announcement and does not reach the caller.
    try {
        if (hooks.showTimeCard)
            hooks.showTimeCard(car);
    } catch (...) {
        if (hooks.addAnnouncement)
            hooks.addAnnouncement(QStringLiteral("Error Adding TimeCard. Please try again"));
    }
}

void TimeCardDispatch::DisplayTimeCard(TimeCardSender sender)
{
    QList<std::pair<AnalysisWindow*, TimeCardTarget*>> cards = Cards();
    if (sender == TimeCardSender::TimeCardCommand && cards.isEmpty()) {
        AskAndOpen();
        return;
    }

    bool tookPart = false;
    // What the pass took from the pending list goes when every card had its turn: a second card
    // showing the same car refreshes in the same pass.
    QStringList consumed;
    bool takeAll = false;
    for (const auto& [window, card] : cards) {
        if (!window->IsVisible() || card->Refreshing() || !card->HasResult())
            continue;
        // The "Time Card" command refreshes cards with live update off as well; the other senders
        // leave them alone.
        if (sender != TimeCardSender::TimeCardCommand && !card->LiveUpdate())
            continue;
        // Done once per pass, and not at all when no card qualifies.
        if (!tookPart && hooks.buildTimeCardTable)
            hooks.buildTimeCardTable();
        tookPart = true;
        if (card->ShowAll()) {
            card->RefreshTimeCard();
            takeAll = true;
        } else if (!pending_.isEmpty()) {
            // One pending car of this card per tick: the first one it lists.
            const QStringList listed = card->Cars();
            // With 7, 12 and 3 pending, a card listing 12 and 3 uses up 12, a card listing 7 uses
            // up 7, and 3 waits for the next pass.
            for (const QString& car : std::as_const(pending_)) {
                if (listed.contains(car)) {
                    card->RefreshCars();
                    if (!consumed.contains(car))
                        consumed.append(car);
                    break;
                }
            }
        } else {
            card->RefreshCars();
        }
    }
    if (takeAll)
        pending_.clear();
    else
        for (const QString& car : std::as_const(consumed))
            pending_.removeOne(car);

    if (sender == TimeCardSender::TimeCardCommand && !tookPart)
        AskAndOpen();

    if (sender == TimeCardSender::Compare2LapsCommand) {
        // The comparison runs on the last card of the group. If there is none, or it has no
        // result, one is opened first and the cards are read again, since the list is a copy from
        // the start of the call.
        if (cards.isEmpty() || !cards.last().second->HasResult()) {
            if (hooks.showTimeCard)
                hooks.showTimeCard(QStringLiteral("X"));
            cards = Cards();
        }
        if (!cards.isEmpty()) {
            TimeCardTarget* last = cards.last().second;
            // With live update off, later passes of the display loop skip this card.
            last->SetLiveUpdate(false);
            last->Compare2Laps();
        }
    }
}
