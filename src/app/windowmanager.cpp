/*
 * Paints a reduced desktop with a live thumbnail per visible floating window, and turns mouse
 * actions and menu commands on that picture into moves of the real windows. ApplicationWindows
 * collects the program's windows into known_, and a window's index there is the tag that links a
 * thumbnail back to it. RefreshDisplay lays out the picture, reuses the thumbnails in forms_ and
 * stores the Scale that a later drag needs, so a refresh has to come before any mouse handling.
 * Full-screen switching and flashing run in timer steps, so their state lives in members and
 * guarded pointers. The picture timer runs only while it is wanted and the window is visible.
 */
#include "app/windowmanager.h"

#include "app/core/desktoppicture.h"
#include "app/windowset.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/screeninfo.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The full-screen switch and the flashing go in steps of these lengths.
constexpr int kToggleStepMs = 100;
// Flash itself makes the first of the 8 changes by hiding the thumbnail, and 7 ticks make the
// rest, so one flash lasts 7 x 250 = 1750 ms and ends with the thumbnail shown.
constexpr int kFlashStepMs = 250;
// Hidden and shown 4 times each.
constexpr int kFlashChanges = 8;

// Windows of the program that the window manager lists: named windows, no menus, popups or tips.
bool IsProgramWindow(const QWidget* widget)
{
    if (!widget || qobject_cast<const QMenu*>(widget))
        return false;
    // A window without a name could be neither offered in the menu nor found again, because both
    // work by object name.
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    // windowType() is the type without the hint flags, so a frameless or stay-on-top window still
    // compares correctly here.
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

// An unset property gives an invalid variant, which yields a null object and so a null menu;
// callers need no check of their own.
QMenu* MenuProperty(const QObject* object)
{
    return qobject_cast<QMenu*>(object->property("popupMenu").value<QObject*>());
}

// The window's popup menu, else that of its first grid or picture that has one, else its first own
// popup menu.
QMenu* PopupMenuOf(const QWidget* window)
{
    if (QMenu* menu = MenuProperty(window))
        return menu;
    // The search covers nested children too, and a grid or label without a menu does not end it.
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (qobject_cast<const QAbstractItemView*>(child) || qobject_cast<const QLabel*>(child))
            if (QMenu* menu = MenuProperty(child))
                return menu;
    for (QMenu* menu : window->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (menu->objectName().startsWith(QLatin1String("ppm")))
            return menu;
    return nullptr;
}

// The layout, drags and arrangements all take the monitors from here, so they work on the same
// desktop.
QList<QRect> MonitorRects()
{
    QList<QRect> rects;
    for (const MonitorInfo& monitor : ScreenInfo::Monitors())
        rects.append(monitor.Geometry);
    return rects;
}

// A window's rectangle on the desktop (with its frame when it floats).
QRect DesktopRectOf(const QWidget* window)
{
    return window->isWindow() ? window->frameGeometry() : window->geometry();
}

} // namespace

WindowThumbnail::WindowThumbnail(TfrmWindowManager& manager, QWidget* parent) : QLabel(parent), manager_(manager)
{
    // RefreshDisplay already scales the pixmap to the thumbnail's exact size, so the label must
    // not scale it a second time.
    setScaledContents(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAttribute(Qt::WA_Hover);
}

void WindowThumbnail::mousePressEvent(QMouseEvent* event)
{
    manager_.MouseDown(this, event->button(), event->position().toPoint());
    // The accepted press stops here. Passed on to imgDesktop, a left press would reach its event
    // filter and rebuild the picture in the middle of a drag.
    event->accept();
}

void WindowThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    manager_.MouseUp(this, event->button(), event->position().toPoint());
    event->accept();
}

void WindowThumbnail::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        manager_.ToggleFullScreenMode(this);
    event->accept();
}

void WindowThumbnail::contextMenuEvent(QContextMenuEvent* event)
{
    // Popup is a guarded pointer, so a menu destroyed since the last refresh reads as null.
    // popup() returns at once and does not block the refresh timer.
    if (Popup)
        Popup->popup(event->globalPos());
    event->accept();
}

// With a parent it is a tool window, which stays above that parent; without one it is an ordinary
// top-level window.
TfrmWindowManager::TfrmWindowManager(QWidget* parent) : QMainWindow(parent, parent ? Qt::Tool : Qt::Window)
{
    setObjectName(QStringLiteral("frmWindowManager"));
    setWindowTitle(QStringLiteral("Window Manager"));

    imgDesktop = new QLabel(this);
    imgDesktop->setObjectName(QStringLiteral("imgDesktop"));
    imgDesktop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture follows the window's size, never the other way round.
    imgDesktop->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgDesktop->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets a left click on the bare picture refresh it without a QLabel subclass.
    imgDesktop->installEventFilter(this);
    // A right-click on the bare picture opens the menu of the thumbnail pressed last, as
    // remembered by MouseDown.
    connect(imgDesktop, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (currentPopup_)
            currentPopup_->popup(imgDesktop->mapToGlobal(position));
    });
    setCentralWidget(imgDesktop);

    mnuRefreshDisplay = menuBar()->addAction(QStringLiteral("Refresh Display"));
    mnuRefreshDisplay->setObjectName(QStringLiteral("mnuRefreshDisplay"));
    mnuRefreshDisplay->setCheckable(true);
    connect(mnuRefreshDisplay, &QAction::triggered, this, &TfrmWindowManager::mnuRefreshDisplayClick);
    mnuWindows = menuBar()->addMenu(QStringLiteral("Windows"));
    mnuWindows->setObjectName(QStringLiteral("mnuWindows"));
    // Creates a fixed menu item and ties it to its handler. These items are made first, so the
    // window names that AddWindowItem appends come after them.
    auto item = [this](const char* name, const char* caption, void (TfrmWindowManager::*handler)()) {
        QAction* action = mnuWindows->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuCascadeWindows = item("mnuCascadeWindows", "Cascade", &TfrmWindowManager::mnuCascadeWindowsClick);
    mnuStackWindows = item("mnuStackWindows", "Stack", &TfrmWindowManager::mnuStackWindowsClick);
    mnuCenterWindows = item("mnuCenterWindows", "Center", &TfrmWindowManager::mnuCenterWindowsClick);
    mnuWindows->addSeparator();
    mnuRestoreMinimized =
        item("mnuRestoreMinimized", "Restore Minimized", &TfrmWindowManager::mnuRestoreMinimizedClick);

    tmrRefreshDisplay.setInterval(1000);
    connect(&tmrRefreshDisplay, &QTimer::timeout, this, &TfrmWindowManager::RefreshDisplay);
    flashTimer_.setInterval(kFlashStepMs);
    // Odd steps show and even steps hide: steps 1, 3, 5 and 7 show, 2, 4 and 6 hide. Step 7 stops
    // the timer. The thumbnail is checked for null because the pointer is guarded.
    connect(&flashTimer_, &QTimer::timeout, this, [this] {
        ++flashStep_;
        if (flashing_)
            flashing_->setVisible(flashStep_ % 2 == 1);
        if (flashStep_ >= kFlashChanges - 1) {
            flashTimer_.stop();
            if (flashing_)
                flashing_->show();
        }
    });

    // A client area of 635 x 337 below the menu bar.
    resize(635, 337 + menuBar()->sizeHint().height());
}

TfrmWindowManager::~TfrmWindowManager() = default;

QList<QWidget*> TfrmWindowManager::ApplicationWindows()
{
    // Windows are numbered in the order first seen: each top-level window (by name) followed by the
    // windows it owns in the order they were made. Windows seen before keep their number.
    QList<QWidget*> roots;
    QList<QWidget*> owned;
    // Qt gives the top-level widgets in no defined order, so the roots are sorted by name to
    // number first-time windows predictably.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!IsProgramWindow(widget))
            continue;
        (widget->parentWidget() ? owned : roots).append(widget);
    }
    std::sort(roots.begin(), roots.end(),
              [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    auto add = [this](QWidget* widget) {
        // The entry of a destroyed window has become null, so a new window at the same address
        // does not match it and gets a number of its own.
        if (!known_.contains(widget))
            known_.append(widget);
    };
    for (QWidget* root : std::as_const(roots)) {
        add(root);
        // Docked windows are children as well but fail isWindow(), so they get no new number here;
        // one that was seen floating keeps its old number.
        for (QWidget* child : root->findChildren<QWidget*>())
            if (child->isWindow() && owned.contains(child))
                add(child);
    }
    // Picks up owned windows that no root led to, for example those whose owner was filtered out.
    // Windows already added are skipped.
    for (QWidget* widget : std::as_const(owned))
        add(widget);

    QList<QWidget*> windows;
    windows.reserve(known_.size());
    for (const QPointer<QWidget>& window : std::as_const(known_))
        windows.append(window.data());
    return windows;
}

QWidget* TfrmWindowManager::WindowOfTag(int tag) const
{
    // A thumbnail not yet assigned has tag -1 and ends here.
    if (tag < 0 || tag >= known_.size())
        return nullptr;
    QWidget* window = known_[tag].data();
    return window == this ? nullptr : window;
}

WindowThumbnail* TfrmWindowManager::ThumbnailOf(const QWidget* window) const
{
    // A null window would match the entry of a destroyed one, since that also reads as null; the
    // check below rejects it whatever the index.
    const int index = static_cast<int>(known_.indexOf(const_cast<QWidget*>(window)));
    if (!window || index < 0)
        return nullptr;
    for (WindowThumbnail* thumbnail : forms_)
        if (thumbnail->Tag == index)
            return thumbnail;
    return nullptr;
}

void TfrmWindowManager::RefreshDisplay()
{
    if (!isVisible())
        return;
    const QList<QWidget*> windows = ApplicationWindows();
    QList<QWidget*> shown;
    QList<QRect> rects;
    for (QWidget* window : windows) {
        // Minimized windows still count as visible in Qt and stay in the picture, while docked
        // ones are left out.
        if (!window || !window->isWindow() || !window->isVisible())
            continue;
        shown.append(window);
        rects.append(DesktopRectOf(window));
    }
    // The rectangles go in with the same order as shown, so layout.Windows[j] belongs to shown[j].
    // An invalid layout leaves the previous picture, Scale and thumbnails as they were.
    const DesktopPicture layout = LayOutDesktopPicture(imgDesktop->size(), MonitorRects(), rects, Scale);
    if (!layout.Valid)
        return;
    Scale = layout.Scale;
    setWindowTitle(layout.Caption);

    QImage image(imgDesktop->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const PictureMonitor& monitor : layout.Monitors) {
        painter.fillRect(monitor.Rect, QColor(192, 192, 192));
        painter.setPen(Qt::white);
        painter.drawText(QRect(monitor.Label, QSize(100, 40)), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(monitor.Number));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(monitor.Rect.adjusted(0, 0, -1, -1));
    }
    // next counts thumbnails and j counts windows. They part at the window manager itself, which
    // has a rectangle but no thumbnail: with it second of three windows, the others use thumbnails
    // 0 and 1.
    qsizetype next = 0;
    for (qsizetype j = 0; j < shown.size(); ++j) {
        QWidget* window = shown[j];
        const QRect rect = layout.Windows[j];
        // Its own window is painted as a half-transparent green box instead of being grabbed,
        // which would put the picture inside itself.
        if (window == this) {
            painter.fillRect(rect, QColor(0, 128, 0, 128));
            painter.setPen(Qt::white);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, objectName());
            continue;
        }
        if (next == forms_.size()) {
            auto* thumbnail = new WindowThumbnail(*this, imgDesktop);
            forms_.append(thumbnail);
            thumbnail->raise();
        }
        WindowThumbnail* thumbnail = forms_[next++];
        AddWindowItem(window->objectName());
        // The tag is set on every refresh because thumbnails are reused by position and may stand
        // for a different window each time.
        thumbnail->Tag = static_cast<int>(known_.indexOf(window));
        thumbnail->setGeometry(rect);
        thumbnail->Popup = PopupMenuOf(window);
        thumbnail->setToolTip(QStringLiteral("%1-%2").arg(thumbnail->Tag).arg(window->objectName()));
        // A strongly reduced window can shrink to nothing, and there is no pixmap to scale for an
        // empty size.
        if (rect.width() > 0 && rect.height() > 0)
            thumbnail->setPixmap(window->grab().scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        else
            thumbnail->clear();
        thumbnail->show();
    }
    // Painting has to end before the image is shared with picture_ and converted to a pixmap.
    painter.end();
    picture_ = image;
    imgDesktop->setPixmap(QPixmap::fromImage(picture_));
    // Surplus thumbnails are hidden and kept for later refreshes. With 5 made and 3 needed,
    // indexes 3 and 4 are hidden.
    for (qsizetype k = next; k < forms_.size(); ++k) {
        forms_[k]->hide();
        forms_[k]->resize(1, 1);
    }
}

void TfrmWindowManager::AddWindowItem(const QString& name)
{
    // Every refresh calls this for each thumbnail, so a name already in the menu must not be added
    // again. Windows with the same name share one item.
    for (const QAction* action : mnuWindows->actions())
        if (!action->isSeparator() && action->text() == name)
            return;
    QAction* action = mnuWindows->addAction(name);
    connect(action, &QAction::triggered, this, [this, action] { SelectWIndow(action->text()); });
}

// Runs for every button, so a right press also selects the menu that the bare picture offers
// later.
void TfrmWindowManager::MouseDown(WindowThumbnail* thumbnail, Qt::MouseButton, const QPoint& position)
{
    StartPosition = position;
    currentPopup_ = thumbnail->Popup;
}

void TfrmWindowManager::MouseUp(WindowThumbnail* thumbnail, Qt::MouseButton button, const QPoint& position)
{
    EndPosition = position;
    QWidget* window = WindowOfTag(thumbnail->Tag);
    if (!window || !window->isWindow())
        return;
    // Both positions are relative to the thumbnail, which stays put until the release, so their
    // difference is the drag distance in picture pixels. Scale relates it to the desktop.
    const std::optional<DraggedWindow> moved = DragWindow(thumbnail->pos(), StartPosition, EndPosition,
                                                          button == Qt::LeftButton, Scale, DesktopRect(MonitorRects()));
    if (!moved)
        return;
    // Moves the thumbnail at once, so the picture agrees with the window without waiting for a
    // refresh.
    thumbnail->move(moved->Thumbnail);
    window->move(moved->Window);
}

void TfrmWindowManager::ToggleFullScreenMode(WindowThumbnail* thumbnail)
{
    // The window may be closed between timer steps, hence the guarded pointer. toggling_ turns
    // away a second double-click until FinishToggle clears it.
    QPointer<QWidget> window = WindowOfTag(thumbnail->Tag);
    if (!window || !window->isWindow() || toggling_)
        return;
    toggling_ = true;
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const QRect monitor = ScreenInfo::MonitorAt(DesktopRectOf(window).center()).Geometry;
        FullScreenStep(window, monitor, 0);
        return;
    }
    // A sizeable frame around the same size and place.
    const QRect geometry = window->geometry();
    // Changing a window flag hides the window in Qt, so the geometry is read before and the window
    // is placed and shown again after.
    window->setWindowFlag(Qt::FramelessWindowHint, false);
    window->setGeometry(geometry);
    window->show();
    QTimer::singleShot(kToggleStepMs, this, &TfrmWindowManager::FinishToggle);
}

// Moves to the top, then to the left, then sets width, height and finally the frameless state, one
// step per call. Step 0 runs at once and step 4 after 400 ms; FinishToggle follows at 500 ms.
void TfrmWindowManager::FullScreenStep(QPointer<QWidget> window, QRect monitor, int step)
{
    // A window destroyed on the way still has to end in FinishToggle, or toggling_ would stay set
    // and block all later switches.
    if (!window) {
        FinishToggle();
        return;
    }
    switch (step) {
    case 0:
        window->move(window->pos().x(), monitor.top());
        break;
    case 1:
        window->move(monitor.left(), window->pos().y());
        break;
    case 2:
        window->resize(monitor.width(), window->height());
        break;
    case 3:
        window->resize(window->width(), monitor.height());
        break;
    default:
        // Without its frame the window covers the monitor exactly.
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        window->setGeometry(monitor);
        window->show();
        QTimer::singleShot(kToggleStepMs, this, &TfrmWindowManager::FinishToggle);
        return;
    }
    QTimer::singleShot(kToggleStepMs, this,
                       [this, window, monitor, step] { FullScreenStep(window, monitor, step + 1); });
}

void TfrmWindowManager::FinishToggle()
{
    toggling_ = false;
    RefreshDisplay();
}

void TfrmWindowManager::SelectWIndow(const QString& caption)
{
    // Menu captions can carry a mnemonic mark that the object name lacks: "frm&Map" has to find
    // "frmMap".
    const QString name = QString(caption).remove(QLatin1Char('&'));
    QWidget* window = nullptr;
    for (QWidget* candidate : ApplicationWindows())
        if (candidate && candidate->objectName() == name) {
            window = candidate;
            break;
        }
    if (!window)
        return;
    if (window->isWindow()) {
        // Only the minimized bit is cleared, so a window that was maximized before returns
        // maximized.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        KeepFormOnDesktop(window);
        // A hidden window is raised but not shown by this command, so it is not activated either.
        if (window->isVisible())
            window->activateWindow();
    }
    if (WindowThumbnail* thumbnail = ThumbnailOf(window)) {
        thumbnail->raise();
        Flash(thumbnail);
    }
}

void TfrmWindowManager::Flash(WindowThumbnail* thumbnail)
{
    // A selection during a running flash would otherwise leave the earlier thumbnail hidden if it
    // was in a hidden step.
    if (flashing_ && flashing_ != thumbnail)
        flashing_->show();
    flashing_ = thumbnail;
    flashStep_ = 0;
    thumbnail->hide();
    // Starting a running timer restarts its interval, so the new thumbnail gets a full first step.
    flashTimer_.start();
}

// Docked windows are included, as ApplyArrangement expects; hidden windows and the window manager
// are not.
QList<QWidget*> TfrmWindowManager::ArrangedWindows()
{
    QList<QWidget*> windows;
    for (QWidget* window : ApplicationWindows())
        if (window && window != this && window->isVisible())
            windows.append(window);
    return windows;
}

void TfrmWindowManager::ApplyArrangement(const QList<QWidget*>& windows, const QList<QRect>& placed, bool raise)
{
    // A docked window counts for the places but stays in its dock site.
    for (qsizetype j = 0; j < windows.size() && j < placed.size(); ++j) {
        // windows and placed match by index, so a docked window is skipped without shifting the
        // places of those after it.
        if (!windows[j]->isWindow())
            continue;
        windows[j]->move(placed[j].topLeft());
        // Raised in list order, the last window ends on top, which suits a cascade where each
        // window overlaps the one before.
        if (raise)
            windows[j]->raise();
    }
}

namespace {

QList<QRect> RectsOf(const QList<QWidget*>& windows)
{
    QList<QRect> rects;
    for (const QWidget* window : windows)
        rects.append(DesktopRectOf(window));
    return rects;
}

} // namespace

void TfrmWindowManager::mnuCascadeWindowsClick()
{
    const QList<QWidget*> windows = ArrangedWindows();
    ApplyArrangement(windows, CascadeWindows(RectsOf(windows), DesktopRect(MonitorRects())), true);
}

void TfrmWindowManager::mnuStackWindowsClick()
{
    const QList<QWidget*> windows = ArrangedWindows();
    ApplyArrangement(windows, StackWindows(RectsOf(windows), DesktopRect(MonitorRects())), false);
}

void TfrmWindowManager::mnuCenterWindowsClick()
{
    const QList<QWidget*> windows = ArrangedWindows();
    ApplyArrangement(windows, CenterWindows(RectsOf(windows), DesktopRect(MonitorRects())), false);
}

void TfrmWindowManager::mnuRestoreMinimizedClick()
{
    QList<QWidget*> windows = ApplicationWindows();
    // The manager is missing from the list if its object name is empty, yet it should be restored
    // too.
    if (!windows.contains(this))
        windows.append(this);
    for (QWidget* window : std::as_const(windows))
        if (window && window->isWindow() && window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void TfrmWindowManager::mnuRefreshDisplayClick()
{
    // triggered arrives after the check mark has changed, so isChecked() is already the new state.
    // The answer affects only the interval; the timer is wanted even when the prompt is cancelled.
    if (mnuRefreshDisplay->isChecked()) {
        const int current = tmrRefreshDisplay.interval();
        const std::optional<QString> answer =
            InputQuery(QStringLiteral("Refresh Rate"), QStringLiteral("ms between updates"), QString::number(current));
        tmrRefreshDisplay.setInterval(RefreshIntervalFromAnswer(answer, current));
        timerWanted_ = true;
    } else {
        timerWanted_ = false;
    }
    UpdateTimer();
}

void TfrmWindowManager::UpdateTimer()
{
    // The timer ticks only while the picture can be seen.
    if (timerWanted_ && isVisible()) {
        // Restarting an active timer would begin its interval anew and delay the next refresh.
        if (!tmrRefreshDisplay.isActive())
            tmrRefreshDisplay.start();
    } else {
        tmrRefreshDisplay.stop();
    }
}

bool TfrmWindowManager::event(QEvent* event)
{
    // The base class handles the event first, so the refresh works on the window's updated state.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        RefreshDisplay();
    return handled;
}

void TfrmWindowManager::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    KeepFormOnDesktop(this);
    UpdateTimer();
    // The first picture once the window has its size.
    QTimer::singleShot(0, this, &TfrmWindowManager::RefreshDisplay);
}

void TfrmWindowManager::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // After hide(), isVisible() is already false when this event arrives, so UpdateTimer stops the
    // timer but keeps timerWanted_ for the next show.
    UpdateTimer();
}

bool TfrmWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgDesktop && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        RefreshDisplay();
    // The press is only observed; it is passed on and not consumed.
    return QMainWindow::eventFilter(watched, event);
}

void RegisterWindowManager()
{
    WindowSet::SetFactory(QStringLiteral("TfrmWindowManager"), [](const StartupWindowEntry& entry, QWidget* parent) {
        auto* manager = new TfrmWindowManager(parent);
        // The entry's name replaces the one set by the constructor. The same object fills both
        // places of the result, being a widget and an AnalysisWindow at once.
        manager->setObjectName(entry.ObjectName);
        return MadeWindow{manager, manager};
    });
}
