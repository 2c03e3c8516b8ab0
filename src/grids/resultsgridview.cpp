/*
 * Shows a read-only table that selects one whole row at a time and sizes its rows and columns from
 * the view's font. Widths are sample texts measured in that font plus 5 pixels, so the row height
 * and column widths must be set again after a font change. A width of 0 means a hidden column,
 * which the width passes leave alone unless a full reset is asked for. The digit keys and whole
 * wheel notches are handled here; other key and wheel input goes on to QTableView.
 */
#include "grids/resultsgridview.h"

#include "grids/gridcelldelegate.h"
#include "grids/resultsmodel.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

ResultsGridView::ResultsGridView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("sgdSessionResults"));
    delegate_ = new GridCellDelegate(GridKind::Results, this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // Lifts the header's own font-based lower limit, so narrow columns can keep exactly the width
    // measured for them.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(45);
    verticalHeader()->setDefaultSectionSize(13);
}

QString ResultsColumnSample(const QString& title)
{
    // Built once, on the first call. Titles must match exactly, including case; an unknown one
    // yields an empty string, which SetColumnWidths takes as "keep the width".
    static const QHash<QString, QString> samples = [] {
        QHash<QString, QString> s;
        s.insert(QStringLiteral("CK"), QStringLiteral("X"));
        for (const char* t : {"P", "St", "PIC"})
            s.insert(QString::fromLatin1(t), QStringLiteral("00"));
        s.insert(QStringLiteral("Nr"), QStringLiteral("XXX"));
        s.insert(QStringLiteral("Name"), QString(20, QLatin1Char('X')));
        for (const char* t : {"FL", "Laps", "Pits", "LSP", "LSP_MAX", "LSP_LAST", "P2P"})
            s.insert(QString::fromLatin1(t), QStringLiteral("000"));
        s.insert(QStringLiteral("Tire"), QStringLiteral("XX"));
        s.insert(QString::fromUtf8("\xC2\xB1 FLT"), QStringLiteral("0:00.000"));
        s.insert(QStringLiteral("Gap"), QStringLiteral("0:00.000"));
        s.insert(QStringLiteral("TOD"), QStringLiteral("00:00:00.000"));
        s.insert(QStringLiteral("PTS"), QStringLiteral("0000"));
        s.insert(QStringLiteral("CLASS"), QStringLiteral("XXXXX"));
        return s;
    }();
    return samples.value(title);
}

QString ResultsTimeSample(int digits)
{
    // With 3 digits the length is 8, giving "0:00.000"; 0 or a negative count leaves the bare
    // "0:00.".
    return QStringLiteral("0:00.").leftJustified(std::max(digits + 5, 5), QLatin1Char('0'));
}

void ResultsGridView::SetRowHeight(int rowSpace)
{
    // A negative row space never makes a row lower than its text.
    const int height = std::max(fontMetrics().height(), fontMetrics().height() + rowSpace);
    // Lowered first, so that the header's own minimum can't stand above a row as low as the text.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

void ResultsGridView::SetColumnWidths(bool resetAll, int digits)
{
    if (!model())
        return;
    const QFontMetrics metrics = fontMetrics();
    QHeaderView* header = horizontalHeader();
    if (resetAll) {
        // This pass gives every column the time width; the next one replaces it where the title
        // has a sample. "Nr" thus ends at the width of "XXX" plus 5, while an unlisted title keeps
        // the time width.
        const int width = metrics.horizontalAdvance(ResultsTimeSample(digits)) + 5;
        header->setDefaultSectionSize(width);
        for (int column = 0; column < model()->columnCount(); ++column)
            SetGridColumnWidth(*this, column, width);
    }
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (!resetAll && columnWidth(column) <= 0)
            continue;
        // Looks up the displayed title, which is the styler's text when a ResultsModel shows its
        // titles as styled.
        const QString sample = ResultsColumnSample(model()->headerData(column, Qt::Horizontal).toString());
        if (!sample.isEmpty())
            SetGridColumnWidth(*this, column, metrics.horizontalAdvance(sample) + 5);
    }
}

void ResultsGridView::WidenColumnsForPictures()
{
    // The cast also gives null for a view without a model, so both cases end here.
    const auto* results = qobject_cast<const ResultsModel*>(model());
    if (!results)
        return;
    for (int column = 0; column < results->columnCount(); ++column) {
        if (columnWidth(column) <= 0)
            continue;
        const int width = results->PictureWidth(column);
        if (columnWidth(column) < width)
            SetGridColumnWidth(*this, column, width);
    }
}

void ResultsGridView::AutoSizeColumns()
{
    AutoSizeGridColumns(this, 10, true, true);
}

void ResultsGridView::keyPressEvent(QKeyEvent* event)
{
    // With findCar unset the digit goes to the base class; calling an empty std::function would
    // throw.
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 && findCar) {
        findCar();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultsGridView::wheelEvent(QWheelEvent* event)
{
    // One row per notch, within the rows there are.
    const int steps = event->angleDelta().y() / 120;
    // Touchpads and fine wheels can report less than 120 at a time, which the division turns into
    // 0; Qt's own scrolling handles those.
    if (steps == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // One scroll bar unit is one row because of ScrollPerItem. From row 5 a delta of 240 gives 2
    // steps up, to row 3.
    bar->setValue(std::clamp(bar->value() - steps, bar->minimum(), bar->maximum()));
    event->accept();
}
