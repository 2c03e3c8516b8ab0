/*
 * Fills a text grid from the rows of an open report table, and separately works out a sample text
 * for each column. A fill resolves column names, sets the class filter, reads the rows, empties
 * the old cells and then writes each row through a writer that turns stored times into seconds,
 * clock texts, speeds or percentages. The filter must be set before the read, and the clearing
 * must come before the writing, because cells without a value are skipped. How a fill ended feeds
 * the rebuild decision, whose counter the caller keeps between fills. An empty sample hides its
 * column.
 */
#include "reports/analyses/core/splitgrid.h"

#include "grids/core/resultsgrid.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/analyses/core/splitanalysis.h"
#include "sessiondb/reporttable.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

constexpr double kSplitKmPerMile = 1.609344;

// The references of the deltas: the lap and the sections of the car of Vs. P1 / Vs. Car #, or
// of the session's best sections.
struct SplitReferences
{
    // Stays null unless a comparison is on and its car was found. SpeedLap then returns the car's
    // lap even when it is 0, which leaves the delta empty, while PercentLap falls back to the
    // session's lap.
    const TLapTimes* car = nullptr; // BestSections of the reference car; null: the session's
    const TLapTimes* session = nullptr;

    // The lap reference of a speed difference.
    int64_t SpeedLap() const { return car ? car->LapTime : session->LapTime; }
    // The lap reference of a percentage: a car's only when positive.
    int64_t PercentLap() const { return car && car->LapTime > 0 ? car->LapTime : session->LapTime; }
    // The section reference: the car's when it has the section, else the session's.
    int64_t Section(int i) const
    {
        // The bounds check covers a car whose list is shorter than the track's. A section that is
        // present with a time of 0 returns 0 without falling back, and SectionDelta then shows no
        // percentage.
        if (car && i < car->Sections.size())
            return car->Sections.at(i).SectionTime;
        return i < session->Sections.size() ? session->Sections.at(i).SectionTime : 0;
    }
};

// A section group of the fill: its place in the track's list and its table columns (-1: absent).
struct SplitGroup
{
    // Index into the track's section list, not the order of the group on screen: skipped sections
    // leave gaps in it. The names of the companion columns are built from it.
    int place = 0;
    int value = -1;
    int delta = -1;
    int rank = -1;
    int lap = -1;
    int elapsed = -1;
    int tod = -1;
    double length = 0;
    bool trap = false;
};

} // namespace

int SplitNumberFormat::Dt() const
{
    // The smaller count wins, so 3 session digits with 4 report digits give 3 decimals, and no
    // digits appear that the session's times don't have.
    return std::min(TimeDigits, ReportDigits);
}

int SplitNumberFormat::Dp() const
{
    // Capped at 3, so the default of 4 report digits still gives 3 decimals for percentages and
    // speeds.
    return std::min(ReportDigits, 3);
}

double SplitNumberFormat::SpeedUnit() const
{
    return Metric ? kSplitKmPerMile : 1.0;
}

QString SplitTimeText(int64_t value, const SplitNumberFormat& format, int decimals)
{
    return GapTimeText(value, format.TimeDivisor, decimals, format.ShowMinutes);
}

QString SplitLapText(int64_t value, const SplitNumberFormat& format)
{
    return SplitTimeText(value, format, format.ShowMinutes ? format.Dt() : format.TimeDigits);
}

namespace {

// Turns stored values into cell texts and puts them in the grid. The number format is copied from
// the session at construction, but the options and the grid are held by reference and must outlive
// the writer.
class SplitCellWriter
{
public:
    SplitCellWriter(RaceModel& model, const SplitGridOptions& options, ResultsGrid& grid)
        : options_(options), grid_(grid)
    {
        const TSessionInfo& session = model.ViewSession;
        format_.TimeDigits = session.TimeDigits;
        format_.ReportDigits = options.ReportDigits;
        // Every time conversion divides by this, so a session divisor of 0 is raised to 1.
        format_.TimeDivisor = std::max(1, int(session.TimeDivisor));
        format_.Metric = session.Metric;
        format_.TrackLength = session.TrackLength;
        format_.ShowMinutes = options.ShowMinutes;
        // Needs Metric and TimeDivisor set above. Miles times this factor divided by a stored time
        // gives speed per hour: 2.5 miles in 90000 at divisor 1 is 2.5 × 3600000 / 90000 = 100
        // mph, or about 160.934 km/h when metric.
        scale_ = format_.SpeedUnit() * 3600000.0 * format_.TimeDivisor;
    }

    const SplitNumberFormat& Format() const { return format_; }

    void Set(int column, int row, const QString& text) { grid_.SetCell(column, row, text); }

    QString Seconds(int64_t value, int decimals) const
    {
        // The divisor comes out as well as the milliseconds: 123450 at divisor 10 is 12.345
        // seconds.
        return FormatFixedPoint(double(value) / 1000.0 / format_.TimeDivisor, 7, decimals);
    }
    QString Fixed(double value, int decimals) const { return FormatFixedPoint(value, 7, decimals); }
    QString Clock(int64_t value) const
    {
        return FormatSeconds(double(value) / 1000.0 / format_.TimeDivisor, true, format_.TimeDigits);
    }

    // Columns 5 to 7 of a record.
    void LapColumns(int row, std::optional<int64_t> lapTime, int64_t deltaLap, std::optional<int64_t> deltaFL2OL,
                    const SplitReferences& references)
    {
        // Without a track length no lap speed can be computed, so the lap columns fall back to
        // times even under Show as Speed.
        const bool speed = options_.ShowAsSpeed && format_.TrackLength > 0;
        const double length = format_.TrackLength;
        // Both a missing and a non-positive lap blank all three cells, which also keeps the
        // divisions by the lap below from meeting zero.
        if (!lapTime || *lapTime <= 0) {
            Set(5, row, QString());
            Set(6, row, QString());
            Set(7, row, QString());
            return;
        }
        const int64_t lap = *lapTime;
        Set(5, row, speed ? Fixed(length * scale_ / double(lap), 3) : SplitLapText(lap, format_));
        QString delta;
        if (speed) {
            // The speed difference is worked out from the two laps, not from deltaLap. Over 2.5
            // miles, a lap of 90000 against a reference of 100000 gives 100 - 90 = 10 mph.
            const int64_t reference = references.SpeedLap();
            if (reference != 0)
                delta = Fixed((1.0 / double(lap) - 1.0 / double(reference)) * length * scale_, format_.Dp());
        } else if (options_.DeltaPercentage) {
            // The sign is turned round for percentages: a lap 900 slower than a reference of 90000
            // reads -1, while the same gap as a time reads +0.9 seconds.
            const int64_t reference = references.PercentLap();
            if (reference != 0)
                delta = Fixed(-double(deltaLap) / double(reference) * 100.0, format_.Dp());
        } else {
            delta = Seconds(deltaLap, format_.Dt());
        }
        Set(6, row, delta);
        QString flol;
        // The gap is the fastest lap minus the theoretical one. A negative gap is left blank
        // unless Average Times is on.
        if (deltaFL2OL && (*deltaFL2OL >= 0 || options_.AverageTimes)) {
            const int64_t gap = *deltaFL2OL;
            // lap + gap gives back the fastest lap. With 90000 and a gap of 10000 over 2.5 miles,
            // the speeds are 100 and 90 and the cell reads 10. A gap of zero or less skips this
            // branch and is written as a percentage or as seconds.
            if (speed && gap > 0)
                flol = Fixed((1.0 / double(lap) - 1.0 / double(lap + gap)) * length * scale_, format_.Dp());
            else if (options_.DeltaPercentage)
                flol = Fixed(-double(gap) / double(lap) * 100.0, format_.Dp());
            else
                flol = Seconds(gap, format_.Dt());
        }
        Set(7, row, flol);
    }

    // The section's value: a speed or a time.
    QString SectionValue(const SplitGroup& group, int64_t value) const
    {
        // Half a mile in 20000 at divisor 1 reads 90 mph. A section that IsSpeed rejects is
        // written as a time instead.
        if (IsSpeed(group, value))
            return Fixed(group.length * format_.SpeedUnit() / double(value) * 3600.0 * 1000.0 * format_.TimeDivisor,
                         format_.Dp());
        return SplitTimeText(value, format_, format_.Dt());
    }

    // The section's delta against the reference; empty without a delta.
    QString SectionDelta(const SplitGroup& group, int64_t value, std::optional<int64_t> delta,
                         const SplitReferences& references) const
    {
        if (!delta)
            return QString();
        // Percentages come before the speed test, so they also apply to speed traps. Only this
        // branch uses the reference section; the other two work from the stored delta alone.
        if (options_.DeltaPercentage) {
            const int64_t reference = references.Section(group.place);
            return reference != 0 ? Fixed(-double(*delta) / double(reference) * 100.0, format_.Dp()) : QString();
        }
        // value - delta recovers the reference time, for example 20000 with a delta of 2000 gives
        // 18000. It must be positive, as it is divided by; otherwise the delta is written in
        // seconds.
        if (IsSpeed(group, value) && value - *delta > 0)
            return Fixed((1.0 / double(value - *delta) - 1.0 / double(value)) * group.length * scale_, format_.Dp());
        return Seconds(*delta, format_.Dt());
    }

    bool IsSpeed(const SplitGroup& group, int64_t value) const
    {
        // A trap reads as a speed whatever the item says. The checks on length and value guard the
        // divisions in SectionValue and SectionDelta, so call this before dividing by a section
        // time.
        return (options_.ShowAsSpeed || group.trap) && group.length > 0 && value > 0;
    }

private:
    const SplitGridOptions& options_;
    ResultsGrid& grid_;
    SplitNumberFormat format_;
    double scale_ = 0; // unit × 3600000 × divisor
};

} // namespace

SplitFillEnd FillSplitGrid(RaceModel& model, ReportTable* table, const QStringList& sectionColumns,
                           const SplitGridOptions& options, ResultsGrid& grid)
{
    if (!table || !table->isOpen())
        return SplitFillEnd::NoTable;

    // The table's columns by name, once per fill.
    const QList<SqlColumn>& schema = table->schema().columns;
    // Keys are lower case and the lookup lowers its argument too, so a title's case doesn't
    // matter. An unknown name gives -1.
    QHash<QString, int> columnOf;
    for (int n = 0; n < int(schema.size()); ++n)
        columnOf.insert(schema.at(n).name.toLower(), n);
    const auto column = [&columnOf](const QString& name) { return columnOf.value(name.toLower(), -1); };

    // The section groups; a section whose name the table lacks was added after the table was made.
    std::vector<SplitGroup> groups;
    const QList<TSectionData>& track = model.TrackModel.Sections;
    for (int place = 0; place < int(track.size()); ++place) {
        const TSectionData& section = track.at(place);
        if (section.Name.isEmpty())
            continue;
        const int value = column(section.Name);
        // Returns before the filter or any cell is touched, so the grid still holds what the
        // previous fill wrote.
        if (value < 0)
            return SplitFillEnd::MissingSection;
        // Finding the name is not proof that the section has its own column: a section called
        // "Rank" would find the fixed column of that name. The list of section columns settles it.
        // Skipped sections take no room, so later groups move left.
        if (place >= sectionColumns.size() || sectionColumns.at(place) != section.Name)
            continue; // a name that clashes with another column has no group
        // The suffix is the place in the track's list: place 2 reads "Delta2", "SR2", "S2_Lap",
        // "S2_ElapsedTime" and "S2_TOD", even if an earlier section was skipped.
        const QString n = QString::number(place);
        SplitGroup group;
        group.place = place;
        group.value = value;
        group.delta = column(QStringLiteral("Delta") + n);
        group.rank = column(QStringLiteral("SR") + n);
        group.lap = column(QStringLiteral("S") + n + QStringLiteral("_Lap"));
        group.elapsed = column(QStringLiteral("S") + n + QStringLiteral("_ElapsedTime"));
        group.tod = column(QStringLiteral("S") + n + QStringLiteral("_TOD"));
        group.length = section.Length;
        group.trap = section.Kind.contains(QLatin1Char('T'));
        groups.push_back(group);
    }

    // The car of Vs. Car #, the class filter and the car of Vs. P1.
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // Stays -1 for an empty or unknown number. The lookup passes false, and SplitReferences gets
    // no car from -1.
    int compareCar = -1;
    if (!options.CompareCarNumber.isEmpty()) {
        compareCar = FindCompetitor(model, options.CompareCarNumber, false);
        if (!ValidIndex(compareCar, cars.size()))
            compareCar = -1;
    }
    // An empty scope means all classes, which also happens when the reference competitor has no
    // class name.
    const QString scope = options.ExcludeOtherClasses ? model.ReferenceCompetitor.ClassName : QString();
    int referenceCar = -1;
    std::vector<std::pair<int64_t, QVariantList>> rows;
    try {
        if (!scope.isEmpty()) {
            table->setFilter({ReportCondition{QStringLiteral("Class"), ReportCondition::Op::Equal, scope}});
            const ArrayOfLeaders& classes = ViewClassTable(model);
            const int32_t classIndex = model.ReferenceCompetitor.ClassIndex;
            if (ValidIndex(classIndex, classes.size()))
                referenceCar = classes.at(classIndex).LeaderIndex;
        } else {
            // Removes the class filter an earlier fill may have left on the table. The leader is
            // then taken from index 1 of the view order, hence the size test above 1.
            table->clearFilter();
            if (model.ViewOrder().size() > 1)
                referenceCar = model.ViewOrder().at(1).CompetitorIndex;
        }
        rows = table->readRows();
    } catch (const SqlError&) {
        return SplitFillEnd::NoTable;
    }
    // Vs. P1 goes first, and Vs. Car # is used when P1 is off or has no valid car. The pointers
    // lead into the model's own arrays, so the model must not reorder or resize them during the
    // fill.
    SplitReferences references;
    references.session =
        model.viewSource() == ViewSource::Replay ? &model.ReplayState.SessionBestSections : &model.SessionBestSections;
    if (options.VsP1 && ValidIndex(referenceCar, cars.size()))
        references.car = &cars.at(referenceCar).BestSections;
    else if (options.VsCar && compareCar >= 0)
        references.car = &cars.at(compareCar).BestSections;

    // Stale rows of an earlier fill go; the titles stay.
    for (int row = 1; row < grid.RowCount(); ++row)
        ClearLine(&grid, row);
    // Row 0 holds the titles, so 5 rows read make 6 grid rows, and an empty table still keeps one
    // blank data row.
    grid.SetRowCount(std::max(2, int(rows.size()) + 1));

    SplitCellWriter writer(model, options, grid);
    const int fixed[] = {column(QStringLiteral("IDX")), column(QStringLiteral("Rank")), column(QStringLiteral("No")),
                         column(QStringLiteral("Class")), column(QStringLiteral("Driver"))};
    const int lapTimeColumn = column(QStringLiteral("LapTime"));
    const int deltaLapColumn = column(QStringLiteral("DeltaLap"));
    const int flolColumn = column(QStringLiteral("DeltaFL2OL"));
    const int ratingColumn = column(QStringLiteral("Rating"));
    const int engineColumn = column(QStringLiteral("Engine"));
    // Found by title because the position of the trailing columns depends on how many groups come
    // before them. A negative result skips the cell.
    const int ratingCell = grid.FindExactTitle(QStringLiteral("Rating"));
    const int engineCell = grid.FindExactTitle(QStringLiteral("Engine"));
    // Cells 0 to 4 are the fixed columns and LapColumns writes 5 to 7, so the first group begins
    // at 8.
    const int first = 8;
    // Must match the width of a group in the titles: the third group starts at 8 + 2 × 6 = 20, or
    // at 22 under Average Times.
    const int count = options.AverageTimes ? 7 : 6;
    const int lastRow = grid.RowCount() - 1;

    int row = 0;
    for (const auto& [rowId, values] : rows) {
        ++row;
        const auto& rowValues = values; // a lambda cannot capture a structured binding in every compiler
        const auto at = [&rowValues](int n) { return ReportValueAt(rowValues, n); };
        for (int n = 0; n < 5; ++n)
            writer.Set(n, row, at(fixed[n]).toString());
        writer.LapColumns(row, ReportInt(at(lapTimeColumn)), ReportInt(at(deltaLapColumn)).value_or(0),
                          ReportInt(at(flolColumn)), references);
        int start = first;
        for (const SplitGroup& group : groups) {
            const std::optional<int64_t> value = ReportInt(at(group.value));
            // kNoSplitTime is what carRow stores for a section without a time, so it is kept out
            // of the cells like zero or a missing value.
            const bool valid = value && *value > 0 && *value < kNoSplitTime;
            const std::optional<int64_t> delta = ReportInt(at(group.delta)); // none without a delta column
            // Lap, Elapsed and TOD (nothing under Average Times) from `to` on.
            const auto writeLapColumns = [&](int to, int target) {
                // Under Average Times these positions in the group belong to the statistics
                // columns, so writing here would put laps under the wrong titles.
                if (options.AverageTimes)
                    return;
                if (const std::optional<int64_t> lap = ReportInt(at(group.lap)))
                    writer.Set(to, target, QString::number(*lap));
                if (const std::optional<int64_t> elapsed = ReportInt(at(group.elapsed)))
                    writer.Set(to + 1, target, writer.Clock(*elapsed));
                if (const std::optional<int64_t> tod = ReportInt(at(group.tod)))
                    writer.Set(to + 2, target, writer.Clock(*tod));
            };
            if (!options.SortByIndividualSections) {
                if (valid) {
                    writer.Set(start, row, writer.SectionValue(group, *value));
                    writer.Set(start + 1, row, writer.SectionDelta(group, *value, delta, references));
                    if (const std::optional<int64_t> rank = ReportInt(at(group.rank)))
                        writer.Set(start + 2, row, QString::number(*rank));
                    writeLapColumns(start + 3, row);
                }
            } else if (const std::optional<int64_t> rank = ReportInt(at(group.rank)); rank && *rank > 0) {
                // The group goes to the row of its own rank; past the last row it is out of view.
                const int target = int(std::min<int64_t>(*rank, lastRow + 1));
                // With 10 rows lastRow is 10: rank 3 goes to row 3, while rank 14 is cut to 11 and
                // dropped. The cut is made in 64 bits, before the narrowing to int. If two rows
                // hold the same rank, the one read later overwrites the number.
                if (target <= lastRow) {
                    // The car number is written even when the section has no valid time; the value
                    // and delta then stay blank.
                    writer.Set(start, target, at(fixed[2]).toString());
                    if (valid) {
                        writer.Set(start + 1, target, writer.SectionValue(group, *value));
                        writer.Set(start + 2, target, writer.SectionDelta(group, *value, delta, references));
                        writeLapColumns(start + 3, target);
                    }
                }
            }
            // Advances for every group, written or not, so that a section without a time doesn't
            // pull the following groups out of their columns.
            start += count;
        }
        if (options.ShowByDrivers && ratingCell >= 0)
            writer.Set(ratingCell, row, at(ratingColumn).toString());
        if (options.Engine && engineCell >= 0)
            writer.Set(engineCell, row, at(engineColumn).toString());
    }
    return SplitFillEnd::Filled;
}

// Limits the rebuilds so that a section that stays missing can't cause them without end. The first
// miss raises 0 to 1 and asks, the second raises it to 2 and doesn't, and further misses stay
// refused until a fill ends another way.
bool SplitRebuildAsked(SplitFillEnd end, int& refreshAttempts)
{
    if (end != SplitFillEnd::MissingSection) {
        refreshAttempts = 0;
        return false;
    }
    ++refreshAttempts;
    return refreshAttempts < 2;
}

namespace {

// One matching letter is enough. The exception is P, which takes a kind away from Standard
// Sections: a kind with both S and P needs Pit Sections or another of its letters to be switched
// on.
bool KindShown(const QString& kind, const SplitGridOptions& options)
{
    const auto has = [&kind](char letter) { return kind.contains(QLatin1Char(letter)); };
    return (options.StandardSections && has('S') && !has('P')) || (options.IntermediateSections && has('I')) ||
           (options.PitSections && has('P')) || (options.SpeedTraps && has('T')) ||
           (options.LogicalSections && has('L')) || (options.CustomSections && has('C'));
}

QString SplitSample(const QString& title, const SplitGridOptions& options)
{
    if (title == u"P" || title == u"Pos")
        return QStringLiteral("XX");
    if (title == u"Theoretical")
        return QStringLiteral("000.0000");
    if (title == u"Driver")
        return QString(16, QLatin1Char('X'));
    // Has to come before the test for titles starting with R, which would give this column the
    // narrow rank sample. Empty hides it.
    if (title == u"Rating")
        return options.ShowByDrivers ? QString(10, QLatin1Char('X')) : QString();
    if (title == u"Engine")
        return options.Engine ? QString(10, QLatin1Char('X')) : QString();
    if (title == u"Class")
        return QStringLiteral("XXXXX");
    if (title == u"Elapsed" || title == u"TOD")
        return QStringLiteral("00:00:00.0000");
    if (title == u"Nr" || title.startsWith(QLatin1Char('R')) || title.startsWith(u"Lap"))
        return QStringLiteral("000");
    return QStringLiteral("000.000");
}

} // namespace

// Walks the titles from left to right and remembers the current section, since titles such as
// "Delta" or "Lap" don't say which group they belong to.
QStringList SplitColumnSamples(const RaceModel& model, const QStringList& titles, const SplitGridOptions& options,
                               int firstSectionColumn, int sectionColumnCount)
{
    QStringList samples;
    samples.reserve(titles.size());
    int section = -1;
    int groupStart = 0;
    for (int c = 0; c < int(titles.size()); ++c) {
        const QString& title = titles.at(c);
        QString sample = SplitSample(title, options);
        // The trailing columns are no part of a group: "Rating" under Show by Drivers, "Engine"
        // while Engine is checked.
        const bool trailing = c >= firstSectionColumn && (title == u"Rating" || title == u"Engine");
        if (c >= firstSectionColumn && !trailing) {
            // With sorted sections a group opens with the car number, so the section's name stands
            // one column further on. Looking ahead makes the number column follow the new section
            // and not the previous one.
            const int nameColumn = options.SortByIndividualSections ? c + 1 : c;
            // The group's own Lap column is kept out of the section lookup, where a match would
            // start a false group.
            if (nameColumn < titles.size() && titles.at(nameColumn) != u"Lap") {
                const int found = FindSection(model, titles.at(nameColumn));
                if (found >= 0) {
                    section = found;
                    groupStart = c;
                }
            }
            if (section >= 0) {
                const TSectionData& data = model.TrackModel.Sections.at(section);
                // A group covers sectionColumnCount columns from its start: start 8 and count 6
                // cover 8 to 13. What lies beyond, before the next section is found, is hidden.
                const bool shown = c < groupStart + sectionColumnCount && !options.HideSectionTimes &&
                                   data.Name != u"LAP" && KindShown(data.Kind, options);
                if (!shown)
                    sample.clear();
            }
            if (title.startsWith(u"Delta") && options.HideDeltas)
                sample.clear();
            // These three need their own item and Average Times off, so the items have no effect
            // while averages are shown.
            if ((title.startsWith(u"Lap") && !(options.IncludeLap && !options.AverageTimes)) ||
                (title.startsWith(u"Elapsed") && !(options.IncludeElapsedTime && !options.AverageTimes)) ||
                (title.startsWith(u"TOD") && !(options.IncludeTOD && !options.AverageTimes)))
                sample.clear();
            if (title.startsWith(u"Top 5") || title.startsWith(u"Top 10") || title.startsWith(u"SD") ||
                title.startsWith(u"Median"))
                sample.clear();
            // The test against groupStart spares the first column of a group, so an unsorted
            // section whose name starts with R isn't hidden as a rank.
            if (section >= 0 && options.HideSectionRank && title.startsWith(QLatin1Char('R')) && c > groupStart)
                sample.clear();
        }
        if (title.isEmpty() || title == u"IDX")
            sample.clear();
        // Appended for hidden columns too, so that sample and title share the same index.
        samples.append(sample);
    }
    return samples;
}
