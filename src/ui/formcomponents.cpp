/*
 * Finds the components of a window and sorts them into the kinds that form settings handle.
 * OwnedComponents walks the QObject tree below a window and lists the named objects, leaving out
 * nested windows with all they contain. KindOf then classifies a single object by a chain of
 * qobject_cast tests, where the order carries meaning because many Qt widget classes derive from
 * one another. Nothing is stored between calls.
 */
#include "ui/formcomponents.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBox>

#include "shared/platform/svatimer.h"
#include "ui/checklistbox.h"
#include "ui/dbgrid.h"
#include "ui/shapewidget.h"

namespace {

bool IsFileList(const QObject* object)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(object);
    return view && qobject_cast<const QFileSystemModel*>(view->model());
}

// A widget that is a window of its own, whose components its own settings keep.
bool IsSeparateWindow(const QWidget* widget)
{
    if (qobject_cast<const QMainWindow*>(widget) || qobject_cast<const QDialog*>(widget))
        return true;
    // Menus and floating docks are windows to Qt, so they are tested before isWindow(); their
    // components count as part of the window that owns them.
    if (qobject_cast<const QMenu*>(widget) || qobject_cast<const QDockWidget*>(widget))
        return false;
    return widget->isWindow() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip;
}

void CollectOwned(const QObject* parent, QList<QObject*>& components)
{
    for (QObject* child : parent->children()) {
        // Skips the whole subtree, not just the window itself.
        if (const auto* widget = qobject_cast<const QWidget*>(child); widget && IsSeparateWindow(widget))
            continue;
        const QString name = child->objectName();
        // Unnamed objects and those with Qt's internal "qt_" names are not listed, but the walk
        // still enters them, since a named component may sit inside an unnamed container.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            components.append(child);
        CollectOwned(child, components);
    }
}

} // namespace

bool IsPanel(const QObject* object)
{
    if (qobject_cast<const QGroupBox*>(object))
        return true;
    // QGroupBox is no QFrame and was accepted above. The classes excluded below do derive from
    // QFrame but show content or manage a layout of their own.
    if (!qobject_cast<const QFrame*>(object))
        return false;
    return !qobject_cast<const QLabel*>(object) && !qobject_cast<const QAbstractScrollArea*>(object) &&
           !qobject_cast<const QSplitter*>(object) && !qobject_cast<const QStackedWidget*>(object) &&
           !qobject_cast<const QToolBox*>(object) && !qobject_cast<const QLCDNumber*>(object);
}

// A null object fails each cast and gives None.
ComponentKind KindOf(const QObject* c, bool labels)
{
    if (qobject_cast<const QAction*>(c) || qobject_cast<const QMenu*>(c) || qobject_cast<const QMenuBar*>(c))
        return ComponentKind::MenuItem;
    if (qobject_cast<const QCheckBox*>(c))
        return ComponentKind::CheckBox;
    if (qobject_cast<const QTimer*>(c))
        return ComponentKind::Timer;
    if (qobject_cast<const TSVATimer*>(c))
        return ComponentKind::TickTimer;
    if (qobject_cast<const QLineEdit*>(c))
        return ComponentKind::Edit;
    if (qobject_cast<const QButtonGroup*>(c))
        return ComponentKind::RadioGroup;
    if (qobject_cast<const QRadioButton*>(c))
        return ComponentKind::RadioButton;
    if (qobject_cast<const CheckListBox*>(c))
        return ComponentKind::CheckList;
    if (qobject_cast<const QComboBox*>(c))
        return ComponentKind::ComboBox;
    // With `labels` false a label ends as None, because IsPanel turns labels down too.
    if (labels && qobject_cast<const QLabel*>(c))
        return ComponentKind::Label;
    // Comes before the table tests, so a table view over a file system model is a FileList and not
    // a DrawGrid.
    if (IsFileList(c))
        return ComponentKind::FileList;
    // QTableWidget derives from QTableView and must be tested first, or it would be taken for a
    // DrawGrid.
    if (qobject_cast<const QTableWidget*>(c))
        return ComponentKind::StringGrid;
    // DBGrid is a QTableView as well; it is held back here so that it reaches the DataGrid test at
    // the end.
    if (qobject_cast<const QTableView*>(c) && !qobject_cast<const DBGrid*>(c))
        return ComponentKind::DrawGrid;
    if (qobject_cast<const QSplitter*>(c))
        return ComponentKind::Splitter;
    if (IsPanel(c))
        return ComponentKind::Panel;
    if (qobject_cast<const QListWidget*>(c))
        return ComponentKind::ListBox;
    if (qobject_cast<const ShapeWidget*>(c))
        return ComponentKind::Shape;
    if (qobject_cast<const DBGrid*>(c))
        return ComponentKind::DataGrid;
    return ComponentKind::None;
}

QList<QObject*> OwnedComponents(const QWidget* window)
{
    QList<QObject*> components;
    if (window)
        CollectOwned(window, components);
    return components;
}
