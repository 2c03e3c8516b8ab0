// One quick print to PDF of everything it offers, with its default choices (reports and maps
// grouped): four report grids of 60 rows and 14 columns with coloured cells, the track map beside
// the third, and the best-lap and best-splits maps (each a window over a 5,500-point outline with
// 30 sections and 25 timing lines) on one page (target 1.5 s).
#include "benchtrack.h"
#include "export/quickprint.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QMainWindow>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

std::unique_ptr<QMainWindow> ReportWindow(const QString& caption)
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(caption);
    auto* grid = new QTableView(window.get());
    grid->setObjectName(QStringLiteral("sgdResults"));
    auto* model = new QStandardItemModel(60, 14, grid);
    for (int column = 0; column < 14; ++column) {
        model->setHorizontalHeaderItem(column, new QStandardItem(QStringLiteral("S%1").arg(column)));
        for (int row = 0; row < 60; ++row) {
            // Row 45 of column 3 reads 1:25.121, from 20 + 45 % 40 and 100 + 3 * 7. The two parts
            // stay within 20 to 59 and 100 to 191, so each text has the same length without
            // padding.
            auto* item = new QStandardItem(QStringLiteral("1:%1.%2").arg(20 + row % 40).arg(100 + column * 7));
            // Colours run in diagonals, one cell in five: 168 of the 840.
            if ((row + column) % 5 == 0)
                item->setBackground(QColor(255, 255, 160));
            model->setItem(row, column, item);
        }
    }
    grid->setModel(model);
    window->setCentralWidget(grid);
    return window;
}

// Member order matters: the form's services point into the maps, reports and folder, so the form
// is declared last and destroyed first. The model and lock outlive the maps that hold pointers to
// them.
struct QuickPrintField
{
    RaceModel model;
    std::mutex lock;
    std::map<QString, std::unique_ptr<QMainWindow>> reports;
    std::map<QString, std::unique_ptr<TfrmCarTracker>> maps;
    QTemporaryDir dir;
    int documents = 0;
    std::unique_ptr<ScopedDialogHandlers> quiet;
    std::unique_ptr<TfrmQuickPrint> form;

    QuickPrintField()
    {
        const int points = 5500;
        FillBenchTrack(model, points);
        FillBenchSections(model, points);
        AddBenchTeamCar(model);
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.CurrentSession.EventName = QStringLiteral("Bench Cup");
        model.CurrentSession.TrackName = QStringLiteral("Oval");
        PointViews(model);
        for (const char* name : {"F1", "F2", "F3", "F4"})
            reports[QLatin1String(name)] = ReportWindow(QStringLiteral("Report ") + QLatin1String(name));
        // These keys must match the ones the services look up below, since at() throws for a key
        // that is not in the map.
        for (const char* key : {"frmCarTracker", "BestLapMap", "BestSplitsMap"}) {
            TrackMapWindowServices services;
            services.Model = &model;
            services.Lock = &lock;
            auto map = std::make_unique<TfrmCarTracker>(QLatin1String(key), MapWindowKind::Extra,
                                                        AnalysisFrameServices{}, services, nullptr);
            // Stopped so that no timer tick adds work to the measured prints.
            map->DisplayTimer->stop();
            map->tmrUpdateCarsInPit->stop();
            map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestSplits"))->setChecked(true);
            maps[QLatin1String(key)] = std::move(map);
        }
        quiet = std::make_unique<ScopedDialogHandlers>(DialogHandlers{[](const QString&, MessageIcon) {}, {}, {}});
        QuickPrintServices services;
        services.report = [this](const QString& name) -> QWidget* { return reports.at(name).get(); };
        services.trackMap = [this] { return maps.at(QStringLiteral("frmCarTracker")).get(); };
        services.findMap = [this](const QString& key) { return maps.at(key).get(); };
        services.eventAndTrack = [] { return QStringLiteral("Bench Cup-Oval"); };
        services.documentStarting = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The counter rises before the remainder is taken, so the names run quick1, quick2,
            // quick3, quick0 and then repeat. At most four files exist however long the run, while
            // documents keeps the full total.
            printer.setOutputFileName(dir.filePath(QStringLiteral("quick%1.pdf").arg(++documents % 4)));
        };
        // Nothing here writes none.ini into the new folder, so no stored choices are read.
        form = std::make_unique<TfrmQuickPrint>(std::move(services), IniFile(dir.filePath("none.ini")), nullptr);
    }
};

void BM_QuickPrintFourGridsAndTwoMapsToPdf(benchmark::State& state)
{
    QuickPrintField field;
    for (auto _ : state)
        field.form->PrintReports();
    // Average documents per PrintReports call: 12 over 4 iterations gives 3. The field is built
    // anew on each run, so both counts start together.
    state.counters["documents"] = double(field.documents) / double(state.iterations());
}
BENCHMARK(BM_QuickPrintFourGridsAndTwoMapsToPdf)->Unit(benchmark::kMillisecond);

} // namespace
