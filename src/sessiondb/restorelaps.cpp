#include "model/classpositions.h"
#include "model/sessionbounds.h"
#include "model/tracklookups.h"
#include "sessiondb/restorecontext.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kTowStatus = QStringLiteral("T");
const QString kCheckeredStatus = QStringLiteral("K");

// The estimate of phases 2 and 3: the time the earlier phases took plus the projected duration of
// the running phase.
QString PhaseEstimate(const RestoreContext& c)
{
    const double before = std::chrono::duration<double>(c.PhaseStartedAt - c.RestoreStartedAt).count();
    const double total = before + 100.0 / c.PercentDone * c.SecondsSince(c.PhaseStartedAt);
    return FormatSeconds(total, true, 0);
}

QString Elapsed(const RestoreContext& c)
{
    return FormatSeconds(c.SecondsSince(c.RestoreStartedAt), true, 0);
}

void SetPhase2Text(RestoreContext& c)
{
    if (c.PercentDone > 0)
        c.ProgressText = QStringLiteral("Loading Session") + kRestoreLineBreak + c.DisplayName + kRestoreLineBreak +
                         c.PercentText() + QStringLiteral("%") + kRestoreLineBreak +
                         QStringLiteral("Phase 2 - Restore LapTimes") + kRestoreLineBreak +
                         QStringLiteral("Elapsed: ") + Elapsed(c) + kRestoreLineBreak + QStringLiteral(" Estimated: ") +
                         PhaseEstimate(c);
    else
        c.ProgressText = QStringLiteral("Loading Session ") + kRestoreLineBreak + c.DisplayName + kRestoreLineBreak +
                         c.PercentText() + QStringLiteral("%");
}

void SetPhase3Text(RestoreContext& c)
{
    if (c.PercentDone > 0)
        c.ProgressText = QStringLiteral("Restoring Session") + kRestoreLineBreak + c.DisplayName + QStringLiteral(" ") +
                         c.PercentText() + QStringLiteral("% ") + kRestoreLineBreak +
                         QStringLiteral("Phase 3 - section times ") + kRestoreLineBreak + QStringLiteral("Elapsed: ") +
                         Elapsed(c) + kRestoreLineBreak + QStringLiteral(" Estimated: ") + PhaseEstimate(c);
    else
        c.ProgressText = QStringLiteral("Restoring Session ") + c.DisplayName + QStringLiteral(" ") + c.PercentText() +
                         QStringLiteral("%");
}

// Improves a best-section entry (session or class) when the time is new or better; the entry
// names the car that holds it.
void ImproveHeldBest(QList<TSectionTimes>& bests, int k, const TSectionTimes& s, const QString& number)
{
    if (bests.size() < k + 1)
        bests.resize(k + 1);
    TSectionTimes& b = bests[k];
    if (b.SectionTime == 0 || b.SectionTime > s.SectionTime) {
        b.Lap = s.Lap;
        b.SectionTime = s.SectionTime;
        b.ElapsedTime = s.ElapsedTime;
        b.SectionName = number;
    }
}

// One SectionLog row into lap `lap` of the car, with its pit stop and bests.
void ApplySectionRow(RestoreContext& c, TCompetitorInfo& car, int32_t lap, const SqlStatement& q,
                     const RowColumns& cols)
{
    RaceModel& model = c.Model;
    QString name;
    if (!ReadText(q, cols["Section"], name))
        return;
    const int k = FindSection(model, name);
    if (k < 0 || k >= model.TrackModel.Sections.size())
        return;
    TLapTimes& l = car.LapTimes[lap];
    if (l.Sections.size() < k + 1)
        l.Sections.resize(k + 1);
    TSectionTimes& s = l.Sections[k];
    s.Lap = lap;
    ReadText(q, cols["Section"], s.SectionName);
    int64_t value = 0;
    if (ReadInt64(q, cols["SectionTime"], value) && value > 0)
        s.SectionTime = ClampToInt32(value);
    value = 0;
    if (ReadInt64(q, cols["ElapsedTime"], value) && value > 0)
        s.ElapsedTime = ClampToInt32(value);
    ReadText(q, cols["Status"], s.Status);
    ReadText(q, cols["TrackStatus"], s.TrackStatus);
    ReadInt(q, cols["GapOnTrack"], s.GapOnTrack);
    ReadText(q, cols["PriorCar"], s.PriorCar);
    ReadInt64(q, cols["TOD"], s.TimeOfDay);

    if (name == model.PitSectionName && l.TrackStatus != kCheckeredStatus) {
        TSectionTimes stop;
        stop.Lap = lap;
        stop.SectionName = name;
        stop.SectionTime = s.SectionTime;
        stop.ElapsedTime = s.ElapsedTime;
        stop.TrackStatus = s.TrackStatus;
        stop.GapOnTrack = s.GapOnTrack;
        stop.TimeOfDay = s.TimeOfDay;
        car.PitLaneTimes.append(stop);
        car.LastPitLap = lap;
        car.PitStops = car.PitLaneTimes.size();
    }

    if (s.SectionTime <= 0)
        return;
    QList<TSectionTimes>& own = car.BestSections.Sections;
    if (own.size() < k + 1)
        own.resize(k + 1);
    if (!(model.IgnoreInLapSectionTimes && l.Status != kTowStatus)) {
        TSectionTimes& b = own[k];
        if (b.SectionTime == 0 || b.SectionTime > s.SectionTime) {
            b.Lap = s.Lap;
            b.SectionTime = s.SectionTime;
            b.SectionName = s.SectionName;
            b.ElapsedTime = s.ElapsedTime;
        }
    }
    ImproveHeldBest(model.SessionBestSections.Sections, k, s, car.Number);
    if (car.ClassIndex >= 0 && car.ClassIndex < model.ClassTable.size())
        ImproveHeldBest(model.ClassTable[car.ClassIndex].BestSections.Sections, k, s, car.Number);
}

// One LineCrossingLog row into lap `lap` of the car.
void ApplyCrossingRow(RestoreContext& c, TCompetitorInfo& car, int32_t lap, const SqlStatement& q,
                      const RowColumns& cols)
{
    RaceModel& model = c.Model;
    QString name;
    ReadText(q, cols["TimeLine"], name);
    const int t = FindTimeLine(model, name, false);
    if (t < 0 || t >= model.TrackModel.TimeLines.size())
        return;
    TLapTimes& l = car.LapTimes[lap];
    if (l.Crossings.size() < t + 1)
        l.Crossings.resize(model.TrackModel.TimeLines.size());
    TCrossingInfo& x = l.Crossings[t];
    x.Lap = lap;
    x.Number = car.Number;
    ReadInt64(q, cols["ElapsedTime"], x.ElapsedTime);
    ReadInt64(q, cols["TOD"], x.TimeOfDay);
    ReadText(q, cols["TrackStatus"], x.TrackStatus);
    ReadText(q, cols["CrossingStatus"], x.CrossingStatus);
    ReadInt64(q, cols["GapOnTrack"], x.GapOnTrack);
    ReadText(q, cols["PriorCar"], x.PriorCar);
    ReadText(q, cols["TimeLine"], x.TimeLine);
}

// The end time of each restored section as the crossings left it live: the elapsed time of the
// crossing at its end line. The section row holds an elapsed time counted from the session's start
// time of day and the section message's time of day, both of which can stand apart from the feed's
// race clock by a little (at most kSectionEndDrift). The crossing is the end line's on the same lap
// or on the next one (a crossing is kept on the lap it starts), whichever lies nearer the row's time.
constexpr int64_t kSectionEndDrift = 5000; // milliseconds

void TakeSectionEndsFromCrossings(RaceModel& model, TCompetitorInfo& car)
{
    const int64_t divisor = std::max(1, model.CurrentSession.TimeDivisor);
    std::vector<int> endLines;
    endLines.reserve(size_t(model.TrackModel.Sections.size()));
    for (const TSectionData& section : model.TrackModel.Sections)
        endLines.push_back(FindTimeLine(model, section.EndLine, false));
    const TLapTimesArray& laps = std::as_const(car.LapTimes);
    for (qsizetype lap = 0; lap < laps.size(); ++lap)
        for (qsizetype i = 0; i < laps.at(lap).Sections.size() && i < qsizetype(endLines.size()); ++i) {
            const int line = endLines[size_t(i)];
            const int64_t held = laps.at(lap).Sections.at(i).ElapsedTime;
            if (line < 0 || held <= 0)
                continue;
            int64_t nearest = 0;
            for (const qsizetype l : {lap, lap + 1}) {
                if (l >= laps.size() || line >= laps.at(l).Crossings.size())
                    continue;
                const int64_t crossed = laps.at(l).Crossings.at(line).ElapsedTime;
                if (crossed > 0 && (nearest == 0 || std::abs(crossed - held) < std::abs(nearest - held)))
                    nearest = crossed;
            }
            // A crossing further away is another one of that line (the slot kept a later crossing).
            if (nearest > 0 && nearest != held && std::abs(nearest - held) < kSectionEndDrift * divisor)
                car.LapTimes[lap].Sections[i].ElapsedTime = ClampToInt32(nearest);
        }
}

void GrowLaps(TCompetitorInfo& car, int32_t lap)
{
    if (car.LapTimes.size() < lap + 1)
        car.LapTimes.resize(lap + 1);
}

// The SectionLog or LineCrossingLog rows of the car's laps `first` to `last` in lap order, each
// lap's rows in the order they were written.
SqlStatement& LapRowsQuery(RestoreContext& c, const QString& table, const TCompetitorInfo& car, int32_t first,
                           int32_t last)
{
    SqlStatement& q = c.Db.cached("SELECT * FROM " + TableName(table) +
                                  " WHERE SessionCode = ? AND Number = ? AND Lap BETWEEN ? AND ? ORDER BY Lap, IDX");
    q.bindText(1, c.Model.CurrentSession.SessionCode);
    q.bindText(2, car.Number);
    q.bindInt64(3, first);
    q.bindInt64(4, last);
    return q;
}

// A cursor over lap-ordered rows: the current row's lap, or -1 when the rows are done.
struct LapRows
{
    SqlStatement& q;
    RowColumns cols;
    int32_t lap = -1;

    explicit LapRows(SqlStatement& query) : q(query), cols(query) { next(); }
    void next() { lap = q.step() ? ClampToInt32(q.int64(cols["Lap"])) : -1; }
};

// The section rows of one lap while AbortRestore is clear, then every crossing row of that lap.
void ApplyLap(RestoreContext& c, TCompetitorInfo& car, int32_t lap, LapRows& sections, LapRows* crossings)
{
    GrowLaps(car, lap);
    while (sections.lap == lap && !c.Model.AbortRestore) {
        ApplySectionRow(c, car, lap, sections.q, sections.cols);
        sections.next();
    }
    if (!crossings)
        return;
    while (crossings->lap >= 0 && crossings->lap < lap)
        crossings->next();
    while (crossings->lap == lap) {
        ApplyCrossingRow(c, car, lap, crossings->q, crossings->cols);
        crossings->next();
    }
}

// Ends the read of the lap-ordered rows, so that the cached statement can be asked for again.
void Drain(LapRows& rows)
{
    rows.q.reset();
    rows.lap = -1;
}

} // namespace

RowColumns::RowColumns(const SqlStatement& query)
{
    for (int i = 0; i < query.columnCount(); ++i)
        positions_.insert(query.columnName(i).toLower(), i);
}

bool ReadText(const SqlStatement& q, int column, QString& field)
{
    if (!HasValue(q, column))
        return false;
    field = q.text(column);
    return true;
}

bool ReadText(const SqlStatement& q, int column, InternedText& field)
{
    if (!HasValue(q, column))
        return false;
    field = q.text(column);
    return true;
}

bool ReadInt(const SqlStatement& q, int column, int32_t& field)
{
    if (!HasValue(q, column))
        return false;
    field = ClampToInt32(q.int64(column));
    return true;
}

bool ReadInt64(const SqlStatement& q, int column, int64_t& field)
{
    if (!HasValue(q, column))
        return false;
    field = q.int64(column);
    return true;
}

bool ReadDouble(const SqlStatement& q, int column, double& field)
{
    if (!HasValue(q, column))
        return false;
    field = q.real(column);
    return true;
}

double RestoreContext::SecondsSince(Clock::time_point t) const
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

QString RestoreContext::PercentText() const
{
    return FormatFixedPoint(PercentDone, 5, 2);
}

void ShowRestoreProgress(RestoreContext& context)
{
    RestoreProgressSink* sink = context.Progress;
    if (!sink || sink->form() == RestoreProgressSink::Form::None)
        return;
    if (sink->form() == RestoreProgressSink::Form::StatusBar)
        sink->showText(QString(context.ProgressText).replace(kRestoreLineBreak, QStringLiteral(" - ")));
    else
        sink->showText(context.ProgressText);
}

bool AcceptRestoredLap(RestoreContext& context, int64_t lap)
{
    if (lap >= 0 && lap <= kMaxRestoredLap)
        return true;
    ++context.Result.SkippedLapRows;
    return false;
}

void RestoreLapTimes(RestoreContext& c, int32_t competitor)
{
    RaceModel& model = c.Model;
    TCompetitorInfo& car = model.CompetitorList[competitor];
    SqlStatement& q = c.Db.cached("SELECT * FROM " + TableName(c.SessionLogName) +
                                  " WHERE SessionCode = ? AND Number = ? ORDER BY IDX");
    q.bindText(1, model.CurrentSession.SessionCode);
    q.bindText(2, car.Number);
    const RowColumns cols(q);

    while (!model.AbortRestore && q.step()) {
        c.PercentDone = c.LapTotal > 0 ? double(c.LapsDone) / c.LapTotal * 100.0 : 100.0;
        SetPhase2Text(c);
        if (!HasValue(q, cols["Laps"]))
            continue;
        const int64_t storedLap = q.int64(cols["Laps"]);
        if (!AcceptRestoredLap(c, storedLap))
            continue;
        if (!HasValue(q, cols["TOD"]) && !HasValue(q, cols["ElapsedTime"])) {
            ++c.Result.UntimedLapRows;
            continue;
        }
        ShowRestoreProgress(c);
        const int32_t lap = int32_t(storedLap);
        GrowLaps(car, lap);
        TLapTimes& l = car.LapTimes[lap];
        l.Lap = lap;
        ReadText(q, cols["Driver"], l.DriverName);
        // A lap list of the lap chart grows to the highest place of its lap: a place no session
        // has is left out, and the lap keeps none.
        if (int32_t rank = 0; ReadInt(q, cols["Rank"], rank) && rank > MaxLapPosition) {
            ++c.Result.SkippedRanks;
        } else if (ReadInt(q, cols["Rank"], l.Position)) {
            if (car.BestPosition == 0 || car.BestPosition > l.Position)
                car.BestPosition = l.Position;
            if (car.WorstPosition == 0 || car.WorstPosition < l.Position)
                car.WorstPosition = l.Position;
        }
        ReadInt64(q, cols["LapTime"], l.LapTime);
        ReadInt64(q, cols["ElapsedTime"], l.ElapsedTime);
        if (!ReadInt64(q, cols["TOD"], l.TimeOfDay))
            l.TimeOfDay = q.int64(cols["ElapsedTime"]) + model.CurrentSession.StartTimeOfDay;
        ReadText(q, cols["LapStatus"], l.Status);
        // The lap keeps the gap texts its message gave, as live (Go To shows them at a moment).
        ReadGapText(model, q, cols["LapsBLeader"], cols["TimeBLeader"], l.DiffText);
        ReadGapText(model, q, cols["LapsBPrec"], cols["TimeBPrec"], l.GapText);
        ReadText(q, cols["TrackStatus"], l.TrackStatus);
        ReadInt(q, cols["GapOnTrack"], l.GapOnTrack);
        ReadText(q, cols["PriorCar"], l.PriorCar);
        ReadInt(q, cols["LeaderLap"], l.LeaderLap);
        ReadInt(q, cols["MinimumGap"], l.MinimumGap);
        ReadInt(q, cols["MinGapOnStraights"], l.MinGapOnStraights);
        ReadDouble(q, cols["TrackTemp"], l.TrackTemp);
        ReadDouble(q, cols["AmbTemp"], l.AmbTemp);
        ReadDouble(q, cols["Humidity"], l.Humidity);
        ReadDouble(q, cols["Pressure"], l.Pressure);
        ReadDouble(q, cols["WindSpeed"], l.WindSpeed);
        ReadText(q, cols["WindDirection"], l.WindDirection);
        ReadDouble(q, cols["WindChill"], l.WindChill);
        ReadDouble(q, cols["RainToday"], l.RainToday);
        ReadDouble(q, cols["RainYesterday"], l.RainYesterday);
        ++c.LapsDone;

        // The class's best lap time only ever improved with the fast time of each lap's message,
        // also with one that a later message for the same lap took back.
        FastLapOfRow fast;
        const bool fastTimeRead = ReadInt64(q, cols["FastTime"], fast.Time);
        if (fastTimeRead && car.ClassIndex >= 0 && car.ClassIndex < model.ClassTable.size())
            ImproveClassBestTime(model.ClassTable[car.ClassIndex], fast.Time);
        if (fastTimeRead && lap == car.Laps - 1 && ReadInt(q, cols["FastLap"], fast.Lap))
            c.FastLapsBeforeLastLap.insert(competitor, fast);

        // The car's best lap that was not run in another car's tow.
        if (l.GapOnTrack > model.TowThreshold && l.MinGapOnStraights > model.TowThreshold &&
            (car.NonTowFastTime == 0 || l.LapTime < car.NonTowFastTime) && l.Status == kTowStatus &&
            car.LastLapTime > model.TrackModel.MinimumLapTime && car.LastLapTime >= car.FastTime) {
            car.NonTowFastTime = ClampToInt32(l.LapTime);
            car.NonTowFastLap = lap;
            car.NonTowBestLap = l;
        }
        TSessionInfo& session = model.CurrentSession;
        const int32_t held = session.NonTowFastestIndex;
        if (held >= 0 && held < model.CompetitorList.size()) {
            const int32_t heldTime = model.CompetitorList[held].NonTowFastTime;
            if (heldTime == 0 || (car.NonTowFastTime > 0 && car.NonTowFastTime < heldTime)) {
                session.NonTowFastestIndex = competitor;
                session.NonTowFastestTime = car.NonTowFastTime;
            }
        }
    }
    q.reset();

    // A practice time at least as good as the best known so far is the overall best (its lap -1),
    // also when the entry row already made it the overall best time.
    if (car.PracticeTime > 0 && (car.OverallBestTime <= 0 || car.OverallBestTime >= car.PracticeTime)) {
        car.OverallBestTime = car.PracticeTime;
        car.OverallBestLap = -1;
    }
    if (car.FastTime > 0 && car.FastTime < car.OverallBestTime) {
        car.OverallBestTime = car.FastTime;
        car.OverallBestLap = car.FastLap;
    }
}

void RestoreSectionTimes(RestoreContext& c, int32_t competitor)
{
    TCompetitorInfo& car = c.Model.CompetitorList[competitor];
    const int32_t last = std::min(car.Laps, kMaxRestoredLap);
    // The completed laps and the lap in progress, whose sections and crossings the live screen
    // showed (its rows follow the completed laps' in lap order), and the lap after it that a
    // crossing of the start/finish line opened when the message of the lap it ended had not come.
    const int32_t lastOpen = std::min(car.Laps + 2, kMaxRestoredLap);
    LapRows sections(LapRowsQuery(c, c.SectionLogName, car, 0, lastOpen));
    // The crossing rows come through a statement of their own, so both run side by side.
    std::optional<LapRows> crossings;
    if (!c.CrossingLogName.isEmpty())
        crossings.emplace(LapRowsQuery(c, c.CrossingLogName, car, 0, lastOpen));
    for (int32_t lap = 0; lap <= lastOpen; ++lap) {
        c.PercentDone = c.LapTotal > 0 ? double(c.LapsDone) / c.LapTotal * 100.0 : 0.0;
        SetPhase3Text(c);
        ShowRestoreProgress(c);
        if (lap > last && sections.lap != lap && (!crossings || crossings->lap != lap))
            break; // no row of a lap after the completed ones: no lap record for it
        ApplyLap(c, car, lap, sections, crossings ? &*crossings : nullptr);
        if (lap <= last)
            ++c.LapsDone;
    }
    Drain(sections);
    if (crossings)
        Drain(*crossings);
    TakeSectionEndsFromCrossings(c.Model, car);
}

void RestoreLapSections(RestoreContext& c, int32_t competitor, int32_t lap)
{
    if (!AcceptRestoredLap(c, lap))
        return;
    TCompetitorInfo& car = c.Model.CompetitorList[competitor];
    LapRows sections(LapRowsQuery(c, c.SectionLogName, car, lap, lap));
    std::optional<LapRows> crossings;
    if (!c.CrossingLogName.isEmpty())
        crossings.emplace(LapRowsQuery(c, c.CrossingLogName, car, lap, lap));
    ApplyLap(c, car, lap, sections, crossings ? &*crossings : nullptr);
    Drain(sections);
    if (crossings)
        Drain(*crossings);
}
