/*
 * Shows the pit-lane board in a live window: the timer, a menu action, a gesture or a rebuild
 * leads to a step of the board, which fills the grid from the race model. Every fill goes through
 * RunBoard, which hands the menu's check states to the board beforehand and afterwards brings
 * colours, grid, caption and timer interval into line. The menu actions themselves hold the
 * options, so the menu has to exist before anything reads them. Model, program settings and
 * callbacks come in as optional services and are tested before use. The functions at the end wire
 * these services to the main window and the input loop.
 */
#include "reports/live/pitlanemonitor.h"

#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "app/setup/setupwiring.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/core/runningorderwindowrules.h"
#include "reports/live/runningorderwindow.h"
#include "shared/apppaths.h"
#include "shared/platform/svatimer.h"
#include "ui/classitems.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <mutex>

namespace {

// The names link the two sides of the menu: AddMenu creates the items under them, while
// ReadChecks, Restyle and UpdateTitles ask for the states by them.
const QString kPitLanePause = QStringLiteral("mnuPause");
const QString kPitLaneShowDetails = QStringLiteral("mnuShowDetails");
const QString kPitLaneShowDriver = QStringLiteral("mnuShowDriver");
const QString kPitLaneShadedRows = QStringLiteral("mnuShadedRows");
const QString kPitLaneHideInactive = QStringLiteral("mnuHideInactive");
const QString kPitLaneSortByPitIn = QStringLiteral("mnuSortbyPitInTime");
const QString kPitLaneExcludeOtherClasses = QStringLiteral("mnuExcludeOtherClasses");
const QString kPitLaneShowAllCars = QStringLiteral("mnuShowAllCars");
const QString kPitLaneShowLastStop = QStringLiteral("mnuShowLastStop");
const QString kPitLaneAllClasses = QStringLiteral("mnuAllClasses");
const QString kPitLaneTitle = QStringLiteral("Pit Lane Monitor");

} // namespace

// pit_ is declared before timer_, so it is already filled when the timer takes its clock; the
// parameter has been moved from by then and must not be used here.
TfrmPitLaneMonitor::TfrmPitLaneMonitor(const StartupWindowEntry& entry, AnalysisFrameServices services,
                                       PitLaneMonitorServices pit, QWidget* parent)
    : TLiveWindow(entry, std::move(services), parent), pit_(std::move(pit)),
      timer_(new TSVATimer(this, pit_.Clock ? pit_.Clock : TickClock::Steady()))
{
    setWindowTitle(kPitLaneTitle);
    timer_->setObjectName(QStringLiteral("tmrUpdate"));
    board_.LineChartLaps = pit_.LineChartLaps;
    // Both callbacks capture this, so the destructor has to empty them again.
    board_.rebuildTitles = [this] { UpdateTitles(); };
    board_.rebuildClassItems = [this] { PrepareMenu(); };
    timer_->OnTimer = [this](QObject*) { TimerTick(); };
    // Creates classMenu_ as well, which is null until then; PrepareMenu and the classItem lookup
    // use it without a test.
    AddMenu();

    // The styler reads paint_ through this each time it is called, so new colours need a Restyle
    // and no new styler. The last callback writes the title row when a header section has been
    // moved.
    SetUpLiveOrderGrid(
        this, *Results(), [this] { return pit_.Model; },
        [this](RaceModel& model, const ResultsGrid& grid, int column, int row) {
            return PitLaneCellStyle(model, board_, grid, paint_, column, row);
        },
        [this] { WritePitLaneTitles(DataFolder, Results()->Grid().Titles()); });

    // The show, a replay jump, a new session and a settings change rebuild the rows; the timer keeps
    // them up to date, no dispatcher does.
    report.rebuild = [this] {
        board_.Filling = false;
        // A negative answer means no special colour: Restyle then leaves the program's title
        // colour alone.
        fixedColour_ = board_.ShownFixedColour(-1);
        Results()->View().SetRowHeight(QFontMetrics(Results()->View().font()).height() + 2);
        // The class items come before the rows, since the board can ask for their check states
        // while it builds the rows.
        PrepareMenu();
        BuildRows();
    };
    report.follows = [](RefreshEvent event) { return event == RefreshEvent::Rebuild; };
    report.loadSettings = [this](const IniFile& ini, const QString& section) { LoadOwnSettings(ini, section); };
    report.saveSettings = [this](IniFile& ini, const QString& section) { SaveOwnSettings(ini, section); };
    // The column widths are measured in the grid's font, so a new font needs a new layout before
    // the rows are built.
    report.fontChanged = [this] {
        UpdateTitles();
        BuildRows();
    };
    // The timer runs from the start and need not follow show and hide, because a tick on a window
    // that is not visible returns at once.
    timer_->SetInterval(uint32_t(board_.TimerInterval));
    timer_->SetEnabled(true);
}

// Cuts the routes back into this part: timer, board callbacks, report callbacks, cell styler and
// event filters. The base class owns the grid and is destroyed after this body, so the grid still
// exists when it is detached here.
TfrmPitLaneMonitor::~TfrmPitLaneMonitor()
{
    // The grid's view goes after this part of the window: nothing of it is asked from there on.
    timer_->OnTimer = {};
    timer_->SetEnabled(false);
    board_.rebuildTitles = {};
    board_.rebuildClassItems = {};
    // These callbacks hold this too; called from the base class's destructor they would reach
    // members that are already gone.
    report = {};
    TearDownLiveOrderGrid(this, Results());
}

// --- Menu ----------------------------------------------------------------------------------------------

QAction* TfrmPitLaneMonitor::AddCheck(const QString& name, const QString& caption, const QKeySequence& shortcut,
                                      bool checked, bool handler)
{
    QAction* item = AddItem(name, caption, shortcut, {});
    item->setCheckable(true);
    item->setChecked(checked);
    // Qt switches the check state before it emits triggered, so ToggleItem finds the new state. An
    // item without this handler takes effect when ReadChecks next runs.
    if (handler)
        connect(item, &QAction::triggered, this, [this, item] { ToggleItem(item); });
    return item;
}

void TfrmPitLaneMonitor::AddMenu()
{
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    AddItem(QStringLiteral("mnuUndo"), QStringLiteral("Undo"), ctrl(Qt::Key_Z), [this] { Undo(); });
    // Has no handler, like the sort item below: a change brings no rebuild of its own and waits
    // for the next board step, at the latest the next timer tick while the window is visible.
    AddCheck(kPitLanePause, QStringLiteral("Pause"), QKeySequence(Qt::Key_P), false, false);
    AddCheck(kPitLaneShowDetails, QStringLiteral("Show Details"), QKeySequence(Qt::Key_D), true, true);
    AddCheck(kPitLaneShowDriver, QStringLiteral("Driver Name"), QKeySequence(Qt::Key_N), false, true);
    AddCheck(kPitLaneShadedRows, QStringLiteral("Shaded  Rows"), {}, true, true);
    AddCheck(kPitLaneHideInactive, QStringLiteral("Hide Inactive"), {}, false, true);
    AddCheck(kPitLaneSortByPitIn, QStringLiteral("Sort by Pit In Time"), {}, false, false);
    Popup()->addSeparator()->setObjectName(QStringLiteral("N1"));
    AddCheck(kPitLaneExcludeOtherClasses, QStringLiteral("Exclude Other Classes"), QKeySequence(Qt::Key_X), false,
             true);
    classMenu_ = Popup()->addMenu(QStringLiteral("Classes"));
    classMenu_->menuAction()->setObjectName(QStringLiteral("mnuClasses"));
    classMenu_->menuAction()->setVisible(false);
    // A plain command without a check mark; ToggleItem knows it by its object name and then checks
    // the class items.
    QAction* all = classMenu_->addAction(QStringLiteral("All"));
    all->setObjectName(kPitLaneAllClasses);
    connect(all, &QAction::triggered, this, [this, all] { ToggleItem(all); });
    AddCheck(kPitLaneShowAllCars, QStringLiteral("Show All Cars"), {}, true, true);
    AddCheck(kPitLaneShowLastStop, QStringLiteral("Show Last Stops"), {}, true, true);
    Popup()->addSeparator()->setObjectName(QStringLiteral("N2"));
    AddItem(QStringLiteral("mnuFont"), QStringLiteral("Font"), {}, [this] { SetContentFont(); });
    AddItem(QStringLiteral("mnuTimedRefreshes"), QStringLiteral("Refresh Rate"), {}, [this] { SetRefreshRate(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), ctrl(Qt::Key_S), [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuCopyToClipboard"), QStringLiteral("Copy To Clipboard"), ctrl(Qt::Key_C),
            [this] { CopyToClipboard(); });
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), ctrl(Qt::Key_P), [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), QKeySequence(Qt::Key_F9), [this] { hide(); });
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5),
            [this] { RefreshClick(); });
    // With true the default titles replace those from the file. The refill follows because columns
    // may now carry other titles than the cells were written for.
    AddItem(QStringLiteral("mnuResetColumns"), QStringLiteral("Reset Columns"), {}, [this] {
        UpdateTitles(true);
        FillGrid();
    });
    Popup()->addSeparator()->setObjectName(QStringLiteral("N3"));
    AddItem(QStringLiteral("mnuSetMinimumPitStopTime"), QStringLiteral("Minimum Required Pit Stop Time"), {},
            [this] { SetPitTime(true); });
    QAction* box = AddItem(QStringLiteral("mnuSetPitBoxtoPitOutTime"), QStringLiteral("PitBox to Pit Out Time"), {},
                           [this] { SetPitTime(false); });
    box->setToolTip(QStringLiteral("Launch time"));
    // The class table can change while the menu is closed, so its items are brought up to date at
    // each opening.
    connect(Popup(), &QMenu::aboutToShow, this, [this] { PrepareMenu(); });
}

void TfrmPitLaneMonitor::FinishCreate()
{
    // Set after the settings were read, so a saved unchecked state does not last beyond the start;
    // the layout below already counts with it.
    SetChecked(kPitLaneShowDetails, true);
    UpdateTitles();
}

// Toggling an item changes the action alone. The board learns of it here, so this has to run
// before a board step that depends on an option.
void TfrmPitLaneMonitor::ReadChecks()
{
    PitLaneChecks& c = board_.Checks;
    c.Pause = Checked(kPitLanePause);
    c.ShowAllCars = Checked(kPitLaneShowAllCars);
    c.ExcludeOtherClasses = Checked(kPitLaneExcludeOtherClasses);
    c.ShowLastStops = Checked(kPitLaneShowLastStop);
    c.SortByPitInTime = Checked(kPitLaneSortByPitIn);
    c.HideInactive = Checked(kPitLaneHideInactive);
    // Looks in the menu at the moment of asking, not in a copy. No value means that the menu has
    // no item for the class, which is not the same as an unchecked item.
    c.classItem = [this](const QString& className) -> std::optional<bool> {
        for (QAction* item : classMenu_->actions())
            if (ClassOfItem(item) == className)
                return item->isChecked();
        return std::nullopt;
    };
    board_.Floating = !Docked();
}

// Takes back what a board step may have changed. This runs after every step, the timer's own tick
// included, so the interval is set only when it really differs.
void TfrmPitLaneMonitor::ShowBoardState()
{
    if (!Docked())
        setWindowTitle(board_.Caption);
    if (timer_->Interval() != uint32_t(board_.TimerInterval))
        timer_->SetInterval(uint32_t(board_.TimerInterval));
}

// Read anew for each step, so a pit-stop time changed elsewhere in the program counts from the
// next fill. Without program settings the defaults of PitLaneTimes apply.
PitLaneTimes TfrmPitLaneMonitor::Times() const
{
    PitLaneTimes times;
    if (pit_.Settings) {
        times.MinimumRequiredTime = pit_.Settings->MinimumRequiredPitTime;
        times.PitBoxToPitOutTime = pit_.Settings->PitBoxToPitOutTime;
    }
    return times;
}

void TfrmPitLaneMonitor::Restyle()
{
    // Replaces the whole settings structure, so the fixed title colour and the team cars have to
    // be laid over it afterwards; in the reverse order both would be lost.
    if (pit_.styleSettings)
        paint_.Settings = pit_.styleSettings();
    if (fixedColour_ >= 0)
        paint_.Settings.Title = fixedColour_;
    paint_.ShadedRows = Checked(kPitLaneShadedRows);
    paint_.Times = Times();
    if (pit_.Model) {
        RaceModel* model = pit_.Model;
        paint_.TeamNumber = model->ReferenceCompetitor.Number;
        paint_.TeamClass = model->ReferenceCompetitor.ClassName;
        paint_.Settings.TeamCars = model->TeamCars;
        paint_.classColour = [model](const QString& name) { return ClassColour(*model, name); };
    }
    Results()->Model().Restyle();
}

// --- Refresh -------------------------------------------------------------------------------------------

void TfrmPitLaneMonitor::RunBoard(const std::function<void(RaceModel&, ResultsGrid&, const PitLaneTimes&)>& step)
{
    if (!pit_.Model)
        return;
    // The order matters: the checks go in before the step, and paint_ is renewed before the grid
    // is published, or new cells could appear with the team and colours of the step before.
    // Without a model the grid keeps what it shows.
    ReadChecks();
    step(*pit_.Model, Results()->Grid(), Times());
    Restyle();
    Results()->Model().Publish();
    ShowBoardState();
}

void TfrmPitLaneMonitor::BuildRows()
{
    RunBoard([this](RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times) {
        board_.BuildPitLaneRows(model, grid, times);
    });
}

void TfrmPitLaneMonitor::FillGrid()
{
    RunBoard([this](RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times) {
        board_.FillPitLaneGrid(model, grid, times);
    });
}

void TfrmPitLaneMonitor::TimerTick()
{
    // A hidden window costs nothing.
    if (!isVisible())
        return;
    RunBoard(
        [this](RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times) { board_.Tick(model, grid, times); });
}

void TfrmPitLaneMonitor::RefreshClick()
{
    RunBoard([this](RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times) {
        board_.RefreshClick(model, grid, times);
    });
}

// --- Titles and menus ------------------------------------------------------------------------------------

void TfrmPitLaneMonitor::UpdateTitles(bool reset)
{
    ReportGrid& results = *Results();
    const ResultsGrid& grid = results.Grid();
    QStringList titles = grid.Titles();
    ReadPitLaneTitles(DataFolder, reset, titles, QDate::currentDate());
    PitLaneLayoutFlags flags;
    // A held order changes the layout, so the board's frozen list is asked here and no menu state.
    flags.Frozen = !board_.FrozenOrder.isEmpty();
    flags.ShowDetails = Checked(kPitLaneShowDetails);
    flags.DriverName = Checked(kPitLaneShowDriver);
    flags.MinimumSet = Times().MinimumRequiredTime > 0;
    const QFontMetrics metrics(results.View().font());
    const QList<int> widths =
        LayOutPitLaneTitles(titles, flags, [&](const QString& text) { return metrics.horizontalAdvance(text); });
    if (titles != grid.Titles())
        results.Model().SetTitles(titles);
    // A width below 0 leaves the column as it is and 0 hides it: widths of 40, -1 and 0 set the
    // first column to 40 pixels, keep the second and hide the third. The second bound covers a
    // layout with more widths than the grid has columns.
    for (int c = 0; c < widths.size() && c < grid.ColumnCount(); ++c)
        if (widths[c] >= 0)
            results.Model().SetColumnWidth(c, widths[c]);
    // A title row that cannot be written is kept all the same.
    WritePitLaneTitles(DataFolder, titles);
}

void TfrmPitLaneMonitor::PrepareMenu()
{
    if (!pit_.Model)
        return;
    // The object name picks this window's entries in the class file, and each class item gets
    // ToggleItem as its handler like the other options.
    FillClassItems(classMenu_, classes_, pit_.Model->ClassTable, ClassFilter::FileName(), objectName(),
                   [this](QAction* item) { ToggleItem(item); });
}

void TfrmPitLaneMonitor::ToggleItem(QAction* sender)
{
    if (!pit_.Model || !sender)
        return;
    ReadChecks();
    board_.ItemToggled(*pit_.Model);
    // setChecked does not emit triggered, so this does not call ToggleItem again for each class.
    // The filter keeps a state of its own and is set along with the action; the rows built below
    // then see the classes checked.
    if (sender->objectName() == kPitLaneAllClasses) {
        for (QAction* item : classMenu_->actions())
            if (!ClassOfItem(item).isEmpty()) {
                item->setChecked(true);
                classes_.SetChecked(item->objectName(), true);
            }
    }
    if (!Docked())
        setWindowTitle(board_.Caption);
    UpdateTitles();
    BuildRows();
    FillGrid();
    // Told last, when menu, titles and rows already agree with the new states.
    if (pit_.settingsDialogF9)
        pit_.settingsDialogF9();
}

// --- Gestures --------------------------------------------------------------------------------------------

bool TfrmPitLaneMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Stores the cell of a press, release or double click in ClickedCol and ClickedRow; events it
    // does not recognise go straight to the base class.
    if (!LiveGridMouseCell(Results()->View(), watched, event, ClickedCol, ClickedRow))
        return TLiveWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        HideCarAt(ClickedCol, ClickedRow);
        return true;
    }
    // The tests run from left to right, so the colour dialog inside PickClassColourAt can open
    // only for a released left button and with a model present. A cancelled dialog returns false
    // and spares the restyle.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        pit_.Model &&
        PickClassColourAt(this, *pit_.Model, Results()->Grid(), ClickedCol, ClickedRow, pit_.underInputLock))
        Restyle();
    return TLiveWindow::eventFilter(watched, event);
}

void TfrmPitLaneMonitor::HideCarAt(int column, int row)
{
    // Column 0 and row 0, the title row, are refused. The board is asked by the column's title,
    // not its number, because columns can be moved.
    const ResultsGrid& grid = Results()->Grid();
    if (!pit_.Model || column <= 0 || row <= 0 || column >= grid.ColumnCount())
        return;
    const QString number = board_.CarAt(grid.Title(column), row);
    if (number.isEmpty() || !ConfirmHideCar(kPitLaneTitle, number))
        return;
    board_.HideCar(*pit_.Model, number);
    FillGrid();
}

// --- Commands ----------------------------------------------------------------------------------------------

void TfrmPitLaneMonitor::Undo()
{
    board_.Undo();
}

void TfrmPitLaneMonitor::SetRefreshRate()
{
    const std::optional<int> interval = ParseRunningOrderRefreshRate(
        InputBox(QStringLiteral("Update Interval"), QStringLiteral("Update Interval (ms), 0=event driven"),
                 QString::number(board_.TimerInterval)));
    if (!interval)
        return;
    board_.TimerInterval = *interval;
    ShowBoardState();
}

void TfrmPitLaneMonitor::SetPitTime(bool minimum)
{
    if (!pit_.Settings || !pit_.Model)
        return;
    const int32_t divisor = pit_.Model->CurrentSession.TimeDivisor;
    // A reference to the chosen setting, so the single assignment at the end writes to the right
    // one. A cancelled question or an answer that is no time returns earlier and leaves it
    // untouched.
    int& value = minimum ? pit_.Settings->MinimumRequiredPitTime : pit_.Settings->PitBoxToPitOutTime;
    const QString caption =
        minimum ? QStringLiteral("Minimum REQUIRED Pit Stop Time") : QStringLiteral("Pit Box To Pit Out Time");
    const QString prompt =
        minimum ? QStringLiteral("Enter Minimum Required Pit Stop Time") : QStringLiteral("Pit Box To Pit Out Time");
    const std::optional<QString> answer = InputQuery(caption, prompt, PitLaneTimeText(value, divisor));
    if (!answer)
        return;
    const std::optional<int32_t> units = ParsePitLaneTime(*answer, divisor);
    if (!units) {
        ShowMessageBox(QStringLiteral("\"") + *answer + QStringLiteral("\" is not a time; the ") + caption +
                           QStringLiteral(" stays ") + PitLaneTimeText(value, divisor) + QLatin1Char('.'),
                       MessageIcon::Error);
        return;
    }
    value = *units;
}

// --- Settings ----------------------------------------------------------------------------------------------

void TfrmPitLaneMonitor::LoadOwnSettings(const IniFile& ini, const QString& section)
{
    options_.load(ini, section);
    board_.GapThreshold = options_.GapThreshold;
    // The colour belongs to the model and the pit-box time to the program settings, so loading
    // this window changes them for their other readers too. With no stored pit-box time the
    // program's value stays.
    if (pit_.Model)
        pit_.Model->TrackMap.PassAroundColor = options_.PassAroundColor;
    if (pit_.Settings && options_.PitBoxToPitOutTime)
        pit_.Settings->PitBoxToPitOutTime = *options_.PitBoxToPitOutTime;
}

void TfrmPitLaneMonitor::SaveOwnSettings(IniFile& ini, const QString& section)
{
    // The values in use live in the board, the model and the program settings; without fetching
    // them first, the save would write those of the last load.
    options_.GapThreshold = board_.GapThreshold;
    if (pit_.Model)
        options_.PassAroundColor = pit_.Model->TrackMap.PassAroundColor;
    if (pit_.Settings)
        options_.PitBoxToPitOutTime = pit_.Settings->PitBoxToPitOutTime;
    options_.save(ini, section);
}

// --- Creation --------------------------------------------------------------------------------------------

PitLaneMonitorServices PitLaneMonitorServicesOf(TfrmMain& main, std::shared_ptr<TickClock> clock)
{
    // Becomes null when the main window is destroyed, and each callback then has its own answer:
    // do nothing, return default styles, or make the change without the lock.
    QPointer<TfrmMain> owner(&main);
    PitLaneMonitorServices services;
    services.Model = &main.Model();
    services.Settings = &main.Settings();
    services.Clock = std::move(clock);
    services.LineChartLaps = &TheLineChartModel().Laps();
    services.settingsDialogF9 = [owner] {
        if (owner)
            FillSetupReportPage(*owner, ReportPage::F9);
    };
    services.styleSettings = [owner] {
        return owner ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(),
                                             GridKind::PitLaneMonitor)
                     : GridStyleSettings();
    };
    services.underInputLock = [owner](const std::function<void()>& change) {
        if (!owner) {
            change();
            return;
        }
        // Held for the change alone; the colour dialog has been answered before this is called.
        const std::lock_guard lock(owner->Input().InputLock);
        change();
    };
    return services;
}

TfrmPitLaneMonitor* MakePitLaneMonitor(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent)
{
    auto* window = new TfrmPitLaneMonitor(entry, MainWindowFrameServices(main), PitLaneMonitorServicesOf(main), parent);
    InputLoop& loop = main.Loop();
    // The window is the receiver, so both connections end with it. New classes touch only the
    // menu, while cleared data rebuilds the rows.
    QObject::connect(&loop, &InputLoop::classesChanged, window, [window] { window->PrepareMenu(); });
    QObject::connect(&loop, &InputLoop::dataCleared, window, [window](bool) { window->Rebuild(); });
    return window;
}
