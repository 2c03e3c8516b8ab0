#pragma once

// A stint report window: the stints of the team car (or the team-car list, or every classed car)
// for "frmStintReport", or of one car for a per-car window "StintReport_<n>", one row per stint in
// a data-aware grid over the report's table (reports/timecards/core/stintreporttable.h).
//
// The window sits in the analysis window frame (docking, settings, output commands). Its rebuild
// entry (shown, shown again, Refresh, its car options, Set Font, a session reset, a replay jump, a
// reopened database) makes the table anew; a display tick whose change set names a listed car's
// laps, crossings or entry empties and refills it.

#include "app/analysiswindowframe.h"
#include "grids/core/gridstylesettings.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/timecards/core/stintediting.h"
#include "reports/timecards/core/stintreporttable.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecardwindow.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DBGrid;
class FeedInput;
class RaceModel;
struct SessionDatabase;

// What a stint report reads of the main window (what a time card reads, and more); each may be
// unset.
struct StintReportServices : TimeCardServices
{
    // The drive-time limits of the drive-times report; nullopt while there is none.
    std::function<std::optional<DriveTimeLimits>()> driveTimes;
    // Opens the time card of a car.
    std::function<void(const QString& carNumber)> showTimeCard;
};

// The rows of a stint report for its grid: the time card's model with the report's own texts
// (times of day as "hh:mm:ss.zzz") and colours.
class StintReportModel : public TimeCardModel
{
    Q_OBJECT

public:
    using TimeCardModel::TimeCardModel;
    // "m:ss.nnn", the session's time digits, and the red limit of TimeInWindow in seconds (0: none).
    void SetNumbers(bool showMinutes, int timeDigits, double timeInWindowMax);
    bool IsDateTime(int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    QString CellText(int row, int column) const override;
    QVariant CellStyle(int row, int column) const override;

private:
    bool showMinutes_ = false;
    int timeDigits_ = 3;
    double timeInWindowMax_ = 0;
};

class TfrmStintReport : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    // `perCar`: a per-car window ("StintReport_<tag>"); else the team cars' report.
    TfrmStintReport(AnalysisFrameServices frame, StintReportServices services, bool perCar, QWidget* parent);
    ~TfrmStintReport() override;

    bool PerCar() const { return table_->PerCar(); }
    int Tag() const { return tag_; }
    void SetTag(int tag);
    // The cars the window lists ("12" for a per-car window).
    QString CarListText() const { return table_->CarListText; }
    void SetCarListText(const QString& cars) { table_->CarListText = cars; }

    DBGrid& Grid() const { return *grid_; }
    StintReportModel& Model() const { return *model_; }
    StintReportTable& Stints() const { return *table_; }

    // The rebuild entry: the table made anew and filled (nothing while the competitor list is empty).
    void FormShow();
    // Empties and refills the table.
    void RefreshStintTimes();
    // "Reset Columns".
    void ResetColumns();
    // "Hide Column": the column of the last right click.
    void HideColumn();
    // "Save layout", "Load Layout".
    void SaveLayout();
    void LoadLayout();
    // Loads the settings from the ini file named (empty: the program settings file to read).
    void LoadSettingsFrom(const QString& fileName);
    // A click on a column title: sorts by it, the same column again descending; the column sorted
    // by before comes second.
    void SelectIndex(int column);
    const ReportSortOrder& SortOrder() const { return sort_; }
    // A double-click on a cell of the row (view row and logical column), with Shift held or not.
    void DoubleClick(int row, int column, bool shift);
    // The stint of a view row; nullopt for none.
    std::optional<StintRowKey> RowKey(int row) const;

    // The stint editors of the grid's current row: "Edit Stint" and a double-click on a lap, time
    // or other column (EditStintField; an empty field: the full edit), "Insert Stint" (also a Shift
    // double-click), "Delete Stint", "Exclude empty PITLANE stops". Each may be replaced (a test).
    std::function<void(const QString& field)> editStintField;
    std::function<void()> insertStint;
    std::function<void()> deleteStint;
    std::function<void()> deleteEmptyPitStops;
    void EditStintField(const QString& field);
    void InsertStint();
    void DeleteStint();
    void DeleteEmptyPitStops();

    StintReportOptions Options() const;
    // The column under the last mouse press in the grid; -1 outside the columns.
    int ActiveCol = -1;

    // --- AnalysisWindow
    void LoadSettings(const IniFile& ini, const QString& section) override;
    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    void ShowRows(bool made);
    void ApplyPaint();
    void FitColumns();
    void RetitleColumns();
    void SetActiveCol(int column, bool rightButton);
    int ColumnWidth(const QString& sample) const;
    void Update(const ModelChangeSet& changes);
    // The input lock of the feed (a lock of its own without a feed).
    std::mutex& InputLock();

    StintReportServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    DBGrid* grid_ = nullptr;
    StintReportModel* model_ = nullptr;
    std::unique_ptr<StintReportTable> table_;
    // The stint of the grid's current row; nullopt without one.
    std::optional<StintRowKey> CurrentKey() const;
    StintEditPrompts Prompts() const;
    int tag_ = 0;
    static ReportSortOrder FirstSort() { return {QStringLiteral("Lap_IN"), QString()}; }
    ReportSortOrder sort_{QString(), QString()};
    Qt::MouseButton headerButton_ = Qt::NoButton;
    bool shiftHeld_ = false;
    std::mutex spareLock_;
};

// The file that keeps the column layouts of the stint report and the pit-stop analysis, each grid
// under its own entry: "VI2_PitStops.dbg" in the program settings file's folder.
QString PitStopsLayoutFile();
// The entry of the stint report's grid in that file.
inline const QString StintReportLayoutEntry = QStringLiteral("StintReport");
