#include "reports/live/core/linechartmodel.h"

#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/lapflags.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqltable.h"
#include "shared/sysinfo.h"
#include "shared/texttokens.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace {

const QList<TCrossingInfo> kNoLineChartCrossings;

// The laps a car's own count reaches before the program knows the lap of a race it met in
// progress: lap 1 at its first crossing, lap 2 after its first start/finish crossing.
constexpr int32_t LapsCountedBeforeTheRaceLapIsKnown = 2;

// Race times of one crossing row as the table holds them: whole numbers taken as 32-bit values.
int32_t LineChartRowInt(const SqlStatement& query, int column)
{
    return static_cast<int32_t>(query.int64(column));
}

} // namespace

LineChartModel::LineChartModel(RaceModel& model, SessionDatabase* database) : race_(&model), database_(database) {}

void LineChartModel::Bind(RaceModel& model, SessionDatabase* database)
{
    race_ = &model;
    database_ = database;
    Emptied();
    rowCount_ = 5;
    highestLap_ = 0;
    highestLeaderLap_ = 0;
    metInProgress_ = false;
    previousTrackStatus_.clear();
    raceLeaderNumber_.clear();
    caption_.clear();
    shown_ = false;
    crossingsNoted_ = false;
}

void LineChartModel::Emptied()
{
    laps_.clear();
    ++generation_;
    firstChanged_ = -1;
}

void LineChartModel::MarkChanged(int group)
{
    if (firstChanged_ < 0 || group < firstChanged_)
        firstChanged_ = group;
}

int LineChartModel::TakeFirstChangedGroup()
{
    return std::exchange(firstChanged_, -1);
}

int LineChartModel::TimeLineCount() const
{
    return int(race_->TrackModel.TimeLines.size());
}

int LineChartModel::ColumnCount() const
{
    const int n = TimeLineCount();
    return laps_.isEmpty() ? n : int(laps_.size()) * n + 1;
}

bool LineChartModel::IsRace() const
{
    return race_->CurrentSession.RunType.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

const QList<TCrossingInfo>* LineChartModel::ListOf(int group, int line) const
{
    const LineChartLine* entry = LineChartEntry(laps_, group, line);
    return entry ? &entry->Crossings : &kNoLineChartCrossings;
}

void LineChartModel::AppendGroup()
{
    // Each group is stamped strictly later than the one before, however fast they come.
    double when = clock ? clock() : NowDateTimeValue();
    if (!laps_.isEmpty() && !(when > laps_.back().CreatedAt))
        when = std::nextafter(laps_.back().CreatedAt, std::numeric_limits<double>::infinity());
    LineChartGroup group;
    group.CreatedAt = when;
    MarkChanged(int(laps_.size()));
    const QList<TTimeLine>& lines = race_->TrackModel.TimeLines;
    group.Lines.resize(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        group.Lines[i].TimeLine = lines.at(i).Name;
    laps_.append(std::move(group));
}

void LineChartModel::EnsureLine(int group, int line)
{
    while (laps_.size() <= group)
        AppendGroup();
    QList<LineChartLine>& lines = laps_[group].Lines;
    const QList<TTimeLine>& track = race_->TrackModel.TimeLines;
    while (lines.size() <= line) {
        LineChartLine entry;
        if (lines.size() < track.size())
            entry.TimeLine = track.at(lines.size()).Name;
        lines.append(std::move(entry));
    }
}

void LineChartModel::SetCaption(const QString& caption)
{
    caption_ = caption;
    if (captionChanged)
        captionChanged(caption);
}

// Steps of a race crossing: where it goes from the last group g. Returns the group, or -1 when the
// crossing is to be ignored; `record` tells whether it is the column's first crossing to record.
int LineChartModel::PlaceRaceCrossing(const LineChartCrossingRow& row, const TCompetitorInfo* car, int g, int t,
                                      bool& record)
{
    const int n = TimeLineCount();
    const auto last = [this] { return int(laps_.size()) - 1; };
    const auto column = [n, t](int group) { return group * n + t; };
    if (row.LeaderLap < 0) {
        const QList<TCrossingInfo>& list = *ListOf(g, t);
        if (row.TrackStatus == QLatin1String("U")) {
            if (!list.isEmpty()) {
                if (car && car->LineChartColumn == column(g))
                    return -1;
                if (car && column(g) <= car->LineChartColumn && car->Position == 1)
                    AppendGroup();
                g = last();
            } else {
                if (car && car->LineChartColumn < column(g) && g >= 1 && car->LineChartColumn < column(g - 1)) {
                    if (car->Position < 2)
                        SetCaption(QStringLiteral("Lap Leader"));
                    else
                        --g;
                }
                if (car && column(g) < car->LineChartColumn) {
                    AppendGroup();
                    g = last();
                }
            }
        } else if (list.isEmpty()) {
            const QList<TCrossingInfo>& first = *ListOf(g, 0);
            const std::optional<int32_t> firstLap =
                first.isEmpty() ? std::nullopt : std::optional<int32_t>(first.front().Lap);
            if (g >= 1 && (!firstLap || row.Lap < *firstLap) && car && car->LineChartColumn <= column(g - 1))
                --g;
            else if (g >= 1 && row.Lap > 0 && firstLap && row.Lap < *firstLap)
                --g;
        } else if (list.front().Lap < row.Lap || (t == 0 && list.front().TrackStatus == QLatin1String("U"))) {
            AppendGroup();
            g = last();
        }
    } else {
        g = row.LeaderLap;
        while (last() < g)
            AppendGroup();
        const LineChartLine* entry = LineChartEntry(laps_, g, t);
        if (row.Lap < row.LeaderLap && (!entry || entry->Crossings.isEmpty() || entry->FirstElapsed < 1))
            g = std::max(g - 1, 0);
    }
    // The start/finish lap guard: a column's first crossing on a lap below the one the start/finish
    // line of the group opened belongs to the group before.
    record = false;
    if (ListOf(g, t)->isEmpty()) {
        const QList<TCrossingInfo>& sf = *ListOf(g, race_->TrackModel.SFLineIndex);
        if (row.Lap >= 2 && !sf.isEmpty() && row.Lap < sf.front().Lap)
            g = std::max(g - 1, 0);
        else
            record = true;
    }
    return g;
}

void LineChartModel::AddLineCrossing(const LineChartCrossingRow& row)
{
    const int n = TimeLineCount();
    // The first "P" of a pit line is read as "T": a pit-lane crossing shows in its track line's
    // column and keeps its own name.
    QString lookup = row.TimeLine;
    if (const qsizetype p = lookup.indexOf(QLatin1Char('P')); p >= 0)
        lookup[p] = QLatin1Char('T');
    const int t = FindTimeLine(*race_, lookup, false);
    if (t < 0 || n == 0)
        return;
    const bool race = IsRace();
    if (race && row.LeaderLap >= 0 && row.LeaderLap > std::max(highestLap_, row.Lap) + 1) {
        race_->DebugLog.writeLine(QStringLiteral("Line chart: skipped the crossing of #%1 at %2 with leader lap %3")
                                      .arg(row.Number, row.TimeLine)
                                      .arg(row.LeaderLap));
        return;
    }
    highestLap_ = std::max(highestLap_, row.Lap);
    // A race met in progress (a replay started or jumped into mid-session, a connection made during
    // the race): until the program learns the race's lap from the leader's completed lap, its rows
    // carry the cars' own lap counts from the moment it met them, laps 1 and 2. The first row on
    // the race's lap, more than a lap beyond those, shows that they were placed on laps the race
    // was not on: they are taken out, and the chart goes on from the race's lap.
    if (race && row.LeaderLap > highestLeaderLap_ + 1 && highestLeaderLap_ >= 1 &&
        highestLeaderLap_ <= LapsCountedBeforeTheRaceLapIsKnown) {
        TakeOutPlacedCrossings();
        metInProgress_ = true;
    }
    if (race)
        highestLeaderLap_ = std::max(highestLeaderLap_, row.LeaderLap);
    // After that, a car still on its own count (its completed lap has not come since the join) is
    // on a lap the program does not know: its crossing has no place among the race's laps.
    if (metInProgress_ && row.Lap <= LapsCountedBeforeTheRaceLapIsKnown && row.LeaderLap > row.Lap + 1)
        return;
    if (laps_.isEmpty())
        AppendGroup();
    int g = int(laps_.size()) - 1;
    const int competitor = FindCompetitor(*race_, row.Number, false);
    TCompetitorInfo* car = competitor >= 0 ? &race_->CompetitorList[competitor] : nullptr;

    bool record = false;
    if (!race) {
        if (ListOf(g, t)->isEmpty() && g > 0)
            --g;
        if (car && car->LineChartColumn > 0 && g * n + t < car->LineChartColumn) {
            ++g;
            if (g >= laps_.size())
                AppendGroup();
        }
        if (g >= laps_.size())
            AppendGroup();
        // The same car twice in one column: the crossing opens the next group. The same crossing
        // read again (same time of day) is no second crossing: it takes the place of its entry.
        for (const TCrossingInfo& crossing : *ListOf(g, t))
            if (crossing.Number.text() == row.Number) {
                if (crossing.TimeOfDay != row.TimeOfDay)
                    ++g;
                break;
            }
        if (g >= laps_.size()) {
            AppendGroup();
            g = int(laps_.size()) - 1;
        }
        record = ListOf(g, t)->isEmpty();
    } else {
        g = PlaceRaceCrossing(row, car, g, t, record);
        if (g < 0)
            return;
    }

    EnsureLine(g, t);
    LineChartLine* line = &laps_[g].Lines[t];
    if (record && line->Crossings.isEmpty()) {
        line->TimeLine = row.TimeLine;
        line->FirstNumber = row.Number;
        line->FirstElapsed = row.ElapsedTime;
    }
    // A row read again (same car, same time of day) takes the place of its entry.
    QList<TCrossingInfo>* list = &line->Crossings;
    qsizetype i = 0;
    while (i < list->size() && !(list->at(i).TimeOfDay == row.TimeOfDay && list->at(i).Number.text() == row.Number))
        ++i;
    if (i == list->size())
        list->append(TCrossingInfo());
    TCrossingInfo& entry = (*list)[i];
    entry.Number = row.Number;
    entry.ElapsedTime = row.ElapsedTime;
    entry.TrackStatus = row.TrackStatus;
    entry.CrossingStatus = row.CrossingStatus;
    entry.Lap = row.Lap;
    entry.TimeLine = row.TimeLine;
    entry.TimeOfDay = row.TimeOfDay;
    // Laps 0 and 1 run in order of time of day (the start), later laps in order of elapsed time.
    const auto key = [&row](const TCrossingInfo& c) { return row.Lap < 2 ? c.TimeOfDay : c.ElapsedTime; };
    qsizetype k = i;
    while (k > 0 && key(list->at(k)) < key(list->at(k - 1))) {
        list->swapItemsAt(k, k - 1);
        --k;
    }
    // A leader that sorts to the top on a lower lap than the car below it belongs to the group
    // before (the first group has none: it stays).
    if (race && k != i && k == 0 && list->size() > 1 && row.Lap < list->at(1).Lap && g > 0) {
        const TCrossingInfo moved = list->takeFirst();
        --g;
        EnsureLine(g, t);
        list = &laps_[g].Lines[t].Crossings;
        list->append(moved);
        k = list->size() - 1;
    }
    // The grid grows to two rows past the lowest crossing placed.
    for (const qsizetype placed : {i, k})
        if (placed + 2 >= rowCount_)
            rowCount_ = int(placed) + 4;
    if (car)
        car->LineChartColumn = g * n + t;
    MarkChanged(g);
    if (t == 0 && k == 0 && LapLabel(g).isEmpty())
        SetCaption(QStringLiteral("Error labeling top row."));
}

int LineChartModel::ReadLineCrossings()
{
    TSessionInfo& session = race_->CurrentSession;
    // Red to green outside the lap groups' order: every car's next crossing goes to the last group
    // or later.
    if (session.TrackStatus != previousTrackStatus_) {
        if (previousTrackStatus_ == QLatin1String("R") && session.TrackStatus == QLatin1String("G")) {
            const int from = ColumnCount() - TimeLineCount();
            for (TCompetitorInfo& car : race_->CompetitorList)
                car.LineChartColumn = std::max(car.LineChartColumn, from);
        }
        previousTrackStatus_ = session.TrackStatus;
    }
    if (IsRace() && raceLeaderNumber_.isEmpty()) {
        const TArrayOfScoreboard& order = race_->MainOrder;
        if (order.size() > 1) {
            const int32_t leader = order.at(1).CompetitorIndex;
            if (leader >= 0 && leader < race_->CompetitorList.size())
                raceLeaderNumber_ = race_->CompetitorList.at(leader).Number;
        }
        if (raceLeaderNumber_.isEmpty())
            return 0;
    }
    const SqlTable* table = OpenLineCrossingLog(database_);
    if (!table)
        return 0;
    SqlStatement* query = nullptr;
    try {
        // The table's name is its handle's own; the index is a bound value, served by its IDX key.
        query = &database_->Session.cached(
            "SELECT Number, TimeLine, ElapsedTime, TrackStatus, CrossingStatus, TimeStamp, Lap, LeaderLap, TOD, IDX "
            "FROM " +
            QuoteSqlName(table->tableName()).toUtf8() + " WHERE IDX>?1 ORDER BY TOD, ElapsedTime, TimeStamp, IDX");
    } catch (const SqlError&) {
        return 0; // no such table or column: nothing to read
    }
    query->reset();
    query->bindInt64(1, session.LastLineCrossingIndex);
    enum { Number, TimeLine, Elapsed, Track, Crossing, Stamp, Lap, LeaderLap, Tod, Idx };
    int rows = 0;
    LineChartCrossingRow row;
    try {
        while (query->step()) {
            ++rows;
            if (!query->isNull(TimeLine) && !query->isNull(Number) && !query->isNull(Elapsed) && !query->isNull(Tod) &&
                !query->isNull(Lap) && !query->isNull(Track) && !query->isNull(Crossing)) {
                row.TimeLine = query->text(TimeLine);
                row.Number = query->text(Number);
                row.ElapsedTime = LineChartRowInt(*query, Elapsed);
                row.Lap = LineChartRowInt(*query, Lap);
                row.TrackStatus = query->text(Track);
                row.CrossingStatus = query->text(Crossing);
                row.TimeOfDay = LineChartRowInt(*query, Tod);
                row.LeaderLap = query->isNull(LeaderLap) ? -1 : LineChartRowInt(*query, LeaderLap);
                try {
                    AddLineCrossing(row);
                } catch (const std::exception& error) {
                    race_->DebugLog.writeLine(QStringLiteral("Line chart: crossing of #%1 not placed: %2")
                                                  .arg(row.Number, QString::fromUtf8(error.what())));
                }
            }
            if (!query->isNull(Idx))
                session.LastLineCrossingIndex = std::max(session.LastLineCrossingIndex, LineChartRowInt(*query, Idx));
        }
    } catch (...) {
        query->reset();
        throw;
    }
    query->reset();
    return rows;
}

void LineChartModel::TakeOutPlacedCrossings()
{
    for (int g = 0; g < laps_.size(); ++g) {
        bool held = false;
        for (LineChartLine& line : laps_[g].Lines) {
            held = held || !line.Crossings.isEmpty();
            line.Crossings.clear();
            line.FirstNumber.clear();
            line.FirstElapsed = 0;
        }
        if (held)
            MarkChanged(g);
    }
    for (TCompetitorInfo& car : race_->CompetitorList)
        car.LineChartColumn = 0;
}

void LineChartModel::ForgetPlacement()
{
    Emptied();
    for (TCompetitorInfo& car : race_->CompetitorList)
        car.LineChartColumn = 0;
    rowCount_ = 5;
    highestLap_ = 0;
    highestLeaderLap_ = 0;
    metInProgress_ = false;
}

void LineChartModel::FullRefresh()
{
    race_->CurrentSession.LastLineCrossingIndex = 0;
    ForgetPlacement();
    if (shown_)
        ReadLineCrossings();
}

void LineChartModel::ClearLineChart()
{
    crossingsNoted_ = false;
    race_->CurrentSession.LastLineCrossingIndex = -1;
    raceLeaderNumber_.clear();
    // A new session empties the track before its lines come: the rows, laps and columns of the
    // session before must not carry over into the one read once they do.
    if (TimeLineCount() > 0)
        FullRefresh();
    else
        ForgetPlacement();
}

void LineChartModel::RefreshCrossingFlags()
{
    std::exception_ptr failure;
    try {
        ApplyFlagHistoryToLaps(*race_);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // The rows read before carry their old flags: the chart reads them all again.
    ClearLineChart();
    if (failure)
        std::rethrow_exception(failure);
}

void LineChartModel::SetShown(bool shown)
{
    const bool wasShown = shown_;
    shown_ = shown;
    if (shown && !wasShown && TimeLineCount() > 0) {
        crossingsNoted_ = false;
        ReadLineCrossings();
    }
}

void LineChartModel::TickChanges(const ModelChangeSet& changes)
{
    if (changes.hasSession(SessionChangeViewReplaced | SessionChangeDatabaseReopened)) {
        ClearLineChart();
        return;
    }
    if (!crossingsNoted_ || !shown_)
        return;
    crossingsNoted_ = false;
    if (TimeLineCount() > 0)
        ReadLineCrossings();
}

// --- The grid ---------------------------------------------------------------------------------------

QString LineChartModel::CrossingText(const QList<TCrossingInfo>& list, qsizetype k) const
{
    const TCrossingInfo& c = list.at(k);
    QString text = c.Number.text();
    const QString& track = c.TrackStatus.text();
    if (track == QLatin1String("U"))
        text += QLatin1Char('U');
    else if (track.startsWith(QLatin1Char('Y')))
        text += QLatin1Char('Y');
    else if (track.startsWith(QLatin1Char('R')))
        text += QLatin1Char('R');
    else if (track == QLatin1String("K") || track == QLatin1String("C"))
        text += QLatin1Char('K');
    if (c.CrossingStatus.text() == QLatin1String("P"))
        text += QLatin1Char('P');
    if (IsRace() && c.Lap < list.front().Lap)
        text += QLatin1Char('-');
    return text;
}

QString LineChartModel::CellText(int column, int row) const
{
    const int n = TimeLineCount();
    if (column < 0 || row < 0 || n == 0)
        return {};
    if (column == 0)
        return row >= 2 ? QString::number(row - 1) : QString();
    const int g = (column - 1) / n;
    const int t = (column - 1) % n;
    if (row == 0)
        return t == 0 ? LapLabel(g) : QString();
    if (row == 1)
        return column < ColumnCount() ? race_->TrackModel.TimeLines.at(t).Name : QString();
    const QList<TCrossingInfo>& list = *ListOf(g, t);
    return row - 2 < list.size() ? CrossingText(list, row - 2) : QString();
}

bool LineChartModel::ColumnHidden(int column) const
{
    const int n = TimeLineCount();
    if (column < 1 || n == 0)
        return false;
    const TTimeLine& line = race_->TrackModel.TimeLines.at((column - 1) % n);
    return line.Distance < 0 || line.Name != line.TrackLine || line.Name.trimmed().isEmpty();
}

QString LineChartModel::LapLabel(int group) const
{
    const QList<TCrossingInfo>& first = *ListOf(group, 0);
    if (first.isEmpty())
        return {};
    const double units = SessionTimeDivisor(race_->CurrentSession);
    return QString::number(first.front().Lap) + QStringLiteral(" L (") +
           FormatSeconds(double(first.front().TimeOfDay) / 1000.0 / units, true, 4) + QLatin1Char(')');
}

QString LineChartModel::IndexLap(int group) const
{
    const QList<TCrossingInfo>& first = *ListOf(group, 0);
    return first.isEmpty() ? QString() : PadLeft(QString::number(first.front().Lap), 3, QStringLiteral(" "));
}

QString LineChartModel::IndexTime(int group) const
{
    const QList<TCrossingInfo>& first = *ListOf(group, 0);
    if (first.isEmpty())
        return {};
    const double units = SessionTimeDivisor(race_->CurrentSession);
    return FormatSeconds(double(first.front().TimeOfDay) / 1000.0 / units, false, 0);
}

LineChartModel& TheLineChartModel()
{
    static LineChartModel model(TheRaceModel(), &TheSessionDatabase());
    return model;
}
