/*
 * Keeps the results table of the main window in step with the race and with the stored column
 * layout. The constructor builds the grid, table model, view and cars-in-pit label, then hooks the
 * refresh, display loop, option toggles and layout saving onto them. Each refresh runs in a fixed
 * order: status texts read, rows filled, styles rebuilt, model published, columns fitted, status
 * texts shown. Column changes flow both ways, from the settings through ApplyColumns and back
 * through StoreColumns, with applying_ stopping the one from triggering the other.
 */
#include "grids/resultsgridpart.h"

#include "app/core/announcementboard.h"
#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/core/displayloop.h"
#include "app/core/gridstylesettingsfill.h"
#include "app/core/optiontoggle.h"
#include "app/core/settingskeys.h"
#include "app/core/settingswriter.h"
#include "app/core/statuspanelmodel.h"
#include "app/core/windowregistry.h"
#include "app/mainwindow.h"
#include "app/statuspanel.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/timingserverconnection.h"
#include "grids/core/columncatalogue.h"
#include "grids/core/gridstyle.h"
#include "grids/gridcelldelegate.h"
#include "grids/resultsgridview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/optionset.h"
#include "shared/ticktimes.h"
#include "ui/columntitlepress.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"
#include "ui/gridclipboard.h"
#include "ui/menuchecks.h"
#include "ui/uicolours.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

#include <algorithm>

// The main window becomes the QObject parent and so owns this part. refresh_ is handed grid_,
// which works because the class declares grid_ ahead of it and members are built in that order.
ResultsGridPart::ResultsGridPart(TfrmMain& main)
    : QObject(&main), main_(main), refresh_(main.Model(), grid_, main.Options()),
      styler_(std::make_unique<GridStyler>())
{
    // FindResultsGrid looks the part up by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("ResultsGridPart"));
    grid_.SetTitles(ColumnCatalogue::DefaultColumns(main.Model().CurrentSession.RunType));
    grid_.SetRowCount(5);
    model_ = new ResultsModel(grid_, this);

    view_ = new ResultsGridView(main.pnlSessionResults);
    view_->setModel(model_);
    // New columns start as wide as a time.
    view_->horizontalHeader()->setDefaultSectionSize(
        view_->fontMetrics().horizontalAdvance(ResultsTimeSample(main.Model().ResultsDigits)) + 5);
    view_->setShowGrid(main.Options().isChecked(ProgramOption::GridBorders));
    if (QLayout* layout = main.pnlSessionResults->layout())
        layout->addWidget(view_);
    model_->SetFont(view_->font());
    // The grid addresses a cell as column, row and the styler as row, column, so the arguments
    // change places here.
    model_->SetCellStyler([this](const ResultsGrid& grid, int column, int row) {
        return styler_->Style(row, column, grid.Cell(column, row));
    });
    view_->Delegate().setFailureCaption([this](const QString& caption) { main_.SetCaption(caption); });

    // The cars-in-pit line and feed warning, on top of the track map panel.
    // A long list of cars wraps onto more lines rather than being cut at the panel's edge.
    carsInPit_ = new WrappingListLabel(main.pnlTrackMap);
    carsInPit_->setObjectName(QStringLiteral("txtCarsInPit"));
    carsInPit_->setAutoFillBackground(true);
    if (auto* box = qobject_cast<QBoxLayout*>(main.pnlTrackMap->layout()))
        box->insertWidget(0, carsInPit_);

    // The user's column changes reach the settings at once.
    QHeaderView* header = view_->horizontalHeader();
    titlePress_ = new ColumnTitlePress(*header);
    // The header reports resizes made by code as well as by the mouse. Only one that comes while a
    // title is pressed and no layout is being applied counts as the user's; it ends the automatic
    // fitting for good, as nothing sets the flag back. Without the test, the first automatic
    // widening would switch the fitting off.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (titlePress_->Pressed() && !applying_)
            userSizedColumns_ = true;
        StoreColumns();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { StoreColumns(); });

    // The results popup on the grid. Its items copy this grid also when their keys are pressed
    // without the popup having been opened.
    SetPopupComponent(main_.Menus().menu(QStringLiteral("ppmSessionResults")), view_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* popup = main_.Menus().menu(QStringLiteral("ppmSessionResults"))) {
            // The popup is tied to this view again at each opening, so that its items act on the
            // grid it was opened over.
            SetPopupComponent(popup, view_);
            popup->popup(view_->viewport()->mapToGlobal(at));
        }
    });
    view_->findCar = [this] {
        if (QAction* item = main_.Item(QStringLiteral("mnuFindCar")))
            item->trigger();
    };
    if (QAction* autosize = main.Item(QStringLiteral("AutoSizeResultsColumns1")))
        connect(autosize, &QAction::triggered, this, [this] { view_->AutoSizeColumns(); });

    // The refresh's inputs and outputs.
    ResultsRefresh::Hooks& h = refresh_.hooks;
    h.classShown = [this](const QString& className) { return main_.Classes().IsShown(className); };
    h.qRankLap = [this] { return main_.QRankLap; };
    h.renderOptions = [this] { return ReadResultRenderOptions(main_.Options(), main_.Settings()); };
    h.feedState = [this] {
        FeedWarningInputs in;
        in.ReplayFileOpen = main_.steps.replayFileOpen && main_.steps.replayFileOpen();
        // A missing replay window leaves the flag false: only one that exists and isn't visible
        // counts as hidden.
        const auto* remote =
            main_.Windows_ ? qobject_cast<QWidget*>(main_.Windows_->Find(QStringLiteral("frmReplayRemote"))) : nullptr;
        in.ReplayRemoteHidden = remote && !remote->isVisible();
        // Without an input thread the connection fields keep their initial values.
        if (const InputThread* thread = main_.Connection().Thread()) {
            in.InputThreadExists = true;
            in.HasSocket = thread->HasSocket();
            in.Connected = thread->IsConnected();
            in.IdleSeconds = thread->IdleSeconds();
            in.Address = thread->SocketAddress();
            in.Port = thread->SocketPort();
        }
        return in;
    };
    h.setGridLines = [this](bool lines) { view_->setShowGrid(lines); };
    h.setCaption = [this](const QString& text) { main_.SetCaption(text); };
    h.timingWindowCount = [this] { return int(main_.Windows().Group(WindowGroup::TimingWindows).size()); };
    h.refreshTimingWindow = [this](int index) {
        const QList<AnalysisWindow*>& windows = main_.Windows().Group(WindowGroup::TimingWindows);
        // The index comes from an earlier count, so it is checked against the group as it is now.
        // Null entries and invisible windows are passed over.
        if (index < windows.size() && windows[index] && windows[index]->IsVisible())
            windows[index]->RefreshShown();
    };

    // The main window's steps.
    main.Display().steps.UpdateScoreboard = [this] { UpdateScoreboard(); };
    // A new session empties the grid at once: at the replay's full speed the display ticks leave
    // the grid alone, which would go on showing the cleared session's cars.
    connect(&main.Loop(), &InputLoop::dataCleared, this, [this] {
        // The width of "Name" must be taken before the refresh, which may go on to change it.
        StartFollowingSessionNames();
        UpdateScoreboard();
    });
    main.steps.setDefaultResultsColumns = [this] { SetDefaultResultsColumns(); };
    main.steps.setResultsColumnWidths = [this] { ApplyColumns(); };
    main.steps.sizeResultsGrid = [this] { view_->SetRowHeight(main_.Settings().TimingWindowRowSpace); };
    OptionToggle::Hooks& toggle = main.Toggler().hooks;
    toggle.repaintResults = [this] { Restyle(); };
    toggle.setResultsGridLines = [this](bool lines) { view_->setShowGrid(lines); };
    toggle.fillColumnTitles = [this](bool sorted) { FillFieldList(sorted); };
    FillFieldList(main.Options().isChecked(ProgramOption::SortColumnTitles));
    // Window management has to exist by now, otherwise its layout hook stays unset.
    if (WindowManagement* management = FindWindowManagement(main)) {
        management->saveResultsLayout = [this](IniFile& ini) {
            // The settings are brought up to the shown layout first, because the writer below
            // takes the columns from them and not from the view.
            StoreColumns();
            if (QMenu* popup = main_.Menus().menu(QStringLiteral("ppmSessionResults")))
                SaveMenuChecks(popup, ini, main_.objectName());
            ImageWriter(ini).Columns(SettingsSection::SessionResults, main_.Settings().ResultsColumns, true);
        };
    }
}

// Defined here, where GridStyler is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
ResultsGridPart::~ResultsGridPart() = default;

// Runs one whole refresh. Styles follow the rows because they are worked out from the cell texts,
// and both are ready before the model publishes them. The timed scopes measure the steps
// separately.
void ResultsGridPart::UpdateScoreboard()
{
    // A copy from before the refresh, which ShowStatusLines compares with the outcome to find what
    // changed.
    const ResultsStatusLines before = ReadStatusLines();
    refresh_.StatusLines = before;
    {
        const ticktimes::Scope timed("Results rows");
        refresh_.UpdateScoreboard();
    }
    {
        const ticktimes::Scope timed("Results styles");
        RebuildStyles();
    }
    {
        const ticktimes::Scope timed("Results publish");
        model_->Publish();
    }
    const ticktimes::Scope timed("Results columns");
    view_->WidenColumnsForPictures();
    if (main_.Display().TickChanges().hasSession(SessionChangeReset))
        StartFollowingSessionNames();
    // Fitting only widens. Following comes second, so that it has the last word on "Name" and can
    // make it narrower again.
    FitColumns();
    FollowSessionNames();
    ShowStatusLines(before);
}

bool ResultsGridPart::FitsColumns() const
{
    return !userSizedColumns_ && !main_.Settings().ResultsWidthsFromFile;
}

void ResultsGridPart::FitColumns()
{
    // Row 0 holds the titles, so fewer than two rows means there is no car to fit to.
    if (!FitsColumns() || grid_.RowCount() < 2)
        return;
    for (int column = 0; column < model_->columnCount(); ++column)
        WidenGridColumnToContent(*view_, column);
}

// Notes the present width of "Name" as the session's start width. Nothing is noted when the column
// is absent or hidden.
void ResultsGridPart::StartFollowingSessionNames()
{
    const int name = grid_.FindExactTitle(QStringLiteral("Name"));
    if (name < 0 || GridColumnHidden(*view_, name))
        return;
    // A session begun again before a name came keeps the width the earlier session left.
    if (nameWidthAtSessionStart_ == 0)
        nameWidthAtSessionStart_ = view_->columnWidth(name);
}

// Sets "Name" to the width its content needs. Following ends, with the start width back at 0, once
// the user has sized a column or "Name" is gone or hidden; with no data rows it merely waits for
// the next refresh.
void ResultsGridPart::FollowSessionNames()
{
    if (nameWidthAtSessionStart_ == 0)
        return;
    const int name = grid_.FindExactTitle(QStringLiteral("Name"));
    if (userSizedColumns_ || name < 0 || GridColumnHidden(*view_, name)) {
        nameWidthAtSessionStart_ = 0;
        return;
    }
    if (grid_.RowCount() < 2)
        return;
    const int content = GridColumnContentWidth(*view_, name);
    // With widths from the settings, the start width is the ceiling: starting at 120, names
    // needing 90 give 90, and later names needing 150 give 120. While the columns fit their
    // values, 150 is used.
    const int fitted = FitsColumns() ? content : std::min(nameWidthAtSessionStart_, content);
    if (fitted > 0 && fitted != view_->columnWidth(name))
        SetGridColumnWidth(*view_, name, fitted);
}

// Works even after the user has sized columns, since it doesn't ask FitsColumns. An index outside
// the model, such as -1, is ignored.
void ResultsGridPart::FitColumn(int column)
{
    if (column >= 0 && column < model_->columnCount())
        WidenGridColumnToContent(*view_, column);
}

void ResultsGridPart::RebuildStyles()
{
    styler_->Rebuild(main_.Model(), GridKind::Results,
                     MakeGridStyleSettings(main_.Settings(), main_.Model(), main_.Options(), GridKind::Results),
                     grid_.Titles(), grid_.RowCount(), [this](int row, int column) { return grid_.Cell(column, row); });
    // The "Imp" cells are coloured from the refresh's own table.
    if (!refresh_.ImprovementTable().isEmpty())
        styler_->SetImprovementTable(refresh_.ImprovementTable());
}

// Recolours the rows already in the grid without running a refresh.
void ResultsGridPart::Restyle()
{
    RebuildStyles();
    model_->Restyle();
}

ResultsStatusLines ResultsGridPart::ReadStatusLines() const
{
    // The colour comes from the last refresh, but the two texts are read from the widgets, so a
    // text changed elsewhere since then is what the next refresh starts from. A hidden
    // announcement bar counts as empty.
    ResultsStatusLines s = refresh_.StatusLines;
    s.CarsInPit = carsInPit_ ? carsInPit_->Line() : QString();
    const AnnouncementBoard& board = main_.Announcements();
    s.Announcement = board.BarVisible() ? board.BarText() : QString();
    return s;
}

void ResultsGridPart::ShowStatusLines(const ResultsStatusLines& before)
{
    const ResultsStatusLines& now = refresh_.StatusLines;
    if (carsInPit_) {
        carsInPit_->SetLine(now.CarsInPit);
        // A negative colour means no feed warning. A warning colour is painted at every refresh,
        // the base colour only on the way back from one: -1 after 255 paints the base, -1 after -1
        // paints nothing.
        if (now.CarsInPitColour != before.CarsInPitColour || now.CarsInPitColour >= 0)
            PaintCarsInPit(now.CarsInPitColour < 0 ? CarsInPitBase() : ColourToQColor(uint32_t(now.CarsInPitColour)));
    }
    if (now.Announcement != before.Announcement)
        main_.Announcements().ShowProgress(now.Announcement);
}

QColor ResultsGridPart::CarsInPitBase() const
{
    return carsInPitBase_.isValid() ? carsInPitBase_ : main_.palette().color(QPalette::Button);
}

void ResultsGridPart::RestyleCarsInPit(const QFont& font, const QColor& base)
{
    carsInPitBase_ = base;
    if (!carsInPit_)
        return;
    carsInPit_->setFont(font);
    // While a warning colours the bar, the new base is only remembered; ShowStatusLines paints it
    // when the warning ends.
    if (refresh_.StatusLines.CarsInPitColour < 0)
        PaintCarsInPit(base);
}

void ResultsGridPart::PaintCarsInPit(const QColor& fill)
{
    // The text as on the map's own cars-in-pit bar: white on a dark fill, black on a light one.
    QPalette palette = carsInPit_->palette();
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, ColourToQColor(ContrastColour(QColorToColour(fill), 0xFFFFFF)));
    carsInPit_->setPalette(palette);
}

// Replaces the stored layout with the run type's default titles. Widths go by position, not by
// title: column 3 keeps the width column 3 has now, and columns beyond the present ones get the
// header's default. NumberColumn becomes -1 if there is no "Nr".
void ResultsGridPart::SetDefaultResultsColumns()
{
    const QString runType = main_.Model().CurrentSession.RunType;
    const QStringList titles = ColumnCatalogue::DefaultColumns(runType);
    ColumnLayout columns;
    for (int c = 0; c < titles.size(); ++c) {
        const int width =
            c < model_->columnCount() ? view_->columnWidth(c) : view_->horizontalHeader()->defaultSectionSize();
        columns.append(ColumnSetting{titles[c], width});
    }
    main_.Settings().ResultsColumns = columns;
    main_.Settings().NumberColumn = int(titles.indexOf(QStringLiteral("Nr")));
    ApplyColumns();
    main_.StatusPanel().SetTitle(2, ColumnCatalogue::DefaultStatusCaption(runType));
    main_.StatusPanelWidgets().Show();
}

void ResultsGridPart::ApplyColumns(bool sampleWidths)
{
    // A copy is needed, because StoreColumns replaces the settings' layout further down while the
    // original widths are still to be read.
    const ColumnLayout columns = main_.Settings().ResultsColumns;
    if (columns.isEmpty())
        return;
    // Moves and resizes below emit header signals. Without this flag StoreColumns would write the
    // half-applied layout over the settings.
    applying_ = true;
    QStringList titles;
    for (const ColumnSetting& c : columns)
        titles.append(c.Title);
    model_->SetTitles(titles);
    // The settings hold the columns in the order shown.
    QHeaderView* header = view_->horizontalHeader();
    // Puts every section back at its logical place, from the left, so places already done stay
    // put. Shown order 2, 0, 1 becomes 0, 2, 1 after the first move and 0, 1, 2 after the second.
    if (header->sectionsMoved())
        for (int logical = 0; logical < header->count(); ++logical)
            header->moveSection(header->visualIndex(logical), logical);
    // A width of 0 is how StoreColumns records a hidden column; negative widths are raised to it.
    for (int c = 0; c < columns.size(); ++c)
        SetGridColumnWidth(*view_, c, std::max(columns[c].Width, 0));
    applying_ = false;
    if (!sampleWidths) {
        StoreColumns();
        return;
    }
    SetColumnWidths(false);
    // Widths the settings brought are the ones the user left: the samples narrow none of them
    // (a heading the user saw whole stays whole).
    if (main_.Settings().ResultsWidthsFromFile) {
        // SetColumnWidths has just stored the sample widths, so the copied ones are put back under
        // the flag and then stored again. Columns that are hidden or have no width are left alone.
        applying_ = true;
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].Width > 0 && !view_->isColumnHidden(c) && view_->columnWidth(c) > 0)
                SetGridColumnWidth(*view_, c, columns[c].Width);
        applying_ = false;
        StoreColumns();
    }
    // The names to come are the next session's: the width left by the names of an earlier one is
    // the most the column takes.
    nameWidthAtSessionStart_ = 0;
    StartFollowingSessionNames();
}

void ResultsGridPart::SetColumnWidths(bool resetAll)
{
    view_->SetRowHeight(main_.Settings().TimingWindowRowSpace);
    view_->SetColumnWidths(resetAll, main_.Model().ResultsDigits);
    // The model takes over the view's font once the view has set its widths.
    model_->SetFont(view_->font());
    StoreColumns();
}

// Writes titles and widths in the order shown, which is the order ApplyColumns expects.
// NumberColumn is therefore a shown position, not a logical index: with "Pos", "Nr", "Name" on
// screen it is 1. The first "Nr" wins if there are two, and -1 means none.
void ResultsGridPart::StoreColumns()
{
    if (applying_)
        return;
    ColumnLayout columns;
    int numberColumn = -1;
    for (int logical : GridColumnsInOrder(*view_)) {
        const QString title = grid_.Title(logical);
        if (title == QLatin1StringView("Nr") && numberColumn < 0)
            numberColumn = int(columns.size());
        columns.append(ColumnSetting{title, view_->isColumnHidden(logical) ? 0 : view_->columnWidth(logical)});
    }
    main_.Settings().ResultsColumns = columns;
    main_.Settings().NumberColumn = numberColumn;
}

// Starts from the catalogue's list each time, so unsorting brings its own order back.
void ResultsGridPart::FillFieldList(bool sorted)
{
    fieldList_ = ColumnCatalogue::OfferedTitles();
    if (sorted)
        fieldList_.sort(Qt::CaseInsensitive);
}

// A repeated call returns the part already there instead of building a second grid into the panel.
ResultsGridPart& InstallResultsGrid(TfrmMain& main)
{
    if (ResultsGridPart* existing = FindResultsGrid(main))
        return *existing;
    return *new ResultsGridPart(main);
}

ResultsGridPart* FindResultsGrid(const TfrmMain& main)
{
    // Gives null until the part has been built, so callers must check it.
    return main.findChild<ResultsGridPart*>(QStringLiteral("ResultsGridPart"), Qt::FindDirectChildrenOnly);
}
