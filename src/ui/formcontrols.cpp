#include "ui/formcontrols.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QSplitter>

#include <algorithm>

#include "shared/inifile.h"
#include "ui/checklistbox.h"
#include "ui/dbgrid.h"
#include "ui/dbgridcolumns.h"
#include "ui/dialogs.h"
#include "ui/formkeys.h"

namespace {

const QString kCrLfMarker = QStringLiteral("<CRLF>");

// Lines of an item list's text: a line break ends an item, a last item needs none.
QStringList ItemLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end < text.size() && text[end] == QLatin1Char('\r'))
            ++end;
        if (end < text.size() && text[end] == QLatin1Char('\n'))
            ++end;
        start = end;
    }
    return lines;
}

// The items of a stored "_Items" value. Older files hold comma lists; a value counts as one when it
// has no "<CRLF>" or only one standing at its very end, and its first comma is not its first
// character.
QStringList ComboItemsFromText(QString value)
{
    const qsizetype marker = value.indexOf(kCrLfMarker) + 1; // 1-based, 0 for none
    const bool commaForm = marker == 0 || marker > value.size() - 7;
    const qsizetype comma = value.indexOf(QLatin1Char(',')) + 1;
    if (commaForm && comma > 1)
        value.replace(QLatin1Char(','), QLatin1Char('\n'));
    else
        value.replace(kCrLfMarker, QStringLiteral("\n"));
    return ItemLines(value);
}

} // namespace

QString ComboItemsText(const QComboBox& combo)
{
    QString text;
    for (int i = 0; i < combo.count(); ++i)
        text += combo.itemText(i) + kCrLfMarker;
    return text;
}

void SaveSplitter(const QSplitter& splitter, IniFile& ini, const QString& section)
{
    const QString name = splitter.objectName();
    const QWidget* handle = splitter.count() > 1 ? splitter.handle(1) : nullptr;
    const int align = splitter.orientation() == Qt::Horizontal ? 3 : 1; // left or top
    WriteIntKey(ini, section, name + QStringLiteral("_Align"), align);
    WriteIntKey(ini, section, name + QStringLiteral("_Top"), handle ? handle->y() : 0);
    WriteIntKey(ini, section, name + QStringLiteral("_Left"), handle ? handle->x() : 0);
}

void LoadSplitter(QSplitter& splitter, const IniFile& ini, const QString& section)
{
    const QString name = splitter.objectName();
    const QWidget* handle = splitter.count() > 1 ? splitter.handle(1) : nullptr;
    const int top = ini.ReadInteger(section, name + QStringLiteral("_Top"), handle ? handle->y() : 0);
    const int left = ini.ReadInteger(section, name + QStringLiteral("_Left"), handle ? handle->x() : 0);
    const int currentAlign = splitter.orientation() == Qt::Horizontal ? 3 : 1;
    const int align = ini.ReadInteger(section, name + QStringLiteral("_Align"), currentAlign);
    if (align == 3 || align == 4)
        splitter.setOrientation(Qt::Horizontal);
    else if (align == 1 || align == 2)
        splitter.setOrientation(Qt::Vertical);
    if (!handle)
        return;
    // The first handle sits right after the first pane: move it by giving the first pane that size
    // and the second pane the difference.
    const int position = splitter.orientation() == Qt::Horizontal ? left : top;
    const int current = splitter.orientation() == Qt::Horizontal ? handle->x() : handle->y();
    QList<int> sizes = splitter.sizes();
    const int shift = position - current;
    if (shift == 0 || sizes.size() < 2)
        return;
    const int moved = std::clamp(shift, -sizes[0], sizes[1]);
    sizes[0] += moved;
    sizes[1] -= moved;
    splitter.setSizes(sizes);
}

void SaveBoxSection(QWidget& widget, IniFile& ini, bool withAlign)
{
    const QString section = widget.objectName();
    WriteBoundsKeys(ini, section, widget);
    if (withAlign)
        WriteIntKey(ini, section, QStringLiteral("Align"), 0);
    WriteFontKeys(ini, section, widget);
}

void LoadBoxSection(QWidget& widget, const IniFile& ini)
{
    ReadBoundsKeys(ini, widget.objectName(), widget);
    ReadFontKeys(ini, widget.objectName(), widget);
}

Qt::Alignment PanelAlignment(const QWidget& panel)
{
    const auto* box = qobject_cast<const QGroupBox*>(&panel);
    return box ? box->alignment() : Qt::AlignLeft;
}

void SaveCheckList(const CheckListBox& list, IniFile& ini)
{
    const QString section = list.objectName();
    ini.EraseSection(section);
    for (int row = 0; row < list.count(); ++row)
        WriteBoolKey(ini, section, list.item(row)->text(), list.Checked(row));
}

void LoadCheckList(CheckListBox& list, const IniFile& ini)
{
    const QString section = list.objectName();
    if (list.count() == 0)
        for (const QString& key : ini.ReadSection(section))
            list.AddItem(key);
    for (int row = 0; row < list.count(); ++row)
        list.SetChecked(row, ini.ReadBool(section, list.item(row)->text(), list.Checked(row)));
}

void LoadComboBox(QComboBox& combo, const IniFile& ini, const QString& section)
{
    const QString name = combo.objectName();
    const QString items = ini.ReadString(section, name + QStringLiteral("_Items"), ComboItemsText(combo));
    if (!items.trimmed().isEmpty()) {
        const QStringList restored = ComboItemsFromText(items);
        QStringList current;
        for (int i = 0; i < combo.count(); ++i)
            current.append(combo.itemText(i));
        if (restored != current) {
            combo.clear();
            combo.addItems(restored);
        }
    }
    const QString text = ini.ReadString(section, name + QStringLiteral("_Text"), combo.currentText());
    combo.setCurrentIndex(combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (combo.isEditable())
        combo.setEditText(text);
}

void LoadRadioGroup(QButtonGroup& group, const IniFile& ini, const QString& section)
{
    const QList<QAbstractButton*> buttons = group.buttons();
    const int current = static_cast<int>(buttons.indexOf(group.checkedButton()));
    const int index = ini.ReadInteger(section, group.objectName(), current);
    if (index == current)
        return;
    if (index == -1) {
        // No button chosen: an exclusive group only lets go of its button when it is not exclusive.
        const bool exclusive = group.exclusive();
        group.setExclusive(false);
        for (QAbstractButton* button : buttons)
            button->setChecked(false);
        group.setExclusive(exclusive);
    } else if (index >= 0 && index < buttons.size()) {
        buttons[index]->setChecked(true);
    }
    // Any other index is not one of the group's buttons and is ignored.
}

void LoadFileList(QAbstractItemView& view, const IniFile& ini, const QString& section)
{
    auto* model = qobject_cast<QFileSystemModel*>(view.model());
    const QString current = view.rootIndex().isValid() ? model->filePath(view.rootIndex()) : model->rootPath();
    const QString folder = ini.ReadString(section, view.objectName() + QStringLiteral("_Directory"), current);
    // A folder that no longer exists is left alone.
    if (folder != current && QDir(folder).exists())
        view.setRootIndex(model->setRootPath(folder));
}

// A grid is restored only when its column file exists; a file that cannot be loaded is reported,
// deleted, and the grid gets its default columns.
void RestoreDBGrid(DBGrid& grid, const IniFile& ini, const QString& windowName, const QString& folder)
{
    const QString path = DBGridColumnFilePath(folder, windowName, grid.objectName());
    if (!QFileInfo::exists(path))
        return;
    LoadBoxSection(grid, ini);
    if (LoadDBGridColumns(grid, path))
        return;
    ShowMessageBox(grid.objectName() + QStringLiteral(" grid cannot be restored. Error loading ") +
                       DBGridColumnFileName(windowName, grid.objectName()),
                   MessageIcon::Warning);
    QFile::remove(path);
    grid.ResetColumns();
}

QString FileListFolder(const QAbstractItemView& view)
{
    const auto* model = qobject_cast<const QFileSystemModel*>(view.model());
    return view.rootIndex().isValid() ? model->filePath(view.rootIndex()) : model->rootPath();
}
