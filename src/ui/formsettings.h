#pragma once

#include <QString>

class IniFile;
class QWidget;

// The look of a window and the state of its controls, kept in an ini file between runs.
//
// The window section is named after the window's objectName. Its keys, in the order written:
//   "Docked" (1 when the window is embedded in another widget), and only when docked "DockSite"
//   (the parent's name when the parent is a panel, else the name of the parent's parent, such as
//   the QTabWidget that holds a tab page, else the parent's name) and "DockParentClass" (the
//   parent's class name);
//   with the placement flag: "Top", "Left", "Width", "Height" (the position and size that
//   QWidget::move and QWidget::resize take, of the normal, not maximized state), "FormStyle"
//   (3 stay on top, else 0), "BorderStyle" (0 frameless, 1 fixed size, 2 sizeable, 3 dialog,
//   4 fixed tool window, 5 sizeable tool window), "WindowState" (2 maximized, else 0; minimized is
//   written as 0), "BorderWidth" (the left contents margin);
//   "FontName", "FontSize" (points), "FontStyle" (bits: 1 bold, 2 italic, 4 underline, 8 strike
//   out), "FontColor", "Color" (colours as signed 0x00BBGGRR, negative for system colours), and
//   "Visible" (buffered variant only).
// The docking keys and "Visible" are for the windows' own loaders; LoadFormSettings skips them.
//
// Then the components the window owns: every named QObject below it (names starting "qt_" are
// Qt's own parts), depth first in creation order, not entering another window (a QMainWindow, a
// QDialog or a top-level widget other than a menu). Each is handled by the first kind that fits:
//
//   kind                          Qt class                          keys (section)
//   menu item, popup/main menu    QAction, QMenu, QMenuBar          name = checked, see menuchecks.h
//                                                                   (loaded from "Menu", then the
//                                                                   window section)
//   check box                     QCheckBox                         name = checked (restored with
//                                                                   its signals blocked: no click)
//   platform timer                QTimer                            name = interval ms
//   tick timer                    TSVATimer                         name = Interval ms
//   edit box, labelled edit       QLineEdit                         name = text
//   radio group                   QButtonGroup                      name = index of the checked
//                                                                   button in buttons(), -1 none
//   radio button                  QRadioButton                      name = checked
//   checkable list                CheckListBox                      own section: item text = checked
//                                                                   (erased before writing; an
//                                                                   empty list is filled from it)
//   combo box                     QComboBox                         name_Items: each item followed
//                                                                   by "<CRLF>"; name_Text
//   label (labels flag only)      QLabel                            own section: Top, Left, Width,
//                                                                   Height, Caption, Alignment,
//                                                                   font keys
//   file list                     item view over a QFileSystemModel name_Directory = listed folder
//   string grid                   QTableWidget                      own section: font keys
//   draw grid                     any other QTableView but DBGrid   own section: font keys
//   splitter                      QSplitter                         name_Align (3 horizontal, 1
//                                                                   vertical), name_Top, name_Left
//                                                                   (position of the first handle)
//   panel                         QGroupBox, or a QFrame that is    own section: Top, Left, Width,
//                                 none of the kinds here and no     Height, Alignment (of a group
//                                 scroll area, stack or tool box    box title), font keys
//   list box                      QListWidget                       own section: Top, Left, Width,
//                                                                   Height, Align (0), font keys
//   shape                         ShapeWidget                       own section: BrushColor
//   data-aware grid               DBGrid                            own section: Top, Left, Width,
//                                                                   Height, Align (0), font keys;
//                                                                   column file (below)
//
// "Alignment" is 0 left, 1 right, 2 centred. Qt widgets are placed by their layouts, so "Align" is
// written as 0 (none) and not applied. Component sections are named after the component alone, so
// two windows' components of one name share a section.
//
// A DBGrid with two or more fields also keeps its column layout (order, field names, titles,
// widths, visibility) in the column file "<window>_<grid>.dbg" in the column folder that the caller
// passes (empty: the process's current folder); a grid with fewer fields writes nothing. On
// restore a grid without a column file is not touched at all; a damaged file is reported
// ("<grid> grid cannot be restored. Error loading <file>"), deleted, and the grid gets its default
// columns.

// Writes the window's settings into the ini object and writes the ini file out. False, with the
// reason in `error`, at the first value or file that cannot be written; what was written before
// stays in the ini object.
bool SaveFormSettings(QWidget* window, IniFile& ini, bool placement, bool labels, const QString& columnFolder = {},
                      QString* error = nullptr);

// The same for an ini in direct mode: no "Visible" key and no final write of the file.
bool SaveFormSettingsToIniFile(QWidget* window, IniFile& ini, bool placement, bool labels,
                               const QString& columnFolder = {}, QString* error = nullptr);

// Restores what the save wrote, except the docking keys and "Visible". Every value is read with the
// control's current value as default, so an absent key changes nothing. With the desktop flag the
// window leaves the minimized state and is kept on the desktop.
void LoadFormSettings(QWidget* window, const IniFile& ini, bool desktop, bool labels, const QString& columnFolder = {});

// Moves a top-level window whose top-left corner lies off the desktop (the union of all screens)
// back to its edge, keeping its window state. A window that only hangs over the right or bottom
// edge stays; an embedded (docked) widget is not moved.
void KeepFormOnDesktop(QWidget* window);
