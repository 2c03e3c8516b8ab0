// The report side of the spreadsheet export window: the Reports tab's Export buttons and
// "Export All" over the report exports of the race model.

#include "export/excelinterface.h"

#include "export/sheet/sheetworkbook.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The cell box, sheet box and button of a report row.
struct ReportRowNames
{
    ModelReport Report;
    const char* Cell;
    const char* Sheet;
    const char* Button;
};
// The strings are object names on the Reports tab and must match them exactly, capitals included.
// The button names are also the keys of ReportExports.
constexpr ReportRowNames kReportRows[] = {
    {ModelReport::FastLap, "edtFastLapCell", "cbxFastLapSheet", "btnExportFastLap"},
    {ModelReport::Theoretical, "edtTheoreticalCell", "cbxtheoreticalSheet", "btnExporttheoretical"},
    {ModelReport::BestLapSectors, "edtBestLapSectorsCell", "cbxBestLapSectorsSheet", "btnExportBestLapSectors"},
    {ModelReport::BestSectors, "edtBestSectorsCell", "cbxBestSectorsSheet", "btnExportBestSectors"},
    {ModelReport::Tow, "edtTowReportsCell", "cbxTowReportsSheet", "btnExportTowReports"},
    {ModelReport::Stints, "edtStintReportCell", "cbxStintReportSheet", "btnStintReport"},
};

// A report without a row in the table gets the first row, the fast lap's boxes, so a new
// ModelReport value needs its own row above.
const ReportRowNames& RowNamesOf(ModelReport report)
{
    for (const ReportRowNames& row : kReportRows)
        if (row.Report == report)
            return row;
    return kReportRows[0];
}

} // namespace

// Gives the report exports their view of the window as callbacks and then ties each button name to
// its action. The callbacks read the window when they are called, so a workbook connected later,
// or an option ticked later, counts without a new call of this method.
void TfrmExcelInterface::InstallReportExports()
{
    ReportExportServices services;
    services.Model = services_.Model;
    services.workbook = [this] { return ReportWorkbook; };
    services.sheetNames = [this] {
        // Every sheet box of the tab holds the same list; the hidden track-map box is the reference.
        QStringList names;
        for (int i = 0; i < cbxTrackMapSheet->count(); ++i)
            names.append(cbxTrackMapSheet->itemText(i));
        return names;
    };
    // Called while the model may be held (the sector log): no window opens, a missing workbook
    // fails the report with its message.
    services.reconnect = [this] { ConnectFile(edtReportWorkbook, false, false, false); };
    services.options = [this] { return CurrentReportOptions(); };
    services.look = [this] { return services_.reportLook ? services_.reportLook() : ReportLook{}; };
    services.caption = [this](const QString& text) { setWindowTitle(text); };
    services.message = [](const QString& text) { ShowMessageBox(text, MessageIcon::Warning); };
    services.holdModel = services_.holdModel;
    reports_ = std::make_unique<ReportExport>(std::move(services));

    // The fast lap is left out because its button goes through ExportFastLap, which locks the
    // buttons and starts the export from the event loop. The report is copied into each handler.
    for (const ReportRowNames& row : kReportRows)
        if (row.Report != ModelReport::FastLap)
            ReportExports.insert(QString::fromLatin1(row.Button),
                                 [this, report = row.Report] { ExportReport(report); });
    ReportExports.insert(QStringLiteral("btnExportFastLap"), [this] { ExportFastLap(); });
    ReportExports.insert(QStringLiteral("btnExportAll"), [this] { btnExportAllClick(); });
    ReportExports.insert(QStringLiteral("btnExportSectorTimesLog"), [this] { ExportSectorTimesLog(); });
    ReportExports.insert(QStringLiteral("btnExportSectorAverages"), [this] { ExportSectorAverages(); });
    // Needs reports_ made above. Without a database sectorLog_ stays null, and
    // ExportSectorTimesLog then returns at once.
    if (services_.Database)
        sectorLog_ = std::make_unique<SectorTimesLog>(*reports_, *services_.Database);
}

ReportOptions TfrmExcelInterface::CurrentReportOptions() const
{
    // A box that is not found counts as unticked, so a misspelt name gives no error, just an
    // option that stays off.
    const auto checked = [this](const char* name) {
        const auto* box = tabReports->findChild<QCheckBox*>(QString::fromLatin1(name));
        return box && box->isChecked();
    };
    ReportOptions options;
    options.ClearCells = checked("mnuClearCells");
    options.CarColours = checked("cbxCarColors");
    options.Speed = checked("ckSpeed");
    options.Engine = checked("ckEngine");
    options.TimeOfDay = checked("ckIncludeTOD");
    options.ByDriver = checked("ckByDriver");
    options.Physical = checked("cbxSn");
    options.Track = checked("cbxTn");
    options.Logical = checked("cbxLn");
    options.Pit = checked("cbxPn");
    options.Intermediates = checked("cbxIn");
    if (const auto* laps = tabReports->findChild<QLineEdit*>(QStringLiteral("edtLapsToAverage")))
        options.LapsToAverage = laps->text();
    return options;
}

// Reads the cell and sheet boxes at the moment of the export. A box that is not found leaves that
// part of the target at its default. False means that there is no model or that Run reported
// failure.
bool TfrmExcelInterface::ExportReport(ModelReport report)
{
    if (!services_.Model)
        return false;
    const ReportRowNames& names = RowNamesOf(report);
    ReportTarget target;
    if (const auto* cell = tabReports->findChild<QLineEdit*>(QString::fromLatin1(names.Cell)))
        target.Cell = cell->text();
    if (const auto* sheet = tabReports->findChild<QComboBox*>(QString::fromLatin1(names.Sheet)))
        target.Sheet = sheet->currentText();
    return reports_->Run(report, target);
}

// Locks the buttons at once and leaves the export to a zero timer, so the click handler returns to
// the event loop first. With the window as context, nothing runs if it is destroyed before then.
void TfrmExcelInterface::ExportFastLap()
{
    for (QPushButton* button : ReportButtons)
        button->setEnabled(false);
    QTimer::singleShot(0, this, [this] { RunFastLap(); });
}

bool TfrmExcelInterface::RunFastLap()
{
    // Done here too, because btnExportAllClick calls this method directly and not through
    // ExportFastLap.
    for (QPushButton* button : ReportButtons)
        button->setEnabled(false);
    const bool done = ExportReport(ModelReport::FastLap);
    // Enabled again however the export ended, a failed one included.
    for (QPushButton* button : ReportButtons)
        button->setEnabled(true);
    return done;
}

// Runs four reports one after another; Tow and Stints have only their own buttons. The fast lap is
// run directly, because through ExportFastLap's timer it would come after the other three.
void TfrmExcelInterface::btnExportAllClick()
{
    RunFastLap();
    ExportReport(ModelReport::Theoretical);
    ExportReport(ModelReport::BestLapSectors);
    ExportReport(ModelReport::BestSectors);
    ShowMessageBox(QStringLiteral("Export Complete. Continue."));
}

// One button starts and stops the log, and its text is the only record here of which click comes
// next: "Abort" means that a log is running. Whoever changes these texts must change the
// comparison and SectorLogSlice along with them.
void TfrmExcelInterface::ExportSectorTimesLog()
{
    auto* button = tabReports->findChild<QPushButton*>(QStringLiteral("btnExportSectorTimesLog"));
    if (!sectorLog_ || !button)
        return;
    if (button->text() == QLatin1String("Abort")) {
        button->setText(QStringLiteral("Export"));
        // The slice queued earlier still arrives after this. The chain of slices ends when Step
        // returns false.
        sectorLog_->Abort();
        return;
    }
    button->setText(QStringLiteral("Abort"));
    const auto* cell = tabReports->findChild<QLineEdit*>(QStringLiteral("edtSectorTimesLogCell"));
    // Without a cell box the log starts at A1.
    sectorLog_->Start(cell ? cell->text() : QStringLiteral("A1"));
    QTimer::singleShot(0, this, [this] { SectorLogSlice(); });
}

// Writes the log in slices. As long as Step returns true, the next slice is queued behind the
// waiting events; on false nothing more is queued and the button goes back to "Export". Everything
// runs on the window's own thread, so a longer slice would delay clicks by as much.
void TfrmExcelInterface::SectorLogSlice()
{
    // A few milliseconds of rows, then the event loop (where "Abort" is clicked), then again.
    if (sectorLog_->Step(std::chrono::milliseconds(4))) {
        QTimer::singleShot(0, this, [this] { SectorLogSlice(); });
        return;
    }
    if (auto* button = tabReports->findChild<QPushButton*>(QStringLiteral("btnExportSectorTimesLog")))
        button->setText(QStringLiteral("Export"));
}

bool TfrmExcelInterface::ExportSectorAverages()
{
    if (!services_.Database)
        return false;
    ReportTarget target;
    if (const auto* cell = tabReports->findChild<QLineEdit*>(QStringLiteral("edtSectorAverageCell")))
        target.Cell = cell->text();
    if (const auto* sheet = tabReports->findChild<QComboBox*>(QStringLiteral("cbxSectorAverageSheet")))
        target.Sheet = sheet->currentText();
    // The leading "::" picks the free function. Without it the name would mean this method, which
    // takes no arguments.
    return ::ExportSectorAverages(*reports_, *services_.Database, target, sectorIndexMadeUnder_);
}
