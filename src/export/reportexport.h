#pragma once

// The one-shot report exports of the spreadsheet export window's Reports tab, written from the live
// race model into the report workbook: fast lap, theoretical lap, tow, best sectors, best-lap
// sectors and stint lap times. Every report follows one frame: a status caption, the sheet named by
// its sheet box, the target cell split into base column and title row, a column plan in which an
// optional column that is off takes no place, an optional clear of the report's block, the titles
// with their widths and header style, one row per ranked car at title row + rank, the row colouring
// rule, and the failure rule (the first failed write shows the interactive-mode message, the export
// ends there and what was written stays).

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class RaceModel;
class SheetWorkbook;
class SheetWorksheet;
struct TCompetitorInfo;
struct TSectionData;
struct TSessionInfo;
struct TTrackData;

// The options of the Reports tab, taken afresh at every click.
struct ReportOptions
{
    bool ClearCells = false; // "Clear Cells"
    bool CarColours = false; // "Use Car Colors"
    bool Speed = false;      // "Include Speed"
    bool Engine = false;     // "Include Engine"
    bool TimeOfDay = false;  // "Include TOD"
    bool ByDriver = false;   // "By Driver"
    QString LapsToAverage = QStringLiteral("10");
    // The section kinds of the per-section reports.
    bool Physical = false;
    bool Track = false;
    bool Logical = false;
    bool Pit = false;
    bool Intermediates = false;
};

// What the reports take of the program settings.
struct ReportLook
{
    uint32_t Title = 12632256;
    uint32_t TeamCar = 42495;
    uint32_t Highlight = 42495;
    int ReportDigits = 4; // decimals of section speed texts (at most 3 are written)
};

// Where a report goes: the texts of its cell box and of its sheet box.
struct ReportTarget
{
    QString Cell = QStringLiteral("A1");
    QString Sheet = QStringLiteral("Select");
};

enum class ModelReport { FastLap, Theoretical, BestLapSectors, BestSectors, Tow, Stints };

// One column of a report: its title and width (0: the width is left alone).
struct ReportColumn
{
    QString Title;
    double Width = 0;
};

// The columns of a report from its base column on: the fixed columns, then Speed and Engine where
// the options ask for them (fast lap, theoretical, tow). Best Sectors gives one block (with the
// section's name as its time title and the spacer last); Best Lap Sectors and the stint report
// their fixed columns.
QList<ReportColumn> ReportColumnPlan(ModelReport report, const ReportOptions& options,
                                     const QString& sectionName = QString());

// The sections of the track the per-section reports take, in track order, by the kind boxes.
QList<int> ReportSectionChoice(const TTrackData& track, const ReportOptions& options);
// A section whose times the reports show as speeds: kind exactly "T", or a name that begins with
// "T" or whose first "T" is its last character (an empty name counts), and a length above 0.
bool SpeedSection(const TSectionData& section);
// The speed over the section in `time` time units, in km/h under the session's Metric flag, else
// mph; none when the time is not above 0.
std::optional<double> SectionSpeed(const TSessionInfo& session, const TSectionData& section, int64_t time);
// The same as a fixed-point text with `reportDigits` decimals (at most 3), "" without a speed.
QString SectionSpeedText(const TSessionInfo& session, const TSectionData& section, int64_t time, int reportDigits);
// The speed of a lap of the session's track in `time` time units (km/h under Metric, else mph);
// none when the track length or the time is not above 0.
std::optional<double> ReportLapSpeed(const TSessionInfo& session, int64_t time);

// "=E5-E$4": the cell of `column` in `row` less the one in `firstRow` (the rank-1 row).
QString ReportDeltaFormula(int column, int row, int firstRow);
// The result the delta formula carries: own less best, rounded to 9 decimals so that the difference
// of two times reads as a spreadsheet shows it (0.95, not 0.9500000000000028).
double ReportDeltaResult(double own, double best);

// The row colouring rule: the car's own colour with "Use Car Colors" when it differs from the
// default car colour, else the team colour for the first car of `teamCars` and the highlight colour
// for the others listed; none otherwise.
std::optional<uint32_t> ReportRowColour(const TCompetitorInfo& car, bool carColours, int32_t defaultCarColour,
                                        const QString& teamCars, const ReportLook& look);
// The rule's team-list part alone (the reports that read no car colours).
std::optional<uint32_t> ReportTeamColour(const QString& number, const QString& teamCars, const ReportLook& look);

struct ReportExportServices
{
    RaceModel* Model = nullptr;
    // The attached report workbook, or null.
    std::function<SheetWorkbook*()> workbook;
    // The report workbook's sheet names as the sheet boxes list them (their last fill).
    std::function<QStringList()> sheetNames;
    // Connects the report workbook again ("Load" of the Reports tab).
    std::function<void()> reconnect;
    std::function<ReportOptions()> options;
    std::function<ReportLook()> look;
    // The window caption (the status line), and a message box.
    std::function<void(const QString&)> caption;
    std::function<void(const QString&)> message;
    // Holds the live lists while a report reads them (the decoding worker may run); null: nothing.
    std::function<std::shared_ptr<void>()> holdModel;
    // How the written cells go to the file (unset: the workbook's Save, on the save thread).
    std::function<void(SheetWorkbook&)> save;
};

class ReportExport
{
public:
    explicit ReportExport(ReportExportServices services);

    // One report as its Export button runs it. False when a write failed (the message was shown
    // and the export ended there); true when it ran to its end, also when no sheet was found.
    bool Run(ModelReport report, const ReportTarget& target);

    // The frame around one report: the start caption (none when empty), the sheet choice, `write`
    // with the sheet (null when none was found) while the model is held, the end caption and the
    // save. A SheetError or SqlError ends it under the failure rule (false).
    bool Frame(const QString& startCaption, const QString& endCaption, const QString& sheetText,
               const std::function<void(SheetWorksheet*)>& write);

    // The sheet a sheet box names: looked up in the list, the workbook connected again once when it
    // is not there; null when it is still not there. Throws SheetError when the workbook no longer
    // has that sheet.
    SheetWorksheet* ChooseSheet(const QString& sheetText);

    // The failure rule's end: the message (the reason goes to the debug output).
    void Failed(const QString& reason);
    void Caption(const QString& text);
    // Saves what was written; a caption tells of an earlier failed save.
    // Saves what was written; `nameFile`: the last caption (a completion) then names the file written.
    void Save(bool nameFile = true);
    // The attached report workbook, connected again once when there is none; null when still none.
    SheetWorkbook* Workbook();
    std::shared_ptr<void> Hold();
    ReportOptions Options() const;
    ReportLook Look() const;
    RaceModel& Model() const { return *services_.Model; }

private:
    ReportExportServices services_;
    QString lastCaption_; // the last status text, which a save's file name completes
};
