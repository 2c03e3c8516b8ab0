#pragma once

// The "QuickPrint" window (TfrmQuickPrint, object name "frmQuickPrint"): prints the ticked grids of
// the analysis windows F4, F1, F2 and F3 and the best-lap and best-splits maps in one go, each
// print document with the program's header and footer line, reports grouped on shared pages or
// not, and reports how many it printed.
//
// Its choices live in the program settings' section "QuickPrint" (one key per check box) and in
// its form section "frmQuickPrint"; they are saved whenever the window hides and read again when
// the main window reloads its settings (LoadSettings).

#include "app/core/windowregistry.h"

#include <QDialog>

#include <functional>
#include <memory>

class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;
class TfrmCarTracker;
class TfrmMain;

// What the window uses of the rest of the program; each may be unset.
struct QuickPrintServices
{
    // The report window "F4", "F1", "F2" or "F3"; its grid is the table view "sgdResults" in it.
    // Null: that report is left out.
    std::function<QWidget*(const QString& name)> report;
    // The main track map, printed beside F2 on grouped pages.
    std::function<TfrmCarTracker*()> trackMap;
    // An analysis map ("BestLapMap", "BestSplitsMap") while it exists, else null.
    std::function<TfrmCarTracker*(const QString& key)> findMap;
    // Opens an analysis map that does not exist yet (the main window's command for it).
    std::function<TfrmCarTracker*(const QString& key)> openMap;
    // The session's event and track as the titles show them ("event-track").
    std::function<QString()> eventAndTrack;
    // The program settings file the window saves into when it hides.
    std::function<QString()> settingsFile;
    // Runs before each print document begins on the printer (tests give each its own PDF file).
    std::function<void(QPrinter& printer)> documentStarting;
};

class QuickPrintRun;

class TfrmQuickPrint : public QDialog, public AnalysisWindow
{
    Q_OBJECT

public:
    // Builds the controls and reads the settings of `ini` (the creation's reading).
    TfrmQuickPrint(QuickPrintServices services, const IniFile& ini, QWidget* parent);
    ~TfrmQuickPrint() override;

    QLabel* Label1 = nullptr;
    QCheckBox* cbxPrintF4 = nullptr;
    QCheckBox* cbxPrintF1 = nullptr;
    QCheckBox* cbxPrintF2 = nullptr;
    QCheckBox* cbxPrintF3 = nullptr;
    QCheckBox* cbxPrintSF4 = nullptr;
    QCheckBox* cbxPrintSF1 = nullptr;
    QComboBox* cbxFontSize = nullptr;
    QCheckBox* cbxPrintGroup = nullptr;
    QCheckBox* cbxPrintMaps = nullptr;
    QComboBox* cbxCopies = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSetup = nullptr;
    QPushButton* btnPrint = nullptr;

    // The printer every document goes to (set up by "&Setup").
    QPrinter& Printer() { return *printer_; }

    // "&Cancel" (and Escape): aborts a document in progress and ends the printing; hides the window.
    void Cancel();
    // "&Setup": the printer set-up dialog.
    void SetupPrinter();
    // "Print": prints what is ticked, shows "<n> Reports Printed." with the number of reports and
    // maps really printed, and hides the window. A copies text that is not a whole number from 1
    // up stops the command with a message before anything is printed. With nowhere to print to (no
    // printer on the system and no file chosen) the printer set-up comes first; cancelled, nothing
    // is printed.
    void PrintReports();
    // A print command is running.
    bool Printing() const { return run_ != nullptr; }

    // The font size of the grids: 0 (automatic) for "Auto", no text or a text that is not a number.
    int FontSize() const;

    // --- AnalysisWindow
    bool IsVisible() const override { return isVisible(); }
    // Writes the form section and the section "QuickPrint" into the ini image (and its file).
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    // The check boxes from "QuickPrint" (default ticked), then the form section; kept on the desktop.
    void LoadSettings(const IniFile& ini, const QString& section) override;

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    friend class QuickPrintRun;

    // Saves into the program settings file.
    void SaveToProgramSettings();
    // A printer whose document could not start stays busy for good (it refuses every later
    // setting): a new printer with the same choices takes its place.
    void RenewPrinter();
    QList<QCheckBox*> SettingBoxes() const;

    QuickPrintServices services_;
    std::unique_ptr<QPrinter> printer_;
    QuickPrintRun* run_ = nullptr;
};

// Registers the window's factory: start-up makes it hidden, "Quick Print" (Ctrl+P) shows it.
void InstallQuickPrint(TfrmMain& main);
