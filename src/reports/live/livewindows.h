#pragma once

// The live windows (the timing windows, the running order, the pit-lane monitor, the line chart,
// the time-line audit, the flag-times window and the custom windows) sit in the frame of the
// report windows (app/analysiswindowframe.h): its settings, docking, refresh and output, each with
// its own variant of them (LiveWindowDesign). Their grids are the results grid's text table
// (grids/core/resultsgrid.h) shown through a ResultsModel, with column widths (0: hidden) and
// columns that move with their data; their fills write into the table, so a core test can check
// them without a display. Each window's fill, drawing and menu come with the window itself.

#include "app/analysiswindowframe.h"
#include "app/core/startupwindows.h"

#include <memory>

class ReportGrid;
class TfrmMain;

// The frame's variant of a live window by its class ("TF7", "TfrmRunningOrder", ...), with the
// entry's name and caption.
AnalysisWindowDesign LiveWindowDesign(const StartupWindowEntry& entry);
// The classes of the live windows.
const QStringList& LiveWindowClasses();

class TLiveWindow : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TLiveWindow(const StartupWindowEntry& entry, AnalysisFrameServices services, QWidget* parent);
    // Saves its settings once more when its design says so (SaveWhenDestroyed, SaveOnDestroy).
    ~TLiveWindow() override;

    const QString& ClassName() const { return className_; }
    // The window's grid "sgdResults"; null for the time-line audit and the custom windows, which
    // show none.
    ReportGrid* Results() const { return results_.get(); }

private:
    QString className_;
    std::unique_ptr<ReportGrid> results_;
};

// Registers the live windows' factories with the window set, and clears their last save when the
// user chose not to save the settings at shut-down.
void InstallLiveWindows(TfrmMain& main);
