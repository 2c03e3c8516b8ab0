#pragma once

// The flag-times window ("Flag Times"): the flag periods of the session, one row per period, from
// the session database's FlagTimes table (reports/live/core/flagtimesmodel.h), coloured by track
// status. A display tick whose change set holds flags reads the rows written since; opening,
// Refresh, a new session, a replay jump and a reopened database read the table anew.

#include "reports/live/livewindows.h"
#include "reports/timecards/timecardwindow.h"

#include <memory>

class DBGrid;
class FlagTimesModel;

class TfrmFlagTimes : public TLiveWindow
{
    Q_OBJECT

public:
    TfrmFlagTimes(const StartupWindowEntry& entry, AnalysisFrameServices frame, TimeCardServices services,
                  QWidget* parent);
    ~TfrmFlagTimes() override;

    DBGrid& Grid() const { return *grid_; }
    FlagTimesModel& Rows() const { return *model_; }

    // The rebuild entry ("Refresh" too): the table read anew.
    void FormShow();
    // "Hide Column": the column of the last right click.
    void HideColumn();
    // "Reset Columns": the default columns and widths, then saved.
    void ResetColumns();
    // "Load Layout": "FlagTimes.dbg" of the data folder, when it can be read.
    void LoadLayout();
    // The column under the last right click in the grid; -1 for none.
    int ActiveCol = -1;
    void SetActiveCol(int column, bool rightButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPopup();
    void ReadNew();
    void FitColumns();
    void SaveColumns(const IniFile& ini);

    TimeCardServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    DBGrid* grid_ = nullptr;
    FlagTimesModel* model_ = nullptr;
    bool columnsSet_ = false;
};

// The flag-times window's column file, beside the settings file named.
inline const QString FlagTimesColumnFile = QStringLiteral("FlagTimes.dbg");
