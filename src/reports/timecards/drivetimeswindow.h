#pragma once

// The drive-times report "frmDriveTimesReport": per driver (or per driver and car) of the listed
// cars the time driven, the time left to the class maximum, the time still needed for the class
// minimum, the time left within the drive window, the earliest start of a last stint and the in
// and out times of every stint (reports/timecards/core/drivetimes.h), in the driver reports' frame.
//
// Its rebuild entry (shown, shown again, Refresh, an option, Set Font, a session reset, a replay
// jump, a reopened database, the dispatchers' rebuild) reads the class limits and makes the table
// anew; a display tick whose change set names listed cars with laps, crossings or entry refreshes
// their drivers' rows (the lap dispatcher's call: every listed car), and every second while it is
// visible its timer refreshes every row (the running stints follow the clock).

#include "reports/timecards/core/drivetimecommands.h"
#include "reports/timecards/core/drivetimes.h"
#include "reports/timecards/core/stintreporttable.h"
#include "reports/timecards/driverreportframe.h"

#include <memory>
#include <mutex>

class TickClock;
class TSVATimer;

// The rows for the grid: the time card's model with the report's texts and colours.
class DriveTimesModel : public TimeCardModel
{
    Q_OBJECT

public:
    using TimeCardModel::TimeCardModel;
    // What the texts and the limit colours depend on.
    void SetTexts(const DriveTimesTextOptions& texts, double elapsedSeconds, double remainingSeconds);

protected:
    QString CellText(int row, int column) const override;
    QVariant CellStyle(int row, int column) const override;

private:
    DriveTimesTextOptions texts_;
    double elapsed_ = 0;
    double remaining_ = 0;
};

class TfrmDriveTimesReport : public DriverReportFrame, public DriveTimeSource
{
    Q_OBJECT

public:
    // `clock` paces the 1-second refresh (a test steps it).
    TfrmDriveTimesReport(AnalysisFrameServices frame, DriverReportServices services, std::shared_ptr<TickClock> clock,
                         QWidget* parent);
    ~TfrmDriveTimesReport() override;

    DriveTimesModel& Model() const { return *rows_; }
    DriveTimesTable& Drives() const { return *table_; }
    TSVATimer& Timer() const { return *timer_; }

    // The drive window and the most a driver may drive within it (time units); 0 or less: no
    // window rules.
    int64_t DriveTimeWindow = 0;
    int64_t DriveTimeMax = 0;

    // The show handler: the class limits read, the car list, the refresh, the timer started.
    void FormShow();
    // The rebuild entry: the table made anew, then FormShow.
    void Rebuild();
    // Edits or adds the rows of the listed cars' drivers (only those with a stint in `changed`
    // when given).
    void RefreshStintTimes(const QStringList* changed = nullptr);
    // The list of cars; left as it is in a race while "Filter < 90%" is checked.
    void FillCarList() override;
    void toggleMenuItem(QAction* sender) override;
    void ResetColumns() override;
    void LoadLayout();
    // A double-click on a row: the stint report of its car.
    void DoubleClick(int row);

    // --- DriveTimeSource
    DriveTimeLimits DriveTimes() const override;
    // --- AnalysisWindow
    void LoadSettings(const IniFile& ini, const QString& section) override;
    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    ReportTable* ResultTable() const override;
    void MouseHandling(bool busy) override;
    void hideEvent(QHideEvent* event) override;

    // "Filter < 90%" was clicked: in a race, when checked, the cars whose drivers left more than a
    // tenth of the session undriven leave the list ("Show All Cars" unchecked); then the option's
    // rebuild.
    void Filter90percent(QAction* sender);

private:
    void BuildPopup();
    std::mutex& InputLock();
    // The four limit items show their values ("Set Maximum Time (4h)").
    void UpdateLimitCaptions();
    // Set Maximum Time / Set Minimum Time and Set Drive Window / Set Max in Window, each ending with
    // the columns reset, the settings saved and the rebuild.
    void SetClassLimits(ClassDriveLimit kind);
    void SetWindowLimit(int64_t& limit, const QString& caption, const QString& prompt);
    DriveTimesOptions Options();
    void ApplyPaint();
    void Update(const ModelChangeSet& changes);
    // MaxTime and MinTime from ClassColors.ini: every class's limits read, the last class's kept.
    void ReadClassLimits();
    int Divisor() const;

    DriveTimesModel* rows_ = nullptr;
    std::mutex fallbackLock_; // without a feed input (no lock to share)
    std::unique_ptr<DriveTimesTable> table_;
    TSVATimer* timer_ = nullptr;
    qsizetype classCount_ = -1; // the class table's size at the last update
};
