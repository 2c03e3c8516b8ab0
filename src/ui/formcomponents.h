#pragma once

#include <QList>
#include <QString>

class IniFile;
class QObject;
class QWidget;

// The kinds of component that the form settings keep, in the order in which a component is
// matched (the first kind that fits wins). The Qt classes behind each are listed in formsettings.h.
enum class ComponentKind {
    None,
    MenuItem,
    CheckBox,
    Timer,
    TickTimer,
    Edit,
    RadioGroup,
    RadioButton,
    CheckList,
    ComboBox,
    Label,
    FileList,
    StringGrid,
    DrawGrid,
    Splitter,
    Panel,
    ListBox,
    Shape,
    DataGrid,
};

ComponentKind KindOf(const QObject* component, bool labels);

// True for a QFrame or QGroupBox that serves as a container (a "panel").
bool IsPanel(const QObject* object);

// The named components below the window, depth first in creation order, without entering another
// window.
QList<QObject*> OwnedComponents(const QWidget* window);

// Writes and reads one component's keys. Writing throws FormSettingsWriteError.
struct ComponentContext
{
    QString windowSection;
    QString windowName;
    QString columnFolder;
    bool buffered = true; // menu checks go through the writer of the ini's mode
};
void SaveComponent(QObject* component, ComponentKind kind, IniFile& ini, const ComponentContext& context);
void LoadComponent(QObject* component, ComponentKind kind, const IniFile& ini, const ComponentContext& context);
