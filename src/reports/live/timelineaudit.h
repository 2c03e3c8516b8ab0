#pragma once

// The time-line audit ("Time Line Audit"): monitors side by side, each following one timing line
// of the track (reports/live/core/timelinemonitor.h) in a grid of its own. A monitor is chosen by
// one of its line buttons or by typing a line's name on its label. The crossing dispatcher and
// the input loop only note that crossings arrived; the monitors read what arrived once per display
// tick. A double-click on a row selects that car and moment in every monitor.

#include "reports/live/livewindows.h"
#include "reports/timecards/timecardmodel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DBGrid;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class RaceModel;
class TimeLineMonitor;
struct SessionDatabase;
struct UserPrompts;

// The rows of one monitor for its grid: the monitor table's rows with the audit's texts and colours.
class TimeLineAuditModel : public TimeCardModel
{
    Q_OBJECT

public:
    using TimeCardModel::TimeCardModel;
    void SetLook(int timeDivisor, QString selectedCar, uint32_t teamCarColour);

protected:
    QString CellText(int row, int column) const override;
    QVariant CellStyle(int row, int column) const override;

private:
    int divisor_ = 1;
    QString selectedCar_;
    uint32_t teamCarColour_ = 0;
};

// What the audit reads of the main window; each may be unset.
struct TimeLineAuditServices
{
    RaceModel* Model = nullptr;
    SessionDatabase* Database = nullptr;
    std::function<uint32_t()> teamCarColour;
    std::function<UserPrompts()> prompts;
    // The feed's input lock, held while a typed line is added to the track.
    std::mutex* inputLock = nullptr;
};

class TfrmTimeLineAudit : public TLiveWindow
{
    Q_OBJECT

public:
    TfrmTimeLineAudit(const StartupWindowEntry& entry, AnalysisFrameServices frame, TimeLineAuditServices services,
                      QWidget* parent);
    ~TfrmTimeLineAudit() override;

    int MonitorCount() const { return int(monitors_.size()); }
    TimeLineMonitor& Monitor(int index) const;
    DBGrid& MonitorGrid(int index) const;
    TimeLineAuditModel& MonitorRows(int index) const;
    QLabel& MonitorLabel(int index) const;
    QList<QPushButton*> MonitorButtons(int index) const;

    // "Add Monitor": nothing while a monitor has no line ("Tn").
    void AddMonitor();
    // "Delete Monitor": the monitor of the last click (the last one when none was clicked).
    void DeleteMonitor();
    // Points monitor `index` at a line (a line button); false with the message "TimeLineMonitors not
    // configured correctly." when there is no such monitor.
    bool SelectTimeLine(int index, const QString& line);
    // A line name typed on a monitor's label: a line the track lacks is added to the track first.
    void SetTimeLine(int index);
    // Reads what arrived into every monitor (an error is dropped; the next refresh tries again).
    void RefreshMonitors();
    // "Clear Data" (and a new session): every monitor emptied and read again from its line's first
    // crossing.
    void ClearData();
    // The data behind the views were replaced (a replay jump, Live, a reopened session database):
    // every monitor reads its line again from the first crossing, into a table made on the new
    // connection after a reopen.
    void TickChanges(const ModelChangeSet& changes) override;
    // A double-click on a monitor's row: that car and moment in every monitor.
    void SelectCell(int index, int row);
    // "Save Layout" / "Load Layout" (section "TimeLineAudit" of the program settings file).
    void SaveLayout();
    void LoadLayout();
    QString CopyText() const;
    // The monitor under the last mouse press; -1 for none.
    int ClickedMonitor = -1;
    QString SelectedCar;
    qint64 SelectedElapsed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MonitorView;
    void BuildPopup();
    void RenewButtons(MonitorView& view);
    void ShowRows(MonitorView& view);
    void ApplyTeamFilter();
    int IndexOf(QObject* control) const;
    int NextTag();

    TimeLineAuditServices services_;
    std::unique_ptr<AnalysisOutput> output_;
    QWidget* host_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    std::vector<std::unique_ptr<MonitorView>> monitors_;
};
