// Docking by dragging: a floating window dragged by its title, a docked one dragged out by its tab,
// the highlighted frame that shows where it would land, and the drop.

#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// A widget's rectangle on the desktop.
QRect SiteRectOnDesktop(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// How deep a widget sits below its window: an inner site wins over the one around it.
int NestingDepth(const QWidget* widget)
{
    int depth = 0;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        ++depth;
    return depth;
}

bool ShownUnder(const QWidget* window, const QPoint& at)
{
    return window && window->isVisible() && !window->isMinimized() && window->frameGeometry().contains(at);
}

} // namespace

void DockManager::AddDraggable(QWidget* window, std::function<bool()> isTarget,
                               std::function<bool(QWidget* dropped)> takeDropped)
{
    if (!window || IsDraggable(window))
        return;
    draggables_.append({++nextDraggableId_, window, std::move(isTarget), std::move(takeDropped)});
    WatchTopLevel(window);
    connect(window, &QObject::destroyed, this, [this, gone = static_cast<QObject*>(window)] {
        draggables_.removeIf([gone](const Draggable& d) { return d.window.isNull() || d.window.data() == gone; });
    });
}

bool DockManager::IsDraggable(const QWidget* window) const
{
    return DraggableOf(window) != nullptr;
}

const DockManager::Draggable* DockManager::DraggableOf(const QWidget* window) const
{
    for (const Draggable& d : draggables_)
        if (window && d.window == window)
            return &d;
    return nullptr;
}

void DockManager::WatchTopLevel(QWidget* window)
{
    window->installEventFilter(this);
    raised_.insert(window, ++raiseCount_);
    connect(window, &QObject::destroyed, this, [this, window] { raised_.remove(window); });
}

QWidget* DockManager::Dragged() const
{
    return drag_.window;
}

QWidget* DockManager::DropIndicator() const
{
    return indicator_;
}

bool DockManager::BeginDrag(QWidget* window, const QPoint& globalPos)
{
    CancelDrag();
    if (!window || Blocked() || !IsDraggable(window))
        return false;
    const bool docked = !window->isWindow();
    if (docked) {
        const Site* site = SiteHolding(window);
        if (!site || site->kind != Kind::Tabs)
            return false;
    }
    drag_.window = window;
    drag_.fromTab = docked;
    DragTo(globalPos);
    return true;
}

void DockManager::DragTo(const QPoint& globalPos)
{
    if (drag_.window)
        ShowIndicator(TargetAt(globalPos));
}

void DockManager::CancelDrag()
{
    dropWait_->stop();
    drag_ = {};
    if (indicator_)
        indicator_->hide();
}

bool DockManager::DropAt(const QPoint& globalPos)
{
    const QPointer<QWidget> window = drag_.window;
    if (!window)
        return false;
    const DropTarget target = TargetAt(globalPos);
    CancelDrag();
    if (Blocked())
        return false;
    switch (target.kind) {
    case DropTarget::Kind::Site:
        if (!window->isWindow() && !Undock(window))
            return false;
        return Dock(window, target.site);
    case DropTarget::Kind::Window: {
        const Draggable* onto = DraggableOf(target.window);
        return onto && onto->takeDropped && onto->takeDropped(window);
    }
    case DropTarget::Kind::Float:
        if (!Undock(window))
            return false;
        // The frame shown while dragging: at the drop point, moved (and made smaller where the
        // screen is smaller) so that it lies on the screen.
        if (const QSize size = target.area.size().shrunkBy(WindowFrameMargins(*window)); window->size() != size)
            window->resize(size);
        window->move(target.area.topLeft());
        return true;
    case DropTarget::Kind::None:
    case DropTarget::Kind::Refused:
        break;
    }
    return false;
}

DockManager::DropTarget DockManager::TargetAt(const QPoint& at) const
{
    QWidget* dragged = drag_.window;
    DropTarget none;
    if (!dragged)
        return none;

    // The windows under the point, the topmost first: the floating windows and the dock host stay
    // on top of the main window; among them the one raised last lies on top.
    QList<QWidget*> above;
    for (const Draggable& d : draggables_)
        if (d.window && d.window != dragged && d.window->isWindow() && ShownUnder(d.window, at))
            above.append(d.window);
    if (host_ && ShownUnder(host_, at))
        above.append(host_);
    std::stable_sort(above.begin(), above.end(),
                     [this](QWidget* a, QWidget* b) { return raised_.value(a) > raised_.value(b); });

    DropTarget target;
    if (!above.isEmpty()) {
        QWidget* top = above.first();
        if (top == host_) {
            target = SiteTargetAt(top, at);
        } else if (const Draggable* d = DraggableOf(top); d && d->isTarget && d->isTarget()) {
            target.kind = DropTarget::Kind::Window;
            target.window = top;
            target.area = top->frameGeometry();
        }
    } else {
        // The main window: the window that holds the first tab site.
        for (const Site& site : sites_) {
            QWidget* main = site.container ? site.container->window() : nullptr;
            if (site.kind == Kind::Tabs && main && main != host_) {
                if (ShownUnder(main, at))
                    target = SiteTargetAt(main, at);
                break;
            }
        }
    }

    // Taken out by its tab and dropped outside every site: it floats there with its floating size,
    // on the screen (a drop near the screen's edge would leave most of it off the screen).
    if (target.kind == DropTarget::Kind::None && drag_.fromTab) {
        const QRect floatingRect = floating_.value(dragged).geometry;
        target.kind = DropTarget::Kind::Float;
        // The frame: the floating size and the window manager's decorations around it.
        const QSize size = floatingRect.isValid() ? floatingRect.size() : dragged->size();
        target.area = KeptInside(QRect(at, size.grownBy(WindowFrameMargins(*dragged))), ScreenAreaAt(at));
    }
    return target;
}

DockManager::DropTarget DockManager::SiteTargetAt(QWidget* topLevel, const QPoint& at) const
{
    QWidget* dragged = drag_.window;
    const QString current = SiteOf(dragged);
    DropTarget target;

    // The right-side panel: over its own area while it shows, else over a strip at the right edge
    // of the track map. It takes the linear map only.
    for (const Site& site : sites_) {
        if (site.kind != Kind::Panel || !site.container || site.container->window() != topLevel)
            continue;
        QRect zone;
        QRect area;
        if (site.container->isVisible() && site.container->width() > 0) {
            zone = area = SiteRectOnDesktop(site.container);
        } else if (site.splitter && site.splitter->isVisible()) {
            const QRect map = SiteRectOnDesktop(site.splitter);
            zone = QRect(map.right() - RightPanelDropZone + 1, map.top(), RightPanelDropZone, map.height());
            const int width = std::min(dragged->width(), map.width());
            area = QRect(map.right() - width + 1, map.top(), width, map.height());
        }
        if (!zone.contains(at))
            continue;
        if (current == site.name)
            return target;
        if (!DockSiteAccepts(site.name, dragged->objectName(), false)) {
            target.kind = DropTarget::Kind::Refused;
            return target;
        }
        target.kind = DropTarget::Kind::Site;
        target.site = site.name;
        target.area = area;
        return target;
    }

    // The innermost tab site under the point (the live-sections tabs inside "Main").
    const Site* best = nullptr;
    for (const Site& site : sites_) {
        if (site.kind != Kind::Tabs || !site.container || site.container->window() != topLevel ||
            !site.container->isVisible() || !SiteRectOnDesktop(site.container).contains(at))
            continue;
        if (!best || NestingDepth(site.container) > NestingDepth(best->container))
            best = &site;
    }
    // Dropped back where it sits: nothing moves.
    if (!best || best->name == current)
        return target;
    target.kind = DropTarget::Kind::Site;
    target.site = best->name;
    target.area = SiteRectOnDesktop(best->container);
    return target;
}

void DockManager::ShowIndicator(const DropTarget& target)
{
    const bool shown = target.kind == DropTarget::Kind::Site || target.kind == DropTarget::Kind::Window ||
                       target.kind == DropTarget::Kind::Float;
    if (!shown) {
        if (indicator_)
            indicator_->hide();
        return;
    }
    if (!indicator_) {
        indicator_ = new QRubberBand(QRubberBand::Rectangle);
        indicator_->setObjectName(QStringLiteral("DockDropIndicator"));
    }
    indicator_->setGeometry(target.area);
    indicator_->show();
    indicator_->raise();
}

// --- The title drag ---------------------------------------------------------------------------------

void DockManager::WatchTitles()
{
    if (Blocked() || !pointer)
        return;
    // The floating windows, the topmost first.
    QList<const Draggable*> floating;
    for (const Draggable& d : draggables_)
        if (d.window && d.window->isWindow() && d.window->isVisible() && !d.window->isMinimized())
            floating.append(&d);
    if (floating.isEmpty() && !titleDrag_.Dragging()) {
        titleDrag_.Reset();
        return;
    }
    std::stable_sort(floating.begin(), floating.end(), [this](const Draggable* a, const Draggable* b) {
        return raised_.value(a->window.data()) > raised_.value(b->window.data());
    });
    QList<TitleDragTracker::Window> windows;
    for (const Draggable* d : std::as_const(floating))
        windows.append({d->id, d->window->frameGeometry(), d->window->geometry()});

    const PointerState now = pointer();
    const TitleDragTracker::Result step = titleDrag_.Sample(now.Position, now.LeftHeld, now.ControlHeld, windows);
    QWidget* window = nullptr;
    for (const Draggable* d : std::as_const(floating))
        if (d->id == step.window)
            window = d->window;
    if (drag_.window && drag_.window != window && step.step != TitleDragTracker::Step::None)
        return; // a tab drag under way
    switch (step.step) {
    case TitleDragTracker::Step::None:
        break;
    case TitleDragTracker::Step::Press:
        pressedFrame_ = window ? window->frameGeometry().topLeft() : QPoint();
        break;
    case TitleDragTracker::Step::Begin:
    case TitleDragTracker::Step::Move:
        if (step.step == TitleDragTracker::Step::Begin && (!window || !BeginDrag(window, step.at)))
            break;
        if (step.controlHeld)
            ShowIndicator({}); // a plain move: it lands nowhere
        else
            DragTo(step.at);
        break;
    case TitleDragTracker::Step::Drop:
        if (!drag_.window)
            break;
        drag_.released = true;
        drag_.droppedAt = step.at;
        ShowIndicator({});
        if (drag_.window->frameGeometry().topLeft() != pressedFrame_)
            FinishTitleDrop(true);
        else
            dropWait_->start(); // the window manager tells the new place when the move is over
        break;
    case TitleDragTracker::Step::Cancel:
        CancelDrag();
        break;
    }
}

void DockManager::FinishTitleDrop(bool moved)
{
    if (!drag_.window || !drag_.released)
        return;
    if (moved)
        DropAt(drag_.droppedAt);
    else
        CancelDrag();
}

// --- The tab drag -----------------------------------------------------------------------------------

bool DockManager::TabBarEvent(QTabBar* bar, QMouseEvent* event)
{
    const Site* site = nullptr;
    for (const Site& candidate : sites_)
        if (candidate.kind == Kind::Tabs && candidate.container &&
            static_cast<QTabWidget*>(candidate.container.data())->tabBar() == bar)
            site = &candidate;
    if (!site)
        return false;
    const QPoint global = bar->mapToGlobal(event->position().toPoint());

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        tabPress_ = {};
        if (event->button() != Qt::LeftButton)
            return false;
        const int index = bar->tabAt(event->position().toPoint());
        QWidget* page = index >= 0 ? static_cast<QTabWidget*>(site->container.data())->widget(index) : nullptr;
        if (page && page != site->keptPage && IsDraggable(page))
            tabPress_ = {bar, page, global};
        return false;
    }
    case QEvent::MouseMove:
        if (!tabPress_.window || tabPress_.bar != bar)
            return false;
        if (drag_.window && drag_.window == tabPress_.window) {
            DragTo(global);
            return true;
        }
        if ((global - tabPress_.at).manhattanLength() < QApplication::startDragDistance())
            return false;
        if (!BeginDrag(tabPress_.window, global)) {
            // Locked: the tab stays where it is.
            tabPress_ = {};
            return false;
        }
        return true;
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            return false;
        const bool dragging = tabPress_.window && drag_.window == tabPress_.window;
        tabPress_ = {};
        if (!dragging)
            return false;
        DropAt(global);
        return true;
    }
    default:
        return false;
    }
}

bool DockManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::Show:
        if (raised_.contains(watched))
            raised_[watched] = ++raiseCount_;
        break;
    case QEvent::Move:
        // The window manager reported the place of a window whose title drag was released: the
        // drop follows once this event is through.
        if (drag_.released && watched == drag_.window && drag_.window->frameGeometry().topLeft() != pressedFrame_) {
            dropWait_->stop();
            QTimer::singleShot(0, this, [this] { FinishTitleDrop(true); });
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (auto* bar = qobject_cast<QTabBar*>(watched))
            return TabBarEvent(bar, static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
