#include "app/core/timecarddispatch.h"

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

QList<std::pair<AnalysisWindow*, TimeCardTarget*>> TimeCardDispatch::Cards() const
{
    QList<std::pair<AnalysisWindow*, TimeCardTarget*>> cards;
    for (AnalysisWindow* window : windows_.Group(WindowGroup::TimeCards)) {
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
    for (const auto& [window, card] : cards) {
        if (!window->IsVisible() || card->Refreshing() || !card->HasResult())
            continue;
        if (sender != TimeCardSender::TimeCardCommand && !card->LiveUpdate())
            continue;
        if (!tookPart && hooks.buildTimeCardTable)
            hooks.buildTimeCardTable();
        tookPart = true;
        if (card->ShowAll()) {
            card->RefreshTimeCard();
            pending_.clear();
        } else if (!pending_.isEmpty()) {
            // One pending car of this card per tick: the first one it lists.
            const QStringList listed = card->Cars();
            for (qsizetype i = 0; i < pending_.size(); ++i) {
                if (listed.contains(pending_.at(i))) {
                    card->RefreshCars();
                    pending_.removeAt(i);
                    break;
                }
            }
        } else {
            card->RefreshCars();
        }
    }

    if (sender == TimeCardSender::TimeCardCommand && !tookPart)
        AskAndOpen();

    if (sender == TimeCardSender::Compare2LapsCommand) {
        if (cards.isEmpty() || !cards.last().second->HasResult()) {
            if (hooks.showTimeCard)
                hooks.showTimeCard(QStringLiteral("X"));
            cards = Cards();
        }
        if (!cards.isEmpty()) {
            TimeCardTarget* last = cards.last().second;
            last->SetLiveUpdate(false);
            last->Compare2Laps();
        }
    }
}
