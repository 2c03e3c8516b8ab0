#include "grids/core/fastestsplits.h"

#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/fastlapedit.h"
#include "model/racemodel.h"
#include "model/rankorders.h"
#include "model/tracklookups.h"
#include "model/vieworderings.h"
#include "shared/gaptext.h"
#include "shared/optionset.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

// Fixed notation keeps every whole digit (as the results cells do).
constexpr int kSplitsPrecision = 15;
// One hour in milliseconds: the bound of a lap-in-progress section time, not multiplied by the
// time divisor.
constexpr int64_t kSplitsHourMs = 3600000;
constexpr double kSplitsKmPerMile = 1.609344;

bool SplitsSectionHas(const TLapTimes& lap, int section)
{
    return section >= 0 && section < lap.Sections.size();
}
int64_t SplitsSectionTime(const TLapTimes& lap, int section)
{
    return SplitsSectionHas(lap, section) ? lap.Sections[section].SectionTime : 0;
}
const TLapTimes* SplitsLap(const TCompetitorInfo& car, int lap)
{
    return lap >= 0 && lap < car.LapTimes.size() ? &car.LapTimes[lap] : nullptr;
}

// Every section index the fill uses stays inside the team car's lists.
void SizeTeamCar(TCompetitorInfo& car, int sections)
{
    if (car.Laps < 0)
        car.Laps = 0;
    for (TLapTimes* lap : {&car.BestLap, &car.BestSections, &car.BestLapDelta, &car.BestSectionsDelta})
        if (lap->Sections.size() != sections)
            lap->Sections.resize(sections);
    if (car.LapTimes.size() < car.Laps + 2)
        car.LapTimes.resize(car.Laps + 2);
    // Taken for writing only when it must change: the list is shared with the car's own.
    if (car.LapTimes.at(car.Laps + 1).Sections.size() != sections)
        car.LapTimes[car.Laps + 1].Sections.resize(sections);
}

// The texts of the strip: times in seconds with the smaller of the live digits and the session's
// time digits, speeds with up to 3 decimals.
struct SplitsText
{
    const RaceModel& Model;
    int Divisor = 1;
    int TimeDecimals = 0;  // min(LiveSectionDigits, TimeDigits)
    int SpeedDecimals = 0; // min(LiveSectionDigits, 3)
    int64_t NoTime = 0;    // one hour less one unit

    explicit SplitsText(const RaceModel& model) : Model(model)
    {
        const TSessionInfo& session = model.ViewSession;
        Divisor = std::max(session.TimeDivisor, 1);
        TimeDecimals = std::max(std::min(model.LiveSectionDigits, session.TimeDigits), 0);
        SpeedDecimals = std::clamp(model.LiveSectionDigits, 0, 3);
        NoTime = int64_t(OneHourTime(session)) - 1;
    }
    bool Present(int64_t x) const { return x > 0 && x < NoTime; }
    double Seconds(double units) const { return units / 1000.0 / Divisor; }
    QString Fixed(double units, int decimals) const
    {
        return FormatFixedPoint(Seconds(units), kSplitsPrecision, decimals);
    }
    // The time form: a clock text under "m:ss.nnn", else seconds.
    QString Time(double units, int decimals) const
    {
        if (Model.ShowMinutes)
            return FormatSeconds(Seconds(units), true, decimals);
        return Fixed(units, decimals);
    }
    QString Time(double units) const { return Time(units, TimeDecimals); }
    QString Speed(double speed) const { return FormatFixedPoint(speed, kSplitsPrecision, SpeedDecimals); }
};

// The ten values of one column (FillSplitColumn).
struct SplitColumnValues
{
    int64_t l = 0, m = 0, p = 0, q = 0; // optimal and best-lap references, team best sections and best lap
    double c = 0;                       // length in miles
    int32_t d = 0, e = 0;               // the team car's ranks
    int64_t t = 0, u = 0;               // the lap deltas of its best sections and best lap
    int64_t v = 0;                      // the live value
};

// The first column titled exactly `title`, or -1 (hidden columns have no title here).
int SplitsColumnOf(const ResultsGrid& grid, const QString& title)
{
    for (int c = 0; c < grid.ColumnCount(); ++c)
        if (grid.Title(c) == title)
            return c;
    return -1;
}

bool IsOwnValueTitle(const QString& liveTitle)
{
    using namespace LiveTitle;
    for (const QString* t : {&Time, &Proj, &FastTime, &LapSpeed, &FastSpeed})
        if (liveTitle == *t)
            return true;
    return liveTitle == Proj + QLatin1Char('*');
}

// FillSplitColumn: rows 1 to 7 of one column from its ten values.
class SplitColumnWriter
{
public:
    SplitColumnWriter(const RaceModel& model, const OptionSet& options, ResultsGrid& grid, const SplitsText& text)
        : model_(model), options_(options), grid_(grid), s_(text)
    {
    }

    void Fill(int column, const QString& liveTitle, const SplitColumnValues& x, bool speedColumn)
    {
        column_ = column;
        length_ = x.c * (model_.ViewSession.Metric ? kSplitsKmPerMile : 1.0);
        speedForm_ = speedColumn && length_ > 0;
        hideDeltas_ = options_.isChecked(ProgramOption::HideDeltas);

        // Rows 1 and 2 from l and p; rows 4 and 5 from m and q.
        if (speedForm_) {
            Write(1, s_.Present(x.l) ? Speed(x.l) : QString());
            Write(2, s_.Present(x.l) ? TeamText(x.l, x.p) : QString());
        } else {
            Write(1, s_.Present(x.l) ? s_.Time(double(x.l)) : QString());
            Write(2, TeamText(x.l, x.p));
        }
        Write(4, s_.Present(x.m) ? Value(x.m) : QString());
        Write(5, s_.Present(x.m) ? TeamText(x.m, x.q) : QString());

        // Row 7: the live value, itself or against the reference the delta items choose.
        QString live;
        if (s_.Present(x.v)) {
            if (IsOwnValueTitle(liveTitle))
                live = Value(x.v);
            else if (options_.isChecked(ProgramOption::VsP1) && s_.Present(x.m))
                live = Against(x.v, x.m);
            else if (options_.isChecked(ProgramOption::VsBestSplits) && s_.Present(x.l))
                live = Against(x.v, x.l);
            else if (options_.isChecked(ProgramOption::VsBestLap) && s_.Present(x.q))
                live = Against(x.v, x.q);
            else
                live = Value(x.v);
        }
        Write(7, live);

        // Rows 3 and 6: the ranks, with their share of the loss under "% Loss".
        const bool loss = options_.isChecked(ProgramOption::ShowLoss);
        QString rank;
        if (x.d != 0)
            rank = loss && x.t != 0 && x.p < s_.NoTime ? RankWithLossText(x.d, double(x.l - x.p) / double(x.t) * 100.0)
                                                       : QString::number(x.d);
        Write(3, rank);
        rank.clear();
        if (x.e != 0)
            rank = loss && x.u != 0 && x.m != x.q && x.q != s_.NoTime && x.m - x.q + x.u != 0
                       ? RankWithLossText(x.e, double(x.m - x.q) / double(x.u) * 100.0)
                       : QString::number(x.e);
        Write(6, rank);
    }

private:
    void Write(int row, const QString& text) { WriteResultCell(&grid_, column_, row, text); }
    double Hour() const { return double(kSplitsHourMs) * s_.Divisor; }
    QString Speed(int64_t a) const { return s_.Speed(length_ / double(a) * Hour()); }
    // The speed difference between a and b.
    QString SpeedDifference(int64_t a, int64_t b) const
    {
        return s_.Speed(length_ * (1.0 / double(a) - 1.0 / double(b)) * Hour());
    }
    QString Value(int64_t a) const { return speedForm_ ? Speed(a) : s_.Time(double(a)); }
    QString Against(int64_t a, int64_t b) const { return speedForm_ ? SpeedDifference(a, b) : s_.Time(double(a - b)); }
    // Row 2 (or 5): the team value, or under "Hide Deltas" its difference to the reference.
    QString TeamText(int64_t reference, int64_t team) const
    {
        if (!s_.Present(team))
            return QString();
        if (hideDeltas_)
            return team == reference ? QString() : Against(team, reference);
        return Value(team);
    }

    const RaceModel& model_;
    const OptionSet& options_;
    ResultsGrid& grid_;
    const SplitsText& s_;
    int column_ = 0;
    double length_ = 0;
    bool speedForm_ = false;
    bool hideDeltas_ = false;
};

} // namespace

QString FastestSplitsGapTitle(double diffThreshold)
{
    if (diffThreshold <= 0)
        return LiveTitle::Gap;
    if (diffThreshold >= 5)
        return QStringLiteral("Threshold");
    return QString::number(diffThreshold * 100.0, 'g', 15) + QLatin1Char('%');
}

QString RankWithLossText(int32_t rank, double share)
{
    return QString::number(rank) + QStringLiteral(" (") + QString::number(int64_t(std::nearbyint(share))) +
           QStringLiteral("%)");
}

FastestSplits::FastestSplits()
{
    grid_.SetRowCount(kFastestSplitsRows);
}

std::array<bool, kFastestSplitsRows> FastestSplits::ShownRows(const RaceModel& model, const OptionSet& options)
{
    std::array<bool, kFastestSplitsRows> shown;
    shown.fill(true);
    const auto hide = [&](std::initializer_list<int> rows) {
        for (int row : rows)
            shown[size_t(row)] = false;
    };
    if (options.isChecked(ProgramOption::HideTeamCar))
        hide({2, 3, 5, 6});
    if (options.isChecked(ProgramOption::HideDeltaRank))
        hide({3, 6});
    if (options.isChecked(ProgramOption::HideLiveTeam))
        hide({7});
    if (model.TeamCars.isEmpty()) {
        hide({2, 3, 5, 6});
        const QString& runType = model.CurrentSession.RunType;
        if (!(model.TrackModel.Oval && (runType == QLatin1String("Q") || runType == QLatin1String("I"))))
            hide({7});
    }
    return shown;
}

void FastestSplits::UpdateTitles(const RaceModel& model, const OptionSet& options, const FastestSplitsInputs& inputs)
{
    const LiveSectionsLayout& live = inputs.Live;
    const int columns = live.ColumnCount();
    QStringList liveTitles;
    liveTitles.reserve(columns);
    for (const ColumnSetting& column : live.Columns())
        liveTitles.append(column.Title);

    // Titles of shown columns; under "Only Deltas" a delta column is titled as its section.
    const bool onlyDeltas = options.isChecked(ProgramOption::OnlyDeltas);
    QStringList titles;
    titles.reserve(columns);
    widths_.clear();
    for (int c = 0; c < columns; ++c) {
        const QString& title = liveTitles[c];
        widths_.append(live.Width(c));
        if (live.Width(c) <= 0) {
            titles.append(QString());
            continue;
        }
        QString shown = title;
        if (onlyDeltas && title.startsWith(QLatin1Char('D')) && !title.startsWith(QLatin1String("Lap")) &&
            !title.startsWith(QLatin1String("Time")) && !title.startsWith(QLatin1Char('F')) &&
            !title.startsWith(QLatin1String("Nr")) && FindSection(model, QString(title).remove(QLatin1Char('*'))) < 0) {
            shown = title.mid(1);
            if (!liveTitles.contains(shown))
                shown += QLatin1Char('*');
        }
        titles.append(shown);
    }
    // Every value is blank until the next fill.
    grid_.SetRowCount(1);
    grid_.SetTitles(titles);
    grid_.SetRowCount(kFastestSplitsRows);

    const auto liveColumn = [&](const QString& title) { return int(liveTitles.indexOf(title)); };
    const auto write = [&](int column, int row, const QString& text) {
        if (column >= 0)
            grid_.SetCell(column, row, text);
    };
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    const QString rankLabel =
        options.isChecked(ProgramOption::ShowLoss) ? QStringLiteral("Rank (% Loss)") : QStringLiteral("Rank");
    const int name = liveColumn(LiveTitle::Name);
    write(name, 0, QStringLiteral("FASTEST"));
    write(name, 1, QStringLiteral("OPTIMAL LAP"));
    write(name, 2, team.DriverName);
    write(name, 3, rankLabel);
    write(name, 4, QStringLiteral("BEST LAP"));
    write(name, 5, team.DriverName);
    write(name, 6, rankLabel);
    const int position = liveColumn(LiveTitle::P);
    for (int row = 1; row <= 6; ++row)
        write(position, row, row <= 3 ? QStringLiteral("SPL") : QStringLiteral("FL"));
    // Titles whatever the column's width.
    write(liveColumn(LiveTitle::PPlus), 0, LiveTitle::PPlus);
    write(liveColumn(LiveTitle::DeltaP6), 0, QStringLiteral("P6 Time"));
    write(liveColumn(LiveTitle::DeltaP1), 0, QStringLiteral("P1 Time"));
    write(liveColumn(LiveTitle::DeltaFLT), 0, LiveTitle::DeltaFLT);
    write(liveColumn(LiveTitle::Gap), 0, FastestSplitsGapTitle(inputs.DiffThreshold));
    grid_.TakeChangedRows();
}

void FastestSplits::Fill(RaceModel& model, const OptionSet& options, const FastestSplitsInputs& inputs)
{
    const LiveSectionsLayout& live = inputs.Live;
    const TTrackData& track = model.TrackModel;
    // The strip shows what the grid below it shows: the viewed cars, orderings and session (the
    // replayed moment while the replay remote shows one).
    const bool replayed = model.viewSource() == ViewSource::Replay;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const TSessionInfo& session = model.ViewSession;
    const ArrayOfLeaders& classes = ViewClassTable(model);
    const TLapTimes& sessionBests = ViewSessionBestSections(model);
    const int sections = int(track.Sections.size());
    const SplitsText text(model);
    const bool vsP1Optimal = options.isChecked(ProgramOption::VsP1Optimal);

    // 1, 2. The team car afresh, its lists sized to the track; the working copy shares them. A
    // replayed moment's team car is a copy of its own: the live one stays as the live data left it.
    TCompetitorInfo replayedTeam;
    if (replayed)
        replayedTeam = model.ReferenceCompetitor;
    TCompetitorInfo& team = replayed ? replayedTeam : model.ReferenceCompetitor;
    bool haveWorking = false;
    if (!team.Number.isEmpty()) {
        model.TeamCarIndex = FindCompetitor(model, team.Number, false);
        if (model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size()) {
            team = cars[model.TeamCarIndex];
            haveWorking = true;
        }
    }
    if (!team.ActiveNumber.isEmpty())
        SizeTeamCar(team, sections);
    working_ = haveWorking ? team : TCompetitorInfo();
    const TCompetitorInfo& now = working_;
    const bool teamNumber = !team.Number.isEmpty();
    const bool teamActive = !team.ActiveNumber.isEmpty() && team.Laps > 0;

    // 3. P1: the first of the overall best-time order in races, else of the running order; under
    // "Exclude Other Classes" the team car's class leader. The race's order is counted from the
    // cars' own best times: the feed's overall best time of a car can be the session's, the same
    // for every car, and the live program orders by it only in a run named "Race". Where no car
    // has a time yet, the overall order as it stands.
    const bool race = session.RunType == QLatin1String("R");
    const TArrayOfScoreboard& order = race ? ViewOrdering(model, &RaceModel::OverallRankOrder) : model.ViewOrder();
    int p1 = race ? FirstByOwnBestTime(cars) : -1;
    if (p1 >= 0 && BestOfPracticeAndFast(cars.at(p1)) < 1)
        p1 = -1;
    if (p1 < 0 && order.size() > 1) {
        const int index = order[1].CompetitorIndex;
        if (index >= 0 && index < cars.size())
            p1 = index;
    }
    const bool classKnown =
        model.ExcludeOtherClasses && teamNumber && team.ClassIndex >= 0 && team.ClassIndex < classes.size();
    if (classKnown) {
        const int leader = classes[team.ClassIndex].LeaderIndex;
        p1 = leader >= 0 && leader < cars.size() ? leader : -1;
    }

    // 4. The references: O (row 1) and B (row 4).
    const TLapTimes* optimal = &sessionBests;
    const TLapTimes* bestLap = &sessionBests;
    if (!vsP1Optimal) {
        if (classKnown && classes[team.ClassIndex].LeaderIndex >= 0 &&
            classes[team.ClassIndex].LeaderIndex < cars.size()) {
            const TCompetitorInfo& leader = cars[classes[team.ClassIndex].LeaderIndex];
            // The live class table can lag its cars' bests (a replayed moment's is made whole).
            if (!replayed && leader.BestSections.LapTime > 0 &&
                model.ClassTable[team.ClassIndex].BestSections.LapTime == 0)
                for (const TCompetitorInfo& car : model.CompetitorList)
                    for (int k = 0; k < sections; ++k)
                        UpdateSessionBestSection(model, car, k);
            optimal = &classes[team.ClassIndex].BestSections;
        }
        if (p1 >= 0)
            bestLap = &cars[p1].BestLap;
    } else if (p1 >= 0) {
        optimal = &cars[p1].BestSections;
        bestLap = &cars[p1].BestLap;
    } else if (classKnown) {
        optimal = bestLap = &classes[team.ClassIndex].BestSections;
    }
    const TLapTimes& O = *optimal;
    const TLapTimes& B = *bestLap;
    const TCompetitorInfo* leader = p1 >= 0 ? &cars[p1] : nullptr;

    QStringList liveTitles;
    liveTitles.reserve(live.ColumnCount());
    for (const ColumnSetting& column : live.Columns())
        liveTitles.append(column.Title);
    const auto fastestColumn = [&](const QString& title) { return SplitsColumnOf(grid_, title); };
    SplitColumnWriter writer(model, options, grid_, text);
    const auto write = [&](int column, int row, const QString& value) { WriteResultCell(&grid_, column, row, value); };

    // 5. The sections.
    const bool deltas = !options.isChecked(ProgramOption::HideDeltas) && !options.isChecked(ProgramOption::OnlyDeltas);
    const int lapInProgress = team.Laps + 1;
    const TLapTimes* teamNow = SplitsLap(team, lapInProgress);
    const TLapTimes* teamLast = SplitsLap(team, team.Laps);
    const TLapTimes* workingNow = SplitsLap(now, lapInProgress);
    const double sessionClock =
        session.ElapsedSeconds * 1000.0 * text.Divisor + double(session.StartTimeOfDay) + session.RedTime;
    for (int k = 0; k < sections && k < sessionBests.Sections.size(); ++k) {
        const TSectionData& section = track.Sections[k];
        if (section.Name.isEmpty())
            continue;
        bool speed = section.Kind.contains(QLatin1Char('T'));
        int column = fastestColumn(section.Name);
        if (column < 0) {
            column = fastestColumn(section.Name + QLatin1Char('*'));
            speed = true;
        }
        const bool lapSection = section.Name == QLatin1String("LAP");
        if (column >= 0 && live.Width(column) > 0 && !lapSection) {
            // The team values while the team car drives the section now, or held for a quarter
            // of its last lap after it drove it on the lap before.
            SplitColumnValues x;
            x.l = SplitsSectionTime(O, k);
            x.m = SplitsSectionTime(B, k);
            x.c = section.Length;
            bool useTeam = false;
            const int64_t current = teamNow ? SplitsSectionTime(*teamNow, k) : 0;
            if (teamNumber && current > 0 && current < kSplitsHourMs) {
                useTeam = true;
                x.v = workingNow ? SplitsSectionTime(*workingNow, k) : 0;
            } else if (teamNumber && current < kSplitsHourMs && teamLast && SplitsSectionTime(*teamLast, k) > 0 &&
                       double(teamLast->Sections[k].ExitTime) + double(team.LastLapTime) / 4.0 > sessionClock) {
                useTeam = true;
                x.v = SplitsSectionTime(*teamLast, k);
            }
            if (useTeam) {
                x.p = SplitsSectionTime(team.BestSections, k);
                x.q = SplitsSectionTime(team.BestLap, k);
                x.d = SplitsSectionHas(team.BestSections, k) ? team.BestSections.Sections[k].SectionRank : 0;
                x.e = SplitsSectionHas(team.BestLap, k) ? team.BestLap.Sections[k].SectionRank : 0;
                x.t = vsP1Optimal ? team.BestSectionsDelta.LapTime : team.BestSectionsClassDelta.LapTime;
                x.u = team.BestLapDelta.LapTime;
            }
            writer.Fill(column, liveTitles.value(column), x, speed);
        }

        // The delta column: only one titled "D" and the section's name is written (never the
        // section's own speed column).
        const int delta = deltas ? fastestColumn(QLatin1Char('D') + section.Name) : -1;
        if (delta < 0 || live.Width(delta) <= 0 || lapSection)
            continue;
        const bool optimalHas = SplitsSectionHas(O, k);
        if (optimalHas)
            write(delta, 1,
                  vsP1Optimal ? QStringLiteral("L") + QString::number(O.Sections[k].Lap)
                              : QLatin1Char('#') + O.Sections[k].SectionName.text() + QStringLiteral(" - L") +
                                    QString::number(O.Sections[k].Lap));
        else
            write(delta, 1, QString());
        const int64_t teamBest = SplitsSectionTime(team.BestSections, k);
        if (teamActive && teamBest > 0 && optimalHas)
            write(delta, 2, text.Fixed(double(teamBest - O.Sections[k].SectionTime), text.TimeDecimals));
        write(delta, 3,
              teamActive && SplitsSectionHas(team.BestSections, k)
                  ? QStringLiteral("L") + QString::number(team.BestSections.Sections[k].Lap)
                  : QString());
        write(delta, 4, QString());
        const int64_t teamLap = SplitsSectionTime(team.BestLap, k);
        if (teamActive && teamLap > 0 && SplitsSectionHas(B, k))
            write(delta, 5, text.Fixed(double(B.Sections[k].SectionTime - teamLap), text.TimeDecimals));
        write(delta, 6, QString());
    }

    // 6. The fixed columns: found below the column count, and (except "P") not the first one.
    const auto fixedColumn = [&](int column, bool first) { return column > 0 || (first && column == 0); };
    const auto fixedFastest = [&](const QString& title, const QString& other, bool& speed) {
        speed = false;
        int column = fastestColumn(title);
        if (column < 0 && !other.isEmpty()) {
            column = fastestColumn(other);
            speed = column >= 0;
        }
        return fixedColumn(column, false) ? column : -1;
    };
    const auto fixedLive = [&](const QString& title, const QString& other, bool& speed) {
        speed = false;
        int column = int(liveTitles.indexOf(title));
        if (column < 0 && !other.isEmpty()) {
            column = int(liveTitles.indexOf(other));
            speed = column >= 0;
        }
        return fixedColumn(column, false) && column < grid_.ColumnCount() ? column : -1;
    };
    bool speed = false;

    if (const int column = fastestColumn(LiveTitle::P); fixedColumn(column, true)) {
        for (int row = 1; row <= 6; ++row)
            write(column, row, row <= 3 ? QStringLiteral("SPL") : QStringLiteral("FL"));
        write(column, 7, QString::number(now.Position));
    }
    if (const int column = fixedFastest(LiveTitle::Time, LiveTitle::LapSpeed, speed); column >= 0) {
        SplitColumnValues x;
        x.l = O.LapTime;
        x.m = B.LapTime;
        if (teamNumber) {
            x.p = team.BestSections.LapTime;
            x.q = team.BestLap.LapTime;
        }
        x.d = team.BestSections.Position;
        x.e = team.BestLapDelta.Position;
        x.t = team.BestSectionsDelta.LapTime;
        x.u = team.BestLapDelta.LapTime;
        x.c = session.TrackLength;
        x.v = haveWorking ? now.LastLapTime : 0;
        writer.Fill(column, liveTitles.value(column), x, speed);
    }
    const auto ownLapColumn = [&](int64_t value) {
        SplitColumnValues x;
        x.l = O.LapTime;
        x.m = B.LapTime;
        x.p = team.BestSections.LapTime;
        x.q = team.BestLap.LapTime;
        x.t = team.BestSectionsDelta.LapTime;
        x.u = team.BestLapDelta.LapTime;
        x.c = session.TrackLength;
        x.v = haveWorking ? value : 0;
        return x;
    };
    if (const int column = fixedFastest(LiveTitle::FastTime, LiveTitle::FastSpeed, speed); column >= 0)
        writer.Fill(column, liveTitles.value(column), ownLapColumn(now.BestLap.LapTime), speed);
    if (const int column = fixedLive(LiveTitle::Proj, LiveTitle::Proj + QLatin1Char('*'), speed); column >= 0) {
        SplitColumnValues x = ownLapColumn(now.ProjectedLapTime);
        x.t = x.u = 0;
        writer.Fill(column, liveTitles.value(column), x, speed);
    }
    if (const int column = fixedFastest(LiveTitle::PPlus, {}, speed); column >= 0) {
        for (int row = 1; row <= 6; ++row)
            write(column, row, QString());
        write(column, 7, now.ProjectedRank > 0 ? QString::number(now.ProjectedRank) : QString());
    }
    if (const int column = fixedFastest(LiveTitle::Nr, {}, speed); column >= 0) {
        write(column, 1, leader && vsP1Optimal ? leader->Number : QString());
        write(column, 4, leader ? leader->Number : QString());
        write(column, 2, team.Number);
        write(column, 5, team.Number);
        write(column, 3, QString());
        write(column, 6, QString());
        write(column, 7, now.Number);
    }
    if (const int column = fixedLive(LiveTitle::Name, {}, speed); column >= 0) {
        if (teamNumber && model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size()) {
            const QString last = team.LastName.trimmed();
            if (!last.isEmpty() && !last.contains(QLatin1Char('/'))) {
                write(column, 2, last);
                write(column, 5, last);
            } else {
                write(column, 2, (team.FirstName + QLatin1Char(' ') + team.LastName).trimmed());
                write(column, 5, team.BestLap.DriverName);
            }
        }
        write(column, 7, now.LastName.trimmed());
        write(column, 1, leader && vsP1Optimal ? leader->LastName : QStringLiteral("OPTIMAL LAP"));
        // A best lap run before the program joined the session names no driver.
        const QString bestLapDriver = leader ? leader->BestLap.DriverName.trimmed() : QString();
        write(column, 4, bestLapDriver.isEmpty() ? QStringLiteral("BEST LAP") : bestLapDriver);
    }
    const auto lapColumn = [&](int column, bool fastLap) {
        for (int row : {1, 2, 3, 6})
            write(column, row, QString());
        write(column, 4, leader ? QString::number(leader->FastLap) : QString());
        write(column, 5, teamNumber && (!fastLap || team.FastLap >= 1) ? QString::number(team.FastLap) : QString());
        write(column, 7, haveWorking ? QString::number(fastLap ? now.FastLap : now.Laps + 1) : QString());
    };
    if (const int column = fixedFastest(LiveTitle::Lap, {}, speed); column >= 0)
        lapColumn(column, false);
    if (const int column = fixedFastest(LiveTitle::FL, {}, speed); column >= 0)
        lapColumn(column, true);
    if (const int column = fixedLive(LiveTitle::Gap, {}, speed); column >= 0) {
        for (int row : {1, 2, 3, 6, 7})
            write(column, row, QString());
        QString row4, row5;
        const double x = inputs.DiffThreshold;
        // A leader without a timed lap yet holds the one-hour "no time": no best to scale.
        const double best = leader && text.Present(leader->BestLap.LapTime) ? double(leader->BestLap.LapTime) : 0;
        if (leader && x > 1 && x < 5 && best > 0) {
            row4 = text.Time(best * x);
            row5 = text.Time(best * (x - 1));
        } else if (leader && x >= 5) {
            row4 = text.Time(x * 1000.0 * text.Divisor);
            row5 = text.Time(x * 1000.0 * text.Divisor - best);
        }
        write(column, 4, row4);
        write(column, 5, row5);
    }
    if (const int column = fixedLive(LiveTitle::DeltaFLT, {}, speed); column >= 0) {
        for (int row = 1; row <= 6; ++row)
            write(column, row, QString());
        const double projected = now.ProjectedLapTime;
        const double fast = double(now.BestLap.LapTime);
        QString value;
        // Without a measured delta the projection is the best lap itself: nothing to show.
        if (projected >= 1 && now.LiveDeltaKnown) {
            if (options.isChecked(ProgramOption::FLTAsPercentage)) {
                if (fast != 0)
                    value = FormatFixedPoint((projected - fast) / fast * 100.0, kSplitsPrecision, 2) + QLatin1Char('%');
            } else {
                value = text.Fixed(projected - fast, text.TimeDecimals);
            }
        }
        write(column, 7, value);
    }
    if (const int column = fixedLive(LiveTitle::DeltaP1, {}, speed); column >= 0) {
        const int digits = std::max(session.TimeDigits, 0);
        for (int row : {2, 3, 5, 6})
            write(column, row, QString());
        write(column, 1, O.LapTime >= 1 ? text.Fixed(double(O.LapTime), digits) : QString());
        // The one-hour "no time" of a best lap not run yet counts as no best lap.
        const double best = text.Present(B.LapTime) ? double(B.LapTime) : 0;
        write(column, 4, best >= 1 ? text.Time(best, digits) : QString());
        write(column, 7, now.ProjectedLapTime >= 1 ? text.Time(double(now.ProjectedLapTime) - best) : QString());
    }
}
