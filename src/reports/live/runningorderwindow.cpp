/*
 * Shows the running-order board in a live window and lets the user steer it from a large popup
 * menu. A crossing, a timer tick, a command or a rebuild passes the check states to the board,
 * lets it fill the grid from the race model, then renews colours, publishes the grid and takes
 * over the board's caption and interval. There are two modes: with an interval of 0 crossings
 * refresh the window, with a positive one the timer does. The feed writes the class table too, so
 * thresholds and class colours are changed under the input lock where one is supplied. The grid
 * helpers for styling, mouse cells and colour picking also serve the pit-lane monitor.
 */
#include "reports/live/runningorderwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/classfilter.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/startupwindows.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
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
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/gridlayout.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

// The menu actions are the only place where the window keeps these options; the names are the keys
// by which Item and Checked find them again.
const QString kRoBlendLine = QStringLiteral("mnuBlendLine");
const QString kRoPause = QStringLiteral("mnuPause");
const QString kRoRestart = QStringLiteral("mnuRestart");
const QString kRoStartGrid = QStringLiteral("mnuStartGrid");
const QString kRoShowDetails = QStringLiteral("mnuShowDetails");
const QString kRoShowSpeed = QStringLiteral("mnuShowSpeed");
const QString kRoGap2Us = QStringLiteral("mnuGap2Us");
const QString kRoShowDriver = QStringLiteral("mnuShowDriver");
const QString kRoShowLastName = QStringLiteral("mnuShowLastName");
const QString kRoHighlightLeadLap = QStringLiteral("mnuHighlightLeadLap");
const QString kRoCautionOnly = QStringLiteral("mnuHighlightLDCautionOnly");
const QString kRoTeamClassOnly = QStringLiteral("mnuHighlightLDTeamClassOnly");
const QString kRoLiveRank = QStringLiteral("mnuLiveRank");
const QString kRoShadedRows = QStringLiteral("mnuShadedRows");
const QString kRoHideInactive = QStringLiteral("mnuHideInactive");
const QString kRoShowLastCarOnLap = QStringLiteral("mnuShowLastCaronLap");
const QString kRoPostPitCar = QStringLiteral("mnuPostPitCar");
const QString kRoHighlightLsp = QStringLiteral("mnuHighlightLSP");
const QString kRoHighlightTeamCars = QStringLiteral("mnuHighlightTeamCars");
const QString kRoExcludeOtherClasses = QStringLiteral("mnuExcludeOtherClasses");
const QString kRoIncludeClassLeaders = QStringLiteral("mnuIncludeClassLeaders");
const QString kRoTeamClassLeaderOnly = QStringLiteral("mnuHighlightTeamClassLeaderOnly");
const QString kRoExcludeEmergencyCars = QStringLiteral("mnuExcludeEmergencyCars");
const QString kRoHighlightGap = QStringLiteral("mnuHighlightGap");
const QString kRoDockToMain = QStringLiteral("mnuDocktoMain");
const QString kRoDockToResults = QStringLiteral("mnuDocktoResults");
const QString kRoAllClasses = QStringLiteral("mnuAllClasses");
const QString kRunningOrderTitle = QStringLiteral("Running Order");

// The items hidden and disabled at creation: their modes run only through the paths that need them.
const char* const kRunningOrderHiddenItems[] = {"mnuFreezeField",   "mnuStartGrid",      "mnuRestart",
                                                "mnuClearFreeze",   "mnuBlendLine",      "mnuSetLeader",
                                                "mnuOpenOnCaution", "mnuAutoFreezeField"};

} // namespace

TfrmRunningOrder::TfrmRunningOrder(const StartupWindowEntry& entry, AnalysisFrameServices services,
                                   RunningOrderWindowServices order, QWidget* parent)
    : TLiveWindow(entry, std::move(services), parent), order_(std::move(order)), timer_(new QTimer(this))
{
    setWindowTitle(kRunningOrderTitle);
    board_.LineChartLaps = order_.LineChartLaps;
    board_.rebuildTitles = [this] { UpdateTitles(); };
    // The board gets the model as an argument and has the window call it back with one here;
    // without a model the request is dropped.
    board_.startGridOrder = [this] {
        if (order_.Model)
            board_.StartGridOrder(*order_.Model);
    };
    board_.restartOrder = [this] {
        if (order_.Model)
            board_.RestartOrder(*order_.Model);
    };
    // Only connected here: ShowBoardState starts the timer once the board's interval is above 0.
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    AddMenu();

    // SaveTitleRow runs whenever a header section has been moved, so a new column order reaches
    // the title file without waiting for the settings to be saved.
    SetUpLiveOrderGrid(
        this, *Results(), [this] { return order_.Model; },
        [this](RaceModel& model, const ResultsGrid& grid, int column, int row) {
            return RunningOrderCellStyle(model, board_, grid, paint_, column, row);
        },
        [this] { SaveTitleRow(); });

    report.rebuild = [this] {
        // As each show: the fixed cells tell a freeze (silver) or a frozen order (yellow, aqua).
        fixedColour_ = board_.ShownFixedColour(-1);
        Results()->View().SetRowHeight(QFontMetrics(Results()->View().font()).height() + 2);
        RefreshRunningOrder();
    };
    // While the timer runs, a model change waits for the next tick; in event-driven mode it
    // refreshes the window at once.
    report.update = [this](const ModelChangeSet&) {
        if (timer_->interval() == 0 || !timer_->isActive())
            RefreshRunningOrder();
    };
    // Crossings are followed only with an interval of 0. The other events are followed in both
    // modes.
    report.follows = [this](RefreshEvent event) {
        return event != RefreshEvent::Crossings || board_.TimerInterval == 0;
    };
    report.loadSettings = [this](const IniFile& ini, const QString& section) { LoadOwnSettings(ini, section); };
    report.saveSettings = [this](IniFile& ini, const QString& section) { SaveOwnSettings(ini, section); };
    // Widths depend on the font, hence the new layout before the refresh.
    report.fontChanged = [this] {
        UpdateTitles();
        RefreshRunningOrder();
    };
}

// timer_ is a child object and is deleted only after this class's own members, so it is stopped
// here before board_ goes.
TfrmRunningOrder::~TfrmRunningOrder()
{
    // The grid's view goes after this part of the window: nothing of it is asked from there on.
    timer_->stop();
    board_.rebuildTitles = {};
    board_.startGridOrder = {};
    board_.restartOrder = {};
    // Drops the callbacks that capture this, so that the base class cannot reach the board or the
    // menu through them while it is being destroyed.
    report = {};
    TearDownLiveOrderGrid(this, Results());
}

// --- Menu ----------------------------------------------------------------------------------------------

QAction* TfrmRunningOrder::AddCheck(const QString& name, const QString& caption, const QKeySequence& shortcut,
                                    bool checked, bool handler, QMenu* menu)
{
    // An item goes either into the given submenu or, through the frame's AddItem, into the popup
    // itself. Both ways end with the same handler and check state.
    QAction* item = nullptr;
    if (menu) {
        item = menu->addAction(caption);
        item->setObjectName(name);
        item->setShortcut(shortcut);
        if (handler)
            connect(item, &QAction::triggered, this, [this, item] { ToggleItem(item); });
    } else {
        item = AddItem(name, caption, shortcut, {});
        if (handler)
            connect(item, &QAction::triggered, this, [this, item] { ToggleItem(item); });
    }
    // setChecked does not emit triggered, so giving an item its first state does not run
    // ToggleItem while the menu is still being built.
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

void TfrmRunningOrder::AddMenu()
{
    const auto alt = [](Qt::Key key) { return QKeySequence(Qt::ALT | key); };
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    // The freeze commands are created like the others, but FinishCreate hides and disables the
    // items listed in kRunningOrderHiddenItems.
    AddItem(QStringLiteral("mnuClearFreeze"), QStringLiteral("Clear Freeze"), alt(Qt::Key_C),
            [this] { ClearFreeze(); });
    AddItem(QStringLiteral("mnuFreezeField"), QStringLiteral("Freeze Field"), alt(Qt::Key_F),
            [this] { FreezeField(); });
    AddItem(QStringLiteral("mnuUndo"), QStringLiteral("Undo"), ctrl(Qt::Key_Z), [this] { Undo(); });
    AddItem(QStringLiteral("mnuSetLeader"), QStringLiteral("Set Leader"), ctrl(Qt::Key_L), [this] { SetLeader(); });
    AddItem(QStringLiteral("mnuGapPrecision"), QStringLiteral("- Gap Precision"), {}, [this] { SetGapPrecision(); });
    QAction* gap = AddItem(kRoHighlightGap, QStringLiteral("Highlight Gap"), {}, [this] { SetHighlightGap(); });
    // The tick shows that a threshold is set, while a click opens the question. The click has
    // toggled the tick by then, so SetHighlightGap sets it again from the thresholds.
    gap->setCheckable(true);
    AddItem(QStringLiteral("mnuPassAroundColor"), QStringLiteral("> Pass Around Color"), {},
            [this] { SetPassAroundColour(); });
    highlightMenu_ = Popup()->addMenu(QStringLiteral("> Highlight "));
    highlightMenu_->menuAction()->setObjectName(QStringLiteral("mnuHighlightLL"));
    // Visible only while Highlight Lead Lap is checked; ToggleItem and LoadOwnSettings keep the
    // two in step.
    highlightMenu_->menuAction()->setVisible(false);
    AddCheck(kRoCautionOnly, QStringLiteral("Caution Only"), {}, true, false, highlightMenu_);
    AddCheck(kRoTeamClassOnly, QStringLiteral("Team Class Only"), {}, false, false, highlightMenu_);
    // Starts empty; PrepareMenu adds one item for each class.
    lspMenu_ = Popup()->addMenu(QStringLiteral("LSP Thresholds"));
    lspMenu_->menuAction()->setObjectName(QStringLiteral("mnuLSPThresholds"));
    AddItem(QStringLiteral("mnuHideColumn"), QStringLiteral("Hide Column"), {}, [this] { HideColumn(); });

    // The check items.
    AddCheck(kRoBlendLine, QStringLiteral("BlendLine"), alt(Qt::Key_B), false);
    // The last argument leaves out the handler: such an item does not refresh the window by
    // itself, and its state is read at the next refresh. Items with the handler act at once
    // through ToggleItem.
    AddCheck(kRoPause, QStringLiteral("Pause"), alt(Qt::Key_P), false, false);
    AddCheck(kRoRestart, QStringLiteral("Restart"), alt(Qt::Key_R), false);
    AddCheck(kRoStartGrid, QStringLiteral("Start Grid"), alt(Qt::Key_S), false);
    AddCheck(kRoShowDetails, QStringLiteral("Show Details"), alt(Qt::Key_D), true);
    AddCheck(kRoShowSpeed, QStringLiteral("- Show Speed"), {}, false, false);
    AddCheck(kRoGap2Us, QStringLiteral("Gap2Us"), alt(Qt::Key_G), false);
    AddCheck(kRoShowDriver, QStringLiteral("Driver Name"), alt(Qt::Key_N), false);
    AddCheck(kRoShowLastName, QStringLiteral("- Last Name Only"), {}, false, false);
    QAction* leadLap = AddCheck(kRoHighlightLeadLap, QStringLiteral("Highlight Lead Lap"), {}, false);
    leadLap->setToolTip(QStringLiteral("Highlight cars on the Lead Lap"));
    AddCheck(QStringLiteral("mnuHighlightPassAround"), QStringLiteral("Highlight Pass Around"), {}, true);
    QAction* lapDown =
        AddCheck(QStringLiteral("mnuLapDownAFTERCaution"), QStringLiteral("Lap Down AFTER Caution"), {}, false);
    lapDown->setEnabled(false);
    QAction* liveRank = AddCheck(kRoLiveRank, QStringLiteral("Live Rank"), alt(Qt::Key_L), true);
    liveRank->setToolTip(QStringLiteral("Rank updated at each timeline"));
    AddCheck(kRoShadedRows, QStringLiteral("Shaded  Rows"), {}, true);
    AddCheck(kRoHideInactive, QStringLiteral("Hide Inactive"), {}, true);
    AddCheck(QStringLiteral("mnuAutoFreezeField"), QStringLiteral("Auto Freeze On FCY"), {}, false, false);
    AddCheck(kRoShowLastCarOnLap, QStringLiteral("Show Last Car on Lap"), {}, false, false);
    AddCheck(kRoPostPitCar, QStringLiteral("Post Pit Car"), {}, false, false);
    AddCheck(kRoHighlightLsp, QStringLiteral("Highlight Laps Since Pit"), {}, false, false);
    AddCheck(kRoHighlightTeamCars, QStringLiteral("Highlight Team Cars"), {}, false, false);
    Popup()->addSeparator()->setObjectName(QStringLiteral("N1"));
    AddCheck(kRoExcludeOtherClasses, QStringLiteral("Exclude Other Classes"), alt(Qt::Key_X), false);
    // Of use only together with Exclude Other Classes, so it stays hidden until that item is
    // checked.
    AddCheck(kRoIncludeClassLeaders, QStringLiteral("Include Class Leaders"), {}, false)->setVisible(false);
    AddCheck(kRoTeamClassLeaderOnly, QStringLiteral("Highlight Team Class Leader Only"), {}, false, false);
    AddCheck(kRoExcludeEmergencyCars, QStringLiteral("Exclude Emergency (E) Cars"), {}, false);
    classMenu_ = Popup()->addMenu(QStringLiteral("Classes"));
    classMenu_->menuAction()->setObjectName(QStringLiteral("mnuClasses"));
    classMenu_->menuAction()->setVisible(false);
    QAction* all = AddCheck(kRoAllClasses, QStringLiteral("All"), {}, false, true, classMenu_);
    // AddCheck makes its items checkable. This one is a command, so that is taken back while the
    // handler stays.
    all->setCheckable(false);
    Popup()->addSeparator()->setObjectName(QStringLiteral("N2"));
    AddItem(QStringLiteral("mnuFont"), QStringLiteral("Font"), {}, [this] { SetGridFont(); });
    AddItem(QStringLiteral("mnuTimedRefreshes"), QStringLiteral("Refresh Rate"), {}, [this] { SetRefreshRate(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), ctrl(Qt::Key_S), [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), ctrl(Qt::Key_P), [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), QKeySequence(Qt::Key_F9), [this] { hide(); });
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5),
            [this] { RefreshClick(); });
    AddItem(QStringLiteral("mnuResetColumns"), QStringLiteral("Reset Columns"), {}, [this] {
        UpdateTitles(true);
        FillGrid();
    });
    AddItem(QStringLiteral("mnuSaveLayout"), QStringLiteral("Save Layout"), {}, [this] {
        FileDialogRequest request;
        request.title = QStringLiteral("Save Layout");
        request.filter = QStringLiteral("Configuration Files|*.ini|All Files|*.*");
        request.defaultSuffix = QStringLiteral("ini");
        request.save = true;
        const QString file = PickFile(request, this);
        // An empty name ends the command before a file is opened.
        if (file.isEmpty())
            return;
        IniFile ini(file);
        SaveGridLayout(&Results()->View(), ini);
        ini.UpdateFile();
    });
    AddItem(QStringLiteral("mnuCopyDatatoClipboard"), QStringLiteral("Copy Data to Clipboard"), ctrl(Qt::Key_C),
            [this] { CopyToClipboard(); });
    for (const QString& name : {kRoDockToMain, kRoDockToResults}) {
        QAction* dock =
            AddCheck(name, name == kRoDockToMain ? QStringLiteral("Dock to Main") : QStringLiteral("Dock to Results"),
                     {}, false, false);
        // Has its own handler because docking changes nothing in the order. Clearing the other
        // item does not emit triggered, so the two do not call each other; going from one to the
        // other while docked moves only the tick.
        connect(dock, &QAction::triggered, this, [this, name](bool checked) {
            // The two exclude each other; either docks the window beside the results.
            if (QAction* other = Item(name == kRoDockToMain ? kRoDockToResults : kRoDockToMain))
                other->setChecked(false);
            if (!checked)
                UnDock();
            else if (!Docked() && order_.dockBesideResults)
                order_.dockBesideResults(this);
        });
    }
    AddCheck(QStringLiteral("mnuOpenOnCaution"), QStringLiteral("Open On Caution"), {}, true, false);
    connect(Popup(), &QMenu::aboutToShow, this, [this] { PrepareMenu(); });
}

bool TfrmRunningOrder::Checked(const QString& name) const
{
    // Item is asked first, then the Highlight submenu, whose items are added to that menu
    // directly. A name found in neither counts as unchecked.
    const QAction* item = Item(name);
    if (!item && highlightMenu_)
        item = highlightMenu_->findChild<QAction*>(name);
    return item && item->isChecked();
}

void TfrmRunningOrder::FinishCreate()
{
    // Comes after the settings, so a saved unchecked state gives way to it before the titles are
    // laid out.
    if (QAction* details = Item(kRoShowDetails))
        details->setChecked(true);
    for (const char* name : kRunningOrderHiddenItems)
        if (QAction* item = Item(QString::fromLatin1(name))) {
            // Hiding takes the item out of the menu, and disabling also silences its shortcut. The
            // check state stays usable: ReadChecks still reads it and ShowChecks still sets it.
            item->setVisible(false);
            item->setEnabled(false);
        }
    board_.HeldLap = -1;
    UpdateTitles();
}

// Gives the board a fresh copy of the options that affect the order and its contents. Options that
// affect only colours are left to Restyle.
void TfrmRunningOrder::ReadChecks()
{
    RunningOrderChecks& c = board_.Checks;
    c.Pause = Checked(kRoPause);
    c.StartGrid = Checked(kRoStartGrid);
    c.Restart = Checked(kRoRestart);
    c.BlendLine = Checked(kRoBlendLine);
    c.HideInactive = Checked(kRoHideInactive);
    c.ExcludeEmergencyCars = Checked(kRoExcludeEmergencyCars);
    c.ExcludeOtherClasses = Checked(kRoExcludeOtherClasses);
    c.IncludeClassLeaders = Checked(kRoIncludeClassLeaders);
    c.ShowLastName = Checked(kRoShowLastName);
    c.ShowSpeed = Checked(kRoShowSpeed);
    c.LiveRank = Checked(kRoLiveRank);
    c.ShowLastCarOnLap = Checked(kRoShowLastCarOnLap);
    c.PostPitCar = Checked(kRoPostPitCar);
    c.Gap2Us = Checked(kRoGap2Us);
    // A class without an item counts as unchecked, which is why RefreshRunningOrder has missing
    // items added first. All is skipped by object name and not by text, so a class that is itself
    // called All is still found.
    c.classChecked = [this](const QString& className) {
        for (QAction* item : classMenu_->actions())
            if (item->objectName() != kRoAllClasses && item->text() == className)
                return item->isChecked();
        return false;
    };
    board_.WindowVisible = isVisible();
    board_.Floating = !Docked();
}

// The way back from board to menu for the three modes that the board may change itself. Without it
// the next ReadChecks would put the old menu states into the board again.
void TfrmRunningOrder::ShowChecks()
{
    const RunningOrderChecks& c = board_.Checks;
    for (const auto& [name, state] :
         {std::pair{kRoStartGrid, c.StartGrid}, std::pair{kRoRestart, c.Restart}, std::pair{kRoBlendLine, c.BlendLine}})
        if (QAction* item = Item(name))
            item->setChecked(state);
}

void TfrmRunningOrder::ShowBoardState()
{
    if (!Docked())
        setWindowTitle(board_.Caption);
    if (board_.TimerInterval > 0) {
        // Starting a running QTimer begins its interval anew. As every refresh ends here, it is
        // started only when it stands still or the interval differs; otherwise frequent refreshes
        // could keep putting off the tick.
        if (timer_->interval() != board_.TimerInterval || !timer_->isActive())
            timer_->start(board_.TimerInterval);
    } else {
        // A QTimer with interval 0 would fire as often as the event loop allows, so event-driven
        // mode stops it. The 0 remains only as the mark that report.update tests.
        timer_->stop();
        timer_->setInterval(0);
    }
}

RunningOrderFillSettings TfrmRunningOrder::FillSettings() const
{
    RunningOrderFillSettings settings = order_.fillSettings ? order_.fillSettings() : RunningOrderFillSettings();
    const QFontMetrics metrics(Results()->View().font());
    // Room for three digits, a point and four digits in the present font plus 5 pixels: with
    // digits 8 pixels wide and a point of 4 this gives 56 + 4 + 5 = 65. It is set here because the
    // service does not know the window's font.
    settings.TeamColumnWidth = metrics.horizontalAdvance(QStringLiteral("000.0000")) + 5;
    return settings;
}

void TfrmRunningOrder::Restyle()
{
    // Overwrites the whole structure, so the title colour of a freeze has to be put in after it.
    if (order_.styleSettings)
        paint_.Settings = order_.styleSettings();
    if (fixedColour_ >= 0)
        paint_.Settings.Title = fixedColour_;
    // The board's own colour goes first if it is not negative, then the program's, and the fixed
    // number only when no service is set.
    paint_.WindowColour = board_.WindowColour >= 0 ? board_.WindowColour
                          : order_.windowColour    ? order_.windowColour()
                                                   : 16777215;
    // These options change only how cells are drawn, so they go into paint_ and not into the
    // board's checks.
    paint_.HighlightTeamCars = Checked(kRoHighlightTeamCars);
    paint_.HighlightLeadLap = Checked(kRoHighlightLeadLap);
    paint_.CautionOnly = Checked(kRoCautionOnly);
    paint_.TeamClassOnly = Checked(kRoTeamClassOnly);
    paint_.ShadedRows = Checked(kRoShadedRows);
    paint_.TeamClassLeaderOnly = Checked(kRoTeamClassLeaderOnly);
    paint_.HighlightLsp = Checked(kRoHighlightLsp);
    if (order_.Model) {
        const TCompetitorInfo& team = order_.Model->ReferenceCompetitor;
        paint_.TeamNumber = team.Number;
        paint_.TeamClass = team.ClassName;
        RaceModel* model = order_.Model;
        paint_.classColour = [model](const QString& name) { return ClassColour(*model, name); };
    }
    Results()->Model().Restyle();
}

// --- Refresh -------------------------------------------------------------------------------------------

bool TfrmRunningOrder::ClassItemsMissing() const
{
    // The caller has already tested the model; this method relies on it.
    const ArrayOfLeaders& table = order_.Model->ClassTable;
    // PrepareMenu adds no items for fewer than two classes, so calling them missing would run it
    // in vain at every refresh.
    if (table.size() < 2)
        return false;
    const QList<ClassFilterItem>& items = classes_.Items();
    // One named class without an item is enough: with GT3 and GT4 in the table and an item for GT3
    // only, the answer is true. Entries with an empty name do not count.
    return std::any_of(table.cbegin(), table.cend(), [&items](const TClassLeader& entry) {
        return !entry.ClassName.isEmpty() &&
               std::none_of(items.cbegin(), items.cend(),
                            [&entry](const ClassFilterItem& item) { return item.ClassName == entry.ClassName; });
    });
}

void TfrmRunningOrder::RefreshRunningOrder()
{
    if (!order_.Model)
        return;
    // The class filter keeps the cars of checked class items only: classes the window has no item
    // for yet (a window made during a session, a restored session) get theirs first, as the menu
    // would give them, so that their cars are not left out until the menu is first opened.
    if (ClassItemsMissing())
        PrepareMenu();
    // Follows PrepareMenu, so that the states of items just added are already there when the board
    // asks for a class.
    ReadChecks();
    board_.DropVanishedHeldOrder();
    board_.Filling = false;
    ResultsGrid& grid = Results()->Grid();
    board_.Refresh(*order_.Model, grid, FillSettings());
    // Renews paint_ before Publish shows the cells; the other way round, new rows could be drawn
    // with the team and colours of the last refresh.
    Restyle();
    Results()->Model().Publish();
    ShowBoardState();
}

// The shorter path for commands that have already changed the board: it adds no class items and
// leaves the held order and the Filling mark alone, which RefreshRunningOrder deals with.
void TfrmRunningOrder::FillGrid()
{
    if (!order_.Model)
        return;
    ReadChecks();
    board_.Fill(*order_.Model, Results()->Grid(), FillSettings());
    Restyle();
    Results()->Model().Publish();
    ShowBoardState();
}

void TfrmRunningOrder::Refresh(RefreshEvent event)
{
    // In event-driven mode a crossing refreshes the window directly, provided it can be seen.
    // Crossings in timer mode or for an unseen window go to the base class with the other events.
    if (event == RefreshEvent::Crossings && board_.TimerInterval == 0 && CanBeSeen())
        RefreshRunningOrder();
    else
        TLiveWindow::Refresh(event);
}

void TfrmRunningOrder::BlendLineCrossing(const TCompetitorInfo& car)
{
    if (!order_.Model)
        return;
    // This runs for a hidden window as well; ReadChecks tells the board through WindowVisible
    // whether it is one.
    ReadChecks();
    board_.BlendLineCrossing(*order_.Model, car, Results()->Grid(), FillSettings());
    Results()->Model().Publish();
    ShowBoardState();
}

void TfrmRunningOrder::TimerTick()
{
    if (!order_.Model)
        return;
    ReadChecks();
    // Comes before the refresh, so that an order frozen anew here is shown by this tick and not by
    // the next. ReadChecks has to precede it, as the refresh reads the checks only later.
    board_.Refreeze(*order_.Model);
    RefreshRunningOrder();
}

// --- Titles ----------------------------------------------------------------------------------------------

void TfrmRunningOrder::UpdateTitles(bool reset)
{
    ReportGrid& results = *Results();
    ResultsGrid& grid = results.Grid();
    QStringList titles = grid.Titles();
    ReadRunningOrderTitles(DataFolder, reset, titles, QDate::currentDate());
    RunningOrderLayoutFlags flags;
    flags.Frozen = !board_.FrozenOrder.isEmpty();
    flags.ShowDetails = Checked(kRoShowDetails);
    flags.DriverName = Checked(kRoShowDriver);
    // The item alone is not enough: without a reference car's number the team columns stay out
    // even when Gap2Us is checked.
    flags.TeamColumns = Checked(kRoGap2Us) && order_.Model && !order_.Model->ReferenceCompetitor.Number.isEmpty();
    const QFontMetrics metrics(results.View().font());
    const QList<int> widths =
        LayOutRunningOrderTitles(titles, flags, [&](const QString& text) { return metrics.horizontalAdvance(text); });
    if (titles != grid.Titles())
        results.Model().SetTitles(titles);
    // Adds up the widths in force, including those of columns that the layout left alone, with 1
    // pixel more for each shown column: 60, hidden and 80 make 61 + 81 = 142.
    int total = 0;
    for (int c = 0; c < widths.size() && c < grid.ColumnCount(); ++c) {
        if (widths[c] >= 0)
            results.Model().SetColumnWidth(c, widths[c]);
        if (grid.ColumnWidth(c) > 0)
            total += grid.ColumnWidth(c) + 1;
    }
    // A title row that cannot be written is kept all the same.
    WriteRunningOrderTitles(DataFolder, titles);
    // A docked window is left at its size. A floating one is fitted to its columns, unless all of
    // them are hidden and the sum is 0.
    if (!Docked() && total > 0) {
        // The grid is the window's content: the columns, its frame, its row titles and a scroll bar.
        LiveSectionsView& view = results.View();
        const int rowTitles = view.verticalHeader()->isVisible() ? view.verticalHeader()->width() : 0;
        // Only the width changes. A sum of 142, a frame of 1 pixel on each side, row titles of 20
        // and a scroll bar of 16 make 142 + 2 + 20 + 16 = 180.
        resize(total + 2 * view.frameWidth() + rowTitles + style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
    }
}

void TfrmRunningOrder::SaveTitleRow()
{
    WriteRunningOrderTitles(DataFolder, Results()->Grid().Titles());
}

// --- Class and LSP items ------------------------------------------------------------------------------

void TfrmRunningOrder::PrepareMenu()
{
    if (!order_.Model)
        return;
    RaceModel& model = *order_.Model;
    const ArrayOfLeaders& table = model.ClassTable;
    // With one class or none there is nothing to choose; the menu is hidden and its items are left
    // as they are.
    classMenu_->menuAction()->setVisible(table.size() >= 2);
    if (table.size() < 2)
        return;
    // The items of vanished classes are hidden, never removed.
    for (QMenu* menu : {classMenu_, lspMenu_})
        for (QAction* item : menu->actions())
            if (item->objectName() != kRoAllClasses)
                item->setVisible(FindClassIn(table, item->text()) >= 0);
    // New classes get their items, checked as "ClassMenus.ini" says for this window.
    classes_.Fill(table, ClassFilter::FileName(), objectName());
    const IniFile ini(ClassFilter::FileName());
    for (const ClassFilterItem& entry : classes_.Items()) {
        // Looked up in their own menus: a class item may share its name with a window item.
        if (!classMenu_->findChild<QAction*>(entry.ItemName))
            AddCheck(entry.ItemName, entry.ClassName, {}, entry.Checked, true, classMenu_);
        const QString lspName = RunningOrderLspItemName(entry.ClassName);
        // An existing item also marks the class as set up. The threshold is read from the file
        // only together with a new item, so later calls do not overwrite one changed during the
        // session.
        if (lspMenu_->findChild<QAction*>(lspName))
            continue;
        QAction* item = lspMenu_->addAction(entry.ClassName);
        item->setObjectName(lspName);
        // A copy for the handler, which outlives this loop and the list entry.
        const QString name = entry.ClassName;
        connect(item, &QAction::triggered, this, [this, name] { SetLspThreshold(name); });
        // The class is looked up inside the lock, so the index cannot go stale before it is used.
        // The present threshold serves as the default when the file has none.
        UnderInputLock([&] {
            if (const int index = FindClass(model, name, false); index >= 0)
                model.ClassTable[index].LSPThreshold =
                    ini.ReadInteger(QStringLiteral("LSP Threshold"), name, model.ClassTable[index].LSPThreshold);
        });
    }
}

// Callers need not test for the service: without one the change runs directly. The change should
// be short and open no dialog, because the feed's input is held while it runs.
void TfrmRunningOrder::UnderInputLock(const std::function<void()>& change)
{
    if (order_.underInputLock)
        order_.underInputLock(change);
    else
        change();
}

// Works in three steps: read the threshold under the lock, ask the user without it, then store the
// answer under it again. Holding the lock during the question would stall the feed until the user
// answers.
void TfrmRunningOrder::SetLspThreshold(const QString& className)
{
    if (!order_.Model || order_.Model->ClassTable.size() < 2)
        return;
    RaceModel& model = *order_.Model;
    // The class table is read and changed under the input lock: the decoder writes it (a class may
    // also be added here).
    int current = 0;
    // Tells a class that was not found from one whose threshold is 0.
    bool found = false;
    UnderInputLock([&] {
        if (const int index = FindClass(model, className, true); index >= 0) {
            current = model.ClassTable[index].LSPThreshold;
            found = true;
        }
    });
    if (!found)
        return;
    const std::optional<int> answer = ParseRunningOrderLspThreshold(
        InputBox(QStringLiteral("LSP Threshold for ") + className,
                 QStringLiteral("Enter LSP Threshold. Values less than threshold will be highlighted in red as likely "
                                "to pit."),
                 QString::number(current)));
    std::optional<int> stored;
    UnderInputLock([&] {
        // Found again: the feed may have changed the table while the question was open.
        if (const int index = FindClass(model, className, false); index >= 0) {
            if (answer)
                model.ClassTable[index].LSPThreshold = *answer;
            // Taken from the table whether or not the answer could be used, so the file gets the
            // value in force: with 5 in the table and an unusable answer, 5 is written. If the
            // class has vanished there is no value, and the file stays as it is.
            stored = model.ClassTable[index].LSPThreshold;
        }
    });
    // The file is written after the lock has been released, so the feed does not wait for the
    // disk.
    if (stored)
        WriteRunningOrderLspThreshold(ClassFilter::FileName(), className, *stored);
    Restyle();
}

void TfrmRunningOrder::ToggleItem(QAction* sender)
{
    if (!order_.Model || !sender)
        return;
    ReadChecks();
    using Toggled = RunningOrderBoard::ToggledItem;
    const QString name = sender->objectName();
    // Only the three modes are told apart for the board; all other items, the classes included,
    // arrive as Other.
    const Toggled changed = name == kRoStartGrid   ? Toggled::StartGrid
                            : name == kRoRestart   ? Toggled::Restart
                            : name == kRoBlendLine ? Toggled::BlendLine
                                                   : Toggled::Other;
    board_.ItemToggled(*order_.Model, changed);
    ShowChecks();
    if (name == kRoAllClasses) {
        // Covers the hidden items of vanished classes too, so such a class is checked should it
        // come back.
        for (QAction* item : classMenu_->actions())
            if (item->objectName() != kRoAllClasses)
                item->setChecked(true);
    }
    if (highlightMenu_)
        highlightMenu_->menuAction()->setVisible(Checked(kRoHighlightLeadLap));
    if (QAction* leaders = Item(kRoIncludeClassLeaders))
        leaders->setVisible(Checked(kRoExcludeOtherClasses));
    if (!Docked())
        setWindowTitle(board_.Caption);
    // The new state can add or remove columns, so the titles are laid out before the board fills
    // them.
    UpdateTitles();
    RefreshRunningOrder();
    if (order_.settingsDialogF9)
        order_.settingsDialogF9();
}

// --- Gestures --------------------------------------------------------------------------------------------

void SetUpLiveOrderGrid(
    QWidget* window, ReportGrid& results, std::function<RaceModel*()> model,
    std::function<GridCellStyle(RaceModel& model, const ResultsGrid& grid, int column, int row)> style,
    std::function<void()> columnMoved)
{
    results.Model().SetCellStyler(
        [model = std::move(model), style = std::move(style)](const ResultsGrid& grid, int column, int row) {
            // Asked for each cell, so the styler follows whatever model the window has at that
            // moment; without one the cell gets the default style.
            RaceModel* race = model();
            if (!race)
                return GridCellStyle{};
            // Styling runs while Qt paints, and Qt does not support exceptions passing through its
            // event handling, so they have to end here.
            try {
                return style(*race, grid, column, row);
            } catch (...) {
                // A cell that cannot be styled keeps its text.
                GridCellStyle plain;
                plain.Text = grid.Cell(column, row);
                return plain;
            }
        });
    LiveSectionsView& view = results.View();
    // Mouse events on the cells go to the viewport, a child of the view, so a filter on the view
    // itself would not see them.
    view.viewport()->installEventFilter(window);
    view.horizontalHeader()->installEventFilter(window);
    QObject::connect(view.horizontalHeader(), &QHeaderView::sectionMoved, window,
                     [columnMoved = std::move(columnMoved)] { columnMoved(); });
}

// Takes back the styler and the event filters of SetUpLiveOrderGrid. It has to run while the grid
// still exists, that is, in the body of the window's own destructor; a null grid is accepted.
void TearDownLiveOrderGrid(QWidget* window, ReportGrid* results)
{
    if (!results)
        return;
    // The empty styler also releases the old one, whose callbacks point into the window being
    // destroyed.
    results->Model().SetCellStyler({});
    results->View().viewport()->removeEventFilter(window);
    results->View().horizontalHeader()->removeEventFilter(window);
}

// True means that the event is a mouse button event on the grid and that column and row were
// written, as -1 where the pointer met no cell. With false both keep their former values, so the
// last click remains known to the menu commands.
bool LiveGridMouseCell(LiveSectionsView& view, QObject* watched, QEvent* event, int& column, int& row)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    // The cast is valid because only the three mouse button types get past the test above.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == view.horizontalHeader()) {
        // The logical index is the column's number in the model, which can differ from its place
        // on screen once sections have been moved. Row 0 stands for the titles.
        column = view.horizontalHeader()->logicalIndexAt(at);
        row = column >= 0 ? 0 : -1;
        return true;
    }
    if (watched == view.viewport()) {
        const QModelIndex index = view.indexAt(at);
        column = index.isValid() ? index.column() : -1;
        // The view counts its rows from 0, the grid from 1 because its row 0 holds the titles: a
        // click on the first row below the header gives 0 + 1 = 1.
        row = index.isValid() ? index.row() + 1 : -1;
        return true;
    }
    return false;
}

bool ConfirmHideCar(const QString& caption, const QString& number)
{
    // Only Yes counts as consent; any other result leaves the car shown.
    return AskChoice(caption, QStringLiteral("Hide Car ") + number + QLatin1Char('?'),
                     {DialogButton::Yes, DialogButton::Abort}, DialogButton::Yes) == DialogButton::Yes;
}

bool PickClassColourAt(QWidget* parent, RaceModel& model, const ResultsGrid& grid, int column, int row,
                       const std::function<void(const std::function<void()>& change)>& underInputLock)
{
    // The class column is recognised by its title, since its number changes when columns are
    // moved. Row 0 is refused, so a click on the title itself opens no dialog.
    if (column < 0 || row <= 0 || column >= grid.ColumnCount() || grid.Title(column) != QLatin1String("CLS"))
        return false;
    const QString name = grid.Cell(column, row).trimmed();
    if (name.isEmpty())
        return false;
    const std::optional<QColor> colour = PickColour(ColourToQColor(uint32_t(ClassColour(model, name))), parent);
    if (!colour)
        return false;
    // Built after the dialog has closed, so the input lock covers the change alone and not the
    // time the user takes to choose.
    const auto change = [&] { SetClassColour(model, name, int32_t(QColorToColour(*colour))); };
    if (underInputLock)
        underInputLock(change);
    else
        change();
    // Reached only when a colour was chosen, which tells the caller to restyle.
    return true;
}

bool TfrmRunningOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (!LiveGridMouseCell(Results()->View(), watched, event, ClickedCol, ClickedRow))
        return TLiveWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        HideCarAt(ClickedCol, ClickedRow);
        // The double click ends here and does not reach the view as well.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ClassColourAt(ClickedCol, ClickedRow);
    // Presses and releases are passed on, so selecting cells keeps working.
    return TLiveWindow::eventFilter(watched, event);
}

void TfrmRunningOrder::HideCarAt(int column, int row)
{
    const ResultsGrid& grid = Results()->Grid();
    if (!order_.Model || column <= 0 || row <= 0 || column >= grid.ColumnCount())
        return;
    // The column's title goes to the board along with the row, so the lookup does not depend on
    // where the user has put the column.
    const QString number = board_.CarAt(grid.Title(column), row);
    if (number.isEmpty() || !ConfirmHideCar(kRunningOrderTitle, number))
        return;
    board_.HideCar(*order_.Model, number);
    FillGrid();
}

void TfrmRunningOrder::ClassColourAt(int column, int row)
{
    if (order_.Model && PickClassColourAt(this, *order_.Model, Results()->Grid(), column, row, order_.underInputLock))
        Restyle();
}

// --- Commands ----------------------------------------------------------------------------------------------

void TfrmRunningOrder::ClearFreeze()
{
    board_.ClearFreeze();
    // Has to be reset before FillGrid: its Restyle would otherwise lay the freeze colour over the
    // program's title colour once more.
    fixedColour_ = -1;
    FillGrid();
}

void TfrmRunningOrder::FreezeField()
{
    if (!order_.Model)
        return;
    board_.ResetFreeze(*order_.Model);
    FillGrid();
}

void TfrmRunningOrder::Undo()
{
    board_.Undo();
}

void TfrmRunningOrder::SetLeader()
{
    const ResultsGrid& grid = Results()->Grid();
    ReadChecks();
    // Proposes a car from the cell last clicked. Before any click, or after one on column 0, the
    // title row or empty space, the question opens with an empty field.
    const QString proposal = ClickedCol > 0 && ClickedRow > 0 && ClickedCol < grid.ColumnCount()
                                 ? board_.LeaderProposal(grid.Title(ClickedCol), ClickedRow)
                                 : QString();
    board_.SetLeader(InputBox(QStringLiteral("Select Leader"), QStringLiteral("Enter Car Number of Leader"), proposal));
    FillGrid();
}

void TfrmRunningOrder::RefreshClick()
{
    if (!order_.Model)
        return;
    ReadChecks();
    board_.RefreshClick(*order_.Model);
    FillGrid();
}

void TfrmRunningOrder::SetHighlightGap()
{
    if (!order_.Model)
        return;
    const TSessionInfo& session = order_.Model->ViewSession;
    QAction* item = Item(kRoHighlightGap);
    // Turns the stored threshold into seconds: 1500000 with a divisor of 1000 is 1500000 / 1000 /
    // 1000 = 1.5, shown as 1.500 with three digits. The lower limit of 1 prevents a division by 0,
    // and the digits are kept between 0 and 6.
    const QString current = QString::number(double(board_.GapThreshold) / 1000.0 / std::max(session.TimeDivisor, 1),
                                            'f', std::clamp(int(session.TimeDigits), 0, 6));
    const bool number = board_.SetHighlightGap(
        InputBox(QStringLiteral("Gap Threshold"), QStringLiteral("Gap to highlight, 0 to disable."), current),
        session.TimeDivisor);
    // Brought up to date even when the answer was no number, because the click has already toggled
    // the tick. Either of the two thresholds is enough to set it.
    if (item) {
        item->setText(board_.HighlightGapCaption(session.TimeDivisor, session.TimeDigits));
        item->setChecked(board_.GapThreshold > 0 || board_.CautionGapThreshold > 0);
    }
    if (!number) {
        ShowMessageBox(QStringLiteral("The gap threshold must be a number of seconds."), MessageIcon::Error);
        return;
    }
    options_.GapThreshold = board_.GapThreshold;
    if (order_.settingsDialogF9)
        order_.settingsDialogF9();
}

void TfrmRunningOrder::SetRefreshRate()
{
    const std::optional<int> interval = ParseRunningOrderRefreshRate(
        InputBox(QStringLiteral("Update Interval"), QStringLiteral("Update Interval (ms), 0=event driven"),
                 QString::number(board_.TimerInterval)));
    if (!interval)
        return;
    // Also switches the mode: going from 0 to 500 makes ShowBoardState start the timer and
    // report.follows turn down crossings, and going back to 0 reverses both.
    board_.TimerInterval = *interval;
    ShowBoardState();
}

void TfrmRunningOrder::SetGapPrecision()
{
    const std::optional<int> digits = ParseRunningOrderGapPrecision(
        InputBox(QStringLiteral("Gap Precision"), QStringLiteral("Enter number of digits to display"),
                 QString::number(board_.DisplayPrecision)));
    if (!digits)
        return;
    board_.DisplayPrecision = *digits;
    options_.DisplayPrecision = *digits;
    FillGrid();
}

void TfrmRunningOrder::SetPassAroundColour()
{
    if (!order_.Model)
        return;
    // A reference into the model, so the new colour counts for every reader of the track map.
    // After a cancelled dialog the old colour is simply stored in options_ again.
    int32_t& colour = order_.Model->TrackMap.PassAroundColor;
    if (const std::optional<QColor> chosen = PickColour(ColourToQColor(uint32_t(colour)), this))
        colour = int32_t(QColorToColour(*chosen));
    options_.PassAroundColor = colour;
}

void TfrmRunningOrder::HideColumn()
{
    // A width of 0 hides the column until a layout gives it a width again. The range test also
    // covers -1, the value before any click.
    if (ClickedCol >= 0 && ClickedCol < Results()->Grid().ColumnCount())
        Results()->Model().SetColumnWidth(ClickedCol, 0);
}

void TfrmRunningOrder::SetGridFont()
{
    SetContentFont();
}

// --- Settings ----------------------------------------------------------------------------------------------

void TfrmRunningOrder::LoadOwnSettings(const IniFile& ini, const QString& section)
{
    // Gives load the board's present precision to start from, in place of whatever options_ held
    // before.
    options_.DisplayPrecision = board_.DisplayPrecision;
    options_.load(ini, section);
    board_.GapThreshold = options_.GapThreshold;
    board_.CautionGapThreshold = options_.CautionGapThreshold;
    board_.DisplayPrecision = options_.DisplayPrecision;
    if (QAction* gap = Item(kRoHighlightGap))
        gap->setChecked(options_.HighlightGap());
    if (order_.Model)
        order_.Model->TrackMap.PassAroundColor = options_.PassAroundColor;
    if (highlightMenu_)
        highlightMenu_->menuAction()->setVisible(Checked(kRoHighlightLeadLap));
    if (QAction* leaders = Item(kRoIncludeClassLeaders))
        leaders->setVisible(Checked(kRoExcludeOtherClasses));
    // The grid's titles and widths as saved, then the title row file and the catalogue's widths
    // over them: a saved width stays for a column whose title the catalogue does not size.
    LoadGridLayout(&Results()->View(), ini);
    UpdateTitles();
}

void TfrmRunningOrder::SaveOwnSettings(IniFile& ini, const QString& section)
{
    // Commands change these values in the board, and the colour in the model, so they are fetched
    // back before options_ is written.
    options_.GapThreshold = board_.GapThreshold;
    options_.CautionGapThreshold = board_.CautionGapThreshold;
    options_.DisplayPrecision = board_.DisplayPrecision;
    if (order_.Model)
        options_.PassAroundColor = order_.Model->TrackMap.PassAroundColor;
    options_.save(ini, section);
    SaveGridLayout(&Results()->View(), ini);
}

// --- Creation --------------------------------------------------------------------------------------------

TfrmRunningOrder* MakeRunningOrderWindow(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent)
{
    // The callbacks may outlive the main window. The pointer is then null, and they fall back to
    // defaults or do nothing instead of reaching a destroyed object.
    QPointer<TfrmMain> owner(&main);
    AnalysisFrameServices frame = MainWindowFrameServices(main);
    RunningOrderWindowServices services;
    services.Model = &main.Model();
    services.settingsDialogF9 = [owner] {
        if (owner)
            FillSetupReportPage(*owner, ReportPage::F9);
    };
    services.LineChartLaps = &TheLineChartModel().Laps();
    services.styleSettings = [owner] {
        return owner
                   ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(), GridKind::RunningOrder)
                   : GridStyleSettings();
    };
    // Called again for each fill, so a changed program setting shows at the next one without
    // rebuilding the window.
    services.fillSettings = [owner] {
        RunningOrderFillSettings settings;
        if (!owner)
            return settings;
        settings.ShowMinutes = owner->Model().ShowMinutes;
        settings.ResultsDigits = owner->Model().ResultsDigits;
        // Dividing by 1000.0 and not by 1000 keeps the fraction: 45500 becomes 45.5 and not 45.
        settings.PitStopTime = owner->Settings().PitStopTime / 1000.0;
        settings.FuelFlowRate = owner->Settings().FuelFlowRate;
        return settings;
    };
    services.windowColour = [owner] { return owner ? owner->Settings().Colours.Application : 16777215; };
    services.underInputLock = [owner](const std::function<void()>& change) {
        if (!owner) {
            change();
            return;
        }
        const std::lock_guard lock(owner->Input().InputLock);
        change();
    };
    // Taken out of frame here, because frame is moved into the window further down.
    QPointer<DockManager> docks(frame.Docks);
    services.dockBesideResults = [docks](QWidget* window) {
        if (docks)
            docks->Dock(window, DockSiteName::RunningOrder);
    };
    auto* window = new TfrmRunningOrder(entry, std::move(frame), std::move(services), parent);
    InputLoop& loop = main.Loop();
    // The pit-lane hooks take a copy of the live record, visible or not.
    QObject::connect(&loop, &InputLoop::pitInCrossing, window, [window, owner](int competitor) {
        // The signal carries only an index, so it is tested against the list as it is now before
        // it is used.
        if (!owner || competitor < 0 || competitor >= owner->Model().CompetitorList.size())
            return;
        const TCompetitorInfo car = owner->Model().CompetitorList[competitor];
        window->Board().PitInCrossing(owner->Model(), car);
    });
    // Goes through the window, which publishes the grid and shows the board's state. The pit-in
    // hook above calls the board alone and leaves the display to a later refresh.
    QObject::connect(&loop, &InputLoop::blendLineCrossing, window, [window, owner](int competitor) {
        if (!owner || competitor < 0 || competitor >= owner->Model().CompetitorList.size())
            return;
        const TCompetitorInfo car = owner->Model().CompetitorList[competitor];
        window->BlendLineCrossing(car);
    });
    QObject::connect(&loop, &InputLoop::classesChanged, window, [window] { window->PrepareMenu(); });
    // The signal's argument plays no part: the window is rebuilt whichever value it has.
    QObject::connect(&loop, &InputLoop::dataCleared, window, [window](bool) { window->Rebuild(); });
    return window;
}
