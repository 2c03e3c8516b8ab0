/*
 * Fills a best-lap window and carries out two of its lap commands. The window's rebuild and update
 * calls come in through Run, which reads the menu's options, has table_ made or refilled, and then
 * sorts and draws it. DisplayResults can also run alone, as a window hook, and then redraws from
 * the table as it stands. Menu items hold the options, so they are read again for each run and
 * each drawing instead of being kept here. The two lap commands change the model under the input
 * lock and ask for a refresh of the windows after releasing it.
 */
#include "reports/analyses/bestlapreport.h"

#include "app/core/gridstylesettingsfill.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/fastlapedit.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/core/bestlapgrid.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/sqlite.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>

// The calls keep a bare pointer to the window, so they must not be used after it is gone.
BestLapCalls AnalysisWindowCalls(TAnalysisWindow& window)
{
    BestLapCalls calls;
    TAnalysisWindow* w = &window;
    calls.classShown = [w](const QString& className) { return w->Classes().IsShown(className); };
    // Without a ratings file each driver gets an empty rating, which ratingShown accepts, so no
    // driver is left out for a rating.
    calls.ratingOf = [w](const QString& driver) {
        return w->Ratings ? w->Ratings->ReadString(QStringLiteral("Driver Classification"), driver, QString())
                          : QString();
    };
    // A driver without a rating counts with the rated ones; a rating gets its item when first met.
    calls.ratingShown = [w](const QString& rating) {
        if (rating.isEmpty())
            return true;
        const QAction* item = w->RatingItem(rating);
        return !item || item->isChecked();
    };
    return calls;
}

// The report is a child of the window, whose hooks and calls capture `this`; both are tied to the
// same lifetime. table_ shares the model, the database and the input lock with this object.
BestLapReport::BestLapReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock,
                             BestLapReportServices services)
    : QObject(&window), window_(window), model_(model), inputLock_(inputLock), services_(std::move(services)),
      table_(model, db, inputLock)
{
    setObjectName(QStringLiteral("bestLapReport"));
    table_.Calls = AnalysisWindowCalls(window);
    window.report.rebuild = [this] { Run(true); };
    // From the session database a refill is a query over every lap of every merged session: it
    // runs only when a best can have changed (a personal best, a lap invalidated or restored; a
    // merged or restored session rebuilds), not on every lap. The caption follows every update:
    // the rows it keeps are those of the moment it names.
    window.report.update = [this](const ModelChangeSet&) {
        const QAction* database = window_.Item(QStringLiteral("mnuUseDatabase"));
        if (database && database->isChecked() && !window_.UpdateAskedByDispatcher()) {
            // Run is passed over on this path, so the options must be read here for the table to
            // have the current ones.
            ReadOptions();
            table_.Restamp();
            window_.setWindowTitle(table_.Caption());
            return;
        }
        Run(false);
    };
    window.hooks.displayResults = [this] { DisplayResults(); };
    window.hooks.setColumnWidths = [this] { SetColumnWidths(); };
    // The styler is asked cell by cell and answers from what DisplayResults last gave
    // styler_.Rebuild.
    window.Results().Model().SetCellStyler(
        [this](const ResultsGrid& grid, int column, int row) { return styler_.Style(grid, column, row); });
    if (QAction* invalidate = window.Item(QStringLiteral("mnuInvalidateFastLap")))
        connect(invalidate, &QAction::triggered, this, [this] { InvalidateFastLap(); });
    if (QAction* reset = window.Item(QStringLiteral("mnuResetInvalidatedLaps")))
        connect(reset, &QAction::triggered, this, [this] { ResetInvalidatedLaps(); });
    // The fixed columns follow the mouse over the titles.
    LiveSectionsView& view = window.Results().View();
    // Without mouse tracking Qt reports moves only while a button is held. Both viewports are
    // watched: the titles to free the columns, the cells to fix them again.
    view.horizontalHeader()->setMouseTracking(true);
    view.horizontalHeader()->viewport()->installEventFilter(this);
    view.viewport()->setMouseTracking(true);
    view.viewport()->installEventFilter(this);
}

// Only observes: the event goes on to the base class, so clicks, resizing and selection work as
// before.
bool BestLapReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        LiveSectionsView& view = window_.Results().View();
        QHeaderView* header = view.horizontalHeader();
        const auto* move = static_cast<QMouseEvent*>(event);
        const bool onTitles = watched == header->viewport();
        // A move over the cells passes column -1. So does one over the titles beyond the last
        // column, by Qt's own result.
        ToggleFixedColumns(onTitles ? header->logicalIndexAt(move->position().toPoint()) : -1, onTitles);
    }
    return QObject::eventFilter(watched, event);
}

// Over the fixed titles, or the one just after them, only the first column stays fixed; elsewhere
// the columns up to "Driver" are fixed again. With "Driver" at column 3, four columns are fixed,
// and a move over titles 0 to 5 reduces them to one; moving down into the cells brings back four.
// The setter is called only when the count is to change from or to one, as moves come in quick
// succession.
void BestLapReport::ToggleFixedColumns(int column, bool onTitles)
{
    LiveSectionsView& view = window_.Results().View();
    const int fixed = view.FrozenColumns();
    if (onTitles && column >= 0 && column <= fixed + 1) {
        if (fixed != 1)
            view.SetFrozenColumns(1);
    } else if (fixed == 1) {
        view.SetFrozenColumns(window_.Results().Grid().FindExactTitle(QStringLiteral("Driver")) + 1);
    }
}

// The options of titles and cells, used at each drawing. An item the menu lacks counts as off.
BestLapGridOptions BestLapReport::GridOptions() const
{
    const auto on = [this](const char* name) {
        const QAction* item = window_.Item(QString::fromLatin1(name));
        return item && item->isChecked();
    };
    BestLapGridOptions o;
    o.ShowAsSpeed = on("mnuShowSpeed");
    o.ShowByDrivers = on("mnuShowByDrivers");
    o.Engine = on("mnuEngine");
    o.ExcludeOtherClasses = on("mnuExcludeOtherClasses");
    o.HideDeltas = on("mnuHideDeltas");
    o.HideSectionTimes = on("mnuHideSectionTimes");
    o.HideSectionRank = on("mnuHideSectionRank");
    o.StandardSections = on("mnuStandardSections");
    o.IntermediateSections = on("mnuIntermediateSections");
    o.TrapSpeedSections = on("mnuTrapSpeedSections");
    o.CustomSections = on("mnuCustomSections");
    o.ShowMinutes = model_.ShowMinutes;
    o.DeltaPercentage = model_.DeltaPercentage;
    if (services_.reportDigits)
        o.ReportDigits = services_.reportDigits();
    return o;
}

// The options the table is computed with. ShowByDrivers, ExcludeOtherClasses and ShowSpeed are
// also read by GridOptions, so both must be changed together if one of their items gets another
// name.
void BestLapReport::ReadOptions()
{
    const auto on = [this](const char* name) {
        const QAction* item = window_.Item(QString::fromLatin1(name));
        return item && item->isChecked();
    };
    BestLapOptions& o = table_.Options;
    o.TowFilter = window_.Model && window_.Model->TowFilter;
    o.ShowByDrivers = on("mnuShowByDrivers");
    o.UseDatabase = on("mnuUseDatabase");
    o.ExcludeOtherClasses = on("mnuExcludeOtherClasses");
    o.ShowAll = on("mnuShowAll");
    o.AllRatings = on("mnuAllRatings");
    o.DeltaVsBestSectionTime = on("mnuDeltavsBestSectionTime");
    o.ShowSpeed = on("mnuShowSpeed");
    o.Floating = !window_.Docked();
}

void BestLapReport::Run(bool rebuild)
{
    // Brings the run-time menu items up to date before their states are read for this run.
    window_.ppmMenuPopup();
    ReadOptions();
    if (rebuild)
        table_.Rebuild();
    else
        table_.Refill();
    AfterRun();
}

void BestLapReport::AfterRun()
{
    window_.setWindowTitle(table_.Caption());
    // An empty result checked "Show All Cars".
    if (QAction* showAll = window_.Item(QStringLiteral("mnuShowAll")); showAll && table_.Options.ShowAll)
        showAll->setChecked(true);
    // Set on each run, since title double-clicks sort through this pointer and must reach the
    // current table.
    window_.ResultsTable = table_.Table();
    if (ReportTable* table = table_.Table(); table && table_.Error().isEmpty()) {
        // The window's title-click order holds across a rebuild; "Rank" to begin with.
        if (window_.SortOrder.First.isEmpty())
            window_.SortOrder.First = QStringLiteral("Rank");
        // The kept order may name a column the new table cannot sort by. Then the table falls back
        // to its "Rank" index for this run, and this handler leaves SortOrder as it is.
        try {
            table->sortBy(window_.SortOrder.First, window_.SortOrder.Previous);
        } catch (const SqlError&) {
            table->setCurrentIndex(QStringLiteral("Rank"));
        }
    }
    DisplayResults();
}

// Unchanged titles return early, so a plain refresh keeps the widths the user has set or hidden.
void BestLapReport::SetHeaders(const BestLapGridOptions& options)
{
    const QStringList titles = BestLapTitles(model_, options);
    if (window_.Results().Grid().Titles() == titles)
        return;
    // Titles go in first, because SetColumnWidths takes its samples from the titles in the grid.
    window_.Results().Model().SetTitles(titles);
    SetColumnWidths();
}

// Each width is that of a sample text in the view's font plus 4 pixels, so a sample 50 pixels wide
// gives 54. An empty sample hides its column.
void BestLapReport::SetColumnWidths()
{
    LiveSectionsView& view = window_.Results().View();
    const QStringList samples = BestLapColumnSamples(model_, window_.Results().Grid().Titles(), GridOptions());
    const QFontMetrics metrics(view.font());
    for (int column = 0; column < int(samples.size()); ++column)
        view.SetWidth(column, samples.at(column).isEmpty() ? 0 : metrics.horizontalAdvance(samples.at(column)) + 4);
}

// Titles come before the rows, the styler is rebuilt from the filled grid, and only then is the
// grid published, so that new cells are not drawn with the styles of the old ones.
void BestLapReport::DisplayResults()
{
    const BestLapGridOptions options = GridOptions();
    SetHeaders(options);
    ReportGrid& grid = window_.Results();
    const BestLapFillEnd end = FillBestLapGrid(model_, table_.Table(), table_.ReferenceLap(), options, grid.Grid());
    if (end == BestLapFillEnd::MissingSection) {
        // The track gained a section: the table is made again once, and shown by that refresh.
        if (!rebuildAsked_) {
            // Set before the call, because the rebuild can come back into this method. If the
            // section is still missing then, the flag stops a second request and with it an
            // endless loop; the next fill that ends otherwise clears it.
            rebuildAsked_ = true;
            window_.Rebuild();
        }
        return;
    }
    rebuildAsked_ = false;
    GridStyleSettings settings = services_.gridStyle ? services_.gridStyle() : GridStyleSettings();
    settings.CarColorRows =
        window_.Item(QStringLiteral("mnuCarColorRows")) && window_.Item(QStringLiteral("mnuCarColorRows"))->isChecked();
    settings.HeatMap =
        window_.Item(QStringLiteral("mnuHeatMap")) && window_.Item(QStringLiteral("mnuHeatMap"))->isChecked();
    settings.GridColour = int32_t(QColorToColour(window_.palette().color(QPalette::Window)));
    settings.FontColour = int32_t(QColorToColour(grid.View().palette().color(QPalette::Text)));
    styler_.Rebuild(model_, settings, AnalysisPaintLayout::BestLap(BestLapSectionLayout(model_)), grid.Grid());
    grid.Model().Publish();
    // A fill that ended early is still published, but the widths and the window's size stay as
    // they were.
    if (end != BestLapFillEnd::Filled)
        return;
    LiveSectionsView& view = grid.View();
    // Delta columns keep their place and title and only lose their width. This comes before
    // FitToGrid, which adds up the column widths.
    if (options.HideDeltas)
        for (int column = 0; column < grid.Grid().ColumnCount(); ++column)
            if (grid.Grid().Title(column).startsWith(u"Delta"))
                view.SetWidth(column, 0);
    const QAction* autosize = window_.Item(QStringLiteral("mnuAutosize"));
    if (autosize && autosize->isChecked())
        window_.FitToGrid();
}

// Returns the competitor's index and leaves its number in `number`, or returns -1. The row is that
// of the last mouse action; row 0 holds the titles, so it and anything outside the grid give -1
// without a question. A number the model does not know is put to the user once for correction.
int BestLapReport::ChosenCar(QString& number) const
{
    const ResultsGrid& grid = window_.Results().Grid();
    const int row = window_.ActiveRow;
    if (row < 1 || row >= grid.RowCount())
        return -1;
    number = grid.Cell(2, row).trimmed();
    int index = FindCompetitor(model_, number, false);
    if (index < 0) {
        number = InputBox(QStringLiteral("Invalidate Lap"), QStringLiteral("Enter Car Number of Competitor"), number)
                     .trimmed();
        index = FindCompetitor(model_, number, false);
    }
    return index;
}

bool BestLapReport::RefusedWhileReplaying() const
{
    if (!model_.ReplayState.Active)
        return false;
    ShowMessageBox(QStringLiteral("Not available while replaying"));
    return true;
}

void BestLapReport::RefreshWindows()
{
    if (services_.refreshWindows)
        services_.refreshWindows();
}

// The lap is picked and confirmed first, and the lock is taken only for the change itself, so
// input is not held up while a box is open.
void BestLapReport::InvalidateFastLap()
{
    if (RefusedWhileReplaying())
        return;
    QString number;
    const int index = ChosenCar(number);
    if (index < 0)
        return;
    const std::optional<int32_t> lap = FastLapToInvalidate(model_, model_.CompetitorList.at(index));
    if (!lap)
        return;
    const QString question = QStringLiteral("Invalidate Lap #") + QString::number(*lap) + QStringLiteral(" for Car #") +
                             number + QStringLiteral("?");
    if (AskChoice(QStringLiteral("Confirm"), question, {DialogButton::Yes, DialogButton::Abort}, DialogButton::Abort) !=
        DialogButton::Yes)
        return;
    FastLapInvalidation done;
    {
        // An empty unique_lock holds nothing, so without a mutex the block simply runs unlocked.
        // The block ends before RefreshWindows because table_ is given the same mutex, and a
        // std::mutex must not be locked twice by one thread.
        std::unique_lock<std::mutex> lock;
        if (inputLock_)
            lock = std::unique_lock<std::mutex>(*inputLock_);
        // The car may have gone while the box was open.
        const int again = FindCompetitor(model_, number, false);
        // Comparing indexes also catches a car that has moved in the list: confirmed at 5 and now
        // found at 4, it is left unchanged, since `index` would name another competitor.
        if (again != index)
            return;
        // The leading :: picks the free function; without it the member of the same name would be
        // found.
        done = ::InvalidateFastLap(model_, index, *lap);
    }
    RefreshWindows();
    const QString message = InvalidationMessage(done, number);
    if (!message.isEmpty())
        ShowMessageBox(message);
}

// Works like InvalidateFastLap but without a confirmation, and acts on the chosen car as a whole
// instead of one lap.
void BestLapReport::ResetInvalidatedLaps()
{
    if (RefusedWhileReplaying())
        return;
    QString number;
    const int index = ChosenCar(number);
    if (index < 0)
        return;
    {
        std::unique_lock<std::mutex> lock;
        if (inputLock_)
            lock = std::unique_lock<std::mutex>(*inputLock_);
        // The input box in ChosenCar may have been open for a while, so the index is checked again
        // under the lock.
        if (FindCompetitor(model_, number, false) != index)
            return;
        ::ResetInvalidatedLaps(model_, index);
    }
    RefreshWindows();
}
