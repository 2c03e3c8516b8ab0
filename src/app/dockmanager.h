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

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <functional>

class IniFile;
class QSplitter;
class QTabWidget;
class QWidget;
class TfrmDockHost;

class DockManager : public QObject
{
    Q_OBJECT

public:
    explicit DockManager(QObject* parent = nullptr);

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
    // The site a window sits in; empty when it floats.
    QString SiteOf(const QWidget* window) const;

    bool Locked() const { return locked_; }
    void SetLocked(bool locked);

    // Makes the dock host when a window needs it before start-up made it (a window docked into
    // it by its settings, or dropped onto another); it calls SetHost. Unset: no host is made.
    std::function<void()> makeHost;

    // Width of the linear map when it last docked into the right-side panel.
    int LinearMapDockWidth = 0;

signals:
    void lockChanged(bool locked);
    void windowDocked(QWidget* window, const QString& site);
    void windowUndocked(QWidget* window, const QString& site);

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

    bool Blocked() const { return locked_ && !overrideLock_; }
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
};
