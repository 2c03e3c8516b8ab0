#pragma once

// The four analysis windows: split analysis (F1), trap speeds (F2), lap times (F3) and best laps
// (F4), each an analysis window frame around one grid. What each computes and how its grid is laid
// out is filled in by its report; here are the windows' fixed values, the title double-click sort,
// the double-click to a car's time card and the grid commands the windows share.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/analyses/core/analysiskeys.h"
#include "shared/colours.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class QAction;
class QMenu;
class RaceModel;
class ReportGrid;
class ReportTable;
class TfrmMain;

// The fixed values of "F1" to "F4" (caption, size, close key, settings differences).
AnalysisWindowDesign AnalysisWindowDesignOf(const QString& name);

class TAnalysisWindow : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    // `name` "F1" to "F4"; `parent` as for the frame.
    TAnalysisWindow(const QString& name, AnalysisFrameServices services, QWidget* parent);
    ~TAnalysisWindow() override;

    ReportGrid& Results() { return *results_; }

    // The grid cell of the last mouse action; -1 outside the cells. Row 0 is the title row.
    int ActiveCol = -1;
    int ActiveRow = -1;
    ReportSortOrder SortOrder;
    // The report's result table (set by the report; the report keeps it). A title double-click
    // orders it by SortOrder.
    ReportTable* ResultsTable = nullptr;
    // F1's layout sorted by individual sections: groups of columns from the first section column.
    int FirstSectionColumn = 5;
    int SectionColumnCount = 6;
    // F3: the grid row that holds the car numbers.
    int CarNumberRow = 0;
    // F3: the colour of the towed laps' text ("TowLapColor" of its settings section).
    uint32_t TowLapColor = RgbColour(128, 128, 128);

    // What the report supplies. Each may be unset.
    struct Hooks
    {
        // The sort key of a title double-click on a column (set per window; empty: none).
        std::function<QString(int column)> sortKey;
        // Refills the rows below the title row in the order of the result table.
        std::function<void()> displayResults;
        // The grid cell holding the car of a double-click on (column, row); none: no time card.
        std::function<std::optional<QPoint>(int column, int row)> timeCardCell;
        // Whether that cell's text is trimmed (F3 passes it as it is).
        bool trimTimeCardText = true;
        // Opens a car's time card (the main window's time-card dispatch).
        std::function<void(const QString& carNumber)> showTimeCard;
        // "Show All Columns": the report's column widths.
        std::function<void()> setColumnWidths;
        // A mouse press on a cell (after ActiveCol and ActiveRow were recorded).
        std::function<void(int column, int row)> cellPressed;
        // After an option toggle: the settings dialog refills this window's tab.
        std::function<void()> settingsTab;
        // The class states could not be written to `file`.
        std::function<void(const QString& file, const QString& error)> saveFailed;
    };
    Hooks hooks;

    // A double-click on a title (row 0) or on a data row.
    void TitleDoubleClick(int column);
    void RowDoubleClick(int column, int row);
    // "Hide Column": the active column's width becomes 0.
    void HideColumn();
    // A mouse press on a cell (row 0: a title).
    void CellPressed(int column, int row);
    // The grid's default column width becomes that of "0:00.0000" and a margin in the grid's
    // font; every column takes it.
    void SetDefaultColumnWidth();
    // The report's column widths (hooks.setColumnWidths); without them every column takes the
    // default width.
    void SetColumnWidths();
    // A floating window takes the size of its whole grid (within the screen): the column widths
    // and row heights, one default column and row more, its frame and 20 pixels, at most three
    // quarters of the screen (the grid scrolls) and, from a place on the screen, no further than
    // its edges; the window keeps its place. A docked one keeps its size.
    void FitToGrid();
    // The frame of a window of `size` at its place: at most three quarters of the screen's
    // available area and, `withinRoom`, no further than the screen's edges from a place on it.
    QRect FittedFrame(QSize size, bool withinRoom) const;

    // After the frame's keys: the default column width (F1 to F3) or the report's widths (F4).
    // F1 (which fits itself to its grid) larger than FitToGrid makes it opens at that size, beside
    // its parent.
    void LoadSettings(const IniFile& ini, const QString& section) override;

    // F3's "Set Highlight Color": the colour dialog starts with TowLapColor, a chosen colour
    // replaces it (used at the next drawing).
    void SetHighlightColor();

    // --- The popup menu "ppmMenu" and the options
    // The model whose class table and sections make the run-time items, and the input lock held
    // while best sections are computed again (set by the program; may be null).
    RaceModel* Model = nullptr;
    std::mutex* InputLock = nullptr;
    // The driver ratings file ("Drivers.txt"): the rating items' states, in "BestSplits" (F1, F2)
    // or "BestLap" (F4); null: none kept.
    IniFile* Ratings = nullptr;
    // F1: the car of "Vs. Car #", and the count of "Average Times" (a fraction when 0 < count <= 1).
    QString CompareCarNumber;
    double AverageCount = 0;

    // The window's class filter: its own section of "ClassMenus.ini" (else "frmMain").
    const ClassFilter& Classes() const { return classes_; }
    QMenu* SubMenu(const QString& name) const;
    // The class items, F3's section items.
    QList<QAction*> ClassItems() const;
    QList<QAction*> SectionItems() const;
    // The rating item of a driver rating, made when missing (checked as Ratings says).
    QAction* RatingItem(const QString& rating);
    // Makes the run-time items current (section, rating visibility, class items); runs when the
    // popup opens, and is called when the classes change.
    void ppmMenuPopup();
    // An option item was clicked (its state already changed when it checks itself).
    void toggleMenuItem(QAction* sender);
    // F3's "My Class" and "All Classes".
    void SelectOnlyMyClass();
    void mnuAllClassesClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    void OptionClicked(QAction* item);
    bool On(const char* name) const;
    void SetOn(const char* name, bool on);
    void SetItemEnabled(const char* name, bool enabled);
    QString RatingsSection() const;
    void FillSectionItems();
    void ShowIncludeItems();
    void SaveRatingState(const QAction* sender);
    void SaveClassStates(QAction* sender);
    void ToggleF1(QAction* sender);
    void ToggleF2(QAction* sender);
    void ToggleF3(QAction* sender);
    void ToggleF4(QAction* sender);
    void Finish();

    ReportGrid* results_ = nullptr;
    ClassFilter classes_;
};

// Registers the factories of TF1 to TF4 with the window set.
void InstallAnalysisWindows(TfrmMain& main);
