// The print command of the quick print window: which grids and maps go into which print document,
// where on the page, and the header and footer of each document.

#include "export/quickprint.h"

#include "app/analysiswindowframe.h"
#include "shared/printmargins.h"
#include "trackmap/trackmapwindow.h"
#include "ui/dialogs.h"
#include "ui/gridprint.h"
#include "ui/headedprint.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The font of the header and footer line.
QFont LineFont()
{
    QFont font;
    font.setPointSize(10);
    return font;
}

// A window shown for printing and put back to its former visibility afterwards. A map window that
// did not exist before stays made (hidden).
class ShownForPrinting
{
public:
    explicit ShownForPrinting(QWidget* window) : ShownForPrinting(window, window && window->isVisible()) {}
    // `wasVisible`: how to leave it (false for a window made just now).
    ShownForPrinting(QWidget* window, bool wasVisible) : window_(window), wasVisible_(wasVisible)
    {
        if (!window_)
            return;
        window_->show();
        window_->raise();
        // A report that cannot be seen all the same (docked on a tab behind another) is made
        // current through its rebuild entry, so that its grid holds what it would show.
        if (auto* frame = qobject_cast<AnalysisWindowFrame*>(window_);
            frame && !frame->CanBeSeen() && frame->report.rebuild)
            frame->report.rebuild();
    }
    ~ShownForPrinting()
    {
        if (window_ && !wasVisible_)
            window_->hide();
    }
    ShownForPrinting(const ShownForPrinting&) = delete;
    ShownForPrinting& operator=(const ShownForPrinting&) = delete;

private:
    QPointer<QWidget> window_;
    bool wasVisible_;
};

// "report.pdf" as the n-th file of a run: "report-n.pdf" in the same folder.
QString NumberedFileName(const QString& file, int n)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + QString::number(n) + suffix);
}

// The run was stopped: by Cancel, or by a printer that failed (reported already).
struct RunStopped
{
};

} // namespace

class QuickPrintRun
{
public:
    QuickPrintRun(TfrmQuickPrint& form, int fontSize)
        : form_(form), printer_(*form.printer_), fontSize_(fontSize), header_(ReportPrintHeader()),
          fileName_(printer_.outputFileName())
    {
        Measure();
    }

    ~QuickPrintRun()
    {
        if (painter_ && painter_->isActive())
            painter_->end();
        // A document that could not start leaves the printer busy for good: a new one with the
        // same choices takes its place, so that the next run (or the set-up) can use it.
        QPrinter* printer = &printer_;
        if (printer->printerState() == QPrinter::Active) {
            form_.RenewPrinter();
            printer = form_.printer_.get();
        }
        // The next run starts again from the file the user chose.
        printer->setOutputFileName(fileName_);
    }

    int Run();
    // Cancel: the document in progress is thrown away and nothing more is printed.
    void Abort();

private:
    const QuickPrintServices& Services() const { return form_.services_; }
    bool InProgress() const { return painter_ != nullptr; }
    void CheckGoingOn() const
    {
        if (aborted_)
            throw RunStopped{};
    }
    // Reports a printer failure and ends the run.
    [[noreturn]] void Fail(const QString& reason);
    void DocumentStarting();
    // The page geometry of the printer as it is now (in device pixels).
    void Measure();

    void Plain();
    // The page header: a new document with the header line.
    void Header();
    // The page footer: the header line at the foot of the page, and the document ends.
    void Footer();
    void EndPlain();
    // Ends the document: plainly when the last print position reached the footer's strip.
    void EndAtBottom();

    QString Title(const QWidget& report) const;
    void PrintReport(const QString& name);
    void PrintMapBesideF2(int mapTop);
    void PrintF3();
    void PrintMap(const QString& key, bool halfPage);

    TfrmQuickPrint& form_;
    QPrinter& printer_;
    const int fontSize_;
    const QString header_;
    int left_ = 0;
    int topOffset_ = 0;
    int leftOffset_ = 0;
    int line_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int y_ = 1;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PrintCanvas> canvas_;
    // The file the printer writes to as the user chose it (empty: a real printer), and the
    // documents begun in this run.
    const QString fileName_;
    int documents_ = 0;
    bool aborted_ = false;
    // Reports and maps in the document in progress, and those in documents that were finished.
    int pending_ = 0;
    int printed_ = 0;
};

void QuickPrintRun::Fail(const QString& reason)
{
    pending_ = 0;
    if (painter_) {
        printer_.abort();
        if (painter_->isActive())
            painter_->end();
        canvas_.reset();
        painter_.reset();
    }
    ShowMessageBox(QStringLiteral("Error Printing! ") + reason, MessageIcon::Error);
    throw RunStopped{};
}

void QuickPrintRun::Abort()
{
    aborted_ = true;
    pending_ = 0;
    if (!painter_)
        return;
    // A printer that cannot take the abort back (a PDF file) has its unfinished file removed.
    const bool pdf = printer_.outputFormat() == QPrinter::PdfFormat;
    const QString file = printer_.outputFileName();
    const bool taken = printer_.abort();
    if (painter_->isActive())
        painter_->end();
    canvas_.reset();
    painter_.reset();
    if (!taken && pdf && !file.isEmpty())
        QFile::remove(file);
}

void QuickPrintRun::Measure()
{
    left_ = int(std::lround(PrintMargins.Left * PrinterPixelsPerInch(printer_)));
    topOffset_ = PrinterOffsetY(printer_);
    leftOffset_ = PrinterOffsetX(printer_);
    line_ = QFontMetrics(LineFont(), &printer_).height();
    pageWidth_ = printer_.width();
    pageHeight_ = printer_.height();
}

void QuickPrintRun::DocumentStarting()
{
    // On a printer every document is a job of its own; into a file, each would overwrite the one
    // before: the second and later documents of the run get numbered names beside the chosen one.
    if (++documents_ > 1 && !fileName_.isEmpty())
        printer_.setOutputFileName(NumberedFileName(fileName_, documents_));
    if (Services().documentStarting)
        Services().documentStarting(printer_);
    if (printer_.docName() != QLatin1String("QuickPrint"))
        printer_.setDocName(QStringLiteral("QuickPrint"));
    Measure();
}

void QuickPrintRun::Plain()
{
    canvas_->brushColour = Qt::white;
    canvas_->penColour = Qt::black;
    canvas_->fontColour = Qt::black;
    canvas_->SetFont(LineFont());
}

void QuickPrintRun::Header()
{
    CheckGoingOn();
    DocumentStarting();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_))
        Fail(QStringLiteral("The printer could not start the document."));
    painter_ = std::move(painter);
    canvas_ = std::make_unique<PrintCanvas>(*painter_);
    Plain();
    canvas_->DrawText(left_, topOffset_, header_);
}

void QuickPrintRun::Footer()
{
    Plain();
    canvas_->DrawText(left_, pageHeight_ - topOffset_ - line_, header_);
    EndPlain();
}

void QuickPrintRun::EndPlain()
{
    const bool ended = painter_->end();
    canvas_.reset();
    painter_.reset();
    if (!ended)
        Fail(QStringLiteral("The printer could not finish the document."));
    printed_ += std::exchange(pending_, 0);
}

void QuickPrintRun::EndAtBottom()
{
    if (y_ >= pageHeight_ - topOffset_)
        EndPlain();
    else
        Footer();
}

QString QuickPrintRun::Title(const QWidget& report) const
{
    const QString eventAndTrack = Services().eventAndTrack ? Services().eventAndTrack() : QStringLiteral("-");
    return PrintedAtTitle(report.windowTitle() + QLatin1Char(' ') + eventAndTrack);
}

void QuickPrintRun::PrintReport(const QString& name)
{
    QWidget* window = Services().report ? Services().report(name) : nullptr;
    const QTableView* grid = window ? window->findChild<QTableView*>(QStringLiteral("sgdResults")) : nullptr;
    if (!grid)
        return;
    const bool group = form_.cbxPrintGroup->isChecked();
    const ShownForPrinting shown(window);
    CheckGoingOn();
    // The map beside F2 starts where F2's grid starts (1 when F2 opens the document).
    const int mapTop = y_;
    if (!InProgress()) {
        Header();
        y_ = topOffset_ + line_;
    }
    y_ = PrintStringGrid(*canvas_, grid, Title(*window), y_, fontSize_, false, 0, false);
    CheckGoingOn();
    ++pending_;
    if (name == QLatin1String("F2") && group && InProgress())
        PrintMapBesideF2(mapTop);
    if (!group)
        Footer();
}

void QuickPrintRun::PrintMapBesideF2(int mapTop)
{
    TfrmCarTracker* map = Services().trackMap ? Services().trackMap() : nullptr;
    if (!map)
        return;
    int x = canvas_->CellRight() + canvas_->TextWidth(QStringLiteral("X"));
    int mapBottom = 0;
    if (0.2 * pageWidth_ > pageWidth_ - x) {
        // Too little width is left beside the grid: the map gets a page of its own.
        Footer();
        Header();
        x = leftOffset_;
        y_ = topOffset_ + line_;
        mapTop = y_;
        mapBottom = pageHeight_;
    } else {
        mapBottom = y_;
        // The grid went on to a new page: the map stands at the top of the last one.
        if (mapTop > mapBottom)
            mapTop = topOffset_;
    }
    mapTop += line_;
    map->PrintTrackMap(*canvas_, x, mapTop, pageWidth_ - x, mapBottom - mapTop);
}

void QuickPrintRun::PrintF3()
{
    QWidget* window = Services().report ? Services().report(QStringLiteral("F3")) : nullptr;
    const QTableView* grid = window ? window->findChild<QTableView*>(QStringLiteral("sgdResults")) : nullptr;
    if (!grid)
        return;
    const ShownForPrinting shown(window);
    Header();
    y_ = topOffset_ + line_;
    y_ = PrintStringGrid(*canvas_, grid, Title(*window), y_, fontSize_, false, 0, false);
    CheckGoingOn();
    ++pending_;
    EndAtBottom();
}

void QuickPrintRun::PrintMap(const QString& key, bool halfPage)
{
    TfrmCarTracker* existing = Services().findMap ? Services().findMap(key) : nullptr;
    const bool wasVisible = existing && existing->isVisible();
    TfrmCarTracker* map = existing ? existing : Services().openMap ? Services().openMap(key) : nullptr;
    if (!map)
        return;
    const ShownForPrinting shown(map, wasVisible);
    CheckGoingOn();
    if (form_.cbxPrintMaps->isChecked()) {
        if (!InProgress()) {
            Header();
            y_ = topOffset_ + line_;
        }
        // Both maps on one page: each half the page high.
        const int mapHeight = pageHeight_ / 2 - topOffset_ - 3 * line_;
        y_ = map->PrintTrackMap(*canvas_, 0, y_, pageWidth_, mapHeight);
        if (halfPage)
            y_ = std::max(y_, pageHeight_ / 2);
        ++pending_;
        return;
    }
    DocumentStarting();
    QString error;
    if (map->PrintMapPage(printer_, false, &error)) {
        ++printed_;
        return;
    }
    // A refused comparison was reported by the map; a printer failure ends the run.
    if (!error.isEmpty())
        Fail(error);
}

int QuickPrintRun::Run()
{
    try {
        try {
            const struct
            {
                const char* name;
                QCheckBox* box;
            } reports[] = {{"F4", form_.cbxPrintF4}, {"F1", form_.cbxPrintF1}, {"F2", form_.cbxPrintF2}};
            for (const auto& report : reports)
                if (report.box->isChecked())
                    PrintReport(QLatin1String(report.name));
            if (InProgress())
                EndAtBottom();
            if (form_.cbxPrintF3->isChecked())
                PrintF3();
            if (form_.cbxPrintSF4->isChecked())
                PrintMap(QStringLiteral("BestLapMap"), true);
            if (form_.cbxPrintSF1->isChecked())
                PrintMap(QStringLiteral("BestSplitsMap"), false);
            if (InProgress())
                EndAtBottom();
        } catch (const std::exception& e) {
            // A grid or map that could not be printed (a page the printer would not start).
            Fail(QString::fromUtf8(e.what()));
        }
    } catch (const RunStopped&) {
        // The reports of a document that was given up are not counted; those printed before are.
        if (InProgress())
            Abort();
    }
    return printed_;
}

void TfrmQuickPrint::PrintReports()
{
    if (run_)
        return;
    const QString copiesText = cbxCopies->currentText().trimmed();
    bool ok = false;
    const int copies = copiesText.toInt(&ok);
    if (!ok || copies < 1) {
        ShowMessageBox(QLatin1Char('\'') + cbxCopies->currentText() +
                           QStringLiteral("' is not a valid number of copies"),
                       MessageIcon::Error);
        return;
    }
    // Nowhere to print to (no printer on the system, no file chosen): the set-up comes first.
    if (!HasPrintDestination(*printer_) && !PickPrinter(*printer_, this))
        return;
    printer_->setCopyCount(copies);
    printer_->setDocName(QStringLiteral("QuickPrint"));
    int printed = 0;
    {
        QuickPrintRun run(*this, FontSize());
        run_ = &run;
        printed = run.Run();
        run_ = nullptr;
    }
    ShowMessageBox(QString::number(printed) + QStringLiteral(" Reports Printed."));
    hide();
}

void TfrmQuickPrint::Cancel()
{
    if (run_)
        run_->Abort();
    hide();
}
