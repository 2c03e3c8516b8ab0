#pragma once

#include <QString>
#include <Qt>

class CheckListBox;
class DBGrid;
class IniFile;
class QAbstractItemView;
class QButtonGroup;
class QComboBox;
class QSplitter;
class QWidget;

// The keys of the controls whose state takes more than one value. Writers throw
// FormSettingsWriteError (formkeys.h).

// A combo box's item list as stored: every item followed by "<CRLF>".
QString ComboItemsText(const QComboBox& combo);
// Items from "_Items" (line or older comma form), then the text from "_Text" and the matching item.
void LoadComboBox(QComboBox& combo, const IniFile& ini, const QString& section);

// "_Align", "_Top", "_Left" of the splitter's first handle.
void SaveSplitter(const QSplitter& splitter, IniFile& ini, const QString& section);
void LoadSplitter(QSplitter& splitter, const IniFile& ini, const QString& section);

// The own section of a list box or grid: bounds, "Align" when asked, font keys.
void SaveBoxSection(QWidget& widget, IniFile& ini, bool withAlign);
void LoadBoxSection(QWidget& widget, const IniFile& ini);

// The title alignment of a group box; other panels are left-aligned.
Qt::Alignment PanelAlignment(const QWidget& panel);

void SaveCheckList(const CheckListBox& list, IniFile& ini);
void LoadCheckList(CheckListBox& list, const IniFile& ini);

// The index of the checked button; -1 unchecks all, an index the group lacks is ignored.
void LoadRadioGroup(QButtonGroup& group, const IniFile& ini, const QString& section);

QString FileListFolder(const QAbstractItemView& view);
// A folder that no longer exists is ignored.
void LoadFileList(QAbstractItemView& view, const IniFile& ini, const QString& section);

// Restores a grid from its column file in the folder; without the file nothing is touched.
void RestoreDBGrid(DBGrid& grid, const IniFile& ini, const QString& windowName, const QString& folder);
