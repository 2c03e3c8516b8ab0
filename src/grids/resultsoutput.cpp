// The results grid's output: the clipboard texts, the printed grid and the lap CSV of the whole
// field (grids/core/resultscsv.h), asked for by "Save CSV" or written at the close of a session.

#include "app/core/appsettings.h"
#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "grids/core/resultscsv.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/optionset.h"
#include "shared/printmargins.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/gridclipboard.h"
#include "ui/gridprint.h"
#include "ui/headedprint.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cmath>
#include <mutex>

void ResultsGridCommands::CopyToClipboard()
{
    GridToClipboard(&results_.View(), QStringLiteral("\t"));
}

void ResultsGridCommands::CopyToClipboardCsv()
{
    GridToClipboard(&results_.View(), QStringLiteral(","));
}

void ResultsGridCommands::PrintResults()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printDialog(printer))
        return;
    ResultsGridView& view = results_.View();
    const int top = view.verticalScrollBar()->value();
    const int left = view.horizontalScrollBar()->value();

    const TSessionInfo& session = main_.Model().CurrentSession;
    const QString title = PrintedAtTitle(session.EventName + QLatin1Char('-') + session.TrackName);
    PrintHeadedPages(printer, ApplicationTitle, ApplicationTitle, [&](PrintCanvas& canvas, int y) {
        PrintStringGrid(canvas, &view, title, y, 0, false, main_.Model().ResultsDigits, false);
    });
    view.verticalScrollBar()->setValue(top);
    view.horizontalScrollBar()->setValue(left);
}

QString ResultsGridCommands::SaveCSV(bool ask)
{
    RaceModel& model = main_.Model();
    const QString name = ResultsCsvFileName(model.CurrentSession, QDate::currentDate());
    QString file = LogFolder + name;
    if (ask) {
        FileDialogRequest request;
        request.title = QStringLiteral("Save CSV");
        request.folder = LogFolder;
        request.proposed = name;
        request.filter = QStringLiteral("CSV Files|*.csv|All Files|*.*");
        request.defaultSuffix = QStringLiteral("csv");
        request.save = true;
        file = chooseFile(request);
        // A cancelled dialog leaves the caption as it is.
        if (file.isEmpty())
            return {};
    }

    QElapsedTimer timer;
    timer.start();
    const bool basic = main_.Options().isChecked(ProgramOption::BasicCSV);
    QString error;
    bool written = false;
    if (ask) {
        // The menu command runs outside the feed processing: a decoding worker waits meanwhile.
        const std::lock_guard lock(main_.Input().InputLock);
        written = WriteResultsCsv(model, file, basic, &error);
    } else {
        // The session close runs inside the feed processing, which holds what it needs.
        written = WriteResultsCsv(model, file, basic, &error);
    }
    if (!written) {
        ReportFailure(QStringLiteral("The CSV file was not saved. ") + error, ask);
        return {};
    }
    main_.SetCaption(QStringLiteral("SaveCSV:") + QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3) +
                     QStringLiteral("s."));
    return file;
}

void ResultsGridCommands::ReportFailure(const QString& text, bool ask)
{
    if (ask) {
        ShowMessageBox(text, MessageIcon::Error);
        return;
    }
    // The automatic save at the close of a session asks nothing: the text goes to the announcements.
    main_.Model().DebugLog.writeLine(QStringLiteral("*** ") + text);
    main_.AddAnnouncement(text);
}
