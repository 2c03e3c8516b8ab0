/*
 * Keeps windows under keys and in indexed groups, with a pointer back from each window to its
 * registry so that either side can be destroyed first. Entries are changed in a fixed order:
 * attach the new window, store it, then release the old one, which is let go only if no other
 * entry still holds it.
 */
#include "app/core/windowregistry.h"

#include <utility>

AnalysisWindow::~AnalysisWindow()
{
    if (registry_)
        registry_->Forget(this);
}

WindowRegistry::~WindowRegistry()
{
    // A window that outlives the registry must not call Forget on it from its destructor.
    for (AnalysisWindow* window : std::as_const(named_))
        window->registry_ = nullptr;
    for (const QList<AnalysisWindow*>& group : groups_)
        for (AnalysisWindow* window : group)
            if (window)
                window->registry_ = nullptr;
}

void WindowRegistry::Register(const QString& key, AnalysisWindow* window)
{
    if (!window) {
        Unregister(key);
        return;
    }
    Attach(window);
    AnalysisWindow* previous = named_.value(key);
    named_.insert(key, window);
    if (!previous)
        order_.append(key);
    else if (previous != window)
        Release(previous);
}

void WindowRegistry::Unregister(const QString& key)
{
    AnalysisWindow* previous = named_.take(key);
    if (!previous)
        return;
    order_.removeOne(key);
    Release(previous);
}

AnalysisWindow* WindowRegistry::Find(const QString& key) const
{
    return named_.value(key);
}

const QList<AnalysisWindow*>& WindowRegistry::Group(WindowGroup group) const
{
    return groups_[static_cast<size_t>(group)];
}

void WindowRegistry::ResizeGroup(WindowGroup group, qsizetype count)
{
    QList<AnalysisWindow*>& list = GroupList(group);
    // Copied before the resize, as the windows can be released only once the group no longer holds
    // them. A negative count empties the group.
    const QList<AnalysisWindow*> dropped = list.mid(qMin(count, list.size()));
    list.resize(qMax<qsizetype>(count, 0), nullptr);
    for (AnalysisWindow* window : dropped)
        if (window)
            Release(window);
}

void WindowRegistry::SetGroupEntry(WindowGroup group, qsizetype index, AnalysisWindow* window)
{
    if (index < 0)
        return;
    // Setting index 4 in a group of two adds entries 2 and 3 as empty ones.
    QList<AnalysisWindow*>& list = GroupList(group);
    if (index >= list.size())
        list.resize(index + 1, nullptr);
    AnalysisWindow* previous = list[index];
    if (window)
        Attach(window);
    list[index] = window;
    if (previous && previous != window)
        Release(previous);
}

qsizetype WindowRegistry::AddToGroup(WindowGroup group, AnalysisWindow* window)
{
    QList<AnalysisWindow*>& list = GroupList(group);
    SetGroupEntry(group, list.size(), window);
    return list.size() - 1;
}

void WindowRegistry::ClearGroup(WindowGroup group)
{
    ResizeGroup(group, 0);
}

bool WindowRegistry::Holds(const AnalysisWindow* window) const
{
    for (const AnalysisWindow* held : named_)
        if (held == window)
            return true;
    for (const QList<AnalysisWindow*>& group : groups_)
        if (group.contains(window))
            return true;
    return false;
}

void WindowRegistry::Attach(AnalysisWindow* window)
{
    // Clears the entries in the former registry, which would otherwise keep a pointer that the
    // window's destructor no longer removes.
    if (window->registry_ && window->registry_ != this)
        window->registry_->Forget(window);
    window->registry_ = this;
}

void WindowRegistry::Release(AnalysisWindow* window)
{
    if (window->registry_ == this && !Holds(window))
        window->registry_ = nullptr;
}

// A window may stand under several keys and in several groups, so the search does not stop at the
// first match. Group entries are set to null and not taken out, which keeps the indexes of the
// others.
void WindowRegistry::Forget(AnalysisWindow* window)
{
    for (auto it = named_.begin(); it != named_.end();) {
        if (it.value() == window) {
            // The key has to be read before erase makes the iterator invalid.
            order_.removeOne(it.key());
            it = named_.erase(it);
        } else {
            ++it;
        }
    }
    for (QList<AnalysisWindow*>& group : groups_)
        for (AnalysisWindow*& entry : group)
            if (entry == window)
                entry = nullptr;
    window->registry_ = nullptr;
}
