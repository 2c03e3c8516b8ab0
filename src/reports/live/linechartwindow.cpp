/*
 * Shows the line chart as a lap index beside a crossing grid, with a strip of details on the
 * selected crossing above them. Refresh events and ticks go to the chart first; SyncGrids then
 * brings both table models up to date and restores or moves the scroll position. Selecting or
 * hovering over a crossing sets the highlighted car, which goes out to the views through Restyle.
 * Grid positions in this class are chart rows, one more than the table's row, because the chart
 * counts the header as row 0.
 */
#include "reports/live/linechartwindow.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/linechartgrid.h"
#include "reports/live/runningorderwindow.h"
#include "reports/timecards/reportgridoutput.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These names serve both to create the menu items and to ask Checked() for their state, so the two
// uses cannot drift apart.
const QString kLcUseClassColors = QStringLiteral("mnuUseClassColors");
const QString kLcDynamicHighlight = QStringLiteral("mnuDynamicHighlight");
const QString kLcLockTop = QStringLiteral("mnuLockTop");
// The two captions of the pause button also hold its state: Paused() compares the button's text
// with this one.
const QString kLcPause = QStringLiteral("Pause");
const QString kLcContinue = QStringLiteral("Continue");

// The detail strip's labels in the order LineChartDetail lists them.
const char* const kLineChartLabels[] = {"labNr",        "labDriver",     "labLap",
                                        "labElapsedTime", "labTOD",      "labCarInFront",
                                        "labGapBehind", "labCarBehind", "labGapLead"};

} // namespace

// The crossing grid's output: printed and saved as it shows.
class TfrmLineChart::Output : public AnalysisOutput
{
public:
    // Both widgets are borrowed; the window's destructor deletes the content, and the grid with
    // it.
    Output(QWidget* content, QTableView* grid) : content_(content), grid_(grid) {}
    QWidget* Widget() override { return content_; }
    void Print(PrintCanvas& canvas, const QString& title, int top) override
    {
        PrintStringGrid(canvas, grid_, title, top, 0, false, 0, false);
    }
    bool SaveCsv(const QString& fileName, QString* error) override { return ExportGridToCsv(grid_, fileName, error); }
    QString ClipboardText() override { return GridText(*grid_); }
    QImage Image() override { return content_->grab().toImage(); }
    QFont ContentFont() const override { return content_->font(); }
    void SetContentFont(const QFont& font) override { content_->setFont(font); }

private:
    QWidget* content_;
    QTableView* grid_;
};

// The chart is held by reference and must outlive the window. The content is built before the
// menu, and the caption callback is set last, when there is a whole window to take the title.
TfrmLineChart::TfrmLineChart(const StartupWindowEntry& entry, AnalysisFrameServices frame, LineChartModel& chart,
                             LineChartWindowServices services, QWidget* parent)
    : TLiveWindow(entry, std::move(frame), parent), chart_(chart), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("Line Chart"));
    BuildContent();
    AddMenu();
    chart_.captionChanged = [this](const QString& caption) { setWindowTitle(caption); };
}

TfrmLineChart::~TfrmLineChart()
{
    // The settings are saved while the content still stands.
    if (Design().SaveWhenDestroyed && SaveOnDestroy && !SettingsPath.isEmpty())
        SaveToProgramSettings();
    // Saving is settled at this point, and the views it would read from are about to go.
    SaveOnDestroy = false;
    chart_.SetShown(false);
    // The callback captures this window, so it must not stay behind in a chart that lives on.
    chart_.captionChanged = nullptr;
    // The views go before the models they show, and tell this window nothing more on their way.
    QWidget* content = takeCentralWidget();
    // Deleting the views can still send events, selection changes and scroll signals. Their
    // handlers use members that are being taken down, so they are cut off first.
    results_->viewport()->removeEventFilter(this);
    results_->selectionModel()->disconnect(this);
    results_->verticalScrollBar()->disconnect(this);
    indexView_->selectionModel()->disconnect(this);
    // eventFilter tests results_ before using it, so a late event finds null instead of a deleted
    // view.
    results_ = nullptr;
    indexView_ = nullptr;
    delete content;
}

// Builds the detail strip, the index and the crossing grid, then hands them over as one content
// widget. services_.Model must be set by now, since both table models keep a reference to it.
void TfrmLineChart::BuildContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The detail strip.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("pnlCrossingDetails"));
    auto* details = new QGridLayout(strip);
    details->setContentsMargins(4, 1, 4, 1);
    details->setVerticalSpacing(0);
    const auto caption = [&](const char* text, int row, int column) {
        details->addWidget(new QLabel(QString::fromLatin1(text)), row, column);
    };
    // labels_ is filled in the order of the names, and both the placing below and ApplyDetail go
    // by position, so the names and their uses must be reordered together.
    for (const char* name : kLineChartLabels) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(40);
        labels_.append(label);
    }
    caption("Car#", 0, 0);
    details->addWidget(labels_[0], 0, 1);
    details->addWidget(labels_[1], 1, 0, 1, 2);
    caption("Lap", 0, 2);
    details->addWidget(labels_[2], 0, 3);
    details->addWidget(labels_[3], 1, 3);
    auto* tod = new QLabel(QStringLiteral("TOD"));
    tod->setObjectName(QStringLiteral("Label4"));
    // This caption answers a double click, which eventFilter recognises by the object name.
    tod->installEventFilter(this);
    details->addWidget(tod, 0, 4);
    details->addWidget(labels_[4], 0, 5);
    caption("Gap", 0, 6);
    details->addWidget(labels_[5], 0, 7);
    details->addWidget(labels_[6], 0, 8);
    details->addWidget(labels_[7], 1, 7);
    details->addWidget(labels_[8], 1, 8);
    auto* left = new QPushButton(QStringLiteral("<<<"));
    left->setObjectName(QStringLiteral("btnPageLeft"));
    btnPause_ = new QPushButton(kLcPause);
    btnPause_->setObjectName(QStringLiteral("btnPause"));
    auto* right = new QPushButton(QStringLiteral(">>>"));
    right->setObjectName(QStringLiteral("btnPageRight"));
    // Without focus the buttons leave the keyboard with the grid, so arrow keys still move the
    // selection after a click.
    for (QPushButton* button : {left, btnPause_, right})
        button->setFocusPolicy(Qt::NoFocus);
    connect(left, &QPushButton::clicked, this, [this] { PageLeft(); });
    connect(btnPause_, &QPushButton::clicked, this, [this] { PauseScroll(); });
    connect(right, &QPushButton::clicked, this, [this] { PageRight(); });
    details->addWidget(left, 0, 10, 2, 1);
    details->addWidget(btnPause_, 0, 11, 2, 1);
    details->addWidget(right, 0, 12, 2, 1);
    details->setColumnStretch(9, 1);
    layout->addWidget(strip);

    auto* grids = new QHBoxLayout;
    grids->setSpacing(0);
    RaceModel& model = *services_.Model;
    index_ = new LineChartIndexModel(chart_, model, this);
    indexView_ = new QTableView;
    indexView_->setObjectName(QStringLiteral("sgdIndex"));
    indexView_->setModel(index_);
    indexView_->verticalHeader()->hide();
    indexView_->verticalHeader()->setMinimumSectionSize(0);
    indexView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    indexView_->setSelectionMode(QAbstractItemView::SingleSelection);
    indexView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the old one would go unheard.
    connect(indexView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The index becomes invalid when the model is reset; such a change selects
                // nothing.
                if (current.isValid())
                    SelectIndexRow(current.row() + 1);
            });
    grids->addWidget(indexView_);

    table_ = new LineChartTableModel(chart_, model, this);
    results_ = new QTableView;
    results_->setObjectName(QStringLiteral("sgdResults"));
    header_ = new LineChartHeader(results_);
    results_->setHorizontalHeader(header_);
    results_->setModel(table_);
    results_->setItemDelegate(new LineChartCellDelegate(results_));
    results_->verticalHeader()->hide();
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling by pixels makes the scroll bar values pixel offsets, which ScrollTo relies on when
    // it sets them from section positions.
    results_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    results_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets mouse moves arrive with no button held, as the hover highlight needs.
    results_->setMouseTracking(true);
    // The style's minimum section size would otherwise widen the narrow columns and heighten the
    // rows that LayOutForFont asks for.
    results_->horizontalHeader()->setMinimumSectionSize(0);
    results_->verticalHeader()->setMinimumSectionSize(0);
    results_->viewport()->installEventFilter(this);
    connect(results_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    SelectCell(current.column(), current.row() + 1);
                // The frame of the selected crossing moves with it at the next paint.
                results_->viewport()->update();
            });
    connect(results_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { KeepLockTop(); });
    grids->addWidget(results_, 1);
    layout->addLayout(grids, 1);

    output_ = std::make_unique<Output>(content, results_);
    SetContent(output_.get());
    // Comes after the models are set, because the index columns are resized by number and must
    // already exist.
    LayOutForFont();
    Restyle();
}

// Derives all row heights and column widths from the grid's font and remembers that font, so
// SyncGrids can tell when it has changed. Both views get the same row height. The index is fixed
// to the width of its two columns plus room for a scroll bar, which leaves the rest to the
// crossings.
void TfrmLineChart::LayOutForFont()
{
    laidOutFont_ = results_->font();
    const QFontMetrics metrics(laidOutFont_);
    const int rowHeight = metrics.height() + 2;
    results_->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("XXXX")) + 2);
    results_->verticalHeader()->setDefaultSectionSize(rowHeight);
    indexView_->horizontalHeader()->resizeSection(0, metrics.horizontalAdvance(QStringLiteral("XXX")) + 10);
    indexView_->horizontalHeader()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 10);
    indexView_->verticalHeader()->setDefaultSectionSize(rowHeight);
    indexView_->setFixedWidth(indexView_->columnWidth(0) + indexView_->columnWidth(1) +
                              indexView_->verticalScrollBar()->sizeHint().width() + 4);
}

void TfrmLineChart::AddMenu()
{
    // The state is set before connecting, and triggered comes only from a user's action, so
    // building the menu runs neither the sync nor the restyle.
    const auto check = [this](const QString& name, const char* caption, bool checked) {
        QAction* item = AddItem(name, QString::fromLatin1(caption), {}, {});
        item->setCheckable(true);
        item->setChecked(checked);
        connect(item, &QAction::triggered, this, [this, name] {
            SyncGrids();
            // Lock Top affects only scrolling, so the cell colours need no new style.
            if (name != kLcLockTop)
                Restyle();
        });
    };
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    check(kLcUseClassColors, "Use Class Colors", false);
    check(kLcDynamicHighlight, "Highlight MouseOver Car", false);
    AddItem(QStringLiteral("mnuHighlightCar"), QStringLiteral("Highlight Car"), ctrl(Qt::Key_F),
            [this] { HighlightCarClick(); });
    check(kLcLockTop, "Lock Top", true);
    Popup()->addSeparator()->setObjectName(QStringLiteral("N1"));
    AddItem(QStringLiteral("mnuAddToLapTimeChart"), QStringLiteral("Add To LapTime Chart"), {},
            [this] { AddToLapTimeChart(); });
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), ctrl(Qt::Key_P), [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), ctrl(Qt::Key_S), [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), QKeySequence(Qt::Key_F3), [this] { CloseWindow(); });
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5),
            [this] { FullRefresh(); });
}

// --- Refresh -------------------------------------------------------------------------------------------

void TfrmLineChart::Refresh(RefreshEvent event)
{
    TLiveWindow::Refresh(event);
    // New crossings are only noted here and reach the grids with the next SyncGrids, such as the
    // one in TickChanges. A rebuild is carried out at once.
    if (event == RefreshEvent::Crossings)
        chart_.NoteCrossings();
    else if (event == RefreshEvent::Rebuild)
        FullRefresh();
}

// The chart has to take in the changes first, because SyncGrids compares the tables with the chart
// as it then stands.
void TfrmLineChart::TickChanges(const ModelChangeSet& changes)
{
    TLiveWindow::TickChanges(changes);
    chart_.TickChanges(changes);
    SyncGrids();
}

// Clears the chart and brings the tables into line with it, with the colours taken afresh first so
// that the new cells are painted in them.
void TfrmLineChart::FullRefresh()
{
    Restyle();
    chart_.ClearLineChart();
    SyncGrids();
}

// The one place where the tables catch up with the chart. It notes the view and what it should
// follow, syncs both models, hides the columns the chart hides and then scrolls. The order
// matters: the follow rule needs the view and counts from before the tables grow, and the scroll
// position can only be set once the new columns exist and the hidden ones are hidden.
void TfrmLineChart::SyncGrids()
{
    // Syncing and scrolling send signals, so a call that comes back here while one is running is
    // dropped.
    if (syncing_)
        return;
    syncing_ = true;
    // A font set since the last refresh lays the grids out again (the hidden timing lines stay hidden).
    const QFont now = results_->font();
    // Only family and size count as a font change here. Another weight alone does not lay the
    // grids out again.
    if (now.family() != laidOutFont_.family() || now.pointSizeF() != laidOutFont_.pointSizeF()) {
        LayOutForFont();
        HideLineColumns(0);
    }
    const LineChartViewport before = Viewport();
    const int oldColumns = table_->columnCount();
    // The table's row count plus 1 is the count in chart rows. The number of timing lines is held
    // at 1 or more, so that an empty chart does not give groups of no width.
    const LineChartFollow follow = LineChartFollowBefore(before, table_->rowCount() + 1, oldColumns,
                                                         std::max(1, chart_.TimeLineCount()), Paused());
    const bool reset = table_->Sync(chart_.TakeFirstChangedGroup());
    // A reset of the crossing table means the chart was rebuilt or shrank, so the index must start
    // over as well.
    index_->Sync(reset);
    // Older columns already have their hidden state, so only the added ones are visited; after a
    // reset that state is gone and every column is set again.
    HideLineColumns(reset ? 0 : oldColumns);
    LineChartViewport after = LineChartFollowAfter(follow, before, table_->rowCount() + 1, table_->columnCount());
    // Lock Top overrules the row that the follow rule chose but leaves its column alone.
    if (Checked(kLcLockTop))
        after.TopRow = 2;
    ScrollTo(after.TopRow, after.LeftColumn);
    syncing_ = false;
}

// Starts at the given column so that a tick which adds one lap does not go through the whole grid.
void TfrmLineChart::HideLineColumns(int from)
{
    for (int column = from; column < table_->columnCount(); ++column)
        results_->setColumnHidden(column, chart_.ColumnHidden(column));
}

LineChartCrossingStyle TfrmLineChart::StyleNow() const
{
    LineChartCrossingStyle style;
    if (services_.colours)
        style.Colours = services_.colours();
    style.UseClassColours = Checked(kLcUseClassColors);
    RaceModel* model = services_.Model;
    // Captures the model pointer by value because the table keeps the style, and this function
    // with it, after StyleNow has returned. A car that is not found gets no class colour.
    style.classColour = [model](const QString& number) -> std::optional<uint32_t> {
        const int index = FindCompetitor(*model, number, false);
        if (index < 0)
            return std::nullopt;
        return uint32_t(ClassColour(*model, model->CompetitorList.at(index).ClassName));
    };
    style.HighlightedCar = HighlightedCar;
    return style;
}

// Takes one snapshot of the style and gives it to the header, the index and the table, so all
// three agree on the colours.
void TfrmLineChart::Restyle()
{
    const LineChartCrossingStyle style = StyleNow();
    header_->TitleColour = style.Colours.Title;
    index_->SetColours(style.Colours);
    table_->SetStyle(style);
}

// --- Viewport --------------------------------------------------------------------------------------------

LineChartViewport TfrmLineChart::Viewport() const
{
    LineChartViewport view;
    // Held at 1 or more, as the height is divided by it.
    const int rowHeight = std::max(1, results_->verticalHeader()->defaultSectionSize());
    view.VisibleRows = results_->viewport()->height() / rowHeight;
    const int top = results_->rowAt(0);
    view.TopRow = std::max(2, top + 1);
    const int left = results_->columnAt(0);
    view.LeftColumn = std::max(1, left);
    const int width = results_->viewport()->width();
    int right = results_->columnAt(width - 1);
    // columnAt gives -1 where the columns end before the right edge; the column count then stands
    // for the end.
    if (right < 0)
        right = table_->columnCount();
    // With column 11 at the left and 41 at the right edge this counts 30. The result is at least
    // 1, even in a view too narrow to hold a column.
    view.VisibleColumns = std::max(1, right - std::max(0, left));
    return view;
}

// Turns a row and a column into pixel offsets. Positions beyond what the bars allow are cut to
// their maximum, and a row past the table goes to the bottom. Hidden columns have no width, so
// their position is that of the next column shown.
void TfrmLineChart::ScrollTo(int topRow, int leftColumn)
{
    QScrollBar* vertical = results_->verticalScrollBar();
    if (topRow <= 2)
        vertical->setValue(0);
    else if (topRow - 2 < table_->rowCount())
        vertical->setValue(std::min(vertical->maximum(), results_->verticalHeader()->sectionPosition(topRow - 2)));
    else
        vertical->setValue(vertical->maximum());
    QScrollBar* horizontal = results_->horizontalScrollBar();
    const int columns = table_->columnCount();
    // Without columns the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (columns == 0)
        return;
    const int column = std::clamp(leftColumn, 0, columns - 1);
    horizontal->setValue(std::min(horizontal->maximum(), results_->horizontalHeader()->sectionPosition(column)));
}

// Runs on each move of the vertical scroll bar. Setting the value to 0 brings it here once more,
// and the test for 0 ends that second call.
void TfrmLineChart::KeepLockTop()
{
    if (Checked(kLcLockTop) && results_->verticalScrollBar()->value() != 0)
        results_->verticalScrollBar()->setValue(0);
}

bool TfrmLineChart::Paused() const
{
    return btnPause_->text() != kLcPause;
}

// Swapping the caption is the whole change of state; the next SyncGrids reads it through Paused().
void TfrmLineChart::PauseScroll()
{
    btnPause_->setText(btnPause_->text() == kLcPause ? kLcContinue : kLcPause);
}

void TfrmLineChart::PageLeft()
{
    Page(false);
}

void TfrmLineChart::PageRight()
{
    Page(true);
}

// Collected in rising column order, which the binary search in ShownViewport depends on.
QList<int> TfrmLineChart::ShownColumns() const
{
    QList<int> shown;
    const QHeaderView* across = results_->horizontalHeader();
    for (int column = 0; column < table_->columnCount(); ++column)
        if (!across->isSectionHidden(column))
            shown.append(column);
    return shown;
}

// Here LeftColumn is a position in the shown list, not a table column. With columns 0, 1, 3, 4 and
// 6 shown and column 3 at the left edge, it is 2. Page turns the result back into a table column.
LineChartViewport TfrmLineChart::ShownViewport(const QList<int>& shown) const
{
    LineChartViewport view = Viewport();
    const QHeaderView* across = results_->horizontalHeader();
    // columnAt gives -1 when there is no column at the left edge, and the search then starts from
    // column 0.
    const auto left = std::lower_bound(shown.begin(), shown.end(), std::max(0, results_->columnAt(0)));
    view.LeftColumn = int(left - shown.begin());
    // The columns wholly in view from the left one on.
    const int width = results_->viewport()->width();
    int visible = 0;
    for (auto column = left;
         column != shown.end() && across->sectionViewportPosition(*column) + across->sectionSize(*column) <= width;
         ++column)
        ++visible;
    // At least 1, even where a single column is wider than the view.
    view.VisibleColumns = std::max(1, visible);
    return view;
}

void TfrmLineChart::Page(bool right)
{
    // A page is counted in the columns the grid shows: the timing lines the track hides take no
    // place, so ">>>" and "<<<" come back to the same column.
    const QList<int> shown = ShownColumns();
    if (shown.isEmpty())
        return;
    const LineChartViewport view = ShownViewport(shown);
    const int to = right ? LineChartPageRight(view, int(shown.size())) : LineChartPageLeft(view);
    // The target is clamped to the shown list before it is used as an index, so paging past either
    // end stops at the first or last shown column.
    ScrollTo(view.TopRow, shown[std::clamp(to, 0, int(shown.size()) - 1)]);
}

// --- Detail strip and highlight ----------------------------------------------------------------------

void TfrmLineChart::ApplyDetail(const LineChartDetail& detail)
{
    // Listed in the order of kLineChartLabels, since value i goes to label i. A value that is not
    // set leaves its label as it was, while an empty text clears it.
    const std::optional<QString>* values[] = {&detail.Nr,          &detail.Driver,    &detail.Lap,
                                              &detail.ElapsedTime, &detail.TimeOfDay, &detail.CarInFront,
                                              &detail.GapBehind,   &detail.CarBehind, &detail.GapLead};
    for (qsizetype i = 0; i < labels_.size(); ++i)
        if (*values[i])
            labels_[i]->setText(**values[i]);
    if (detail.ScrollToTop)
        results_->scrollToTop();
}

// The detail is applied first because the car to highlight is read back from its label. When the
// detail sets no number, the earlier one stays and so does the highlight.
void TfrmLineChart::SelectCell(int column, int row)
{
    ApplyDetail(LineChartDetailOf(chart_, *services_.Model, column, row, chart_.CellText(column, row)));
    SetHighlightedCar(labels_[0]->text());
}

QString TfrmLineChart::LabelText(const QString& name) const
{
    for (const QLabel* label : labels_)
        if (label->objectName() == name)
            return label->text();
    return {};
}

void TfrmLineChart::SetHighlightedCar(const QString& car)
{
    // Hovering calls this on every mouse move, so an unchanged car must not repaint the grid.
    if (car == HighlightedCar)
        return;
    HighlightedCar = car;
    Restyle();
}

void TfrmLineChart::HighlightCarClick()
{
    SetHighlightedCar(InputBox(QStringLiteral("Highlight Car"), QStringLiteral("Enter Car Number to highlight"),
                               HighlightedCar));
}

// An empty cell keeps the last highlight, so it does not flicker while the mouse crosses the gaps
// between crossings. Positions outside the cells come in as -1 and are dropped.
void TfrmLineChart::HoverCell(int column, int row)
{
    if (!Checked(kLcDynamicHighlight) || column < 1 || row < 1)
        return;
    const QString text = chart_.CellText(column, row);
    if (!text.isEmpty())
        SetHighlightedCar(LineChartCarNumber(text, kLineChartHoverMarkers));
}

// --- Gestures ----------------------------------------------------------------------------------------------

void TfrmLineChart::DoubleClick()
{
    // Qt sends a release before the double click, so the clicked cell and the modifier keys are
    // those eventFilter recorded at the first click's release.
    if (ClickedCol <= 0)
        return;
    // Chart row 1 names the timing lines, and a double click there freezes the order at that line
    // instead of opening a car.
    if (ClickedRow == 1) {
        FreezeAt(ClickedCol);
        return;
    }
    if (ClickedRow < 2)
        return;
    const QString text = chart_.CellText(ClickedCol, ClickedRow);
    if (text.isEmpty() || text.startsWith(QLatin1String("PC")))
        return;
    const QString number = LineChartCarNumber(text, kLineChartSelectMarkers);
    // A number that belongs to no competitor opens nothing.
    if (FindCompetitor(*services_.Model, number, false) < 0)
        return;
    // Ctrl adds the car to a time card; a plain double click shows the car's own.
    if (ClickShift.testFlag(Qt::ControlModifier)) {
        if (services_.addCarToTimeCard)
            services_.addCarToTimeCard(number);
    } else if (services_.showTimeCard)
        services_.showTimeCard(number);
}

void TfrmLineChart::FreezeAt(int column)
{
    const int n = chart_.TimeLineCount();
    if (n == 0)
        return;
    const int g = (column - 1) / n;
    const int t = (column - 1) % n;
    // A group made before its timing line existed has nothing to freeze at.
    const LineChartLine* entry = LineChartEntry(chart_.Laps(), g, t);
    if (!entry)
        return;
    try {
        TfrmRunningOrder* order = services_.freezeWindow ? services_.freezeWindow() : nullptr;
        // Thrown into the handler below, so that a missing window and a failure while setting it
        // up end in the same message.
        if (!order)
            throw std::runtime_error("no running order window");
        order->SetChecked(QStringLiteral("mnuStartGrid"), false);
        order->SetChecked(QStringLiteral("mnuBlendLine"), false);
        QPalette purple = order->palette();
        purple.setColor(QPalette::Window, QColor(128, 0, 128));
        order->setPalette(purple);
        order->setAutoFillBackground(true);
        const TSessionInfo& session = services_.Model->CurrentSession;
        // Brings the elapsed seconds to the session's time units: 12.5 s with a divisor of 10
        // gives 125000. Rounding keeps a value just under a whole unit from losing that unit.
        const auto elapsed =
            int64_t(std::llround(session.ElapsedSeconds * 1000.0 * SessionTimeDivisor(session)));
        order->Board().FreezeAtLap(*services_.Model, *entry, elapsed, g, t);
        order->Timer().setInterval(1000);
        order->Timer().start();
        if (!order->isVisible())
            order->show();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Could not open Freeze Order Window"), MessageIcon::Error);
    }
}

void TfrmLineChart::AddToLapTimeChart()
{
    // Needs a clicked cell below the header and a receiver for the car; otherwise the menu item
    // does nothing.
    if (ClickedCol <= 0 || ClickedRow <= 0 || !services_.addCarToGraphList)
        return;
    // The graph lists cars by their bare numbers.
    const QString number = LineChartCarNumber(chart_.CellText(ClickedCol, ClickedRow).trimmed(), kLineChartSelectMarkers);
    if (!number.isEmpty())
        services_.addCarToGraphList(number);
}

void TfrmLineChart::SelectIndexRow(int row)
{
    if (row < 1)
        return;
    const int n = chart_.TimeLineCount();
    bool number = false;
    int lap = chart_.IndexLap(row - 1).trimmed().toInt(&number);
    if (!number)
        lap = indexView_->currentIndex().column();
    const LineChartLapList& laps = chart_.Laps();
    // Looks for the first group whose first crossing at the first timing line has reached the lap.
    // Groups without such a crossing are passed over.
    qsizetype group = 0;
    while (group < laps.size()) {
        const LineChartLine* first = LineChartEntry(laps, int(group), 0);
        if (first && !first->Crossings.isEmpty() && first->Crossings.front().Lap >= lap)
            break;
        ++group;
    }
    // Group 11 with 5 timing lines starts at column 56. If no group was found, the column lies
    // past the end and ScrollTo cuts it to the last one.
    ScrollTo(2, int(group) * n + 1);
    results_->scrollToTop();
}

// The chart is told it can be seen before the grids sync, and the colours are taken again in case
// they changed while the window was hidden.
void TfrmLineChart::showEvent(QShowEvent* event)
{
    TLiveWindow::showEvent(event);
    chart_.SetShown(CanBeSeen());
    Restyle();
    SyncGrids();
}

// Tells the chart that its window is out of sight; showEvent reports it back and syncs the grids
// again.
void TfrmLineChart::hideEvent(QHideEvent* event)
{
    TLiveWindow::hideEvent(event);
    chart_.SetShown(false);
}

bool TfrmLineChart::eventFilter(QObject* watched, QEvent* event)
{
    // results_ is null once the destructor has let go of the views, and the filter can still be
    // called then.
    if (results_ && watched == results_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick ||
            event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const int column = results_->columnAt(at.x());
            const int row = results_->rowAt(at.y());
            if (event->type() == QEvent::MouseMove)
                HoverCell(column, row < 0 ? -1 : row + 1);
            else if (event->type() == QEvent::MouseButtonRelease) {
                ClickedCol = column;
                // Table rows become chart rows by adding 1. A miss stays -1, since adding 1 would
                // turn it into row 0, the header.
                ClickedRow = row < 0 ? -1 : row + 1;
                ClickShift = mouse->modifiers();
            } else {
                DoubleClick();
                // The event ends here, so the view does not act on the double click as well.
                return true;
            }
        }
    } else if (watched->objectName() == QLatin1String("Label4") && event->type() == QEvent::MouseButtonDblClick) {
        // A double click on the TOD caption has the chart refresh its crossing flags, and the sync
        // then carries the changed cells to the grids.
        RunReportCommand([this] { chart_.RefreshCrossingFlags(); });
        SyncGrids();
        return true;
    }
    return TLiveWindow::eventFilter(watched, event);
}
