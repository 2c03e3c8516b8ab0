/*
 * Moves the state of one component between the live object and the ini data, chosen by its kind. A
 * save and a load branch for the same kind must agree on section, key names and value form, so
 * change them as a pair. Simple values go into the window's section under the object name, while
 * components with several fixed keys use a section named after the object. Loading passes the
 * component's present value as the default, so an absent key changes nothing.
 */
#include "ui/formcomponents.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>

#include "shared/inifile.h"
#include "shared/platform/svatimer.h"
#include "ui/checklistbox.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/formcontrols.h"
#include "ui/formkeys.h"
#include "ui/menuchecks.h"
#include "ui/shapewidget.h"
#include "ui/uicolours.h"

// The kind must match the real class of the object, because the static_casts are unchecked. The
// first rejected value ends the save with FormSettingsWriteError; keys written before it are not
// taken back.
void SaveComponent(QObject* c, ComponentKind kind, IniFile& ini, const ComponentContext& context)
{
    const QString& section = context.windowSection;
    const QString name = c->objectName();
    switch (kind) {
    case ComponentKind::None:
        return;
    case ComponentKind::MenuItem: {
        // The menu savers report failure by their result. It is turned into the exception the key
        // writers throw, so the caller has one failure path.
        const bool written =
            context.buffered ? SaveMenuChecks(c, ini, section) : SaveMenuChecksToIniFile(c, ini, section);
        if (!written)
            throw FormSettingsWriteError{QStringLiteral("Cannot write the menu checks of %1").arg(name)};
        return;
    }
    case ComponentKind::CheckBox:
        WriteBoolKey(ini, section, name, static_cast<QCheckBox*>(c)->isChecked());
        return;
    case ComponentKind::Timer:
        WriteIntKey(ini, section, name, static_cast<QTimer*>(c)->interval());
        return;
    case ComponentKind::TickTimer:
        WriteIntKey(ini, section, name, static_cast<int>(static_cast<TSVATimer*>(c)->Interval()));
        return;
    case ComponentKind::Edit:
        WriteTextKey(ini, section, name, static_cast<QLineEdit*>(c)->text());
        return;
    case ComponentKind::RadioGroup: {
        const auto* group = static_cast<QButtonGroup*>(c);
        // Stores a position in buttons(), not an id: the third button gives 2, and no checked
        // button gives -1. Reordering the group's buttons therefore changes what a stored number
        // selects.
        WriteIntKey(ini, section, name, static_cast<int>(group->buttons().indexOf(group->checkedButton())));
        return;
    }
    case ComponentKind::RadioButton:
        WriteBoolKey(ini, section, name, static_cast<QRadioButton*>(c)->isChecked());
        return;
    case ComponentKind::CheckList:
        // The section is erased before the rows are written, so items that left the list leave no
        // keys behind. Item texts are the keys, so rows with equal text share one value.
        SaveCheckList(*static_cast<CheckListBox*>(c), ini);
        return;
    case ComponentKind::ComboBox: {
        const auto* combo = static_cast<QComboBox*>(c);
        // Items "A" and "B" are stored as "A<CRLF>B<CRLF>". The text has its own key because an
        // editable box can show text that is none of its items.
        WriteTextKey(ini, section, name + QStringLiteral("_Items"), ComboItemsText(*combo));
        WriteTextKey(ini, section, name + QStringLiteral("_Text"), combo->currentText());
        return;
    }
    case ComponentKind::Label: {
        const auto* label = static_cast<QLabel*>(c);
        // The fixed key names, such as "Top" and "FontName", also occur in the window's section,
        // so the label needs a section of its own.
        WriteBoundsKeys(ini, name, *label);
        WriteTextKey(ini, name, QStringLiteral("Caption"), label->text());
        WriteIntKey(ini, name, QStringLiteral("Alignment"), AlignmentOrdinal(label->alignment()));
        WriteFontKeys(ini, name, *label);
        return;
    }
    case ComponentKind::FileList:
        WriteTextKey(ini, section, name + QStringLiteral("_Directory"),
                     FileListFolder(*static_cast<QAbstractItemView*>(c)));
        return;
    case ComponentKind::StringGrid:
    case ComponentKind::DrawGrid:
        WriteFontKeys(ini, name, *static_cast<QWidget*>(c));
        return;
    case ComponentKind::Splitter:
        SaveSplitter(*static_cast<QSplitter*>(c), ini, section);
        return;
    case ComponentKind::Panel: {
        auto* panel = static_cast<QWidget*>(c);
        WriteBoundsKeys(ini, name, *panel);
        WriteIntKey(ini, name, QStringLiteral("Alignment"), AlignmentOrdinal(PanelAlignment(*panel)));
        WriteFontKeys(ini, name, *panel);
        return;
    }
    case ComponentKind::ListBox:
        // The last argument adds an "Align" key that is always 0; LoadBoxSection does not read it.
        SaveBoxSection(*static_cast<QWidget*>(c), ini, true);
        return;
    case ComponentKind::Shape:
        WriteIntKey(ini, name, QStringLiteral("BrushColor"),
                    static_cast<int>(QColorToColour(static_cast<ShapeWidget*>(c)->BrushColor())));
        return;
    case ComponentKind::DataGrid: {
        auto* grid = static_cast<DBGrid*>(c);
        // With fewer than two fields neither the section nor the column file is written, so those
        // from an earlier save stay as they are.
        if (grid->FieldCount() < 2)
            return;
        SaveBoxSection(*grid, ini, true);
        QString error;
        // RestoreDBGrid reads the grid's section only if this file exists, so both parts are
        // needed for a restore.
        if (!SaveDBGridColumns(*grid, DBGridColumnFilePath(context.columnFolder, context.windowName, name), &error))
            throw FormSettingsWriteError{error};
        return;
    }
    }
}

void LoadComponent(QObject* c, ComponentKind kind, const IniFile& ini, const ComponentContext& context)
{
    const QString& section = context.windowSection;
    const QString name = c->objectName();
    switch (kind) {
    case ComponentKind::None:
        return;
    case ComponentKind::MenuItem:
        // The window's own section is read after the general "Menu" section, so it has the last
        // word.
        LoadMenuChecks(c, ini, QStringLiteral("Menu"));
        LoadMenuChecks(c, ini, section);
        return;
    case ComponentKind::CheckBox: {
        // Restoring is not a click: the box's handlers stay silent.
        auto* box = static_cast<QCheckBox*>(c);
        const QSignalBlocker silent(box);
        box->setChecked(ini.ReadBool(section, name, box->isChecked()));
        return;
    }
    case ComponentKind::Timer: {
        auto* timer = static_cast<QTimer*>(c);
        const int interval = ini.ReadInteger(section, name, timer->interval());
        // Setting the interval of a running QTimer starts its wait again, so an equal value is
        // skipped. A negative value is ignored.
        if (interval != timer->interval() && interval >= 0)
            timer->setInterval(interval);
        return;
    }
    case ComponentKind::TickTimer: {
        auto* timer = static_cast<TSVATimer*>(c);
        const int interval = ini.ReadInteger(section, name, static_cast<int>(timer->Interval()));
        // The check must precede the cast: -1 would otherwise become 4294967295.
        if (interval >= 0)
            timer->SetInterval(static_cast<uint32_t>(interval));
        return;
    }
    case ComponentKind::Edit: {
        auto* edit = static_cast<QLineEdit*>(c);
        const QString text = ini.ReadString(section, name, edit->text());
        // setText() resets cursor, selection and undo history even for equal text, hence the
        // comparison.
        if (text != edit->text())
            edit->setText(text);
        return;
    }
    case ComponentKind::RadioGroup:
        LoadRadioGroup(*static_cast<QButtonGroup*>(c), ini, section);
        return;
    case ComponentKind::RadioButton: {
        auto* button = static_cast<QRadioButton*>(c);
        // Signals are not blocked here, so handlers of a changed button run. In an exclusive group
        // the checked button ignores setChecked(false) and lets go when another is checked, so the
        // load order of the buttons does not matter.
        button->setChecked(ini.ReadBool(section, name, button->isChecked()));
        return;
    }
    case ComponentKind::CheckList:
        // An empty list takes its rows from the section's keys; a filled one keeps its rows and
        // only takes their check states.
        LoadCheckList(*static_cast<CheckListBox*>(c), ini);
        return;
    case ComponentKind::ComboBox:
        // The older form "A,B" has no marker and its first comma is the second character, so it
        // gives items A and B. Text matching no item leaves none selected, though an editable box
        // still shows it.
        LoadComboBox(*static_cast<QComboBox*>(c), ini, section);
        return;
    case ComponentKind::Label: {
        auto* label = static_cast<QLabel*>(c);
        ReadBoundsKeys(ini, name, *label);
        const QString caption = ini.ReadString(name, QStringLiteral("Caption"), label->text());
        if (caption != label->text())
            label->setText(caption);
        const int align = ini.ReadInteger(name, QStringLiteral("Alignment"), AlignmentOrdinal(label->alignment()));
        // An ordinal outside 0 to 2 leaves the alignment as it is.
        label->setAlignment(AlignmentFromOrdinal(align, label->alignment()));
        ReadFontKeys(ini, name, *label);
        return;
    }
    case ComponentKind::FileList:
        LoadFileList(*static_cast<QAbstractItemView*>(c), ini, section);
        return;
    case ComponentKind::StringGrid:
    case ComponentKind::DrawGrid:
        ReadFontKeys(ini, name, *static_cast<QWidget*>(c));
        return;
    case ComponentKind::Splitter:
        // With panes of 100 and 200 and a handle moving from 100 to 150, the panes become 150 and
        // 150. The shift is clamped so neither pane gets a negative size.
        LoadSplitter(*static_cast<QSplitter*>(c), ini, section);
        return;
    case ComponentKind::Panel: {
        auto* panel = static_cast<QWidget*>(c);
        ReadBoundsKeys(ini, name, *panel);
        const int align = ini.ReadInteger(name, QStringLiteral("Alignment"), AlignmentOrdinal(PanelAlignment(*panel)));
        // Only a group box has a title to align; for other panels the value read is dropped.
        if (auto* box = qobject_cast<QGroupBox*>(panel))
            box->setAlignment(AlignmentFromOrdinal(align, box->alignment()));
        ReadFontKeys(ini, name, *panel);
        return;
    }
    case ComponentKind::ListBox:
        LoadBoxSection(*static_cast<QWidget*>(c), ini);
        return;
    case ComponentKind::Shape: {
        auto* shape = static_cast<ShapeWidget*>(c);
        const int colour =
            ini.ReadInteger(name, QStringLiteral("BrushColor"), static_cast<int>(QColorToColour(shape->BrushColor())));
        // The cast undoes the one made on saving, so a colour stored as a negative number keeps
        // its bits.
        shape->SetBrushColor(ColourToQColor(static_cast<uint32_t>(colour)));
        return;
    }
    case ComponentKind::DataGrid:
        RestoreDBGrid(*static_cast<DBGrid*>(c), ini, context.windowName, context.columnFolder);
        return;
    }
}
