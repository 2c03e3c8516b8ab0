#pragma once

// Opening and refreshing the time cards (TfrmMain.DisplayTimeCard): from the "Time Card" and
// "Compare 2 Laps" commands, and from the display loop for the cars that completed a lap since the
// cards were last refreshed (PendingTimeCardCars). The display loop hands each card at most one
// pending car per tick, so a burst of laps is spread over the following ticks instead of
// refreshing every card for every car at once.
//
// The cards are the WindowGroup::TimeCards entries of the WindowRegistry that derive from
// TimeCardTarget.

#include "app/core/windowregistry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ModelChangeSet;
class RaceModel;

// What the dispatch asks of a time card window.
class TimeCardTarget
{
public:
    TimeCardTarget() = default;
    TimeCardTarget(const TimeCardTarget&) = delete;
    TimeCardTarget& operator=(const TimeCardTarget&) = delete;
    virtual ~TimeCardTarget() = default;

    // In the middle of its own refresh.
    virtual bool Refreshing() const = 0;
    // Has its result table (a card that never filled it takes no part).
    virtual bool HasResult() const = 0;
    // "Live Update" is checked.
    virtual bool LiveUpdate() const = 0;
    virtual void SetLiveUpdate(bool checked) = 0;
    // "Show All" is checked: the card lists every car.
    virtual bool ShowAll() const = 0;
    // The car numbers the card lists.
    virtual QStringList Cars() const = 0;
    // Rebuilds the whole card ("Show All").
    virtual void RefreshTimeCard() = 0;
    // Refreshes the card as its "Refresh" item does.
    virtual void RefreshCars() = 0;
    // Runs "Compare 2 Laps".
    virtual void Compare2Laps() = 0;
};

enum class TimeCardSender { DisplayLoop, TimeCardCommand, Compare2LapsCommand };

class TimeCardDispatch
{
public:
    // `pending` is the list of car numbers whose cards wait for the display loop (each once; the
    // feed processing adds a car when it completes a lap). All three outlive the dispatch.
    TimeCardDispatch(RaceModel& model, WindowRegistry& windows, QStringList& pending);

    struct Hooks
    {
        // Opens the card of a car number or brings forward the one showing it (ShowTimeCard);
        // throws when it cannot.
        std::function<void(const QString& carNumber)> showTimeCard;
        // Brings the time-card table of the session database up to date before the first card
        // refreshes.
        std::function<void()> buildTimeCardTable;
        // The input box; none when cancelled. Unset: cancelled.
        std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
            input;
        // The announcement list.
        std::function<void(const QString& text)> addAnnouncement;
    };
    Hooks hooks;

    // Adds a car that completed a lap, unless it is pending already.
    void AddPendingCar(const QString& number);
    // Adds the cars whose laps a display tick's change set names: the decoding worker ("Use
    // ProcessInputThread") reports no completed laps of its own.
    void AddCarsWithChangedLaps(const ModelChangeSet& changes);
    bool HasPendingCars() const { return !pending_.isEmpty(); }

    void DisplayTimeCard(TimeCardSender sender);

private:
    QList<std::pair<AnalysisWindow*, TimeCardTarget*>> Cards() const;
    // Asks for a car number (the team car's by default) and opens its card.
    void AskAndOpen();

    RaceModel& model_;
    WindowRegistry& windows_;
    QStringList& pending_;
};
