#pragma once

// The places that windows dock into (the main window's page controls and side panel, the dock
// host's pages, every analysis window's docking handler). "Docking Locked" governs them all: while
// it is checked no window docks into or undocks from any of them.
//
// Window management registers each site with the function that sets its lock; the option handler
// sets the lock of every site at once. A site registered later takes the current lock at once. A
// site goes with its owner object.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class DockSites : public QObject
{
    Q_OBJECT

public:
    // Sets the lock of one site: true = docking allowed.
    using SetDockingAllowed = std::function<void(bool allowed)>;

    explicit DockSites(QObject* parent = nullptr);

    // Registers a site owned by `owner` (not null); the site takes the current lock now. It is
    // dropped when the owner is destroyed.
    void Register(QObject* owner, const QString& name, SetDockingAllowed apply);
    // Locks or unlocks every registered site.
    void SetLocked(bool locked);
    bool Locked() const { return locked_; }
    // The names of the registered sites, in order of registration.
    QStringList Names() const;

signals:
    void lockChanged(bool locked);

private:
    struct Site
    {
        QObject* owner;
        QString name;
        SetDockingAllowed apply;
    };
    std::vector<Site> sites_;
    bool locked_ = true;
};

// The caption of the "Docking Locked" item for its state.
QString DockingCaption(bool locked);
