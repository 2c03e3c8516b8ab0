#pragma once

// The fastest-splits strip (sgdFastestSplits) on top of the live sections grid in pnlSplits: the
// core's eight rows (grids/core/fastestsplits.h) shown with exactly the live grid's columns,
// widths, frozen columns and first visible column. It fills the live sections grid's hooks: the
// title rebuild after every layout change, the fill at the end of every live sections refresh,
// the scrolling and the font. Its popup (ppmFastestSplits) holds the Hide items, the reference
// radio items, "% Loss", "FLT %" and the copy commands; its double-click is the live sections'
// setMinimumSectionTime.

#include "grids/core/fastestsplits.h"
#include "grids/livesectionsview.h"

#include <QObject>
#include <QPointer>

#include <memory>

class GridStyler;
class LiveSectionsPart;
class OptionSet;
class QWidget;
class RaceModel;
class QMenu;
class ResultsModel;
class TfrmMain;

class FastestSplitsPart : public QObject
{
    Q_OBJECT

public:
    FastestSplitsPart(TfrmMain& main, LiveSectionsPart& live);
    ~FastestSplitsPart() override;

    FastestSplits& Splits() { return splits_; }
    ResultsModel& Model() { return *model_; }
    LiveSectionsView& View() { return *view_; }
    QMenu* Popup() const;
    // The cell under the mouse at the last press (row 0 the titles; -1 none).
    int PressedColumn() const { return pressedColumn_; }
    int PressedRow() const { return pressedRow_; }

    // UpdateFastestSplitsTitles: columns, widths and titles from the live grid, values blanked.
    void UpdateTitles();
    // updateFastestSplits: the values (rows 1 to 7).
    void Fill();
    // pnlSplitsResize: which rows show, the row height and the strip's height.
    void LayOut();
    // UpdateFastestSplitsMenus: the titles again; from a radio item (`fromItem`) also the "vs P1"
    // item of the track map and best-splits map windows.
    void UpdateMenus(bool fromItem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyWidths();
    void RebuildStyles();
    void ConnectItems();

    TfrmMain& main_;
    LiveSectionsPart& live_;
    // What the layout reads: it also runs on resize events, which may come while the main
    // window is being taken down, so it never goes through the window.
    RaceModel& race_;
    OptionSet& options_;
    QPointer<QWidget> panel_;
    FastestSplits splits_;
    std::unique_ptr<GridStyler> styler_;
    ResultsModel* model_ = nullptr;
    QPointer<LiveSectionsView> view_;
    int pressedColumn_ = -1;
    int pressedRow_ = -1;
};

// Builds the strip over the live sections grid (after InstallLiveSections; the program wiring
// calls it once). Null when the live sections grid is missing.
FastestSplitsPart* InstallFastestSplits(TfrmMain& main);
FastestSplitsPart* FindFastestSplits(const TfrmMain& main);
