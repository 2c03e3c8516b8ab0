#pragma once

// The results grid's view (sgdSessionResults): a table over the ResultsModel whose header is the
// title row. Cells are painted by the grid delegate from the styles of the grid colouring
// (markers removed, colours); the wheel moves the top row by one; a digit key opens "Find Car".

#include <QTableView>

#include <functional>

class GridCellDelegate;

class ResultsGridView : public QTableView
{
    Q_OBJECT

public:
    explicit ResultsGridView(QWidget* parent = nullptr);

    GridCellDelegate& Delegate() { return *delegate_; }

    // "Find Car", opened by a digit key (on the main keyboard or the number pad); unset: nothing.
    std::function<void()> findCar;

    // The row height from the font ("Xg0" plus the row space; a negative space never makes the
    // row lower than its text).
    void SetRowHeight(int rowSpace);
    // The column widths from their sample texts (a title not in the sample table keeps its width).
    // With `resetAll` (a font change) every column first gets the default width of a time with
    // `digits` decimals; without it, hidden columns (width 0) stay hidden.
    void SetColumnWidths(bool resetAll, int digits);
    // "AutoSize Columns": every visible column as wide as its widest text (title included) plus
    // 10; a column without any text is hidden.
    void AutoSizeColumns();
    // A shown column narrower than a picture in it ("Make", "Engine") becomes as wide as the
    // picture; hidden columns stay hidden.
    void WidenColumnsForPictures();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    GridCellDelegate* delegate_ = nullptr;
};

// The sample text whose width (plus 5 pixels) a results column of this title gets; empty for a
// title without one.
QString ResultsColumnSample(const QString& title);
// The default column width's sample: "0:00." padded with "0" to `digits` + 5 characters.
QString ResultsTimeSample(int digits);
