#pragma once

// The pit-stop analysis window (TfrmPitStopAnalysis, object name "frmPitStopAnalysis"): the rows of
// the pit-stop table (reports/pitfuel/core/pitstoptable.h) in a data-aware grid. Every show, refresh,
// option, filter or font change makes the table anew; a title click sorts by that column.
//
// The window sits in the analysis window frame (docking, settings, output commands). Its column
// layout is kept in "VI2_PitStops.dbg" beside the stint report's, each under its own entry.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/pitfuel/core/pitstopcells.h"
#include "reports/pitfuel/core/pitstoptable.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecardwindow.h"
#include "shared/userprompts.h"

#include <functional>
#include <memory>
#include <mutex>

class DBGrid;
class QMenu;
class TfrmMain;

// What the window reads of the main window (what a time card reads, and more); each may be unset.
struct PitStopAnalysisServices : TimeCardServices
{
    // Opens the time card of a car.
    std::function<void(const QString& carNumber)> showTimeCard;
    // The shortest refuel of the pit-lane colours ([PitStops] MinimumRequiredTime and the pit box
    // to pit-out time).
    std::function<PitLaneLimit()> pitLaneLimit;
    // The settings dialog's pit-stop report tab is shown again after a column or option change.
    std::function<void()> tabVI2Show;
    // The questions of the commands (base lap, custom filter) and the filter's refusal.
    UserPrompts prompts;
};

// The rows of the pit-stop table for its grid, with the window's texts and colours.
class PitStopAnalysisModel : public TimeCardModel
{
    Q_OBJECT

public:
    using TimeCardModel::TimeCardModel;
    void SetNumbers(bool showMinutes, int timeDigits, const PitLaneLimit& limit);

protected:
    QString CellText(int row, int column) const override;
    QVariant CellStyle(int row, int column) const override;

private:
    bool showMinutes_ = false;
    int timeDigits_ = 3;
    PitLaneLimit limit_;
};

class TfrmPitStopAnalysis : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmPitStopAnalysis(AnalysisFrameServices frame, PitStopAnalysisServices services, QWidget* parent);
    ~TfrmPitStopAnalysis() override;

    DBGrid& Grid() const { return *grid_; }
    PitStopAnalysisModel& Model() const { return *model_; }
    PitStopTable& Stops() const { return *table_; }
    ClassFilter& Classes() { return classes_; }
    QMenu* ClassMenu() const { return classMenu_; }

    // The show/refresh path: the table made anew (nothing while the competitor list is empty).
    void FormShow();
    // "Reset Columns": the default widths; `refresh` first runs the show/refresh path. After the
    // items "Show All Logical Sections", "Show Pre/Post Pit Laptimes" and "Engine" (`itemName`)
    // the settings are saved.
    void ResetColumns(bool refresh, const QString& itemName = QString());
    // A click on a column title: sorts by it, the same column again descending; the column sorted
    // by before comes second.
    void SelectIndex(int column);
    const ReportSortOrder& SortOrder() const { return sort_; }
    // A double-click on a row: the time card of its car.
    void DoubleClick(int row);
    // "Set Base Laptime" on the grid's current row.
    void SetBaseLaptime();
    // "Delete Empty PITLANE stops".
    void DeleteEmptyPitStops();
    // "Custom Filter" was clicked: when it became checked the filter is asked for.
    void SetCustomFilter();
    // "Hide Column": the column of the last right click.
    void HideColumn();
    // "Save layout", "Load Layout".
    void SaveLayout();
    void LoadLayout();
    // The popup opens: the class items follow the session's classes.
    void PrepareClassItems();
    // An option item (or "All", or a class item) was clicked: settings saved, table made anew.
    void OptionChanged(const QString& itemName);

    PitStopTableOptions Options() const;
    PitStopColumnOptions ColumnOptions() const;
    // The column under the last mouse press in the grid; -1 outside the columns.
    int ActiveCol = -1;

    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    QAction* AddOption(const char* name, const char* caption, bool checked, std::function<void()> handler);
    void ShowRows();
    void ApplyPaint();
    void FitColumns();
    void ApplyLayoutRules();
    void RetitleColumns();
    void SetActiveCol(int column, bool rightButton);
    void TabVI2Show();
    std::mutex& InputLock();

    PitStopAnalysisServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    DBGrid* grid_ = nullptr;
    PitStopAnalysisModel* model_ = nullptr;
    std::unique_ptr<PitStopTable> table_;
    ClassFilter classes_;
    QMenu* classMenu_ = nullptr;
    ReportSortOrder sort_{QString(), QString()};
    Qt::MouseButton headerButton_ = Qt::NoButton;
    std::mutex spareLock_;
};

// Installs the window's factory in place of its start-up placeholder.
void InstallPitStopAnalysis(TfrmMain& main);

// The entry of the pit-stop analysis grid in "VI2_PitStops.dbg".
inline const QString PitStopAnalysisLayoutEntry = QStringLiteral("PitStopAnalysis");
