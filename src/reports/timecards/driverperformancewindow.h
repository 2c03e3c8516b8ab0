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

#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/driverreportframe.h"
#include "reports/timecards/timecardmodel.h"

#include <memory>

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

class TfrmDriverPerformance : public DriverReportFrame
{
    Q_OBJECT

public:
    TfrmDriverPerformance(AnalysisFrameServices frame, DriverReportServices services, QWidget* parent);
    ~TfrmDriverPerformance() override;

    DriverPerformanceModel& Model() const { return *rows_; }
    DriverPerformanceTable& Drivers() const { return *table_; }

    double CountA = 3;
    double CountB = 10;

    // The show handler: the car list, then the refresh (RefreshReport).
    void FormShow();
    // The rebuild entry: the table made anew, then FormShow.
    void Rebuild();
    // Adds or updates the rows of the listed cars (of `cars` when given).
    void RefreshReport(const QStringList& cars = {});
    void toggleMenuItem(QAction* sender) override;
    // "Set # Laps To Compare", "Update Car List".
    void SetLapsToCompare();
    void UpdateCarList();
    void ResetColumns() override;
    void LoadLayout();

    // The layout file: "DriverPerformanceReport.dbg" in the data folder.
    static QString LayoutFile();

    // --- AnalysisWindow
    void LoadSettings(const IniFile& ini, const QString& section) override;
    // --- RefreshTarget
    void TickChanges(const ModelChangeSet& changes) override;

protected:
    ReportTable* ResultTable() const override;

private:
    void BuildPopup();
    void ApplyPaint();
    void Retitle();
    DriverPerformanceOptions Options();
    void Update(const ModelChangeSet& changes);

    DriverPerformanceModel* rows_ = nullptr;
    std::unique_ptr<DriverPerformanceTable> table_;
    qsizetype classCount_ = -1; // the class table's size at the last update
};
