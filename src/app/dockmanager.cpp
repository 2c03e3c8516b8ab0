/*
 * Moves windows between floating and a registered site by reparenting them. Dock notes the
 * window's parent, flags and rectangle in floating_ before it changes anything, and Undock takes
 * that record out again to rebuild the window. DockOnto, Float and RestoreDock are built on these
 * two; Float and RestoreDock raise overrideLock_ for the length of the call so that the lock does
 * not stop them. Which site holds a window is read from the widget tree each time, not stored.
 * Sites have to be registered before a window can dock into them.
 */
#include "app/dockmanager.h"

#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "shared/inifile.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QRubberBand>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <numeric>

namespace {

// The item of a window with that caption (without "&"), or null.
QAction* ItemCaptioned(QWidget* window, const QString& caption)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        QString text = action->text();
        // Every "&" is dropped before comparing, so an item written "Hide &Borders" matches "Hide
        // Borders".
        text.remove(QLatin1Char('&'));
        if (text == caption)
            return action;
    }
    return nullptr;
}

} // namespace

// The title watch is set up but not started, because locked_ begins as true; the first
// SetLocked(false) starts it.
DockManager::DockManager(QObject* parent) : QObject(parent), titleDrag_(QApplication::startDragDistance())
{
    titleWatch_ = new QTimer(this);
    titleWatch_->setInterval(TitleWatchInterval);
    connect(titleWatch_, &QTimer::timeout, this, &DockManager::WatchTitles);
    dropWait_ = new QTimer(this);
    dropWait_->setSingleShot(true);
    dropWait_->setInterval(300);
    // If the 300 ms run out, the released title drag ends as one that moved nothing.
    connect(dropWait_, &QTimer::timeout, this, [this] { FinishTitleDrop(false); });
}

DockManager::~DockManager()
{
    delete indicator_;
}

void DockManager::AddTabSite(QTabWidget* tabs, QWidget* keptPage)
{
    // The object name is copied here, so it must be set before the control is registered.
    sites_.append({tabs->objectName(), Kind::Tabs, tabs, nullptr, keptPage});
    // A docked window is taken out by dragging its tab.
    tabs->tabBar()->installEventFilter(this);
}

void DockManager::AddPanelSite(QWidget* panel, QSplitter* splitter)
{
    sites_.append({panel->objectName(), Kind::Panel, panel, splitter, nullptr});
    // The panel starts closed and gets a width when a window docks into it.
    SetPanelWidth(sites_.last(), 0);
}

void DockManager::AddSplitterSite(QSplitter* splitter)
{
    sites_.append({splitter->objectName(), Kind::Splitter, splitter, splitter, nullptr});
}

TfrmDockHost* DockManager::Host() const
{
    return host_;
}

void DockManager::SetHost(TfrmDockHost* host)
{
    host_ = host;
    if (host) {
        AddTabSite(host->pgPageControl, nullptr);
        WatchTopLevel(host);
    }
}

QStringList DockManager::SiteNames() const
{
    QStringList names;
    for (const Site& site : sites_)
        names.append(site.name);
    return names;
}

const DockManager::Site* DockManager::FindSite(const QString& name) const
{
    // A site whose widget was destroyed keeps its entry but has a null container, so it is passed
    // over and a later site of the same name is found. The returned pointer points into sites_: do
    // not hold it across a call that may add a site, such as EnsureHost.
    for (const Site& site : sites_)
        if (site.container && site.name == name)
            return &site;
    return nullptr;
}

const DockManager::Site* DockManager::SiteHolding(const QWidget* window) const
{
    if (!window || window->isWindow())
        return nullptr;
    for (const Site& site : sites_) {
        if (!site.container)
            continue;
        // A tab control keeps its pages in an inner stack, so a page's parent is not the control
        // itself and indexOf has to be asked. Panel and splitter children do have the site as
        // their parent.
        if (site.kind == Kind::Tabs) {
            if (static_cast<QTabWidget*>(site.container.data())->indexOf(const_cast<QWidget*>(window)) >= 0)
                return &site;
        } else if (window->parentWidget() == site.container) {
            return &site;
        }
    }
    return nullptr;
}

QString DockManager::SiteOf(const QWidget* window) const
{
    const Site* site = SiteHolding(window);
    return site ? site->name : QString();
}

void DockManager::SetLocked(bool locked)
{
    // Setting the state it already has emits nothing; that includes SetLocked(true) on a new
    // manager.
    if (locked_ == locked)
        return;
    locked_ = locked;
    // A title drag is looked for only while windows may dock.
    CancelDrag();
    titleDrag_.Reset();
    if (locked)
        titleWatch_->stop();
    else
        titleWatch_->start();
    emit lockChanged(locked);
}

bool DockManager::Dock(QWidget* window, const QString& siteName)
{
    const Site* site = FindSite(siteName);
    if (!window || !site || !window->isWindow() || !DockSiteAccepts(site->name, window->objectName(), Blocked()))
        return false;
    // This must come before the reparenting, which replaces the flags and makes the geometry
    // relative to the new parent.
    floating_.insert(window, {window->parentWidget(), window->windowFlags(), window->geometry()});
    window->setProperty(DockMoveProperty, true);
    // The mark is cleared on every way out, after the signal at the end, so receivers connected
    // directly still see it set.
    const auto moved = qScopeGuard([window] { window->setProperty(DockMoveProperty, false); });
    // One connection per window, however often it docks. The tables are keyed by address, so the
    // entries must go with the window, or a new window at the same address would inherit them.
    if (!watched_.contains(window)) {
        watched_.insert(window);
        connect(window, &QObject::destroyed, this, [this, window] {
            floating_.remove(window);
            watched_.remove(window);
        });
    }

    switch (site->kind) {
    case Kind::Tabs: {
        auto* tabs = static_cast<QTabWidget*>(site->container.data());
        window->setParent(tabs, Qt::Widget);
        const int index = tabs->addTab(window, window->windowTitle());
        // The tab reads the window's caption, also when the window retitles itself later.
        connect(window, &QWidget::windowTitleChanged, tabs, [tabs, window](const QString& title) {
            // The index is looked up at each title change, since it shifts when other pages come
            // or go.
            if (const int at = tabs->indexOf(window); at >= 0)
                tabs->setTabText(at, title);
        });
        tabs->setCurrentIndex(index);
        window->show();
        // A map window on the main tabs loses its border, and floats again without one.
        if (site->name == DockSiteName::MainTabs && window->inherits("TfrmCarTracker"))
            if (QAction* hideBorders = ItemCaptioned(window, QStringLiteral("Hide Borders"))) {
                hideBorders->setChecked(true);
                // The record was taken while the window still had its border, so the flag is added
                // there for Undock to apply.
                floating_[window].flags |= Qt::FramelessWindowHint;
            }
        AfterTabsChanged(*site);
        break;
    }
    case Kind::Panel:
        // Read before the panel's layout can resize the window; this width then opens the panel.
        LinearMapDockWidth = window->width();
        window->setParent(site->container, Qt::Widget);
        if (QLayout* layout = site->container->layout())
            layout->addWidget(window);
        window->show();
        if (QAction* undock = window->findChild<QAction*>(QStringLiteral("mnuUndock")))
            undock->setVisible(true);
        SetPanelWidth(*site, LinearMapDockWidth);
        break;
    case Kind::Splitter:
        site->splitter->addWidget(window);
        window->show();
        break;
    }
    emit windowDocked(window, site->name);
    return true;
}

TfrmDockHost* DockManager::EnsureHost()
{
    if (!host_ && makeHost)
        makeHost();
    return host_;
}

bool DockManager::DockOnto(QWidget* target, QWidget* dropped)
{
    // Tests locked_ itself, not Blocked(), so overrideLock_ does not open this way in.
    if (!target || !dropped || target == dropped || locked_)
        return false;
    // Only a floating window takes a dropped one: a window docked in the host or in a main-window
    // site is no dock site.
    if (!target->isWindow() || !EnsureHost())
        return false;
    QTabWidget* pages = host_->pgPageControl;
    if (pages->count() == 0)
        host_->setGeometry(target->geometry());
    host_->show();
    if (!Dock(target, DockSiteName::Host))
        return false;
    // Dock takes only floating windows, so a docked one is floated first. The target is already a
    // page by now, so the host is not empty if the dropped window comes out of it.
    if (!dropped->isWindow() && !Undock(dropped))
        return false;
    return Dock(dropped, DockSiteName::Host);
}

bool DockManager::Undock(QWidget* window)
{
    const Site* site = SiteHolding(window);
    if (!site || !UndockAllowed(Blocked()))
        return false;
    const QString siteName = site->name;
    // Without a record this yields a null parent, no flags and an invalid rectangle; the window
    // then becomes a plain Qt::Window and its geometry is left alone.
    const Floating floating = floating_.take(window);

    window->setProperty(DockMoveProperty, true);
    const auto moved = qScopeGuard([window] { window->setProperty(DockMoveProperty, false); });
    if (site->kind == Kind::Tabs) {
        auto* tabs = static_cast<QTabWidget*>(site->container.data());
        // Otherwise each further docking into these tabs would add another title connection.
        disconnect(window, &QWidget::windowTitleChanged, tabs, nullptr);
        tabs->removeTab(tabs->indexOf(window));
    }
    window->setParent(floating.parent, floating.flags ? floating.flags : Qt::Window);
    if (floating.geometry.isValid())
        window->setGeometry(floating.geometry);
    // setParent hides the widget, so it has to be shown again, after its rectangle is set.
    window->show();

    switch (site->kind) {
    case Kind::Tabs:
        AfterTabsChanged(*site);
        if (host_ && site->container == host_->pgPageControl) {
            QTabWidget* pages = host_->pgPageControl;
            bool anyVisible = false;
            // Pages whose tabs are hidden still count in count(), so visibility is gathered
            // separately.
            for (int i = 0; i < pages->count(); ++i)
                anyVisible = anyVisible || pages->isTabVisible(i);
            if (!DockHostStays(pages->count(), anyVisible))
                host_->hide();
        }
        break;
    case Kind::Panel:
        SetPanelWidth(*site, 0);
        break;
    case Kind::Splitter:
        break;
    }
    emit windowUndocked(window, siteName);
    return true;
}

void DockManager::AfterTabsChanged(const Site& site)
{
    if (site.name != DockSiteName::MainTabs)
        return;
    auto* tabs = static_cast<QTabWidget*>(site.container.data());
    const bool shown = MainTabBarShown(tabs->count());
    tabs->tabBar()->setVisible(shown);
    // With the tab bar hidden the user could not switch pages, so the kept page is brought
    // forward.
    if (!shown && site.keptPage)
        tabs->setCurrentWidget(site.keptPage);
}

// Takes the width from the widget to the left and keeps the total. With sizes 700 and 0, width 200
// gives 500 and 200; width 0 later gives 700 and 0 again. A width above the total leaves the
// neighbour 0.
void DockManager::SetPanelWidth(const Site& site, int width)
{
    QSplitter* splitter = site.splitter;
    if (!splitter)
        return;
    const int index = splitter->indexOf(site.container);
    if (index < 0)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    if (index > 0) {
        sizes[index] = width;
        sizes[index - 1] = std::max(0, total - width);
        splitter->setSizes(sizes);
    }
    site.container->setVisible(width > 0);
    splitter->setHandleWidth(3);
    // A splitter's handle(i) lies to the left of widget i, so this is the one between the panel
    // and its neighbour.
    if (QSplitterHandle* handle = splitter->handle(index))
        handle->setVisible(width > 0);
}

bool DockManager::Float(QWidget* window)
{
    // The former value is put back instead of false, so a call made inside another override does
    // not end it early. locked_ stays as it is and no lockChanged is sent.
    const bool previous = overrideLock_;
    overrideLock_ = true;
    const bool floated = Undock(window);
    overrideLock_ = previous;
    return floated;
}

bool DockManager::RestoreDock(QWidget* window, const IniFile& ini, const QString& ownSection)
{
    if (!window)
        return false;
    const QString section = ownSection.isEmpty() ? window->objectName() : ownSection;
    if (!ini.ReadBool(section, QStringLiteral("Docked"), false))
        return false;
    QString site =
        RestoredDockSite(window->objectName(), ini.ReadString(section, QStringLiteral("DockSite"), QString()));
    // The dock host's pages before the host exists: the host is made, else the window stays
    // floating. Any name that is none of the sites (an old layout's, or none) means the main
    // window's outer tabs.
    if (site == DockSiteName::Host && !EnsureHost())
        return false;
    // The fallback relies on the main tabs being registered before any layout is restored.
    if (!FindSite(site))
        site = DockSiteName::MainTabs;
    if (SiteOf(window) == site)
        return true;
    const bool previous = overrideLock_;
    overrideLock_ = true;
    if (!window->isWindow())
        Undock(window);
    // The page the user looks at stays in front: a restored page takes its place behind it.
    const Site* into = FindSite(site);
    auto* tabs = into->kind == Kind::Tabs ? static_cast<QTabWidget*>(into->container.data()) : nullptr;
    // Read before docking, because Dock makes the new page current. If the tabs were empty this is
    // null and the restored page stays in front.
    QWidget* shown = tabs ? tabs->currentWidget() : nullptr;
    const bool docked = Dock(window, site);
    if (docked && shown && tabs->indexOf(shown) >= 0)
        tabs->setCurrentWidget(shown);
    overrideLock_ = previous;
    return docked;
}

void DockManager::ShowDocked(QWidget* window)
{
    const Site* site = SiteHolding(window);
    if (!site)
        return;
    // A page of a tab site shows while its tab is the current one; the tab control hides the
    // others, and a page shown by hand behind another would paint over it.
    if (site->kind == Kind::Tabs && static_cast<QTabWidget*>(site->container.data())->currentWidget() != window)
        return;
    window->show();
}
