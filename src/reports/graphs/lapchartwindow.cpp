/*
 * Shows a race as a grid of car numbers, one column per lap and one row per position, with a panel
 * of details for the selected cell. The window supplies the frame's rebuild, update and font
 * hooks; a LapChartModel holds the cells, and an output object serves printing, CSV, clipboard and
 * font changes. A rebuild applies the colours, checks the session and refills the model through
 * the class filter. Ticks only note changes, and cells are written once the lap dispatcher has
 * asked. Selecting or hovering over a cell changes the highlighted car, which reapplies the
 * colours without refilling the cells.
 */
#include "reports/graphs/lapchartwindow.h"

#include "app/analysisframeservices.h"
#include "app/mainwindow.h"
#include "app/setup/setupwiring.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "grids/gridcelldelegate.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/racemodel.h"
#include "model/rankrules.h"
#include "reports/timecards/timecards.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "ui/classitems.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <mutex>

namespace {

const QString kLapChartCaption = QStringLiteral("Lap Chart");

// The lap chart's cells: the grids' cell painting, and the line along the top of a lapped car's cell.
class LapChartDelegate : public GridCellDelegate
{
public:
    using GridCellDelegate::GridCellDelegate;

    // The base class paints first, because its cell painting would otherwise cover the line. The
    // line is a black strip two pixels high inside the cell's own rectangle, so it takes no extra
    // row height.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        GridCellDelegate::paint(painter, option, index);
        if (index.data(LapChartModel::TopLineRole).toBool())
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 2), Qt::black);
    }
};

// The grid as the frame's content: print, CSV, clipboard text and picture of the grid as shown.
class LapChartOutput : public AnalysisOutput
{
public:
    // Both pointers are borrowed. The host, which is the details panel with the grid below it, is
    // what the frame displays; printing, CSV, text and picture take the grid alone, so the details
    // never appear in them.
    LapChartOutput(QWidget* host, QTableView* grid) : host_(host), grid_(grid) {}
    QWidget* Widget() override { return host_; }
    void Print(PrintCanvas& canvas, const QString& title, int top) override
    {
        PrintStringGrid(canvas, grid_, title, top, 0, false, 0, false);
    }
    bool SaveCsv(const QString& fileName, QString* error) override { return ExportGridToCsv(grid_, fileName, error); }
    QString ClipboardText() override { return GridText(*grid_, QStringLiteral("\t")); }
    QImage Image() override { return grid_->grab().toImage(); }
    QFont ContentFont() const override { return grid_->font(); }
    // Row height and column width follow from the font: a font 16 pixels high gives rows of 18,
    // and if "XXX" measures 27 pixels the columns become 31 wide, room for a car number of about
    // three characters.
    void SetContentFont(const QFont& font) override
    {
        host_->setFont(font);
        grid_->setFont(font);
        grid_->horizontalHeader()->setFont(font);
        const QFontMetrics metrics(font);
        grid_->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
        grid_->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("XXX")) + 4);
    }

private:
    QWidget* host_;
    QTableView* grid_;
};

AnalysisWindowDesign LapChartDesign()
{
    AnalysisWindowDesign design;
    design.Name = WindowKey::LapChart;
    design.Caption = kLapChartCaption;
    design.ClientSize = QSize(640, 400);
    design.CloseKey = QKeySequence(Qt::Key_F8);
    // The change set's cars are noted at every tick (TickChanges); the cells are written when the
    // lap dispatcher asked, after it brought the per-lap orders up to date.
    design.StandardItems = false;
    design.SaveWhenHidden = true;
    design.ClosesOnlyFloating = true;
    design.KeepOnDesktopAfterLoad = true;
    return design;
}

// The value labels of the details panel, in the order of their lines.
const char* const kDetailLabels[] = {"labNr",     "labLap",         "labLapTime",    "labLeader",   "labBehindLeader",
                                     "labDriver", "labElapsedTime", "labCarInFront", "labGapBehind"};

} // namespace

// The order matters here: the grid needs its model before the selection signal is connected, the
// output needs host and grid, and the frame's hooks come last because they use all of these.
TfrmLapChart::TfrmLapChart(AnalysisFrameServices frame, LapChartServices services, QWidget* parent)
    : AnalysisWindowFrame(LapChartDesign(), std::move(frame), parent), services_(std::move(services))
{
    setObjectName(WindowKey::LapChart);
    host_ = new QWidget;
    auto* column = new QVBoxLayout(host_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new QWidget(host_);
    panel->setObjectName(QStringLiteral("pnlCrossingDetails"));
    auto* lines = new QGridLayout(panel);
    lines->setContentsMargins(5, 5, 5, 5);
    const auto caption = [panel](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text), panel);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    lines->addWidget(caption("Label1", "Car#"), 0, 0);
    lines->addWidget(caption("Label2", "Lap"), 0, 2);
    lines->addWidget(caption("Label3", "Gap"), 0, 5);
    // Pairs of grid row and column, parallel to kDetailLabels. Entry 5, "labDriver", takes {1, 0}
    // and so sits below the "Car#" caption. A label added to the names needs a place here and a
    // text in SelectCell, at the same index.
    const int places[][2] = {{0, 1}, {0, 3}, {0, 4}, {0, 6}, {0, 7}, {1, 0}, {1, 3}, {1, 6}, {1, 7}};
    for (size_t i = 0; i < std::size(kDetailLabels); ++i)
        lines->addWidget(caption(kDetailLabels[i], ""), places[i][0], places[i][1]);
    // Column 8 holds no label and takes all the spare width, which keeps the labels together at
    // the left.
    lines->setColumnStretch(8, 1);
    column->addWidget(panel);

    table_ = new LapChartModel(host_);
    grid_ = new QTableView(host_);
    grid_->setObjectName(QStringLiteral("sgdResults"));
    grid_->setModel(table_);
    grid_->setItemDelegate(new LapChartDelegate(GridKind::AnalysisReport, grid_));
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without mouse tracking the view emits "entered" only while a button is held down, and
    // hovering would not highlight a car.
    grid_->setMouseTracking(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(grid_, 1);
    output_ = std::make_unique<LapChartOutput>(host_, grid_);
    SetContent(output_.get());
    // Passing the grid its own font changes no typeface; it makes the row and column sizes follow
    // the font metrics from the start.
    output_->SetContentFont(grid_->font());

    // The class items and their visibility are brought up to date before the menu opens, since the
    // class table can have changed since the last time. The position is in viewport coordinates,
    // as Qt gives it for scroll areas.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ppmMenuPopup();
        Popup()->exec(grid_->viewport()->mapToGlobal(at));
    });
    // setModel gives the view a new selection model, so this connection must follow it; a later
    // setModel would need it made again. Keyboard moves arrive here too, and an invalid index
    // arrives as row -1, column -1, which clears the panel.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectCell(current.row(), current.column()); });
    connect(grid_, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { HoverCell(index.row(), index.column()); });
    // The handler needs no index: the press that begins a double click makes the cell current, and
    // SelectCell has then stored it in activeCell_.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { OpenTimeCard(); });

    BuildPopup();
    report.rebuild = [this] { BuildTable(); };
    report.update = [this](const ModelChangeSet& changes) { UpdateTable(changes); };
    // The section sizes are derived from the font, so they are worked out again before the table
    // is rebuilt and the window possibly resized to fit.
    report.fontChanged = [this] {
        output_->SetContentFont(grid_->font());
        BuildTable();
    };
    setWindowTitle(kLapChartCaption);
}

TfrmLapChart::~TfrmLapChart()
{
    // The grid goes first, while its model exists.
    delete takeCentralWidget();
}

// The item names are the keys by which Checked, Item and findChild reach the options elsewhere in
// this class. Renaming one here without its readers would detach the option from its effect.
void TfrmLapChart::BuildPopup()
{
    // Adds a checkable item. The handler may be empty, for an option whose check is merely read
    // when it is needed.
    const auto option = [this](const char* name, const char* caption, std::function<void()> handler) {
        QAction* item = AddItem(QString::fromLatin1(name), QString::fromLatin1(caption), {}, std::move(handler));
        item->setCheckable(true);
        return item;
    };
    const auto rebuild = [this] { Rebuild(); };
    // The options of the settings dialog's tab: rebuilt, then the tab refilled.
    const auto toggled = [this] { OptionToggled(); };
    option("mnuUseClassColors", "Use Class Colors", rebuild);
    option("mnuExcludeOtherClasses", "Exclude Other Classes", rebuild);
    QMenu* classes = Popup()->addMenu(QStringLiteral("Classes"));
    classes->setObjectName(QStringLiteral("mnuClasses"));
    classes->menuAction()->setObjectName(QStringLiteral("mnuClasses"));
    // The submenu is the action's parent, which is how ToggleAllClasses finds it again by name. It
    // is also the one entry of the submenu until ppmMenuPopup has added the classes.
    auto* all = new QAction(QStringLiteral("All Classes"), classes);
    all->setObjectName(QStringLiteral("mnuAllClasses"));
    connect(all, &QAction::triggered, this, [this] { ToggleAllClasses(); });
    classes->addAction(all);
    option("mnuCarColors", "Car Colors", toggled);
    // No handler is needed: HoverCell reads the check each time the mouse enters a cell, so a
    // change takes effect with the next move.
    option("mnuDynamicHighlight", "Highlight MouseOver Car", {});
    option("mnuHighlightTeamCars", "Highlight Team Cars", rebuild);
    for (const char* hidden : {"mnuTireType", "mnuHighlightP2PLaps"}) {
        // The fourth character picks the caption: "mnuTireType" has 'T' there and gets "Tire
        // Type", "mnuHighlightP2PLaps" has 'H' and gets "P2P Laps".
        QAction* item = option(hidden, hidden[3] == 'T' ? "Tire Type" : "P2P Laps", rebuild);
        item->setChecked(false);
        item->setEnabled(false);
        item->setVisible(false);
    }
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
            [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuCopytoClipboard"), QStringLiteral("Copy to Clipboard"),
            QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuCopyImageToClipboard"), QStringLiteral("Copy Image To Clipboard"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyGraphic(); });
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5),
            [this] { RefreshAll(); });
    option("mnuAutoSize", "Auto Size", toggled);
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), QKeySequence(Qt::Key_F8), [this] { CloseWindow(); });
    AddItem(QStringLiteral("mnuSetFont"), QStringLiteral("Set Font"), {}, [this] { SetContentFont(); });
}

// Null when the panel has no label of that name; the callers check for it.
QLabel* TfrmLapChart::DetailLabel(const QString& name) const
{
    return host_->findChild<QLabel*>(name);
}

// False without a model as well, so a caller that got true may use the model without testing it
// again.
bool TfrmLapChart::IsRace() const
{
    return services_.Model && IsRaceSession(services_.Model->CurrentSession);
}

// Besides setting the title, the result tells BuildTable and UpdateTable whether the cells may be
// written. Outside a race session the warning appears only on a floating window; a docked one
// keeps the title it had.
bool TfrmLapChart::Retitle()
{
    if (!IsRace()) {
        if (!Docked())
            setWindowTitle(QStringLiteral("Lap Chart only valid for Race Sessions"));
        return false;
    }
    if (Docked()) {
        setWindowTitle(kLapChartCaption);
    } else {
        const TSessionInfo& session = services_.Model->CurrentSession;
        setWindowTitle(kLapChartCaption + QStringLiteral(" [") + session.SessionCode + QStringLiteral(" at ") +
                       FormatSeconds(session.ElapsedSeconds, true, 3) + QLatin1Char(']'));
    }
    return true;
}

// "Exclude Other Classes" wins over the class items: when it is checked, the filter carries the
// reference competitor's class and the submenu is not looked at.
LapChartFilter TfrmLapChart::CurrentFilter() const
{
    LapChartFilter filter;
    if (Checked(QStringLiteral("mnuExcludeOtherClasses"))) {
        filter.ExcludeOtherClasses = true;
        filter.TeamClass = services_.Model ? services_.Model->ReferenceCompetitor.ClassName : QString();
        return filter;
    }
    const QMenu* classes = Popup()->findChild<QMenu*>(QStringLiteral("mnuClasses"));
    // Fewer than two actions means that "All Classes" stands alone, as it does before the popup
    // first opened. The default filter is then returned, rather than one built from an empty list
    // of checked classes.
    if (!classes || !classes->menuAction()->isVisible() || !services_.Model ||
        services_.Model->ClassTable.isEmpty() || classes->actions().size() < 2)
        return filter;
    QStringList checked;
    for (const QAction* item : classes->actions())
        if (const QString name = ClassOfItem(item); !name.isEmpty() && item->isChecked())
            checked.append(name);
    filter.CheckedClasses = checked;
    return filter;
}

// Runs before each opening of the popup. With one class in the table both class options are hidden
// and "Use Class Colors" is unchecked; with two or more they are visible and keep their checks.
void TfrmLapChart::ppmMenuPopup()
{
    QMenu* classes = Popup()->findChild<QMenu*>(QStringLiteral("mnuClasses"));
    if (!services_.Model || !classes)
        return;
    const bool several = services_.Model->ClassTable.size() >= 2;
    // ApplyLook reads this check, so the class colours go with the next time the look is applied;
    // nothing is repainted from here.
    if (!several)
        SetChecked(QStringLiteral("mnuUseClassColors"), false);
    for (const char* name : {"mnuUseClassColors", "mnuExcludeOtherClasses"})
        if (QAction* item = Item(QString::fromLatin1(name)))
            item->setVisible(several);
    // The chart's class items start checked and keep their state for the life of the window.
    FillClassItems(classes, classes_, services_.Model->ClassTable, QString(), objectName(),
                   [this](QAction*) { OptionToggled(); });
}

// The item's caption is the state: "All Classes" means that the next click checks every class,
// after which it reads "Clear Classes" and the next click unchecks them. The text compared here
// must therefore stay equal to the one set in BuildPopup.
void TfrmLapChart::ToggleAllClasses()
{
    QMenu* classes = Popup()->findChild<QMenu*>(QStringLiteral("mnuClasses"));
    QAction* all = classes ? classes->findChild<QAction*>(QStringLiteral("mnuAllClasses")) : nullptr;
    if (!all)
        return;
    const bool checkAll = all->text() == QLatin1String("All Classes");
    for (QAction* item : classes->actions())
        if (!ClassOfItem(item).isEmpty())
            item->setChecked(checkAll);
    all->setText(checkAll ? QStringLiteral("Clear Classes") : QStringLiteral("All Classes"));
    OptionToggled();
}

void TfrmLapChart::OptionToggled()
{
    Rebuild();
    if (services_.settingsDialogF8)
        services_.settingsDialogF8();
}

// Recalculates the per-lap orders itself instead of waiting for the lap dispatcher, then rebuilds.
// Outside a race session the orders are left alone and only the rebuild runs.
void TfrmLapChart::RefreshAll()
{
    if (services_.Model && IsRace()) {
        // A default-constructed lock holds nothing, so the same block serves when there is no
        // input. The lock ends with the block, before Rebuild, so the input is not held up while
        // the grid is filled.
        std::unique_lock<std::mutex> lock;
        if (services_.Input)
            lock = std::unique_lock<std::mutex>(services_.Input->InputLock);
        UpdateLapChartOrders(*services_.Model, true);
    }
    Rebuild();
}

// Collects the colours and the checked options into one look for the table. It runs for each
// rebuild and each change of the highlighted car, so it must stay cheap and must not touch the
// cells' contents.
void TfrmLapChart::ApplyLook()
{
    if (!services_.Model)
        return;
    const GridStyleSettings style = services_.gridStyle ? services_.gridStyle() : GridStyleSettings();
    LapChartLook look;
    // White stands in when no window colour service is set, just as a default style does for a
    // missing grid style.
    look.WindowColour = services_.windowColour ? QColorToColour(services_.windowColour()) : RgbColour(255, 255, 255);
    look.ShadeColour = static_cast<uint32_t>(style.Shaded);
    look.HighlightColour = static_cast<uint32_t>(style.Highlight);
    look.TeamCarColour = static_cast<uint32_t>(style.TeamCar);
    look.DefaultCarColour = static_cast<uint32_t>(style.DefaultCarColor);
    look.PitColour = static_cast<uint32_t>(style.PitColor);
    look.RowsToShade = style.RowsToShade;
    look.TeamCars = style.TeamCars;
    look.TeamCar = services_.Model->ReferenceCompetitor.Number;
    look.HighlightCar = highlightCar_;
    look.UseClassColors = Checked(QStringLiteral("mnuUseClassColors"));
    look.CarColors = Checked(QStringLiteral("mnuCarColors"));
    look.HighlightTeamCars = Checked(QStringLiteral("mnuHighlightTeamCars"));
    const uint32_t title = static_cast<uint32_t>(style.Title);
    table_->SetLook(services_.Model, look, title);
    // The lap titles on the title colour, as the fixed column (the sheets set only when they change:
    // a highlight follows the mouse).
    const auto restyle = [](QWidget* widget, const QString& sheet) {
        if (widget->styleSheet() != sheet)
            widget->setStyleSheet(sheet);
    };
    restyle(grid_->horizontalHeader(),
            QStringLiteral("QHeaderView::section { background: %1; color: %2; border: 0px; "
                           "border-right: 1px solid gray; border-bottom: 1px solid gray; }")
                .arg(ColourToQColor(title).name(), ColourToQColor(ContrastColour(title, RgbColour(0, 0, 0))).name()));
    restyle(this, QStringLiteral("QMainWindow { background: %1; }").arg(ColourToQColor(look.WindowColour).name()));
}

// The look is applied before the session check, so colours change even outside a race session,
// while the cells then stay as they were.
void TfrmLapChart::BuildTable()
{
    ApplyLook();
    if (!Retitle() || !services_.Model)
        return;
    QScrollBar* across = grid_->horizontalScrollBar();
    // Read before the refill, which can change the scroll range. A grid that does not scroll has
    // value 0 and maximum 0 and counts as being at the edge, so a first fill ends up showing the
    // latest lap.
    const bool atRightEdge = across->value() >= across->maximum();
    table_->Rebuild(*services_.Model, CurrentFilter());
    if (atRightEdge)
        grid_->scrollTo(table_->index(0, table_->columnCount() - 1));
    AutoSizeWindow();
}

void TfrmLapChart::UpdateTable(const ModelChangeSet& changes)
{
    (void)changes; // noted at every tick (TickChanges)
    if (!services_.Model)
        return;
    // The cells follow the per-lap orders, which the lap dispatcher brings up to date before it
    // calls the window.
    if (!UpdateAskedByDispatcher() || !Retitle())
        return;
    QScrollBar* across = grid_->horizontalScrollBar();
    const int lastShown = grid_->columnAt(grid_->viewport()->width() - 1);
    // Decided before the update adds laps. A negative lastShown means the columns end before the
    // right border. Otherwise, with 41 columns, the last index is 40: a last visible column of 35
    // gives 35 + 5 = 40 and follows, while 34 gives 39 and leaves the view where the user scrolled
    // it, unless the bar is at its maximum.
    const bool following = lastShown < 0 || lastShown + 5 >= table_->columnCount() - 1 ||
                           across->value() >= across->maximum();
    table_->Update(*services_.Model);
    if (following)
        across->setValue(across->maximum());
    AutoSizeWindow();
}

// Fits a floating window to its contents; a docked one gets its size from the main window and is
// left alone.
void TfrmLapChart::AutoSizeWindow()
{
    if (!Checked(QStringLiteral("mnuAutoSize")) || Docked())
        return;
    int rowsHeight = grid_->horizontalHeader()->height();
    for (int row = 0; row < table_->rowCount(); ++row)
        rowsHeight += grid_->rowHeight(row);
    int columnsWidth = 0;
    for (int column = 0; column < table_->columnCount(); ++column)
        columnsWidth += grid_->columnWidth(column);
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The part of the window outside the viewport is kept and the rows are added. With a window of
    // 400, a viewport of 300 and rowsHeight 520 the result is 400 - 300 + 5 + 520 + 50 = 675. At y
    // = 700 on a screen whose bottom is 1079 it is cut to 379.
    const int height =
        std::min(this->height() - grid_->viewport()->height() + 5 + rowsHeight + 50, screen.bottom() - y());
    const int width = std::min(columnsWidth + 50, screen.right() - x());
    // The minimum of 100 is applied after the screen limit and so wins over it, for a window
    // placed close to the right or bottom border.
    resize(std::max(width, 100), std::max(height, 100));
}

void TfrmLapChart::ClearDetails()
{
    for (const char* name : kDetailLabels)
        if (QLabel* label = DetailLabel(QString::fromLatin1(name)))
            label->clear();
}

// The early return matters because hovering calls this for each cell entered; without it the look
// would be reapplied even between cells of the same car. An empty number takes the highlight away.
void TfrmLapChart::SetHighlightCar(const QString& number)
{
    if (number == highlightCar_)
        return;
    highlightCar_ = number;
    ApplyLook();
}

// Grid column 1 is lap index 0, so column 5 reads lap index 4; column 0 is no lap and clears the
// panel. An empty cell clears the panel and the highlight too.
void TfrmLapChart::SelectCell(int row, int column)
{
    if (row < 0 || column < 1) {
        ClearDetails();
        SetHighlightCar(QString());
        return;
    }
    // Stored as x = column, y = row, and before the test for an empty cell, so that OpenTimeCard
    // looks at the cell selected last and not at an earlier one that held a car.
    activeCell_ = QPoint(column, row);
    const int lap = column - 1;
    const LapChartCell cell = table_->Cell(lap, row);
    if (cell.Number.isEmpty()) {
        ClearDetails();
        SetHighlightCar(QString());
        return;
    }
    if (!services_.Model)
        return;
    // The car in front is the cell one row up in the same lap; the top row passes an empty cell
    // instead. When no details come back, the panel and the highlight keep their previous
    // contents.
    const std::optional<LapChartDetails> details =
        LapChartCellDetails(*services_.Model, lap, cell, row > 0 ? table_->Cell(lap, row - 1) : LapChartCell{});
    if (!details)
        return;
    // The order must match kDetailLabels, whose size drives the loop: a name added there without a
    // text here would read past the end of this array.
    const QString texts[] = {details->Number,      details->Lap,    details->LapTime,
                             details->Leader,      details->BehindLeader, details->Driver,
                             details->ElapsedTime, details->CarInFront,   details->GapBehind};
    for (size_t i = 0; i < std::size(kDetailLabels); ++i)
        if (QLabel* label = DetailLabel(QString::fromLatin1(kDetailLabels[i])))
            label->setText(texts[i]);
    SetHighlightCar(details->Number);
}

// Changes the highlight only, not the details panel. Unlike SelectCell it ignores empty cells, so
// the last car stays highlighted while the mouse crosses a gap.
void TfrmLapChart::HoverCell(int row, int column)
{
    if (!Checked(QStringLiteral("mnuDynamicHighlight")) || row < 0 || column < 1)
        return;
    const LapChartCell cell = table_->Cell(column - 1, row);
    if (!cell.Number.isEmpty())
        SetHighlightCar(cell.Number);
}

void TfrmLapChart::OpenTimeCard()
{
    if (activeCell_.x() < 1 || activeCell_.y() < 0 || !services_.Model || !services_.showTimeCard)
        return;
    const LapChartCell cell = table_->Cell(activeCell_.x() - 1, activeCell_.y());
    // The car is looked up by number at the time of the double click, because the list may have
    // changed since the cell was written. An empty cell gives -1 and opens nothing.
    const int index = cell.Number.isEmpty() ? -1 : FindCompetitor(*services_.Model, cell.Number, false);
    // as_const keeps the shared Qt list from detaching, that is copying itself, for a mere read.
    if (index >= 0 && index < services_.Model->CompetitorList.size())
        services_.showTimeCard(std::as_const(services_.Model->CompetitorList).at(index).Number);
}

// Changes are noted at each tick because the cells are written only at the dispatcher's request,
// and cars from the ticks between would otherwise be missed. A session reset is not noted, and the
// frame gets the change set in either case, after the noting.
void TfrmLapChart::TickChanges(const ModelChangeSet& changes)
{
    if (services_.Model && !changes.hasSession(SessionChangeReset))
        table_->NoteChanges(*services_.Model, changes);
    AnalysisWindowFrame::TickChanges(changes);
}

// --- The factory ------------------------------------------------------------------------------------

void InstallLapChartWindow(TfrmMain& main)
{
    // The factory and the callbacks below can outlive the main window. The QPointer turns null
    // when that window is destroyed, so each of them tests it before use.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmLapChart"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        LapChartServices services;
        // Assigns only the base part of the services. It comes before the two callbacks are set,
        // so it cannot overwrite them.
        static_cast<TimeCardServices&>(services) = TimeCardServicesOf(*owner, GridKind::AnalysisReport);
        services.showTimeCard = [owner](const QString& number) {
            if (owner)
                ShowTimeCard(*owner, number);
        };
        services.settingsDialogF8 = [owner] {
            if (owner)
                FillSetupReportPage(*owner, ReportPage::F8);
        };
        auto* window = new TfrmLapChart(MainWindowFrameServices(*owner), std::move(services), parent);
        // Replaces the name given by the constructor with the one of the start-up entry, before
        // the settings are loaded.
        window->setObjectName(entry.ObjectName);
        window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
        return MadeWindow{window, window};
    });
}
