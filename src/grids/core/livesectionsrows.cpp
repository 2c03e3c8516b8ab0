/*
 * Fills the live sections grid with one row per listed car, from the live data or a replayed
 * moment. A full refresh picks an order, filters the cars and hands each accepted one to
 * WriteLine, which writes the section and projection cells first and the common cells after them;
 * a single-line update takes the same path for one car. Both first match grid titles to column
 * numbers, cached in columns_, and gather options, units and reference cars in a Pass. The grid
 * keeps old text between refreshes, so rowCompetitors_ remembers whose text each row holds and
 * decides when a row must be cleared.
 */
#include "grids/core/livesectionsrows.h"

#include "grids/core/identitytexts.h"
#include "grids/core/livesectionssteps.h"
#include "model/competitorregistry.h"
#include "model/rankrules.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "model/trackorder.h"
#include "model/vieworderings.h"
#include "shared/gaptext.h"
#include "shared/optionset.h"

#include <algorithm>
#include <cmath>
#include <exception>

// Passes false where LiveTimeText passes the minutes option, so differences and totals keep one
// form whatever ShowMinutes says.
QString LiveFixedText(const LiveSectionsRows::Pass& pass, int64_t value)
{
    return GapTimeText(value, pass.Divisor, pass.Decimals, false);
}

QString LiveTimeText(const LiveSectionsRows::Pass& pass, int64_t value)
{
    return GapTimeText(value, pass.Divisor, pass.Decimals, pass.ShowMinutes);
}

QString LiveSpeedText(const LiveSectionsRows::Pass& pass, double miles, int64_t time)
{
    // A zero time would divide by zero, so it gives an empty text. Callers that want something
    // else in the cell test the time themselves.
    if (time == 0)
        return QString();
    const double speed = miles * pass.LengthFactor * 3600000.0 * pass.Divisor / static_cast<double>(time);
    return FormatFixedPoint(speed, 7, pass.SpeedDecimals);
}

QString LivePercentText(const LiveSectionsRows::Pass& pass, double value)
{
    return FormatFixedPoint(value, 7, pass.SpeedDecimals);
}

// Tells whether a lap has begun to produce sections at the moment shown. Live, a non-empty section
// list is enough. In a replay the record may already hold sections from later than the replayed
// moment, so a lap beyond car.Laps needs proof that something happened before ReplayTime.
bool LiveLapHeldSections(const RaceModel& model, const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car,
                         qsizetype lap)
{
    if (lap < 0 || lap >= car.LapTimes.size() || car.LapTimes.at(lap).Sections.isEmpty())
        return false;
    // Laps up to car.Laps count as held in a replay without looking at their times; only the lap
    // in progress goes on to the checks below.
    if (!pass.Replay || lap <= car.Laps)
        return true;
    // One crossing strictly between 0 and ReplayTime is enough. Failing that, one section that
    // ended before ReplayTime also counts.
    const TLapTimes& record = car.LapTimes.at(lap);
    if (std::any_of(record.Crossings.begin(), record.Crossings.end(), [&](const TCrossingInfo& crossing) {
            return crossing.ElapsedTime > 0 && crossing.ElapsedTime < pass.ReplayTime;
        }))
        return true;
    for (qsizetype s = 0; s < record.Sections.size(); ++s)
        if (LiveSectionTimedAt(model, pass, car, lap, s))
            return true;
    return false;
}

// A SectionTime of 0 means not timed. In a replay the section must also have ended strictly before
// the replayed moment: with ReplayTime 60000, an end at 59999 counts and one at 60000 does not. An
// end of 0 or less counts as not timed. Indexes out of range give false, so callers need not check
// them.
bool LiveSectionTimedAt(const RaceModel& model, const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car,
                        qsizetype lap, qsizetype section)
{
    if (lap < 0 || lap >= car.LapTimes.size() || section < 0 || section >= car.LapTimes.at(lap).Sections.size() ||
        car.LapTimes.at(lap).Sections.at(section).SectionTime == 0)
        return false;
    if (!pass.Replay)
        return true;
    const int64_t end = SectionEndElapsed(model, car, lap, section);
    return end > 0 && end < pass.ReplayTime;
}

// Returns a reference into the car, into the model through the pass, or to the pass's own NoLap,
// so the result must not outlive the pass. The two car comparisons fall back to the row's own car
// when no compare car was found; the session best and P1 fall back to NoLap.
const TLapTimes& LiveReferenceLap(const LiveSectionsRows::Pass& pass, const TCompetitorInfo& car)
{
    switch (pass.Reference) {
    case LiveReference::BestLap:
        return car.BestLap;
    case LiveReference::BestSplits:
        return pass.SessionBest ? *pass.SessionBest : pass.NoLap;
    case LiveReference::P1Lap:
        return pass.P1Best ? *pass.P1Best : pass.NoLap;
    case LiveReference::CarBestSplits:
        return pass.CompareCar ? pass.CompareCar->BestSections : car.BestSections;
    case LiveReference::CarBestLap:
        return pass.CompareCar ? pass.CompareCar->BestLap : car.BestLap;
    case LiveReference::None:
        break;
    }
    return pass.NoLap;
}

namespace {

// Places count from 1 and entry 0 of the order is not used. A place beyond the order or an index
// outside the car list gives null, which callers must test.
const TCompetitorInfo* LiveRowsCarAt(const RaceModel& model, const TArrayOfScoreboard& order, qsizetype place)
{
    if (place < 1 || place >= order.size())
        return nullptr;
    const int32_t index = order.at(place).CompetitorIndex;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    return index >= 0 && index < cars.size() ? &cars.at(index) : nullptr;
}

// Wrapping both sides in commas makes whole numbers match: with the list "112,7", car "12" is not
// found because ",112,7," does not contain ",12,".
bool LiveRowsTeamListed(const QString& teamCars, const QString& number)
{
    const QString list = QLatin1Char(',') + teamCars + QLatin1Char(',');
    return list.contains(QLatin1Char(',') + number + QLatin1Char(','));
}

// Compares the first character only and respects case; an empty text matches nothing.
bool LiveRowsStartsWithOneOf(const QString& text, const char* letters)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    for (const char* l = letters; *l; ++l)
        if (first == QLatin1Char(*l))
            return true;
    return false;
}

// Out lap: no lap completed, fewer laps than the last pit lap, or, with a pit lane that has its
// own start/finish line, as many.
bool LiveRowsOnOutLap(const RaceModel& model, const TCompetitorInfo& car)
{
    const TTrackData& track = model.TrackModel;
    const bool ownPitLine = !track.PitSFLine.isEmpty() && track.PitSFLine != track.SFLine;
    return car.Laps == 0 || car.Laps < car.LastPitLap || (ownPitLine && car.Laps == car.LastPitLap);
}

} // namespace

LiveSectionsRows::LiveSectionsRows(RaceModel& model, ResultsGrid& grid, OptionSet& options)
    : model_(model), grid_(grid), options_(options)
{
}

const LiveSectionColumns& LiveSectionsRows::Columns()
{
    ResolveColumns();
    return columns_;
}

// Rebuilds columns_ only when something it depends on has changed: the grid's layout version, the
// shown columns or the track data used below. A new input to the mapping must be added to this
// comparison and stored with the others, or the old columns stay in use.
void LiveSectionsRows::ResolveColumns()
{
    const int count = grid_.ColumnCount();
    std::vector<bool> shown(static_cast<size_t>(count));
    // Without the columnShown hook every column counts as shown.
    for (int c = 0; c < count; ++c)
        shown[static_cast<size_t>(c)] = !hooks.columnShown || hooks.columnShown(c);
    const TTrackData& track = model_.TrackModel;
    if (layoutKnown_ && layoutVersion_ == grid_.LayoutVersion() && shown == shown_ && sections_ == track.Sections &&
        sfLine_ == track.SFLine && pitSfLine_ == track.PitSFLine && trackLength_ == track.TrackLength)
        return;
    layoutKnown_ = true;
    layoutVersion_ = grid_.LayoutVersion();
    shown_ = std::move(shown);
    sections_ = track.Sections;
    sfLine_ = track.SFLine;
    pitSfLine_ = track.PitSFLine;
    trackLength_ = track.TrackLength;

    // Titles are matched exactly, the first column that has one.
    const QStringList titles = grid_.Titles();
    // The search covers hidden columns too, and shownColumn then turns a hidden one into -1. If
    // the first column with a title is hidden, a later one with the same title is not used.
    auto find = [&titles](const QString& title) { return static_cast<int>(titles.indexOf(title)); };
    auto shownColumn = [this](int column) {
        return column >= 0 && static_cast<size_t>(column) < shown_.size() && shown_[static_cast<size_t>(column)]
                   ? column
                   : -1;
    };
    // The titles with "±" are not ASCII, so the literals must be read as UTF-8 to match the grid's
    // text.
    auto column = [&](const char* title) { return shownColumn(find(QString::fromUtf8(title))); };

    LiveSectionColumns& c = columns_;
    // Starting from a fresh value empties the section list; the loop below appends, so without
    // this each rebuild would lengthen it.
    c = LiveSectionColumns{};
    c.P = column("P");
    c.Nr = column("Nr");
    c.Name = column("Name");
    c.Time = column("Time");
    c.LapSpeed = column("LapSpeed");
    c.Proj = column("Proj.");
    c.ProjSpeed = column("Proj.*");
    c.PPlus = column("P+");
    c.Flt = column("± FLT");
    c.Gap = column("Gap");
    c.FL = column("FL");
    c.FastTime = column("FastTime");
    c.FastSpeed = column("FastSpeed");
    c.Lap = column("Lap");
    c.P1 = column("± P1");
    c.P6 = column("± P6");
    c.QTotal = column("QTotal+");
    c.QTotalSpeed = column("QTotal+*");
    c.Delta = column("Delta");
    c.Rolling = column("Rolling");

    c.Sections.reserve(track.Sections.size());
    // One entry is appended for every track section, nameless ones included, so an index into
    // c.Sections is also the index into the track's list.
    for (const TSectionData& data : track.Sections) {
        LiveSectionColumns::Section s;
        // The plain title is tried first, then the title with "*": for section "S1" a column "S1*"
        // is used only if there is no "S1", and it marks the section as a speed. This is decided
        // before visibility is looked at, so a hidden column still sets Speed and NameExists.
        int name = data.Name.isEmpty() ? -1 : find(data.Name);
        if (!data.Name.isEmpty() && name < 0) {
            name = find(data.Name + QLatin1Char('*'));
            s.Speed = name >= 0;
        }
        if (data.Kind.contains(QLatin1Char('T')))
            s.Speed = true;
        s.NameExists = name >= 0;
        s.Name = shownColumn(name);
        s.Delta = data.Name.isEmpty() ? -1 : shownColumn(find(QLatin1Char('D') + data.Name));
        s.EndsAtLine = !data.EndLine.isEmpty() && data.EndLine == track.SFLine;
        s.EndsAtLap = s.EndsAtLine || (!data.EndLine.isEmpty() && data.EndLine == track.PitSFLine);
        // 1207.008 is three quarters of 1609.344, the metres in a mile. For a track length of 2
        // the section must end beyond 2414.016.
        s.LastQuarter = data.EndDistance > track.TrackLength * 1207.008;
        s.IsLap = data.Name.compare(QLatin1StringView("LAP"), Qt::CaseInsensitive) == 0;
        c.Sections.append(s);
    }
}

// A column of -1 is ignored, so callers write to hidden or absent columns without testing them;
// row 0, the title row, is protected the same way.
void LiveSectionsRows::Write(int column, int row, const QString& text, bool bar)
{
    if (column < 0 || row < 1)
        return;
    WriteResultCell(&grid_, column, row, text);
    const int columns = grid_.ColumnCount();
    // Marks are stored row by row, at row * columns + column. With another column count each index
    // would point at a different cell, so all marks are dropped.
    if (columns != barColumns_) {
        bars_.assign(bars_.empty() ? 0 : static_cast<size_t>(grid_.RowCount()) * static_cast<size_t>(columns), 0);
        barColumns_ = columns;
    }
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
    // The array grows only when a bar has to be set. Until then a missing entry means no bar,
    // which FreshnessBar also assumes.
    if (at >= bars_.size()) {
        if (!bar)
            return;
        bars_.resize(static_cast<size_t>(grid_.RowCount()) * static_cast<size_t>(columns), 0);
    }
    // An empty text removes the mark, so a cleared cell cannot keep its bar.
    bars_[at] = bar && !text.isEmpty() ? 1 : 0;
}

bool LiveSectionsRows::FreshnessBar(int column, int row) const
{
    // If the column count has changed since the last Write, the stored positions no longer fit and
    // no bar is reported until cells are written again.
    if (column < 0 || row < 1 || column >= barColumns_ || barColumns_ != grid_.ColumnCount())
        return false;
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(barColumns_) + static_cast<size_t>(column);
    return at < bars_.size() && bars_[at] != 0;
}

int LiveSectionsRows::RowCompetitor(int row) const
{
    return row >= 0 && row < rowCompetitors_.size() ? rowCompetitors_.at(row) : -1;
}

void LiveSectionsRows::ClearRow(int row)
{
    if (row < 1 || row >= grid_.RowCount())
        return;
    for (int c = 0; c < grid_.ColumnCount(); ++c)
        Clear(c, row);
}

// Rows are handed out in list order to the cars that pass the filters, so a row number is usually
// not the car's position. Nothing is written while the tab is inactive or the track has no
// sections.
void LiveSectionsRows::RefreshLiveSections()
{
    if (hooks.tabActive && !hooks.tabActive())
        return;
    if (model_.TrackModel.Sections.isEmpty())
        return;
    ResolveColumns();

    using P = ProgramOption;
    // Track position wins when both order options are checked; byProjection below follows the same
    // precedence so that the filters match the order in use.
    const TArrayOfScoreboard& order =
        options_.isChecked(P::LiveSectionsByTrackPosition) ? ViewOrdering(model_, &RaceModel::LeaderTrackOrder)
        : options_.isChecked(P::LiveSectionsByProjRank)    ? ViewOrdering(model_, &RaceModel::LiveProjectedOrder)
                                                           : model_.ViewOrder();
    const bool byTrack = options_.isChecked(P::LiveSectionsByTrackPosition);
    const bool byProjection = !byTrack && options_.isChecked(P::LiveSectionsByProjRank);
    const bool showAll = options_.isChecked(P::ShowAllLiveSections);
    const QString& teamClass = model_.ReferenceCompetitor.ClassName;
    // With no class known for the reference car this filter is off; otherwise it would hide every
    // car that has a class.
    const bool sameClassOnly = options_.isChecked(P::LiveSectionsExcludeOtherClasses) && !teamClass.isEmpty();
    const bool filterClasses = model_.ClassTable.size() > 1 && bool(hooks.classShown);
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();

    const Pass pass = MakePass();
    // A cell a refresh does not write keeps what the last refresh wrote there, but never what
    // another car left in the row: a row that showed another car is cleared before it is written,
    // and every row when the grid showed another moment (a replayed one, or the live data).
    const std::optional<double> moment = model_.viewSource() == ViewSource::Replay
                                             ? std::optional<double>(model_.ViewSession.ElapsedSeconds)
                                             : std::nullopt;
    if (moment != shownMoment_) {
        shownMoment_ = moment;
        // Forgetting the rows' cars here makes shownBefore hold -1 throughout, so no row is taken
        // for one that already shows its car.
        rowCompetitors_.fill(-1);
        for (int r = 1; r < grid_.RowCount(); ++r)
            ClearRow(r);
    }
    // The copy must be taken before the fill: it is what tells, further down, whether a row showed
    // the same car last time.
    const QList<int> shownBefore = rowCompetitors_;
    rowCompetitors_.fill(-1);
    int row = 0;
    for (qsizetype place = 1; place < order.size(); ++place) {
        const int32_t index = order.at(place).CompetitorIndex;
        if (index < 0 || index >= cars.size())
            continue;
        const TCompetitorInfo& car = cars.at(index);
        // Without "show all", a car is listed when it is selected or its number is in the team's
        // list.
        if (!showAll && !car.Selected && !LiveRowsTeamListed(model_.TeamCars, car.Number))
            continue;
        if (sameClassOnly && car.ClassName != teamClass)
            continue;
        if (filterClasses && !hooks.classShown(car.ClassName))
            continue;
        // Each order has its own test: by track a position and a line time are needed, by
        // projection a position, and in the normal order numbers starting with "P" are left out.
        if (byTrack        ? !(car.Position > 0 && car.Telemetry.LineElapsed > 0)
            : byProjection ? car.Position <= 0
                           : car.Number.startsWith(QLatin1Char('P')))
            continue;
        ++row;
        if (rowCompetitors_.size() <= row)
            rowCompetitors_.resize(row + 1, -1);
        // In the normal order, a car whose Position disagrees with its place, such as Position 2
        // found at place 3, still uses up a row, but the row stays blank. Its entry in
        // rowCompetitors_ remains -1, so the next car shown there starts from a cleared row.
        if (!byTrack && !byProjection && car.Position != place) {
            if (row >= grid_.RowCount())
                grid_.SetRowCount(row + 1);
            ClearRow(row);
            continue;
        }
        rowCompetitors_[row] = index;
        if (shownBefore.value(row, -1) != index)
            ClearRow(row);
        WriteLine(pass, index, QString(), row);
    }
    // When no car was listed and there is no team list, "show all" is switched on. showAll was
    // read before the loop, so this pass is not affected.
    if (row == 0 && model_.TeamCars.isEmpty())
        options_.setChecked(P::ShowAllLiveSections, true);
    // Rows left over from a longer list are emptied; their cars were already reset by the fill
    // above.
    for (int r = row + 1; r < grid_.RowCount(); ++r)
        ClearRow(r);

    if (hooks.updateFastestSplits) {
        // The rows are complete by now, so a failure in the hook is reported in the caption and
        // does not leave the refresh.
        try {
            hooks.updateFastestSplits();
        } catch (...) {
            if (hooks.setCaption)
                hooks.setCaption(QStringLiteral("Error updateFastestSplits"));
        }
    }
}

// An empty sectionName writes the whole line, a name only that section's cells; a row of 0 or less
// means the row of the car's position. rowCompetitors_ is not updated here, so the caller has to
// pass the row where the car is shown.
void LiveSectionsRows::UpdateLiveSectionLine(int competitorIndex, const QString& sectionName, int row)
{
    ResolveColumns();
    WriteLine(MakePass(), competitorIndex, sectionName, row);
}

// Collects what stays the same for all rows, so that a refresh reads the options once. The pass
// holds pointers into the model's car lists and session, so it is built anew for each refresh and
// must not be kept while those lists change.
LiveSectionsRows::Pass LiveSectionsRows::MakePass()
{
    Pass pass;
    using P = ProgramOption;
    const TSessionInfo& session = model_.ViewSession;
    pass.Session = &session;
    pass.Divisor = SessionTimeDivisor(session);
    // The smaller of the session's digits and the grid's own setting wins: 4 and 2 give 2
    // decimals. Speeds are limited to 3 in any case.
    pass.Decimals = std::max(0, std::min(session.TimeDigits, model_.LiveSectionDigits));
    pass.SpeedDecimals = std::max(0, std::min(model_.LiveSectionDigits, 3));
    pass.ShowMinutes = model_.ShowMinutes;
    pass.SessionTime = std::llround(session.ElapsedSeconds * 1000.0 * pass.Divisor);
    // The cast comes first because the product can pass the 32-bit range: a divisor of 1000
    // already gives 3600000000.
    pass.OneHour = int64_t(pass.Divisor) * 3600000;
    pass.Race = IsRaceSession(session);
    pass.Replay = model_.ReplayState.Active;
    // Scaled with the divisor of CurrentSession, while SessionTime above uses the viewed
    // session's. The two must not be interchanged when the divisors differ.
    pass.ReplayTime = std::llround(session.ElapsedSeconds * 1000.0 * SessionTimeDivisor(model_.CurrentSession));
    pass.TrackMiles = session.TrackLength;
    pass.LengthFactor = session.Metric ? 1.609344 : 1.0;
    pass.HideSections = options_.isChecked(P::HideSections);
    pass.ClearOnNewLap = options_.isChecked(P::ClearSectionsOnNewLap);
    pass.DeltaPercentage = options_.isChecked(P::DeltaPercentage);
    pass.UseProjTimeForP1 = options_.isChecked(P::UseProjTimeForP1);
    pass.IncludeProjTimes = options_.isChecked(P::IncludeProjTimes);
    pass.ResultsShowAsSpeed = options_.isChecked(P::ResultsShowAsSpeed);
    pass.FullName = options_.isChecked(P::FullName);
    pass.SessionBestMarks = options_.isChecked(P::VsBestSplits) || options_.isChecked(P::VsCarBestSplits);
    // If several reference options are checked, the first in this order counts.
    pass.Reference = options_.isChecked(P::VsBestLap)         ? LiveReference::BestLap
                     : options_.isChecked(P::VsBestSplits)    ? LiveReference::BestSplits
                     : options_.isChecked(P::VsP1)            ? LiveReference::P1Lap
                     : options_.isChecked(P::VsCarBestSplits) ? LiveReference::CarBestSplits
                     : options_.isChecked(P::VsCarBestLap)    ? LiveReference::CarBestLap
                                                              : LiveReference::None;
    if (hooks.settings)
        pass.Settings = hooks.settings();
    // An empty or unknown number leaves CompareCar null, and LiveReferenceLap then compares each
    // car with itself.
    if (pass.Reference == LiveReference::CarBestSplits || pass.Reference == LiveReference::CarBestLap) {
        const int compare = pass.Settings.CompareCarNumber.isEmpty()
                                ? -1
                                : FindCompetitor(model_, pass.Settings.CompareCarNumber, false);
        if (compare >= 0 && compare < model_.CompetitorList.size())
            pass.CompareCar = &model_.CompetitorList.at(compare);
    }
    pass.SessionBest = &ViewSessionBestSections(model_);
    // In a race the P1 lap comes from the overall ranking, while Leader and P6 below come from the
    // view order, so P1Best and Leader can belong to different cars.
    const TArrayOfScoreboard& p1Order =
        pass.Race ? ViewOrdering(model_, &RaceModel::OverallRankOrder) : model_.ViewOrder();
    const TCompetitorInfo* p1 = LiveRowsCarAt(model_, p1Order, 1);
    pass.P1Best = p1 ? &p1->BestLap : nullptr;
    pass.Leader = LiveRowsCarAt(model_, model_.ViewOrder(), 1);
    pass.P6 = LiveRowsCarAt(model_, model_.ViewOrder(), 6);
    return pass;
}

void LiveSectionsRows::WriteLine(const Pass& pass, int competitorIndex, const QString& sectionName, int row)
{
    ArrayOfCompetitors& cars = model_.ViewCompetitors();
    if (competitorIndex < 0 || competitorIndex >= cars.size())
        return;
    TCompetitorInfo& car = cars[competitorIndex];
    // A caller without a row gets the row of the car's position; a car without a position is then
    // not written at all.
    if (row <= 0) {
        if (car.Position <= 0)
            return;
        row = car.Position;
    }
    if (sectionName.compare(QLatin1StringView("LAP"), Qt::CaseInsensitive) == 0)
        return;
    // A named section updates only its own cells; the projection and the common cells stay as they
    // are. An unknown name writes nothing.
    if (!sectionName.isEmpty()) {
        const int section = FindSection(model_, sectionName);
        if (section >= 0)
            WriteSection(pass, car, section, row);
        return;
    }
    // Tracks with one or two sections get the common cells only.
    if (model_.TrackModel.Sections.size() > 2)
        WriteBody(pass, car, row);
    WriteCommonCells(pass, car, row);
}

void LiveSectionsRows::WriteBody(const Pass& pass, TCompetitorInfo& car, int row)
{
    const LiveSectionColumns& c = columns_;
    // This has to come before the other writes, since the projection and the common cells are
    // filled in afterwards. With FixedColumns 3, columns 3 and up are emptied.
    if (pass.HideSections)
        for (int column = std::max(0, pass.Settings.FixedColumns); column < grid_.ColumnCount(); ++column)
            Clear(column, row);

    // LapTimes is indexed by lap number, so a car with 12 laps done is asked about lap 13, the one
    // in progress.
    const bool timed = LiveLapHeldSections(model_, pass, car, qsizetype(car.Laps) + 1);
    const QList<TSectionData>& sections = model_.TrackModel.Sections;
    if (timed) {
        if (!pass.HideSections)
            for (int i = 0; i < sections.size(); ++i)
                if (!sections.at(i).Name.isEmpty())
                    WriteSection(pass, car, i, row);
        WriteProjection(pass, car, row);
        return;
    }

    // No section of the lap in progress is timed yet.
    if (pass.ClearOnNewLap) {
        if (!pass.HideSections)
            for (int i = 0; i < sections.size() && i < c.Sections.size(); ++i) {
                const LiveSectionColumns::Section& s = c.Sections.at(i);
                if (s.Name < 0 && (s.Delta < 0 || s.IsLap))
                    continue;
                // On a new lap the sections that end at the start/finish line are emptied and the
                // others go through WriteSection; the projection cells are then cleared because
                // WriteProjection is not called on this path.
                if (s.EndsAtLine)
                    ClearSection(i, row);
                else
                    WriteSection(pass, car, i, row);
            }
        for (int column : {c.Proj, c.ProjSpeed, c.Flt, c.P1, c.P6})
            Clear(column, row);
        return;
    }
    if (pass.HideSections)
        return;
    for (int i = 0; i < sections.size() && i < c.Sections.size(); ++i)
        if (c.Sections.at(i).Name >= 0)
            WriteSection(pass, car, i, row);
    // Name cells end up empty here, and delta cells too unless percentages are shown. The
    // projection cells are not touched and keep their last text.
    for (const LiveSectionColumns::Section& s : c.Sections) {
        Clear(s.Name, row);
        if (!pass.DeltaPercentage)
            Clear(s.Delta, row);
    }
}

void LiveSectionsRows::WriteProjection(const Pass& pass, TCompetitorInfo& car, int row)
{
    const LiveSectionColumns& c = columns_;
    const TSessionInfo& session = *pass.Session;
    const bool active = IsActiveStatus(car);
    const bool outLap = LiveRowsOnOutLap(model_, car);
    const bool oval = model_.TrackModel.Oval;
    const bool qualifying = IsTrimmedAsciiTextIgnoringCase(session.RunType, "Q");
    // An active car is projected in oval qualifying, once it has a best lap and a completed lap,
    // or when a projected time is already there.
    const bool projecting =
        active && ((oval && qualifying) || (car.BestLap.LapTime > 0 && car.Laps > 0) || car.ProjectedLapTime > 0);

    // "Pace Lap" before the start of a race, "Out Lap" on an out lap, else nothing.
    const QString outLapText = !active || !outLap                          ? QString()
                               : pass.Race && session.ElapsedSeconds < 1.0 ? QStringLiteral("Pace Lap")
                                                                           : QStringLiteral("Out Lap");
    auto writeProj = [&](const QString& text) {
        Write(c.Proj, row, text);
        Write(c.ProjSpeed, row, text);
    };
    if (!projecting) {
        writeProj(outLapText);
        for (int column : {c.Delta, c.P1, c.P6, c.Flt, c.Rolling})
            Clear(column, row);
        return;
    }

    const int64_t projected = car.ProjectedLapTime;
    // Stores a value in the car itself, not just in the grid: a best lap of 45000 against a
    // projected 44000 gives about 1.023, above 1 for a faster lap. The test avoids a division by
    // zero.
    if (projected != 0)
        car.Telemetry.PaceRatio = static_cast<double>(car.BestLap.LapTime) / static_cast<double>(projected);
    if (projected < 1) {
        writeProj(outLapText);
        for (int column : {c.Flt, c.P1, c.P6})
            Clear(column, row);
        return;
    }

    const TCompetitorInfo* leader = pass.Leader;
    QString prefix;
    // "**" replaces "*", while "+" is added to either. With a leader's FastTime of 45000 and a
    // margin of 200, a projected 44900 gives "**" and, past a third of the lap, "**+"; 45100 gives
    // only the "+", after a "*" if LiveDelta is negative.
    if (car.LiveDelta < 0)
        prefix = QStringLiteral("*");
    if (leader && car.BestLap.LapTime > 0 && projected < leader->FastTime)
        prefix = QStringLiteral("**");
    if (leader && car.BestLap.LapTime > 0 && projected < leader->FastTime + pass.Settings.FastLapMargin &&
        car.Telemetry.EstimatedDistance > pass.TrackMiles * 1609.344 / 3.0)
        prefix += QLatin1Char('+');

    const double hold = pass.Settings.HoldTime;
    const double sessionTime = session.ElapsedSeconds * 1000.0 * pass.Divisor;
    // The last lap stays in place of the projection for the hold time: with ElapsedTime 100000 and
    // a hold of 5000 it shows at 103000 but no longer at 105000. The hold must also be shorter
    // than the session so far.
    const bool held = hold > 0 && hold<sessionTime&& static_cast<double>(car.ElapsedTime) + hold> static_cast<double>(
                                      pass.SessionTime);
    if (held) {
        const QString last = pass.ResultsShowAsSpeed && car.LastLapTime > 0
                                 ? LiveSpeedText(pass, pass.TrackMiles, car.LastLapTime)
                                 : LiveTimeText(pass, car.LastLapTime);
        writeProj(prefix + last);
    } else if (projected < pass.OneHour) {
        // Only here do the two columns differ, one as time and one as speed; a projection of an
        // hour or more shows "/" in both.
        Write(c.Proj, row, prefix + LiveTimeText(pass, projected));
        Write(c.ProjSpeed, row, prefix + LiveSpeedText(pass, pass.TrackMiles, projected));
    } else {
        writeProj(QStringLiteral("/"));
    }

    // On an out lap the projection written above stays, but the comparisons are emptied.
    if (outLap) {
        for (int column : {c.Flt, c.P1, c.P6})
            Clear(column, row);
        return;
    }
    if (car.LiveDeltaKnown)
        Write(c.Flt, row, prefix + LiveFixedText(pass, car.LiveDelta));
    else
        Clear(c.Flt, row);
    if (pass.UseProjTimeForP1 && leader && leader->FastTime > 0)
        Write(c.P1, row, LiveTimeText(pass, projected - leader->FastTime));
    else
        Write(c.P1, row, LiveTimeText(pass, car.ReferenceDelta));
    if (pass.P6 && pass.P6->FastTime > 0) {
        // A negative difference gets a "*": 45100 against a FastTime of 45300 gives -200.
        const int64_t d = projected - pass.P6->FastTime;
        Write(c.P6, row, d < 0 ? QLatin1Char('*') + LiveFixedText(pass, d) : LiveFixedText(pass, d));
    } else {
        Clear(c.P6, row);
    }
}

void LiveSectionsRows::WriteCommonCells(const Pass& pass, TCompetitorInfo& car, int row)
{
    const LiveSectionColumns& c = columns_;
    const TSessionInfo& session = *pass.Session;
    Write(c.P, row, QString::number(car.Position));

    // The car's status letter is added only when session and car status both start with C or K:
    // "24" with car status "K" becomes "24K".
    QString number = car.Number;
    if (!session.TrackStatus.isEmpty() && !car.TrackStatus.isEmpty() &&
        LiveRowsStartsWithOneOf(session.TrackStatus, "CK") && LiveRowsStartsWithOneOf(car.TrackStatus, "CK"))
        number += car.TrackStatus.at(0);
    Write(c.Nr, row, number);

    // The results grid's name rule ("Full Name" and all): an entry named after its team keeps its
    // whole name here too.
    Write(c.Name, row, DriverNameText(car, pass.FullName));

    if (c.PPlus >= 0) {
        const int32_t rank = pass.IncludeProjTimes ? car.LiveProjectedRank : car.ProjectedRank;
        if (rank < 1) {
            Clear(c.PPlus, row);
        } else {
            QString text;
            // "*" marks a projected rank better than the current position. With Position 5, rank 3
            // and LinePlace 2 the text is "*2-3" if the line place applies, otherwise "*3".
            if (rank < car.Position)
                text = QStringLiteral("*");
            if (car.LinePlace > 0 && car.QualifyingLapCount < session.QualifyingLaps &&
                model_.TrackModel.Venue != QLatin1StringView("I") && car.Telemetry.CurrentTimeLine > 0)
                text += QString::number(car.LinePlace) + QLatin1Char('-');
            Write(c.PPlus, row, text + QString::number(rank));
        }
    }

    const int64_t total = car.ProjectedQualifyingTotal;
    Write(c.QTotal, row, total < 1 ? QStringLiteral("-") : LiveFixedText(pass, total));
    // The total covers all qualifying laps, so the distance must too: 4 laps of 2.5 miles in
    // 180000 at Divisor 1 give 10 * 3600000 / 180000 = 200.
    Write(c.QTotalSpeed, row,
          total < 1 ? QStringLiteral("-") : LiveSpeedText(pass, session.QualifyingLaps * pass.TrackMiles, total));

    Write(c.Time, row, LiveTimeText(pass, car.LastLapTime));
    // Without a lap time the cell takes the time text, since LiveSpeedText would leave it empty
    // for 0.
    Write(c.LapSpeed, row,
          car.LastLapTime > 0 ? LiveSpeedText(pass, pass.TrackMiles, car.LastLapTime)
                              : LiveTimeText(pass, car.LastLapTime));

    // The prefix is shared by the Gap and Lap cells. Position 1 is tested first, so it gets "**"
    // whatever its DiffText holds.
    const QString lapped = car.Position == 1                         ? QStringLiteral("**")
                           : car.DiffText.contains(QLatin1Char('L')) ? QStringLiteral("*")
                                                                     : QString();
    if (c.Gap >= 0) {
        if (!IsActiveStatus(car)) {
            Write(c.Gap, row, car.Status);
        } else {
            if (car.GapOnTrackText.isEmpty())
                UpdateGapOnTrackText(model_, car);
            QString gap = car.GapOnTrackText;
            // Stars already in the gap text are removed so that the ones shown come from the
            // prefix alone.
            gap.remove(QLatin1Char('*'));
            Write(c.Gap, row, lapped + gap);
        }
    }
    // For these session states the lap in progress is shown: 12 completed laps give 13, otherwise
    // 12.
    const bool running = LiveRowsStartsWithOneOf(session.TrackStatus, "CGKRWY");
    Write(c.Lap, row, lapped + QString::number(running ? car.Laps + 1 : car.Laps));
    Write(c.FL, row, QString::number(car.FastLap));
    Write(c.FastTime, row, LiveTimeText(pass, car.FastTime));
    Write(c.FastSpeed, row,
          car.FastTime > 0 ? LiveSpeedText(pass, pass.TrackMiles, car.FastTime) : LiveTimeText(pass, car.FastTime));
}
