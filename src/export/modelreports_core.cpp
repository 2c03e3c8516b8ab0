// The report exports that read the live race model: fast lap, theoretical lap, tow, best sectors,
// best-lap sectors and stint lap times.

#include "export/reportexport.h"

#include "export/reportrun.h"
#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetworksheet.h"
#include "model/deltas.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

// The fill of the fastest values of Best Lap Sectors, and of the spacer between Best Sectors blocks.
constexpr uint32_t kFastestFill = 65280;
constexpr uint32_t kSpacerFill = 0;

struct ReportCaptions
{
    QString Start;
    QString End;
};

ReportCaptions CaptionsOf(ModelReport report)
{
    const QString prefix = QStringLiteral("Excel Interface - ");
    switch (report) {
    case ModelReport::FastLap:
        return {prefix + "Exporting Fast Lap Report.", prefix + "Fast Lap Report complete."};
    case ModelReport::Theoretical:
        return {prefix + "Exporting Theoretical Lap Report.", prefix + "Theoretical Lap Report Complete."};
    case ModelReport::Tow:
        return {prefix + "Exporting Tow Report.", prefix + "Tow Report Complete."};
    case ModelReport::BestSectors:
        return {prefix + "Exporting Best Sectors Report.", prefix + "Best Sectors Report Complete."};
    case ModelReport::Stints:
        return {prefix + "Exporting Stint Report.", prefix + "Stint LapTimes Report Complete."};
    case ModelReport::BestLapSectors:
        break; // leaves the caption as it is
    }
    return {};
}

// --- Fast lap, theoretical lap and tow: one row per ranked car ----------------------------------------

int32_t ReportRank(ModelReport report, const TCompetitorInfo& car)
{
    switch (report) {
    case ModelReport::FastLap:
    case ModelReport::BestLapSectors:
        return car.BestLap.Position;
    case ModelReport::Theoretical:
        return car.BestSections.Position;
    case ModelReport::Tow:
        return car.NonTowRank;
    case ModelReport::BestSectors:
    case ModelReport::Stints:
        break;
    }
    return 0;
}

int64_t ReportTime(ModelReport report, const TCompetitorInfo& car)
{
    switch (report) {
    case ModelReport::Theoretical:
        return car.BestSections.LapTime;
    case ModelReport::Tow:
        return car.NonTowFastTime;
    default:
        return car.BestLap.LapTime;
    }
}

// The car that the rank-1 row ends up holding (the last one of the list with rank 1), or null.
const TCompetitorInfo* RankOneCar(const RaceModel& model, ModelReport report)
{
    const TCompetitorInfo* first = nullptr;
    for (const TCompetitorInfo& car : model.CompetitorList)
        if (ReportRank(report, car) == 1)
            first = &car;
    return first;
}

void WriteRankedReport(const ReportRun& run, ModelReport report)
{
    const QList<ReportColumn> plan = ReportColumnPlan(report, run.options);
    const int last = int(plan.size()) - 1;
    const int timeColumn = report == ModelReport::FastLap ? 4 : 3;
    const int fixedColumns = int(ReportColumnPlan(report, ReportOptions{}).size());
    // The theoretical report clears "P" to "± FL" only.
    run.ClearBlock(0, report == ModelReport::Theoretical ? fixedColumns - 1 : last);
    run.Titles(plan, 0);
    run.HeaderStyle(0, last);

    const TCompetitorInfo* first = RankOneCar(run.model, report);
    const double best = first ? run.Seconds(ReportTime(report, *first)) : 0;
    const TSessionInfo& session = run.model.CurrentSession;
    SheetWorksheet& sheet = run.sheet;
    for (const TCompetitorInfo& car : run.model.CompetitorList) {
        const int32_t rank = ReportRank(report, car);
        if (rank <= 0)
            continue;
        const int row = run.RankRow(rank);
        sheet.SetNumber(row, run.Column(0), rank);
        run.CarNumber(row, 1, car);
        run.ColourRow(row, 0, last, car);
        sheet.SetText(row, run.Column(2), car.LastName);
        if (report == ModelReport::FastLap)
            sheet.SetNumber(row, run.Column(3), car.BestLap.Lap);
        const double time = run.Seconds(ReportTime(report, car));
        sheet.SetNumber(row, run.Column(timeColumn), time);
        run.Delta(row, timeColumn + 1, timeColumn, time, best);
        if (report == ModelReport::Theoretical)
            sheet.SetNumber(row, run.Column(5), run.Seconds(car.BestLap.LapTime - car.BestSections.LapTime));
        int k = fixedColumns;
        if (run.options.Speed) {
            const std::optional<double> speed =
                report == ModelReport::FastLap
                    ? std::optional<double>(car.FastLapSpeed * (session.Metric ? KilometresPerMile : 1.0))
                    : ReportLapSpeed(session, ReportTime(report, car));
            if (speed)
                sheet.SetNumber(row, run.Column(k), *speed);
            ++k;
        }
        if (run.options.Engine)
            sheet.SetText(row, run.Column(k), car.Engine);
    }
}

// --- Best sectors and best-lap sectors ------------------------------------------------------------------

// A section's value as a report shows it: a speed text for a speed section, else seconds; with the
// number the delta formula computes with (the speed as its text shows it).
struct ReportSectionValue
{
    bool IsText = false;
    QString Text;
    double Number = 0;
};

ReportSectionValue SectionCellValue(const ReportRun& run, const TSectionData& section, int64_t time)
{
    ReportSectionValue value;
    if (!SpeedSection(section)) {
        value.Number = run.Seconds(time);
        return value;
    }
    value.IsText = true;
    const std::optional<double> speed = SectionSpeed(run.model.CurrentSession, section, time);
    if (speed) {
        const double scale = std::pow(10.0, std::clamp(run.look.ReportDigits, 0, 3));
        value.Text = SectionSpeedText(run.model.CurrentSession, section, time, run.look.ReportDigits);
        value.Number = std::nearbyint(*speed * scale) / scale;
    }
    return value;
}

void WriteSectionValue(const ReportRun& run, int row, int k, const ReportSectionValue& value)
{
    if (value.IsText)
        run.sheet.SetText(row, run.Column(k), value.Text);
    else
        run.sheet.SetNumber(row, run.Column(k), value.Number);
}

const TSectionTimes* ReportSectionEntry(const TLapTimes& lap, int section)
{
    return section >= 0 && section < lap.Sections.size() ? &lap.Sections.at(section) : nullptr;
}

QString BestSectionDriver(const TCompetitorInfo& car, int32_t lap)
{
    if (lap >= 0 && lap < car.LapTimes.size() && !car.LapTimes.at(lap).DriverName.isEmpty())
        return car.LapTimes.at(lap).DriverName;
    return car.LastName;
}

void WriteBestSectors(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    int b = 0;
    for (const int s : ReportSectionChoice(model.TrackModel, run.options)) {
        const TSectionData& section = model.TrackModel.Sections.at(s);
        const QList<ReportColumn> plan = ReportColumnPlan(ModelReport::BestSectors, run.options, section.Name);
        const int spacer = b + int(plan.size()) - 1;
        run.ClearBlock(b, spacer);
        run.Titles(plan, b);
        run.HeaderStyle(b, spacer - 1);

        ReportSectionValue best;
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (const TSectionTimes* entry = ReportSectionEntry(car.BestSections, s); entry && entry->SectionRank == 1)
                best = SectionCellValue(run, section, entry->SectionTime);
        for (const TCompetitorInfo& car : model.CompetitorList) {
            const TSectionTimes* entry = ReportSectionEntry(car.BestSections, s);
            if (!entry || entry->SectionRank <= 0)
                continue;
            const int row = run.RankRow(entry->SectionRank);
            sheet.SetNumber(row, run.Column(b), entry->SectionRank);
            run.CarNumber(row, b + 1, car);
            sheet.SetText(row, run.Column(b + 2), BestSectionDriver(car, entry->Lap));
            sheet.SetNumber(row, run.Column(b + 3), entry->Lap);
            const ReportSectionValue value = SectionCellValue(run, section, entry->SectionTime);
            WriteSectionValue(run, row, b + 4, value);
            run.Delta(row, b + 5, b + 4, value.Number, best.Number);
            if (run.options.TimeOfDay) {
                const int64_t at = entry->ExitTime > 0 ? entry->ExitTime : entry->ElapsedTime;
                sheet.SetText(row, run.Column(b + 6), FormatSeconds(run.Seconds(at), true, 0));
            }
            run.ColourRow(row, b, b + 5, car);
        }
        sheet.SetFill(SheetRange{run.titleRow, run.Column(spacer), run.BottomRow(), run.Column(spacer)}, kSpacerFill);
        b = spacer + 1;
    }
}

void WriteBestLapSectors(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    const QList<ReportColumn> fixed = ReportColumnPlan(ModelReport::BestLapSectors, run.options);
    run.ClearBlock(0, int(fixed.size()) - 1);
    run.Titles(fixed, 0);
    const QList<int> sections = ReportSectionChoice(model.TrackModel, run.options);
    int tire = int(fixed.size());
    for (const int s : sections) {
        const QString& name = model.TrackModel.Sections.at(s).Name;
        run.ClearBlock(tire, tire + 2);
        run.Titles({{name, 8}, {QStringLiteral("Delta"), 8}, {QLatin1Char('R') + name, 3}}, tire);
        tire += 3;
    }
    run.ClearBlock(tire, tire);
    run.Titles({{QStringLiteral("Tire"), 3}}, tire);
    run.HeaderStyle(0, tire);

    const TCompetitorInfo* first = RankOneCar(model, ModelReport::BestLapSectors);
    const double bestTime = first ? run.Seconds(first->BestLap.LapTime) : 0;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        const int32_t rank = car.BestLap.Position;
        if (rank <= 0)
            continue;
        const int row = run.RankRow(rank);
        sheet.SetNumber(row, run.Column(0), rank);
        run.CarNumber(row, 1, car);
        run.ColourRow(row, 0, tire, car);
        if (rank == 1)
            run.Fill(row, 3, 5, kFastestFill);
        sheet.SetText(row, run.Column(2), car.LastName);
        const double time = run.Seconds(car.BestLap.LapTime);
        sheet.SetNumber(row, run.Column(3), time);
        run.Delta(row, 4, 3, time, bestTime);
        sheet.SetNumber(row, run.Column(5), car.BestLap.Lap);
        int k = int(fixed.size());
        for (const int s : sections) {
            if (const TSectionTimes* entry = ReportSectionEntry(car.BestLap, s)) {
                const TSectionData& section = model.TrackModel.Sections.at(s);
                const ReportSectionValue value = SectionCellValue(run, section, entry->SectionTime);
                const TSectionTimes* bestEntry = first ? ReportSectionEntry(first->BestLap, s) : nullptr;
                const double best = bestEntry ? SectionCellValue(run, section, bestEntry->SectionTime).Number : 0;
                WriteSectionValue(run, row, k, value);
                run.Delta(row, k + 1, k, value.Number, best);
                sheet.SetNumber(row, run.Column(k + 2), entry->SectionRank);
                if (entry->SectionRank == 1)
                    run.Fill(row, k, k + 2, kFastestFill);
            }
            k += 3;
        }
    }
}

// --- Stint lap times ---------------------------------------------------------------------------------

// The driver of a stint: the driver of its first lap, else the car's first and last name.
QString StintDriver(const TCompetitorInfo& car, int32_t firstLap)
{
    if (firstLap >= 0 && firstLap < car.LapTimes.size() && !car.LapTimes.at(firstLap).DriverName.isEmpty())
        return car.LapTimes.at(firstLap).DriverName;
    return (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
}

void WriteStints(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    const QList<ReportColumn> plan = ReportColumnPlan(ModelReport::Stints, run.options);
    run.Titles(plan, 0);
    run.HeaderStyle(0, int(plan.size()) - 1);
    const int firstLapColumn = int(plan.size()) - 1;

    int64_t w = run.titleRow;
    int64_t maxLaps = 0;
    for (qsizetype i = 1; i < model.MainOrder.size(); ++i) {
        const int32_t index = model.MainOrder.at(i).CompetitorIndex;
        if (index < 0 || index >= model.CompetitorList.size())
            continue;
        const TCompetitorInfo& car = model.CompetitorList.at(index);
        int64_t j = 1; // the next lap to write
        // One stint row: laps j up to (not including) `end`, as far as the lap list holds them.
        const auto stintRow = [&](int64_t end) {
            ++w;
            const int row = w <= SheetMaxRows ? int(w) : 0;
            run.CarNumber(row, 1, car);
            sheet.SetText(row, run.Column(2), StintDriver(car, int32_t(std::min<int64_t>(j, INT32_MAX))));
            sheet.SetNumber(row, run.Column(4), double(j));
            int64_t cells = 0;
            for (int64_t lap = j; lap < std::min<int64_t>(end, car.LapTimes.size()); ++lap, ++cells) {
                try {
                    sheet.SetNumber(row, run.Column(int(std::min<int64_t>(firstLapColumn + cells, INT32_MAX - 1))),
                                    run.Seconds(car.LapTimes.at(lap).LapTime));
                } catch (const SheetError&) {
                    // A lap cell that cannot be written is left as it was; the row goes on.
                }
            }
            j = std::max(j, end);
            maxLaps = std::max(maxLaps, cells);
        };
        for (const TSectionTimes& stop : car.PitLaneTimes)
            if (stop.Lap > 1)
                stintRow(stop.Lap);
        // The last stint runs to the last completed lap, which is written once it has a time.
        const bool lastTimed = car.Laps >= 0 && car.Laps < car.LapTimes.size() && car.LapTimes.at(car.Laps).LapTime > 0;
        stintRow(int64_t{car.Laps} + (lastTimed ? 1 : 0));
    }
    const int titles = int(std::min<int64_t>(maxLaps - 1, SheetMaxColumns));
    for (int n = 1; n <= titles; ++n)
        sheet.SetText(run.titleRow, run.Column(firstLapColumn + n), QStringLiteral("'+") + QString::number(n));
    run.HeaderStyle(0, titles > 0 ? firstLapColumn + titles : 0);
}

} // namespace

bool ReportExport::Run(ModelReport report, const ReportTarget& target)
{
    const ReportCaptions captions = CaptionsOf(report);
    const ReportOptions options = Options();
    const ReportLook look = Look();
    return Frame(captions.Start, captions.End, target.Sheet, [&](SheetWorksheet* sheet) {
        RaceModel& model = Model();
        if (report == ModelReport::BestSectors)
            RecalculateDeltas(model);
        if (!sheet)
            return;
        const ReportRun run(model, *sheet, target, options, look);
        switch (report) {
        case ModelReport::FastLap:
        case ModelReport::Theoretical:
        case ModelReport::Tow:
            WriteRankedReport(run, report);
            break;
        case ModelReport::BestSectors:
            WriteBestSectors(run);
            break;
        case ModelReport::BestLapSectors:
            WriteBestLapSectors(run);
            break;
        case ModelReport::Stints:
            WriteStints(run);
            break;
        }
    });
}
