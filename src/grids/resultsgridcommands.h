#pragma once

// The results grid's mouse gestures and popup commands, and the main-window commands that act on
// the cars of the grids:
//
//   mouse press     on the results, live sections and fastest-splits grids: the pressed grid, column
//                   and row (PopupGrid, EditColumnIndex, PopupRow) that every popup command acts on,
//                   then the modifier gestures: Ctrl on "CLASS" sets the class colour, Ctrl on "Nr" the
//                   car and outline colours, Ctrl+Shift (results) empties the team-car list, Shift
//                   (results) toggles the car in it (Alt: at the end)
//   mouse release   on the results grid: a left click in "CK" checks or unchecks the car for the
//                   analysis windows; every release refreshes the grid
//   double click    the car's time card, or on "Status" a status change
//   columns         "Edit Column" (a title list over the title), "Insert Column", "Delete Column"
//   classes         the "Classes" sub-menus of the results and live sections popups, rebuilt when a
//                   popup opens and when the classes of the session change
//   cars            "Select All", "Clear All", "Find Car" (the team-car list), "Hide Competitor",
//                   "Hide All Cars"
//   output          "Copy To Clipboard", "Copy to Clipboard (CSV)", "Print", "Save CSV" and the
//                   automatic CSV at the close of a session (resultsoutput.cpp)
//
// Car numbers are read from the pressed grid's own cells. A number that names no car of the live
// list is reported and changes nothing; no command creates a car.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QMenu;
class QPrinter;
class QTableView;
class HeaderFieldEditor;
class ResultsGridPart;
class TfrmMain;
struct FileDialogRequest;

// A colour dialog: the colour chosen, none when cancelled.
using ColourChooser = std::function<std::optional<QColor>(const QColor& initial, const QString& title)>;

// The Ctrl gesture on a car's "Nr" cell, which the timing windows share: the car's colour, then its
// outline colour, asked through `choose` ("Change Car Color", "Change Outline Color"), written
// under the input lock and saved to the car colour file (a message when that fails). False when
// no car has the number (a message) or the first dialog was cancelled.
bool ChangeCarColours(TfrmMain& main, const QString& carNumber, const ColourChooser& choose);

// Inverts a car's check mark under the input lock, saves it (a message when that fails) and tells
// the windows that follow the selection. Nothing for a number that names no car.
void ToggleCarCheckmark(TfrmMain& main, const QString& carNumber);

class ResultsGridCommands : public QObject
{
    Q_OBJECT

public:
    ResultsGridCommands(TfrmMain& main, ResultsGridPart& results);
    ~ResultsGridCommands() override;

    // --- The cell last pressed ------------------------------------------------------------------
    QPointer<QTableView> PopupGrid;
    int EditColumnIndex = -1; // logical column, -1 outside the cells
    int PopupRow = -1;        // 0 the title row, data rows from 1

    // --- Dialogs (tests answer them here) -------------------------------------------------------
    // A colour dialog: the colour chosen, none when cancelled.
    ColourChooser chooseColour;
    // The save dialog of "Save CSV": the file chosen, empty when cancelled.
    std::function<QString(const FileDialogRequest& request)> chooseFile;
    // The print dialog: false when cancelled. The printer is set up by it.
    std::function<bool(QPrinter& printer)> printDialog;

    // Looks for the live sections and fastest-splits grids again (they may be built later than the
    // results grid) and follows their mouse presses.
    void WatchGrids();

    // --- Mouse ----------------------------------------------------------------------------------
    // A press on a cell of `grid` (row 0: the title row; -1, -1 outside the cells).
    void setPopUpSource(QTableView* grid, int column, int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // A release on the results grid at that cell.
    void setCompetitorCheckmark(int column, int row, Qt::MouseButton button);
    void LaunchTimeCardFromResults();

    // --- Columns --------------------------------------------------------------------------------
    void EditColumn();
    void changeResultsField();
    void InsertColumn();
    void DeleteColumn();
    QComboBox& FieldCombo();

    // --- Classes --------------------------------------------------------------------------------
    // The "Classes" sub-menu of a popup (ppmSessionResults or ppmLiveSections) built again.
    void FillClassesSubMenu(QMenu* popup);
    // Frees its class items (the main window closes).
    void ClearClassesSubMenu(QMenu* popup);

    // --- Cars -----------------------------------------------------------------------------------
    void SelectAllResults();
    void DeselectAllResults();
    void FindCar();
    void HideCompetitor();
    void HideAllCars();

    // --- Output (resultsoutput.cpp) ---------------------------------------------------------------
    void CopyToClipboard();
    void CopyToClipboardCsv();
    void PrintResults();
    // "Save CSV": with `ask` the file is chosen in the save dialog, else the default name in
    // LogFolder is written. The file written; empty when cancelled or failed (reported).
    QString SaveCSV(bool ask);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QTableView* grid);
    QTableView* ResultsView() const;
    QTableView* LiveSectionsView() const;
    void ClassColourGesture(QTableView* grid, int column, int row);
    void CarColourGesture(QTableView* grid, int column, int row);
    void TeamCarsChanged();
    void SetListedCarsSelected(bool selected);
    // The car number of a row of a grid, from its number column ("Nr", or column 2).
    QString CarNumberOfRow(const QTableView& grid, int row) const;
    // Selects the results row of the car and scrolls it into view; false when no row shows it.
    bool ShowCarRow(const QString& number);
    // The live list's index of the car, or -1 after a message that names the number.
    int KnownCar(const QString& number);
    // Offers the status of a car for a change (the hide commands and the Status double click).
    void ChangeStatus(int car, const QString& caption, const QString& defaultStatus);
    // The results layout with the shown order made the logical one; returns the shown index of a
    // logical column.
    int NormaliseColumns(int logical);
    void ApplyField(const QString& typed);
    QMenu* ClassesMenuOf(QMenu* popup) const;
    void ReportFailure(const QString& text, bool ask);

    TfrmMain& main_;
    ResultsGridPart& results_;
    HeaderFieldEditor* fieldEditor_ = nullptr;
};

// Builds the commands on the main window once the results grid exists (the program wiring).
ResultsGridCommands& InstallResultsGridCommands(TfrmMain& main);
// The commands of the main window, or null before InstallResultsGridCommands.
ResultsGridCommands* FindResultsGridCommands(const TfrmMain& main);
