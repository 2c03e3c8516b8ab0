#pragma once

// F2's report: the trap-speed table (core/trapspeedtable.h) behind the window and its grid. The
// frame's rebuild entry (open, shown again, Refresh, a car selection, a reopened database, a
// replay jump, a new session) drops and makes the table anew; its update fills it again with its
// structure kept, at the tick after the best-sections dispatcher called F2 or when the tick's
// changes hold section times of a listed car or a track change. A fill that finds a shown trap
// without its columns asks for one rebuild.

#include "grids/core/gridstylesettings.h"
#include "reports/analyses/core/trapspeedtable.h"

#include <QObject>

#include <functional>

class RaceModel;
class TAnalysisWindow;
class ModelChangeSet;
struct SessionDatabase;

class TrapSpeedReport : public QObject
{
    Q_OBJECT

public:
    // A child of the window, named "trapSpeedReport"; the model and database outlive it.
    TrapSpeedReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db);

    TrapSpeedTable& Table() { return table_; }
    // The program's report decimals (unset: 4) and the grid colouring's settings (unset: defaults).
    std::function<int()> reportDigits;
    std::function<GridStyleSettings()> styleSettings;

    // A rebuild (true) or an update, then the grid filled.
    void Run(bool rebuild);
    // Whether a tick's changes ask for an update.
    bool NeedsUpdate(const ModelChangeSet& changes) const;
    // Fills the grid from the table (TF2.DisplayResults).
    void DisplayResults();
    // The leading titles and every column's width by its title (TF2.SetColumnWidths).
    void SetColumnWidths();

private:
    void ReadOptions();
    bool On(const char* name) const;

    TAnalysisWindow& window_;
    RaceModel& model_;
    TrapSpeedTable table_;
    bool rebuilding_ = false;
    GridStyleSettings paint_;
};
