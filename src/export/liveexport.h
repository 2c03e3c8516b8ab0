#pragma once

// The live exports of the spreadsheet export window: the team car's laps (Update, LiveTitles,
// UpdateLap), the lap times of the listed cars (UpdateLapTimes), the summary figures and the
// once-a-second check that drives them, and the two update buttons. Everything goes through the
// live workbook of the sheet layer; the window hands over its settings afresh for every write.

#include "export/laptimesexport.h"
#include "export/teamlapfields.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class RaceModel;
class SheetApp;
class SheetWorkbook;
class SheetWorksheet;
struct TLapTimes;

// A row of the Team Live Export tab: check box, cell box and sheet box.
struct ExportFieldRow
{
    bool Enabled = false;
    QString Cell;
    QString Sheet = QStringLiteral("Select");
};

struct LiveExportSettings
{
    std::array<ExportFieldRow, kTeamLapFields> Fields; // by TeamLapField
    TeamLapOptions Options;
    bool Title = true;
    bool LiveUpdate = false; // "Enabled"
    QString UpdateInterval = QStringLiteral("1");
    QString P1UpdateInterval = QStringLiteral("1");
    ExportFieldRow TeamAverage;
    ExportFieldRow TeamLaps;
    ExportFieldRow P1Average;
    ExportFieldRow P1Laps;
    // The live workbook's sheet names as the sheet boxes list them (their last fill).
    QStringList Sheets;
};

struct LiveExportServices
{
    RaceModel* Model = nullptr;
    SheetApp* App = nullptr;
    // The attached live workbook, or null.
    std::function<SheetWorkbook*()> workbook;
    // Connects the live workbook again ("Load" of the live workbook).
    std::function<void()> reconnect;
    std::function<LiveExportSettings()> settings;
    // The window caption (the status line) and the caption of "Enabled".
    std::function<void(const QString&)> caption;
    std::function<void(const QString&)> enabledCaption;
    // The window's background: red after a run that could not reach the workbook, else normal.
    std::function<void(bool failed)> failed;
    std::function<uint32_t()> titleColour;
    // Holds the live lists while they are read (the decoding worker may run); null: nothing to hold.
    std::function<std::shared_ptr<void>()> holdModel;
    // How a write batch's changes go to the file (unset: the workbook's Save, on the save thread).
    std::function<void(SheetWorkbook&)> save;
    // Seconds of a steady clock, for the "Update took" captions.
    std::function<double()> now;
};

// A whole number of an interval box; anything else, or 0 and below, counts as 1.
int ExportInterval(const QString& text);
// The track section of each of the first `count` section cells ("S01", "S02", ...), -1 for none.
QList<int> LapTimeSectionIndexes(const RaceModel& model, int count);

class LiveExport
{
public:
    explicit LiveExport(LiveExportServices services);

    // The team car's last lap written to its end; 0 at the start and after a new session.
    int32_t LastLapUpdated = 0;
    int32_t LastLapP1Updated = 0;
    // A new team-car lap waits to be written.
    bool updateNewLaps = false;
    // The lap-times car list.
    LapTimeList LapTimes;

    // The team-car live update (only with "Enabled"): titles on the first run, then every lap after
    // LastLapUpdated.
    void Update();
    // The title cells of the enabled fields; false when a write failed.
    bool LiveTitles();
    // Lap `lap` of the team car into every enabled field; LastLapUpdated follows when every write
    // went through. False when nothing was written or a write failed.
    bool UpdateLap(int32_t lap);
    // Lap `lapNumber` (record `lap`) of one listed car, with the track's section of each section
    // cell (LapTimeSectionIndexes); false when nothing was written or a write failed (the row's last
    // lap stays then). Reads the settings of the running batch (SetSettings).
    bool UpdateLapTimes(LapTimeRow& row, const TLapTimes& lap, int32_t lapNumber, const QList<int>& sections);
    // The settings the next UpdateLapTimes calls use (the batches take them themselves).
    void SetSettings(const LiveExportSettings& settings) { current_ = settings; }

    // The once-a-second check: summaries and the team-car update when a lap waits, then each
    // checked row's new laps.
    void LiveUpdateCheck();
    // "Update All Laps" (every lap) and "Update New" (from the last written lap on).
    void UpdateAllLaps(bool newOnly);
    // "Refresh": every checked row whose car has laps not yet written, from lap 1.
    void RefreshLapTimes();
    // A new session: both last-written laps go back to 0.
    void ResetLaps();

private:
    enum class RowLaps { Timer, Refresh, All, New };
    void WriteRows(RowLaps which);
    bool WriteSummaries();
    SheetWorkbook* CheckedWorkbook();
    SheetWorksheet* ChosenSheet(const LiveExportSettings& settings, const QString& sheet);
    // Saves what was written; `nameFile`: the last caption (a completion) then names the file written.
    void Save(bool nameFile = true);
    void Caption(const QString& text);
    // A field left out of the run: shown at once, and again with the caption that ends the run.
    void NotWritten(const QString& text);
    QString TimeOfDay() const;
    QString Took(double start) const;
    std::shared_ptr<void> Hold();

    LiveExportServices services_;
    // The settings of the running write (read once per entry).
    LiveExportSettings current_;
    QString lastCaption_; // the last status text, which a save's file name completes
    QString notWritten_;  // the last field of the team-car run left out, "" when none
};
