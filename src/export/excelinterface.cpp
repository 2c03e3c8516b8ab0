/*
 * Builds the window that exports timing data to workbooks, and connects its controls to the live
 * export and the report exports. The constructor creates the LiveExport with callbacks into this
 * window, then the tabs, menus and timer, and loads the settings last, because those are matched
 * to controls by object name. Workbooks come in through ConnectFile, which sets LiveWorkbook or
 * ReportWorkbook, refills the sheet lists and starts the timer. When a live reconnect would need a
 * question while the model is held, the export is paused and the question is put later from the
 * event loop.
 */
#include "export/excelinterface.h"

#include "export/exportcells.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/workbookconnection.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/pickdialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kExcelSection = QStringLiteral("Excel");
// Both the prompt shown in an unused workbook box and the mark by which SelectWorkBook knows that
// no file name has been entered.
const QString kSelectWorkbook = QStringLiteral("Double Click to Select Workbook");
const QString kSettingsFilter = QStringLiteral("Configuration Files|*.ini|All Files|*.*");

// A field row of the Team Live Export tab: check box, caption, cell box, default cell, sheet box,
// checked at creation, and the team-lap field it writes (none for the hidden P2P and Tire Type).
struct FieldRowDef
{
    // Object name of the check box and, through SettingsControls, its key in the settings file;
    // renaming it orphans the saved value. The same goes for Cell and Sheet.
    const char* Check;
    const char* Caption;
    const char* Cell;
    const char* DefaultCell;
    const char* Sheet;
    bool Checked;
    int Field; // TeamLapField, -1 none
    // Tool tip of the check box; null for none.
    const char* Hint;
};

// The position in this table is also the index into FieldRows and the row in the grid.
// kPopulatedRows and LiveSheetNames use fixed positions, so a row added in the middle means
// changing them as well.
const FieldRowDef kFieldRowDefs[TfrmExcelInterface::kFieldRows] = {
    {"ckLap", "Lap", "edtLapCell", "A1", "cbxLapSheet", true, int(TeamLapField::Lap), nullptr},
    {"ckDriver", "Driver", "edtDriverCell", "B1", "cbxDriverSheet", true, int(TeamLapField::Driver), nullptr},
    {"ckLapTime", "Lap Time", "edtLapTimeCell", "C1", "cbxLapTimeSheet", true, int(TeamLapField::LapTime), nullptr},
    {"ckTrackStatus", "Track Status", "edtTrackStatusCell", "D1", "cbxTrackStatusSheet", true,
     int(TeamLapField::TrackStatus), nullptr},
    {"ckElapsedTime", "Elapsed Time", "edtElapsedTimeCell", "E1", "cbxElapsedTimeSheet", true,
     int(TeamLapField::ElapsedTime), nullptr},
    {"ckTOD", "TOD", "edtTODCell", "F1", "cbxTODSheet", true, int(TeamLapField::TimeOfDay), nullptr},
    {"ckPIC", "Position", "edtPICCell", "G1", "cbxPICSheet", true, int(TeamLapField::Position), nullptr},
    {"ckDiff", "Diff", "edtDiffCell", "H1", "cbxDiffSheet", true, int(TeamLapField::Diff), nullptr},
    {"ckGapBehind", "Gap Behind", "edtGAPBehindCell", "I1", "cbxGAPBehindSheet", true, int(TeamLapField::GapBehind),
     nullptr},
    {"ckGapAhead", "Gap Ahead", "edtGAPAheadCell", "J1", "cbxGAPAheadSheet", true, int(TeamLapField::GapAhead),
     nullptr},
    {"ckTopSpeed", "Top Speed", "edtTopSpeedCell", "K1", "cbxTopSpeedSheet", true, int(TeamLapField::TopSpeed),
     nullptr},
    {"ckStatus", "S/F Status", "edtStatusCELL", "L1", "cbxStatusSheet", true, int(TeamLapField::StartFinishStatus),
     "Track or Pit Crossing"},
    {"ckTeamLapsDown", "Laps Down", "edtTeamLapsDownCell", "M1", "cbxTeamLapsDownSheet", true,
     int(TeamLapField::LapsDown), nullptr},
    {"ckTeamDiffOnTrack", "Diff On Track", "edtTeamGapOnTrackCell", "N1", "cbxTeamGapOnTrackSheet", true,
     int(TeamLapField::DiffOnTrack), "Time behind (Class) Leader on lap"},
    {"ckP2P", "P2P", "edtP2PCell", "O1", "cbxP2PSheet", false, -1, nullptr},
    {"ckTire", "Tire Type", "edtTireCell", "P1", "cbxTireSheet", false, -1, nullptr},
    {"ckPitStatus", "Pit Lap (0/1)", "edtPitStatusCELL", "Q1", "cbxPitStatusSheet", false, int(TeamLapField::PitLap),
     "0=Track, 1=Pit Lap"},
    {"ckPitInTime", "Pit In Time", "edtPitInTimeCELL", "R1", "cbxPitInTimeSheet", false, int(TeamLapField::PitInTime),
     "Pit In Elapsed Time"},
    {"ckPitOutTime", "Pit Out Time", "edtPitOutTimeCELL", "S1", "cbxPitOutTimeSheet", false,
     int(TeamLapField::PitOutTime), "Pit Out ElapsedTime"},
};

// The rows "Populate CELLS" fills, one column further each: Driver to Diff On Track, then the pit
// rows (P2P and Tire Type are left alone).
constexpr int kPopulatedRows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18};

// A report row of the Reports tab: label, caption, cell box, sheet box (none for the sector times
// log, which names its sheets after the sections), button, and whether a report connection enables it.
struct ReportRowDef
{
    const char* Label;
    const char* Caption;
    const char* Cell;
    const char* Sheet;
    // Object name of the button, and the key under which a click looks up its export in
    // ReportExports.
    const char* Button;
    // True puts the button in ReportButtons: it starts disabled and is enabled by the first
    // successful report connection in ConnectFile.
    bool EnabledByConnection;
};
const ReportRowDef kReportRowDefs[] = {
    {"labFastLap", "Fast Lap Ranking", "edtFastLapCell", "cbxFastLapSheet", "btnExportFastLap", true},
    {"labtheoretical", "Theoretical Ranking", "edtTheoreticalCell", "cbxtheoreticalSheet", "btnExporttheoretical",
     true},
    {"labBestLapSectors", "Best Lap Sectors", "edtBestLapSectorsCell", "cbxBestLapSectorsSheet",
     "btnExportBestLapSectors", true},
    {"labBestSectors", "Best Sectors", "edtBestSectorsCell", "cbxBestSectorsSheet", "btnExportBestSectors", true},
    {"labTowReports", "Tow Reports", "edtTowReportsCell", "cbxTowReportsSheet", "btnExportTowReports", false},
    {"labStintReport", "Stint Lap Times Report", "edtStintReportCell", "cbxStintReportSheet", "btnStintReport", false},
    {"labSectorAverage", "Sector Average", "edtSectorAverageCell", "cbxSectorAverageSheet", "btnExportSectorAverages",
     false},
    // Enabled once a workbook is connected, as the other exports that write whole sheets.
    {"labSectorTimesLog", "Sector Times Log (Sheet=Section Name)", "edtSectorTimesLogCell", nullptr,
     "btnExportSectorTimesLog", true},
};

// Takes the text as Latin-1. It also converts default cells and tool tips, so those table entries
// must stay within that set, while captions are read as UTF-8.
QString ExcelControlName(const char* name)
{
    return QString::fromLatin1(name);
}

QCheckBox* NewExcelCheck(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(ExcelControlName(name));
    box->setChecked(checked);
    return box;
}

QLineEdit* NewExcelEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(ExcelControlName(name));
    return edit;
}

QPushButton* NewExcelButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(ExcelControlName(name));
    return button;
}

} // namespace

// --- SheetComboBox ------------------------------------------------------------------------------------

SheetComboBox::SheetComboBox(QWidget* parent) : QComboBox(parent)
{
    // Editable, so that a sheet name from the settings can stand in the box before any workbook
    // has filled the list.
    setEditable(true);
    // Without this, pressing Enter on a typed name would add it to the list, and LiveSheetNames
    // would then report a sheet the workbook may not have.
    setInsertPolicy(QComboBox::NoInsert);
    setEditText(QString::fromLatin1(kExportNoSheet));
}

void SheetComboBox::showPopup()
{
    // Runs before the base class opens the list, so names that the callback loads are already in
    // the popup.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// --- Creation -------------------------------------------------------------------------------------------

TfrmExcelInterface::TfrmExcelInterface(ExcelInterfaceServices services, const IniFile& ini, QWidget* parent)
    : QMainWindow(parent, (parent ? Qt::Tool : Qt::Window) | Qt::WindowStaysOnTopHint), services_(std::move(services)),
      gapAheadState_(std::make_shared<std::atomic<int>>(1))
{
    setObjectName(QStringLiteral("frmExcelInterface"));
    setWindowTitle(QStringLiteral("Excel Interface"));
    resize(760, 620);

    // LiveExport reaches the controls through these callbacks. They capture this, which holds
    // because the window owns export_.
    LiveExportServices live;
    live.Model = services_.Model;
    live.App = services_.App;
    // Reads the member at the time of the call, so a workbook connected later is used without
    // rebuilding the LiveExport.
    live.workbook = [this] { return LiveWorkbook; };
    // Called while the model is held: no window may open there.
    live.reconnect = [this] { ConnectFile(edtLiveWorkbook, true, false, false); };
    // Gathers the settings from the controls at the moment they are asked for, so an edit in the
    // window counts from the next request on.
    live.settings = [this] { return CurrentSettings(); };
    live.caption = [this](const QString& text) { setWindowTitle(text); };
    live.enabledCaption = [this](const QString& text) { ckLiveUpdate->setText(text); };
    live.failed = [this](bool failed) {
        // The central widget is set further down and is used here without a null check, so this
        // callback must not run before the constructor has passed that point.
        QWidget* central = centralWidget();
        central->setAutoFillBackground(failed);
        QPalette palette = central->palette();
        // On recovery the window colour goes back to this window's own button colour, and the
        // automatic fill is switched off with it.
        palette.setColor(QPalette::Window, failed ? QColor(Qt::red) : this->palette().color(QPalette::Button));
        central->setPalette(palette);
    };
    live.titleColour = services_.titleColour;
    live.holdModel = services_.holdModel;
    // Must exist before LoadSettings runs, which resets its lap counter.
    export_ = std::make_unique<LiveExport>(std::move(live));

    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    setCentralWidget(pgMain);
    BuildLiveTab();
    BuildLapTimesTab();
    BuildReportsTab();
    BuildMenus();
    InstallReportExports();

    // Created stopped; ConnectFile starts it once a workbook is connected.
    liveupdatetimer = new QTimer(this);
    liveupdatetimer->setObjectName(QStringLiteral("liveupdatetimer"));
    liveupdatetimer->setInterval(1000);
    connect(liveupdatetimer, &QTimer::timeout, this, [this] { LiveUpdateCheck(); });

    // Connected after the tabs have been added, because adding the first one also raises
    // currentChanged and would run tabLiveExportShow during construction.
    connect(pgMain, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgMain->widget(index) == tabLiveExport)
            tabLiveExportShow();
        if (pgMain->widget(index) != tabLapTimes)
            activeObject_ = nullptr;
    });

    // Has to follow the building of the tabs: controls that do not exist yet would not be found
    // and would keep their defaults.
    LoadSettings(ini, QString());
}

TfrmExcelInterface::~TfrmExcelInterface()
{
    // Hooks handed out by GapAheadHook may outlive the window. They share this state, and -1 tells
    // them that there is no longer a check box to answer for.
    gapAheadState_->store(-1);
}

std::function<std::optional<bool>()> TfrmExcelInterface::GapAheadHook() const
{
    // Captures the shared state and not this, so it can still be called after the window is gone.
    // 1 gives true, 0 gives false and -1 gives no value. As the state is atomic, the call may come
    // from another thread without touching a widget.
    return [state = gapAheadState_]() -> std::optional<bool> {
        const int value = state->load();
        if (value < 0)
            return std::nullopt;
        return value == 1;
    };
}

SheetComboBox* TfrmExcelInterface::NewSheetBox(QWidget* parent, bool live)
{
    auto* box = new SheetComboBox(parent);
    // Opening the list reconnects the workbook, which refills the names. The line edit passed as
    // sender tells LoadWorkbook which of the two workbooks is meant.
    box->onDropDown = [this, live] { LoadWorkbook(live ? static_cast<QObject*>(edtLiveWorkbook) : edtReportWorkbook); };
    return box;
}

TfrmExcelInterface::FieldRow& TfrmExcelInterface::Row(TeamLapField field)
{
    // Searches by field, since table positions and enum values need not agree: GapAhead is found
    // at index 9. A field without a row falls back to the Lap row, so callers get a valid
    // reference but must pass a field that the table holds. P2P and Tire Type carry -1 and are
    // reached through P2PRow and TireRow instead.
    for (int i = 0; i < kFieldRows; ++i)
        if (kFieldRowDefs[i].Field == int(field))
            return FieldRows[size_t(i)];
    return FieldRows[0];
}

void TfrmExcelInterface::BuildLiveTab()
{
    tabLiveExport = new QWidget(pgMain);
    tabLiveExport->setObjectName(QStringLiteral("tabLiveExport"));
    pgMain->addTab(tabLiveExport, QStringLiteral("Team Live Export"));
    auto* layout = new QVBoxLayout(tabLiveExport);

    auto* book = new QHBoxLayout;
    edtLiveWorkbook = NewExcelEdit(tabLiveExport, "edtLiveWorkbook", kSelectWorkbook);
    // Sends the box's events through eventFilter, where a double click opens the file chooser.
    edtLiveWorkbook->installEventFilter(this);
    btnLoadLiveWorkbook = NewExcelButton(tabLiveExport, "btnLoadLiveWorkbook", "Load");
    connect(btnLoadLiveWorkbook, &QPushButton::clicked, this, [this] { LoadWorkbook(btnLoadLiveWorkbook); });
    book->addWidget(edtLiveWorkbook, 1);
    book->addWidget(btnLoadLiveWorkbook);
    layout->addLayout(book);

    auto* run = new QHBoxLayout;
    ckLiveUpdate = NewExcelCheck(tabLiveExport, "ckLiveUpdate", "Enabled", false);
    // Uses clicked, which setChecked does not raise. Code that changes the box therefore has to
    // call ToggleLiveUpdate itself when the export should follow, as mnuLoadSettingsClick does.
    connect(ckLiveUpdate, &QCheckBox::clicked, this, [this] { ToggleLiveUpdate(); });
    btnUpdateNew = NewExcelButton(tabLiveExport, "btnUpdateNew", "Update New");
    connect(btnUpdateNew, &QPushButton::clicked, this, [this] { UpdateAllLaps(true); });
    btnUpdateAllLaps = NewExcelButton(tabLiveExport, "btnUpdateAllLaps", "Update All Laps");
    connect(btnUpdateAllLaps, &QPushButton::clicked, this, [this] { UpdateAllLaps(false); });
    edtUpdateInterval = NewExcelEdit(tabLiveExport, "edtUpdateInterval", QStringLiteral("1"));
    edtUpdateInterval->setToolTip(QStringLiteral("Number of laps between updates"));
    edtUpdateInterval->setMaximumWidth(50);
    run->addWidget(ckLiveUpdate, 1);
    lblLivePaused_ = new QLabel(tabLiveExport);
    lblLivePaused_->setObjectName(QStringLiteral("lblLiveExportPaused"));
    lblLivePaused_->setStyleSheet(QStringLiteral("color: red"));
    // Stays hidden until PauseLiveExport gives a reason; a successful live connection hides it
    // again.
    lblLivePaused_->hide();
    run->addWidget(new QLabel(QStringLiteral("Laps"), tabLiveExport));
    run->addWidget(edtUpdateInterval);
    run->addWidget(btnUpdateNew);
    run->addWidget(btnUpdateAllLaps);
    layout->addLayout(run);
    layout->addWidget(lblLivePaused_);

    auto* options = new QHBoxLayout;
    ckTitle = NewExcelCheck(tabLiveExport, "ckTitle", "Title", true);
    ckColorCells = NewExcelCheck(tabLiveExport, "ckColorCells", "Color Code Cells", true);
    ckDriverInitials = NewExcelCheck(tabLiveExport, "ckDriverInitials", "Initials", false);
    ckClass = NewExcelCheck(tabLiveExport, "ckClass", "By Class", true);
    ckLapTimeMinutes = NewExcelCheck(tabLiveExport, "ckLapTimeMinutes", "m:ss.nnn", true);
    ckElapsedTimeMinutes = NewExcelCheck(tabLiveExport, "ckElapsedTimeMinutes", "m:ss.nnn", true);
    for (QCheckBox* box : {ckTitle, ckColorCells, ckDriverInitials, ckClass})
        options->addWidget(box);
    options->addWidget(new QLabel(QStringLiteral("Lap Time"), tabLiveExport));
    options->addWidget(ckLapTimeMinutes);
    options->addWidget(new QLabel(QStringLiteral("Elapsed"), tabLiveExport));
    options->addWidget(ckElapsedTimeMinutes);
    options->addStretch(1);
    layout->addLayout(options);

    auto* fields = new QGridLayout;
    for (int i = 0; i < kFieldRows; ++i) {
        const FieldRowDef& def = kFieldRowDefs[i];
        // Same index in both arrays, which CurrentSettings and Row rely on when they go from a
        // definition to its controls.
        FieldRow& row = FieldRows[size_t(i)];
        row.Check = NewExcelCheck(tabLiveExport, def.Check, def.Caption, def.Checked);
        if (def.Hint)
            row.Check->setToolTip(ExcelControlName(def.Hint));
        row.Cell = NewExcelEdit(tabLiveExport, def.Cell, ExcelControlName(def.DefaultCell));
        row.Cell->setMaximumWidth(70);
        row.Sheet = NewSheetBox(tabLiveExport, true);
        row.Sheet->setObjectName(ExcelControlName(def.Sheet));
        fields->addWidget(row.Check, i, 0);
        fields->addWidget(row.Cell, i, 1);
        fields->addWidget(row.Sheet, i, 2);
    }
    // Uses toggled, which also fires when code changes the box, so the state read by GapAheadHook
    // follows loaded settings as well as clicks.
    connect(Row(TeamLapField::GapAhead).Check, &QCheckBox::toggled, this,
            [this](bool checked) { gapAheadState_->store(checked ? 1 : 0); });
    // activated is raised by a choice of the user and not by code, so refilling the list or
    // setting its text does not bring up the question in cbxLapSheetSelect.
    connect(LapRow().Sheet, qOverload<int>(&QComboBox::activated), this, [this] { cbxLapSheetSelect(); });

    // The summary block: the team car's and the leader's average lap and lap count.
    auto* summary = new QGroupBox(tabLiveExport);
    auto* sums = new QGridLayout(summary);
    sums->addWidget(new QLabel(QStringLiteral("P1 Update Interval"), summary), 0, 0);
    edtP1UpdateInterval = NewExcelEdit(summary, "edtP1UpdateInterval", QStringLiteral("1"));
    edtP1UpdateInterval->setMaximumWidth(50);
    sums->addWidget(edtP1UpdateInterval, 0, 1);
    struct SummaryRow
    {
        const char *Check, *Caption, *Cell, *Sheet;
        // Addresses of the window's member pointers, so that the loop below can create the
        // controls and store them in the right members.
        QCheckBox** CheckBox;
        QLineEdit** Edit;
        SheetComboBox** Box;
    };
    const SummaryRow summaryRows[] = {
        {"ckP1Average", "P1 Average", "edtP1Average", "cbxP1Average", &ckP1Average, &edtP1Average, &cbxP1Average},
        {"ckP1Laps", "P1 Laps", "edtP1Laps", "cbxP1Laps", &ckP1Laps, &edtP1Laps, &cbxP1Laps},
        {"ckTeamAverage", "Team Average", "edtTeamAverage", "cbxTeamAverage", &ckTeamAverage, &edtTeamAverage,
         &cbxTeamAverage},
        {"ckTeamLaps", "Team Laps", "edtTeamLaps", "cbxTeamLaps", &ckTeamLaps, &edtTeamLaps, &cbxTeamLaps},
    };
    // Row 0 holds the update interval, so P1 Average lands in row 1 and Team Laps in row 4.
    int at = 1;
    for (const SummaryRow& def : summaryRows) {
        // The boxes belong to the tab itself, as the field rows' do ("Apply Sheet to All" and the
        // sheet lists reach them); the group box only places them.
        *def.CheckBox = NewExcelCheck(tabLiveExport, def.Check, def.Caption, false);
        *def.Edit = NewExcelEdit(tabLiveExport, def.Cell, QStringLiteral("A1"));
        (*def.Edit)->setMaximumWidth(70);
        *def.Box = NewSheetBox(tabLiveExport, true);
        (*def.Box)->setObjectName(ExcelControlName(def.Sheet));
        sums->addWidget(*def.CheckBox, at, 0);
        sums->addWidget(*def.Edit, at, 1);
        sums->addWidget(*def.Box, at, 2);
        ++at;
    }
    auto* middle = new QHBoxLayout;
    middle->addLayout(fields, 3);
    middle->addWidget(summary, 2, Qt::AlignTop);
    layout->addLayout(middle, 1);

    tabLiveExport->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the tab's own coordinates and popup() wants screen coordinates. The
    // menu pointer is read when the request comes, so BuildMenus may create the menu after this.
    connect(tabLiveExport, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ppmTeamExport->popup(tabLiveExport->mapToGlobal(at)); });
}

void TfrmExcelInterface::BuildReportsTab()
{
    tabReports = new QWidget(pgMain);
    tabReports->setObjectName(QStringLiteral("tabReports"));
    pgMain->addTab(tabReports, QStringLiteral("Reports"));
    auto* layout = new QVBoxLayout(tabReports);

    auto* book = new QHBoxLayout;
    edtReportWorkbook = NewExcelEdit(tabReports, "edtReportWorkbook", kSelectWorkbook);
    edtReportWorkbook->installEventFilter(this);
    btnLoadReportWorkbook = NewExcelButton(tabReports, "btnLoadReportWorkbook", "Load");
    connect(btnLoadReportWorkbook, &QPushButton::clicked, this, [this] { LoadWorkbook(btnLoadReportWorkbook); });
    book->addWidget(edtReportWorkbook, 1);
    book->addWidget(btnLoadReportWorkbook);
    layout->addLayout(book);

    auto* body = new QHBoxLayout;
    auto* rows = new QGridLayout;
    int r = 0;
    auto addButton = [this](QPushButton* button, bool byConnection) {
        if (byConnection) {
            // ConnectFile walks this list to enable the buttons after a report connection; the
            // others are usable from the start.
            ReportButtons.append(button);
            button->setEnabled(false);
        }
        connect(button, &QPushButton::clicked, this, [this, button] {
            // Looked up at the click and not here, because InstallReportExports runs after this
            // tab is built. A button without an entry does nothing.
            if (const auto run = ReportExports.value(button->objectName()))
                run();
        });
    };
    for (const ReportRowDef& def : kReportRowDefs) {
        auto* label = new QLabel(QString::fromUtf8(def.Caption), tabReports);
        label->setObjectName(ExcelControlName(def.Label));
        rows->addWidget(label, r, 0);
        QLineEdit* cell = NewExcelEdit(tabReports, def.Cell, QStringLiteral("A1"));
        cell->setMaximumWidth(70);
        rows->addWidget(cell, r, 1);
        if (def.Sheet) {
            SheetComboBox* sheet = NewSheetBox(tabReports, false);
            sheet->setObjectName(ExcelControlName(def.Sheet));
            // Puts the box among those that PopulateWorkSheets refills from the report workbook.
            ReportSheets.append(sheet);
            rows->addWidget(sheet, r, 2);
        }
        QPushButton* button = NewExcelButton(tabReports, def.Button, "Export");
        addButton(button, def.EnabledByConnection);
        rows->addWidget(button, r, 3);
        ++r;
    }
    // The track-map line: its label shows; its controls exist hidden and disabled.
    auto* mapLabel = new QLabel(QStringLiteral("Track Map"), tabReports);
    mapLabel->setObjectName(QStringLiteral("labTrackMap"));
    rows->addWidget(mapLabel, r, 0);
    QLineEdit* mapCell = NewExcelEdit(tabReports, "edtTrackmapCell", QStringLiteral("A1"));
    cbxTrackMapSheet = NewSheetBox(tabReports, false);
    cbxTrackMapSheet->setObjectName(QStringLiteral("cbxTrackMapSheet"));
    ReportSheets.append(cbxTrackMapSheet);
    QPushButton* mapButton = NewExcelButton(tabReports, "btnExportTrackMap", "Export");
    addButton(mapButton, true);
    // No layout holds these controls, so if visible they would sit over the tab's top left corner.
    // They still have object names, so the cell and sheet boxes remain candidates for
    // SettingsControls.
    for (QWidget* hidden : std::initializer_list<QWidget*>{mapCell, cbxTrackMapSheet, mapButton}) {
        hidden->setEnabled(false);
        hidden->setVisible(false);
    }
    ++r;
    QPushButton* all = NewExcelButton(tabReports, "btnExportAll", "Export All");
    addButton(all, true);
    rows->addWidget(all, r, 3);
    // The eight table rows take 0 to 7, the track map 8 and Export All 9. Row 10 is empty and
    // takes the spare height, which keeps the others together at the top.
    rows->setRowStretch(r + 1, 1);
    body->addLayout(rows, 3);

    auto* options = new QVBoxLayout;
    // The option controls from here on are not stored in members by this method; their object
    // names are the way to reach them.
    options->addWidget(NewExcelCheck(tabReports, "cbxCarColors", "Use Car Colors", false));
    options->addWidget(NewExcelCheck(tabReports, "mnuClearCells", "Clear Cells", false));
    options->addWidget(NewExcelCheck(tabReports, "ckSpeed", "Include Speed", false));
    options->addWidget(NewExcelCheck(tabReports, "ckEngine", "Include Engine", false));
    options->addWidget(NewExcelCheck(tabReports, "ckIncludeTOD", "Include TOD", false));
    options->addWidget(NewExcelCheck(tabReports, "ckByDriver", "By Driver", false));
    auto* average = new QHBoxLayout;
    average->addWidget(new QLabel(QStringLiteral("Laps to Average"), tabReports));
    QLineEdit* laps = NewExcelEdit(tabReports, "edtLapsToAverage", QStringLiteral("10"));
    laps->setMaximumWidth(50);
    average->addWidget(laps);
    options->addLayout(average);
    auto* sections = new QLabel(QStringLiteral("Sections"), tabReports);
    sections->setObjectName(QStringLiteral("labSectionTypes"));
    options->addWidget(sections);
    options->addWidget(NewExcelCheck(tabReports, "cbxSn", "Physical", false));
    options->addWidget(NewExcelCheck(tabReports, "cbxTn", "Track", false));
    options->addWidget(NewExcelCheck(tabReports, "cbxLn", "Logical", false));
    options->addWidget(NewExcelCheck(tabReports, "cbxPn", "Pit", false));
    options->addWidget(NewExcelCheck(tabReports, "cbxIn", "Intermediates", false));
    options->addStretch(1);
    body->addLayout(options, 1);
    layout->addLayout(body, 1);
}

void TfrmExcelInterface::BuildMenus()
{
    // Child of the window, so it is freed with it; BuildLiveTab's context menu handler opens it.
    ppmTeamExport = new QMenu(this);
    ppmTeamExport->setObjectName(QStringLiteral("ppmTeamExport"));
    QAction* apply = ppmTeamExport->addAction(QStringLiteral("Apply Sheet to All"));
    apply->setObjectName(QStringLiteral("mnuApplySheettoAllTeams"));
    connect(apply, &QAction::triggered, this, [this] { ApplySheettoAllTeams(); });
    QAction* populate = ppmTeamExport->addAction(QStringLiteral("Populate CELLS"));
    populate->setObjectName(QStringLiteral("mnuPopulateCells"));
    connect(populate, &QAction::triggered, this, [this] { AutoPopulateCells(); });
    BuildLapTimesMenu();
}

// --- Settings ----------------------------------------------------------------------------------------

QList<QWidget*> TfrmExcelInterface::SettingsControls() const
{
    // Gathers the named check boxes, combo boxes and line edits of the whole window, whichever tab
    // they are on. Saving and loading both go through this list, so a new control takes part as
    // soon as it has a valid name. The names share one section of the file and must therefore be
    // unique across the tabs.
    QList<QWidget*> controls;
    for (QWidget* widget : findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Skips controls without a name, Qt's internal ones, and names that cannot serve as a key
        // in the settings file.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !IniFile::IsValidKeyName(name))
            continue;
        // An editable combo box contains a line edit of its own. Leaving that out keeps the text
        // from being handled twice, as its combo box is already in the list.
        const bool edit = qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget());
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QComboBox*>(widget) || edit)
            controls.append(widget);
    }
    return controls;
}

void TfrmExcelInterface::WriteExcelSection(IniFile& ini)
{
    // normalGeometry() is the placement outside the maximised or minimised state, so closing a
    // maximised window does not save the full screen as its normal size. When it is not valid, the
    // current geometry is used.
    const QRect placement = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(kExcelSection, QStringLiteral("Top"), placement.top());
    ini.WriteInteger(kExcelSection, QStringLiteral("Left"), placement.left());
    ini.WriteInteger(kExcelSection, QStringLiteral("Width"), placement.width());
    ini.WriteInteger(kExcelSection, QStringLiteral("Height"), placement.height());
    for (QWidget* control : SettingsControls()) {
        if (auto* box = qobject_cast<QCheckBox*>(control))
            ini.WriteBool(kExcelSection, box->objectName(), box->isChecked());
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            ini.WriteString(kExcelSection, combo->objectName(), combo->currentText());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            ini.WriteString(kExcelSection, edit->objectName(), edit->text());
    }
}

bool TfrmExcelInterface::WriteAll(IniFile& ini, QString* error)
{
    // The form settings come last and alone decide the result and the error text.
    WriteExcelSection(ini);
    SaveCarList(ini);
    // The form state's column files go beside the settings file.
    return SaveFormSettings(this, ini, true, false, QFileInfo(ini.FileName()).absolutePath(), error);
}

bool TfrmExcelInterface::SaveSettings(IniFile& ini, const QString&, QString* error)
{
    // The section name passed in is not used; the controls are stored under the fixed Excel
    // section.
    return WriteAll(ini, error);
}

void TfrmExcelInterface::SaveSettingsTo(bool chooser)
{
    QString file;
    // With the chooser the user names the file; otherwise the program's settings file is used, if
    // that service is set. Either way an empty name, such as after a cancelled dialog, ends the
    // method without writing.
    if (chooser) {
        FileDialogRequest request;
        request.title = QStringLiteral("Save Excel Export Module Settings");
        request.filter = kSettingsFilter;
        request.defaultSuffix = QStringLiteral("ini");
        request.save = true;
        file = PickFile(request, this);
    } else if (services_.settingsFile) {
        file = services_.settingsFile();
    }
    if (file.isEmpty())
        return;
    IniFile ini(file);
    QString error;
    // The failure is shown in the title and not in a dialog, so closing the window is not held up
    // by a question.
    if (!WriteAll(ini, &error))
        setWindowTitle(QStringLiteral("Could not save the settings: ") + error);
}

void TfrmExcelInterface::KeepOnDesktop()
{
    KeepFormOnDesktop(this);
}

void TfrmExcelInterface::LoadSettings(const IniFile& ini, const QString&)
{
    // Stays set until the last line of this method, so handlers can tell values being loaded from
    // changes made by the user.
    reading_ = true;
    export_->LastLapUpdated = 0;
    export_->updateNewLaps = false;
    // The current geometry serves as the default, so a key that is missing from the file leaves
    // that value as it is.
    const QRect now = geometry();
    const int left = ini.ReadInteger(kExcelSection, QStringLiteral("Left"), now.left());
    const int top = ini.ReadInteger(kExcelSection, QStringLiteral("Top"), now.top());
    const int width = ini.ReadInteger(kExcelSection, QStringLiteral("Width"), now.width());
    const int height = ini.ReadInteger(kExcelSection, QStringLiteral("Height"), now.height());
    move(left, top);
    resize(width, height);
    KeepOnDesktop();
    // Handles texts alone: check boxes are not read from the section here, unlike in
    // mnuLoadSettingsClick. A missing key keeps the text already in the control.
    for (QWidget* control : SettingsControls()) {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setEditText(ini.ReadString(kExcelSection, combo->objectName(), combo->currentText()));
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(ini.ReadString(kExcelSection, edit->objectName(), edit->text()));
    }
    LoadFormSettings(this, ini, true, false, QFileInfo(ini.FileName()).absolutePath());
    // Live update is off after every creation and reload; the hidden rows stay unchecked.
    {
        // Keeps the reset silent for anything connected to the box's signals. It must come after
        // LoadFormSettings, which could otherwise leave the box checked.
        const QSignalBlocker block(ckLiveUpdate);
        ckLiveUpdate->setChecked(false);
    }
    pgMain->setCurrentWidget(tabLiveExport);
    // Neither row has a team-lap field, so CurrentSettings passes over them; they are unchecked
    // and hidden after the form settings have been applied.
    for (FieldRow* row : {&P2PRow(), &TireRow()}) {
        row->Check->setChecked(false);
        for (QWidget* control : std::initializer_list<QWidget*>{row->Check, row->Cell, row->Sheet})
            control->setVisible(false);
    }
    // Stored once more because toggled is not raised when the loaded value equals the present one.
    gapAheadState_->store(Row(TeamLapField::GapAhead).Check->isChecked() ? 1 : 0);
    LoadCarList(ini);
    reading_ = false;
}

void TfrmExcelInterface::mnuLoadSettingsClick()
{
    // Loads a file picked by the user into the running window. Unlike LoadSettings it restores the
    // size but not the position, leaves the current tab to the form settings, and may switch live
    // update on or off.
    FileDialogRequest request;
    request.title = QStringLiteral("Load Excel Export Module Settings");
    request.filter = kSettingsFilter;
    const QString file = PickFile(request, this);
    if (file.isEmpty())
        return;
    const IniFile ini(file);
    resize(ini.ReadInteger(kExcelSection, QStringLiteral("Width"), width()),
           ini.ReadInteger(kExcelSection, QStringLiteral("Height"), height()));
    KeepOnDesktop();
    for (QWidget* control : SettingsControls()) {
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // A box without a key is unchecked; a change runs the box's handler as a click would.
            const bool checked = ini.ReadBool(kExcelSection, box->objectName(), false);
            // Leaving unchanged boxes alone matters for live update, whose handler would otherwise
            // run although nothing had changed.
            if (checked == box->isChecked())
                continue;
            box->setChecked(checked);
            // The box is connected through clicked, which the setChecked above does not raise, so
            // the handler is called by hand.
            if (box == ckLiveUpdate)
                ToggleLiveUpdate();
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setEditText(ini.ReadString(kExcelSection, combo->objectName(), combo->currentText()));
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(ini.ReadString(kExcelSection, edit->objectName(), edit->text()));
        }
    }
    LoadFormSettings(this, ini, true, false, QFileInfo(file).absolutePath());
    LoadCarList(ini);
}

void TfrmExcelInterface::closeEvent(QCloseEvent* event)
{
    // Saved without a chooser, before the base class handles the event, while the controls still
    // hold their values.
    SaveSettingsTo(false);
    QMainWindow::closeEvent(event);
}

void TfrmExcelInterface::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Hands the focus back when this window disappears, but not to a main window that is itself
    // hidden, as can be the case while the program closes.
    if (services_.MainWindow && services_.MainWindow->isVisible())
        services_.MainWindow->activateWindow();
}

bool TfrmExcelInterface::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == edtLiveWorkbook || watched == edtReportWorkbook)) {
        SelectWorkBook(static_cast<QLineEdit*>(watched));
        // Ends the event here, so the line edit does not also select the word under the mouse.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Connection and sheet lists --------------------------------------------------------------------------

void TfrmExcelInterface::LoadWorkbook(QObject* sender)
{
    // The three live controls are listed by name; any other sender means the report workbook. A
    // new control on the live tab that loads the workbook has to be added here.
    const bool live = sender == btnLoadLiveWorkbook || sender == edtLiveWorkbook || sender == ckLiveUpdate;
    ConnectFile(live ? edtLiveWorkbook : edtReportWorkbook, live, false);
}

void TfrmExcelInterface::ConnectFile(QLineEdit* edit, bool live, bool allowNew, bool interactive)
{
    // Connects the file named in the box and makes it the live or the report workbook. There are
    // two points where the user may have to decide: a file that is missing and a save target not
    // yet chosen. With interactive false neither question is asked; a live connection is paused
    // instead, and a report connection simply returns. The members are changed only after both
    // points are passed, so until then an earlier workbook stays in place.
    if (!services_.App)
        return;
    const WorkbookConnection connection = ConnectWorkbook(*services_.App, edit->text(), allowNew);
    // Shown one after the other, so the last caption is the one that remains.
    for (const QString& caption : connection.Captions)
        setWindowTitle(caption);
    if (connection.NeedsChooser) {
        if (interactive)
            SelectWorkBook(edit);
        else if (live)
            PauseLiveExport(QStringLiteral("the workbook file ") + QFileInfo(edit->text()).fileName() +
                            QStringLiteral(" is missing"));
        // Nothing is left to do after the chooser, because SelectWorkBook calls this method again
        // for the file that was picked.
        return;
    }
    if (!connection.Book)
        return;
    if (!connection.Book->SaveTargetChosen()) {
        if (!interactive) {
            // Where its exports go is asked outside the hold; nothing is written meanwhile.
            if (live)
                PauseLiveExport(QStringLiteral("where the exports of ") + connection.Book->FileName() +
                                QStringLiteral(" go is not chosen yet"));
            return;
        }
        ChooseSaveTarget(*connection.Book);
        // The caption is set again because the answer just given may change what it says.
        setWindowTitle(WorkbookConnectedCaption(*connection.Book));
    }
    if (live) {
        // Clearing the flag is also how ResumeLiveExport learns that its attempt succeeded.
        livePaused_ = false;
        lblLivePaused_->hide();
    }
    (live ? LiveWorkbook : ReportWorkbook) = connection.Book;
    // Must follow the assignment above, since PopulateWorkSheets finds the boxes to fill by
    // comparing the book with both members.
    PopulateWorkSheets(connection.Book);
    if (!live)
        for (QPushButton* button : ReportButtons)
            button->setEnabled(true);
    // Starting a running timer restarts its interval, so the next check comes a full second after
    // this connection.
    liveupdatetimer->start();
}

void TfrmExcelInterface::PauseLiveExport(const QString& reason)
{
    // Called where no dialog may open. It records the pause, shows the reason and leaves the
    // question to ResumeLiveExport. Further calls before that runs update the reason without
    // posting a second resume.
    livePaused_ = true;
    lblLivePaused_->setText(QStringLiteral("Live export paused: ") + reason + QLatin1Char('.'));
    lblLivePaused_->show();
    if (resumePosted_)
        return;
    resumePosted_ = true;
    // A zero timer fires when control is back in the event loop, after the caller has returned and
    // let go of the model. With this as context, it is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { ResumeLiveExport(); });
}

void TfrmExcelInterface::ResumeLiveExport()
{
    // Cleared before connecting, so that a new pause can post its own resume.
    resumePosted_ = false;
    // A live connection made in the meantime has already cleared the pause, and then there is
    // nothing to ask.
    if (!livePaused_)
        return;
    // The same connection as before, but now the file chooser and the save target question may
    // open.
    ConnectFile(edtLiveWorkbook, true, false, true);
    if (!livePaused_)
        return; // connected: the export goes on
    // No file chosen: the live export stops and says so.
    livePaused_ = false;
    if (ckLiveUpdate->isChecked())
        ckLiveUpdate->setChecked(false);
    // The label stays visible with this text until a live workbook is connected.
    lblLivePaused_->setText(QStringLiteral("Live export stopped: no workbook was chosen."));
}

void TfrmExcelInterface::ChooseSaveTarget(SheetWorkbook& book)
{
    // Asked once per workbook: the answer is kept in the settings file with the window's settings.
    const QString file = services_.settingsFile ? services_.settingsFile() : QString();
    // The absolute path is the key, so a workbook named once by a relative and once by a full path
    // shares one answer, and two files of the same name in different folders do not.
    const QString key = QFileInfo(book.Path()).absoluteFilePath();
    if (!file.isEmpty()) {
        const IniFile ini(file);
        const QString kept = ini.ReadString(WorkbookSaveTargetSection, key, QString());
        // Just these two values count as an answer; a missing key or other text leads to the
        // question.
        if (kept == QLatin1String("1") || kept == QLatin1String("0")) {
            book.ChooseSaveTarget(kept == QLatin1String("1"));
            return;
        }
    }
    const DialogButton answer =
        AskChoice(QStringLiteral("Workbook"), WorkbookSaveTargetQuestion(book),
                  {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::No);
    // Closed without an answer: this connection writes the copy, and the question comes again.
    book.ChooseSaveTarget(answer == DialogButton::Yes);
    // Cancel has been applied as No for this connection but is not stored. A Yes is kept as "1",
    // and the next connection of the same path then returns above without asking.
    if (answer == DialogButton::Cancel || file.isEmpty())
        return;
    IniFile ini(file);
    if (ini.WriteString(WorkbookSaveTargetSection, key,
                        answer == DialogButton::Yes ? QStringLiteral("1") : QStringLiteral("0")))
        ini.UpdateFile();
}

void TfrmExcelInterface::SelectWorkBook(QLineEdit* edit)
{
    const QFileInfo current(edit->text());
    FileDialogRequest request;
    request.title = QStringLiteral("Select Workbook");
    request.filter = QStringLiteral("Excel Files|*.xl*|All Files|*.*");
    // The chooser opens in the folder of the current file. A bare name such as laps.xlsx has no
    // folder of its own, so the folder is left empty.
    request.folder = current.isAbsolute() ? current.absolutePath() : QString();
    // The prompt text is not a file name and must not be offered as one.
    request.proposed = edit->text() == kSelectWorkbook ? QString() : current.fileName();
    // There is no spreadsheet program to make a workbook in: a new name gives a new workbook.
    request.save = true;
    request.defaultSuffix = QStringLiteral("xlsx");
    // An existing workbook picked here is opened and not replaced, so a warning about overwriting
    // would mislead.
    request.confirmOverwrite = false;
    const QString chosen = PickFile(request, this);
    if (chosen.isEmpty())
        return;
    edit->setText(QFileInfo(chosen).absoluteFilePath());
    // Allows a new workbook, because the save dialog also accepts a name for which no file exists
    // yet.
    ConnectFile(edit, edit == edtLiveWorkbook, true);
}

void TfrmExcelInterface::PopulateWorkSheets(SheetWorkbook* book)
{
    if (!book)
        return;
    const QStringList names = book->SheetNames();
    QList<QComboBox*> boxes;
    // Two separate tests and not an either-or: one workbook can serve both sides, and then the
    // boxes of both are refilled.
    if (book == LiveWorkbook) {
        for (const FieldRow& row : FieldRows)
            boxes.append(row.Sheet);
        boxes << cbxP1Average << cbxP1Laps << cbxTeamAverage << cbxTeamLaps;
        for (const CarRowControls& row : carRows_)
            boxes.append(row.Sheet);
    }
    if (book == ReportWorkbook)
        for (SheetComboBox* box : ReportSheets)
            boxes.append(box);
    for (QComboBox* box : boxes) {
        // Clearing and filling change the index and the text; with the signals blocked, handlers
        // do not take that for a choice by the user.
        const QSignalBlocker block(box);
        // Kept across the refill, since clear() empties the text and addItems() would select the
        // first sheet. A name that the new workbook lacks stays in the box as well.
        const QString text = box->currentText();
        box->clear();
        box->addItems(names);
        box->setEditText(text);
    }
}

QStringList TfrmExcelInterface::LiveSheetNames() const
{
    // The live boxes are filled from the same list, so one of them can stand for the rest. Before
    // a live workbook is connected the result is empty.
    const QComboBox* reference = FieldRows[2].Sheet; // the Lap Time row's box
    QStringList names;
    for (int i = 0; i < reference->count(); ++i)
        names.append(reference->itemText(i));
    return names;
}

// --- Team Live Export commands ----------------------------------------------------------------------------

void TfrmExcelInterface::ApplySheettoAllTeams()
{
    // The Lap row is the source, and its text is used even when it is typed and not in the list.
    // The summary boxes follow, while the car rows keep their own sheets.
    const QString sheet = LapRow().Sheet->currentText();
    for (const FieldRow& row : FieldRows)
        row.Sheet->setEditText(sheet);
    for (QComboBox* box : {cbxP1Average, cbxP1Laps, cbxTeamAverage, cbxTeamLaps})
        box->setEditText(sheet);
}

void TfrmExcelInterface::cbxLapSheetSelect()
{
    // Answering No leaves the new sheet in the Lap row alone.
    if (AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Apply Selected Sheet to All Fields?")))
        ApplySheettoAllTeams();
}

void TfrmExcelInterface::AutoPopulateCells()
{
    const QStringList cells = ExportPopulatedCells(LapRow().Cell->text());
    // Stops at the shorter of the two lists. The k-th cell goes to the k-th entry of
    // kPopulatedRows: k = 0 fills row 1, Driver, and k = 13 skips P2P and Tire Type and fills row
    // 16, Pit Lap.
    for (int k = 0; k < cells.size() && k < int(std::size(kPopulatedRows)); ++k)
        FieldRows[size_t(kPopulatedRows[k])].Cell->setText(cells.at(k));
}

void TfrmExcelInterface::tabLiveExportShow()
{
    if (!services_.Model)
        return;
    // Needs a name although it is not used again: the hold lasts as long as this variable, and a
    // temporary would release the model before the caption is read from it. Without the service
    // the model is read without a hold.
    const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
    ckLiveUpdate->setText(ExportTeamCarCaption(*services_.Model));
}

LiveExportSettings TfrmExcelInterface::CurrentSettings() const
{
    // Copies the controls into plain values, so the export can work from them without touching a
    // widget.
    LiveExportSettings settings;
    for (int i = 0; i < kFieldRows; ++i) {
        const int field = kFieldRowDefs[i].Field;
        // Without this test, -1 would become a huge index into Fields.
        if (field < 0)
            continue;
        const FieldRow& row = FieldRows[size_t(i)];
        // Indexed by the field and not by the row, so the order of the rows in the window does not
        // matter to the export.
        settings.Fields[size_t(field)] = {row.Check->isChecked(), row.Cell->text(), row.Sheet->currentText()};
    }
    settings.Options.ColourCells = ckColorCells->isChecked();
    settings.Options.Initials = ckDriverInitials->isChecked();
    settings.Options.ByClass = ckClass->isChecked();
    settings.Options.LapTimeMinutes = ckLapTimeMinutes->isChecked();
    settings.Options.ElapsedTimeMinutes = ckElapsedTimeMinutes->isChecked();
    settings.Title = ckTitle->isChecked();
    settings.LiveUpdate = ckLiveUpdate->isChecked();
    // Handed over as typed; a box that is empty or holds no number is not caught here, so the
    // receiver has to deal with it.
    settings.UpdateInterval = edtUpdateInterval->text();
    settings.P1UpdateInterval = edtP1UpdateInterval->text();
    settings.TeamAverage = {ckTeamAverage->isChecked(), edtTeamAverage->text(), cbxTeamAverage->currentText()};
    settings.TeamLaps = {ckTeamLaps->isChecked(), edtTeamLaps->text(), cbxTeamLaps->currentText()};
    settings.P1Average = {ckP1Average->isChecked(), edtP1Average->text(), cbxP1Average->currentText()};
    settings.P1Laps = {ckP1Laps->isChecked(), edtP1Laps->text(), cbxP1Laps->currentText()};
    settings.Sheets = LiveSheetNames();
    return settings;
}
