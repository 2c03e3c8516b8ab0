/*
 * Builds the quick print dialog, keeps its choices in the program settings and hooks it into the
 * main window. The factory registered at the end runs when a window is to be made: it packs
 * lookups into the main window as callbacks and hands them to the constructor, which creates the
 * controls and then loads the saved choices into them. Hiding the dialog, or destroying it while
 * visible, writes the choices back. One printer object holds the set-up between print commands and
 * can be swapped for a fresh one carrying the same choices.
 */
#include "export/quickprint.h"

#include "app/analysisframeservices.h"
#include "app/analysiswindowframe.h"
#include "app/core/programsettingsstore.h"
#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "trackmap/trackmapwindow.h"
#include "ui/formsettings.h"
#include "ui/pickdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>

namespace {

const QString kQuickPrintSection = QStringLiteral("QuickPrint");

// The object name doubles as the box's key in the settings section, so renaming a box makes its
// saved tick unreadable. The tick set here only lasts until the settings are loaded.
QCheckBox* PrintBox(QWidget* parent, const char* name, const char* caption, int top)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    box->setGeometry(12, top, 200, 19);
    return box;
}

// Editable, so the text may be anything the user types, not just one of the items; whoever reads
// it has to parse and check it.
QComboBox* ChoiceBox(QWidget* parent, const char* name, const QStringList& items, QRect place)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentIndex(0);
    box->setGeometry(place);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default, so a focused one would take over the Enter key.
    // Turning that off leaves Enter with the button made default explicitly.
    button->setAutoDefault(false);
    button->setGeometry(place);
    return button;
}

} // namespace

TfrmQuickPrint::TfrmQuickPrint(QuickPrintServices services, const IniFile& ini, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      services_(std::move(services)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmQuickPrint"));
    setWindowTitle(QStringLiteral("QuickPrint"));
    setFixedSize(330, 262);

    Label1 = new QLabel(QStringLiteral("Select Reports/Maps to print:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 8, 300, 17);
    cbxPrintF4 = PrintBox(this, "cbxPrintF4", "Best Lap Times [F4]", 30);
    cbxPrintF1 = PrintBox(this, "cbxPrintF1", "Best Split Times [F1]", 52);
    cbxPrintF2 = PrintBox(this, "cbxPrintF2", "Best Speed Traps [F2]", 74);
    cbxPrintF3 = PrintBox(this, "cbxPrintF3", "All Lap Times Per Driver [F3]", 96);
    cbxPrintSF4 = PrintBox(this, "cbxPrintSF4", "Best Lap Map [Shift+F4]", 118);
    cbxPrintSF1 = PrintBox(this, "cbxPrintSF1", "Best Split Map [Shift+F1]", 140);

    QStringList sizes{QStringLiteral("Auto")};
    for (int size = 5; size <= 20; ++size)
        sizes << QString::number(size);
    cbxFontSize = ChoiceBox(this, "cbxFontSize", sizes, QRect(12, 168, 70, 23));
    auto* fontLabel = new QLabel(QStringLiteral("Font Size"), this);
    fontLabel->setObjectName(QStringLiteral("Label2"));
    fontLabel->setGeometry(88, 171, 80, 17);
    cbxPrintGroup = PrintBox(this, "cbxPrintGroup", "Group Reports", 198);
    // The helper's width of 200 would reach x = 212 and cover the box beside it, which starts at
    // 150. Cut to 130, this one ends at 142.
    cbxPrintGroup->setGeometry(12, 198, 130, 19);
    cbxPrintMaps = PrintBox(this, "cbxPrintMaps", "Group Maps", 198);
    cbxPrintMaps->setGeometry(150, 198, 130, 19);
    QStringList copies;
    for (int count = 1; count <= 10; ++count)
        copies << QString::number(count);
    cbxCopies = ChoiceBox(this, "cbxCopies", copies, QRect(12, 226, 50, 23));
    auto* copiesLabel = new QLabel(QStringLiteral("copies"), this);
    copiesLabel->setObjectName(QStringLiteral("Label3"));
    copiesLabel->setGeometry(68, 229, 50, 17);

    btnCancel = Button(this, "btnCancel", "&Cancel", QRect(240, 30, 80, 25));
    btnSetup = Button(this, "btnSetup", "&Setup", QRect(240, 62, 80, 25));
    btnPrint = Button(this, "btnPrint", "Print", QRect(240, 224, 80, 25));
    btnPrint->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmQuickPrint::Cancel);
    connect(btnSetup, &QPushButton::clicked, this, &TfrmQuickPrint::SetupPrinter);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmQuickPrint::PrintReports);

    // Has to come last: loading goes through the check box pointers, which are null until the
    // controls above exist.
    LoadSettings(ini, QString());
}

// Saving has to happen here, while the check boxes still exist: once this destructor is done, a
// hide by the base class no longer reaches this class's hideEvent.
TfrmQuickPrint::~TfrmQuickPrint()
{
    // A hidden window was saved when it hid.
    if (isVisible())
        SaveToProgramSettings();
}

// Loading and saving both walk this list, so a new check box is remembered only once it is added
// here.
QList<QCheckBox*> TfrmQuickPrint::SettingBoxes() const
{
    return {cbxPrintF1, cbxPrintF2, cbxPrintF3, cbxPrintF4, cbxPrintSF1, cbxPrintSF4, cbxPrintGroup, cbxPrintMaps};
}

// Typed sizes beyond the offered 5 to 20 are accepted: " 9 " gives 9 and "40" gives 40, while
// "10.5" and "-3" fall back to 0.
int TfrmQuickPrint::FontSize() const
{
    const QString text = cbxFontSize->currentText().trimmed();
    if (text.isEmpty() || text == QLatin1String("Auto"))
        return 0;
    bool ok = false;
    const int size = text.toInt(&ok);
    return ok && size > 0 ? size : 0;
}

void TfrmQuickPrint::LoadSettings(const IniFile& ini, const QString&)
{
    for (QCheckBox* box : SettingBoxes())
        box->setChecked(ini.ReadBool(kQuickPrintSection, box->objectName(), true));
    LoadFormSettings(this, ini, true, false);
    // Whatever the form section held, the window keeps its fixed look and stays on the desktop.
    KeepFormOnDesktop(this);
}

// The form section goes first; if that fails, no check box is written. A false return fills
// `error` where the caller passed one, and null is allowed for the final write.
bool TfrmQuickPrint::SaveSettings(IniFile& ini, const QString&, QString* error)
{
    if (!SaveFormSettings(this, ini, true, false, QFileInfo(ini.FileName()).absolutePath(), error))
        return false;
    for (QCheckBox* box : SettingBoxes())
        ini.WriteBool(kQuickPrintSection, box->objectName(), box->isChecked());
    if (!ini.UpdateFile()) {
        if (error)
            *error = QStringLiteral("Could not write ") + ini.FileName();
        return false;
    }
    return true;
}

// Without a settings file callback or a file name nothing is saved, and a failed write passes
// silently because no error text is asked for.
void TfrmQuickPrint::SaveToProgramSettings()
{
    if (!services_.settingsFile)
        return;
    const QString file = services_.settingsFile();
    if (file.isEmpty())
        return;
    IniFile ini(file);
    SaveSettings(ini, QString(), nullptr);
}

// Catches every way of hiding, so the code that hides the window need not save by itself.
void TfrmQuickPrint::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    SaveToProgramSettings();
}

// QDialog calls this for Escape and for closing the window. The base version is not called, so
// hiding is left to Cancel.
void TfrmQuickPrint::reject()
{
    Cancel();
}

void TfrmQuickPrint::SetupPrinter()
{
    PickPrinter(*printer_, this);
}

// The old printer must live until all its choices are copied. The final move destroys it, so a
// reference taken earlier from Printer() is dangling afterwards.
void TfrmQuickPrint::RenewPrinter()
{
    const QPrinter& old = *printer_;
    auto renewed = std::make_unique<QPrinter>(QPrinter::HighResolution);
    renewed->setOutputFormat(old.outputFormat());
    // Setting a printer name can itself switch the output format, so the name is carried over only
    // for a native printer and a PDF printer stays one.
    if (old.outputFormat() == QPrinter::NativeFormat)
        renewed->setPrinterName(old.printerName());
    renewed->setOutputFileName(old.outputFileName());
    renewed->setPageLayout(old.pageLayout());
    renewed->setCopyCount(old.copyCount());
    renewed->setCollateCopies(old.collateCopies());
    renewed->setColorMode(old.colorMode());
    renewed->setDuplex(old.duplex());
    renewed->setDocName(old.docName());
    printer_ = std::move(renewed);
}

void InstallQuickPrint(TfrmMain& main)
{
    // The callbacks may outlive the main window. This pointer turns null when that window is
    // destroyed, and the lookups then return null instead of touching it.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmQuickPrint"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        QuickPrintServices services;
        services.report = [owner](const QString& name) -> QWidget* {
            return owner && owner->Windows_ ? qobject_cast<QWidget*>(owner->Windows_->Find(name)) : nullptr;
        };
        services.trackMap = [owner]() -> TfrmCarTracker* {
            return owner && owner->Windows_
                       ? qobject_cast<TfrmCarTracker*>(owner->Windows_->Find(PrimaryMapWindow().ObjectName))
                       : nullptr;
        };
        services.findMap = [owner](const QString& key) -> TfrmCarTracker* {
            return owner ? dynamic_cast<TfrmCarTracker*>(owner->Windows().Find(key)) : nullptr;
        };
        services.openMap = [owner](const QString& key) -> TfrmCarTracker* {
            WindowManagement* management = owner ? FindWindowManagement(*owner) : nullptr;
            return management ? qobject_cast<TfrmCarTracker*>(management->ShowAnalysisMap(key, true)) : nullptr;
        };
        // Fetched once, when the dialog is made; the check at the top of the factory makes the
        // dereference valid. The settings file name, by contrast, is asked for at each save.
        services.eventAndTrack = MainWindowFrameServices(*owner).EventAndTrack;
        services.settingsFile = [] { return ProgramSettingsFile(); };
        // The ini object is a temporary that ends with this statement, so the constructor may read
        // from it but must not keep the reference.
        auto* window = new TfrmQuickPrint(std::move(services), IniFile(ProgramSettingsToRead()), parent);
        // Name and caption from the entry replace those the constructor set, after it has already
        // read the settings.
        window->setObjectName(entry.ObjectName);
        window->setWindowTitle(entry.Caption);
        return MadeWindow{window, window};
    });
}
