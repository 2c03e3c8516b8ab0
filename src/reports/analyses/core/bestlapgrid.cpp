/*
 * Lays out the best-lap analysis as a grid: builds the title row, derives a width sample per
 * title, and writes the table's rows as formatted text. The track decides between a fixed layout
 * and one with three columns per section group. FillBestLapGrid reads the titles back from the
 * grid to choose how a column is formatted, so the titles must be set on the grid first. Section
 * groups are found by position instead, from column 7 in track order, so titles and fill must see
 * the same track and use the same group test.
 */
#include "reports/analyses/core/bestlapgrid.h"

#include "grids/core/resultsgrid.h"
#include "model/laprecords.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/core/splitgrid.h"
#include "sessiondb/reporttable.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const QString kTen = QString(10, QLatin1Char('X'));

bool KindHas(const QString& kind, char letter)
{
    // A kind may hold several letters, so this looks for the letter anywhere in it; the match is
    // case-sensitive.
    return kind.contains(QLatin1Char(letter));
}

// A section kind that F4 shows as a group: "S", "C", "I" or "T", never "P".
bool GroupKind(const QString& kind)
{
    return (KindHas(kind, 'S') || KindHas(kind, 'C') || KindHas(kind, 'I') || KindHas(kind, 'T')) &&
           !KindHas(kind, 'P');
}

// One matching option is enough: a kind with both "S" and "I" is shown when either standard or
// intermediate sections are on. The group columns exist regardless; a false result only empties
// their width samples, which hides them.
bool GroupShown(const QString& kind, const BestLapGridOptions& options)
{
    return (options.StandardSections && KindHas(kind, 'S') && !KindHas(kind, 'P')) ||
           (options.CustomSections && KindHas(kind, 'C')) ||
           (options.TrapSpeedSections && KindHas(kind, 'T') && !KindHas(kind, 'P')) ||
           (options.IntermediateSections && KindHas(kind, 'I'));
}

enum class CellKind : uint8_t { None, Index, Integer, Text, Time, Delta, Clock };

// Sorts a title into the formatting its cells need. Both the plain and the alternative titles are
// listed, because the options change the wording of the same column.
CellKind KindOfTitle(const QString& title)
{
    if (title.isEmpty())
        return CellKind::Index;
    for (const char* t : {"P", "PTS", "FL", "Laps"})
        if (title == QLatin1String(t))
            return CellKind::Integer;
    for (const char* t : {"No", "Class", "Driver", "Rating", "Engine"})
        if (title == QLatin1String(t))
            return CellKind::Text;
    if (title == u"Delta" || title == u"Delta %")
        return CellKind::Delta;
    if (title == u"ElapsedTime" || title == u"TOD")
        return CellKind::Clock;
    for (const char* t : {"BestTime", "BestSpeed", "LapTime", "PTime", "Average"})
        if (title == QLatin1String(t))
            return CellKind::Time;
    if (title == QString::fromUtf8("± FLT") || title == QString::fromUtf8("± PT"))
        return CellKind::Time;
    // Section names and their rank titles normally end here; FillBestLapGrid writes those columns
    // in its own group loop.
    return CellKind::None;
}

// The table column a title shows.
QString FieldOfTitle(const QString& title)
{
    // Only titles that differ from their table column are mapped. "BestSpeed" reads the stored
    // time, and the speed is worked out when the cell is written.
    if (title == u"P")
        return QStringLiteral("Rank");
    if (title == u"BestSpeed")
        return QStringLiteral("BestTime");
    if (title == u"Delta %")
        return QStringLiteral("Delta");
    return title;
}

} // namespace

bool BestLapSectionLayout(const RaceModel& model)
{
    return model.TrackModel.SectorCount >= 2;
}

bool BestLapSectionHasGroup(const RaceModel& model, int place)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    // A place outside the track's list is answered with false, so callers need no range check of
    // their own.
    if (place < 0 || place >= track.size())
        return false;
    const TSectionData& section = track.at(place);
    return GroupKind(section.Kind) && section.Length > 0 && section.Name != u"STOPTIME" &&
           FindSection(model, section.Name) >= 0;
}

QStringList BestLapTitles(const RaceModel& model, const BestLapGridOptions& options)
{
    // These seven titles fill columns 0 to 6 in both layouts. Other code counts on that: the delta
    // title is taken from index 6 and the section groups start at column 7.
    QStringList titles{QString(),
                       QStringLiteral("P"),
                       QStringLiteral("No"),
                       QStringLiteral("Class"),
                       QStringLiteral("Driver"),
                       options.ShowAsSpeed ? QStringLiteral("BestSpeed") : QStringLiteral("BestTime"),
                       options.DeltaPercentage ? QStringLiteral("Delta %") : QStringLiteral("Delta")};
    if (!BestLapSectionLayout(model)) {
        titles << QStringLiteral("FL") << QStringLiteral("Laps") << QStringLiteral("LapTime")
               << QString::fromUtf8("± FLT") << QStringLiteral("PTS") << QStringLiteral("PTime")
               << QString::fromUtf8("± PT") << QStringLiteral("ElapsedTime") << QStringLiteral("TOD")
               << QStringLiteral("Average");
        return titles;
    }
    const QList<TSectionData>& track = model.TrackModel.Sections;
    // A group adds time, delta and rank in that order, which the fill relies on. Two groups take
    // columns 7 to 9 and 10 to 12, and "Engine" follows at 13. Reusing title 6 gives the section
    // deltas the same "Delta" or "Delta %" wording as the lap delta.
    for (int place = 0; place < int(track.size()); ++place)
        if (BestLapSectionHasGroup(model, place))
            titles << track.at(place).Name << titles.at(6) << SplitRankTitle(track.at(place).Name);
    titles << QStringLiteral("Engine") << QStringLiteral("FL") << QStringLiteral("ElapsedTime")
           << QStringLiteral("TOD");
    if (options.ShowByDrivers)
        titles << QStringLiteral("Rating");
    return titles;
}

QStringList BestLapColumnSamples(const RaceModel& model, const QStringList& titles, const BestLapGridOptions& options)
{
    const bool sectionLayout = BestLapSectionLayout(model);
    QStringList samples;
    samples.reserve(titles.size());
    const QString time = QStringLiteral("000.0000");
    // Carried from one column to the next: a section's title sets it, and the delta and rank
    // titles after it, which do not name the section in full, are judged by it.
    int section = -1; // the group's section in the section layout
    for (int c = 0; c < int(titles.size()); ++c) {
        const QString& title = titles.at(c);
        QString sample;
        if (title.isEmpty())
            sample.clear();
        else if (title == u"P" || title == u"No")
            sample = QStringLiteral("000");
        else if (title == u"Class")
            sample = QStringLiteral("XXXXX");
        else if (title == u"Driver")
            sample = QString(16, QLatin1Char('X'));
        else if (title == u"Engine")
            sample = options.Engine ? kTen : QString();
        else if (title == u"Rating")
            sample = options.ShowByDrivers ? kTen : QString();
        else if (title == u"FL")
            sample = QStringLiteral("XXXX");
        else if (title == u"ElapsedTime" || title == u"TOD")
            sample = QStringLiteral("00:00:00.0000");
        else if (!sectionLayout) {
            // By drivers, these columns of the fixed layout get an empty sample and so are hidden.
            // They keep their place in the grid, so column numbers stay the same.
            const bool driverHidden =
                options.ShowByDrivers &&
                (title == u"Laps" || title == u"LapTime" || title == u"PTime" || title == QString::fromUtf8("± FLT") ||
                 title == QString::fromUtf8("± PT") || title == u"PTS" || title == u"Average");
            if (driverHidden)
                sample.clear();
            else if (title == u"Laps")
                sample = QStringLiteral("000");
            else if (title == u"PTS")
                sample = QStringLiteral("0000");
            else
                sample = time;
        } else {
            // Columns before 7 are never looked up, so a section that shares a name with a fixed
            // title cannot start a group there.
            if (const int found = c >= 7 ? FindSection(model, title) : -1; found >= 0)
                section = found;
            if (section < 0) {
                sample = time; // columns 5 and 6
            } else {
                const bool shown = GroupShown(model.TrackModel.Sections.at(section).Kind, options);
                // The section's own name is tested first, so a section whose name begins with
                // "Delta" or "R" still counts as the time column.
                if (FindSection(model, title) == section)
                    sample = shown && !options.HideSectionTimes ? time : QString();
                else if (title.startsWith(u"Delta"))
                    sample = shown && !options.HideDeltas ? QStringLiteral("000.000") : QString();
                else if (title.startsWith(QLatin1Char('R')))
                    sample = shown && !options.HideSectionRank ? QStringLiteral("000") : QString();
            }
        }
        samples.append(sample);
    }
    return samples;
}

BestLapFillEnd FillBestLapGrid(RaceModel& model, ReportTable* table, const TLapTimes& reference,
                               const BestLapGridOptions& options, ResultsGrid& grid)
{
    if (!table || !table->isOpen())
        return BestLapFillEnd::NoTable;
    const QList<SqlColumn>& schema = table->schema().columns;
    QHash<QString, int> columnOf;
    for (int n = 0; n < int(schema.size()); ++n)
        columnOf.insert(schema.at(n).name, n);
    // Gives -1 for a name the table does not have; the code below tests for that before it relies
    // on a column.
    const auto column = [&columnOf](const QString& name) { return columnOf.value(name, -1); };

    // The section groups of the grid: the table must have their columns.
    struct Group
    {
        int value = -1;
        int delta = -1;
        int rank = -1;
        int section = -1; // in the track's list
        bool trap = false;
        double length = 0;
    };
    std::vector<Group> groups;
    const QList<TSectionData>& track = model.TrackModel.Sections;
    if (BestLapSectionLayout(model)) {
        for (int place = 0; place < int(track.size()); ++place) {
            if (!BestLapSectionHasGroup(model, place))
                continue;
            Group group;
            group.value = column(track.at(place).Name);
            // Returns before the filter is set or a cell is cleared, so the grid keeps its old
            // content until the table has been made again.
            if (group.value < 0)
                return BestLapFillEnd::MissingSection;
            // The table numbers its delta and rank columns by place in the track's list, not by
            // group: the section at place 3 uses "Delta3" and "SR3", even if earlier sections have
            // no group.
            group.delta = column(QStringLiteral("Delta") + QString::number(place));
            group.rank = column(QStringLiteral("SR") + QString::number(place));
            group.section = FindSection(model, track.at(place).Name);
            group.trap = KindHas(track.at(place).Kind, 'T');
            group.length = track.at(group.section).Length;
            groups.push_back(group);
        }
    }

    std::vector<std::pair<int64_t, QVariantList>> rows;
    try {
        ReportFilter filter;
        // An empty class name adds no class condition, so every class is then listed even with the
        // exclusion on.
        const QString scope = options.ExcludeOtherClasses ? model.ReferenceCompetitor.ClassName : QString();
        if (!scope.isEmpty())
            filter.append({QStringLiteral("Class"), ReportCondition::Op::Equal, scope});
        filter.append({QStringLiteral("BestTime"), ReportCondition::Op::Greater, 0});
        filter.append({QStringLiteral("BestTime"), ReportCondition::Op::Less, 36000000});
        filter.append({QStringLiteral("BestTime"), ReportCondition::Op::NotNull, QVariant()});
        table->setFilter(filter);
        // All rows are read before the grid is touched, so an SqlError leaves the displayed text
        // as it was.
        rows = table->readRows();
    } catch (const SqlError&) {
        return BestLapFillEnd::NoTable;
    }

    // Starts at 1 to keep the title row. The clearing is needed because null values and groups
    // without a time are skipped below and would otherwise keep the previous fill's text.
    for (int row = 1; row < grid.RowCount(); ++row)
        ClearLine(&grid, row);
    // One row is added for the titles, and at least one data row remains: no results give 2 rows,
    // 30 results give 31.
    grid.SetRowCount(std::max(2, int(rows.size()) + 1));

    const TSessionInfo& session = model.ViewSession;
    SplitNumberFormat format;
    format.TimeDigits = session.TimeDigits;
    format.ReportDigits = options.ReportDigits;
    // Kept at 1 or more because times are divided by it.
    format.TimeDivisor = std::max(1, int(session.TimeDivisor));
    format.Metric = session.Metric;
    format.TrackLength = session.TrackLength;
    format.ShowMinutes = options.ShowMinutes;
    const int reportDigits = format.Dt();
    // The number of time units in an hour, so length * perHour / time is a speed. With a divisor
    // of 1, a length of 5 and a time of 90000 give 5 * 3600000 / 90000 = 200.
    const double perHour = 3600000.0 * format.TimeDivisor;
    const double trackLength = format.TrackLength * format.SpeedUnit();
    const auto seconds = [&format](int64_t value, int decimals) { return SplitTimeText(value, format, decimals); };
    const auto fixed = [](double value, int decimals) { return FormatFixedPoint(value, 7, decimals); };

    // Each grid column's kind and table column, once.
    const int columns = grid.ColumnCount();
    std::vector<CellKind> kinds(size_t(columns), CellKind::None);
    std::vector<int> fields(size_t(columns), -1);
    for (int c = 0; c < columns; ++c) {
        kinds[size_t(c)] = KindOfTitle(grid.Title(c));
        // Column 0 has an empty title, so its table column is named here directly.
        fields[size_t(c)] = c == 0 ? column(QStringLiteral("IDX")) : column(FieldOfTitle(grid.Title(c)));
    }
    const int bestTimeColumn = column(QStringLiteral("BestTime"));
    // The base for percentage deltas is the best time of the first row in the table's current
    // order; 0 means there is none, and the percentage text stays empty.
    const int64_t base =
        rows.empty() || bestTimeColumn < 0 ? 0 : ReportInt(rows.front().second.value(bestTimeColumn)).value_or(0);

    int row = 0;
    for (const auto& [rowId, values] : rows) {
        ++row;
        const auto& rowValues = values; // a lambda cannot capture a structured binding in every compiler
        const auto at = [&rowValues](int n) { return ReportValueAt(rowValues, n); };
        const int64_t bestTime = ReportInt(at(bestTimeColumn)).value_or(0);
        // The first column after the groups: two groups give 13, so columns 7 to 12 are skipped
        // here. Without groups it is 0 and no column is skipped.
        const int groupEnd = groups.empty() ? 0 : 7 + 3 * int(groups.size());
        for (int c = 0; c < columns; ++c) {
            if (c >= 7 && c < groupEnd)
                continue; // the section groups, below
            const int field = fields[size_t(c)];
            if (field < 0)
                continue;
            const QVariant value = at(field);
            if (value.isNull())
                continue;
            QString text;
            switch (kinds[size_t(c)]) {
            case CellKind::None:
                // Moves on to the next column without writing, whereas a break leads to SetCell,
                // even with an empty text.
                continue;
            case CellKind::Index:
            case CellKind::Text:
                text = value.toString();
                break;
            case CellKind::Integer:
                text = QString::number(value.toLongLong());
                break;
            case CellKind::Time: {
                const int64_t v = value.toLongLong();
                // Zero, negative values and times of about an hour or more leave the cell empty;
                // the limit grows with the divisor because the stored unit shrinks.
                if (v > 0 && v < int64_t(format.TimeDivisor) * 3599999)
                    text = options.ShowAsSpeed && format.TrackLength > 0 ? fixed(trackLength * perHour / double(v), 3)
                                                                         : seconds(v, format.TimeDigits);
                break;
            }
            case CellKind::Delta: {
                const int64_t v = value.toLongLong();
                // A delta of 0, as the fastest row has, is shown as an empty cell.
                if (v <= 0)
                    break;
                // The sign is turned, so being slower reads as negative: a delta of 900 on a base
                // of 90000 gives -1 percent.
                if (options.DeltaPercentage)
                    text = base != 0 ? fixed(-double(v) / double(base) * 100.0, reportDigits) : QString();
                else if (options.ShowAsSpeed && bestTime > 0 && reference.LapTime > 0)
                    text = fixed((1.0 / double(bestTime) - 1.0 / double(reference.LapTime)) * trackLength * perHour,
                                 reportDigits);
                else
                    text = seconds(v, format.TimeDigits);
                break;
            }
            case CellKind::Clock: {
                const int64_t v = value.toLongLong();
                if (v > 0)
                    text = FormatSeconds(double(v) / 1000.0 / format.TimeDivisor, true, format.TimeDigits);
                break;
            }
            }
            grid.SetCell(c, row, text);
        }
        // The column just before the first group; a group writes to the three columns after it.
        int c = 6;
        for (const Group& group : groups) {
            const std::optional<int64_t> v = ReportInt(at(group.value));
            // Without a usable section time the delta and rank are left out too, so the whole
            // group stays blank.
            if (v && *v > 0 && *v < kNoSplitTime) {
                // Trap sections show a speed even when the option is off, but without a length
                // only the time can be shown.
                const bool speed = (options.ShowAsSpeed || group.trap) && group.length > 0;
                grid.SetCell(c + 1, row,
                             speed ? fixed(group.length * format.SpeedUnit() * perHour / double(*v), reportDigits)
                                   : seconds(*v, reportDigits));
                const std::optional<int64_t> delta = ReportInt(at(group.delta));
                QString deltaText;
                if (options.DeltaPercentage) {
                    // The reference lap's sections are indexed like the track's list. A shorter
                    // list or a time of 0 leaves the percentage empty and avoids a division by
                    // zero.
                    const int64_t reference_time = group.section < reference.Sections.size()
                                                       ? reference.Sections.at(group.section).SectionTime
                                                       : 0;
                    if (delta && reference_time >= 1)
                        deltaText = fixed(-double(*delta) / double(reference_time) * 100.0, reportDigits);
                } else if (speed && delta) {
                    // In speed display the stored delta is read as thousandths of a speed, so 1500
                    // is 1.5 and the time divisor plays no part.
                    deltaText = fixed(double(*delta) / 1000.0, reportDigits);
                } else if (delta) {
                    // Here the delta is a time in stored units: 15000 with a divisor of 10 is 1.5
                    // seconds.
                    deltaText = FormatFixedPoint(double(*delta) / 1000.0 / format.TimeDivisor, 7, reportDigits);
                }
                grid.SetCell(c + 2, row, deltaText);
                if (const std::optional<int64_t> rank = ReportInt(at(group.rank)))
                    grid.SetCell(c + 3, row, QString::number(*rank));
            }
            // Advances even when the group was left blank, so later groups stay under their own
            // titles.
            c += 3;
        }
    }
    // Also the result when no row passed the filter; the grid then holds one empty data row.
    return BestLapFillEnd::Filled;
}
