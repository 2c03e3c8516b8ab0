/*
 * Shows one model in a table whose first columns and rows can stay in place while the rest
 * scrolls. Up to three overlay tables lie over the grid: frozen columns with their titles, frozen
 * rows, and the corner where both meet. They share the grid's model and delegate, and their
 * widths, row heights and scroll positions are copied from the grid. Changes of the model or the
 * frozen counts go through UpdateFrozenColumns, which ends in UpdateFrozenGeometry; a plain size
 * change needs only the latter. Painting tries the delegate's single pass first and falls back to
 * Qt's own.
 */
#include "grids/livesectionsview.h"

#include "grids/gridcelldelegate.h"
#include "ui/gridcells.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <functional>

namespace {

// Applied to the grid and to each overlay alike, since cells line up across them only with equal
// row heights and header rules. The minimum section size of zero allows rows and columns smaller
// than the style's own minimum.
void SetUpLiveTable(QTableView& table)
{
    table.setSelectionMode(QAbstractItemView::NoSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setWordWrap(false);
    table.setShowGrid(false);
    table.verticalHeader()->setVisible(false);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setMinimumSectionSize(0);
    table.verticalHeader()->setDefaultSectionSize(13);
    table.horizontalHeader()->setHighlightSections(false);
    table.horizontalHeader()->setMinimumSectionSize(0);
    table.horizontalHeader()->setDefaultSectionSize(45);
}

// Paints a grid table's viewport: its cells in one pass where the delegate can (else `fallback`,
// the table's own painting) and what they do not cover in the viewport's background. The
// viewport does not fill its background before (it is opaque), as the cells cover it.
void PaintTable(QTableView& table, GridCellDelegate& delegate, const QStyleOptionViewItem& base, const QRegion& region,
                const std::function<void()>& fallback)
{
    QWidget& viewport = *table.viewport();
    const QBrush background = viewport.palette().brush(viewport.backgroundRole());
    if (delegate.PaintCells(table, base, region)) {
        const QHeaderView& across = *table.horizontalHeader();
        const QHeaderView& down = *table.verticalHeader();
        // The cells reach from the viewport's origin to the header length less the scroll offset.
        // Unscrolled columns 400 pixels wide in all in a 500 pixel viewport leave a 100 pixel
        // strip at the right to fill here.
        const QRegion rest = region - QRect(0, 0, across.length() - across.offset(), down.length() - down.offset());
        if (!rest.isEmpty()) {
            QPainter painter(&viewport);
            for (const QRect& area : rest)
                painter.fillRect(area, background);
        }
        return;
    }
    {
        // The inner block ends this painter before the fallback runs, because Qt allows only one
        // active painter on a widget and the table's own painting opens another.
        QPainter painter(&viewport);
        for (const QRect& area : region)
            painter.fillRect(area, background);
    }
    fallback();
}

// The title row: each title painted as a cell of its style where the model styles its titles.
class GridTitleHeader : public QHeaderView
{
public:
    GridTitleHeader(GridCellDelegate& delegate, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), delegate_(delegate)
    {
        // As a table view's own header.
        setSectionsClickable(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!delegate_.PaintTitles(*this, event->region()))
            QHeaderView::paintEvent(event);
    }

private:
    GridCellDelegate& delegate_;
};

// The overlay of the frozen columns: painted like the grid under it.
class FrozenColumnsView : public QTableView
{
public:
    FrozenColumnsView(GridCellDelegate& delegate, QWidget* parent) : QTableView(parent), delegate_(delegate)
    {
        setHorizontalHeader(new GridTitleHeader(delegate, this));
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The option and the base class's paintEvent are protected in Qt, so they are fetched here
        // and handed to the free function as a value and a callback.
        QStyleOptionViewItem base;
        initViewItemOption(&base);
        PaintTable(*this, delegate_, base, event->region(), [this, event] { QTableView::paintEvent(event); });
    }

private:
    GridCellDelegate& delegate_;
};

} // namespace

LiveSectionsView::LiveSectionsView(QWidget* parent, GridKind grid) : QTableView(parent)
{
    // The name comes first because the overlays' names are built from it; the delegate must
    // likewise exist before the header and MakeOverlay use it.
    setObjectName(GridComponentName(grid));
    delegate_ = new GridCellDelegate(grid, this);
    setItemDelegate(delegate_);
    // Replaces the table's header object, so it has to come before the header settings and
    // connections below, which apply to the object in place at that time.
    setHorizontalHeader(new GridTitleHeader(*delegate_, this));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetUpLiveTable(*this);
    horizontalHeader()->setSectionsMovable(grid == GridKind::LiveSections);
    // With pixel scrolling the scroll bar's value is a distance in pixels, which moveCursor relies
    // on when it adds a pixel shift to it.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    frozen_ = MakeOverlay(objectName() + QStringLiteral("Frozen"));
    rows_ = MakeOverlay(objectName() + QStringLiteral("FrozenRows"));
    rows_->horizontalHeader()->hide();
    rows_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    corner_ = MakeOverlay(objectName() + QStringLiteral("FrozenCorner"));
    corner_->horizontalHeader()->hide();
    // Stacking from bottom to top is grid, frozen columns, frozen rows, corner. The corner must be
    // topmost, as the frozen rows scroll sideways and would otherwise cover the frozen columns'
    // cells.
    viewport()->stackUnder(frozen_);
    frozen_->stackUnder(rows_);
    rows_->stackUnder(corner_);

    // Linked both ways, so scrolling over the overlay moves the grid too. The loop ends by itself,
    // as a scroll bar emits nothing when set to the value it already has.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &LiveSectionsView::topLeftChanged);
    // The frozen rows scroll sideways with the grid.
    connect(horizontalScrollBar(), &QAbstractSlider::rangeChanged, rows_->horizontalScrollBar(),
            &QAbstractSlider::setRange);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, rows_->horizontalScrollBar(),
            &QAbstractSlider::setValue);
    // Overlay widths follow a drag on the grid's header; columns from frozenCount_ on are hidden
    // in frozen_ and corner_, so only rows_ needs theirs.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        rows_->setColumnWidth(column, size);
        if (column < frozenCount_) {
            frozen_->setColumnWidth(column, size);
            corner_->setColumnWidth(column, size);
        }
        UpdateFrozenGeometry();
    });
}

// The overlay is a child of the view, not of its viewport, so it stays put when the viewport's
// contents scroll. It starts hidden until UpdateFrozenColumns finds something to freeze, and takes
// no focus, which leaves the keyboard with the grid.
QTableView* LiveSectionsView::MakeOverlay(const QString& name)
{
    QTableView* overlay = new FrozenColumnsView(*delegate_, this);
    overlay->setObjectName(name);
    SetUpLiveTable(*overlay);
    overlay->setItemDelegate(delegate_);
    overlay->setFocusPolicy(Qt::NoFocus);
    overlay->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    overlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No frame; a frame-less view keeps following the program's palette (a style sheet would hold
    // the colours it was polished with through a theme switch).
    overlay->setFrameShape(QFrame::NoFrame);
    overlay->hide();
    // A right-click on an overlay is one on the grid at the same place (a scroll area takes a
    // mouse context menu only through its own viewport).
    overlay->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(overlay, &QWidget::customContextMenuRequested, this, [this, overlay](const QPoint& at) {
        const QPoint global = overlay->viewport()->mapToGlobal(at);
        // The position is carried over through global coordinates, as overlay and grid viewport
        // have different origins. sendEvent delivers before returning, so an event on the stack is
        // enough.
        QContextMenuEvent event(QContextMenuEvent::Mouse, viewport()->mapFromGlobal(global), global);
        QCoreApplication::sendEvent(viewport(), &event);
    });
    return overlay;
}

QList<QTableView*> LiveSectionsView::Tables() const
{
    return {const_cast<LiveSectionsView*>(this), frozen_, rows_, corner_};
}

void LiveSectionsView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    frozen_->setModel(model);
    rows_->setModel(model);
    corner_->setModel(model);
    if (model) {
        // Connected after the tables took the model, so their headers have handled a reset or
        // column change before the widths are read again.
        connect(model, &QAbstractItemModel::modelReset, this, &LiveSectionsView::UpdateFrozenColumns);
        // The frozen rows come and go with the rows.
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, [this] {
                if (frozenRows_ > 0)
                    UpdateFrozenColumns();
            });
        connect(model, &QAbstractItemModel::columnsInserted, this, &LiveSectionsView::UpdateFrozenColumns);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &LiveSectionsView::UpdateFrozenColumns);
    }
    UpdateFrozenColumns();
}

void LiveSectionsView::SetFrozenColumns(int count)
{
    // Negative counts become zero. A count above the model's columns is kept, and FrozenWidth
    // limits it when summing, so it still holds if columns are added later.
    frozenCount_ = std::max(count, 0);
    // A printout repeats them at the left of every page that the grid's width needs.
    SetGridFrozenColumns(*this, frozenCount_);
    UpdateFrozenColumns();
    emit topLeftChanged();
}

void LiveSectionsView::SetFrozenRows(int count)
{
    frozenRows_ = std::max(count, 0);
    UpdateFrozenColumns();
}

void LiveSectionsView::SetRowHeight(int height)
{
    for (QTableView* table : Tables())
        table->verticalHeader()->setDefaultSectionSize(height);
    UpdateFrozenGeometry();
}

void LiveSectionsView::SetWidth(int column, int width)
{
    SetGridColumnWidth(*this, column, width);
    SetGridColumnWidth(*rows_, column, width);
    if (column < frozenCount_) {
        SetGridColumnWidth(*frozen_, column, width);
        SetGridColumnWidth(*corner_, column, width);
    }
    UpdateFrozenGeometry();
}

// Brings the overlays in line with the model and the frozen counts. With frozenCount_ 2, columns 0
// and 1 show in frozen_ and corner_ and those from 2 on are hidden, while rows_ takes the width of
// each column because it scrolls across them all.
void LiveSectionsView::UpdateFrozenColumns()
{
    const int columns = model() ? model()->columnCount() : 0;
    const int rows = model() ? model()->rowCount() : 0;
    for (int c = 0; c < columns; ++c) {
        frozen_->setColumnHidden(c, c >= frozenCount_);
        corner_->setColumnHidden(c, c >= frozenCount_);
        SetGridColumnWidth(*rows_, c, isColumnHidden(c) ? 0 : columnWidth(c));
        if (c < frozenCount_) {
            SetGridColumnWidth(*frozen_, c, columnWidth(c));
            SetGridColumnWidth(*corner_, c, columnWidth(c));
        }
    }
    // The frozen columns show even without rows, since this overlay also carries their titles; the
    // other two need at least one row.
    frozen_->setVisible(frozenCount_ > 0 && columns > 0);
    rows_->setVisible(frozenRows_ > 0 && columns > 0 && rows > 0);
    corner_->setVisible(frozenRows_ > 0 && frozenCount_ > 0 && columns > 0 && rows > 0);
    UpdateFrozenGeometry();
}

// Sums the heights of the frozen rows that exist, capped at the viewport: two rows of 13 give 26,
// but 20 in a viewport 20 pixels high.
int LiveSectionsView::FrozenHeight() const
{
    int height = 0;
    const int rows = model() ? std::min(frozenRows_, model()->rowCount()) : 0;
    for (int r = 0; r < rows; ++r)
        height += rowHeight(r);
    return std::min(height, viewport()->height());
}

int LiveSectionsView::FrozenWidth() const
{
    int width = 0;
    const int columns = model() ? std::min(frozenCount_, model()->columnCount()) : 0;
    for (int c = 0; c < columns; ++c)
        width += columnWidth(c);
    return width;
}

// Places the overlays in the view's own coordinates, hence the frame width. With a frame of 1,
// titles of 20 and a viewport of 200, frozen_ starts at y 1 and is 220 high, while rows_ and
// corner_ start at y 21, below the titles.
void LiveSectionsView::UpdateFrozenGeometry()
{
    const int left = verticalHeader()->width() + frameWidth();
    const int titles = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->setGeometry(left, frameWidth(), FrozenWidth(), viewport()->height() + titles);
    // The frozen rows below the title row: as wide as the grid's cells, as high as their rows.
    const int height = FrozenHeight();
    rows_->setGeometry(left, frameWidth() + titles, viewport()->width(), height);
    corner_->setGeometry(left, frameWidth() + titles, FrozenWidth(), height);
    // Resizing a table makes it work out its own scroll range, so the grid's is put back; range
    // goes before value, which would otherwise be clamped to the old range.
    rows_->horizontalScrollBar()->setRange(horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum());
    rows_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

void LiveSectionsView::TakeShortcut(QAction* item)
{
    if (!item)
        return;
    // Left on the window as well, the action's shortcut would still fire from anywhere inside it;
    // with the grid alone holding it, focus must be in the grid or its children.
    if (QWidget* w = window(); w && w != this)
        w->removeAction(item);
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(item);
}

void LiveSectionsView::paintEvent(QPaintEvent* event)
{
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // The cells under the frozen columns' overlay are the overlay's to paint.
    QRegion region = event->region();
    if (!frozen_->isHidden())
        region -= QRect(0, 0, FrozenWidth(), viewport()->height());
    if (!rows_->isHidden())
        region -= QRect(0, 0, viewport()->width(), FrozenHeight());
    PaintTable(*this, *delegate_, base, region, [this, event] { QTableView::paintEvent(event); });
}

void LiveSectionsView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
}

QModelIndex LiveSectionsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A cell moved to by the keyboard that would stand under the frozen columns scrolls into view.
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Qt counts a cell beneath the overlay as visible and would not scroll to it. With 90 frozen
    // pixels and the cell at x 60 the shift is -30, so a scroll value of 130 becomes 100 and the
    // cell lands at 90.
    if (cursorAction == MoveLeft && current.column() >= frozenCount_ && frozenCount_ > 0 &&
        visualRect(current).topLeft().x() < FrozenWidth()) {
        const int shift = visualRect(current).topLeft().x() - FrozenWidth();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift);
    }
    return current;
}
