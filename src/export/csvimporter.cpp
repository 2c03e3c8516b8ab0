/*
 * Shows the text of a chosen CSV file in a modal dialog and ties that dialog to the rest of the
 * program. InstallCsvImporter gives the WindowSet a factory and the main commands a hook; both
 * share one QPointer, so the hook runs the importer made last and does nothing when there is none.
 * Inside the dialog, ProcessUnicode goes from the offer to disconnect, through the file choice, to
 * reading and showing the text.
 */
#include "export/csvimporter.h"

#include "app/core/startupwindows.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "export/importfile.h"
#include "feed/timingserverconnection.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <memory>

// Empty until a file is first chosen; from then on it takes precedence over the start folder given
// by the main commands.
QString ImportFolder;

namespace {

QCheckBox* ImporterCheckBox(QWidget* parent, const char* name, const char* caption, bool checked, QRect place)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    box->setGeometry(place);
    return box;
}

} // namespace

TfrmCSVImporter::TfrmCSVImporter(CsvImporterServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services))
{
    // The controls have fixed positions and no layout, so a larger window changes nothing but the
    // output box, which resizeEvent stretches.
    setObjectName(QStringLiteral("frmCSVImporter"));
    setWindowTitle(QStringLiteral("CSV Importer"));
    resize(680, 375);
    auto* filename = new QLabel(QStringLiteral("Filename"), this);
    filename->setGeometry(8, 8, 60, 21);
    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    edtFilename->setGeometry(70, 8, 420, 21);
    btnProcess = new QPushButton(QStringLiteral("Process File"), this);
    btnProcess->setObjectName(QStringLiteral("btnProcess"));
    btnProcess->setGeometry(500, 6, 90, 25);
    labSessionCode = new QLabel(QStringLiteral("Session Code"), this);
    labSessionCode->setObjectName(QStringLiteral("labSessionCode"));
    labSessionCode->setGeometry(8, 36, 150, 17);
    auto* gapHeading = new QLabel(QStringLiteral("Calculate GapOnTrack"), this);
    gapHeading->setObjectName(QStringLiteral("Label1"));
    gapHeading->setGeometry(170, 36, 130, 17);
    cbxCrossings = ImporterCheckBox(this, "cbxCrossings", "Crossings", false, QRect(300, 36, 80, 17));
    cbxSections = ImporterCheckBox(this, "cbxSections", "Sections", false, QRect(380, 36, 70, 17));
    cbxPitStops = ImporterCheckBox(this, "cbxPitStops", "Pit Stops", true, QRect(450, 36, 80, 17));
    cbxLaps = ImporterCheckBox(this, "cbxLaps", "Laps/PQRank", true, QRect(530, 36, 100, 17));
    auto* calculate = new QLabel(QStringLiteral("Calculate"), this);
    calculate->setObjectName(QStringLiteral("Label2"));
    calculate->setGeometry(170, 56, 130, 17);
    cbxRaceRank = ImporterCheckBox(this, "cbxRaceRank", "Race Rank", false, QRect(300, 56, 100, 17));
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setGeometry(600, 6, 70, 25);
    btnApply->setEnabled(false); // no report type is recognised: nothing is ever applied
    mmoOutput = new QPlainTextEdit(QStringLiteral("Memo1"), this);
    mmoOutput->setObjectName(QStringLiteral("mmoOutput"));
    mmoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoOutput->setGeometry(8, 80, 664, 280);
    connect(btnProcess, &QPushButton::clicked, this, &TfrmCSVImporter::ProcessUnicode);
}

void TfrmCSVImporter::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps the margins of the initial geometry: at 680 x 375 with the box at y = 80 this gives
    // 664 x 280. Below a window height of 96 the difference would fall under 1, so it is held
    // there.
    mmoOutput->resize(width() - 16, std::max(height() - mmoOutput->y() - 15, 1));
}

void TfrmCSVImporter::ProcessUnicode()
{
    // Asked first: nothing can be imported, so the live feed is dropped only when the user wants.
    if (services_.connected && services_.connected() && services_.disconnect &&
        AskYesNo(QStringLiteral("CSV Importer"),
                 QStringLiteral("Disconnect from the timing server before loading the file?")))
        services_.disconnect();

    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.folder = ImportFolder.isEmpty() ? startFolder_ : ImportFolder;
    request.filter = QStringLiteral("CSV File|*.csv|All Files|*.*");
    const QString file = PickFile(request, this);
    if (file.isEmpty())
        return;
    // Disabled while the file is read and the message box is open; both branches below reach the
    // line that enables it again.
    btnProcess->setEnabled(false);
    edtFilename->setText(file);
    ImportFolder = QDir::toNativeSeparators(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    const ImportFileText read = ReadImportFile(file);
    if (read.Ok) {
        mmoOutput->setPlainText(read.Text);
        ShowMessageBox(QStringLiteral("Could not identify Report Type"));
    } else {
        ShowMessageBox(read.Error, MessageIcon::Error);
    }
    btnProcess->setEnabled(true);
}

CsvImporterServices CsvImporterConnection(std::function<TimingServerConnection*()> connection)
{
    CsvImporterServices services;
    // Asks for the connection at each call instead of keeping the pointer, so a connection
    // replaced later is still found; null counts as not connected.
    services.connected = [connection] {
        const TimingServerConnection* open = connection();
        return open && open->InputConnectionOpen();
    };
    services.disconnect = [connection] {
        if (TimingServerConnection* open = connection())
            open->Disconnect();
    };
    return services;
}

void InstallCsvImporter(TfrmMain& main)
{
    // Held by both lambdas, so it lives as long as either of them. The QPointer inside turns null
    // when the dialog is deleted, for instance by its parent.
    auto made = std::make_shared<QPointer<TfrmCSVImporter>>();
    WindowSet::SetFactory(
        QStringLiteral("TfrmCSVImporter"), [&main, made](const StartupWindowEntry& entry, QWidget* parent) {
            // The lambda keeps a reference to main, so main must outlive the factory's use and the
            // importer's services.
            auto* importer = new TfrmCSVImporter(CsvImporterConnection([&main] { return &main.Connection(); }), parent);
            importer->setObjectName(entry.ObjectName);
            *made = importer;
            // With a null Entry, WindowSet::Create remembers the importer by name but does not put
            // it in the registry.
            return MadeWindow{importer, nullptr};
        });
    if (MainCommands* commands = FindMainCommands(main))
        commands->hooks.runCsvImporter = [made](const QString& replayFolder) {
            if (TfrmCSVImporter* importer = made->data()) {
                // Passed on at every run, since the replay folder can differ from one run to the
                // next.
                importer->SetStartFolder(replayFolder);
                // Modal: it stands above the stay-on-top map and live windows, not under them.
                RaiseAsQuestion(*importer);
                importer->exec();
            }
        };
}
