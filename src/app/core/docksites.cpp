/*
 * Keeps one lock for a set of docking sites by calling each site's function with the inverse of
 * the lock, first at registration and again at each SetLocked, changed or not.
 */
#include "app/core/docksites.h"

#include <QStringList>

#include <algorithm>

DockSites::DockSites(QObject* parent) : QObject(parent) {}

void DockSites::Register(QObject* owner, const QString& name, SetDockingAllowed apply)
{
    if (!owner || !apply)
        return;
    apply(!locked_);
    sites_.push_back({owner, name, std::move(apply)});
    // The pointer from destroyed is only compared, not dereferenced, and every site of that owner
    // goes at once.
    connect(owner, &QObject::destroyed, this,
            [this](QObject* gone) { std::erase_if(sites_, [gone](const Site& site) { return site.owner == gone; }); });
}

void DockSites::SetLocked(bool locked)
{
    const bool changed = locked != locked_;
    locked_ = locked;
    // Every site is set on every call: a site whose lock was changed behind our back is set again.
    for (const Site& site : sites_)
        site.apply(!locked);
    if (changed)
        emit lockChanged(locked);
}

QStringList DockSites::Names() const
{
    QStringList names;
    for (const Site& site : sites_)
        names.append(site.name);
    return names;
}

QString DockingCaption(bool locked)
{
    return locked ? QStringLiteral("Docking Locked") : QStringLiteral("Docking Unlocked");
}
