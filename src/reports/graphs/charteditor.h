#pragma once

// "Chart Editor": a small dialog over the chart's titles and series. Each series can be shown or
// hidden, renamed, given another colour (a click on its colour cell) and line width, moved up or
// down (the drawing and legend order) and deleted. OK hands the edits back; Cancel none.

#include "reports/graphs/graphchart.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QTableWidget;

class ChartEditorDialog : public QDialog
{
    Q_OBJECT

public:
    ChartEditorDialog(const ChartEdits& edits, QWidget* parent);

    // The dialog's present state.
    ChartEdits Result();
    QTableWidget* SeriesGrid() const { return grid_; }
    QLineEdit* TitleEdit(int index) const { return titles_[index]; }

    // Moves the selected series one place up (`up`) or down; deletes it.
    void MoveSelected(bool up);
    void DeleteSelected();
    // Asks for the colour of the series in `row`.
    void PickRowColour(int row);

private:
    void Fill();
    void Read();

    ChartEdits edits_;
    QLineEdit* titles_[4] = {};
    QTableWidget* grid_ = nullptr;
};

// Runs the dialog on `edits`, captioned `caption`: the edits when OK was pressed, else none.
std::optional<ChartEdits> RunChartEditor(const ChartEdits& edits, QWidget* parent,
                                         const QString& caption = QStringLiteral("Chart Editor"));
