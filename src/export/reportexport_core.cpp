/*
 * Shared groundwork of the report exports: the rules that shape a report and the frame it runs in.
 * The free functions are plain calculations on their arguments: column plans, section choice,
 * speeds, delta formulas and row colours. ReportRun applies them to one sheet, turning column
 * offsets and ranks into cells from a base column and title row fixed at construction.
 * ReportExport::Frame supplies the sheet, keeps the model held while the callback writes, and
 * turns a sheet or database error into a message and a false result. Captions and saving follow
 * after the hold has ended.
 */
#include "export/reportexport.h"

#include "export/exportcells.h"
#include "export/reportrun.h"
#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "export/workbookconnection.h"
#include "grids/core/gridstyle.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"
#include "shared/spreadsheetcells.h"

#include <algorithm>
#include <cmath>

namespace {

// Significant digits of a section speed text.
constexpr int kSpeedTextPrecision = 10;

// Best Sectors breaks out of the switch and takes the return below it; its remaining columns
// depend on the section and are added by ReportColumnPlan.
QList<ReportColumn> ReportFixedColumns(ModelReport report)
{
    switch (report) {
    case ModelReport::FastLap:
        return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"FLap", 3}, {"Time", 8}, {"Delta", 8}};
    case ModelReport::Theoretical:
        return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"Time", 8}, {"Delta", 8}, {QStringLiteral("± FL"), 8}};
    case ModelReport::Tow:
        return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"Time", 8}, {"Delta", 8}};
    case ModelReport::BestLapSectors:
        return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"FastTime", 8}, {"Delta", 8}, {"FastLap", 8}};
    case ModelReport::Stints:
        return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"Tire", 4}, {"Lap", 4}, {"LapTimes", 8}};
    case ModelReport::BestSectors:
        break;
    }
    return {{"P", 2}, {"Car", 3}, {"Driver", 15}, {"Lap", 3}};
}

} // namespace

// --- Rules -------------------------------------------------------------------------------------------

QList<ReportColumn> ReportColumnPlan(ModelReport report, const ReportOptions& options, const QString& sectionName)
{
    QList<ReportColumn> columns = ReportFixedColumns(report);
    switch (report) {
    case ModelReport::FastLap:
    case ModelReport::Theoretical:
    case ModelReport::Tow:
        // Appending closes the gap of an option that is off: in the fast lap report Engine stands
        // at offset 7 with Speed on, but at offset 6 without it.
        if (options.Speed)
            columns.append({QStringLiteral("Speed"), 8});
        if (options.Engine)
            columns.append({QStringLiteral("Engine"), 8});
        break;
    case ModelReport::BestSectors:
        // With the four fixed columns this block is 7 columns wide, or 8 with TIME OUT.
        columns.append({sectionName, 8});
        columns.append({QStringLiteral("Diff"), 8});
        if (options.TimeOfDay)
            columns.append({QStringLiteral("TIME OUT"), 10});
        columns.append({QString(), 1}); // the spacer
        break;
    case ModelReport::BestLapSectors:
    case ModelReport::Stints:
        break;
    }
    return columns;
}

QList<int> ReportSectionChoice(const TTrackData& track, const ReportOptions& options)
{
    QList<int> chosen;
    for (int k = 0; k < track.Sections.size(); ++k) {
        const TSectionData& section = track.Sections.at(k);
        // A section of kind S that is also P does not count as physical, so the Pit box decides on
        // it unless another of its kinds is asked for. The tests are joined by "or", so a section
        // that matches several boxes is still listed once.
        if ((options.Physical && SectionKindHas(section, u'S') && !SectionKindHas(section, u'P')) ||
            (options.Track && SectionKindHas(section, u'T')) || (options.Logical && SectionKindHas(section, u'L')) ||
            (options.Intermediates && SectionKindHas(section, u'I')) || (options.Pit && SectionKindHas(section, u'P')))
            chosen.append(k);
    }
    return chosen;
}

bool SpeedSection(const TSectionData& section)
{
    if (!(section.Length > 0))
        return false;
    if (section.Kind == QLatin1String("T") || section.Name.startsWith(QLatin1Char('T')))
        return true;
    // The first T counts, not the last: "PIT" passes (index 2 of 3 characters), while "STRAIGHT"
    // fails although it ends in T, because its first T is at index 1.
    const qsizetype firstT = section.Name.indexOf(QLatin1Char('T'));
    return section.Name.isEmpty() || (firstT >= 0 && firstT == section.Name.size() - 1);
}

std::optional<double> SectionSpeed(const TSessionInfo& session, const TSectionData& section, int64_t time)
{
    if (time <= 0)
        return std::nullopt;
    // Despite its name, the value is in kilometres under Metric. The divisor brings the time units
    // to milliseconds, of which an hour has 3600000: 0.5 miles in 10000 units at divisor 1 gives
    // 180 mph, as do 100000 units at divisor 10.
    const double miles = session.Metric ? section.Length * KilometresPerMile : section.Length;
    return miles / double(time) * 3600000.0 * SessionTimeDivisor(session);
}

QString SectionSpeedText(const TSessionInfo& session, const TSectionData& section, int64_t time, int reportDigits)
{
    const std::optional<double> speed = SectionSpeed(session, section, time);
    if (!speed)
        return {};
    // The default of 4 report digits thus gives 3 decimals, and a negative setting gives none.
    return FormatFixedPoint(*speed, kSpeedTextPrecision, std::clamp(reportDigits, 0, 3));
}

std::optional<double> ReportLapSpeed(const TSessionInfo& session, int64_t time)
{
    if (!(session.TrackLength > 0) || time <= 0)
        return std::nullopt;
    return LapSpeed(session, double(time));
}

QString ReportDeltaFormula(int column, int row, int firstRow)
{
    const QString letters = ColumnNumberToLetters(column);
    // The $ pins the row of the best time, so the formula still refers to it when copied down the
    // column.
    return QStringLiteral("=%1%2-%1$%3").arg(letters).arg(row).arg(firstRow);
}

double ReportDeltaResult(double own, double best)
{
    return std::round((own - best) * 1e9) / 1e9;
}

std::optional<uint32_t> ReportRowColour(const TCompetitorInfo& car, bool carColours, int32_t defaultCarColour,
                                        const QString& teamCars, const ReportLook& look)
{
    // A car in the default colour goes on to the team list, so a listed car can get a team colour
    // even with this option on.
    if (carColours && car.CarColor != defaultCarColour)
        return uint32_t(car.CarColor);
    return ReportTeamColour(car.Number, teamCars, look);
}

std::optional<uint32_t> ReportTeamColour(const QString& number, const QString& teamCars, const ReportLook& look)
{
    switch (TeamCarRank(teamCars, number)) {
    case 1:
        return look.TeamCar;
    case 2:
        return look.Highlight;
    default:
        return std::nullopt;
    }
}

// --- The frame's steps ---------------------------------------------------------------------------------

ReportRun::ReportRun(const RaceModel& model_, SheetWorksheet& sheet_, const ReportTarget& target,
                     const ReportOptions& options_, const ReportLook& look_)
    : model(model_), sheet(sheet_), options(options_), look(look_)
{
    const ReportTargetCell cell = ParseReportTargetCell(target.Cell);
    base = cell.BaseColumn;
    titleRow = cell.Row;
    // The count is taken once, and BottomRow relies on it, so the cleared block does not follow
    // later changes to the list.
    count = int(model.CompetitorList.size());
    divisor = double(SessionTimeDivisor(model.CurrentSession));
}

int ReportRun::Column(int k) const
{
    // The sum is made in 64 bits so that it cannot overflow. The upper limit is one past the last
    // column: a column beyond the edge stays recognisably outside instead of landing on the last
    // valid one.
    const int64_t column = int64_t{base} + k;
    return int(std::clamp<int64_t>(column, 0, SheetMaxColumns + 1));
}

int ReportRun::RankRow(int64_t rank) const
{
    return ExportLapRow(titleRow, rank);
}

int ReportRun::BottomRow() const
{
    // Title row 1 with 30 cars ends at row 31; with no cars the block is the title row alone.
    return int(std::min<int64_t>(int64_t{titleRow} + count, SheetMaxRows));
}

void ReportRun::ClearBlock(int first, int last) const
{
    // The range includes the title row, so this has to come before Titles and HeaderStyle.
    if (options.ClearCells)
        sheet.Clear(SheetRange{titleRow, Column(first), BottomRow(), Column(last)});
}

void ReportRun::Titles(const QList<ReportColumn>& columns, int first) const
{
    // Offsets count from `first`, which lets several blocks stand side by side on the same title
    // row.
    for (int i = 0; i < columns.size(); ++i) {
        const int column = Column(first + i);
        if (!columns.at(i).Title.isEmpty())
            sheet.SetText(titleRow, column, columns.at(i).Title);
        else
            CheckSheetCell(titleRow, column);
        if (columns.at(i).Width > 0)
            sheet.SetColumnWidth(column, columns.at(i).Width);
    }
}

void ReportRun::HeaderStyle(int first, int last) const
{
    // The style is applied in two parts: the fill to the title cells of the report, the rest to
    // the row as a whole. Fill is reset in between, otherwise the title colour would run on beyond
    // the report's columns.
    SheetStyleChange style = SheetWorksheet::HeaderStyle(look.Title);
    sheet.Format(SheetRange{titleRow, Column(first), titleRow, Column(last)}, SheetStyleChange{style.Fill, {}, {}});
    style.Fill.reset();
    sheet.FormatRows(titleRow, titleRow, style);
}

void ReportRun::ColourRow(int row, int first, int last, const TCompetitorInfo& car) const
{
    const std::optional<uint32_t> colour =
        ReportRowColour(car, options.CarColours, model.DefaultCarColor, model.TeamCars, look);
    // A car without a colour under the rule keeps whatever fill its cells already have.
    if (colour)
        Fill(row, first, last, *colour);
}

void ReportRun::Fill(int row, int first, int last, uint32_t colour) const
{
    sheet.SetFill(SheetRange{row, Column(first), row, Column(last)}, colour);
}

void ReportRun::Delta(int row, int k, int of, double own, double best) const
{
    // `of` is the offset of the time column and `k` that of the delta. In a fast lap report at A3,
    // Time has offset 4, so the car in row 5 gets "=E5-E$4", row 4 being rank 1. The computed
    // result is passed along with the formula.
    sheet.SetFormula(row, Column(k), ReportDeltaFormula(Column(of), row, titleRow + 1), ReportDeltaResult(own, best));
}

void ReportRun::CarNumber(int row, int k, const TCompetitorInfo& car) const
{
    ExportWriteCarNumber(sheet, row, Column(k), car.Number);
}

// --- ReportExport --------------------------------------------------------------------------------------

ReportExport::ReportExport(ReportExportServices services) : services_(std::move(services)) {}

// The hold lasts as long as the returned pointer, so the caller must keep it while reading the
// model.
std::shared_ptr<void> ReportExport::Hold()
{
    return services_.holdModel ? services_.holdModel() : nullptr;
}

ReportOptions ReportExport::Options() const
{
    return services_.options ? services_.options() : ReportOptions{};
}

ReportLook ReportExport::Look() const
{
    return services_.look ? services_.look() : ReportLook{};
}

void ReportExport::Caption(const QString& text)
{
    // The text is remembered even when no caption service is set, because Save builds its message
    // from it.
    lastCaption_ = text;
    if (services_.caption)
        services_.caption(text);
}

void ReportExport::Failed(const QString& reason)
{
    const QString text = ExportFailureMessage(reason);
    if (services_.message)
        services_.message(text);
}

SheetWorksheet* ReportExport::ChooseSheet(const QString& sheetText)
{
    // The names are asked for again after reconnecting, since that may have refilled the list. The
    // workbook is likewise fetched last, so that it belongs to the index found.
    const auto names = [this] { return services_.sheetNames ? services_.sheetNames() : QStringList(); };
    int index = ExportSheetIndex(names(), sheetText);
    if (index < 0 && services_.reconnect) {
        services_.reconnect();
        index = ExportSheetIndex(names(), sheetText);
    }
    return ExportListedSheet(services_.workbook ? services_.workbook() : nullptr, index, sheetText);
}

SheetWorkbook* ReportExport::Workbook()
{
    SheetWorkbook* book = services_.workbook ? services_.workbook() : nullptr;
    if (!book && services_.reconnect) {
        services_.reconnect();
        // Reconnecting may attach a different workbook, so the pointer is fetched anew.
        book = services_.workbook ? services_.workbook() : nullptr;
    }
    return book;
}

bool ReportExport::Frame(const QString& startCaption, const QString& endCaption, const QString& sheetText,
                         const std::function<void(SheetWorksheet*)>& write)
{
    if (!startCaption.isEmpty())
        Caption(startCaption);
    std::optional<QString> failure;
    try {
        // The sheet is chosen inside the try, so its SheetError follows the failure rule too, and
        // before the hold, so a reconnect does not run with the model held. The callback is also
        // called with a null sheet and must cope with it.
        SheetWorksheet* sheet = ChooseSheet(sheetText);
        const std::shared_ptr<void> hold = Hold();
        write(sheet);
    } catch (const SheetError& error) {
        failure = error.Message();
    } catch (const SqlError& error) {
        failure = error.text();
    }
    // The hold was local to the try block, so the model is free again before the message box and
    // the save. Saving without the file name leaves the caption as it was, since no completion was
    // reached.
    if (failure) {
        Failed(*failure);
        Save(false);
        return false;
    }
    // The end caption has to be set before Save, which appends the file name to the last caption.
    if (!endCaption.isEmpty())
        Caption(endCaption);
    Save();
    return true;
}

void ReportExport::Save(bool nameFile)
{
    // The completed text goes straight to the service and not through Caption, so lastCaption_
    // stays without the file name and a second save does not append it twice.
    const QString written =
        ExportSaveWorkbook(services_.workbook ? services_.workbook() : nullptr, services_.save, services_.caption);
    // The last message names the file the rows went to (a copy beside a workbook the program did
    // not write, or the workbook itself).
    if (nameFile && !written.isEmpty() && !lastCaption_.isEmpty() && services_.caption)
        services_.caption(lastCaption_ + WorkbookWrittenText(written));
}
