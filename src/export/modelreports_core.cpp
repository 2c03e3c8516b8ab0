// The report exports of the Reports tab: those that read the live race model (fast lap,
// theoretical lap, tow, best sectors, best-lap sectors and stint lap times), then those that read
// the session database (the sector times log and the sector averages).

#include "export/reportexport.h"
#include "export/sectorreports.h"

#include "export/exportcells.h"
#include "export/reportrun.h"
#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "model/bestsections.h"
#include "model/deltas.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The fill of the fastest values of Best Lap Sectors, and of the spacer between Best Sectors blocks.
constexpr uint32_t kFastestFill = 65280;
// The sector averages at the end use the same fill for the separator column after each section's
// block.
constexpr uint32_t kSpacerFill = 0;

// The two status captions handed to Frame around a report. Both stay empty for Best Lap Sectors.
struct ReportCaptions
{
    QString Start;
    QString End;
};

// Each case pairs the text shown at the start with the one shown on completion. The switch has no
// default label, so a compiler that checks enum switches can point out a report added without
// captions.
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

// A car's fast lap as the fast-lap ranking shows it: the fast lap and time the timing system gave
// for the car, which the session database holds too. The car's best-lap record is a copy of that
// lap from its lap list, which lacks it when the recording (or the restore of one) began after the
// lap, and which can differ from it when the feed later named another lap as the fast one. Without
// a fast time from the feed, the best-lap record; with neither, lap 0 and the one-hour placeholder.
struct ReportFastLap
{
    // Both values are raw: Time is in the session's own time unit and goes through
    // ReportRun::Seconds before it reaches a cell.
    int32_t Lap = 0;
    int64_t Time = 0;
};

// Tries the sources in order of trust: the feed's fast lap, the best-lap record, then noTime. Lap
// and time come from the same source in the first two cases, so a row cannot pair the lap of one
// with the time of the other.
ReportFastLap FastLapOf(const TCompetitorInfo& car, int64_t noTime)
{
    // A time of zero or below counts as not given, so a car without a fast time falls through to
    // its best-lap record.
    if (car.FastTime > 0)
        return {car.FastLap, car.FastTime};
    if (car.BestLap.LapTime > 0)
        return {car.BestLap.Lap, car.BestLap.LapTime};
    // The placeholder is a large positive time, not 0, because the ranking sorts ascending and a 0
    // would put a car without a lap in first place.
    return {car.BestLap.Lap, noTime};
}

// The fast-lap rank of every car of the live list, by those fast laps as the race model ranks its
// best laps (fastest first, cars of equal time in list order, the placeholder last), so that a car
// whose fast lap the lap list lacks takes its place among the others.
QList<int32_t> FastLapRanks(const RaceModel& model)
{
    const int64_t noTime = OneHourTime(model.CurrentSession);
    const ArrayOfCompetitors& cars = model.CompetitorList;
    // `order` holds list indexes, not cars: after the sort, order[0] is the index of the fastest
    // car. The model's own list is left in its order.
    QList<qsizetype> order(cars.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort must be stable, since cars with equal times keep their list order only that way;
    // std::sort gives no such promise.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return FastLapOf(cars.at(a), noTime).Time < FastLapOf(cars.at(b), noTime).Time;
    });
    // Turns the sorted order inside out, from place to car into car to place. Times of 90, 88 and
    // 90 sort to the indexes 1, 0, 2, which gives the ranks 2, 1, 3 in list order. Each car gets
    // its own rank, with no gaps and no shared places.
    QList<int32_t> ranks(cars.size());
    for (qsizetype place = 0; place < order.size(); ++place)
        ranks[order.at(place)] = int32_t(place + 1);
    return ranks;
}

// The stored rank that decides a car's row. Zero means that the report has no single rank per car:
// Best Sectors ranks within each section and Stints follows the running order. Callers skip ranks
// of zero or below, so a car not yet ranked gets no row.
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

// The raw time that belongs to the rank given by ReportRank. The two must be kept in step, or the
// rows would be ordered by one time and show another.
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
    // The loop does not stop at the first match. When several cars carry rank 1 they are written
    // to the same row one after another, and the deltas must refer to the car that is left
    // standing there.
    const TCompetitorInfo* first = nullptr;
    for (const TCompetitorInfo& car : model.CompetitorList)
        if (ReportRank(report, car) == 1)
            first = &car;
    return first;
}

// Writes one block with a row per ranked car. The row comes from the rank, so the cars can be
// visited in list order without sorting them. For the fast lap report, rank, lap and time all come
// from FastLapOf; the other two reports read the ranks and times stored in the model.
void WriteRankedReport(const ReportRun& run, ModelReport report)
{
    const QList<ReportColumn> plan = ReportColumnPlan(report, run.options);
    const int last = int(plan.size()) - 1;
    // The fast lap report has the lap number in column 3, which pushes its time to 4 and its delta
    // to 5. The other two have the time in 3 and the delta in 4.
    const int timeColumn = report == ModelReport::FastLap ? 4 : 3;
    // The plan for default options gives the number of columns before the optional ones, and so
    // the offset where speed and engine begin.
    const int fixedColumns = int(ReportColumnPlan(report, ReportOptions{}).size());
    // The theoretical report clears "P" to "± FL" only.
    run.ClearBlock(0, report == ModelReport::Theoretical ? fixedColumns - 1 : last);
    run.Titles(plan, 0);
    run.HeaderStyle(0, last);

    const ArrayOfCompetitors& cars = run.model.CompetitorList;
    const bool fastLap = report == ModelReport::FastLap;
    const int64_t noTime = OneHourTime(run.model.CurrentSession);
    // Worked out once, because ranking sorts the whole list. For the other reports the list stays
    // empty and rankOf does not touch it.
    const QList<int32_t> fastLapRanks = fastLap ? FastLapRanks(run.model) : QList<int32_t>();
    const auto rankOf = [&](qsizetype i) { return fastLap ? fastLapRanks.at(i) : ReportRank(report, cars.at(i)); };
    const auto timeOf = [&](qsizetype i) {
        return fastLap ? FastLapOf(cars.at(i), noTime).Time : ReportTime(report, cars.at(i));
    };
    // The rank-1 row holds the last car of the list with rank 1.
    double best = 0;
    // Found before any row is written, since the rank-1 car may stand anywhere in the list and the
    // rows before it need its time for their deltas. Without a rank-1 car, best stays 0.
    for (qsizetype i = 0; i < cars.size(); ++i)
        if (rankOf(i) == 1)
            best = run.Seconds(timeOf(i));
    const TSessionInfo& session = run.model.CurrentSession;
    SheetWorksheet& sheet = run.sheet;
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars.at(i);
        const int32_t rank = rankOf(i);
        if (rank <= 0)
            continue;
        const int row = run.RankRow(rank);
        sheet.SetNumber(row, run.Column(0), rank);
        run.CarNumber(row, 1, car);
        run.ColourRow(row, 0, last, car);
        sheet.SetText(row, run.Column(2), car.LastName);
        if (fastLap)
            sheet.SetNumber(row, run.Column(3), FastLapOf(car, noTime).Lap);
        const double time = run.Seconds(timeOf(i));
        sheet.SetNumber(row, run.Column(timeColumn), time);
        run.Delta(row, timeColumn + 1, timeColumn, time, best);
        // How much the best lap lost against the car's own best sections put together. A best lap
        // of 90.500 s and a theoretical lap of 90.200 s give 0.300. The raw times are subtracted
        // first, so the conversion to seconds happens once.
        if (report == ModelReport::Theoretical)
            sheet.SetNumber(row, run.Column(5), run.Seconds(car.BestLap.LapTime - car.BestSections.LapTime));
        // k walks over the optional columns, so the engine moves one column to the left when no
        // speed is asked for.
        int k = fixedColumns;
        if (run.options.Speed) {
            // The fast lap report takes the speed stored with the car and multiplies it by
            // KilometresPerMile in a metric session. The others have no stored speed here and
            // derive one from the time, which may yield no value.
            const std::optional<double> speed =
                report == ModelReport::FastLap
                    ? std::optional<double>(car.FastLapSpeed * (session.Metric ? KilometresPerMile : 1.0))
                    : ReportLapSpeed(session, ReportTime(report, car));
            if (speed)
                sheet.SetNumber(row, run.Column(k), *speed);
            // Advances even when no speed was written, so that the engine still lands under its
            // own title.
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
    // IsText decides which member goes to the cell. Number is filled for speed sections too,
    // because the delta needs it. A speed section without a speed keeps an empty Text and a Number
    // of 0.
    bool IsText = false;
    QString Text;
    double Number = 0;
};

// Turns a raw section time into what the cell shows. Callers use it for both the car's own value
// and the best one, so both sides of a delta are rounded alike.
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
        // Rounds the number to the digits of its text, so that the delta agrees with the values a
        // reader can see. With 2 digits a speed of 187.456 becomes 18745.6, then 18746, then
        // 187.46. The clamp keeps the scale between 1 and 1000.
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

// A lap may hold fewer section entries than the track model has sections, so the index is tested
// here and callers must handle null. The pointer leads into the lap's own list and holds only
// while that list is unchanged.
const TSectionTimes* ReportSectionEntry(const TLapTimes& lap, int section)
{
    return section >= 0 && section < lap.Sections.size() ? &lap.Sections.at(section) : nullptr;
}

// The driver who set the section time may not be the one now in the car, so the name is taken from
// the lap itself. LapTimes is indexed by lap number. A lap missing from the list, or one without a
// driver name, falls back to the car's last name.
QString BestSectionDriver(const TCompetitorInfo& car, int32_t lap)
{
    if (lap >= 0 && lap < car.LapTimes.size() && !car.LapTimes.at(lap).DriverName.isEmpty())
        return car.LapTimes.at(lap).DriverName;
    return car.LastName;
}

// Writes one block per chosen section, side by side, each ranked on its own. The same car
// therefore appears in different rows from block to block. b is the column offset at which the
// current block starts.
void WriteBestSectors(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    int b = 0;
    for (const int s : ReportSectionChoice(model.TrackModel, run.options)) {
        const TSectionData& section = model.TrackModel.Sections.at(s);
        const QList<ReportColumn> plan = ReportColumnPlan(ModelReport::BestSectors, run.options, section.Name);
        // The last column of the plan is the spacer. With b at 0 and a plan of 7 columns, the
        // spacer is 6, the header covers 0 to 5 and the next block starts at 7.
        const int spacer = b + int(plan.size()) - 1;
        run.ClearBlock(b, spacer);
        run.Titles(plan, b);
        run.HeaderStyle(b, spacer - 1);

        // A first pass finds the section's best value before any row needs it. As in the ranked
        // reports, the last car with rank 1 wins, because its row overwrites the others. With no
        // such car the number stays 0.
        ReportSectionValue best;
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (const TSectionTimes* entry = ReportSectionEntry(car.BestSections, s); entry && entry->SectionRank == 1)
                best = SectionCellValue(run, section, entry->SectionTime);
        for (const TCompetitorInfo& car : model.CompetitorList) {
            const TSectionTimes* entry = ReportSectionEntry(car.BestSections, s);
            // Cars without an entry or a rank in this section have no row in this block, though
            // they may have one in another.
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
                // The moment at the end of the section, if recorded, else the entry's elapsed
                // time.
                const int64_t at = entry->ExitTime > 0 ? entry->ExitTime : entry->ElapsedTime;
                sheet.SetText(row, run.Column(b + 6), FormatSeconds(run.Seconds(at), true, 0));
            }
            // The team colour stops at the delta, so a time of day in b + 6 stays uncoloured.
            run.ColourRow(row, b, b + 5, car);
        }
        // Runs from the title row to the bottom of the block, not just along the rows in use, so
        // the blocks are divided by an unbroken line. It must follow ClearBlock, whose range
        // includes this column.
        sheet.SetFill(SheetRange{run.titleRow, run.Column(spacer), run.BottomRow(), run.Column(spacer)}, kSpacerFill);
        b = spacer + 1;
    }
}

// Writes one row per car: the fixed columns, three columns per chosen section for the value, delta
// and rank within the best lap, and a closing Tire column.
void WriteBestLapSectors(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    const QList<ReportColumn> fixed = ReportColumnPlan(ModelReport::BestLapSectors, run.options);
    run.ClearBlock(0, int(fixed.size()) - 1);
    run.Titles(fixed, 0);
    const QList<int> sections = ReportSectionChoice(model.TrackModel, run.options);
    // Starts as the first section column and moves on by 3 per section, ending as the offset of
    // the Tire column. With 6 fixed columns and 3 sections it goes 6, 9, 12 and stops at 15.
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

    // The overall fastest car supplies the reference for the lap delta and for the section deltas
    // below. It may be null, in which case both references are 0.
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
        // Must come after ColourRow, which paints the team colour over the whole row; in the other
        // order the team colour would hide this fill.
        if (rank == 1)
            run.Fill(row, 3, 5, kFastestFill);
        sheet.SetText(row, run.Column(2), car.LastName);
        const double time = run.Seconds(car.BestLap.LapTime);
        sheet.SetNumber(row, run.Column(3), time);
        run.Delta(row, 4, 3, time, bestTime);
        sheet.SetNumber(row, run.Column(5), car.BestLap.Lap);
        int k = int(fixed.size());
        for (const int s : sections) {
            // A best lap without an entry for this section leaves its three cells unwritten.
            if (const TSectionTimes* entry = ReportSectionEntry(car.BestLap, s)) {
                const TSectionData& section = model.TrackModel.Sections.at(s);
                const ReportSectionValue value = SectionCellValue(run, section, entry->SectionTime);
                // The reference is the section time of the rank-1 car's best lap, not the fastest
                // time anyone set in the section. Another car can therefore be quicker here than
                // the reference.
                const TSectionTimes* bestEntry = first ? ReportSectionEntry(first->BestLap, s) : nullptr;
                const double best = bestEntry ? SectionCellValue(run, section, bestEntry->SectionTime).Number : 0;
                WriteSectionValue(run, row, k, value);
                run.Delta(row, k + 1, k, value.Number, best);
                sheet.SetNumber(row, run.Column(k + 2), entry->SectionRank);
                // Marks a section ranked first, whatever the car's overall rank, again on top of
                // the team colour.
                if (entry->SectionRank == 1)
                    run.Fill(row, k, k + 2, kFastestFill);
            }
            // Moves on even when the entry was missing, so that the later sections stay under
            // their titles.
            k += 3;
        }
    }
}

// --- Stint lap times ---------------------------------------------------------------------------------

// The driver of a stint: the driver of its first lap, else the car's first and last name.
QString StintDriver(const TCompetitorInfo& car, int32_t firstLap)
{
    // LapTimes is indexed by lap number, so the first lap of the stint is looked up directly. The
    // trim removes the joining space when either name is empty.
    if (firstLap >= 0 && firstLap < car.LapTimes.size() && !car.LapTimes.at(firstLap).DriverName.isEmpty())
        return car.LapTimes.at(firstLap).DriverName;
    return (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
}

// Writes one row per stint, the cars following each other in running order. Each pit stop closes
// the stint before it and a last row takes the rest. With stops on laps 12 and 25 and 40 timed
// laps, the rows cover laps 1 to 11, 12 to 24 and 25 to 40.
void WriteStints(const ReportRun& run)
{
    const RaceModel& model = run.model;
    SheetWorksheet& sheet = run.sheet;
    const QList<ReportColumn> plan = ReportColumnPlan(ModelReport::Stints, run.options);
    run.Titles(plan, 0);
    run.HeaderStyle(0, int(plan.size()) - 1);
    // The plan's last column takes the first lap of a stint; the laps after it spill into columns
    // to the right that the plan does not list.
    const int firstLapColumn = int(plan.size()) - 1;

    // The last row written, starting at the title row so that the first stint lands right below
    // it. It is 64 bits wide, as is the lap count, so long sessions cannot overflow it.
    int64_t w = run.titleRow;
    int64_t maxLaps = 0;
    // Entry 0 of the running order is skipped; the cars are read from index 1 on.
    for (qsizetype i = 1; i < model.MainOrder.size(); ++i) {
        const int32_t index = model.MainOrder.at(i).CompetitorIndex;
        // An order entry that points outside the car list is passed over, so it leaves no blank
        // row.
        if (index < 0 || index >= model.CompetitorList.size())
            continue;
        const TCompetitorInfo& car = model.CompetitorList.at(index);
        int64_t j = 1; // the next lap to write
        // One stint row: laps j up to (not including) `end`, as far as the lap list holds them.
        const auto stintRow = [&](int64_t end) {
            ++w;
            // Rows are counted from 1, so a row past the sheet's limit is passed on as 0, which
            // names no row, instead of a number the sheet does not have.
            const int row = w <= SheetMaxRows ? int(w) : 0;
            run.CarNumber(row, 1, car);
            sheet.SetText(row, run.Column(2), StintDriver(car, int32_t(std::min<int64_t>(j, INT32_MAX))));
            sheet.SetNumber(row, run.Column(4), double(j));
            int64_t cells = 0;
            // The end is capped by the lap list, which can be shorter than the pit stops suggest.
            // cells grows in the loop header, so a cell that fails to write still takes up its
            // column and the later laps keep theirs.
            for (int64_t lap = j; lap < std::min<int64_t>(end, car.LapTimes.size()); ++lap, ++cells) {
                try {
                    sheet.SetNumber(row, run.Column(int(std::min<int64_t>(firstLapColumn + cells, INT32_MAX - 1))),
                                    run.Seconds(car.LapTimes.at(lap).LapTime));
                } catch (const SheetError&) {
                    // A lap cell that cannot be written is left as it was; the row goes on.
                }
            }
            // Keeps the next lap from moving backwards. A second stop on lap 12, or a later entry
            // for lap 8, writes a row without lap cells and leaves j at 12, so no lap is written
            // twice.
            j = std::max(j, end);
            maxLaps = std::max(maxLaps, cells);
        };
        // A stop on lap 1 or earlier has no laps before it and closes no stint.
        for (const TSectionTimes& stop : car.PitLaneTimes)
            if (stop.Lap > 1)
                stintRow(stop.Lap);
        // The last stint runs to the last completed lap, which is written once it has a time.
        const bool lastTimed = car.Laps >= 0 && car.Laps < car.LapTimes.size() && car.LapTimes.at(car.Laps).LapTime > 0;
        // stintRow stops short of its end, so 1 is added to include the last lap. With 40 laps and
        // a timed lap 40, the end is 41; without a time the row stops at lap 39.
        stintRow(int64_t{car.Laps} + (lastTimed ? 1 : 0));
    }
    // The first lap column already has its title from the plan, so a longest stint of 15 laps
    // needs 14 more. With no laps at all the count is -1 and the loop does not run. The cap stops
    // the titles at the sheet's width.
    const int titles = int(std::min<int64_t>(maxLaps - 1, SheetMaxColumns));
    for (int n = 1; n <= titles; ++n)
        sheet.SetText(run.titleRow, run.Column(firstLapColumn + n), QStringLiteral("'+") + QString::number(n));
    // How far the header reaches is known only after all the stints are written, so the added
    // titles are styled in this second call.
    run.HeaderStyle(0, titles > 0 ? firstLapColumn + titles : 0);
}

} // namespace

// Frame runs the callback between the start and completion captions and supplies the sheet. The
// callback captures the local options and look by reference, so it has to finish before Run
// returns.
bool ReportExport::Run(ModelReport report, const ReportTarget& target)
{
    const ReportCaptions captions = CaptionsOf(report);
    const ReportOptions options = Options();
    const ReportLook look = Look();
    return Frame(captions.Start, captions.End, target.Sheet, [&](SheetWorksheet* sheet) {
        RaceModel& model = Model();
        // Best Sectors has the deltas recalculated before its ranks are read. This stands ahead of
        // the sheet test, so the model is brought up to date even when there is no sheet to write
        // to.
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

// --- The sector times log ------------------------------------------------------------------------------

namespace {

// Has no full stop at the end, because callers append either one or the section name and the
// progress.
const QString kSectorLogCaption = QStringLiteral("Excel Interface - Exporting Sector Times Log Report");
// Significant digits of a log speed text: the speed in full, 3 decimals.
constexpr int kLogSpeedPrecision = 15;

// The columns of a section's sheet from the target column on; the name column's title is the
// section's name, and "Engine" is written only when asked for (its width always).
struct SectorLogColumn
{
    // Null marks the column whose title is the section's name, known only when its sheet is
    // started.
    const char* Title;
    double Width;
};
// The position in this table is the column offset that WriteChunk uses. Columns 3 to 5 belong to
// the whole lap (tow, time, speed) and 6 to 8 to the section (time, speed, tow), which is why Tow
// and MPH appear twice. A change of order here needs the same change there.
constexpr SectorLogColumn kSectorLogColumns[] = {{"Car", 3}, {"Lap", 3},   {"Driver", 15}, {"Tow", 8}, {"LapTime", 8},
                                                 {"MPH", 8}, {nullptr, 8}, {"MPH", 8},     {"Tow", 8}, {"Engine", 8}};
// Must stay the index of the last column: without the engine, the titles and the fill end one
// column earlier.
constexpr int kSectorLogEngineColumn = 9;

// The rows of one section: every logged time on a lap whose SessionLog row (same session) and
// Competitors row (same session and class) exist, with the time's bounds left to the caller.
// "+S1.Lap" keeps the lap test off the lap index: SQLite would otherwise carry "Lap > 0" over to
// SessionLog's Laps and search every lap of the car for each row instead of the one lap.
QByteArray SectorLogFrom(const SessionDatabase& db)
{
    // Table names cannot be bound as parameters, so they are quoted into the text. The session
    // codes are compared with IS, which also matches null with null, where = would drop such rows.
    // The one placeholder, the section name, is parameter 1. The text ends inside its WHERE
    // clause, so callers can add conditions with AND.
    return " FROM " + QuoteSqlName(db.SectionLogTable->tableName()).toUtf8() + " S1 JOIN " +
           QuoteSqlName(db.SessionLogTable->tableName()).toUtf8() +
           " S2 ON S2.Number = S1.Number AND S2.Laps = S1.Lap AND S2.SessionCode IS S1.SessionCode JOIN " +
           QuoteSqlName(db.CompetitorsTable->tableName()).toUtf8() +
           " C1 ON C1.Number = S2.Number AND C1.Class = S2.Class AND C1.SessionCode IS S2.SessionCode"
           " WHERE S1.Section = ? AND S1.Lap IS NOT NULL AND +S1.Lap > 0";
}

} // namespace

// Speed in miles per hour from a distance and a raw time. A time of 45000 with a divisor of 1 is
// 45 s, or 0.0125 h; over 2.5 miles that makes 200. With a divisor of 10 the same lap would be
// stored as 450000.
QString SectorLogMphText(double miles, int64_t time, int32_t timeDivisor)
{
    // Written as a negated comparison so that a length that is not a number is turned away too. A
    // zero time would divide by zero. Both cases give an empty text.
    if (!(miles > 0) || time <= 0)
        return {};
    // The divisor is raised to at least 1, so an unset one cannot cause a division by zero.
    const double hours = double(time) / 1000.0 / std::max(timeDivisor, 1) / 3600.0;
    return FormatFixedPoint(miles / hours, kLogSpeedPrecision, 3);
}

// Makes the index that ReadChunk reads from. madeUnder is the caller's memory between calls and
// has to be kept by it. A failure is logged and not passed on, since the index affects the speed
// of a report and not its content.
void EnsureSectorReportIndex(SessionDatabase& db, uint64_t& madeUnder)
{
    try {
        // The log's columns of SectionLog after the section and the order (time, row number), so
        // that a section's rows are read from the index alone, in order, instead of from rows
        // spread over the whole table.
        if (EnsureSessionTableIndex(db.Session, db.SectionLogTable.get(), QStringLiteral("SectionTimeRows"),
                                    {QStringLiteral("Section"), QStringLiteral("SectionTime"), QStringLiteral("IDX"),
                                     QStringLiteral("Lap"), QStringLiteral("Number"), QStringLiteral("SessionCode"),
                                     QStringLiteral("Driver"), QStringLiteral("GapOnTrack")},
                                    madeUnder)) {
            // The narrower index of earlier versions serves no read any more.
            const SqlTable& table = *db.SectionLogTable;
            // The name carries the table's schema, so the index is dropped in the database that
            // holds the table. IF EXISTS makes this a no-op once the index is gone.
            db.Session.exec(("DROP INDEX IF EXISTS " + QuoteSqlName(table.schemaName()) + QLatin1Char('.') +
                             QuoteSqlName(SqlIndexName(table.tableName(), QStringLiteral("SectionTimes"))))
                                .toUtf8());
        }
    } catch (const SqlError& error) {
        // A read-only database is read without it.
        madeUnder = db.Session.generation();
        qWarning().noquote() << "Sector reports: no index on SectionLog:" << error.text();
    }
}

// Keeps references to both, so the frame and the database must outlive the log.
SectorTimesLog::SectorTimesLog(ReportExport& frame, SessionDatabase& db) : frame_(frame), db_(db) {}

SectorTimesLog::~SectorTimesLog() = default;

// Only sets up the run: no row is read and no cell written until Step is called. The caller then
// repeats Step until it returns false. This splits a long report into short pieces, unlike the
// reports above, which run in one go.
void SectorTimesLog::Start(const QString& cell)
{
    options_ = frame_.Options();
    look_ = frame_.Look();
    cell_ = cell;
    const ReportTargetCell target = ParseReportTargetCell(cell);
    base_ = target.BaseColumn;
    titleRow_ = target.Row;
    {
        // The model is held just while the choice of sections is made. sections_ keeps indexes,
        // not pointers, because the track model may change between steps; each later step tests
        // its index again.
        const std::shared_ptr<void> hold = frame_.Hold();
        sections_ = ReportSectionChoice(frame_.Model().TrackModel, options_);
    }
    // StartSection advances before it reads, so -1 leads to the first section. A null sheet_ is
    // what makes Step call it.
    section_ = -1;
    sheet_ = nullptr;
    running_ = true;
    aborted_ = false;
    failed_ = false;
    frame_.Caption(kSectorLogCaption + QLatin1Char('.'));
}

// Works until the budget is used up and returns true while there is more to do. Each section
// passes through three phases: StartSection prepares the sheet, ReadChunk collects all its rows,
// then WriteChunk puts them on the sheet. A null sheet_ and reading_ tell which phase is next.
bool SectorTimesLog::Step(std::chrono::microseconds budget)
{
    if (!running_)
        return false;
    const auto until = std::chrono::steady_clock::now() + budget;
    try {
        // The time is tested after the work, so even a budget of zero moves the report on by one
        // chunk and the run comes to an end.
        do {
            // An aborted run ends through Finish as well, so the sections and rows written so far
            // are saved.
            if (aborted_) {
                Finish();
                return false;
            }
            if (!sheet_ && !StartSection()) {
                Finish();
                return false;
            }
            // All rows of a section are read before the first one is written, which lets the
            // progress caption show the total. When the last chunk has been read, reading_ turns
            // false and the next round starts to write.
            if (reading_)
                reading_ = ReadChunk();
            else if (!WriteChunk())
                sheet_ = nullptr; // the next section
        } while (std::chrono::steady_clock::now() < until);
    } catch (const SheetError& error) {
        failed_ = true;
        running_ = false;
        frame_.Failed(error.Message());
    } catch (const SqlError& error) {
        failed_ = true;
        running_ = false;
        frame_.Failed(error.text());
    }
    // Saves what was written before the error. This stands after the handlers, which have already
    // stopped the run and reported the failure.
    if (failed_)
        frame_.Save();
    return running_;
}

// Moves to the next section and prepares its sheet, titles and indexes, then resets the read and
// write positions. False means there is nothing left, and Step then finishes the report.
bool SectorTimesLog::StartSection()
{
    if (++section_ >= sections_.size())
        return false;
    const std::shared_ptr<void> hold = frame_.Hold();
    const RaceModel& model = frame_.Model();
    if (sections_.at(section_) >= model.TrackModel.Sections.size())
        return false; // the track lost sections since the start
    const QString name = model.TrackModel.Sections.at(sections_.at(section_)).Name;
    frame_.Caption(kSectorLogCaption + QStringLiteral(" - ") + name + QLatin1Char('.'));
    SheetWorkbook* book = frame_.Workbook();
    // The workbook is fetched anew for each section, since it may have gone away between steps.
    // The error is caught in Step, which reports it as a failed export.
    if (!book)
        throw SheetError(QStringLiteral("no report workbook is attached"));
    // Each section has a sheet of its own name: an existing one is used again, else one is added.
    // The pointer is kept across steps, so the sheet has to stay in the workbook until the section
    // is written.
    sheet_ = book->Sheet(name);
    if (!sheet_)
        sheet_ = &book->Add(name);

    const int last = options_.Engine ? kSectorLogEngineColumn : kSectorLogEngineColumn - 1;
    // Runs over the engine column in any case, because its width is set even when its title is
    // not.
    for (int k = 0; k <= kSectorLogEngineColumn; ++k) {
        const SectorLogColumn& column = kSectorLogColumns[k];
        if (k <= last)
            sheet_->SetText(titleRow_, Column(k), column.Title ? QString::fromLatin1(column.Title) : name);
        sheet_->SetColumnWidth(Column(k), column.Width);
    }
    SheetStyleChange style = SheetWorksheet::HeaderStyle(look_.Title);
    // The header style is applied in two parts: the fill to the title cells of this report, the
    // rest to the whole row. Were the fill left in for the second call, it would colour the row
    // beyond the last column.
    sheet_->Format(SheetRange{titleRow_, Column(0), titleRow_, Column(last)}, SheetStyleChange{style.Fill, {}, {}});
    style.Fill.reset();
    sheet_->FormatRows(titleRow_, titleRow_, style);

    // Both indexes must exist before the first chunk is read: one serves the join with the session
    // log, the other the ordered read of the section's times.
    EnsureSessionLogCarIndex(db_);
    EnsureSectorReportIndex(db_, indexMadeUnder_);
    rows_.clear();
    reading_ = true;
    written_ = 0;
    // Times above 0 only: "SectionTime >= 0 AND (SectionTime > 0 OR IDX > the largest)".
    lastTime_ = 0;
    lastId_ = std::numeric_limits<int64_t>::max();
    return true;
}

// Reads the next rows of the section and returns true if there may be more. A full chunk is taken
// as a sign of more: with a chunk size of 500 and 1000 rows, two full reads are followed by an
// empty third one that ends the phase.
bool SectorTimesLog::ReadChunk()
{
    QString name;
    {
        // The name is copied out and the hold released before the query runs, so the model is not
        // blocked while the database works.
        const std::shared_ptr<void> hold = frame_.Hold();
        const RaceModel& model = frame_.Model();
        if (sections_.at(section_) >= model.TrackModel.Sections.size())
            return false;
        name = model.TrackModel.Sections.at(sections_.at(section_)).Name;
    }
    // The next rows after (lastTime_, lastId_): "SectionTime >= ?" lets the index search start at
    // the last time read, where an OR of both bounds would read the section from its start again
    // for every chunk.
    SqlStatement& q = db_.Session.cached(
        "SELECT S1.Number, S1.Lap, S1.Driver, S2.LapTime, S2.MinGapOnStraights, S1.SectionTime, S1.GapOnTrack,"
        " C1.Engine, S1.IDX" +
        SectorLogFrom(db_) +
        " AND S1.SectionTime >= ? AND (S1.SectionTime > ? OR S1.IDX > ?) ORDER BY S1.SectionTime, S1.IDX LIMIT ?");
    // Parameter 1 is the section inside SectorLogFrom, 2 to 5 are the bounds and limit added
    // above. The last time is bound twice. After a row with time 30100 and number 7, the next
    // chunk begins with rows of 30100 numbered above 7, then goes on to larger times, so equal
    // times are neither skipped nor repeated.
    q.bindText(1, name);
    q.bindInt64(2, lastTime_);
    q.bindInt64(3, lastTime_);
    q.bindInt64(4, lastId_);
    q.bindInt64(5, chunkRows_);
    // Keeps a null apart from a stored 0, so that WriteChunk can leave the cell alone instead of
    // showing a zero time.
    const auto optional = [&q](int column) {
        return q.isNull(column) ? std::nullopt : std::optional<int64_t>(q.int64(column));
    };
    int read = 0;
    while (q.step()) {
        ++read;
        Row& row = rows_.emplace_back();
        row.Number = q.text(0);
        row.Lap = optional(1);
        row.Driver = q.text(2);
        row.LapTime = optional(3);
        row.LapTow = optional(4);
        row.SectionTime = q.int64(5);
        row.Tow = optional(6);
        if (options_.Engine)
            row.Engine = q.text(7);
        // The position follows each row, so after the loop it stands at the last row read. That
        // holds only while the query is ordered by these same two columns.
        lastTime_ = row.SectionTime;
        lastId_ = q.int64(8);
    }
    q.reset();
    // The comparison must use the limit bound above; any other number would end the section early
    // or keep it reading for ever.
    return read == chunkRows_;
}

// Writes the next rows from rows_ and returns true while some remain. The model is held for one
// chunk at a time, which leaves room for others between the chunks.
bool SectorTimesLog::WriteChunk()
{
    const std::shared_ptr<void> hold = frame_.Hold();
    const RaceModel& model = frame_.Model();
    const TSectionData* section = sections_.at(section_) < model.TrackModel.Sections.size()
                                      ? &model.TrackModel.Sections.at(sections_.at(section_))
                                      : nullptr;
    // If the track has lost this section since it was read, its remaining rows are dropped and
    // Step goes on to the next one.
    if (!section)
        return false;
    const int32_t divisor = SessionTimeDivisor(model.CurrentSession);
    const double trackLength = model.TrackModel.TrackLength;
    const int last = options_.Engine ? kSectorLogEngineColumn : kSectorLogEngineColumn - 1;
    const auto column = [this](int k) { return Column(k); };
    const size_t end = std::min(rows_.size(), written_ + size_t(chunkRows_));
    for (; written_ < end; ++written_) {
        const Row& r = rows_[written_];
        // The first row lands just below the titles. The sum is done in 64 bits, and a row past
        // the sheet's limit becomes 0 instead of wrapping round.
        const int64_t at = int64_t{titleRow_} + int64_t(written_) + 1;
        const int row = at <= SheetMaxRows ? int(at) : 0;
        ExportWriteCarNumber(*sheet_, row, column(0), r.Number);
        if (r.Lap)
            sheet_->SetNumber(row, column(1), double(*r.Lap));
        sheet_->SetText(row, column(2), r.Driver);
        // Converts a raw time to seconds: 91234 with a divisor of 1 becomes 91.234. A missing
        // value leaves its cell untouched.
        const auto time = [&](const std::optional<int64_t>& value, int k) {
            if (value)
                sheet_->SetNumber(row, column(k), double(*value) / 1000.0 / divisor);
        };
        time(r.LapTow, 3);
        time(r.LapTime, 4);
        // The lap's speed uses the length of the whole track, the section's speed below uses the
        // length of the section. Without a lap time the cell gets an empty text.
        sheet_->SetText(row, column(5), r.LapTime ? SectorLogMphText(trackLength, *r.LapTime, divisor) : QString());
        time(r.SectionTime, 6);
        sheet_->SetText(row, column(7), SectorLogMphText(section->Length, r.SectionTime, divisor));
        time(r.Tow, 8);
        if (options_.Engine)
            sheet_->SetText(row, column(9), r.Engine);
        if (const std::optional<uint32_t> fill = ReportTeamColour(r.Number, model.TeamCars, look_))
            sheet_->SetFill(SheetRange{row, column(0), row, column(last)}, *fill);
    }
    // Progress as rows written out of the section's total, for example 500/1200 after the name.
    frame_.Caption(kSectorLogCaption + QStringLiteral(" - ") + section->Name + QLatin1Char('-') +
                   QString::number(written_) + QLatin1Char('/') + QString::number(rows_.size()) + QLatin1Char('.'));
    return written_ < rows_.size();
}

// Adds in 64 bits and limits the result to one step outside the sheet on either side. A target
// near the right edge thus gives a column that is plainly off the sheet, not an overflowed number
// that might hit a real one.
int SectorTimesLog::Column(int k) const
{
    return int(std::clamp<int64_t>(int64_t{base_} + k, 0, SheetMaxColumns + 1));
}

// Ends a run that completed or was aborted. Saving comes before the last caption, so completion is
// not announced if the save throws.
void SectorTimesLog::Finish()
{
    running_ = false;
    sheet_ = nullptr;
    rows_ = {};
    frame_.Save();
    frame_.Caption(QStringLiteral("Excel Interface - Sector Times Log Report Complete."));
}

// --- The sector averages ------------------------------------------------------------------------------

namespace {

// The average of a car without a green time in the section.
constexpr int64_t kNoAverage = 99999999;

// One row of the results: a car, or a car and driver.
struct AverageRow
{
    // Number and Class identify the car; Engine stays null when the competitors table has none for
    // that number and class.
    QString Number;
    QString Class;
    QVariant Driver; // null: none known
    QVariant Engine;
};

// The results table's columns: the row's fields, then per track section its average, its
// difference to the best average and its rank, under internal names by section index.
enum AverageColumn { AvNumber, AvClass, AvDriver, AvEngine, AvSections };
QString AverageColumnName(int section)
{
    // Built from the section's index and not its name, so two sections with the same name still
    // get separate columns.
    return QStringLiteral("A%1").arg(section);
}
QString DeltaColumnName(int section)
{
    return QStringLiteral("Delta%1").arg(section);
}
QString RankColumnName(int section)
{
    return QStringLiteral("SR%1").arg(section);
}

// The order of the columns must match AverageColumn, because values are read back by position.
// There are three columns for each section of the track, chosen or not, so section s starts at
// AvSections + 3 * s: section 2 is at 10.
SqlTableSchema AverageSchema(const QString& name, int sections)
{
    SqlTableSchema schema;
    schema.name = name;
    for (const char* column : {"No", "Class", "Driver", "Engine"})
        schema.columns.append({QString::fromLatin1(column), QStringLiteral("TEXT")});
    for (int s = 0; s < sections; ++s) {
        schema.columns.append({AverageColumnName(s), QStringLiteral("INTEGER")});
        schema.columns.append({DeltaColumnName(s), QStringLiteral("INTEGER")});
        schema.columns.append({RankColumnName(s), QStringLiteral("INTEGER")});
    }
    return schema;
}

QString AverageKey(const QString& number, const QVariant& driver, bool byDriver)
{
    // The control character between the parts keeps them apart: without it, car 1 with driver "2X"
    // and car 12 with driver "X" would share a key. GreenTimes must build its keys the same way to
    // find the rows.
    return byDriver ? number + QChar(0x1F) + driver.toString() : number;
}

// The list rows (SessionLog's cars, with their drivers and classes) folded into result rows.
std::vector<AverageRow> AverageRows(SessionDatabase& db, bool byDriver, QHash<QString, int>& byKey)
{
    const QByteArray log = QuoteSqlName(db.SessionLogTable->tableName()).toUtf8();
    // DISTINCT still returns several rows for one car when its driver or class changed. Averaging
    // by car folds them into one result row; averaging by driver keeps one for each driver.
    SqlStatement list = db.Session.prepare("SELECT DISTINCT Number, Driver, Class FROM " + log +
                                           (byDriver ? " ORDER BY Number, Driver" : " ORDER BY Number"));
    SqlStatement engine =
        db.Session.prepare("SELECT Engine FROM " + QuoteSqlName(db.CompetitorsTable->tableName()).toUtf8() +
                           " WHERE Number = ? AND Class = ? AND Engine IS NOT NULL ORDER BY IDX DESC LIMIT 1");
    std::vector<AverageRow> rows;
    while (list.step()) {
        const QString number = list.text(0);
        const QVariant driver = list.value(1);
        const QString key = AverageKey(number, driver, byDriver);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            // The map stores positions, not pointers, because the vector may move its rows as it
            // grows. For the same reason the reference below is taken after the new row is in
            // place.
            found = byKey.insert(key, int(rows.size()));
            rows.emplace_back();
        }
        AverageRow& row = rows[size_t(*found)];
        row.Number = number;
        row.Class = list.text(2);
        engine.bindText(1, number);
        engine.bindText(2, row.Class);
        // The competitor row with the highest IDX supplies the engine. If none is found, a value
        // from an earlier row of the same key stays.
        if (engine.step())
            row.Engine = engine.value(0);
        engine.reset();
        // A null must not wipe out a driver that an earlier row has given. Among known drivers the
        // last one read is kept.
        if (!driver.isNull())
            row.Driver = driver;
    }
    return rows;
}

// Each chosen section's green times of each result row, sorted. One pass over the whole table in
// its stored order: a search per section through the time index would fetch every row of the
// table at random, which is several times slower.
std::vector<std::vector<std::vector<int64_t>>> GreenTimes(SessionDatabase& db, const QHash<QString, int>& sections,
                                                          bool byDriver, const QHash<QString, int>& byKey,
                                                          size_t rowCount)
{
    // Indexed by section slot, then by result row. Every list exists from the start, so a car
    // without green times has an empty list and needs no special case.
    std::vector<std::vector<std::vector<int64_t>>> times(size_t(sections.size()),
                                                         std::vector<std::vector<int64_t>>(rowCount));
    SqlStatement& q = db.Session.cached("SELECT Section, Number, Driver, SectionTime FROM " +
                                        QuoteSqlName(db.SectionLogTable->tableName()).toUtf8() +
                                        " NOT INDEXED WHERE SectionTime > 0 AND Lap IS NOT NULL AND TrackStatus = ?");
    // The status stored for laps under green; times under any other status do not count towards
    // the averages.
    q.bindText(1, QStringLiteral("G"));
    QString lastSection;
    int slot = -1;
    while (q.step()) {
        // A driver that is null matches no driver.
        if (byDriver && q.isNull(2))
            continue;
        const QString section = q.text(0);
        // Rows of one section often follow each other, so the slot is looked up only when the name
        // changes. A section that was not chosen gives -1 and its rows are skipped.
        if (section != lastSection) {
            lastSection = section;
            slot = sections.value(section, -1);
        }
        if (slot < 0)
            continue;
        const auto found = byKey.constFind(AverageKey(q.text(1), q.value(2), byDriver));
        // A time whose car or driver has no result row is left out.
        if (found != byKey.constEnd())
            times[size_t(slot)][size_t(*found)].push_back(q.int64(3));
    }
    q.reset();
    for (std::vector<std::vector<int64_t>>& section : times)
        for (std::vector<int64_t>& row : section)
            std::sort(row.begin(), row.end());
    // SectorAverage relies on this ascending order: it takes the first entries as the fastest.
    return times;
}

// Column offsets of one section's block, counted from the target's base column. An Engine of -1
// means that the block has no such column.
struct AverageBlock
{
    int Start = 0; // report column of "P"
    int Engine = -1;
    int Average = 0;
    int Diff = 0;
    int Separator = 0;
};

// Lays out the columns from left to right. With both options on and a start of 0, the engine is 3,
// the average 4, the difference 5, an empty column 6 and the separator 7, so the next block starts
// at 8. With both off, the average is 3 and the separator 5.
AverageBlock BlockAt(int start, const ReportOptions& options)
{
    AverageBlock block;
    block.Start = start;
    int k = start + 3;
    if (options.Engine)
        block.Engine = k++;
    block.Average = k++;
    block.Diff = k++;
    if (options.TimeOfDay)
        ++k; // an empty column
    block.Separator = k;
    return block;
}

// Limits the column just as SectorTimesLog::Column does.
int BlockColumn(int base, int k)
{
    return int(std::clamp<int64_t>(int64_t{base} + k, 0, SheetMaxColumns + 1));
}

} // namespace

// How many of a car's times to average. A plain number is taken as it is; with a percent sign it
// is a share of the car's own count, so 20% of 45 times gives 9. Text that is no number counts as
// 1.
int SectorAverageLapCount(const QString& lapsToAverage, int64_t count)
{
    if (!lapsToAverage.contains(QLatin1Char('%')))
        return ParseInt32Text(lapsToAverage.trimmed()).value_or(1);
    const QString share = QString(lapsToAverage).remove(QLatin1Char('%')).trimmed();
    const std::optional<double> percent = ParseDecimalText(share);
    if (!percent)
        return 1;
    // A small share of a short list can round to 0, as 10% of 3 times does. SectorAverage then
    // gives no value.
    return RoundToInt(double(count) * *percent / 100.0);
}

// Builds titles such as "20% S1" for a share or "5L S1" for a number of laps.
QString SectorAverageTitle(const QString& lapsToAverage, const QString& sectionName)
{
    const QString text = lapsToAverage.trimmed();
    if (text.contains(QLatin1Char('%')))
        return text + QLatin1Char(' ') + sectionName;
    return text + QStringLiteral("L ") + sectionName;
}

// The mean of the fastest times. From 30100, 30200 and 30600 with take at 2 it is 30150. If fewer
// times exist than asked for, those present are averaged.
std::optional<int64_t> SectorAverage(const std::vector<int64_t>& sortedTimes, int take)
{
    // A negative count is raised to 0 before the conversion; as an unsigned number it would be
    // huge and select the whole list.
    const size_t count = std::min(sortedTimes.size(), size_t(std::max(take, 0)));
    if (count == 0)
        return std::nullopt;
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += sortedTimes[i];
    // Rounded to a whole unit, because the results table stores averages as integers.
    return RoundToInt64(double(sum) / double(count));
}

// Collects the cars and their green times, then handles one section after another: store the
// averages in a results table, sort and read them back as the ranking, and write the block while
// storing rank and difference. The sheet and the table are thus filled from the same order.
bool ExportSectorAverages(ReportExport& frame, SessionDatabase& db, const ReportTarget& target,
                          uint64_t& indexMadeUnder)
{
    const ReportOptions options = frame.Options();
    const ReportLook look = frame.Look();
    return frame.Frame(
        QStringLiteral("Excel Interface - Exporting Average Sector Times Report."),
        QStringLiteral("Excel Interface - Average Sector Times Report Complete."), target.Sheet,
        [&](SheetWorksheet* sheet) {
            if (!sheet)
                return;
            const RaceModel& model = frame.Model();
            // The three tables are dereferenced further down, so this test has to come first. It
            // also stands before anything is written to the sheet.
            if (!db.Session.isOpen() || !db.SectionLogTable || !db.SessionLogTable || !db.CompetitorsTable)
                throw SqlError(QStringLiteral("The session database is not open"));
            const ReportTargetCell cell = ParseReportTargetCell(target.Cell);
            const int sectionCount = int(model.TrackModel.Sections.size());
            const double divisor = double(SessionTimeDivisor(model.CurrentSession));
            EnsureSectorReportIndex(db, indexMadeUnder);

            // The results table, made afresh for every run.
            ReportTable results(db.Session, AverageSchema(QString::number(QCoreApplication::applicationPid()) +
                                                              QStringLiteral("_ExcelExport"),
                                                          sectionCount));
            // The process number in the name keeps two running programs from sharing a table.
            // Dropping first clears away what a run of this process left behind if it ended in an
            // error.
            results.drop();
            results.ensure();
            QHash<QString, int> byKey;
            const std::vector<AverageRow> rows = AverageRows(db, options.ByDriver, byKey);
            // Runs parallel to rows: entry r is the table's row for result r, needed later to
            // store its averages.
            std::vector<int64_t> rowIds(rows.size());
            {
                ReportWriteBatch batch(results);
                ReportTable::RowWriter writer(results);
                for (size_t r = 0; r < rows.size(); ++r) {
                    writer.start();
                    writer.set(AvNumber, rows[r].Number);
                    writer.set(AvClass, rows[r].Class);
                    writer.set(AvDriver, rows[r].Driver);
                    writer.set(AvEngine, rows[r].Engine);
                    rowIds[r] = writer.post();
                }
            }
            // Every result row has its row in each block, however many cars the live list holds.
            const int64_t n = std::max<int64_t>(model.CompetitorList.size(), int64_t(rows.size()));
            const int top = cell.Row;
            // The block ends at the last car's row or at the sheet's limit, whichever comes first;
            // the sum is made in 64 bits.
            const int bottom = int(std::min<int64_t>(int64_t{top} + n, SheetMaxRows));

            const QList<int> chosen = ReportSectionChoice(model.TrackModel, options);
            // The database knows sections by name only, so chosen sections of the same name share
            // one slot and get the same times.
            QHash<QString, int> sectionSlots;
            for (const int s : chosen)
                if (!sectionSlots.contains(model.TrackModel.Sections.at(s).Name))
                    sectionSlots.insert(model.TrackModel.Sections.at(s).Name, int(sectionSlots.size()));
            const std::vector<std::vector<std::vector<int64_t>>> greenTimes =
                GreenTimes(db, sectionSlots, options.ByDriver, byKey, rows.size());

            int start = 0;
            for (const int s : chosen) {
                const TSectionData& section = model.TrackModel.Sections.at(s);
                const AverageBlock block = BlockAt(start, options);
                const auto column = [&cell](int k) { return BlockColumn(cell.BaseColumn, k); };
                // Has to come before titles and values, as its range includes the title row and
                // the separator.
                if (options.ClearCells)
                    sheet->Clear(SheetRange{top, column(block.Start), bottom, column(block.Separator)});
                // An empty text or a width of 0 leaves that part alone; the separator uses this to
                // set a width without a title.
                const auto title = [&](int k, const QString& text, double width) {
                    if (!text.isEmpty())
                        sheet->SetText(top, column(k), text);
                    if (width > 0)
                        sheet->SetColumnWidth(column(k), width);
                };
                title(block.Start, QStringLiteral("P"), 2);
                title(block.Start + 1, QStringLiteral("Car"), 3);
                title(block.Start + 2, QStringLiteral("Driver"), 15);
                if (block.Engine >= 0)
                    title(block.Engine, QStringLiteral("Engine"), 8);
                title(block.Average, SectorAverageTitle(options.LapsToAverage, section.Name), 8);
                title(block.Diff, QStringLiteral("Diff"), 8);
                title(block.Separator, QString(), 1);
                SheetStyleChange style = SheetWorksheet::HeaderStyle(look.Title);
                sheet->Format(SheetRange{top, column(block.Start), top, column(block.Diff)},
                              SheetStyleChange{style.Fill, {}, {}});
                style.Fill.reset();
                sheet->FormatRows(top, top, style);

                // The averages into the results table.
                const std::vector<std::vector<int64_t>>& times = greenTimes[size_t(sectionSlots.value(section.Name))];
                {
                    ReportWriteBatch batch(results);
                    for (size_t r = 0; r < rows.size(); ++r) {
                        // Worked out for each row, since a percentage depends on the car's own
                        // count: 50% takes 20 of 40 times but 5 of 10.
                        const int take = SectorAverageLapCount(options.LapsToAverage, int64_t(times[r].size()));
                        results.updateRow(rowIds[r], {AverageColumnName(s)},
                                          {QVariant(qlonglong(SectorAverage(times[r], take).value_or(kNoAverage)))});
                    }
                }
                // Ranked by the table's order of the average, equal averages in row order.
                results.sortBy(AverageColumnName(s));
                const auto ranked = results.readRows();
                const int averageAt = AvSections + 3 * s;
                // The first row of the sorted table holds the smallest average. If no car has
                // green times this is the placeholder itself, for which shown gives no value.
                const int64_t best =
                    ranked.empty() ? 0 : ReportInt(ReportValueAt(ranked.front().second, averageAt)).value_or(0);
                // The number a reader sees for an average. For a speed section it is parsed back
                // from the formatted text, so the difference is taken between the displayed
                // speeds. The placeholder, or a text that is no number, gives nothing.
                const auto shown = [&](int64_t average) -> std::optional<double> {
                    if (average >= kNoAverage)
                        return std::nullopt;
                    if (SpeedSection(section)) {
                        const QString text =
                            SectionSpeedText(model.CurrentSession, section, average, look.ReportDigits);
                        return ParseDecimalText(text);
                    }
                    return double(average) / 1000.0 / divisor;
                };
                const std::optional<double> bestShown = shown(best);
                ReportWriteBatch batch(results);
                int64_t k = 0;
                for (const auto& [rowId, values] : ranked) {
                    ++k;
                    const int64_t average = ReportInt(ReportValueAt(values, averageAt)).value_or(kNoAverage);
                    // Equal averages get consecutive ranks, not a shared one. The stored
                    // difference is in raw time units, also for a speed section, and is huge for a
                    // car with the placeholder; the sheet has its own difference below.
                    results.updateRow(rowId, {RankColumnName(s), DeltaColumnName(s)},
                                      {QVariant(qlonglong(k)), QVariant(qlonglong(average - best))});
                    const int64_t at = int64_t{top} + k;
                    const int row = at <= SheetMaxRows ? int(at) : 0;
                    const QString number = ReportValueAt(values, AvNumber).toString();
                    sheet->SetNumber(row, column(block.Start), double(k));
                    ExportWriteCarNumber(*sheet, row, column(block.Start + 1), number);
                    sheet->SetText(row, column(block.Start + 2), ReportValueAt(values, AvDriver).toString());
                    if (block.Engine >= 0)
                        sheet->SetText(row, column(block.Engine), ReportValueAt(values, AvEngine).toString());
                    const std::optional<double> own = shown(average);
                    if (own && SpeedSection(section))
                        sheet->SetText(row, column(block.Average),
                                       SectionSpeedText(model.CurrentSession, section, average, look.ReportDigits));
                    else if (own)
                        sheet->SetNumber(row, column(block.Average), *own);
                    else
                        sheet->SetText(row, column(block.Average), QString());
                    // The formula compares the row with the first data row, top + 1, where rank 1
                    // is written.
                    const QString formula = ReportDeltaFormula(column(block.Average), row, top + 1);
                    // The result is stored along with the formula. Where a value is missing, the
                    // average cell may hold an empty text; subtracting with that gives #VALUE! in
                    // a spreadsheet, so the same error is stored here.
                    if (own && bestShown)
                        sheet->SetFormula(row, column(block.Diff), formula, ReportDeltaResult(*own, *bestShown));
                    else
                        sheet->SetFormula(row, column(block.Diff), formula, QStringLiteral("#VALUE!"));
                    if (const std::optional<uint32_t> fill = ReportTeamColour(number, model.TeamCars, look))
                        sheet->SetFill(SheetRange{row, column(block.Start), row, column(block.Diff)}, *fill);
                }
                // Drawn last and down to the bottom row, so the line also passes the rows left
                // empty when the live list has more cars than the results.
                sheet->SetFill(SheetRange{top, column(block.Separator), bottom, column(block.Separator)}, kSpacerFill);
                start = block.Separator + 1;
            }
            // The table serves this one run. If an error skips this call, the drop at the start of
            // the next run removes it.
            results.drop();
        });
}
