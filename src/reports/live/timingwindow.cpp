/*
 * Shows a live scoreboard: a session panel beside one or two grids of cars that share their
 * titles. TickChanges gathers model changes in pending_ until RefreshShown can take them;
 * RefreshShown brings the ScoreboardTable up to date, and FillGrids then writes its rows into the
 * grids. LoadColumns chooses the titles and the one- or two-grid layout from the session and the
 * menu checks, so it has to run before a fill that depends on either. Settings go through the
 * frame's hooks into a section of the window's own. InstallTimingWindows registers the factory
 * that makes these windows and supplies the services through which they reach the main window.
 */
#include "reports/live/timingwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/settingskeys.h"
#include "app/core/timecarddispatch.h"
#include "app/core/windowrules.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/fieldfile.h"
#include "reports/live/core/scoreboardtable.h"
#include "reports/live/core/timingwindowrules.h"
#include "reports/timecards/timecards.h"
#include "reports/timecards/timecardwindow.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/gridautosize.h"
#include "ui/headerfieldeditor.h"
#include "ui/menuchecks.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The window number of a name "F7_" + n.
int TimingWindowNumber(const QString& name)
{
    // The last underscore counts: "F7_12" gives 12. A name without an underscore gives 0, and so
    // does one whose tail is not a number.
    const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
    return at < 0 ? 0 : name.mid(at + 1).toInt();
}

// AddMenu makes the items under these names, and Checked and Item look them up again. Checked
// answers false for a name that has no item, so both sides have to use the same constant.
const QString kAutoDisplayMode = QStringLiteral("mnuAutoDisplayMode");
const QString kAutosize = QStringLiteral("mnuAutosize");
const QString kShowAll = QStringLiteral("mnuShowAll");
const QString kGridBorders = QStringLiteral("mnuGridBorders");
const QString kHideBorders = QStringLiteral("mnuHideBorders");
const QString kShowSpeed = QStringLiteral("mnuShowSpeed");
const QString kExcludeOtherClasses = QStringLiteral("mnuExcludeOtherClasses");
// The width of the window's border inside its frame.
constexpr int kClientBorder = 10;

} // namespace

// The base class has already put the first grid in as the central widget. The constructor takes
// that widget out and lays it in a new container with the session panel and the second grid. The
// window number comes from the entry's object name and later selects the settings section and the
// table's tag.
TTimingWindow::TTimingWindow(const StartupWindowEntry& entry, AnalysisFrameServices services,
                             TimingWindowServices timing, QWidget* parent)
    : TLiveWindow(entry, std::move(services), parent), timing_(std::move(timing)),
      tag_(TimingWindowNumber(entry.ObjectName)), second_(std::make_unique<ReportGrid>(5, 0, GridKind::TimingWindow))
{
    setWindowTitle(QStringLiteral("F7 - Scoreboard"));
    // This is only the starting value: LoadOwnSettings uses it as the default when the window's
    // section has no "RowSpace".
    if (timing_.rowSpace)
        rowSpace_ = timing_.rowSpace();
    second_->FollowGridLayout();
    second_->View().setObjectName(QStringLiteral("sgdResults2"));
    // The session panel at the left (or across the top), the grids beside it.
    QWidget* first = takeCentralWidget();
    auto* content = new QWidget(this);
    client_ = content;
    // The window's own colour shows in the border.
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    // The border around the panel and the grids takes the window's own double-click.
    content_->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, kClientBorder);
    content_->setSpacing(0);
    BuildSessionPanel();
    content_->addWidget(panel_);
    auto* grids = new QWidget(content);
    auto* row = new QHBoxLayout(grids);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(first, 1);
    row->addWidget(second_->Widget(), 1);
    // The second grid stays out of sight until LoadColumns finds a session that is laid out in two
    // grids.
    second_->Widget()->hide();
    content_->addWidget(grids, 1);
    // QMainWindow deletes a central widget that it replaces, which is why the first grid's widget
    // was taken out before it was laid into the new container.
    setCentralWidget(content);
    content->installEventFilter(this);
    BuildColumnEditor();
    AddMenu();
    InstallCellStyles();

    // The frame reaches this class through these hooks. They capture the window itself, so the
    // destructor clears them before the parts they use go away.
    report.rebuild = [this] {
        RebuildPending = true;
        RefreshShown();
    };
    report.loadSettings = [this](const IniFile& ini, const QString& section) { LoadOwnSettings(ini, section); };
    report.saveSettings = [this](IniFile& ini, const QString& section) { SaveOwnSettings(ini, section); };
    report.fontChanged = [this] { AutoSizeColumns(); };
}

TTimingWindow::~TTimingWindow()
{
    // Saved here while the window's own parts exist; the frame's save then finds nothing to do.
    if (Design().SaveWhenDestroyed && SaveOnDestroy && !SettingsPath.isEmpty())
        SaveToProgramSettings();
    SaveOnDestroy = false;
    // The hooks would otherwise still point at a window that is half destroyed while the base
    // class winds down.
    report = {};
    // Left to the base class, the child widgets would be destroyed only after this class's
    // members, and could then call back into members that no longer exist.
    delete takeCentralWidget();
}

QString TTimingWindow::OwnSection() const
{
    return TimingWindowSection(tag_);
}

namespace {

// An empty section, the window's object name and plain "F7" all mean the window's own section, so
// that loading and saving meet in the same place. For a window named "F7_2", a request for "F7_2"
// goes to OwnSection(), while a request for some other section name is used as given.
QString SectionOf(const TTimingWindow& window, const QString& section)
{
    return section.isEmpty() || section == window.objectName() || section == QLatin1String("F7") ? window.OwnSection()
                                                                                                 : section;
}

} // namespace

// The base writes first and the key is deleted afterwards, because a deletion before the base's
// save would be undone by it. The result reported is that of the base's save.
bool TTimingWindow::SaveSettings(IniFile& ini, const QString& section, QString* error)
{
    const QString own = SectionOf(*this, section);
    const bool saved = TLiveWindow::SaveSettings(ini, own, error);
    // The font's name is kept under "FontName" alone (SaveOwnSettings): the frame's spelling goes.
    ini.DeleteKey(own, QStringLiteral("Font"));
    return saved;
}

void TTimingWindow::LoadSettings(const IniFile& ini, const QString& section)
{
    const QString own = SectionOf(*this, section);
    TLiveWindow::LoadSettings(ini, own);
    // The frame read the font's name under "Font", the spelling of older files; the name the
    // window writes, "FontName", prevails.
    if (!ini.ValueExists(own, QStringLiteral("FontName")))
        return;
    // Starting from the current font keeps the size and style already loaded; only the family is
    // replaced. The content carries a font of its own, so it is set separately from the window's.
    QFont named = font();
    named.setFamily(ini.ReadString(own, QStringLiteral("FontName"), named.family()));
    setFont(named);
    if (AnalysisOutput* content = Content())
        content->SetContentFont(named);
}

// Adds a checkable item whose handler reloads the columns and then refills the grids. The order
// matters, since LoadColumns settles the titles and whether the second grid shows, and FillGrids
// writes rows to match.
QAction* TTimingWindow::AddCheck(const QString& name, const QString& caption, bool checked)
{
    QAction* item = AddItem(name, caption, {}, [this] {
        LoadColumns();
        FillGrids();
    });
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

// A missing item counts as unchecked.
bool TTimingWindow::Checked(const QString& name) const
{
    const QAction* item = Item(name);
    return item && item->isChecked();
}

// The order of the items carries meaning: ApplyToAll pairs the items of two windows by their
// position in the popup, so the menu has to be built alike in each window.
void TTimingWindow::AddMenu()
{
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), [this] {
        RebuildPending = true;
        // An empty flag picture makes RefreshShown update the session panel even when no session
        // change is waiting.
        lastFlagPicture_.clear();
        RefreshShown();
    });
    AddItem(QStringLiteral("mnuEditColumn"), QStringLiteral("Edit Column"), {}, [this] { EditColumn(); });
    AddItem(QStringLiteral("mnuAddColumn"), QStringLiteral("Insert Column"), {}, [this] { InsertColumn(); });
    AddItem(QStringLiteral("mnuDeleteColumn"), QStringLiteral("Delete Column"), {}, [this] { DeleteColumn(); });
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuFullScreen"), QStringLiteral("Full Screen"), {}, [this] {
        if (QScreen* on = screen())
            setGeometry(on->geometry());
        // Changing a window flag hides a visible window. The toggled handler of the borders item
        // therefore finds it hidden and does not show it again, which leaves that to the show() at
        // the end.
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (QAction* hide = Item(kHideBorders))
            hide->setChecked(true);
        show();
    });
    AddItem(QStringLiteral("mnuSetFont"), QStringLiteral("Results Font"), {}, [this] { SetContentFont(); });
    AddItem(QStringLiteral("mnuSessionFont"), QStringLiteral("Session Font"), {}, [this] {
        if (const std::optional<QFont> chosen = PickFont(panel_->font(), this)) {
            panel_->setFont(*chosen);
            LoadColumns();
        }
    });
    AddItem(QStringLiteral("mnuTopRow"), QStringLiteral("TopRow"), {}, [this] {
        // Text that is not a whole number, an empty entry included, leaves the top row as it was.
        // Blanks around the number do no harm: " 12 " is read as 12.
        bool number = false;
        const int row = InputBox(QStringLiteral("Top Row"), QStringLiteral("Top Row"), QString::number(topRow_))
                            .trimmed()
                            .toInt(&number);
        if (number)
            SetTopRow(row);
    });
    AddItem(QStringLiteral("mnuApplyToAll"), QStringLiteral("Apply To All"), {}, [this] { ApplyToAll(); });
    AddItem(QStringLiteral("mnuBackgroundColor"), QStringLiteral("Background Color"), {}, [this] {
        if (const std::optional<QColor> colour = PickColour(ColourToQColor(Background()), this))
            SetBackground(QColorToColour(*colour));
    });
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
            [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuSaveFields"), QStringLiteral("Save Fields"), {}, [this] { SaveFields(true); });
    AddItem(QStringLiteral("mnuLoadFields"), QStringLiteral("Load Fields"), {}, [this] { LoadFields(); });
    AddItem(QStringLiteral("mnuCopyFieldsfromSessionResults"), QStringLiteral("Copy Fields from Session Results"), {},
            [this] { CopyFieldsFromSessionResults(); });
    AddItem(QStringLiteral("mnuCopyToClipboard"), QStringLiteral("Copy To Clipboard"),
            QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), {}, [this] {
        // A docked window ignores the command. A free one is hidden and not destroyed, so its
        // columns and gathered changes are kept.
        if (!Docked())
            hide();
    });
    Popup()->addSeparator();
    AddCheck(kAutoDisplayMode, QStringLiteral("Auto Display Mode"), true);
    AddCheck(kAutosize, QStringLiteral("Autosize"), false);
    AddCheck(kShowAll, QStringLiteral("Show All Cars"), true);
    AddCheck(QStringLiteral("mnuShadeRows"), QStringLiteral("Shade Rows"), true);
    AddCheck(kGridBorders, QStringLiteral("Grid borders"), false);
    QAction* hideBorders = AddCheck(kHideBorders, QStringLiteral("Hide Borders"), false);
    // Connected to toggled and not to triggered, so that a change made by code, as in
    // ToggleBorders or the full screen commands, alters the frame too. Visibility is read before
    // the flag changes, because that change hides the window; a window that was hidden before
    // stays hidden.
    connect(hideBorders, &QAction::toggled, this, [this](bool hidden) {
        const bool shown = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, hidden);
        if (shown)
            show();
    });
    AddCheck(kShowSpeed, QStringLiteral("ShowAsSpeed"), false);
    // The handler asks for a rebuild instead of reloading the columns, because RefreshShown hands
    // this option to the table, which has to gather its rows again.
    QAction* exclude = AddItem(kExcludeOtherClasses, QStringLiteral("Exclude Other Classes"), {}, [this] {
        RebuildPending = true;
        RefreshShown();
    });
    exclude->setCheckable(true);
    classMenu_ = Popup()->addMenu(QStringLiteral("Classes"));
    classMenu_->setObjectName(QStringLiteral("mnuClasses"));
    // The "All" item passes an empty name to ClassClicked, where the class items pass their own.
    QAction* all = classMenu_->addAction(QStringLiteral("All"));
    all->setObjectName(QStringLiteral("mnuAllClasses"));
    connect(all, &QAction::triggered, this, [this] { ClassClicked(QString()); });
    AddItem(QStringLiteral("mnuResetColumnWidths"), QStringLiteral("Reset Column Widths"), {}, [this] {
        // LoadColumns sizes the columns from their text and drops the mark that the user sized
        // them, so they grow with their text again.
        LoadColumns();
        Save();
    });
    // The class items are brought up to date just before the menu opens, since the model's class
    // table can change while the window is open.
    connect(Popup(), &QMenu::aboutToShow, this, [this] { PrepareClassItems(); });
}

// Once a colour is set here, Background() returns it and no longer follows the style settings. The
// palette's Base fills the part of a view that no cell covers, so it has to change together with
// the cell styles.
void TTimingWindow::SetBackground(uint32_t colour)
{
    background_ = colour;
    for (ReportGrid* grid : {&First(), second_.get()}) {
        QPalette palette = grid->View().palette();
        palette.setColor(QPalette::Base, ColourToQColor(colour));
        grid->View().setPalette(palette);
    }
    RestyleGrids();
    First().Model().Restyle();
    second_->Model().Restyle();
}

// The window's own colour comes first, then that of the style settings service, then the default
// of GridStyleSettings when there is no such service. FontColour follows the same order.
uint32_t TTimingWindow::Background() const
{
    if (background_)
        return *background_;
    return uint32_t(timing_.styleSettings ? timing_.styleSettings().GridColour : GridStyleSettings().GridColour);
}

uint32_t TTimingWindow::FontColour() const
{
    if (fontColour_)
        return *fontColour_;
    return uint32_t(timing_.styleSettings ? timing_.styleSettings().FontColour : GridStyleSettings().FontColour);
}

// The frameless flag decides the direction, not whether the window is maximized: a window whose
// borders ToggleBorders has hidden goes back to a normal frame here. Setting the check runs the
// item's toggled handler, which changes the flag, and only then is the window shown in its new
// state. A window embedded in another is left alone.
void TTimingWindow::ToggleFullScreenMode()
{
    if (!isWindow())
        return;
    QAction* hide = Item(kHideBorders);
    if (!windowFlags().testFlag(Qt::FramelessWindowHint)) {
        if (hide)
            hide->setChecked(true);
        showMaximized();
    } else {
        if (hide)
            hide->setChecked(false);
        showNormal();
    }
}

// Only the check is flipped here; the item's toggled handler changes the window frame.
void TTimingWindow::ToggleBorders()
{
    if (QAction* hide = Item(kHideBorders); hide && isWindow())
        hide->setChecked(!hide->isChecked());
}

// A row above 0 takes the vertical scroll bar off the first grid, and 0 or less lets it return
// when needed. The menu item shows the value, as in "Top Row [5]". The rows themselves move at the
// next fill, which passes topRow_ on in its options.
void TTimingWindow::SetTopRow(int row)
{
    topRow_ = row;
    if (QAction* item = Item(QStringLiteral("mnuTopRow")))
        item->setText(QStringLiteral("Top Row [") + QString::number(row) + QLatin1Char(']'));
    First().View().setVerticalScrollBarPolicy(row > 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TTimingWindow::PrepareClassItems()
{
    if (!timing_.Model)
        return;
    const ArrayOfLeaders& table = timing_.Model->ClassTable;
    // With fewer than two classes there is nothing to choose between, so the submenu is hidden and
    // its items stay as they are.
    classMenu_->menuAction()->setVisible(table.size() >= 2);
    if (table.size() < 2)
        return;
    classes_.Fill(table, ProgramSettingsToRead(), OwnSection());
    for (const ClassFilterItem& item : classes_.Items()) {
        // Items are made once for a class and found again by object name, so opening the menu
        // repeatedly adds no duplicates.
        QAction* action = classMenu_->findChild<QAction*>(item.ItemName);
        // Tells whether the class is still in the model's table. The item of a class that has gone
        // is hidden below but kept, so it can come back with its check.
        bool named = false;
        for (const TClassLeader& leader : table)
            named = named || leader.ClassName == item.ClassName;
        if (!action) {
            action = classMenu_->addAction(item.ClassName);
            action->setObjectName(item.ItemName);
            action->setCheckable(true);
            // The name is copied because the handler outlives this loop, while item refers to an
            // entry of a list that may change later.
            const QString name = item.ItemName;
            connect(action, &QAction::triggered, this, [this, name](bool checked) {
                // The new state is stored before ClassClicked runs, since that works on classes_
                // and then sets the menu from it.
                classes_.SetChecked(name, checked);
                ClassClicked(name);
            });
        }
        action->setVisible(named);
        // Setting the check from code does not emit triggered, so the handler above does not run
        // and nothing is rebuilt merely by opening the menu.
        action->setChecked(item.Checked);
    }
}

// A click can affect more than the item clicked, depending on whether other classes are excluded,
// so the checks of the whole submenu are set again from classes_. The table is then rebuilt,
// because the classes shown decide which cars belong in it.
void TTimingWindow::ClassClicked(const QString& itemName)
{
    TimingClassClicked(classes_, itemName, Checked(kExcludeOtherClasses));
    for (const ClassFilterItem& item : classes_.Items())
        if (QAction* action = classMenu_->findChild<QAction*>(item.ItemName))
            action->setChecked(item.Checked);
    AutoSizeColumns();
    RebuildPending = true;
    RefreshShown();
}

// A rebuild is only noted here and carried out by the next RefreshShown; other events go on to the
// base class.
void TTimingWindow::Refresh(RefreshEvent event)
{
    if (event == RefreshEvent::Rebuild)
        RebuildPending = true;
    else
        TLiveWindow::Refresh(event);
}

void TTimingWindow::TickChanges(const ModelChangeSet& changes)
{
    // Kept until the next refresh: a tick the window missed adds to the next.
    for (const int32_t car : changes.changedCars())
        pending_.markCar(car, changes.carChanges(car));
    pending_.markAllCars(changes.allCarChanges());
    pending_.markSession(changes.sessionChanges());
    // The base comes last, so that a refresh it starts finds this tick's changes already in
    // pending_.
    TLiveWindow::TickChanges(changes);
}

// Brings the table up to date and then the grids and the session panel. When the window cannot be
// seen, or has no model or database, it returns before taking pending_, so the changes wait for a
// later call. The table is made on the first call that gets through.
void TTimingWindow::RefreshShown()
{
    if (!CanBeSeen() || !timing_.Model || !timing_.Database)
        return;
    if (!table_) {
        table_ = std::make_unique<ScoreboardTable>(*timing_.Model, *timing_.Database, tag_);
        // An emptied table may mean another session, so the columns are chosen afresh and the
        // panel is made due for an update.
        table_->tableEmptied = [this] {
            lastFlagPicture_.clear();
            LoadColumns();
        };
        // The menu check has to follow, because the options are read from the checks at each
        // refresh and would otherwise turn the setting off again.
        table_->showAllChecked = [this] {
            if (QAction* item = Item(kShowAll))
                item->setChecked(true);
        };
    }
    ScoreboardOptions& options = table_->Options;
    options.ShowAll = Checked(kShowAll);
    options.ExcludeOtherClasses = Checked(kExcludeOtherClasses);
    options.AutoDisplayMode = Checked(kAutoDisplayMode);
    options.classShown = [this](const QString& className) { return classes_.IsShown(className); };
    // The window's request is added to one the table may still hold, so neither is lost.
    table_->RebuildPending = table_->RebuildPending || RebuildPending;
    // Cleared before the fill, because FillGrids sets it again when it meets another session or
    // kind of track. Cleared afterwards, that request would be lost.
    RebuildPending = false;
    const ModelChangeSet changes = pending_.take();
    table_->Refresh(changes);
    FillGrids();
    // The panel is updated only for these session changes or when its flag picture is empty; a
    // tick that changes nothing but cars leaves it alone.
    constexpr SessionChanges panelKinds = SessionChangeInfo | SessionChangeFlags | SessionChangeReset |
                                          SessionChangeViewReplaced | SessionChangeDatabaseReopened;
    if ((changes.sessionChanges() & panelKinds) != 0 || lastFlagPicture_.isEmpty())
        UpdateSessionPanel();
}

// In automatic display mode the titles come from the session's field file, if there is one,
// adapted to the session and the kind of track, and the panel is shown. Otherwise there is one
// grid without a panel, and the titles come from the window's settings section. Without a model
// nothing changes.
void TTimingWindow::LoadColumns()
{
    if (!timing_.Model)
        return;
    const RaceModel& model = *timing_.Model;
    const TSessionInfo& session = model.CurrentSession;
    const bool oval = model.TrackModel.Oval;
    const QString logo = TimingSeriesLogo(DataFolder, session.Series);
    if (!logo.isEmpty() && QFileInfo::exists(logo)) {
        // A picture that cannot be read leaves the logo already shown in place.
        QPixmap picture(logo);
        if (!picture.isNull())
            logo_->setPixmap(picture);
    }
    QStringList titles;
    bool twoGrids = false;
    if (Checked(kAutoDisplayMode)) {
        twoGrids = TimingTwoGridLayout(session, oval);
        SetBanner(twoGrids);
        panel_->show();
        ResetSessionInfo();
        FieldFile file;
        const QString path = SessionFieldFile(DataFolder, session.SessionCode);
        if (!path.isEmpty() && QFileInfo::exists(path))
            file.Read(path, FieldFile::TimingWindowColumns);
        titles = TimingAutomaticColumns(file.Titles, session, oval);
    } else {
        SetBanner(false);
        panel_->hide();
        titles =
            TimingManualColumns(IniFile(ProgramSettingsToRead()), OwnSection(), int(model.TrackModel.Sections.size()),
                                timing_.deltaPercent && timing_.deltaPercent(), First().Grid().Titles());
    }
    secondShown_ = twoGrids;
    second_->Widget()->setVisible(twoGrids);
    SetTitles(titles);
    AutoSizeColumns();
    // The rows come with the next fill: the columns are sized again once they hold text, and grow
    // with it after that.
    sizePending_ = true;
    // New columns make earlier sizing by hand meaningless, so FillGrids may widen them again.
    userSizedColumns_ = false;
    // The titles may have moved, so the position of the "Nr" column has to be looked up again.
    FindNumberColumn();
}

// Both grids get the titles even while the second is hidden, so a column index means the same in
// either one.
void TTimingWindow::SetTitles(const QStringList& titles)
{
    First().Model().SetTitles(titles);
    second_->Model().SetTitles(titles);
}

// Writes the table's rows into the grids, publishes them and then adjusts the widths. It can be
// called before the first refresh: with no table yet, it sets the grid lines, notes a change of
// session and returns.
void TTimingWindow::FillGrids()
{
    if (!timing_.Model)
        return;
    const RaceModel& model = *timing_.Model;
    const bool lines = Checked(kGridBorders);
    First().View().setShowGrid(lines);
    second_->View().setShowGrid(lines);
    // The rebuild is only requested here. This fill still uses the table as it stands, and the
    // next RefreshShown passes the request on.
    if (model.ViewSession.SessionCode != lastSessionCode_ || model.TrackModel.Oval != lastOval_) {
        lastSessionCode_ = model.ViewSession.SessionCode;
        lastOval_ = model.TrackModel.Oval;
        RebuildPending = true;
    }
    if (!table_)
        return;
    TimingFillOptions options;
    options.TopRow = topRow_;
    options.ExcludeOtherClasses = Checked(kExcludeOtherClasses);
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // An index outside the list means no team car, and the team class is then left unset.
    if (model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size())
        options.TeamClass = cars[model.TeamCarIndex].ClassName;
    options.AutoDisplayMode = Checked(kAutoDisplayMode);
    options.PlaceByPosition = options.AutoDisplayMode && TimingTwoGridLayout(model.ViewSession, model.TrackModel.Oval);
    options.ViewOrderLength = int(model.ViewOrder().size());
    options.VisibleRows = VisibleRows();
    options.Text.ShowAsSpeed = Checked(kShowSpeed);
    if (timing_.renderOptions)
        options.Text.Render = timing_.renderOptions();
    // A null second grid tells the fill to put the rows into the first grid alone.
    FillTimingGrids(*table_, First().Grid(), secondShown_ ? &second_->Grid() : nullptr, options);
    RestyleGrids();
    First().Model().Publish();
    second_->Model().Publish();
    // A grid with a single row or none does not count as filled, so the sizing that LoadColumns
    // asked for waits until there is text to measure.
    const bool filled = First().Grid().RowCount() > 1;
    // The first fill after LoadColumns sizes the columns to their text, down as well as up. Later
    // fills only widen them, so the columns don't jump about as times change, and columns the user
    // has sized are left alone.
    if (sizePending_ && filled) {
        AutoSizeColumns();
        sizePending_ = false;
    } else if (filled && !userSizedColumns_) {
        WidenColumnsToText();
    }
    // The window keeps its size while a header field is being edited, so that the editor does not
    // move under the user.
    if (Checked(kAutosize) && !fieldEditor_->Editing())
        FitWindowToGrid();
}

// Counts whole rows only: a view 410 pixels high with rows of 20 gives 20. A hidden view has no
// useful height and gives -1. The lower bound of 1 on the row height prevents a division by zero.
int TTimingWindow::VisibleRows()
{
    const LiveSectionsView& view = First().View();
    if (!view.isVisible())
        return -1;
    const int rowHeight = std::max(view.verticalHeader()->defaultSectionSize(), 1);
    return view.viewport()->height() / rowHeight;
}

void TTimingWindow::FitWindowToGrid()
{
    if (!isWindow() || !First().View().isVisible())
        return;
    // The grid's extent: every column and row of the first grid; the window grows or shrinks by
    // what its view lacks or has beyond that (twice over when two grids share the width).
    LiveSectionsView& view = First().View();
    const bool lines = view.showGrid();
    int wanted = 0;
    for (int c = 0; c < First().Grid().ColumnCount(); ++c)
        if (!view.isColumnHidden(c))
            wanted += view.columnWidth(c) + (lines ? 1 : 0);
    int tall = 0;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        tall += view.rowHeight(r) + (lines ? 1 : 0);
    const int grids = secondShown_ ? 2 : 1;
    // With two grids side by side, each gets half of any added width. If the columns need 500
    // pixels and the view has 400, the window grows by 200 so that each view gains 100. The height
    // is corrected once, as the grids stand next to each other.
    const QSize size(width() + grids * (wanted - view.viewport()->width()),
                     height() + tall - view.viewport()->height());
    if (size != this->size())
        resize(size.expandedTo(minimumSizeHint()));
}

void TTimingWindow::FindNumberColumn()
{
    // The index is -1 when no column is titled "Nr".
    numberColumn_ = int(First().Grid().Titles().indexOf(QStringLiteral("Nr")));
}

void TTimingWindow::AutoSizeColumns()
{
    // A column gets the width of its widest text in either grid, the two grids the same widths.
    const int columns = First().Grid().ColumnCount();
    QList<int> widths(columns, 0);
    for (ReportGrid* grid : {&First(), second_.get()}) {
        // A hidden second grid has no say in the widths and is not given them either.
        if (grid == second_.get() && !secondShown_)
            continue;
        AutoSizeGridColumns(&grid->View(), 10, true, true);
        // The bound keeps the index inside both grids should their column counts differ.
        for (int c = 0; c < std::min(columns, grid->Grid().ColumnCount()); ++c)
            widths[c] = std::max(widths[c], grid->View().columnWidth(c));
    }
    const QFontMetrics metrics(First().View().font());
    for (int c = 0; c < columns; ++c) {
        // A position leaves room for its marks.
        if (First().Grid().Title(c) == QLatin1String("P"))
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(QStringLiteral("X XX")) + 10);
        First().Model().SetColumnWidth(c, widths[c]);
        if (secondShown_)
            second_->Model().SetColumnWidth(c, widths[c]);
    }
}

// Columns only grow here. At a width of 64, text that needs 80 widens the column to 80 in both
// grids, while text that needs 50 changes nothing. A width of 0 or less is skipped, so a column
// closed that way stays closed.
void TTimingWindow::WidenColumnsToText()
{
    const int columns = First().Grid().ColumnCount();
    for (int c = 0; c < columns; ++c) {
        const int width = First().Grid().ColumnWidth(c);
        if (width <= 0)
            continue;
        int wanted = GridColumnContentWidth(First().View(), c);
        if (secondShown_ && c < second_->Grid().ColumnCount())
            wanted = std::max(wanted, GridColumnContentWidth(second_->View(), c));
        if (wanted <= width)
            continue;
        First().Model().SetColumnWidth(c, wanted);
        if (secondShown_)
            second_->Model().SetColumnWidth(c, wanted);
    }
}

// Setting the titles alone would not last, since the next LoadColumns reads them from the
// session's field file in automatic mode and from the settings section in manual mode. Hence the
// writing and saving that follow.
void TTimingWindow::CopyFieldsFromSessionResults()
{
    if (!timing_.resultsTitles)
        return;
    SetTitles(timing_.resultsTitles());
    FindNumberColumn();
    WriteSessionFieldFile();
    Save();
}

// Copies this window's checks, titles and fonts to the other timing windows and saves each of
// them. Entries of another type, and this window itself, are passed over.
void TTimingWindow::ApplyToAll()
{
    if (!timing_.timingWindows)
        return;
    const QList<QAction*> mine = Popup()->actions();
    for (AnalysisWindow* entry : timing_.timingWindows()) {
        auto* other = dynamic_cast<TTimingWindow*>(entry);
        if (!other || other == this)
            continue;
        const QList<QAction*> theirs = other->Popup()->actions();
        // Checks are matched by position; the shorter menu sets the limit, so a menu of another
        // length cannot lead past the end.
        for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i)
            if (theirs[i]->isCheckable())
                theirs[i]->setChecked(mine[i]->isChecked());
        // LoadColumns reads the checks just copied and chooses titles of its own, so this window's
        // titles have to be set after it. The sizing waits until the fonts are in place, because
        // the widths depend on them.
        other->LoadColumns();
        other->SetTitles(First().Grid().Titles());
        other->setFont(font());
        if (AnalysisOutput* content = other->Content())
            content->SetContentFont(First().ContentFont());
        other->AutoSizeColumns();
        other->fontColour_ = fontColour_;
        other->panel_->setFont(panel_->font());
        other->Save();
    }
}

// Without a settings path there is nowhere to save, and the call does nothing.
void TTimingWindow::Save()
{
    if (!SettingsPath.isEmpty())
        SaveToProgramSettings();
}

// The menu checks are loaded first, because LoadColumns at the end reads them. Values that are
// missing keep what the window already has.
void TTimingWindow::LoadOwnSettings(const IniFile& ini, const QString& section)
{
    LoadMenuChecks(Popup(), ini, section);
    if (ini.ReadBool(section, QStringLiteral("Maximized"), false))
        showMaximized();
    QFont panelFont = panel_->font();
    panelFont.setFamily(ini.ReadString(section, QStringLiteral("SessionFontName"), panelFont.family()));
    // A font sized in pixels reports a point size of -1, so a size that is not positive is ignored
    // instead of being passed to setPointSize.
    if (const int size = ini.ReadInteger(section, QStringLiteral("SessionFontSize"), panelFont.pointSize()); size > 0)
        panelFont.setPointSize(size);
    panel_->setFont(panelFont);
    rowSpace_ = ini.ReadInteger(section, QStringLiteral("RowSpace"), rowSpace_);
    // Rows as high as the text of "X" and the row space.
    const int rowHeight = std::max(QFontMetrics(First().View().font()).height() + rowSpace_ + 2, 1);
    First().View().SetRowHeight(rowHeight);
    second_->View().SetRowHeight(rowHeight);
    // The colour is set only when the key exists; otherwise FontColour() goes on following the
    // style settings. The background below works the same way.
    if (ini.ValueExists(section, QStringLiteral("FontColor")))
        fontColour_ = uint32_t(ini.ReadInteger(section, QStringLiteral("FontColor"), 0));
    if (ini.ValueExists(section, QStringLiteral("Background")))
        SetBackground(uint32_t(ini.ReadInteger(section, QStringLiteral("Background"), 0)));
    // A window without a section of its own yet starts with the columns stored for the session
    // results.
    const QString columns = ini.SectionExists(section) ? section : QStringLiteral("SessionResults");
    ResultsGrid& grid = First().Grid();
    // The stored count is bounded before the loop uses it, with a limit that is never below the
    // grid's present number of columns.
    const int count =
        TimingBoundedColumnCount(ini.ReadInteger(columns, QStringLiteral("ColCount"), grid.ColumnCount()),
                                 std::max(TimingColumnLimit(), grid.ColumnCount()), columns, ini.FileName());
    QStringList titles;
    QList<int> widths;
    for (int i = 0; i < count; ++i) {
        // Columns that the grid already has fall back on their present title and width; those
        // beyond them get an empty title and a width of 64.
        QString title = ini.ReadString(columns, QStringLiteral("ColumnTitle_") + QString::number(i),
                                       i < grid.ColumnCount() ? grid.Title(i) : QString());
        if (title == QLatin1String("LastTime"))
            title = QStringLiteral("LapTime");
        titles.append(title);
        widths.append(ini.ReadInteger(columns, QStringLiteral("ColumnWidth_") + QString::number(i),
                                      i < grid.ColumnCount() ? grid.ColumnWidth(i) : 64));
    }
    SetTitles(titles);
    for (int i = 0; i < widths.size(); ++i) {
        First().Model().SetColumnWidth(i, widths[i]);
        second_->Model().SetColumnWidth(i, widths[i]);
    }
    SetTopRow(ini.ReadInteger(columns, QStringLiteral("TopRow"), 0));
    FindNumberColumn();
    // The titles have to be in place by now, since manual mode passes the grid's present titles on
    // when it chooses the columns.
    LoadColumns();
    RebuildPending = true;
}

void TTimingWindow::SaveOwnSettings(IniFile& ini, const QString& section)
{
    ini.WriteBool(section, QStringLiteral("Maximized"), isMaximized());
    // A maximized window keeps its normal bounds, which it takes again when it is restored.
    if (isMaximized() && !Docked() && normalGeometry().isValid()) {
        const QRect normal = normalGeometry();
        ini.WriteInteger(section, QStringLiteral("Left"), normal.x());
        ini.WriteInteger(section, QStringLiteral("Top"), normal.y());
        ini.WriteInteger(section, QStringLiteral("Width"), normal.width());
        ini.WriteInteger(section, QStringLiteral("Height"), normal.height());
    }
    ini.WriteString(section, QStringLiteral("FontName"), font().family());
    ini.WriteInteger(section, QStringLiteral("FontSize"), font().pointSize());
    ini.WriteString(section, QStringLiteral("SessionFontName"), panel_->font().family());
    ini.WriteInteger(section, QStringLiteral("SessionFontSize"), panel_->font().pointSize());
    ini.WriteInteger(section, QStringLiteral("RowSpace"), rowSpace_);
    // Both colours are written as they are in effect, even when they come from the style settings.
    // Read back later, they count as the window's own.
    ini.WriteInteger(section, QStringLiteral("FontColor"), int(FontColour()));
    ini.WriteInteger(section, QStringLiteral("Background"), int(Background()));
    ini.WriteInteger(section, QStringLiteral("RowsToShade"),
                     timing_.styleSettings ? timing_.styleSettings().RowsToShade : GridStyleSettings().RowsToShade);
    SaveMenuChecks(Popup(), ini, section);
    // The first grid stands for both, since the second has the same titles and, when shown, the
    // same widths.
    const ResultsGrid& grid = First().Grid();
    ini.WriteInteger(section, QStringLiteral("ColCount"), grid.ColumnCount());
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        ini.WriteString(section, QStringLiteral("ColumnTitle_") + QString::number(i), grid.Title(i));
        ini.WriteInteger(section, QStringLiteral("ColumnWidth_") + QString::number(i), grid.ColumnWidth(i));
    }
    ini.WriteInteger(section, QStringLiteral("TopRow"), topRow_);
}

// Registers the factory for "TF7" windows and extends the main window's shut-down step. The
// services hold the main window through a QPointer, so a call made after it is gone gets a default
// or does nothing instead of reaching a destroyed object.
void InstallTimingWindows(TfrmMain& main)
{
    QPointer<TfrmMain> owner(&main);
    // The windows made so far, for the shut-down without saving.
    auto made = std::make_shared<QList<QPointer<TTimingWindow>>>();
    // The factory and the shut-down step share the list through the shared pointer, so windows
    // made later are seen too. Its entries turn null when a window is destroyed.
    WindowSet::SetFactory(QStringLiteral("TF7"), [owner, made](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        TimingWindowServices timing;
        timing.Model = &owner->Model();
        timing.Database = &TheSessionDatabase();
        timing.renderOptions = [owner] {
            return owner ? ReadResultRenderOptions(owner->Options(), owner->Settings()) : ResultRenderOptions();
        };
        timing.resultsTitles = [owner] {
            ResultsGridPart* results = owner ? FindResultsGrid(*owner) : nullptr;
            return results ? results->Grid().Titles() : QStringList();
        };
        timing.deltaPercent = [owner] {
            const QAction* item = owner ? owner->Item(QStringLiteral("mnuDeltaPercentage")) : nullptr;
            return item && item->isChecked();
        };
        timing.showTimeCard = [owner](const QString& number) {
            if (owner && owner->TimeCards().hooks.showTimeCard)
                owner->TimeCards().hooks.showTimeCard(number);
        };
        timing.timingWindows = [owner] {
            return owner ? owner->Windows().Group(WindowGroup::TimingWindows) : QList<AnalysisWindow*>();
        };
        timing.addCarToTimeCard = [owner](const QString& number) {
            if (owner)
                AddCarToLastTimeCard(*owner, number);
        };
        timing.rowSpace = [owner] { return owner ? owner->Settings().TimingWindowRowSpace : -2; };
        timing.styleSettings = [owner] {
            return owner ? MakeGridStyleSettings(owner->Settings(), owner->Model(), owner->Options(),
                                                 GridKind::TimingWindow)
                         : GridStyleSettings();
        };
        timing.changeCarColours = [owner](const QString& number, const ColourChooser& choose) {
            if (owner)
                ChangeCarColours(*owner, number, choose);
        };
        timing.toggleSelected = [owner](const QString& number) {
            if (owner)
                ToggleCarCheckmark(*owner, number);
        };
        AnalysisFrameServices frame = MainWindowFrameServices(*owner);
        // Copied before frame is moved into the window, after which its content can no longer be
        // relied on.
        timing.settingsFile = frame.SettingsFile;
        auto* window = new TTimingWindow(entry, std::move(frame), std::move(timing), parent);
        window->ReadCreationDefaults(IniFile(ProgramSettingsToRead()));
        made->append(window);
        return MadeWindow{window, window};
    });
    // The step that was there before is kept and called first, so installing this one does not
    // displace it.
    std::function<void()> previous = main.steps.keepSettingsFile;
    main.steps.keepSettingsFile = [previous, made] {
        if (previous)
            previous();
        // With SaveOnDestroy off, the destructor skips its save, and the settings file stays as it
        // is while the windows close.
        for (const QPointer<TTimingWindow>& window : *made)
            if (window)
                window->SaveOnDestroy = false;
    };
}
