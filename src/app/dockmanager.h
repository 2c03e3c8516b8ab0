#pragma once

// The dock sites of the program and the one way windows dock into them and leave them.
//
// Sites: the main window's outer tabs (pgMaster, beside "Main"), the live-sections tabs (pgMain),
// the right-side panel of the track map (pnlRightSide, the linear map only), the running-order
// splitter (splRunningOrder, the running order only) and the dock host's tabs (pgPageControl,
// analysis windows dropped onto each other). A docked window is a page or a child of its site, so
// it is no window of its own (!isWindow()), and the form settings name its site: the panel, or the
// tab control above the tab page stack.
//
// "Docking Locked" governs every site: while locked nothing docks and nothing leaves. A window
// that leaves a site goes back to the parent, window flags and rectangle it had when it floated.
//
// The user docks a window by dragging it: by its title while it floats (the window manager moves
// it; while docking is unlocked the pointer is looked at a few times a second to follow such a
// move, TitleDragTracker) or by its tab to take it out of a tab site. While it is dragged a
// highlighted frame shows where it would land; dropping it docks it there, or onto a floating
// window (both go into the dock host), or, taken out by its tab, floats it at the drop point.
// Ctrl held while a window is moved by its title keeps it floating. The drag lives in dockdrag.cpp.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>

#include "app/core/titledrag.h"
#include "ui/pointerstate.h"

#include <functional>

class IniFile;
class QMouseEvent;
class QRubberBand;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTimer;
class QWidget;
class TfrmDockHost;

// Set on a window while the dock manager moves it into or out of a site: the hide that Qt sends
// on the way is no closing of the window.
inline constexpr char DockMoveProperty[] = "dockMove";

class DockManager : public QObject
{
    Q_OBJECT

public:
    explicit DockManager(QObject* parent = nullptr);
    ~DockManager() override;

    // A tab control whose pages are docked windows; `keptPage` (pgMaster's "Main", pgMain's live
    // sections) never leaves. The site's name is the control's object name.
    void AddTabSite(QTabWidget* tabs, QWidget* keptPage);
    // The right-side panel and the splitter that sizes it (the panel is its last widget).
    void AddPanelSite(QWidget* panel, QSplitter* splitter);
    // A splitter that takes its window as a new last widget (the running order).
    void AddSplitterSite(QSplitter* splitter);
    // The dock host; its page control becomes a site.
    void SetHost(TfrmDockHost* host);
    TfrmDockHost* Host() const;
    QStringList SiteNames() const;

    // Docks a window into a site; false (nothing changes) while locked, for an unknown site, a
    // site that does not take that window, or a window that is docked already.
    bool Dock(QWidget* window, const QString& site);
    // An analysis window's docking handler: `dropped` was dropped onto `target`. The dock host
    // shows, sized and placed like `target` when it has no pages, and takes both windows. Nothing
    // happens while locked or when `target` does not float (docked in the host or a site).
    bool DockOnto(QWidget* target, QWidget* dropped);
    // Floats a docked window back to its last floating rectangle; false while locked or when it
    // does not sit in a site.
    bool Undock(QWidget* window);
    // Floats a docked window whatever "Docking Locked" says (the "Undock All" command).
    bool Float(QWidget* window);
    // Puts a window back where its saved form settings say it sat ("Docked" and "DockSite" of
    // `section`, else of the section named after the window); a saved layout is restored whatever
    // "Docking Locked" says. A site name that names none of the sites docks into the main window's
    // outer tabs (pgMaster); the running order's "frmMain" and "pnlTop" are its running-order site.
    // The dock host's pages saved before the host exists make the host (makeHost), else leave the
    // window floating. False when it stays floating.
    bool RestoreDock(QWidget* window, const IniFile& ini, const QString& section = {});
    // Shows a docked window where it sits: in a panel or splitter site at once, in a tab site only
    // while its tab is the current one (the tab control shows it when its tab comes forward).
    void ShowDocked(QWidget* window);
    // The site a window sits in; empty when it floats.
    QString SiteOf(const QWidget* window) const;

    bool Locked() const { return locked_; }
    void SetLocked(bool locked);

    // Makes the dock host when a window needs it before start-up made it (a window docked into
    // it by its settings, or dropped onto another); it calls SetHost. Unset: no host is made.
    std::function<void()> makeHost;

    // Width of the linear map when it last docked into the right-side panel.
    int LinearMapDockWidth = 0;

    // --- Docking by dragging

    // A window the user docks by dragging. `isTarget` tells whether it takes a window dropped onto
    // it now (a floating window that is a dock site); `takeDropped` is its docking handler for such
    // a drop. The window is forgotten when it is destroyed.
    void AddDraggable(QWidget* window, std::function<bool()> isTarget,
                      std::function<bool(QWidget* dropped)> takeDropped);
    bool IsDraggable(const QWidget* window) const;

    // The drag entry. The title drag (a move of a floating window by the window manager, followed
    // through the pointer) and a tab dragged out of its site call these; tests call them where no
    // window manager moves a window by its title. BeginDrag is refused while docking is locked,
    // for a window that is not draggable and for a docked window outside a tab site. DragTo moves
    // the highlighted frame. DropAt docks the window into the site under the point (pgMaster,
    // pgMain, the right-side panel for the linear map only, the dock host) or onto the floating
    // window there; a window taken out by its tab and dropped outside every site floats there with
    // its floating size. True when the window moved.
    bool BeginDrag(QWidget* window, const QPoint& globalPos);
    void DragTo(const QPoint& globalPos);
    bool DropAt(const QPoint& globalPos);
    void CancelDrag();
    QWidget* Dragged() const;
    // The highlighted frame that shows where the dragged window would land; hidden while it would
    // land nowhere, null before the first drag.
    QWidget* DropIndicator() const;

    // The pointer as the title drag reads it.
    std::function<PointerState()> pointer = QueryPointer;
    // How often the pointer is looked at while docking is unlocked.
    static constexpr int TitleWatchInterval = 40; // ms

signals:
    void lockChanged(bool locked);
    void windowDocked(QWidget* window, const QString& site);
    void windowUndocked(QWidget* window, const QString& site);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Tabs, Panel, Splitter };
    struct Site
    {
        QString name;
        Kind kind;
        QPointer<QWidget> container; // the tab control, the panel or the splitter
        QPointer<QSplitter> splitter;
        QPointer<QWidget> keptPage;
    };
    struct Floating
    {
        QPointer<QWidget> parent;
        Qt::WindowFlags flags;
        QRect geometry;
    };

    struct Draggable
    {
        int id = 0;
        QPointer<QWidget> window;
        std::function<bool()> isTarget;
        std::function<bool(QWidget*)> takeDropped;
    };
    // Where a dragged window would land.
    struct DropTarget
    {
        enum class Kind {
            None,    // nowhere: a floating window stays where it was moved
            Refused, // a site that does not take it (the right-side panel for any but the linear map)
            Site,    // the site `site`
            Window,  // the floating window `window`: both go into the dock host
            Float,   // taken out by its tab: floats at `area`
        };
        Kind kind = Kind::None;
        QString site;
        QPointer<QWidget> window;
        QRect area; // global: what the highlighted frame covers
    };
    struct Drag
    {
        QPointer<QWidget> window;
        bool fromTab = false; // docked when the drag began
        // A title drag released: the drop waits for the window manager to report the window's
        // new place (a press on a title bar button moves nothing and drops nothing).
        bool released = false;
        QPoint droppedAt;
    };
    struct TabPress
    {
        QPointer<QTabBar> bar;
        QPointer<QWidget> window;
        QPoint at;
    };

    bool Blocked() const { return locked_ && !overrideLock_; }
    const Draggable* DraggableOf(const QWidget* window) const;
    DropTarget TargetAt(const QPoint& at) const;
    // The site of `topLevel` (the main window, the dock host) under the point.
    DropTarget SiteTargetAt(QWidget* topLevel, const QPoint& at) const;
    void ShowIndicator(const DropTarget& target);
    void WatchTopLevel(QWidget* window);
    // One look at the pointer for a title drag.
    void WatchTitles();
    // The released title drag's window was moved (or not, when `moved` is false).
    void FinishTitleDrop(bool moved);
    bool TabBarEvent(QTabBar* bar, QMouseEvent* event);
    // The dock host, made when it is missing (makeHost); null when it cannot be made.
    TfrmDockHost* EnsureHost();
    const Site* FindSite(const QString& name) const;
    const Site* SiteHolding(const QWidget* window) const;
    void AfterTabsChanged(const Site& site);
    void SetPanelWidth(const Site& site, int width);

    QList<Site> sites_;
    QHash<const QWidget*, Floating> floating_;
    QSet<const QWidget*> watched_;
    QPointer<TfrmDockHost> host_;
    bool locked_ = true;
    bool overrideLock_ = false;

    QList<Draggable> draggables_;
    Drag drag_;
    TabPress tabPress_;
    QRubberBand* indicator_ = nullptr;
    int nextDraggableId_ = 0;
    TitleDragTracker titleDrag_;
    QTimer* titleWatch_ = nullptr;
    QTimer* dropWait_ = nullptr;
    QPoint pressedFrame_; // where the title drag's window was when its title was pressed
    // When each floating window was last activated or shown: the later one lies on top.
    QHash<const QObject*, quint64> raised_;
    quint64 raiseCount_ = 0;
};
