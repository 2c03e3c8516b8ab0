#pragma once

// The driver-performance report "frmDriverPerformance": per driver and car of the listed cars the
// laps, green laps, fastest lap and the means of the best A and best B laps, in a data-aware grid
// over the report's table (reports/timecards/core/driverperformance.h).
//
// The window sits in the analysis window frame (docking, settings, output commands). Its rebuild
// entry (shown, shown again, Refresh, an option, Set Font, a session reset, a replay jump, a
// reopened database) makes the table anew; a display tick whose change set names listed cars with
// laps, crossings or entry refreshes their drivers' rows, and the lap dispatcher's call does the
// same at the next tick.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "grids/core/gridstylesettings.h"
#include "reports/analyses/core/analysiskeys.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecardwindow.h"

#include <functional>
#include <memory>

class DBGrid;
class IniFile;
struct UserPrompts;

// What the driver-performance report reads of the main window (what a time card reads, and more).
struct DriverReportServices : TimeCardServices
{
    // The driver ratings file ("Drivers.txt"); may be null.
    std::function<IniFile*()> ratings;
    // The questions of the report's commands (scripted by a test).
    std::function<UserPrompts()> prompts;
    // The settings dialog's tab of the report is filled again after an option changed.
    std::function<void()> tabDriverPerformanceShow;
};

// The rows for the grid: the time card's model with the report's texts (P the row's place in the
// shown order, seconds as "m:ss.nnn" or with the time digits) and colours.
class DriverPerformanceModel : public TimeCardModel
{
    Q_OBJECT

public:
    using TimeCardModel::TimeCardModel;
    void SetNumbers(bool showMinutes, int timeDigits);

protected:
    QString CellText(int row, int column) const override;
    QVariant CellStyle(int row, int column) const override;

private:
    bool showMinutes_ = false;
    int timeDigits_ = 3;
};

class TfrmDriverPerformance : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmDriverPerformance(AnalysisFrameServices frame, DriverReportServices services, QWidget* parent);
    ~TfrmDriverPerformance() override;

    DBGrid& Grid() const { return *grid_; }
    DriverPerformanceModel& Model() const { return *model_; }
    DriverPerformanceTable& Drivers() const { return *table_; }

    // The cars listed (FillCarList fills it).
    QStringList CarList;
    double CountA = 3;
    double CountB = 10;

    // The show handler: the car list, then the refresh (RefreshReport).
    void FormShow();
    // The rebuild entry: the table made anew, then FormShow.
    void Rebuild();
    void FillCarList();
    // Adds or updates the rows of the listed cars (of `cars` when given).
    void RefreshReport(const QStringList& cars = {});
    // The "Classes" sub-menu brought up to date (the popup's opening).
    void ppmMenuPopup();
    // The option handler of the check items (null: every option applied again).
    void toggleMenuItem(QAction* sender);
    // "Set # Laps To Compare", "Update Car List".
    void SetLapsToCompare();
    void UpdateCarList();
    void ResetColumns();
    void HideColumn();
    void SaveLayout();
    void LoadLayout();
    // A click on a column title: sorts by it, again descending; the former column comes second.
    void SelectIndex(int column);
    const ReportSortOrder& SortOrder() const { return sort_; }
    // Ctrl + left click on a Rating cell: "Assign Driver Classification".
    void AssignRating(int row, int column);

    bool Checked(const QString& itemName) const;
    void SetChecked(const QString& itemName, bool checked);
    QMenu* SubMenu(const QString& name) const;
    // The rating item of a rating, made when missing (checked as "Drivers.txt" says).
    QAction* RatingItem(const QString& rating);
    int ActiveCol = -1;

    // The layout file: "DriverPerformanceReport.dbg" in the data folder.
    static QString LayoutFile();

    // --- AnalysisWindow
    void LoadSettings(const IniFile& ini, const QString& section) override;
    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    void ShowRows();
    void ApplyPaint();
    void Retitle();
    int ColumnWidth(const QString& sample) const;
    DriverPerformanceOptions Options();
    void Update(const ModelChangeSet& changes);
    void SetActiveCol(int column, bool rightButton);
    IniFile* Ratings() const;

    DriverReportServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    DBGrid* grid_ = nullptr;
    DriverPerformanceModel* model_ = nullptr;
    std::unique_ptr<DriverPerformanceTable> table_;
    ClassFilter classes_;
    ReportSortOrder sort_{QString(), QString()};
    Qt::MouseButton headerButton_ = Qt::NoButton;
    qsizetype classCount_ = -1; // the class table's size at the last update
};
