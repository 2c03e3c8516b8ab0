#pragma once

// The timing window "F7 - Scoreboard" (class TF7): a large live scoreboard of chosen columns, one
// row per car, in one grid or, in the two-grid qualifying layout, two grids side by side, beside a
// session panel. Any number of them exist; the main window names each "F7_" + n and gives it its
// settings section "TimingWindow_" + n.
//
// Its table and cell texts are computed in the core (live/core/scoreboardtable.h), its column sets,
// class filter and grid fill too (live/core/timingwindowrules.h); the window holds the grids, the
// popup menu and the settings. The results refresh calls RefreshShown() of every visible timing
// window at each display tick, after the tick's change set was handed over (TickChanges).

#include "app/core/classfilter.h"
#include "grids/core/gridstylesettings.h"
#include "grids/core/resultrenderer.h"
#include "model/changeset.h"
#include "reports/live/core/scoreboardstyle.h"
#include "reports/live/core/timingsessionpanel.h"
#include "reports/live/core/timingwindowrules.h"
#include "reports/live/livewindows.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HeaderFieldEditor;
class QBoxLayout;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class RaceModel;
class ReportGrid;
class ScoreboardTable;
struct SessionDatabase;

// What a timing window takes from the main window; every function may be unset.
struct TimingWindowServices
{
    RaceModel* Model = nullptr;
    SessionDatabase* Database = nullptr;
    // The inputs of the results grid's cells (the codes the table has no field for).
    std::function<ResultRenderOptions()> renderOptions;
    // The titles of the main window's results grid ("Copy Fields from Session Results").
    std::function<QStringList()> resultsTitles;
    // The main window's "Delta %" (a default title of the manual set).
    std::function<bool()> deltaPercent;
    // The other timing windows ("Apply To All").
    std::function<QList<AnalysisWindow*>()> timingWindows;
    // Opens the time card of a car (by its number).
    std::function<void(const QString& carNumber)> showTimeCard;
    // Adds a car to the time card opened last, or opens its card when none is open.
    std::function<void(const QString& carNumber)> addCarToTimeCard;
    // The program's colours and options for the cells.
    std::function<GridStyleSettings()> styleSettings;
    // The car and outline colours of a car, asked through `choose` (the results grid's gesture).
    std::function<void(const QString& carNumber,
                       const std::function<std::optional<QColor>(const QColor& initial, const QString& title)>& choose)>
        changeCarColours;
    // Inverts a car's check mark (Selected).
    std::function<void(const QString& carNumber)> toggleSelected;
    // The main window's row space ("RowSpace"), the default of a window's own.
    std::function<int()> rowSpace;
    // The program settings file the logo commands write (section "F7").
    std::function<QString()> settingsFile;
};

class TTimingWindow : public TLiveWindow
{
    Q_OBJECT

public:
    TTimingWindow(const StartupWindowEntry& entry, AnalysisFrameServices services, TimingWindowServices timing,
                  QWidget* parent);
    ~TTimingWindow() override;

    // The window number n ("F7_" + n).
    int Tag() const { return tag_; }
    ReportGrid& First() { return *Results(); }
    ReportGrid& Second() { return *second_; }
    bool SecondShown() const { return secondShown_; }
    ScoreboardTable* Table() { return table_.get(); }
    ClassFilter& Classes() { return classes_; }
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int NumberColumn() const { return numberColumn_; }
    // Asks the next refresh for the rebuild entry.
    bool RebuildPending = true;

    // --- the window's operations
    // The refresh of a display tick (or of "Refresh"): the table, then the grids.
    void RefreshShown() override;
    void Refresh(RefreshEvent event) override;
    void TickChanges(const ModelChangeSet& changes) override;
    // The column set of the session kind or of the settings, the layout and the logo.
    void LoadColumns();
    // The grids from the table.
    void FillGrids();
    void FindNumberColumn();
    void AutoSizeColumns();
    // A click on a class item (`itemName`; empty: "All").
    void ClassClicked(const QString& itemName);
    // The popup opens: the class items follow the session's classes.
    void PrepareClassItems();
    void CopyFieldsFromSessionResults();
    void ApplyToAll();
    // A double-click on the window (its border area around the grids): a window with a border is
    // maximised without one; a window without one goes back to its normal size with a border.
    void ToggleFullScreenMode();
    // A double-click on the session panel: the border off, or on again ("Hide Borders").
    void ToggleBorders();
    // "Background Color": the colour of the grids' plain rows.
    void SetBackground(uint32_t colour);
    // The grids' plain-row colour and text colour: the window's own ("Background", "FontColor"), else
    // the program's.
    uint32_t Background() const;
    uint32_t FontColour() const;
    // The settings section "TimingWindow_" + n.
    QString OwnSection() const;
    // The window's keys go into its section "TimingWindow_" + n also when the frame names it by
    // its object name (its own saves at hide and destruction) or by the form's name "F7".
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    void LoadSettings(const IniFile& ini, const QString& section) override;

    // --- The session panel (timingwindowpanel.cpp)
    // The values and the flag picture from the viewed session (each refresh that brings session or
    // flag changes, and once a second for the clocks).
    void UpdateSessionPanel();
    // The layout of the panel and the captions of the session kind (the panel's resize).
    void ResetSessionInfo();
    // The captions shown are not those of the current session.
    bool CaptionsOutOfDate() const;
    QWidget& SessionPanel() const { return *panel_; }
    // The file of the flag picture shown last; cleared when the table is emptied and by Refresh,
    // so the next update assigns the picture again.
    const QString& LastFlagPicture() const { return lastFlagPicture_; }

    // --- The column commands (timingwindowcolumns.cpp), at column MouseCol of the first grid
    // The column of the cell where the mouse was last pressed or released (-1: outside the cells).
    int MouseCol = -1;
    void EditColumn();
    void InsertColumn();
    void DeleteColumn();
    // The end of an edit: the chooser's text becomes the column's code, or removes the column.
    void ChangeField();
    // A column was dragged to another place.
    void ColumnMoved();
    // "Save Fields": with `ask` the file is chosen in a dialog (a cancel writes nothing), else the
    // session field file is written. False when nothing was written.
    bool SaveFields(bool ask);
    // "Load Fields": 50 columns from a chosen file; the window is saved either way.
    void LoadFields();
    // The sorted codes the chooser offers.
    QStringList FieldList() const;
    QComboBox& FieldCombo();

    // --- Cells and logos (timingwindowcells.cpp)
    // The window's state the cell colours read.
    ScoreboardPaintState PaintState() const;
    // The cell colours from the grids' texts, the cars and the settings (each fill).
    void RestyleGrids();
    const ScoreboardCellStyler& Styler(bool second = false) const { return second ? styler2_ : styler_; }
    // A left-button release on data cell (`column`, `row`) of `grid`: Ctrl on "Nr" changes the
    // car's colours, Shift on "Nr" its check mark; Ctrl on any row adds the car to the time card
    // opened last (or opens its card).
    void CellReleased(const ResultsGrid& grid, int column, int row, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers);
    // The creation defaults of section "F7" of the program settings: placement, the top logo
    // ("Logo1") and the menu checks.
    void ReadCreationDefaults(const IniFile& ini);
    // A double-click on a logo (1 the top, 2 the bottom one): a picture file is chosen and, when it
    // loads, shown and kept under "Logo1"/"Logo2" of section "F7". True when it loaded.
    bool ChangeLogo(int which);

    // --- Mouse
    // A double-click on the title of `column` sorts by it (manual mode: under "Auto Display Mode"
    // the refresh orders by "P" again); the same title again turns the order around.
    void SortByTitle(int column);
    // A double-click on data row `row` (1 and up) of a grid opens the time card of its car.
    void OpenTimeCard(const ResultsGrid& grid, int row);
    const QString& PreviousSortFields() const { return sort_.Previous; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSessionPanel();
    void InstallCellStyles();
    void ShowFlag(const QString& file, TimingFlag flag);
    void SetBanner(bool banner);
    // The title row of the first grid with its widths, and back into both grids.
    TimingColumns CurrentColumns() const;
    void ApplyColumns(const TimingColumns& columns);
    // After a column command: the session field file, the window's settings and the rebuild.
    void ColumnsChanged();
    // The title row into the session field file, under "Auto Display Mode".
    void WriteSessionFieldFile();
    void BuildColumnEditor();
    void LoadOwnSettings(const IniFile& ini, const QString& section);
    void SaveOwnSettings(IniFile& ini, const QString& section);
    void SetTitles(const QStringList& titles);
    // "Autosize": the window as large as its grid's columns and rows.
    void FitWindowToGrid();
    // The data rows the first grid shows whole; -1 while it is not shown.
    int VisibleRows();
    void AddMenu();
    QAction* AddCheck(const QString& name, const QString& caption, bool checked);
    bool Checked(const QString& name) const;
    void Save();
    // Widens every shown column that is narrower than its texts in either grid (both grids keep
    // the same widths); never narrows or shows a column.
    void WidenColumnsToText();

    TimingWindowServices timing_;
    int tag_ = 0;
    std::unique_ptr<ReportGrid> second_;
    std::unique_ptr<ScoreboardTable> table_;
    ClassFilter classes_;
    QMenu* classMenu_ = nullptr;
    QBoxLayout* content_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* client_ = nullptr; // the client area: the panel and the grids inside a border
    QLabel* logo_ = nullptr;
    QLabel* logo2_ = nullptr;
    QLabel* flag_ = nullptr;
    QList<QLabel*> panelLabels_; // labSession, valSession, ... in PanelControl order
    QTimer* clock_ = nullptr;
    QString lastFlagPicture_;
    bool banner_ = false;
    bool laying_ = false;
    bool yellowPeriodsShown_ = true;
    HeaderFieldEditor* fieldEditor_ = nullptr;
    bool sizePending_ = true;
    // Until the user sizes a column by hand, a column grows as its texts grow (a new session's
    // first rows are short: its times and gaps come later).
    bool userSizedColumns_ = false;
    TimingSort sort_;
    ScoreboardCellStyler styler_;
    ScoreboardCellStyler styler2_;
    bool secondShown_ = false;
    int topRow_ = 0;
    int numberColumn_ = -1;
    int rowSpace_ = -2;
    std::optional<uint32_t> background_;
    std::optional<uint32_t> fontColour_;
    QString lastSessionCode_;
    bool lastOval_ = false;
    ModelChangeSet pending_;
};

// Registers the factory of class "TF7".
void InstallTimingWindows(TfrmMain& main);
