/*
 * Connects the split analysis table to its window through hooks that the window calls. A run reads
 * the window's options, refreshes the table, copies the results the window needs back to it, and
 * then fills and styles the grid. The table and the styler are held in shared pointers captured by
 * the hooks, so they live as long as those hooks do. A rebuild also applies the chosen sort order
 * again and sets the column widths, while a refill leaves both alone.
 */
#include "reports/analyses/splitanalysiswindow.h"

#include "app/core/gridstylesettingsfill.h"
#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/core/analysiscellstyle.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/core/splitgrid.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "ui/classitems.h"
#include "ui/gridautosize.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>

#include <algorithm>

#include <memory>

namespace {

// An item the window does not have counts as unticked.
bool SplitItemChecked(const TAnalysisWindow& window, const char* name)
{
    const QAction* item = window.Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

// The options of the window's items as the table reads them.
void ReadSplitOptions(TAnalysisWindow& window, SplitAnalysisOptions& options)
{
    // These are read before each refresh and overwrite what the table had, so an option changed by
    // the table itself must be written back to the window to last.
    options.ShowAll = SplitItemChecked(window, "mnuShowAll");
    options.ShowByDrivers = SplitItemChecked(window, "mnuShowbyDrivers");
    options.ExcludeOtherClasses = SplitItemChecked(window, "mnuExcludeOtherClasses");
    options.VsP1 = SplitItemChecked(window, "mnuVsP1");
    options.VsCar = SplitItemChecked(window, "mnuVsCar");
    options.AverageTimes = SplitItemChecked(window, "mnuAverageTimes");
    options.BestRollingLap = SplitItemChecked(window, "mnuBestRollingLap");
    options.UseDatabase = SplitItemChecked(window, "mnuUseDatabase");
    options.SortByIndividualSections = SplitItemChecked(window, "mnuSortbyIndividualSections");
    options.Docked = window.Docked();
    options.AverageCount = window.AverageCount;
    options.CompareCarNumber = window.CompareCarNumber;
}

SplitAnalysisServices SplitServicesOf(TAnalysisWindow& window)
{
    // Each callback holds a guarded pointer and tests it, so a call after the window is gone gets
    // a neutral answer instead of touching a dead object.
    QPointer<TAnalysisWindow> self(&window);
    SplitAnalysisServices services;
    // The answer has three states: ticked, unticked, or no value when no item stands for the
    // class. The class name is compared without regard to case.
    services.classItem = [self](const QString& className) -> std::optional<bool> {
        if (!self)
            return std::nullopt;
        for (const QAction* item : self->ClassItems())
            if (ClassOfItem(item).compare(className, Qt::CaseInsensitive) == 0)
                return item->isChecked();
        return std::nullopt;
    };
    // The rating is empty when the window has no ratings file or the driver has no entry in it.
    services.rating = [self](const QString& driver) {
        return self && self->Ratings
                   ? self->Ratings->ReadString(QStringLiteral("Driver Classification"), driver, QString())
                   : QString();
    };
    services.ratingShown = [self](const QString& rating) {
        if (!self)
            return true;
        // The rating's item is made as its first driver appears.
        const QAction* item = self->RatingItem(rating);
        // The item is looked up before this test, so that happens even when "mnuAllRatings" is
        // ticked. With it unticked, a rating without an item is not shown.
        return SplitItemChecked(*self, "mnuAllRatings") || (item && item->isChecked());
    };
    services.captionChanged = [self](const QString& caption) {
        if (self)
            self->setWindowTitle(caption);
    };
    return services;
}

// Reads the window's items and the main window's options into the grid's options.
SplitGridOptions ReadSplitGridOptions(TAnalysisWindow& window, TfrmMain& main)
{
    const auto on = [&window](const char* name) { return SplitItemChecked(window, name); };
    SplitGridOptions options;
    options.ShowAsSpeed = on("mnuShowSpeed");
    options.AverageTimes = on("mnuAverageTimes");
    options.SortByIndividualSections = on("mnuSortbyIndividualSections");
    options.ShowByDrivers = on("mnuShowbyDrivers");
    options.Engine = on("mnuEngine");
    options.ExcludeOtherClasses = on("mnuExcludeOtherClasses");
    options.VsP1 = on("mnuVsP1");
    options.VsCar = on("mnuVsCar");
    options.CompareCarNumber = window.CompareCarNumber;
    options.HideDeltas = on("mnuHideDeltas");
    options.HideSectionTimes = on("mnuHideSectionTimes");
    options.HideSectionRank = on("mnuHideSectionRank");
    options.IncludeLap = on("mnuIncludeLap");
    options.IncludeElapsedTime = on("mnuIncludeElapsedTime");
    options.IncludeTOD = on("mnuIncludeTOD");
    options.StandardSections = on("mnuStandardSections");
    options.IntermediateSections = on("mnuIntermediateSections");
    options.LogicalSections = on("mnuLogicalSections");
    options.SpeedTraps = on("mnuSpeedTraps");
    options.PitSections = on("mnuPitSections");
    options.CustomSections = on("mnuCustomSections");
    // These three come from the program's model and settings, not from the window's items.
    options.ShowMinutes = main.Model().ShowMinutes;
    options.DeltaPercentage = main.Model().DeltaPercentage;
    options.ReportDigits = main.Settings().ReportDigits;
    return options;
}

// The colours the painter reads: the program's, F1's own items and the window's colours.
GridStyleSettings SplitPaintSettings(TAnalysisWindow& window, TfrmMain& main)
{
    // The general settings come first, because the lines below replace some of their values with
    // the window's own.
    GridStyleSettings settings =
        MakeGridStyleSettings(main.Settings(), main.Model(), main.Options(), GridKind::AnalysisReport);
    settings.CarColorRows = SplitItemChecked(window, "mnuCarColorRows");
    settings.HeatMap = SplitItemChecked(window, "mnuHeatMap");
    settings.GridColour = int32_t(QColorToColour(window.palette().color(QPalette::Window)));
    settings.FontColour = int32_t(QColorToColour(window.Results().View().palette().color(QPalette::Text)));
    return settings;
}

// The column widths: each column measured from its sample text (hidden without one), then the
// visible columns fitted to their texts.
void SetSplitColumnWidths(TAnalysisWindow& window, TfrmMain& main, bool reset)
{
    LiveSectionsView& view = window.Results().View();
    const ResultsGrid& grid = window.Results().Grid();
    const QStringList samples = SplitColumnSamples(main.Model(), grid.Titles(), ReadSplitGridOptions(window, main),
                                                   window.FirstSectionColumn, window.SectionColumnCount);
    const QFontMetrics metrics(view.font());
    for (int column = 0; column < int(samples.size()); ++column) {
        // Without a reset, a column that is visible and still has a sample keeps its width. A
        // column at width 0 that now has a sample is measured, and a visible one whose sample is
        // now empty goes to 0.
        if (!reset && view.columnWidth(column) > 0 && !samples.at(column).isEmpty())
            continue;
        const QString& sample = samples.at(column);
        // Four pixels are added to the sample's text width: a sample 50 pixels wide gives a column
        // of 54.
        view.SetWidth(column, sample.isEmpty() ? 0 : metrics.horizontalAdvance(sample) + 4);
    }
    if (!reset)
        return;
    AutoSizeGridColumns(&view, 4, false, true);
    // The frozen columns follow the widths of the grid.
    for (int column = 0; column < std::min(5, grid.ColumnCount()); ++column)
        view.SetWidth(column, view.columnWidth(column));
}

// What the window keeps between fills.
struct SplitWindowState
{
    // Made anew by each completed display and read by the cell styler between them.
    AnalysisCellStyler styler;
    // Kept across fills, so that the decision to ask for another rebuild can take earlier attempts
    // into account.
    int refreshAttempts = 0;
};

} // namespace

void WireSplitAnalysis(TAnalysisWindow& window, TfrmMain& main)
{
    // Shared, because several hooks capture the same table and must see the same options and
    // results.
    auto split = std::make_shared<SplitAnalysisTable>(main.Model(), TheSessionDatabase(), main.Input());
    split->Services = SplitServicesOf(window);
    auto state = std::make_shared<SplitWindowState>();
    TAnalysisWindow* self = &window;
    TfrmMain* owner = &main;
    // The styler captures the state rather than a finished style set, so each rebuild of the
    // styler takes effect without setting this callback again.
    window.Results().Model().SetCellStyler(
        [state](const ResultsGrid& grid, int column, int row) { return state->styler.Style(grid, column, row); });
    const auto display = [self, split, state, owner] {
        RaceModel& model = owner->Model();
        ResultsGrid& grid = self->Results().Grid();
        // The grid is filled first, since the styler is rebuilt from the grid's new contents and
        // the model is published only after that.
        const SplitFillEnd end =
            FillSplitGrid(model, split->Table(), split->SectionColumns(), ReadSplitGridOptions(*self, *owner), grid);
        if (SplitRebuildAsked(end, state->refreshAttempts)) {
            // The track gained a section: the table is made again, and shown by that refresh.
            self->Rebuild();
            return;
        }
        const AnalysisPaintLayout layout =
            AnalysisPaintLayout::SplitAnalysis(SplitItemChecked(*self, "mnuSortbyIndividualSections"),
                                               SplitItemChecked(*self, "mnuAverageTimes"), split->SectionColumnCount());
        state->styler.Rebuild(model, SplitPaintSettings(*self, *owner), layout, grid, split->Table());
        self->Results().Model().Publish();
        // The window is fitted only after a complete fill; any other end leaves its size as it
        // was.
        if (end == SplitFillEnd::Filled)
            self->FitToGrid();
    };
    window.hooks.displayResults = display;
    // The hook asks for a full reset, so widths are measured from the samples and then fitted to
    // the texts.
    window.hooks.setColumnWidths = [self, owner] { SetSplitColumnWidths(*self, *owner, true); };
    // The order matters: options in, refresh, results back to the window, sort, titles, display,
    // and widths last.
    const auto run = [self, split, display](SplitRefresh reason) {
        ReadSplitOptions(*self, split->Options);
        split->Refresh(reason);
        // The refresh may have changed the count. Without this line the next run would read the
        // window's old value and undo the change.
        self->AverageCount = split->Options.AverageCount;
        // When the table turned "Show All" on by itself, the item is ticked to match; otherwise
        // the next run would read it as off.
        if (split->ShowAllTurnedOn())
            if (QAction* showAll = self->Item(QStringLiteral("mnuShowAll")))
                showAll->setChecked(true);
        // The window's copies are set before the display, because the column widths are worked out
        // from the section columns kept in the window.
        self->ResultsTable = split->Table();
        self->FirstSectionColumn = split->FirstSectionColumn();
        self->SectionColumnCount = split->SectionColumnCount();
        if (split->Table() && reason == SplitRefresh::Rebuild) {
            // The order chosen by the titles holds for the table made anew.
            const ReportSortOrder& order = self->SortOrder;
            // Rank with no previous order is the default and needs no sorting. Any other choice,
            // such as Rank with a previous order set, is applied again to the new table.
            if (order.First != QLatin1String("Rank") || !order.Previous.isEmpty()) {
                try {
                    split->Table()->sortBy(order.First, order.Previous);
                } catch (const SqlError&) {
                    // If the database refuses the chosen order, the table falls back to Rank and
                    // the run goes on.
                    split->Table()->setCurrentIndex(QStringLiteral("Rank"));
                }
            }
        }
        // Titles are replaced only when there are some and they differ, so a refill with the same
        // columns does not touch them.
        if (!split->Titles().isEmpty() && self->Results().Grid().Titles() != split->Titles())
            self->Results().Model().SetTitles(split->Titles());
        display();
        // The widths come after the display, since they are fitted to the texts now in the grid.
        if (reason == SplitRefresh::Rebuild)
            self->SetColumnWidths();
    };
    window.report.rebuild = [run] { run(SplitRefresh::Rebuild); };
    window.report.update = [self, split, run](const ModelChangeSet& changes) {
        // A request from the dispatcher is enough by itself; otherwise the table judges whether
        // the changes concern it. A tick that meets neither test costs no refresh.
        if (self->UpdateAskedByDispatcher() || split->NeedsRefill(changes))
            run(SplitRefresh::Refill);
    };
}
