/*
 * Writes race data from the model into cells of the live workbook. Update, LiveUpdateCheck,
 * RefreshLapTimes and UpdateAllLaps each hold the model, take fresh settings, write the team car
 * through UpdateLap or the listed cars through WriteRows, and pass the result to Save. WriteRows,
 * WriteSummaries and UpdateLapTimes read current_, which has to be set before they are called,
 * while the team-car methods fetch their own copy of the settings. LastLapUpdated, one here and
 * one in each row, marks how far the writing has come. Status texts go through Caption, which
 * remembers the last one so that Save can complete it.
 */
#include "export/liveexport.h"

#include "export/exportcells.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "export/workbookconnection.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "shared/colours.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <algorithm>
#include <chrono>

namespace {

// Significant digits of the lap-times export's seconds texts.
constexpr int kLapTimePrecision = 10;

// Stands in when services_.now is unset. A steady clock does not jump when the system time is
// changed, so differences stay true durations.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Turns the model's times into seconds and texts, with the divisor and digits of the session
// current at construction. It is built anew for each use and not kept, so a change of session
// cannot leave old values behind.
struct SessionTimes
{
    double divisor;
    int digits;

    explicit SessionTimes(const RaceModel& model)
        : divisor(double(SessionTimeDivisor(model.CurrentSession))), digits(model.CurrentSession.TimeDigits)
    {
    }
    // With a divisor of 1, a time of 90500 gives 90.5 seconds; with a divisor of 10 it gives 9.05.
    double Seconds(int64_t time) const { return double(time) / 1000.0 / divisor; }
    QString Clock(int64_t time) const { return FormatSeconds(Seconds(time), false, digits); }
    QString Fixed(int64_t time) const { return FormatFixedPoint(Seconds(time), kLapTimePrecision, digits); }
    QString LapTime(int64_t time, bool minutes) const { return minutes ? Clock(time) : Fixed(time); }
};

// Kind::Nothing returns before the fill, so such a cell keeps both its content and its colour. For
// the other kinds the fill is touched only when the value brings a colour.
void WriteTeamCell(SheetWorksheet& sheet, int row, int column, const TeamLapCell& cell)
{
    switch (cell.What) {
    case TeamLapCell::Kind::Nothing:
        return;
    case TeamLapCell::Kind::Whole:
    case TeamLapCell::Kind::Seconds:
        sheet.SetNumber(row, column, cell.Number);
        break;
    case TeamLapCell::Kind::Text:
        sheet.SetText(row, column, cell.Text);
        break;
    }
    if (cell.Fill)
        sheet.SetFill(SheetRange{row, column, row, column}, *cell.Fill);
}

} // namespace

// " 5 " gives 5, while "0" and "-3" give 1. The result is never below 1, which WriteSummaries and
// LiveUpdateCheck depend on because they divide by it.
int ExportInterval(const QString& text)
{
    const int value = ParseInt32Text(text.trimmed()).value_or(1);
    return value > 0 ? value : 1;
}

QList<int> LapTimeSectionIndexes(const RaceModel& model, int count)
{
    QList<int> indexes;
    // Cell 0 looks up "S01" and cell 11 looks up "S12". A name that is not found still takes its
    // place in the list, so positions keep matching those of SectionCells.
    for (int i = 0; i < count; ++i)
        indexes.append(FindSection(model, QStringLiteral("S%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
    return indexes;
}

LiveExport::LiveExport(LiveExportServices services) : services_(std::move(services)) {}

// The returned pointer is the hold itself: callers keep it in a local for as long as they read the
// model. Holds nest, since LiveUpdateCheck calls Update, which calls LiveTitles and UpdateLap, and
// each takes its own; the service has to allow that on one thread.
std::shared_ptr<void> LiveExport::Hold()
{
    return services_.holdModel ? services_.holdModel() : nullptr;
}

void LiveExport::Caption(const QString& text)
{
    lastCaption_ = text;
    if (services_.caption)
        services_.caption(text);
}

void LiveExport::NotWritten(const QString& text)
{
    // The text stays until Update or UpdateAllLaps clears it, so saves in between name the field
    // too.
    notWritten_ = text;
    Caption(text);
}

QString LiveExport::TimeOfDay() const
{
    return services_.Model->CurrentSession.TimeOfDayText;
}

// `start` must come from the same clock as the one read here, services_.now when set and
// SteadySeconds otherwise. The lower bound of 0 keeps a negative duration out of the caption.
QString LiveExport::Took(double start) const
{
    const double now = services_.now ? services_.now() : SteadySeconds();
    return FormatSeconds(std::max(0.0, now - start), true, 3);
}

SheetWorkbook* LiveExport::CheckedWorkbook()
{
    SheetWorkbook* book = services_.workbook ? services_.workbook() : nullptr;
    // One new connection is tried when there is no workbook or it has no sheets. The pointer is
    // then fetched again, as the old one may not outlive the reconnect. The result can still be
    // null, so callers have to test it.
    if ((!book || book->Count() < 1) && services_.reconnect) {
        services_.reconnect();
        book = services_.workbook ? services_.workbook() : nullptr;
    }
    return book;
}

SheetWorksheet* LiveExport::ChosenSheet(const LiveExportSettings& settings, const QString& sheet)
{
    // The workbook is asked for on each call and not kept, so a reconnect earlier in the run is
    // picked up.
    SheetWorkbook* book = services_.workbook ? services_.workbook() : nullptr;
    return ExportListedSheet(book, ExportSheetIndex(settings.Sheets, sheet), sheet);
}

void LiveExport::Save(bool nameFile)
{
    // The save comes first, whatever nameFile says. Callers pass false after an error, so that the
    // error caption stays as it is and no file name is added to it.
    const QString written =
        ExportSaveWorkbook(services_.workbook ? services_.workbook() : nullptr, services_.save, services_.caption);
    // The last message names the file the rows went to (a copy beside a workbook the program did
    // not write, or the workbook itself), after a field the run left out: the warning stays in view.
    if (!nameFile || lastCaption_.isEmpty() || !services_.caption)
        return;
    // The longer text is built in a copy and sent straight to the service, not through Caption.
    // lastCaption_ thus stays without the additions, and the next Save does not append them a
    // second time.
    QString text = lastCaption_;
    // When the warning is itself the last caption, adding it again would show it twice.
    if (!notWritten_.isEmpty() && text != notWritten_)
        text += QStringLiteral(" - ") + notWritten_ + QLatin1Char('.');
    if (!written.isEmpty())
        text += WorkbookWrittenText(written);
    if (text != lastCaption_)
        services_.caption(text);
}

void LiveExport::ResetLaps()
{
    LastLapUpdated = 0;
    LastLapP1Updated = 0;
}

bool LiveExport::LiveTitles()
{
    const std::shared_ptr<void> hold = Hold();
    const LiveExportSettings settings = services_.settings();
    RaceModel& model = *services_.Model;
    // With titles switched off or no team car there is nothing to do, which counts as success.
    if (!settings.Title || model.ReferenceCompetitor.Number.isEmpty())
        return true;
    if (!CheckedWorkbook()) {
        Caption(ExportFailureMessage(QStringLiteral("no live workbook is attached")));
        return false;
    }
    const uint32_t title = services_.titleColour ? services_.titleColour() : 0;
    SheetStyleChange style = SheetWorksheet::HeaderStyle(title);
    // Takes bold out of the header style, so the change passed to Format carries no bold setting.
    style.Bold.reset();
    for (TeamLapField field : TeamLapTitleOrder()) {
        const ExportFieldRow& row = settings.Fields.at(size_t(field));
        if (!row.Enabled || row.Cell.isEmpty())
            continue;
        SheetWorksheet* sheet = ChosenSheet(settings, row.Sheet);
        if (!sheet)
            continue;
        // The address is checked before it is parsed. A box that names no cell costs only its own
        // title, whereas a SheetError below ends the method with the titles written so far left in
        // place.
        if (!IsLiveCellAddress(row.Cell)) {
            NotWritten(ExportNotACellText(TeamLapFieldCaption(field), row.Cell));
            continue;
        }
        const LiveTargetCell cell = ParseLiveTargetCell(row.Cell);
        try {
            sheet->SetText(cell.Row, cell.Column, TeamLapFieldTitle(field, settings.Options.ByClass));
            sheet->Format(SheetRange{cell.Row, cell.Column, cell.Row, cell.Column}, style);
        } catch (const SheetError& error) {
            Caption(ExportFailureMessage(error.Message()));
            return false;
        }
    }
    return true;
}

bool LiveExport::UpdateLap(int32_t lap)
{
    const double start = services_.now ? services_.now() : SteadySeconds();
    const std::shared_ptr<void> hold = Hold();
    const LiveExportSettings settings = services_.settings();
    RaceModel& model = *services_.Model;
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    // LapTimes is indexed by the lap number itself. A lap without a positive time is refused here,
    // before any workbook access, and LastLapUpdated stays where it was.
    if (team.Number.isEmpty() || lap < 0 || lap >= team.LapTimes.size() || team.LapTimes.at(lap).LapTime <= 0)
        return false;
    if (!CheckedWorkbook()) {
        Caption(ExportFailureMessage(QStringLiteral("no live workbook is attached")));
        return false;
    }
    // Consecutive fields on one sheet share its attachment.
    int attached = -1;
    SheetWorksheet* sheet = nullptr;
    for (int f = 0; f < kTeamLapFields; ++f) {
        const auto field = TeamLapField(f);
        const ExportFieldRow& row = settings.Fields.at(size_t(f));
        if (!row.Enabled || row.Cell.isEmpty())
            continue;
        // A sheet name that is not in the list gives a negative index, and the field is passed
        // over without a message.
        const int index = ExportSheetIndex(settings.Sheets, row.Sheet);
        if (index < 0)
            continue;
        // A box that names no cell leaves its column out; the other fields are written.
        if (!IsLiveCellAddress(row.Cell)) {
            NotWritten(ExportNotACellText(TeamLapFieldCaption(field), row.Cell));
            continue;
        }
        // `attached` starts at -1 and negative indexes were skipped above, so the first field to
        // get here always fetches its sheet.
        if (index != attached) {
            sheet = ChosenSheet(settings, row.Sheet);
            attached = index;
        }
        const LiveTargetCell cell = ParseLiveTargetCell(row.Cell);
        try {
            // The car behind may not have finished the previous lap when it was written. A lap this
            // export skips (no lap time: before the feed was met) has no row to fill.
            if (field == TeamLapField::GapAhead && lap > 1 && team.LapTimes.at(lap - 1).LapTime > 0) {
                // When lap 8 is written, the gap cell of lap 7 is looked at again. If it is empty
                // or holds "-", the value is worked out anew from the model as it stands now; any
                // other text is kept.
                const int previous = ExportLapRow(cell.Row, lap - 1);
                QString text;
                // A cell that cannot be read is treated as empty and so gets written. Without this
                // inner catch, a failed read would end the whole lap.
                try {
                    text = sheet->Text(previous, cell.Column);
                } catch (const SheetError&) {
                    text.clear();
                }
                if (text.isEmpty() || text == QLatin1String("-")) {
                    const TeamLapCell before = TeamLapFieldValue(model, field, lap - 1, settings.Options);
                    WriteTeamCell(*sheet, previous, cell.Column, before);
                    if (before.Progress)
                        Caption(QStringLiteral("Update took ") + Took(start) + QStringLiteral(" @ ") + TimeOfDay());
                }
            }
            const TeamLapCell value = TeamLapFieldValue(model, field, lap, settings.Options);
            WriteTeamCell(*sheet, ExportLapRow(cell.Row, lap), cell.Column, value);
            if (value.Progress)
                Caption(QStringLiteral("Update took ") + Took(start) + QStringLiteral(" @ ") + TimeOfDay());
        } catch (const SheetError& error) {
            // Fields written before the failure stay in the sheet, but the return skips the
            // assignment to LastLapUpdated, so this call does not mark the lap as written.
            Caption(ExportFailureMessage(error.Message()));
            return false;
        }
    }
    // Fields left out for their address or sheet do not hold the lap back; only a failed write
    // does.
    LastLapUpdated = lap;
    return true;
}

void LiveExport::Update()
{
    const std::shared_ptr<void> hold = Hold();
    const LiveExportSettings settings = services_.settings();
    if (!settings.LiveUpdate)
        return;
    RaceModel& model = *services_.Model;
    if (services_.enabledCaption)
        services_.enabledCaption(ExportTeamCarCaption(model));
    // Drops the warning of an earlier run, so the closing caption speaks only of fields this run
    // left out.
    notWritten_.clear();
    Caption(QStringLiteral("Update started @ ") + TimeOfDay());
    const double start = services_.now ? services_.now() : SteadySeconds();
    if (!CheckedWorkbook()) {
        // Nothing to write into: the run ends with nothing written.
        if (services_.failed)
            services_.failed(true);
        Caption(QStringLiteral("Could not update spreadsheet @ ") + TimeOfDay() + QStringLiteral(" Last Lap Updated ") +
                QString::number(LastLapUpdated) + QLatin1Char('/') + QString::number(model.ReferenceCompetitor.Laps));
        return;
    }
    if (services_.failed)
        services_.failed(false);
    // Stays on for the titles and all laps. Both ways out below have to switch it off again, or
    // the application would be left in manual calculation.
    services_.App->SetManualCalculation(true);
    updateNewLaps = false;
    // The mark is also 0 after ResetLaps, so a new session gets its titles again. A false from
    // LiveTitles does not stop the run: the laps are still tried.
    if (LastLapUpdated == 0) {
        try {
            LiveTitles();
        } catch (const SheetError& error) {
            services_.App->SetManualCalculation(false);
            Caption(ExportFailureMessage(error.Message()));
            Save(false);
            return;
        }
    }
    // With LastLapUpdated at 4 and 7 laps driven, laps 5, 6 and 7 are written. With nothing new
    // the loop is empty, and the closing caption and the save still follow.
    const int32_t first = LastLapUpdated + 1;
    const int32_t last = model.ReferenceCompetitor.Laps;
    for (int32_t lap = first; lap <= last; ++lap) {
        try {
            UpdateLap(lap);
        } catch (const SheetError& error) {
            ExportFailureMessage(error.Message());
            Caption(QStringLiteral("Error updating lap ") + QString::number(lap));
        }
    }
    services_.App->SetManualCalculation(false);
    // Names LastLapUpdated and not `last`, so the caption shows the lap the writing really
    // reached.
    Caption(QStringLiteral("Update took ") + Took(start) + QStringLiteral(" @ ") + TimeOfDay() +
            QStringLiteral(" Lap ") + QString::number(LastLapUpdated));
    Save();
}

bool LiveExport::UpdateLapTimes(LapTimeRow& row, const TLapTimes& lap, int32_t lapNumber, const QList<int>& sections)
{
    const RaceModel& model = *services_.Model;
    SheetWorksheet* sheet = ChosenSheet(current_, row.Sheet);
    if (!sheet)
        return false;
    const SessionTimes times(model);
    // Shared by the ten cells and the section cells. An empty box means the column is not wanted;
    // otherwise the box gives the column, and ExportLapRow works out the row from the box's row
    // and the lap number.
    auto write = [&](const QString& cellText, const auto& put) {
        if (cellText.isEmpty())
            return;
        const LiveTargetCell cell = ParseLiveTargetCell(cellText);
        put(ExportLapRow(cell.Row, lapNumber), cell.Column);
    };
    // Set before each write, so the catch can name the column that failed. It is not null there,
    // because the writes happen only inside the loop.
    const char* failing = nullptr;
    try {
        for (const LapTimeRowCell& entry : LapTimeRowCells()) {
            failing = entry.Name;
            const QString& cellText = row.*entry.Cell;
            // The value is chosen by comparing member pointers, and the last else stands for
            // GapCell. A new entry in LapTimeRowCells therefore needs its own branch here, or it
            // would receive the gap text.
            write(cellText, [&](int r, int c) {
                if (entry.Cell == &LapTimeRow::CarNrCell)
                    ExportWriteCarNumber(*sheet, r, c, row.Number);
                else if (entry.Cell == &LapTimeRow::LapCell)
                    sheet->SetNumber(r, c, lapNumber);
                else if (entry.Cell == &LapTimeRow::LapTimeCell)
                    sheet->SetText(r, c, times.LapTime(lap.LapTime, current_.Options.LapTimeMinutes));
                else if (entry.Cell == &LapTimeRow::FlagCell)
                    sheet->SetText(r, c, lap.TrackStatus);
                else if (entry.Cell == &LapTimeRow::CrossingCell)
                    sheet->SetText(r, c, lap.Status);
                else if (entry.Cell == &LapTimeRow::DriverCell)
                    sheet->SetText(r, c, lap.DriverName);
                else if (entry.Cell == &LapTimeRow::ElapsedTimeCell)
                    sheet->SetText(r, c, times.Clock(lap.ElapsedTime));
                else if (entry.Cell == &LapTimeRow::RankCell)
                    sheet->SetText(r, c, QString::number(lap.Position));
                else if (entry.Cell == &LapTimeRow::DiffCell)
                    sheet->SetText(r, c, lap.DiffText);
                else
                    sheet->SetText(r, c, lap.GapText);
            });
        }
    } catch (const SheetError& error) {
        ExportFailureMessage(error.Message());
        Caption(QString::fromLatin1(failing) + QStringLiteral(" - ") +
                QString::fromLatin1(kExportInteractiveModeMessage));
        return false;
    }
    for (qsizetype i = 0; i < row.SectionCells.size(); ++i) {
        // `sections` maps a cell to its place in the lap's Sections: if "S01" is at index 2 of the
        // track, the first cell takes Sections.at(2). A cell without a track section, or a lap
        // with too few section times, is skipped and does not fail the lap.
        const int index = i < sections.size() ? sections.at(i) : -1;
        if (row.SectionCells.at(i).isEmpty() || index < 0 || index >= lap.Sections.size())
            continue;
        try {
            write(row.SectionCells.at(i),
                  [&](int r, int c) { sheet->SetNumber(r, c, times.Seconds(lap.Sections.at(index).SectionTime)); });
        } catch (const SheetError& error) {
            ExportFailureMessage(error.Message());
            Caption(QStringLiteral("SectionTimes (") + QString::number(index) + QStringLiteral(") - ") +
                    QString::fromLatin1(kExportInteractiveModeMessage));
            return false;
        }
    }
    // Set to the lap just written, even when that is lower than before: a rewrite from lap 1 takes
    // the mark back and lets it climb again.
    row.LastLapUpdated = lapNumber;
    return true;
}

void LiveExport::WriteRows(RowLaps which)
{
    RaceModel& model = *services_.Model;
    // The lookup list must be as long as the widest row needs; UpdateLapTimes takes shorter rows
    // from its start.
    int sectionCells = 0;
    for (const LapTimeRow& row : LapTimes.Rows())
        sectionCells = std::max(sectionCells, int(row.SectionCells.size()));
    // The section names are looked up once for the whole batch.
    const QList<int> sections = LapTimeSectionIndexes(model, sectionCells);
    for (LapTimeRow& row : LapTimes.Rows()) {
        if (!row.Enabled)
            continue;
        // A listed number that no competitor has is passed over, and the row keeps its mark in
        // case the car appears later.
        const int index = FindCompetitor(model, row.Number, false);
        if (index < 0 || index >= model.CompetitorList.size())
            continue;
        const TCompetitorInfo& car = model.CompetitorList.at(index);
        const bool live = which == RowLaps::Timer || which == RowLaps::Refresh;
        // Only the timer and "Refresh" skip a row that is up to date; the two buttons write it
        // regardless.
        if (live && row.LastLapUpdated >= car.Laps)
            continue;
        // For a row last written at lap 5, Timer and New start at record 5 and so write that lap
        // once more, while Refresh and All start at 1. Timer and New differ only for a row not yet
        // written: Timer starts at 1, New at 0.
        int32_t from = 1;
        if (which == RowLaps::Timer)
            from = std::max(row.LastLapUpdated, 1);
        else if (which == RowLaps::New)
            from = std::max(row.LastLapUpdated, 0);
        for (qsizetype i = from; i < car.LapTimes.size(); ++i) {
            const TLapTimes& lap = car.LapTimes.at(i);
            if (lap.LapTime <= 0)
                continue;
            // A record without its lap number is the lap of its place in the list.
            const int32_t lapNumber = lap.Lap >= 1 ? lap.Lap : int32_t(i);
            try {
                UpdateLapTimes(row, lap, lapNumber, sections);
            } catch (const SheetError&) {
                // The timer and "Refresh" go on with the next lap; the buttons end the command.
                if (!live)
                    throw;
            }
        }
    }
}

bool LiveExport::WriteSummaries()
{
    RaceModel& model = *services_.Model;
    const SessionTimes times(model);
    const bool minutes = current_.Options.LapTimeMinutes;
    // One summary figure at its cell (no lap row); false when the write failed.
    auto put = [&](const ExportFieldRow& box, const auto& value) {
        // A box that is off, has no cell or finds no sheet counts as success, so it does not keep
        // the other figures from being written.
        if (!box.Enabled)
            return true;
        SheetWorksheet* sheet = ChosenSheet(current_, box.Sheet);
        if (!sheet || box.Cell.isEmpty())
            return true;
        const LiveTargetCell cell = ParseLiveTargetCell(box.Cell);
        try {
            value(*sheet, cell.Row, cell.Column);
        } catch (const SheetError& error) {
            Caption(ExportFailureMessage(error.Message()));
            return false;
        }
        return true;
    };
    // The returned function keeps the car by reference and runs inside the same put call, while
    // the model is still held. It must not be stored for later.
    auto average = [&](const TCompetitorInfo& car) {
        return [&car, &times, minutes](SheetWorksheet& sheet, int r, int c) {
            sheet.SetText(r, c, times.LapTime(car.AverageGreenLap, minutes));
        };
    };
    auto laps = [](const TCompetitorInfo& car) {
        return [&car](SheetWorksheet& sheet, int r, int c) { sheet.SetNumber(r, c, car.Laps); };
    };
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    if (!put(current_.TeamAverage, average(team)) || !put(current_.TeamLaps, laps(team)))
        return false;
    // The leader is read from index 1, so a list with fewer than two entries has no leader and the
    // team figures are all there is to write.
    if (model.MainOrder.size() < 2)
        return true;
    const int32_t leader = model.MainOrder.at(1).CompetitorIndex;
    if (leader < 0 || leader >= model.CompetitorList.size())
        return true;
    const TCompetitorInfo& first = model.CompetitorList.at(leader);
    // With an interval of 5 and LastLapP1Updated at 0, the leader's figures are written at laps 5,
    // 10 and 15. In between the method still returns true, since leaving them out is no failure.
    if ((first.Laps - LastLapP1Updated) % ExportInterval(current_.P1UpdateInterval) != 0)
        return true;
    return put(current_.P1Average, average(first)) && put(current_.P1Laps, laps(first));
}

void LiveExport::LiveUpdateCheck()
{
    const std::shared_ptr<void> hold = Hold();
    current_ = services_.settings();
    RaceModel& model = *services_.Model;
    if (updateNewLaps && current_.LiveUpdate) {
        // Cleared before the work, so one waiting lap leads to one attempt, whatever its outcome,
        // and not to one every second.
        updateNewLaps = false;
        try {
            if (!WriteSummaries()) {
                Save(false);
                return;
            }
        } catch (const SheetError& error) {
            Caption(error.Message());
            Save(false);
            return;
        }
        const int32_t interval = ExportInterval(current_.UpdateInterval);
        // With LastLapUpdated at 4 and an interval of 3, laps 5 and 6 bring only the summaries; at
        // lap 7 Update runs and writes laps 5 to 7.
        if ((model.ReferenceCompetitor.Laps - LastLapUpdated) % interval == 0)
            Update();
    }
    // Read again because Update may have reconnected the workbook, after which the sheet list can
    // differ.
    current_ = services_.settings();
    WriteRows(RowLaps::Timer);
    // Runs on every check that gets this far, also when no row had a new lap.
    Save();
}

void LiveExport::RefreshLapTimes()
{
    const std::shared_ptr<void> hold = Hold();
    current_ = services_.settings();
    WriteRows(RowLaps::Refresh);
    Save();
}

void LiveExport::UpdateAllLaps(bool newOnly)
{
    const std::shared_ptr<void> hold = Hold();
    current_ = services_.settings();
    RaceModel& model = *services_.Model;
    const double start = services_.now ? services_.now() : SteadySeconds();
    notWritten_.clear();
    Caption(QStringLiteral("Update started @ ") + TimeOfDay());
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    try {
        // Without a team car only its part is left out; the listed cars below are still written.
        // Unlike Update, this method does not ask whether LiveUpdate is on.
        if (!team.Number.isEmpty()) {
            if (!CheckedWorkbook()) {
                Caption(QStringLiteral("Could not update spreadsheet @ ") + TimeOfDay());
                return;
            }
            services_.App->SetManualCalculation(true);
            LiveTitles();
            const qsizetype laps = team.LapTimes.size();
            // "Update New" starts at the last written lap itself and not the one after: with
            // LastLapUpdated at 7 and 10 records, laps 7, 8 and 9 are written. From 0 it starts at
            // record 0, which UpdateLap refuses unless it has a lap time.
            for (qsizetype lap = newOnly ? LastLapUpdated : 1; lap < laps; ++lap) {
                try {
                    UpdateLap(int32_t(lap));
                } catch (const SheetError& error) {
                    ExportFailureMessage(error.Message());
                    Caption(QStringLiteral("Error updating lap ") + QString::number(lap));
                }
            }
            services_.App->SetManualCalculation(false);
            Caption(QStringLiteral("Update took ") + Took(start) + QStringLiteral(" @ ") + TimeOfDay());
        }
        // LiveTitles or UpdateLap may have reconnected the workbook, so the rows get settings read
        // after that.
        current_ = services_.settings();
        WriteRows(newOnly ? RowLaps::New : RowLaps::All);
    } catch (const SheetError& error) {
        // The error may come from before or after the switch-off above, so it is repeated here.
        services_.App->SetManualCalculation(false);
        Caption(error.Message());
        Save(false);
        return;
    }
    // Measured from the same start as the caption above, so the time now includes the listed cars.
    Caption(QStringLiteral("Update took ") + Took(start) + QStringLiteral(" @ ") + TimeOfDay());
    Save();
}
