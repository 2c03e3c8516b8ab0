#pragma once

// The window manager (TfrmWindowManager): a scaled picture of the desktop, one silver rectangle per
// monitor and a live thumbnail of every visible floating window of the program. Dragging a
// thumbnail with the left button moves its window (the thumbnail jumps on release), a double-click
// switches the window between full screen on its monitor without a frame and a sizeable frame, a
// right-click opens the window's popup menu, and the "Windows" menu cascades, stacks, centres and
// restores the windows and brings any window seen so far forward with a flashing thumbnail.
//
// The picture is refreshed on activation, on a click and by its timer, only while the window is
// visible. The layout of the picture and the arrangements are computed in app/core/desktoppicture.h.
//
// A window's popup menu is the QMenu held in its "popupMenu" property, else that of its first grid
// (an item view) or picture label that has one, else its first own menu named "ppm...".

#include "app/core/windowregistry.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class TfrmWindowManager;

// One thumbnail: its tag is the index of its window among the program's windows (-1: none).
class WindowThumbnail : public QLabel
{
    Q_OBJECT

public:
    explicit WindowThumbnail(TfrmWindowManager& manager, QWidget* parent);

    int Tag = -1;
    QPointer<QMenu> Popup;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TfrmWindowManager& manager_;
};

class TfrmWindowManager : public QMainWindow, public AnalysisWindow
{
    Q_OBJECT

public:
    explicit TfrmWindowManager(QWidget* parent = nullptr);
    ~TfrmWindowManager() override;

    // The desktop-to-picture factor of the last refresh.
    double Scale = 1.0;
    // Mouse positions (thumbnail coordinates) at the last press and release on a thumbnail.
    QPoint StartPosition;
    QPoint EndPosition;

    // The picture of the desktop (under the thumbnails).
    QLabel* imgDesktop = nullptr;
    QAction* mnuRefreshDisplay = nullptr;
    QMenu* mnuWindows = nullptr;
    QAction* mnuCascadeWindows = nullptr;
    QAction* mnuStackWindows = nullptr;
    QAction* mnuCenterWindows = nullptr;
    QAction* mnuRestoreMinimized = nullptr;
    QTimer tmrRefreshDisplay;

    // The thumbnails, reused by position from refresh to refresh; never shrunk.
    const QList<WindowThumbnail*>& Thumbnails() const { return forms_; }
    // The thumbnail of a window (the first whose tag is its index), or null.
    WindowThumbnail* ThumbnailOf(const QWidget* window) const;
    // The picture of the last refresh (null before the first one).
    const QImage& Picture() const { return picture_; }

    // Redraws the picture and the thumbnails; nothing while the window is hidden.
    void RefreshDisplay();
    // Full screen on the window's monitor without a frame, or a sizeable frame at the same size, in
    // short timer steps; the picture is refreshed at the end.
    void ToggleFullScreenMode(WindowThumbnail* thumbnail);
    // True while a full-screen switch is under way.
    bool Toggling() const { return toggling_; }
    // True while a selected window's thumbnail flashes.
    bool Flashing() const { return flashTimer_.isActive(); }
    // The thumbnail's button handlers.
    void MouseDown(WindowThumbnail* thumbnail, Qt::MouseButton button, const QPoint& position);
    void MouseUp(WindowThumbnail* thumbnail, Qt::MouseButton button, const QPoint& position);
    // A window item of the "Windows" menu: the window of that name comes forward; none: nothing.
    void SelectWIndow(const QString& caption);
    void mnuCascadeWindowsClick();
    void mnuStackWindowsClick();
    void mnuCenterWindowsClick();
    void mnuRestoreMinimizedClick();
    // After the check item toggled: asks for the interval and runs the timer, or stops it.
    void mnuRefreshDisplayClick();

    // The program's windows in their order, the index being a window's tag (windows that are gone
    // leave an empty entry, so indexes stay).
    QList<QWidget*> ApplicationWindows();

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window of a tag, or null when it is gone or is the window manager.
    QWidget* WindowOfTag(int tag) const;
    // The visible windows that the arrangements move, and the desktop they are placed on.
    QList<QWidget*> ArrangedWindows();
    void ApplyArrangement(const QList<QWidget*>& windows, const QList<QRect>& placed, bool raise);
    void AddWindowItem(const QString& name);
    void FullScreenStep(QPointer<QWidget> window, QRect monitor, int step);
    void FinishToggle();
    void Flash(WindowThumbnail* thumbnail);
    void UpdateTimer();

    QImage picture_;
    QList<WindowThumbnail*> forms_;
    QList<QPointer<QWidget>> known_;
    bool timerWanted_ = true;
    bool toggling_ = false;
    QPointer<WindowThumbnail> flashing_;
    int flashStep_ = 0;
    QTimer flashTimer_;
    QPointer<QMenu> currentPopup_;
};

// Replaces the window manager's start-up placeholder.
void RegisterWindowManager();
