/*
 * Shows a grid of pit stops beside a chart of pit windows, aligned row for row, and registers the
 * window with the main window. A 500 ms timer drives UpdatePitStops, which copies settings and
 * menu checks into the model, refreshes it, sizes the columns and repaints the chart image from
 * the resulting bars. Menu commands and mouse clicks go through the commands object and then run
 * the same refresh. The race model is shared with the decoding worker, so the tick and the chart's
 * own repaints go ahead only if they get the input lock at once.
 */
#include "reports/pitfuel/pitwindows.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/optioncommands.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitwindowchart.h"
#include "reports/pitfuel/pitchartimage.h"
#include "reports/pitfuel/pitwindowsmodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/classitems.h"
#include "ui/dialogs.h"
#include "ui/gridclipboard.h"
#include "ui/gridcsv.h"
#include "ui/gridprint.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTableView>

#include <exception>

namespace {

// The class name is the key the window factory is registered under. The window name is both the
// settings section and the name the main window finds the open window by, so changing it would
// orphan saved settings.
const QString kPitClass = QStringLiteral("TfrmPitWindows");
const QString kPitName = QStringLiteral("frmPitWindows");
// Pixels a column is wider than its widest text.
constexpr int kPitCellMargin = 12;

// Each check item is created and later read back through the same constant, so the menu itself
// holds the option state. The two class entries at the end are plain actions whose names
// ToggleMenuItem compares.
const QString kPitDrawAllPitStops = QStringLiteral("mnuDrawAllPitStops");
const QString kPitDrawTireType = QStringLiteral("mnuDrawTireType");
const QString kPitDrawDriver = QStringLiteral("mnuDrawDriver");
const QString kPitDrawPitLap = QStringLiteral("mnuDrawPitLap");
const QString kPitIncludeStintLength = QStringLiteral("mnuIncludeStintlength");
const QString kPitShowAll = QStringLiteral("mnuShowAllPitWindows");
const QString kPitIndividualMaxLaps = QStringLiteral("mnuUseIndividualMaxLaps");
const QString kPitShadeRows = QStringLiteral("mnuShadeRows");
const QString kPitFullName = QStringLiteral("mnuFullName");
const QString kPitCarColorRows = QStringLiteral("mnuCarColorRows");
const QString kPitExcludeOtherClasses = QStringLiteral("mnuPitWindowsExcludeOtherClasses");
const QString kPitZoomIn = QStringLiteral("mnuZoomInPitWindows");
const QString kPitMyClass = QStringLiteral("mnuPitStopsMyClass");
const QString kPitAllClasses = QStringLiteral("mnuPitStopsAllClasses");

} // namespace

// The chart: the painted image, drawn again whenever its size changes.
class PitChartView : public QWidget
{
public:
    // The widget holds a finished picture and knows nothing of the race. The window paints into
    // Image and then calls update().
    explicit PitChartView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgPitWindows"));
        setMinimumWidth(20);
    }
    QImage Image;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only copies the stored image, so an expose or overlap repaint never reads the model and
        // needs no lock.
        QPainter painter(this);
        painter.drawImage(0, 0, Image);
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The owner sets this callback after construction; a resize that comes before that is
        // ignored.
        if (resized)
            resized();
    }
};

namespace {

// The frame's content: grid and chart across a splitter.
class PitWindowsOutput : public AnalysisOutput
{
public:
    // The three pointers are borrowed: this object deletes none of them, and they must stay valid
    // as long as the frame uses it.
    PitWindowsOutput(QSplitter* splitter, QTableView* grid, PitChartView* chart)
        : splitter_(splitter), grid_(grid), chart_(chart)
    {
    }
    // Print, CSV and clipboard text are taken from the grid, while Image hands out the chart as it
    // was last painted.
    QWidget* Widget() override { return splitter_; }
    void Print(PrintCanvas& canvas, const QString& title, int top) override
    {
        PrintStringGrid(canvas, grid_, title, top, grid_->font().pointSize(), false, 3, false);
    }
    bool SaveCsv(const QString& fileName, QString* error) override { return ExportGridToCsv(grid_, fileName, error); }
    QString ClipboardText() override { return GridText(*grid_); }
    QImage Image() override { return chart_->Image; }
    QFont ContentFont() const override { return grid_->font(); }
    void SetContentFont(const QFont& font) override
    {
        grid_->setFont(font);
        chart_->setFont(font);
    }

private:
    QSplitter* splitter_;
    QTableView* grid_;
    PitChartView* chart_;
};

// The standard menu items are switched off here; AddMenu fills the popup with this window's own
// set.
AnalysisWindowDesign PitWindowsDesign()
{
    AnalysisWindowDesign design;
    design.Name = kPitName;
    design.Caption = QStringLiteral("Pit Windows");
    design.ClientSize = QSize(635, 336);
    design.StandardItems = false;
    return design;
}

// The text height of the grid's font.
int GridTextHeight(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().boundingRect(text).height();
}

} // namespace

TfrmPitWindows::TfrmPitWindows(AnalysisFrameServices frame, PitWindowsServices services, QWidget* parent)
    : AnalysisWindowFrame(PitWindowsDesign(), std::move(frame), parent), services_(std::move(services))
{
    // Without a host model the grid model and the commands still need a reference, so they share
    // one empty model. It is static so that it outlives each window bound to it. The refresh and
    // paint methods test services_.Model instead and do nothing when it is null.
    static RaceModel kNoModel;
    RaceModel& model = services_.Model ? *services_.Model : kNoModel;
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("splPitStops"));
    splitter_->setHandleWidth(5);
    grid_ = new QTableView(splitter_);
    grid_->setObjectName(QStringLiteral("sgdPitStops"));
    model_ = new PitWindowsModel(model, this);
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setMinimumWidth(200);
    chart_ = new PitChartView(splitter_);
    // A new size needs a newly drawn image, because paintEvent does not scale the old one.
    chart_->resized = [this] { RepaintChart(); };
    splitter_->addWidget(grid_);
    splitter_->addWidget(chart_);
    // The two widths add up to the design's client width: 448 + 187 = 635.
    splitter_->setSizes({448, 187});
    // A wider window widens the chart; the grid keeps its width.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    for (QWidget* part : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(chart_)}) {
        part->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(part, &QWidget::customContextMenuRequested, this, [this, part](const QPoint& at) {
            // The grid is a scroll area and reports the menu position in viewport coordinates.
            // Mapping from the grid itself would place the popup too high by the height of the
            // header.
            const QWidget* origin = part == grid_ ? grid_->viewport() : part;
            // The class entries come from the model's class table, which can change during a
            // session, so they are brought up to date before each popup.
            PrepareClassItems();
            Popup()->popup(origin->mapToGlobal(at));
        });
    }
    output_ = std::make_unique<PitWindowsOutput>(splitter_, grid_, chart_);
    SetContent(output_.get());

    // The commands keep working without a host lock by using the window's own mutex. With a host,
    // they must get the same mutex as the decoding worker, or the two would not exclude each
    // other.
    commands_ = std::make_unique<PitWindowCommands>(model, services_.InputLock ? *services_.InputLock : ownLock_);
    commands_->Prompts = services_.prompts;

    // A released mouse button marks the cell for the commands; the left one over "Nr", "Name" or
    // "Fuel" asks for the fuel in the car. A double click opens the fuel economy settings.
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &QTableView::doubleClicked, this, [this] {
        if (services_.setFuelEconomy)
            services_.setFuelEconomy();
    });

    // The menu comes before ApplyFont because fitting the rows and painting the chart both read
    // check items created here.
    AddMenu();
    report.rebuild = [this] { UpdatePitStops(); };
    ApplyFont(font());
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &TfrmPitWindows::UpdateDisplay);
    timer_.start();
}

TfrmPitWindows::~TfrmPitWindows() = default;

const QImage& TfrmPitWindows::Chart() const
{
    return chart_->Image;
}

bool TfrmPitWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = grid_->indexAt(mouse->position().toPoint());
        // The view counts rows from 0 and PitWindowGrid counts cars from 1, so a click on the
        // third visible row stores 3. A click outside the cells stores -1 for both row and column,
        // which the delete command tests.
        SetActiveCell(index.isValid() ? index.row() + 1 : -1, index.isValid() ? index.column() : -1);
        if (mouse->button() == Qt::LeftButton && index.isValid() &&
            commands_->SetFuelInCar(model_->Grid().NumberOf(activeRow_), activeColumn_))
            UpdatePitStops();
    }
    // The release is passed on in either case, so the view still does its own selection handling.
    return AnalysisWindowFrame::eventFilter(watched, event);
}

QAction* TfrmPitWindows::AddCheck(const QString& name, const QString& caption, bool checked)
{
    QAction* item = AddItem(name, caption, {}, {});
    item->setCheckable(true);
    // The initial state is set before the caller connects a handler, so building the menu triggers
    // none.
    item->setChecked(checked);
    return item;
}

void TfrmPitWindows::AddMenu()
{
    AddCheck(kPitDrawAllPitStops, QStringLiteral("Draw All PitStops"), true);
    QAction* tyres = AddCheck(kPitDrawTireType, QStringLiteral("Draw Tire Type"), false);
    tyres->setVisible(false);
    tyres->setEnabled(false);
    // Uses toggled, so the rows are refitted even when code changes the check. The filter items
    // use triggered, which setChecked does not emit, so setting them from code does not run
    // ToggleMenuItem.
    connect(AddCheck(kPitDrawDriver, QStringLiteral("Draw Driver"), false), &QAction::toggled, this,
            [this] { FitRowHeight(); });
    AddCheck(kPitDrawPitLap, QStringLiteral("Pit Lap #"), false);
    AddCheck(kPitIncludeStintLength, QStringLiteral("Include Stint length"), true);
    connect(AddCheck(kPitShowAll, QStringLiteral("Show All Cars"), true), &QAction::triggered, this,
            [this] { ToggleMenuItem(kPitShowAll); });
    AddCheck(kPitIndividualMaxLaps, QStringLiteral("Individual Max Laps"), true);
    AddCheck(kPitShadeRows, QStringLiteral("Shade Rows"), true);
    AddCheck(kPitFullName, QStringLiteral("Full Name"), true);
    AddCheck(kPitCarColorRows, QStringLiteral("Car Color Rows"), false);
    connect(AddCheck(kPitExcludeOtherClasses, QStringLiteral("Exclude Other Classes"), true), &QAction::triggered, this,
            [this] { ToggleMenuItem(kPitExcludeOtherClasses); });
    classMenu_ = Popup()->addMenu(QStringLiteral("Classes"));
    classMenu_->setObjectName(QStringLiteral("mnuPitStopClasses"));
    QAction* myClass = classMenu_->addAction(QStringLiteral("My Class"));
    myClass->setObjectName(kPitMyClass);
    connect(myClass, &QAction::triggered, this, [this] { ToggleMenuItem(kPitMyClass); });
    QAction* all = classMenu_->addAction(QStringLiteral("All"));
    all->setObjectName(kPitAllClasses);
    connect(all, &QAction::triggered, this, [this] { ToggleMenuItem(kPitAllClasses); });
    AddCheck(kPitZoomIn, QStringLiteral("Zoom In"), false);
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuSetFont"), QStringLiteral("Set Font"), {}, [this] {
        if (const std::optional<QFont> font = PickFont(grid_->font(), this))
            ApplyFont(*font);
    });
    AddItem(QStringLiteral("mnuCopyCharttoClipboard"), QStringLiteral("Copy Chart to Clipboard"), {},
            [this] { CopyImageToClipboard(chart_->Image); });
    AddItem(QStringLiteral("mnuCopyTabletoClipboard"), QStringLiteral("Copy Table to Clipboard"),
            QKeySequence(Qt::CTRL | Qt::Key_C), [this] { GridToClipboard(grid_); });
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuDeletePitStop"), QStringLiteral("Delete Pit Stop"), {}, [this] {
        // Both parts of the active cell are checked first, so NumberOf is not asked for row -1
        // when the last click missed the cells.
        if (activeRow_ > 0 && activeColumn_ >= 0 && commands_->DeletePitStop(model_->Grid().NumberOf(activeRow_)))
            UpdatePitStops();
    });
    AddItem(QStringLiteral("mnuDeleteLastPitStops"), QStringLiteral("Delete Last PitStops"), {}, [this] {
        if (commands_->DeleteLastPitStops() > 0)
            UpdatePitStops();
    });
    AddItem(QStringLiteral("mnuSetMinimumPitStopTime"), QStringLiteral("Set Minimum Pit Stop Time"), {}, [this] {
        if (commands_->SetMinimumPitStopTime(true))
            UpdatePitStops();
    });
    AddItem(QStringLiteral("mnuRecalculate"), QStringLiteral("Recalculate Current Stint"), {}, [this] {
        commands_->RecalculateCurrentStint();
        UpdatePitStops();
    });
}

// Collects the menu checks the model's refresh needs. The purely visual ones, such as Zoom In or
// Draw Driver, are read in PaintChart instead.
PitWindowOptions TfrmPitWindows::Options() const
{
    PitWindowOptions options;
    options.DrawAllPitStops = Checked(kPitDrawAllPitStops);
    options.IncludeStintLength = Checked(kPitIncludeStintLength);
    options.ShowAllCars = Checked(kPitShowAll);
    options.IndividualMaxLaps = Checked(kPitIndividualMaxLaps);
    options.FullName = Checked(kPitFullName);
    options.ExcludeOtherClasses = Checked(kPitExcludeOtherClasses);
    // The callback holds a pointer to the window's filter, not a copy. It follows later changes to
    // the filter, and the returned options must not outlive the window.
    const ClassFilter* classes = &classes_;
    options.classShown = [classes](const QString& className) { return classes->IsShown(className); };
    return options;
}

void TfrmPitWindows::SetActiveCell(int row, int column)
{
    activeRow_ = row;
    activeColumn_ = column;
}

void TfrmPitWindows::UpdateDisplay()
{
    if (!CanBeSeen() || !services_.Model)
        return;
    // The decoding worker may be writing the model: a tick that finds it busy waits for the next.
    std::unique_lock<std::mutex> hold;
    if (services_.InputLock) {
        hold = std::unique_lock<std::mutex>(*services_.InputLock, std::try_to_lock);
        if (!hold.owns_lock())
            return;
    }
    // Stopping and restarting makes the 500 ms count from the end of a refresh, so slow refreshes
    // do not follow each other without a pause. The lock is held until the method returns, which
    // covers the chart painting too.
    timer_.stop();
    UpdatePitStops();
    timer_.start();
}

void TfrmPitWindows::RefreshPitStops()
{
    // The window's own timer drives the refresh while it runs.
    if (timer_.isActive() || timer_.interval() > 0)
        return;
    if (CanBeSeen())
        UpdatePitStops();
}

void TfrmPitWindows::UpdatePitStops()
{
    if (!services_.Model)
        return;
    // A standard exception is logged and goes no further, so UpdateDisplay still reaches its timer
    // restart and the next tick tries again.
    try {
        PitWindowSettings settings;
        // This is a reference, so the assignments below change the model's colours directly.
        // PaintChart takes its colours from the same place, which keeps grid and chart alike.
        // Without settings, all but the window colour and the two menu flags keep their former
        // values.
        PitGridColours& colours = model_->Colours;
        colours.Window = QColorToColour(grid_->palette().color(QPalette::Base));
        if (const AppSettings* app = services_.settings ? services_.settings() : nullptr) {
            settings.PitStopDigits = app->PitStopDigits;
            colours.Title = uint32_t(app->Colours.Title);
            colours.Shaded = uint32_t(app->Colours.Shaded);
            colours.TeamCar = uint32_t(app->Colours.TeamCar);
            colours.Highlight = uint32_t(app->Colours.Highlight);
            colours.RowsToShade = app->RowsToShade;
            colours.GrowFont = app->GrowFont;
        }
        colours.ShadeRows = Checked(kPitShadeRows);
        colours.CarColorRows = Checked(kPitCarColorRows);
        PitWindowOptions options = Options();
        last_ = model_->Refresh(options, settings);
        // The refresh can turn "Show All Cars" on by itself; the menu item follows so that the
        // next call to Options() agrees with it.
        if (last_.CheckedShowAll)
            SetChecked(kPitShowAll, true);
        // Column widths and the chart image stay as they were when the refresh did not run.
        if (!last_.Ran)
            return;
        // A car's position marker past the scheduled laps raises them.
        for (const PitWindowBar& bar : last_.Bars)
            if (bar.CurrentLap >= 0)
                RaiseTotalLapsToMarker(*services_.Model, bar.CurrentLap);
        // Titles and widths: the widths of the title texts, then the widest text of the column.
        const QFontMetrics metrics(grid_->font());
        const PitWindowGrid& grid = model_->Grid();
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            // Columns 4 to 7 start from this width. From column 8 on they alternate: 8, 10 and so
            // on are sized for "Stop 00", 9, 11 and so on for "000.000". These are minimums: a
            // title or cell text 70 pixels wide makes the column at least 82.
            int width = 56;
            if (column <= 1)
                width = metrics.horizontalAdvance(QStringLiteral("XX")) + 5;
            else if (column == 2)
                width = metrics.horizontalAdvance(QStringLiteral("XXXXXXXXXXXXXXXXX")) + 5;
            else if (column == 3)
                width = metrics.horizontalAdvance(QStringLiteral("0:00:00.0000")) + 5;
            else if (column >= 8)
                width = column % 2 == 1 ? metrics.horizontalAdvance(QStringLiteral("000.000")) + 5
                                        : metrics.horizontalAdvance(QStringLiteral("Stop 00")) + 2;
            // The view draws a cell's text inside a margin on either side.
            width = std::max(width, metrics.horizontalAdvance(PitWindowTitle(column)) + kPitCellMargin);
            // Cells count from row 1; the title was measured separately above.
            for (int row = 1; row <= grid.RowCount(); ++row)
                width = std::max(width, metrics.horizontalAdvance(grid.Cell(row, column)) + kPitCellMargin);
            grid_->setColumnWidth(column, width);
        }
        // Calls PaintChart and not RepaintChart because a timer tick already holds the input lock
        // here, and a std::mutex must not be locked again by the thread that owns it.
        PaintChart();
    } catch (const std::exception& e) {
        qWarning("Pit windows refresh failed: %s", e.what());
    }
}

// Gives each row two text lines when drivers are drawn and all rows fit at that height, otherwise
// one line plus 2 pixels. With a text height of 14 and 20 rows, a viewport of 560 pixels or more
// gives rows of 28, a smaller one rows of 16.
void TfrmPitWindows::FitRowHeight()
{
    const int text = GridTextHeight(*grid_, QStringLiteral("Hg"));
    const int rows = std::max(model_->rowCount(), 1);
    const bool twice = Checked(kPitDrawDriver) && grid_->viewport()->height() >= text * rows * 2;
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->verticalHeader()->setDefaultSectionSize(twice ? text * 2 : text + 2);
}

void TfrmPitWindows::ApplyFont(const QFont& font)
{
    grid_->setFont(font);
    grid_->horizontalHeader()->setFont(font);
    chart_->setFont(font);
    model_->BaseFont = font;
    // The row height has to be settled before the repaint, because the chart takes its row height
    // and bands from the grid.
    FitRowHeight();
    RepaintChart();
}

void TfrmPitWindows::RepaintChart()
{
    // Outside a refresh the decoding worker may be writing the model: a chart that finds it busy
    // is drawn at the next refresh.
    std::unique_lock<std::mutex> hold;
    if (services_.InputLock) {
        hold = std::unique_lock<std::mutex>(*services_.InputLock, std::try_to_lock);
        if (!hold.owns_lock())
            return;
    }
    PaintChart();
}

// Draws from the live model and the bars of the last refresh. It takes no lock itself:
// RepaintChart and the timer tick get it first.
void TfrmPitWindows::PaintChart()
{
    if (!services_.Model)
        return;
    const QSize size = chart_->size();
    if (chart_->Image.size() != size)
        chart_->Image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const RaceModel& model = *services_.Model;
    PitChartInput input;
    input.Model = &model;
    input.Range = PitChartLapRange(model, Checked(kPitZoomIn));
    input.YellowLaps = PitChartYellowLaps(model);
    input.Bars = last_.Bars;
    input.Rows = model_->rowCount();
    input.RowHeight = grid_->verticalHeader()->defaultSectionSize();
    // The viewport begins below the header. Adding its offset turns row positions into coordinates
    // of the chart, which stands beside the grid at the same top edge.
    const int top = grid_->viewport()->y();
    // Rows count from 1 here and from 0 in the view. With a header of 20 pixels and rows of 16,
    // unscrolled row 3 starts at 20 + 32 = 52. A row outside the table gets an empty band.
    input.band = [this, top](int row) {
        if (row < 1 || row > model_->rowCount())
            return PitRowBand{};
        return PitRowBand{top + grid_->rowViewportPosition(row - 1), grid_->rowHeight(row - 1)};
    };
    PitChartLook look;
    look.Colours = model_->Colours;
    look.AlternateTire = uint32_t(model.TrackMap.AlternateTireColor);
    look.DrawTireType = Checked(kPitDrawTireType);
    look.DrawDriver = Checked(kPitDrawDriver);
    look.DrawPitLap = Checked(kPitDrawPitLap);
    look.IncludeStintLength = Checked(kPitIncludeStintLength);
    look.IndividualMaxLaps = Checked(kPitIndividualMaxLaps);
    look.Font = chart_->font();
    PaintPitChart(chart_->Image, input, look);
    chart_->update();
}

void TfrmPitWindows::PrepareClassItems()
{
    if (!services_.Model)
        return;
    FillClassItems(classMenu_, classes_, services_.Model->ClassTable, ClassFilter::FileName(), kPitName,
                   [this](QAction* item) {
                       // The filter must take the new state first, because ToggleMenuItem copies
                       // the filter back onto the items and would otherwise undo the click.
                       classes_.SetChecked(ClassOfItem(item), item->isChecked());
                       ToggleMenuItem(item->objectName());
                   });
}

// Handles the class entries as well as "Show All Cars" and "Exclude Other Classes". Only "All" and
// "My Class" change the class filter here; for any other name the method just matches the class
// checks to the filter and resets the model.
void TfrmPitWindows::ToggleMenuItem(const QString& itemName)
{
    if (itemName == kPitAllClasses) {
        classes_.SelectAll();
    } else if (itemName == kPitMyClass) {
        classes_.SelectOnly(services_.Model ? services_.Model->ReferenceCompetitor.ClassName : QString());
    }
    // "All" and "My Class" can change several classes at once, so each item's check is set again
    // from the filter. Classes without a menu item are skipped.
    for (const ClassFilterItem& item : classes_.Items())
        if (QAction* action = classMenu_->findChild<QAction*>(item.ItemName))
            action->setChecked(item.Checked);
    model_->Reset();
}

// Acts only while the settings hold no "Docked" entry for this window, so a user's stored choice,
// docked or not, is left alone.
void DockPitWindowsAtFirstStart(TfrmPitWindows& window, const IniFile& settings, DockManager* docks)
{
    if (!docks || settings.ValueExists(kPitName, QStringLiteral("Docked")))
        return;
    // A temporary set of values sends the default through the same RestoreDock call as stored
    // settings, without changing the settings passed in. The window is shown docked only if that
    // call succeeds.
    IniFile first{QString()};
    first.WriteBool(kPitName, QStringLiteral("Docked"), true);
    first.WriteString(kPitName, QStringLiteral("DockSite"), DockSiteName::LiveTabs);
    if (docks->RestoreDock(&window, first, kPitName))
        docks->ShowDocked(&window);
}

void InstallPitWindows(TfrmMain& main)
{
    // The factory is registered statically and can outlive the main window. The QPointer becomes
    // null when that window is destroyed, and the callbacks below test it before use.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(kPitClass, [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        PitWindowsServices services;
        // The model and the lock are passed as plain pointers, so the main window must outlive the
        // pit window.
        services.Model = &owner->Model();
        services.InputLock = &owner->Input().InputLock;
        services.settings = [owner]() -> const AppSettings* { return owner ? &owner->Settings() : nullptr; };
        services.setFuelEconomy = [owner] {
            if (owner)
                owner->ValueCommands().SetFuelEconomy();
        };
        services.prompts = DialogUserPrompts();
        const AnalysisFrameServices frame = MainWindowFrameServices(*owner);
        auto* window = new TfrmPitWindows(frame, std::move(services), parent);
        window->setObjectName(entry.ObjectName);
        // The same settings serve for loading the window and for deciding whether this is its
        // first start.
        const IniFile ini(ProgramSettingsToRead());
        window->LoadSettings(ini, QString());
        DockPitWindowsAtFirstStart(*window, ini, frame.Docks);
        return MadeWindow{window, window};
    });
    main.Display().steps.RefreshPitStops = [owner] {
        if (!owner)
            return;
        // The window is looked up on each call because it may be closed or created again; if none
        // is open, the step does nothing.
        if (auto* window = dynamic_cast<TfrmPitWindows*>(owner->Windows().Find(kPitName)))
            window->RefreshPitStops();
    };
}
