#pragma once

// The live sections grid on the main window's "Live Sections" page: its layout (the title row and
// widths, grids/core/livesectionslayout.h), its cell texts, the table model and the view in
// pnlSplits, the popup commands that act on columns, and the main window's steps and hooks that
// belong to the grid (the standard titles, the width pass, the stored layout, the option side
// effects, a new track definition, the display loop's RefreshLiveSections).
//
// The layout is kept in the settings values as well (AppSettings::LiveSectionColumns): every
// change the grid or the user makes is written there at once, and the readers of the settings and
// the templates put theirs on the grid through ApplyColumns(), so a save always finds the layout
// as it shows.
//
// The rows are written by the live sections refresh (the `refreshRows` hook) into Cells(); every
// change of the layout empties the data rows until the next refresh writes them again, and ends
// with the fastest-splits title rebuild (the `updateFastestSplitsTitles` hook).

#include "grids/core/livesectionslayout.h"
#include "grids/core/resultsgrid.h"

#include <QObject>

#include <functional>
#include <memory>

class ColumnTitlePress;
class GridStyler;
class LiveSectionsView;
class QFont;
class QMenu;
class QObject;
class ResultsModel;
class TfrmMain;

class LiveSectionsPart : public QObject
{
    Q_OBJECT

public:
    // Builds the grid into the main window's pnlSplits and fills the window's steps.
    explicit LiveSectionsPart(TfrmMain& main);
    ~LiveSectionsPart() override;

    LiveSectionsLayout& Layout() { return layout_; }
    // The cell texts: row 0 the titles (kept equal to the layout's), rows 1.. the cars.
    ResultsGrid& Cells() { return cells_; }
    ResultsModel& Model() { return *model_; }
    LiveSectionsView& View() { return *view_; }
    // The grid colouring of the last refresh (the cell styler of the rows reads its caches).
    const GridStyler& Styler() const { return *styler_; }
    // The popup menu ppmLiveSections (null when the menus have none).
    QMenu* Popup() const;
    // The grid cell under the mouse when it was last pressed or the popup opened: row 0 is the
    // title row; -1 when none.
    int PopupColumn() const { return popupColumn_; }
    int PopupRow() const { return popupRow_; }
    // The "Live Sections" page is the one pgMain shows.
    bool TabActive() const;
    // What the layout operations read, measured in the grid's font.
    LiveSectionsContext Context() const;

    // --- Hooks of the neighbouring parts (unset: the step is skipped) ---
    // Writes the rows of one refresh into Cells() (the live sections rows).
    std::function<void()> refreshRows;
    // Fills the fastest-splits values; the rows call it at the end of each refresh.
    std::function<void()> updateFastestSplits;
    // Rebuilds the fastest-splits columns from this layout; every layout change ends with it.
    std::function<void()> updateFastestSplitsTitles;
    // The fastest-splits grid's double-click on a cell (column, row of that grid).
    std::function<void(int column, int row)> setMinimumSectionTime;
    // The frozen column count or the first column shown changed: the fastest-splits strip follows
    // (the frozen count and the horizontal scroll position in pixels).
    std::function<void(int frozenColumns, int scrollPosition)> topLeftChanged;
    // The grid font changed: the fastest-splits strip takes it too.
    std::function<void(const QFont& font)> fontChanged;
    // The width that shows the fastest-splits strip's texts of a column whole (0: none).
    std::function<int(int column)> fastestSplitsContentWidth;

    // RefreshLiveSections: the rows, then the model and the colours (the display tick and a click);
    // then, until the user sizes a column by hand or the settings bring widths, every shown column
    // narrower than its title or a value of this grid or of the fastest-splits strip is widened.
    void RefreshLiveSections();
    bool FitsColumns() const;

    // UpdateLiveSectionTitles and SetLiveSectionColumnWidths for a sender.
    void UpdateTitles(LiveSectionsSender sender);
    void SetColumnWidths(LiveSectionsSender sender);
    // The popup commands.
    void ResetSectionColumns();
    void ResetColumns();
    void ShowAsSpeed();
    void HideColumn();
    void FreezeColumns();
    void SetLiveSectionsFont(); // asks with the font dialog
    void ApplyFont(const QFont& font, LiveSectionsSender sender);

    // The settings' layout onto the grid as it is (no pass).
    void ApplyColumns();
    // A new track definition: the column count, then the standard or the stored layout.
    void NewTrackColumns(int count);
    void NewTrackLayout(bool standardLayout);
    // The splitter above the page keeps the results panel at least at its minimum height.
    void LimitSplitter();
    // The colours taken from the cells and settings as they are now; the grid repaints.
    void Restyle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLayout();
    void StoreColumns();
    // The widths of `stored` (read from the settings) back on the columns of the same title that
    // show.
    void KeepStoredWidths(const ColumnLayout& stored);
    void RebuildStyles();
    void ColumnMoved(int fromVisual, int toVisual);
    void ColumnResized(int column, int width);
    void FitColumns();
    void OpenPopup(const QPoint& at);
    void ConnectItems();

    TfrmMain& main_;
    LiveSectionsLayout layout_;
    ResultsGrid cells_;
    std::unique_ptr<GridStyler> styler_;
    ResultsModel* model_ = nullptr;
    LiveSectionsView* view_ = nullptr;
    int popupColumn_ = -1;
    int popupRow_ = -1;
    bool showing_ = false;
    ColumnTitlePress* titlePress_ = nullptr;
    bool userSizedColumns_ = false;
};

// Builds the live sections grid on the main window (the program wiring calls it once).
LiveSectionsPart& InstallLiveSections(TfrmMain& main);
// The live sections grid of the main window, or null before InstallLiveSections.
LiveSectionsPart* FindLiveSections(const TfrmMain& main);
