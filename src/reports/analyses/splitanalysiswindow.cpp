#include "reports/analyses/splitanalysiswindow.h"

#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"
#include "shared/timetext.h"
#include "ui/classitems.h"

#include <QAction>
#include <QPointer>

#include <memory>

namespace {

bool SplitItemChecked(const TAnalysisWindow& window, const char* name)
{
    const QAction* item = window.Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

// The options of the window's items as the table reads them.
void ReadSplitOptions(TAnalysisWindow& window, SplitAnalysisOptions& options)
{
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
    QPointer<TAnalysisWindow> self(&window);
    SplitAnalysisServices services;
    services.classItem = [self](const QString& className) -> std::optional<bool> {
        if (!self)
            return std::nullopt;
        for (const QAction* item : self->ClassItems())
            if (ClassOfItem(item).compare(className, Qt::CaseInsensitive) == 0)
                return item->isChecked();
        return std::nullopt;
    };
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
        return SplitItemChecked(*self, "mnuAllRatings") || (item && item->isChecked());
    };
    services.captionChanged = [self](const QString& caption) {
        if (self)
            self->setWindowTitle(caption);
    };
    return services;
}

// The texts of one cell kind.
QString SplitTimeText(const QVariant& value, int divisor)
{
    if (value.isNull())
        return QString();
    const int64_t time = value.toLongLong();
    if (time <= 0 || time >= kNoSplitTime)
        return QString();
    return FormatSeconds(double(time) / (1000.0 * divisor), true, 3);
}

QString SplitDeltaText(const QVariant& value, int divisor)
{
    if (value.isNull())
        return QString();
    return QString::number(double(value.toLongLong()) / (1000.0 * divisor), 'f', 3);
}

QString SplitNumberText(const QVariant& value)
{
    return value.isNull() || value.toLongLong() == 0 ? QString() : QString::number(value.toLongLong());
}

// Fills the grid's rows from the table in its current order: the plain texts of every column.
void DisplaySplitRows(TAnalysisWindow& window, SplitAnalysisTable& split, const RaceModel& model)
{
    ResultsGrid& grid = window.Results().Grid();
    ReportTable* table = split.Table();
    std::vector<std::pair<int64_t, QVariantList>> rows;
    if (table) {
        try {
            rows = table->readRows();
        } catch (const SqlError&) {
            rows.clear();
        }
    }
    const int divisor = std::max(1, int(model.ViewSession.TimeDivisor));
    const bool average = split.SectionColumnCount() == 7;
    const bool bySections = split.Titles().size() > 8 && split.Titles().at(8) == QLatin1String("Nr");
    const QStringList& sectionColumns = split.SectionColumns();
    grid.SetRowCount(int(rows.size()) + 1);
    int gridRow = 1;
    for (const auto& [rowId, values] : rows) {
        const auto at = [&values](int column) { return column < values.size() ? values.at(column) : QVariant(); };
        for (int column = 0; column < grid.ColumnCount(); ++column)
            grid.SetCell(column, gridRow, QString());
        grid.SetCell(1, gridRow, SplitNumberText(at(1)));
        grid.SetCell(2, gridRow, at(2).toString());
        grid.SetCell(3, gridRow, at(3).toString());
        grid.SetCell(4, gridRow, at(5).toString());
        grid.SetCell(5, gridRow, SplitTimeText(at(6), divisor));
        grid.SetCell(6, gridRow, SplitDeltaText(at(8), divisor));
        grid.SetCell(7, gridRow, SplitDeltaText(at(9), divisor));
        int column = split.FirstSectionColumn();
        int tableColumn = 11;
        for (const QString& name : sectionColumns) {
            if (name.isEmpty())
                continue;
            // A section without a time shows neither a gap nor a rank.
            const bool timed = SplitTimeText(at(tableColumn), divisor).size() > 0;
            const auto section = [&](int offset) {
                return offset == 0 || timed ? at(tableColumn + offset) : QVariant();
            };
            if (bySections) {
                grid.SetCell(column, gridRow, at(2).toString());
                grid.SetCell(column + 1, gridRow, SplitTimeText(section(0), divisor));
                grid.SetCell(column + 2, gridRow, SplitDeltaText(section(1), divisor));
            } else {
                grid.SetCell(column, gridRow, SplitTimeText(section(0), divisor));
                grid.SetCell(column + 1, gridRow, SplitDeltaText(section(1), divisor));
                grid.SetCell(column + 2, gridRow, SplitNumberText(section(2)));
            }
            if (average) {
                grid.SetCell(column + 3, gridRow, SplitTimeText(section(7), divisor));
                grid.SetCell(column + 4, gridRow, SplitTimeText(section(6), divisor));
                grid.SetCell(column + 5, gridRow, SplitDeltaText(section(8), divisor));
                grid.SetCell(column + 6, gridRow, SplitTimeText(section(9), divisor));
            } else {
                grid.SetCell(column + 3, gridRow, SplitNumberText(section(3)));
                grid.SetCell(column + 4, gridRow, SplitTimeText(section(4), divisor));
                grid.SetCell(column + 5, gridRow, SplitTimeText(section(5), divisor));
            }
            column += split.SectionColumnCount();
            tableColumn += 11;
        }
        if (column + 1 < grid.ColumnCount()) {
            grid.SetCell(column, gridRow, at(4).toString());
            grid.SetCell(column + 1, gridRow, at(10).toString());
        }
        ++gridRow;
    }
    window.Results().Model().Publish();
}

} // namespace

void WireSplitAnalysis(TAnalysisWindow& window, TfrmMain& main)
{
    auto split = std::make_shared<SplitAnalysisTable>(main.Model(), TheSessionDatabase(), main.Input());
    split->Services = SplitServicesOf(window);
    TAnalysisWindow* self = &window;
    RaceModel* model = &main.Model();
    const auto display = [self, split, model] { DisplaySplitRows(*self, *split, *model); };
    window.hooks.displayResults = display;
    const auto run = [self, split, display](SplitRefresh reason) {
        ReadSplitOptions(*self, split->Options);
        split->Refresh(reason);
        self->AverageCount = split->Options.AverageCount;
        if (split->ShowAllTurnedOn())
            if (QAction* showAll = self->Item(QStringLiteral("mnuShowAll")))
                showAll->setChecked(true);
        self->ResultsTable = split->Table();
        self->FirstSectionColumn = split->FirstSectionColumn();
        self->SectionColumnCount = split->SectionColumnCount();
        if (split->Table() && reason == SplitRefresh::Rebuild) {
            // The order chosen by the titles holds for the table made anew.
            const ReportSortOrder& order = self->SortOrder;
            if (order.First != QLatin1String("Rank") || !order.Previous.isEmpty()) {
                try {
                    split->Table()->sortBy(order.First, order.Previous);
                } catch (const SqlError&) {
                    split->Table()->setCurrentIndex(QStringLiteral("Rank"));
                }
            }
        }
        if (!split->Titles().isEmpty() && self->Results().Grid().Titles() != split->Titles())
            self->Results().Model().SetTitles(split->Titles());
        display();
        if (reason == SplitRefresh::Rebuild)
            self->SetColumnWidths();
    };
    window.report.rebuild = [run] { run(SplitRefresh::Rebuild); };
    window.report.update = [self, split, run](const ModelChangeSet& changes) {
        if (self->UpdateAskedByDispatcher() || split->NeedsRefill(changes))
            run(SplitRefresh::Refill);
    };
}
