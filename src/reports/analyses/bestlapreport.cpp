#include "reports/analyses/bestlapreport.h"

#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"

#include <QAction>

BestLapCalls AnalysisWindowCalls(TAnalysisWindow& window)
{
    BestLapCalls calls;
    TAnalysisWindow* w = &window;
    calls.classShown = [w](const QString& className) { return w->Classes().IsShown(className); };
    calls.ratingOf = [w](const QString& driver) {
        return w->Ratings ? w->Ratings->ReadString(QStringLiteral("Driver Classification"), driver, QString())
                          : QString();
    };
    calls.ratingShown = [w](const QString& rating) {
        if (rating.isEmpty())
            return true;
        const QAction* item = w->RatingItem(rating);
        return !item || item->isChecked();
    };
    return calls;
}

BestLapReport::BestLapReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock)
    : QObject(&window), window_(window), table_(model, db, inputLock)
{
    setObjectName(QStringLiteral("bestLapReport"));
    table_.Calls = AnalysisWindowCalls(window);
    window.report.rebuild = [this] { Run(true); };
    window.report.update = [this](const ModelChangeSet&) { Run(false); };
    window.hooks.displayResults = [this] { DisplayResults(); };
}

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
    window_.ResultsTable = table_.Table();
    if (ReportTable* table = table_.Table(); table && table_.Error().isEmpty()) {
        // The window's title-click order holds across a rebuild; "Rank" to begin with.
        if (window_.SortOrder.First.isEmpty())
            window_.SortOrder.First = QStringLiteral("Rank");
        try {
            table->sortBy(window_.SortOrder.First, window_.SortOrder.Previous);
        } catch (const SqlError&) {
            table->setCurrentIndex(QStringLiteral("Rank"));
        }
    }
    DisplayResults();
}

void BestLapReport::DisplayResults()
{
    QList<QStringList> rows;
    try {
        rows = table_.PlainRows();
    } catch (const SqlError& e) {
        window_.setWindowTitle(table_.Caption() + QStringLiteral(" - ") + e.text());
    }
    ReportGrid& grid = window_.Results();
    if (rows.isEmpty()) {
        grid.Grid().SetRowCount(1);
        grid.Model().Publish();
        return;
    }
    grid.Model().SetTitles(rows.first());
    grid.Grid().SetRowCount(int(rows.size()));
    for (int r = 1; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.Grid().SetCell(c, r, rows[r][c]);
    grid.Model().Publish();
}
