#pragma once

// The spreadsheet export window (TfrmExcelInterface, caption "Excel Interface"): writes the team
// car's laps live, the lap times of listed cars and one-shot report tables into workbooks of the
// sheet layer, saved as .xlsx files. The caption is its status line. Created hidden at start-up,
// shown by "Export to Excel"; closing hides it and saves its settings.
//
// Its settings: section "Excel" of the settings file (placement, then one key per named check box,
// combo box and edit, named after the control), the window's form section "frmExcelInterface", and
// one "Car_" section per row of the lap-times list.

#include "app/core/windowregistry.h"
#include "export/liveexport.h"
#include "export/reportexport.h"
#include "export/sectorreports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IniFile;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class RaceModel;
class SheetApp;
class SheetWorkbook;
struct SessionDatabase;

// A sheet box: opening its list first runs `onDropDown` (which connects the workbook again and
// refreshes every list of it).
class SheetComboBox : public QComboBox
{
public:
    explicit SheetComboBox(QWidget* parent = nullptr);
    std::function<void()> onDropDown;
    void showPopup() override;
};

struct ExcelInterfaceServices
{
    RaceModel* Model = nullptr;
    SheetApp* App = nullptr;
    // The session database the sector times log and the sector averages read.
    SessionDatabase* Database = nullptr;
    // The program settings file the window reads at creation and writes on close.
    std::function<QString()> settingsFile;
    // The title colour of the program settings (title cells).
    std::function<uint32_t()> titleColour;
    // Holds the live lists while an export reads them (the decoding worker may run).
    std::function<std::shared_ptr<void>()> holdModel;
    // The colours, team and report digits of the program settings for the report exports.
    std::function<ReportLook()> reportLook;
    // The window that gets the focus back when this one hides.
    QPointer<QWidget> MainWindow;
};

class TfrmExcelInterface : public QMainWindow, public AnalysisWindow
{
    Q_OBJECT

public:
    // Builds the controls and reads the settings of `ini` (FormCreate).
    TfrmExcelInterface(ExcelInterfaceServices services, const IniFile& ini, QWidget* parent = nullptr);
    ~TfrmExcelInterface() override;

    // --- The controls, under the names the settings keep -----------------------------------------
    QTabWidget* pgMain = nullptr;
    QWidget* tabLiveExport = nullptr;
    QWidget* tabLapTimes = nullptr;
    QWidget* tabReports = nullptr;

    QLineEdit* edtLiveWorkbook = nullptr;
    QPushButton* btnLoadLiveWorkbook = nullptr;
    QCheckBox* ckLiveUpdate = nullptr;
    QPushButton* btnUpdateNew = nullptr;
    QPushButton* btnUpdateAllLaps = nullptr;
    QLineEdit* edtUpdateInterval = nullptr;
    QCheckBox* ckTitle = nullptr;
    QCheckBox* ckColorCells = nullptr;
    QCheckBox* ckDriverInitials = nullptr;
    QCheckBox* ckClass = nullptr;
    QCheckBox* ckLapTimeMinutes = nullptr;
    QCheckBox* ckElapsedTimeMinutes = nullptr;

    // The field rows of the Team Live Export tab, in the order of the tab (Lap first, P2P and Tire
    // Type hidden).
    struct FieldRow
    {
        QCheckBox* Check = nullptr;
        QLineEdit* Cell = nullptr;
        SheetComboBox* Sheet = nullptr;
    };
    static constexpr int kFieldRows = 19;
    std::array<FieldRow, kFieldRows> FieldRows;
    // The row of a team-lap field.
    FieldRow& Row(TeamLapField field);
    FieldRow& LapRow() { return FieldRows[0]; }
    FieldRow& P2PRow() { return FieldRows[14]; }
    FieldRow& TireRow() { return FieldRows[15]; }

    QLineEdit* edtP1UpdateInterval = nullptr;
    QCheckBox* ckP1Average = nullptr;
    QLineEdit* edtP1Average = nullptr;
    SheetComboBox* cbxP1Average = nullptr;
    QCheckBox* ckP1Laps = nullptr;
    QLineEdit* edtP1Laps = nullptr;
    SheetComboBox* cbxP1Laps = nullptr;
    QCheckBox* ckTeamAverage = nullptr;
    QLineEdit* edtTeamAverage = nullptr;
    SheetComboBox* cbxTeamAverage = nullptr;
    QCheckBox* ckTeamLaps = nullptr;
    QLineEdit* edtTeamLaps = nullptr;
    SheetComboBox* cbxTeamLaps = nullptr;

    QLineEdit* edtReportWorkbook = nullptr;
    QPushButton* btnLoadReportWorkbook = nullptr;
    // The report rows' sheet boxes (the track-map one hidden) and the buttons that a connection of
    // the report workbook enables.
    QList<SheetComboBox*> ReportSheets;
    QList<QPushButton*> ReportButtons;
    SheetComboBox* cbxTrackMapSheet = nullptr;
    // What a report button runs, by the button's name (the report exports fill it; unset: nothing).
    QHash<QString, std::function<void()>> ReportExports;

    QMenu* ppmTeamExport = nullptr;
    QMenu* ppmLapTimes = nullptr;
    QTimer* liveupdatetimer = nullptr;

    // --- Connection and sheet lists ----------------------------------------------------------------
    SheetWorkbook* LiveWorkbook = nullptr;
    SheetWorkbook* ReportWorkbook = nullptr;
    // The connection step; `sender` picks the workbook: the live one for btnLoadLiveWorkbook,
    // edtLiveWorkbook and ckLiveUpdate, else the report one.
    void LoadWorkbook(QObject* sender);
    // The chooser for the workbook of `edit`; a chosen file is connected.
    void SelectWorkBook(QLineEdit* edit);
    // For a workbook the program did not write: whether its exports go into the file itself or into
    // the copy beside it, as kept in the settings file or, the first time, asked.
    void ChooseSaveTarget(SheetWorkbook& book);
    // Fills the sheet lists of the tabs of that workbook, each box keeping its text.
    void PopulateWorkSheets(SheetWorkbook* book);

    // --- Team Live Export commands -------------------------------------------------------------------
    void ApplySheettoAllTeams();
    void cbxLapSheetSelect();
    void AutoPopulateCells();
    void tabLiveExportShow();

    // --- Settings ----------------------------------------------------------------------------------
    // "Save Settings" (`chooser`: ask for the file) and the write on close (the program settings).
    void SaveSettingsTo(bool chooser);
    void mnuLoadSettingsClick();

    // --- Live exports --------------------------------------------------------------------------------
    LiveExport& Export() { return *export_; }
    // What the exports read of the controls, taken afresh for every write.
    LiveExportSettings CurrentSettings() const;
    void ToggleLiveUpdate();
    void LiveUpdateCheck();
    void UpdateAllLaps(bool newOnly);
    // A team lap (or one of the class car behind) was completed: the next tick writes.
    void TeamLapsPending() { export_->updateNewLaps = true; }
    // A new session: the last written laps go back to 0.
    void DataCleared() { export_->ResetLaps(); }
    // The input loop's question whether "Gap Ahead" is checked: none once the window is gone. It
    // may be asked on the decoding worker's thread, so it reads a copy of the box's state.
    std::function<std::optional<bool>()> GapAheadHook() const;

    // --- Report exports (Reports tab) ----------------------------------------------------------------
    ReportExport& Reports() { return *reports_; }
    // The tab's options, taken afresh for every export.
    ReportOptions CurrentReportOptions() const;
    // One report into the sheet and cell of its row; false when a write failed.
    bool ExportReport(ModelReport report);
    // The fast-lap ranking's button: the six export buttons are disabled at once and the export
    // runs from a queued call, so the disabled state shows while it runs.
    void ExportFastLap();
    // The fast-lap ranking itself, with the six buttons disabled until it ends, however it ends.
    bool RunFastLap();
    // "Export All": fast lap, theoretical, best-lap sectors and best sectors, each to its end, then
    // "Export Complete. Continue.".
    void btnExportAllClick();
    // "Sector Times Log": starts the export, whose button reads "Abort" while it runs in slices
    // re-queued on the event loop; a click on "Abort" stops it.
    void ExportSectorTimesLog();
    SectorTimesLog* SectorLog() const { return sectorLog_.get(); }
    // "Sector Average" into the sheet and cell of its row.
    bool ExportSectorAverages();

    // --- Lap Times tab --------------------------------------------------------------------------------
    void AddCarToList(const QString& number);
    void mnuAddCarClick();
    void mnuAddClassClick();
    void mnuAddAllCarsClick();
    void mnuEditCarNumberClick();
    void mnuDeleteCarClick();
    void mnuClearCarListClick();
    // The row check box last right-clicked, or null.
    QCheckBox* ActiveObject() const { return activeObject_; }
    void SetActiveObject(QCheckBox* box) { activeObject_ = box; }
    // The controls of car row `row`.
    struct CarRowControls
    {
        QCheckBox* Enabled = nullptr;
        SheetComboBox* Sheet = nullptr;
        std::array<QLineEdit*, 10> Cells{}; // in the order of the column labels "Car" .. "Gap"
        QList<QLineEdit*> Sections;
    };
    const std::vector<CarRowControls>& CarRows() const { return carRows_; }
    // The car list to and from a settings file.
    void SaveCarList(IniFile& ini);
    void LoadCarList(const IniFile& ini);

    // --- AnalysisWindow --------------------------------------------------------------------------------
    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    // Creation's reading of the settings, also run when the main window loads another settings file.
    void LoadSettings(const IniFile& ini, const QString& section) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLiveTab();
    void BuildLapTimesTab();
    void BuildReportsTab();
    void BuildMenus();
    void InstallReportExports();
    void SectorLogSlice();
    void BuildLapTimesMenu();
    SheetComboBox* NewSheetBox(QWidget* parent, bool live);
    // Every named check box, combo box and edit of the window (not the car rows' controls).
    QList<QWidget*> SettingsControls() const;
    void WriteExcelSection(IniFile& ini);
    bool WriteAll(IniFile& ini, QString* error);
    void KeepOnDesktop();
    // Connects the workbook file of `edit`. `interactive`: a user's gesture, which may open the file
    // chooser or ask where the exports go; otherwise (an export reconnecting, the model held) no
    // window opens: the live export pauses and the question comes once, outside any hold.
    void ConnectFile(QLineEdit* edit, bool live, bool allowNew, bool interactive = true);
    // The live export waits for its workbook: the line in the window says why, and the file is
    // asked for once the current step has ended.
    void PauseLiveExport(const QString& reason);
    void ResumeLiveExport();
    // The car rows' controls from the list (after a change of the list itself).
    void RebuildCarRows();
    QStringList LiveSheetNames() const;
    int SectionCount() const;

    ExcelInterfaceServices services_;
    bool livePaused_ = false;   // the live export waits for its workbook
    bool resumePosted_ = false; // the question for it is on its way
    QLabel* lblLivePaused_ = nullptr;
    std::unique_ptr<LiveExport> export_;
    std::unique_ptr<ReportExport> reports_;
    std::unique_ptr<SectorTimesLog> sectorLog_;
    uint64_t sectorIndexMadeUnder_ = 0;
    QPointer<QCheckBox> activeObject_;
    QGridLayout* carGrid_ = nullptr;
    std::vector<CarRowControls> carRows_;
    int carRowsBase_ = 1; // the grid row of the first car row
    bool reading_ = false;
    // The "Gap Ahead" box for the input loop: 1 checked, 0 not, -1 the window is gone.
    std::shared_ptr<std::atomic<int>> gapAheadState_;
};

class TfrmMain;

// Makes start-up create the spreadsheet export window and connects it to the input loop.
void InstallExcelInterface(TfrmMain& main);
