#pragma once

// The grid of an analysis window as the frame's content: a core text table (ResultsGrid: row 0 the
// titles) shown through a ResultsModel in a table view whose frozen columns are drawn through an
// overlay (LiveSectionsView), with the frame's output commands: print, CSV, clipboard, image.

#include "app/analysiswindowframe.h"
#include "grids/core/gridcellstyle.h"
#include "grids/core/resultsgrid.h"

#include <QPointer>

#include <functional>

class LiveSectionsView;
class ResultsModel;

class ReportGrid : public AnalysisOutput
{
public:
    // A grid named "sgdResults" with `columns` columns, of which `fixedColumns` stay at the left;
    // `kind` names the grid in the caption of a cell that cannot be drawn.
    ReportGrid(int columns, int fixedColumns, GridKind kind = GridKind::AnalysisReport);
    ~ReportGrid() override;

    ResultsGrid& Grid() { return grid_; }
    ResultsModel& Model() { return *model_; }
    LiveSectionsView& View();
    // The rows at the top drawn in the fixed colour, the title row included (1: the titles alone);
    // those below the title row stay in view while the others scroll.
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int rows);
    // The live windows' grids: the view's columns take the grid's widths (0: hidden), and a
    // column whose title is dragged moves with its data, so the grid's order is the one shown.
    void FollowGridLayout();

    // The title a column shows in a copy to the clipboard (a section's alias); unset or an empty
    // answer: its own. The grid's titles are put back afterwards.
    std::function<QString(const QString& title)> clipboardTitle;

    QWidget* Widget() override;
    void Print(PrintCanvas& canvas, const QString& title, int top) override;
    bool SaveCsv(const QString& fileName, QString* error) override;
    QString ClipboardText() override;
    QString RawClipboardText() override;
    QImage Image() override;
    QFont ContentFont() const override;
    void SetContentFont(const QFont& font) override;

private:
    // The text `gridText` gives with the titles of clipboardTitle in place.
    template <class GridTextOf> QString WithClipboardTitles(GridTextOf&& gridText);

    ResultsGrid grid_;
    QPointer<LiveSectionsView> view_; // owned by the frame once shown in it
    ResultsModel* model_ = nullptr;   // a child of the view
    int fixedRows_ = 1;
};
