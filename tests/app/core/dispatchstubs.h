#pragma once

// Stand-ins for the windows the refresh dispatchers and the time-card dispatch call: each counts
// its refresh calls and can be hidden, made to decline an event, or made to throw.

#include "app/core/refreshdispatchers.h"
#include "app/core/timecarddispatch.h"
#include "model/changeset.h"
#include "shared/inifile.h"

#include <QMap>
#include <QStringList>

#include <stdexcept>

class CountingWindow : public AnalysisWindow, public RefreshTarget
{
public:
    explicit CountingWindow(QString name, QStringList* calls = nullptr) : name_(std::move(name)), calls_(calls) {}

    bool visible = true;
    // Events the window's own options decline (F3 on manual update, a map showing no comparison).
    QList<RefreshEvent> declined;
    bool throws = false;
    QMap<RefreshEvent, int> refreshed;

    int Count(RefreshEvent event) const { return refreshed.value(event); }
    int Total() const
    {
        int total = 0;
        for (int n : refreshed)
            total += n;
        return total;
    }

    bool IsVisible() const override { return visible; }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}
    bool Follows(RefreshEvent event) const override { return !declined.contains(event); }
    void Refresh(RefreshEvent event) override
    {
        if (calls_)
            calls_->append(name_);
        if (throws)
            throw std::runtime_error("refresh failed");
        ++refreshed[event];
    }
    // The display tick's hand-over: the last set and the number of hand-overs; a shown refresh
    // notes the session kinds of the set it was handed.
    int ticks = 0;
    ModelChangeSet handed;
    QList<SessionChanges> shownWith;
    void TickChanges(const ModelChangeSet& changes) override
    {
        ++ticks;
        handed = changes;
    }
    void RefreshShown() override { shownWith.append(handed.sessionChanges()); }

private:
    QString name_;
    QStringList* calls_;
};

class StubTimeCard : public AnalysisWindow, public TimeCardTarget
{
public:
    explicit StubTimeCard(QStringList cars) : cars_(std::move(cars)) {}

    bool visible = true;
    bool refreshing = false;
    bool hasResult = true;
    bool liveUpdate = true;
    bool showAll = false;
    int fullRefreshes = 0;
    int carRefreshes = 0;
    int comparisons = 0;

    bool IsVisible() const override { return visible; }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}
    bool Refreshing() const override { return refreshing; }
    bool HasResult() const override { return hasResult; }
    bool LiveUpdate() const override { return liveUpdate; }
    void SetLiveUpdate(bool checked) override { liveUpdate = checked; }
    bool ShowAll() const override { return showAll; }
    QStringList Cars() const override { return cars_; }
    void RefreshTimeCard() override { ++fullRefreshes; }
    void RefreshCars() override { ++carRefreshes; }
    void Compare2Laps() override { ++comparisons; }

private:
    QStringList cars_;
};
