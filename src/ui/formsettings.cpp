/*
 * Saves and restores a whole window: its placement, style, font and colour first, then each
 * component it owns, all under a section named after the window. Both public save functions run
 * the same routine and differ in whether the ini object is flushed at the end. Write failures
 * travel as exceptions from the key writers and end in that routine as a false result with a
 * message. Loading has a fixed order, as bounds must be set in the normal state, flags may re-show
 * the window, and the desktop check needs the final position.
 */
#include "ui/formsettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shared/inifile.h"
#include "ui/formcomponents.h"
#include "ui/formkeys.h"

namespace {

// These numbers are stored in the ini file and must stay as they are. Loading ignores styles other
// than these two.
enum FormStyleValue { fsNormal = 0, fsStayOnTop = 3 };
enum BorderStyleValue { bsNone = 0, bsSingle = 1, bsSizeable = 2, bsDialog = 3, bsToolWindow = 4, bsSizeToolWin = 5 };
// wsMinimized is not written by the save; when read, it is treated as normal.
enum WindowStateValue { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Unnamed windows of one class share a section, so the last one saved wins. The window must not be
// null.
QString SectionOf(const QWidget* window)
{
    const QString name = window->objectName();
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

// The widget the window is embedded in; none for a top-level window.
QWidget* DockParent(const QWidget* window)
{
    return window->isWindow() ? nullptr : window->parentWidget();
}

QString DockSite(const QWidget* parent)
{
    // A panel is the site itself; for other parents the name comes one level further up, if there
    // is one.
    if (IsPanel(parent))
        return parent->objectName();
    // A tab page sits in the tab widget's page stack: the tab widget names the site.
    if (const QWidget* grandParent = parent->parentWidget())
        return grandParent->objectName();
    return parent->objectName();
}

// Position (as move() takes it) and size of the window in its normal state.
QRect NormalBounds(const QWidget* window)
{
    if (window->isWindow() && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        window->normalGeometry().isValid()) {
        // normalGeometry() excludes the window frame, while move() counts it. With pos (0, 0) and
        // geometry at (8, 31), a normal geometry at (208, 231) gives the position (200, 200).
        const QPoint frameOffset = window->geometry().topLeft() - window->pos();
        const QRect normal = window->normalGeometry();
        return QRect(normal.topLeft() - frameOffset, normal.size());
    }
    return QRect(window->pos(), window->size());
}

int FormStyleOf(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? fsStayOnTop : fsNormal;
}

int BorderStyleOf(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    // Equal minimum and maximum sizes mean the user cannot resize the window. The tests below run
    // in order: a frameless window is bsNone whatever its type, and a dialog is bsDialog whether
    // resizable or not.
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return bsNone;
    if (window->windowType() == Qt::Tool)
        return fixedSize ? bsToolWindow : bsSizeToolWin;
    if (window->windowType() == Qt::Dialog)
        return bsDialog;
    return fixedSize ? bsSingle : bsSizeable;
}

// Changing window flags hides a shown window; it is shown again.
void SetWindowFlag(QWidget* window, Qt::WindowType flag, bool on)
{
    if (!window->isWindow() || window->windowFlags().testFlag(flag) == on)
        return;
    // Must be read before the flag changes, since the change itself hides the window.
    const bool visible = window->isVisible();
    window->setWindowFlag(flag, on);
    if (visible)
        window->show();
}

void ClearMinimized(QWidget* window)
{
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

// A null window counts as saved. The live window is touched only after success, when a minimized
// one is brought back; on failure it stays as it was, but keys already set remain in the ini
// object.
bool SaveWindow(QWidget* window, IniFile& ini, bool placement, bool labels, const QString& columnFolder, QString* error,
                bool buffered)
{
    if (!window)
        return true;
    const QString section = SectionOf(window);
    try {
        if (const QWidget* parent = DockParent(window)) {
            WriteBoolKey(ini, section, QStringLiteral("Docked"), true);
            WriteTextKey(ini, section, QStringLiteral("DockSite"), DockSite(parent));
            WriteTextKey(ini, section, QStringLiteral("DockParentClass"),
                         QString::fromLatin1(parent->metaObject()->className()));
        } else {
            // "DockSite" and "DockParentClass" from an earlier docked save are left in place, so
            // they mean something only while "Docked" is true.
            WriteBoolKey(ini, section, QStringLiteral("Docked"), false);
        }

        if (placement) {
            // For a maximized window these are the bounds it returns to, not those of the full
            // screen.
            const QRect bounds = NormalBounds(window);
            WriteIntKey(ini, section, QStringLiteral("Top"), bounds.y());
            WriteIntKey(ini, section, QStringLiteral("Left"), bounds.x());
            WriteIntKey(ini, section, QStringLiteral("Width"), bounds.width());
            WriteIntKey(ini, section, QStringLiteral("Height"), bounds.height());
            WriteIntKey(ini, section, QStringLiteral("FormStyle"), FormStyleOf(window));
            WriteIntKey(ini, section, QStringLiteral("BorderStyle"), BorderStyleOf(window));
            // A minimized window is saved as a normal one.
            const bool maximized = window->windowState() & Qt::WindowMaximized;
            WriteIntKey(ini, section, QStringLiteral("WindowState"), maximized ? wsMaximized : wsNormal);
            // Only the left margin is stored; loading applies it to all four sides.
            WriteIntKey(ini, section, QStringLiteral("BorderWidth"), window->contentsMargins().left());
        }

        WriteFontKeys(ini, section, *window);
        WriteIntKey(ini, section, QStringLiteral("Color"), ColourKeyValue(*window, window->backgroundRole()));
        if (buffered)
            WriteBoolKey(ini, section, QStringLiteral("Visible"), window->isVisible());

        const ComponentContext context{section, window->objectName(), columnFolder, buffered};
        // The first component that fails ends the loop, so the ones after it are not written.
        for (QObject* component : OwnedComponents(window))
            SaveComponent(component, KindOf(component, labels), ini, context);

        // In buffered mode the values reach the file only here, so this must follow the last
        // component.
        if (buffered && !ini.UpdateFile())
            throw FormSettingsWriteError{QStringLiteral("Cannot write %1: %2").arg(ini.FileName(), ini.ErrorString())};
    } catch (const FormSettingsWriteError& failure) {
        if (error)
            *error = failure.message;
        return false;
    }
    // A window that was minimized comes back in the normal state.
    ClearMinimized(window);
    return true;
}

} // namespace

bool SaveFormSettings(QWidget* window, IniFile& ini, bool placement, bool labels, const QString& columnFolder,
                      QString* error)
{
    return SaveWindow(window, ini, placement, labels, columnFolder, error, true);
}

bool SaveFormSettingsToIniFile(QWidget* window, IniFile& ini, bool placement, bool labels, const QString& columnFolder,
                               QString* error)
{
    return SaveWindow(window, ini, placement, labels, columnFolder, error, false);
}

// Missing keys fall back to the window's present values, so an empty section leaves placement and
// style alone. Components come last, after the window has its size and font.
void LoadFormSettings(QWidget* window, const IniFile& ini, bool desktop, bool labels, const QString& columnFolder)
{
    if (!window)
        return;
    const QString section = SectionOf(window);

    // The placement keys describe the normal state; the state itself follows them.
    const Qt::WindowStates state = window->windowState();
    // A minimized window counts as normal here, so without a stored state it is restored rather
    // than left minimized.
    const int currentState = (state & Qt::WindowMaximized) ? wsMaximized : wsNormal;
    const QRect bounds = NormalBounds(window);
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), bounds.y());
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), bounds.x());
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), bounds.width());
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), bounds.height());
    if (QRect(left, top, width, height) != bounds) {
        // Moving or resizing a maximized window would not set its normal bounds. It goes to the
        // normal state first and gets its old state back below.
        if (state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            window->setWindowState(Qt::WindowNoState);
        window->move(left, top);
        window->resize(width, height);
        if (window->windowState() != state)
            window->setWindowState(state);
    }

    const int formStyle = ini.ReadInteger(section, QStringLiteral("FormStyle"), FormStyleOf(window));
    if (formStyle == fsNormal || formStyle == fsStayOnTop)
        SetWindowFlag(window, Qt::WindowStaysOnTopHint, formStyle == fsStayOnTop);
    const int borderStyle = ini.ReadInteger(section, QStringLiteral("BorderStyle"), BorderStyleOf(window));
    // Only bsNone sets the frameless flag; the other five styles clear it and change nothing else.
    if (borderStyle >= bsNone && borderStyle <= bsSizeToolWin)
        SetWindowFlag(window, Qt::FramelessWindowHint, borderStyle == bsNone);

    const int windowState = ini.ReadInteger(section, QStringLiteral("WindowState"), currentState);
    if (window->isWindow()) { // an embedded window has no state of its own
        // Follows the flag changes, which may have shown the window again. Only the minimized and
        // maximized bits change, so full screen is kept.
        if (windowState == wsMaximized)
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        else if (windowState == wsNormal || windowState == wsMinimized)
            window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    }

    const int border = ini.ReadInteger(section, QStringLiteral("BorderWidth"), window->contentsMargins().left());
    if (border >= 0 && border != window->contentsMargins().left())
        window->setContentsMargins(border, border, border, border);

    ReadFontKeys(ini, section, *window);
    SetPaletteColour(
        *window, window->backgroundRole(),
        ini.ReadInteger(section, QStringLiteral("Color"), ColourKeyValue(*window, window->backgroundRole())));

    if (desktop) {
        // Must come first: KeepFormOnDesktop puts back the state it finds and would minimize the
        // window again.
        ClearMinimized(window);
        KeepFormOnDesktop(window);
    }

    const ComponentContext context{section, window->objectName(), columnFolder, true};
    for (QObject* component : OwnedComponents(window))
        LoadComponent(component, KindOf(component, labels), ini, context);
}

// Only the top left corner is tested, so a window hanging over the right or bottom edge stays put.
// The desktop is one rectangle around all screens; gaps between screens of different sizes count
// as part of it.
void KeepFormOnDesktop(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    if (desktop.isEmpty())
        return;

    const Qt::WindowStates state = window->windowState();
    // Frame size and position must be those of the normal state, because that is what move() is to
    // change.
    if (state != Qt::WindowNoState)
        window->setWindowState(Qt::WindowNoState);
    const QSize outer = window->frameGeometry().size();
    QPoint corner = window->pos();
    // Computed by addition because QRect::right() is one less than x plus width.
    const int desktopRight = desktop.x() + desktop.width();
    const int desktopBottom = desktop.y() + desktop.height();
    if (corner.y() < desktop.y())
        corner.setY(desktop.y());
    if (corner.y() >= desktopBottom)
        corner.setY(desktopBottom - outer.height());
    if (corner.x() < desktop.x())
        corner.setX(desktop.x());
    // On a desktop from 0 to 1920, a window 800 wide at x 2000 moves to 1120, so its right edge
    // meets the desktop's.
    if (corner.x() >= desktopRight)
        corner.setX(desktopRight - outer.width());
    if (corner != window->pos())
        window->move(corner);
    if (window->windowState() != state)
        window->setWindowState(state);
}
