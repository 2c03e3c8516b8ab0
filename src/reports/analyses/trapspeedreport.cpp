/*
 * Keeps the trap-speed table and the window's grid in step. A run reads the options and sort
 * order, rebuilds or refills the table, and then copies its texts into the grid. Database errors
 * do not stop a run; they are added to the window's caption. The display can itself start a
 * rebuild when the trap list has changed, and a flag shared by both methods keeps that from
 * repeating.
 */
#include "reports/analyses/trapspeedreport.h"

#include "grids/core/gridstylesettings.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/changeset.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/core/trapspeedstyle.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/sqlite.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

TrapSpeedReport::TrapSpeedReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db)
    : QObject(&window), window_(window), model_(model), table_(model, db)
{
    setObjectName(QStringLiteral("trapSpeedReport"));
    table_.Calls = AnalysisWindowCalls(window);
    window.report.rebuild = [this] { Run(true); };
    window.report.update = [this](const ModelChangeSet& changes) {
        if (NeedsUpdate(changes))
            Run(false);
    };
    window.hooks.displayResults = [this] { DisplayResults(); };
    window.hooks.setColumnWidths = [this] { SetColumnWidths(); };
    // The styler reads paint_ at the time a cell is styled, so DisplayResults has to set paint_
    // before it restyles the model.
    window.Results().Model().SetCellStyler([this](const ResultsGrid& grid, int column, int row) {
        return StyleTrapSpeedCell(paint_, model_, grid, column, row);
    });
}

bool TrapSpeedReport::On(const char* name) const
{
    // A missing item counts as unticked.
    const QAction* item = window_.Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

void TrapSpeedReport::ReadOptions()
{
    TrapSpeedOptions& o = table_.Options;
    o.ShowByDrivers = On("mnuShowByDrivers");
    o.ExcludeOtherClasses = On("mnuExcludeOtherClasses");
    o.ShowAll = On("mnuShowAll");
    o.AllRatings = On("mnuAllRatings");
    o.IncludeInvalidatedLaps = On("mnuIncludeInvalidatedLaps");
    o.SortByTopSpeed = On("mnuSortByTime");
    o.ShowPitTraps = On("mnuShowPitTraps");
    o.Engine = On("mnuEngine");
    o.TowFilter = model_.TowFilter;
    o.ShowMinutes = model_.ShowMinutes;
    o.ReportDigits = reportDigits ? reportDigits() : 4;
    o.Floating = !window_.Docked();
}

bool TrapSpeedReport::NeedsUpdate(const ModelChangeSet& changes) const
{
    // The tests that need no search come first; the cars are looked at one by one only when these
    // fail.
    if (window_.UpdateAskedByDispatcher() || (changes.sessionChanges() & SessionChangeTrack))
        return true;
    if (changes.allCarChanges() & CarChangeSections)
        return true;
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    // The change set gives car indexes while the table lists car numbers, so index 7 is checked as
    // cars[7].Number. An index outside the current competitors is skipped.
    for (const int32_t car : changes.changedCars())
        if ((changes.carChanges(car) & CarChangeSections) && car >= 0 && car < cars.size() &&
            table_.ListedCars().contains(cars[car].Number))
            return true;
    return false;
}

void TrapSpeedReport::Run(bool rebuild)
{
    window_.ppmMenuPopup();
    ReadOptions();
    // An order chosen in the window wins over the table's. When the window has none, it takes over
    // the table's order further down, after the refresh.
    if (!window_.SortOrder.First.isEmpty()) {
        table_.SortOrder = window_.SortOrder.First;
        table_.PreviousSortOrder = window_.SortOrder.Previous;
    }
    QString error;
    try {
        if (rebuild)
            table_.Rebuild();
        else
            table_.Refill();
    } catch (const SqlError& e) {
        // The error is kept for the caption and the run continues, so the grid is still brought up
        // to date with what the table can give.
        error = e.text();
    }
    window_.setWindowTitle(error.isEmpty() ? table_.Caption() : table_.Caption() + QStringLiteral(" - ") + error);
    // An empty list checked "Show All".
    if (QAction* showAll = window_.Item(QStringLiteral("mnuShowAll")); showAll && table_.Options.ShowAll)
        showAll->setChecked(true);
    window_.ResultsTable = table_.Table();
    if (window_.SortOrder.First.isEmpty())
        window_.SortOrder.First = table_.SortOrder;
    if (rebuild)
        SetColumnWidths();
    // Only the run that found the flag clear may clear it. If a refill finds the trap list
    // changed, DisplayResults calls Run(true), which sets the flag; the display inside that run
    // then sees it and does not ask again.
    const bool outer = !rebuilding_;
    rebuilding_ = rebuilding_ || rebuild;
    DisplayResults();
    if (outer)
        rebuilding_ = false;
}

void TrapSpeedReport::DisplayResults()
{
    TrapSpeedTable::Grid texts;
    try {
        texts = table_.GridTexts();
    } catch (const SqlError& e) {
        // The texts stay empty after an error, so the grid below is reduced to its title row.
        window_.setWindowTitle(table_.Caption() + QStringLiteral(" - ") + e.text());
    }
    // The trap list changed since the table was made: one rebuild.
    if (table_.Table() && table_.NeedsRebuild() && !rebuilding_) {
        Run(true);
        return;
    }
    ReportGrid& results = window_.Results();
    ResultsGrid& grid = results.Grid();
    QStringList titles = texts.rows.isEmpty() ? QStringList() : texts.rows.first();
    // With fewer than five titles the leading columns stand in, so that the driver column at index
    // 4 exists for the width calculation.
    if (titles.size() < 5)
        titles = QStringList{QString(), QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Class"),
                             QStringLiteral("Driver")};
    // New titles mean new columns, so their widths are set here too; unchanged titles leave the
    // widths alone.
    if (grid.Titles() != titles) {
        results.Model().SetTitles(titles);
        SetColumnWidths();
    }
    // The data cells are written anew: an emptied list leaves no stale rows.
    grid.SetRowCount(1);
    // At least one row is kept for the titles, even when there are no texts.
    grid.SetRowCount(std::max<int>(1, int(texts.rows.size())));
    // Starts at 1, because row 0 of the texts was already used for the titles.
    for (int r = 1; r < texts.rows.size(); ++r)
        for (int c = 0; c < texts.rows[r].size(); ++c)
            grid.SetCell(c, r, texts.rows[r][c]);
    LiveSectionsView& view = results.View();
    // A negative index means there is no rating column. This comes after SetColumnWidths, which
    // knows nothing of ratingShown, so that its width does not win.
    if (texts.ratingColumn >= 0)
        view.SetWidth(texts.ratingColumn, texts.ratingShown ? view.horizontalHeader()->defaultSectionSize() : 0);
    // The colouring's settings as they are now, for every cell of this fill.
    paint_ = styleSettings ? styleSettings() : GridStyleSettings();
    paint_.CarColorRows = On("mnuCarColorRows");
    results.Model().Restyle();
    results.Model().Publish();
    // Only a floating window is resized to its contents.
    if (!window_.Docked()) {
        int width = 2 + view.horizontalHeader()->defaultSectionSize();
        for (int c = 0; c < grid.ColumnCount(); ++c)
            width += view.columnWidth(c);
        const int rowHeight = view.verticalHeader()->defaultSectionSize();
        // One spare row, 40 pixels and the height of the window's frame are added. With rows of 15
        // pixels and 20 rows including the titles, that is 15 * 21 + 40 = 355 plus the frame.
        const int height =
            rowHeight * (grid.RowCount() + 1) + 40 + (window_.frameGeometry().height() - window_.height());
        window_.resize(width, height);
    }
}

void TrapSpeedReport::SetColumnWidths()
{
    LiveSectionsView& view = window_.Results().View();
    const QFontMetrics metrics(view.font());
    const auto text = [&](const char* sample) { return metrics.horizontalAdvance(QString::fromLatin1(sample)) + 4; };
    const int standard = text("0000.000");
    // DisplayResults uses these default sizes for the rating column and for the window's size.
    view.horizontalHeader()->setDefaultSectionSize(standard);
    view.verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    const ResultsGrid& grid = window_.Results().Grid();
    // The sample is a minimum; a longer text in column 4 widens the column. Row 0 is left out, as
    // it holds the title.
    int driverWidth = text("XXXXXXXXXXXXXXX");
    for (int r = 1; r < grid.RowCount(); ++r)
        driverWidth = std::max(driverWidth, metrics.horizontalAdvance(grid.Cell(4, r)) + 4);
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const QString title = grid.Title(c);
        int width = standard;
        // The first six columns are known by position, later ones by title, and the rest take the
        // standard width. Width 0 hides a column, as with column 0 or a "Lap" column whose item is
        // unticked.
        if (c == 0)
            width = 0;
        else if (c == 1)
            width = text("XX");
        else if (c == 2)
            width = text("XXXX");
        else if (c == 3)
            width = text("XXXXX");
        else if (c == 4)
            width = driverWidth;
        else if (c == 5)
            width = text("0:00.000");
        else if (title == QLatin1String("R"))
            width = text("XX");
        else if (title == QLatin1String("Lap"))
            width = On("mnuIncludeLap") ? text("XXX") : 0;
        else if (title == QLatin1String("Elapsed"))
            width = On("mnuIncludeElapsedTime") ? text("00:00:00.0000") : 0;
        else if (title == QLatin1String("TOD"))
            width = On("mnuIncludeTOD") ? text("00:00:00.0000") : 0;
        view.SetWidth(c, width);
    }
}
