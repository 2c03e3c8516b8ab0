#include "reports/analyses/laptimereport.h"

#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

LapTimeReport::LapTimeReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock)
    : QObject(&window), window_(window), db_(db), analysis_(model, db, inputLock)
{
    setObjectName(QStringLiteral("lapTimeReport"));
    TAnalysisWindow* w = &window;
    analysis_.Calls.classShown = [w](const QString& className) { return w->Classes().IsShown(className); };
    window.report.rebuild = [this] { FormShow(true); };
    window.report.update = [this](const ModelChangeSet&) { CalculateLapTimes(); };
    // "Manual Update" holds back every computation the lap dispatcher asks for.
    window.report.follows = [this](RefreshEvent event) {
        return event != RefreshEvent::Laps || !On("mnuManualUpdate");
    };
    const auto command = [this, w](const char* name, void (LapTimeReport::*handler)()) {
        if (QAction* item = w->Item(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    command("mnuLapsToAverage", &LapTimeReport::mnuLapsToAverageClick);
    command("mnuExcludeSlowLaps", &LapTimeReport::mnuExcludeSlowLapsClick);
    command("mnuExcludeShortStint", &LapTimeReport::mnuExcludeShortStintClick);
}

bool LapTimeReport::On(const char* name) const
{
    const QAction* item = window_.Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

void LapTimeReport::ReadOptions()
{
    LapTimeOptions& o = analysis_.Options;
    o.SectionAnalysis = On("mnuSectionAnalysis");
    if (o.SectionAnalysis)
        for (const QAction* item : window_.SectionItems())
            if (item->isChecked()) {
                QString caption = item->text();
                if (const qsizetype amp = caption.indexOf(QLatin1Char('&')); amp >= 0)
                    caption.remove(amp, 1);
                o.SelectedSection = caption;
                break;
            }
    o.ShowAll = On("mnuShowAll");
    o.ExcludeOtherClasses = On("mnuExcludeOtherClasses");
    o.SortByLapTimes = On("mnuSortByLapTimes");
    o.VsLaps = On("mnuVsLaps");
    o.TimeOfDay = On("mnuTOD");
    o.ShowSpeed = On("mnuShowSpeed");
    o.ShowAverages = On("mnuShowAverages");
    o.TowFilter = On("mnuTowFilter");
    o.HighlightTow = On("mnuHighlightTow");
    o.StintAverages = On("mnuStintAverages");
    o.Hundredths = On("mnusnn");
    o.ExcludeSlowLaps = On("mnuExcludeSlowLaps");
    o.ExcludeShortStint = On("mnuExcludeShortStint");
    o.ShowMinutes = window_.Model && window_.Model->ShowMinutes;
    o.ReportDigits = reportDigits ? reportDigits() : 4;
    o.Floating = !window_.Docked();
}

void LapTimeReport::FormShow(bool clear)
{
    // Nothing before the session database is there.
    if (!db_.SessionLogTable)
        return;
    window_.ppmMenuPopup();
    ReportGrid& results = window_.Results();
    if (clear) {
        LapTimeAnalysis::ClearCells(results.Grid());
        results.Model().Publish();
    }
    ReadOptions();
    window_.setWindowTitle(analysis_.Caption());
    CalculateLapTimes();
}

void LapTimeReport::CalculateLapTimes()
{
    ReadOptions();
    window_.setWindowTitle(analysis_.CalculatingCaption());
    ReportGrid& results = window_.Results();
    ResultsGrid& grid = results.Grid();
    LiveSectionsView& view = results.View();
    // The grid keeps its place unless it shows the last rows, then it follows the new laps.
    const int rowHeight = std::max(1, view.verticalHeader()->defaultSectionSize());
    const int visibleRows = view.viewport()->height() / rowHeight;
    const int topRow = std::max(0, view.rowAt(0));
    const bool follow = visibleRows + topRow + 5 >= grid.RowCount() - 1;
    const uint64_t layout = grid.LayoutVersion();
    const QStringList titles = grid.Titles();
    QString error;
    try {
        analysis_.Calculate(grid);
    } catch (const SqlError& e) {
        error = e.text();
    }
    if (analysis_.Options.ShowAll)
        if (QAction* showAll = window_.Item(QStringLiteral("mnuShowAll")))
            showAll->setChecked(true);
    window_.CarNumberRow = analysis_.CarNumberRow;
    window_.ResultsTable = analysis_.Table();
    if (grid.LayoutVersion() != layout || grid.Titles() != titles)
        results.Model().SetTitles(grid.Titles());
    results.SetFixedRows(analysis_.FirstLapRow);
    results.Model().Publish();
    if (follow)
        view.scrollToBottom();
    if (analysis_.Options.ShowAverages)
        if (QAction* item = window_.Item(QStringLiteral("mnuLapsToAverage")))
            item->setText(analysis_.LapsToAverageCaption());
    if (On("mnuAutoSize") && !window_.Docked()) {
        view.resizeColumnsToContents();
        int width = 0;
        for (int c = 0; c <= analysis_.LastCarColumn && c < grid.ColumnCount(); ++c)
            width += view.columnWidth(c) + 5;
        const int height = rowHeight * grid.RowCount() + 100;
        const QRect screen = window_.screen() ? window_.screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
        window_.resize(std::min(width + 50, screen.width()), std::min(height, screen.height()));
    }
    window_.setWindowTitle(error.isEmpty() ? analysis_.Caption() : analysis_.Caption() + QStringLiteral(" - ") + error);
}

void LapTimeReport::mnuLapsToAverageClick()
{
    const QString answer = InputBox(QStringLiteral("Set Laps To Average"),
                                    QStringLiteral("Number of Laps To Average or % laps to aveage (include %)"),
                                    analysis_.LapsToAverageText());
    analysis_.SetLapsToAverage(answer);
    CalculateLapTimes();
}

bool LapTimeReport::SetLapsToAverage(const QString& answer)
{
    const bool read = analysis_.SetLapsToAverage(answer);
    CalculateLapTimes();
    return read;
}

void LapTimeReport::mnuExcludeSlowLapsClick()
{
    QAction* item = window_.Item(QStringLiteral("mnuExcludeSlowLaps"));
    if (item && item->isChecked()) {
        const QString answer =
            InputBox(QStringLiteral("Exclude Slow Laps - set maximum laptime to include"),
                     QStringLiteral("Enter maximum laptime to include"), analysis_.SlowLapLimitText());
        analysis_.SetSlowLapLimit(answer);
    }
    if (item)
        item->setText(analysis_.ExcludeSlowLapsCaption());
    FormShow(true);
}

void LapTimeReport::mnuExcludeShortStintClick()
{
    QAction* item = window_.Item(QStringLiteral("mnuExcludeShortStint"));
    if (item && item->isChecked()) {
        const QString answer = InputBox(QStringLiteral("Exclude Short Stint - set minimum Stint length"),
                                        QStringLiteral("Enter minimum stint laps to include"),
                                        QString::number(analysis_.MinimumStintLaps));
        if (analysis_.SetMinimumStintLaps(answer))
            item->setText(analysis_.ExcludeShortStintCaption());
    }
    FormShow(true);
}
