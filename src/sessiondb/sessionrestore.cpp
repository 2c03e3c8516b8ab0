#include "sessiondb/sessionrestore.h"

#include "model/bests.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/flagletters.h"
#include "model/lapchart.h"
#include "model/lapvalues.h"
#include "model/rankorders.h"
#include "model/rankrules.h"
#include "model/rollinglap.h"
#include "model/sessionbounds.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "model/trackorder.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/restorecontext.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqltable.h"
#include "sessiondb/trackdefinition.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

QString HandleName(const std::unique_ptr<SqlTable>& handle, const char* fallback)
{
    return handle ? handle->tableName() : QString::fromLatin1(fallback);
}

// The statement that makes the restore's index on a table.
QByteArray RestoreIndexStatement(const QString& table, const char* columns)
{
    return "CREATE INDEX IF NOT EXISTS " + QuoteSqlName(table + QStringLiteral("_Restore")).toUtf8() + " ON " +
           QuoteSqlName(table).toUtf8() + " (" + columns + ")";
}

// The restore's indexes: table and columns.
struct RestoreIndex
{
    QString table;
    const char* columns;
};

std::vector<RestoreIndex> RestoreIndexes(const QString& sessionLog, const QString& sectionLog,
                                         const QString& crossingLog)
{
    return {{sessionLog, "SessionCode, Number, Laps"},
            {sectionLog, "SessionCode, Number, Lap"},
            {crossingLog, "SessionCode, Number, Lap"}};
}

// Indexes that let each car's rows be read without walking the whole table: created once per
// database file, and only when the table is there. A database that cannot take them (read-only)
// restores without them.
void EnsureRestoreIndexes(SqlDatabase& db, const QString& sessionLog, const QString& sectionLog,
                          const QString& crossingLog)
{
    for (const RestoreIndex& w : RestoreIndexes(sessionLog, sectionLog, crossingLog)) {
        try {
            if (!db.tableExists(w.table))
                continue;
            db.exec(RestoreIndexStatement(w.table, w.columns));
        } catch (const SqlError& e) {
            qWarning("Session restore: no index on %s: %s", qPrintable(w.table), qPrintable(e.text()));
        }
    }
}

QString DisplayName(const SqlDatabase& db)
{
    return QFileInfo(db.fileName()).completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '));
}

void SetPhase1Text(RestoreContext& c)
{
    if (c.PercentDone > 0) {
        const double elapsed = c.SecondsSince(c.RestoreStartedAt);
        c.ProgressText = QStringLiteral("Loading Session") + kRestoreLineBreak + c.DisplayName + kRestoreLineBreak +
                         c.PercentText() + QStringLiteral("%") + kRestoreLineBreak +
                         QStringLiteral("Phase 1: Elapsed: ") + FormatSeconds(elapsed, true, 0) + kRestoreLineBreak +
                         QStringLiteral(" Estimated: ") + FormatSeconds(100.0 / c.PercentDone * elapsed, true, 0);
    } else {
        c.ProgressText = QStringLiteral("Loading Session ") + kRestoreLineBreak + c.DisplayName + kRestoreLineBreak +
                         c.PercentText() + QStringLiteral("%");
    }
}

void ShowEndText(RestoreContext& c)
{
    c.PercentDone = 100;
    c.ProgressText = QStringLiteral("Loaded Session ") + kRestoreLineBreak + c.DisplayName + kRestoreLineBreak +
                     QStringLiteral(" Load Time: ") + FormatSeconds(c.SecondsSince(c.RestoreStartedAt), true, 0);
    ShowRestoreProgress(c);
}

// Moves the handle to the session to restore: the one that started at `sessionStart`, else the
// latest. False when the table holds no session; `latest` tells whether the latest was taken.
bool ChooseSession(SqlTable& sessionInfo, double sessionStart, bool& latest)
{
    sessionInfo.open();
    sessionInfo.setCurrentIndex(FindOrCreateSortIndex(QStringLiteral("StartDateTime"), QString(), sessionInfo));
    latest = !(sessionStart > 0 && sessionInfo.locate(QStringLiteral("StartDateTime"), {sessionStart}));
    return !latest || sessionInfo.last();
}

// The clock of the session's last heartbeat, when the row holds it (a database of an older layout
// does not: the clock then follows the cars' rows). A time of day before 1900 is none.
void ReadSessionClock(TSessionInfo& session, SqlTable& sessionInfo)
{
    if (!sessionInfo.hasColumn(u"ClockTOD") || !sessionInfo.hasColumn(u"ClockElapsed"))
        return;
    const QVariant timeOfDay = sessionInfo.field(u"ClockTOD");
    const QVariant elapsed = sessionInfo.field(u"ClockElapsed");
    if (!timeOfDay.isNull() && timeOfDay.toDouble() >= 1) {
        session.TimeOfDay = timeOfDay.toDouble();
        session.TimeOfDayText = FormatClockTime(session.TimeOfDay + session.TimeOfDayOffsetHours / 24.0);
        const double secondsOfDay = std::round((session.TimeOfDay - std::floor(session.TimeOfDay)) * 86400.0);
        session.TimeOfDayMs = int64_t(secondsOfDay) % 86400 * 1000 * std::max(1, session.TimeDivisor);
    }
    if (!elapsed.isNull() && elapsed.toDouble() > 0)
        session.ElapsedSeconds = elapsed.toDouble();
    // The time to go the heartbeat gave, and the session's length that it made of it.
    const QVariant remaining =
        sessionInfo.hasColumn(u"ClockRemaining") ? sessionInfo.field(u"ClockRemaining") : QVariant();
    if (!remaining.isNull() && remaining.toDouble() > 0) {
        session.RemainingSeconds = remaining.toDouble();
        session.TimeRemainingText = FormatSeconds(session.RemainingSeconds, true, 0);
        session.SessionLength = session.ElapsedSeconds + session.RemainingSeconds;
    }
}

void ReadSessionRow(RaceModel& model, SqlTable& sessionInfo)
{
    TSessionInfo& session = model.CurrentSession;
    const auto read = [&sessionInfo](const char* column, QString& field) {
        const QVariant v = sessionInfo.field(QString::fromLatin1(column));
        if (!v.isNull())
            field = v.toString();
    };
    read("SessionCode", session.SessionCode);
    read("EventName", session.EventName);
    read("RunName", session.RunName);
    read("RunType", session.RunType);
    if (sessionInfo.hasColumn(u"Series"))
        read("Series", session.Series);
    // The times of the rows are in the units the session was recorded with; a database of an
    // older layout holds no divisor, and the feed's times are then milliseconds.
    int32_t divisor = 1;
    if (sessionInfo.hasColumn(u"TimeDivisor")) {
        const QVariant v = sessionInfo.field(u"TimeDivisor");
        if (!v.isNull() && (v.toInt() == 1 || v.toInt() == 10))
            divisor = v.toInt();
    }
    session.TimeDivisor = divisor;
    session.TimeDigits = divisor == 10 ? 4 : 3;
    ReadSessionClock(session, sessionInfo);
}

// The flag periods, one per row: the flag decoders go on with the last one (a repeat of its flag
// rewrites its row) instead of opening a period, and a row, a second time.
void RestoreFlagHistory(RestoreContext& c, const QString& flagTable)
{
    SqlStatement q = c.Db.prepare("SELECT * FROM " + TableName(flagTable) + " WHERE SessionCode = ? ORDER BY IDX");
    q.bindText(1, c.Model.CurrentSession.SessionCode);
    const RowColumns cols(q);
    ArrayOfFlagInfo& history = c.Model.FlagHistory;
    history.clear();
    while (q.step()) {
        TFlagInfo period;
        ReadText(q, cols["TrackStatus"], period.TrackStatus);
        ReadText(q, cols["Leader"], period.Leader);
        ReadInt(q, cols["ElapsedTime"], period.Elapsed);
        ReadInt(q, cols["LeaderLap"], period.LeaderLap);
        ReadInt(q, cols["GreenTime"], period.GreenTime);
        ReadInt(q, cols["GreenLaps"], period.GreenLaps);
        ReadInt(q, cols["YellowTime"], period.YellowTime);
        ReadInt(q, cols["YellowLaps"], period.YellowLaps);
        ReadInt(q, cols["RedTime"], period.RedTime);
        ReadInt(q, cols["NumYellows"], period.NumYellows);
        ReadInt(q, cols["LeadChanges"], period.LeadChanges);
        ReadDouble(q, cols["AverageSpeed"], period.AverageSpeed);
        history.append(period);
    }
}

// The flag in force and the session's flag totals as the last flag period's row holds them (every
// flag message of a period rewrites its row), and the clock texts of the elapsed time the cars'
// rows gave. Only the rows of the restored session count: a database can hold several.
void RestoreFlagState(RestoreContext& c, const QString& flagTable)
{
    TSessionInfo& session = c.Model.CurrentSession;
    if (c.Db.tableExists(flagTable)) {
        RestoreFlagHistory(c, flagTable);
        SqlStatement q =
            c.Db.prepare("SELECT * FROM " + TableName(flagTable) + " WHERE SessionCode = ? ORDER BY IDX DESC LIMIT 1");
        q.bindText(1, c.Model.CurrentSession.SessionCode);
        const RowColumns cols(q);
        if (q.step()) {
            const double unitsPerSecond = 1000.0 * std::max(1, session.TimeDivisor);
            const auto seconds = [&](const char* column, double& field) {
                int64_t units = 0;
                if (ReadInt64(q, cols[column], units))
                    field = double(units) / unitsPerSecond;
            };
            ReadText(q, cols["TrackStatus"], session.TrackStatus);
            seconds("GreenTime", session.GreenTime);
            seconds("YellowTime", session.YellowTime);
            seconds("RedTime", session.RedTime);
            ReadInt(q, cols["GreenLaps"], session.GreenLaps);
            ReadInt(q, cols["YellowLaps"], session.YellowLaps);
            ReadInt(q, cols["NumYellows"], session.NumYellows);
            ReadInt(q, cols["LeadChanges"], session.LeadChanges);
            ReadDouble(q, cols["AverageSpeed"], session.AverageSpeed);
            // The period in force began at its row's elapsed time; a row without one (an older
            // database) has the totals run up to the end of what was recorded.
            session.LastFlagChangeElapsed = session.ElapsedSeconds;
            seconds("ElapsedTime", session.LastFlagChangeElapsed);
        }
    }
    if (!session.TrackStatus.isEmpty()) {
        SetSessionStateOfFlag(session, session.TrackStatus.front());
        if (session.TrackStatus.front() == QLatin1Char('G') || session.TrackStatus.front() == QLatin1Char('Y'))
            session.LastFlag = session.TrackStatus;
    }
    session.ElapsedText = FormatSeconds(session.ElapsedSeconds, true, 0);
}

// Phase 1: every car of the session with its entry, result and stints.
void RestoreCompetitors(RestoreContext& c, const SessionDatabase& db)
{
    RaceModel& model = c.Model;
    const QString table = HandleName(db.CompetitorsTable, "Competitors");
    const QByteArray where = " FROM " + QuoteSqlName(table).toUtf8() + " WHERE SessionCode = ?";
    SqlStatement count = c.Db.prepare("SELECT count(*)" + where);
    count.bindText(1, model.CurrentSession.SessionCode);
    const int64_t rows = count.step() ? count.int64(0) : 0;

    // In the order the live program met the cars (their rows' order), which orders cars that tie.
    SqlStatement q = c.Db.prepare("SELECT *" + where + " ORDER BY IDX");
    q.bindText(1, model.CurrentSession.SessionCode);
    const RowColumns cols(q);
    const QString sessionTable = HandleName(db.SessionTable, "Session");
    const QString stintsTable = HandleName(db.StintsTable, "Stints");
    int64_t row = 0;
    while (!model.AbortRestore && q.step()) {
        c.PercentDone = rows > 0 ? double(row) / double(rows) * 100.0 : 0.0;
        ++row;
        SetPhase1Text(c);
        ShowRestoreProgress(c);
        QString number;
        if (!ReadText(q, cols["Number"], number))
            continue;
        const int i = FindCompetitor(model, number, -1, true, -1, false);
        if (i < 0)
            continue;
        RestoreEntryRow(c, i, q, cols);
        RestoreResultRow(c, i, sessionTable);
        RestoreStints(c, i, stintsTable);
    }
}

// The per-car values of phase 3 that the database does not hold.
void ComputeCarValues(RestoreContext& c, TCompetitorInfo& car)
{
    RaceModel& model = c.Model;
    if (car.FastLap >= 0 && car.FastLap < car.LapTimes.size())
        car.BestLap = car.LapTimes[car.FastLap];

    // The optimal lap: the sum of the car's best sector times, 0 when a sector has none.
    car.BestSections.LapTime = 0;
    for (const TSectionData& section : model.TrackModel.Sections) {
        if (!section.Kind.contains(QLatin1Char('S')) || section.Kind.contains(QLatin1Char('P')))
            continue;
        try {
            const int k = FindSection(model, section.Name);
            if (k < 0 || k >= car.BestSections.Sections.size() || car.BestSections.Sections[k].SectionTime <= 0) {
                car.BestSections.LapTime = 0;
                break;
            }
            car.BestSections.LapTime += car.BestSections.Sections[k].SectionTime;
        } catch (const std::exception&) {
            ShowUserMessage(model, QStringLiteral("Competitor:") + car.Number);
        }
    }

    RecomputeLapValues(model, car, SecondFastRule::AnyLap);
    // The place it held before its last lap, which the position's change marker shows.
    car.PreviousPosition = PositionBeforeLap(car, car.Laps - 1, ClampToInt32(car.StartPosition));
}

// The laps after its last completed one that a car's crossings can lie in: the lap in progress,
// and the lap after it when the car crossed the start/finish line and the message of the lap it
// ended had not come yet (the feed sends the passing first).
constexpr qsizetype kLapsAfterCompleted = 2;

// The latest crossing of the car's lap begun at the start/finish line before the message of the
// lap it ended came, else of its lap in progress, else of its last completed lap: lap and
// timing-line index, or -1 and -1.
std::pair<qsizetype, qsizetype> LastCrossing(const TCompetitorInfo& car, qsizetype lines)
{
    const qsizetype inProgress = qsizetype(car.Laps) + 1;
    for (const qsizetype lap : {inProgress + 1, inProgress, inProgress - 1}) {
        if (lap < 0 || lap >= car.LapTimes.size())
            continue;
        const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
        qsizetype found = -1;
        for (qsizetype j = 0; j < crossings.size() && j < lines; ++j)
            if (crossings.at(j).ElapsedTime > 0 &&
                (found < 0 || crossings.at(j).ElapsedTime > crossings.at(found).ElapsedTime))
                found = j;
        if (found >= 0)
            return {lap, found};
    }
    return {-1, -1};
}

// Where the car was at the end: its lap in progress and the last timing line it crossed, as the
// crossing decoder leaves them (the lap's start at its latest start/finish crossing, the section
// entered, the gap on track and the car ahead there).
void PlaceAtLastCrossing(RaceModel& model, TCompetitorInfo& car)
{
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const auto [lap, line] = LastCrossing(car, lines.size());
    if (line < 0)
        return;
    car.CurrentLapIndex = car.Laps + 1;
    // A lap the car has crossed a line of holds every section, timed or not, as the crossings
    // left it.
    if (lap == car.CurrentLapIndex) {
        TLapTimes& current = car.LapTimes[lap];
        if (current.Sections.size() < model.TrackModel.Sections.size())
            current.Sections.resize(model.TrackModel.Sections.size());
    }
    if (lap > car.CurrentLapIndex)
        car.CurrentLapIndex = ClampToInt32(lap);
    const TCrossingInfo& crossing = car.LapTimes.at(lap).Crossings.at(line);
    TTelemetryData& position = car.Telemetry;
    position.CurrentTimeLine = ClampToInt32(line);
    position.CurrentGroupLine = FindTimeLine(model, lines.at(line).TrackLine, false);
    position.LastLine = lines.at(line).Name;
    position.LineElapsed = ClampToInt32(crossing.ElapsedTime);
    position.LineTrackStatus = crossing.TrackStatus.text();
    car.SectionEntryElapsed = crossing.ElapsedTime;
    car.GapOnTrack = ClampToInt32(crossing.GapOnTrack);
    car.PriorCar = crossing.PriorCar;
    car.LapStartElapsed = std::max(
        car.LapStartElapsed, LapStartBefore(model.TrackModel, car.LapTimes, lap, std::numeric_limits<int64_t>::max()));
    car.LapElapsed = car.SectionEntryElapsed - car.LapStartElapsed;
    UpdateTrackPosition(model, car);
}

// A car whose last crossing was of the start/finish line, before the message of the lap it ended
// came, had that lap counted by the crossing: its laps, elapsed time and time of day as the
// crossing decoder leaves them until the message follows.
void CountStartFinishCrossing(RaceModel& model, TCompetitorInfo& car)
{
    const TSessionInfo& session = model.CurrentSession;
    const qsizetype lap = qsizetype(car.Laps) + kLapsAfterCompleted;
    if (car.CurrentLapIndex != lap || lap >= car.LapTimes.size())
        return;
    const int64_t start = LapStartBefore(model.TrackModel, car.LapTimes, lap, std::numeric_limits<int64_t>::max());
    if (start <= 0 || car.ElapsedTime >= start)
        return;
    const TCrossingInfo* crossing = nullptr;
    for (const TCrossingInfo& c : car.LapTimes.at(lap).Crossings)
        if (c.ElapsedTime == start)
            crossing = &c;
    const QString flag = crossing ? crossing->TrackStatus.text() : QString();
    if (!flag.isEmpty() && !IsAsciiText(flag, "C"))
        car.TrackStatus = flag;
    if (!IsAsciiText(car.TrackStatus, "K"))
        ++car.Laps;
    // The flag of the lap the crossing ended.
    if (!flag.isEmpty())
        car.LapTimes[lap - 1].TrackStatus = flag;
    if (!IsAsciiText(session.TrackStatus, "U") && !IsAsciiText(session.TrackStatus, "R")) {
        car.ElapsedTime = start;
        car.TimeOfDay =
            start + session.StartTimeOfDay + RoundToInt64(session.RedTime * SessionTimeDivisor(session) * 1000.0);
    } else {
        car.ElapsedTime = -1;
        car.TimeOfDay = session.TimeOfDayMs;
    }
}

// The race's lap and its leader as the latest completed lap of a car in first place left them: the
// lap that car went on to.
void PlaceSessionLeaderLap(RaceModel& model)
{
    TSessionInfo& session = model.CurrentSession;
    if (!IsRaceSession(session))
        return;
    const TCompetitorInfo* leader = nullptr;
    int32_t leaderLap = 0;
    int64_t leaderElapsed = 0;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        for (qsizetype lap = std::min<qsizetype>(car.Laps, car.LapTimes.size() - 1); lap >= 1; --lap) {
            const TLapTimes& record = car.LapTimes.at(lap);
            if (record.Position != 1 || record.ElapsedTime <= 0)
                continue;
            if (!leader || record.ElapsedTime > leaderElapsed) {
                leader = &car;
                leaderLap = int32_t(lap);
                leaderElapsed = record.ElapsedTime;
            }
            break;
        }
    }
    if (!leader)
        return;
    session.CurrentLap = leaderLap + 1;
    session.LeaderNumber = leader->Number;
}

// The status and the gap texts the live car ended with. The result row holds the status and the
// differences of the car's latest completed-lap message as the feed sent them; the program keeps
// its own word over the feed's "Active" for a car it holds in the pit lane (a new car stands there
// until it crosses a line, a crossing of a pit line puts it there), a crossing that came after
// that message sets the status as the crossing decoder does (a car back on track from the pit
// lane is "Active" again, whatever the message said), and in a race it keeps the
// texts of the car's last completed lap while the car runs. `crossingsKept`: the session's rows
// hold crossings at all (a database written without them says nothing of where a car was).
void TakeLiveStatusAndGaps(RaceModel& model, TCompetitorInfo& car, bool crossingsKept)
{
    const auto [lap, line] =
        crossingsKept ? LastCrossing(car, model.TrackModel.TimeLines.size()) : std::pair<qsizetype, qsizetype>{-1, -1};
    if (line >= 0) {
        const TCrossingInfo& crossing = car.LapTimes.at(lap).Crossings.at(line);
        // A crossing after the car's last completed-lap message has the last word on its status,
        // as the crossing decoder gives it.
        const int64_t lapMessage = car.Laps >= 0 && car.Laps < car.LapTimes.size()
                                       ? car.LapTimes.at(car.Laps).ElapsedTime
                                       : std::numeric_limits<int64_t>::max();
        const bool afterLapMessage = crossing.ElapsedTime > lapMessage;
        if ((afterLapMessage || car.Status == QLatin1String("Active")) &&
            FlagIn(crossing.TrackStatus.text(), "GKRUY")) {
            if (IsAsciiText(crossing.CrossingStatus.text(), "P") && InPitLane(model, int32_t(line)))
                car.Status = QStringLiteral("In Pit");
            else if (afterLapMessage)
                car.Status = QStringLiteral("Active");
        }
    } else if (car.Status == QLatin1String("Active") && crossingsKept) {
        car.Status = QStringLiteral("IN PIT");
    }
    if (IsRaceSession(model.CurrentSession) && car.Status == QLatin1String("Active") && car.Laps >= 1 &&
        car.Laps < car.LapTimes.size()) {
        const TLapTimes& last = car.LapTimes.at(car.Laps);
        if (!last.DiffText.isEmpty() || !last.GapText.isEmpty()) {
            car.DiffText = last.DiffText;
            car.GapText = last.GapText;
        }
    }
}

// The gap on track the live car ended with, and its text. Each crossing gives the car its gap to
// the line's car before (in a race at every line, else not at the pit lines); a crossing with no
// car before it to measure from gives none, and the text stays that of the crossing before.
void TakeGapOnTrack(RaceModel& model, TCompetitorInfo& car)
{
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const bool race = IsRaceSession(model.CurrentSession);
    std::vector<const TCrossingInfo*> crossings;
    for (qsizetype lap = std::max<qsizetype>(car.Laps - 1, 0); lap <= qsizetype(car.Laps) + kLapsAfterCompleted;
         ++lap) {
        if (lap >= car.LapTimes.size())
            break;
        const QList<TCrossingInfo>& lineCrossings = car.LapTimes.at(lap).Crossings;
        for (qsizetype t = 0; t < lineCrossings.size() && t < lines.size(); ++t)
            if (lineCrossings.at(t).ElapsedTime > 0 && (race || !lines.at(t).IsPitLine))
                crossings.push_back(&lineCrossings.at(t));
    }
    if (crossings.empty())
        return;
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const TCrossingInfo* a, const TCrossingInfo* b) { return a->ElapsedTime > b->ElapsedTime; });
    car.GapOnTrack = ClampToInt32(crossings.front()->GapOnTrack);
    if (car.GapOnTrack > 0)
        return;
    const auto measured = std::find_if(crossings.cbegin(), crossings.cend(),
                                       [](const TCrossingInfo* crossing) { return crossing->GapOnTrack > 0; });
    if (measured == crossings.cend())
        return;
    car.GapOnTrack = ClampToInt32((*measured)->GapOnTrack);
    UpdateGapOnTrackText(model, car);
    car.GapOnTrack = ClampToInt32(crossings.front()->GapOnTrack);
}

// The live figures of the lap in progress as the car's last crossing left them. When that crossing
// ended the car's last completed lap, the lap's message had not come yet (the feed sends the
// passing first): the lap was projected from the fast lap and time that the message of the lap
// before named, which the last lap may have bettered since.
void ProjectAtLastCrossing(RaceModel& model, const QHash<int32_t, FastLapOfRow>& fastLapsBefore, int32_t index,
                           TCompetitorInfo& car)
{
    const auto before = fastLapsBefore.constFind(index);
    const bool endedLastLap = before != fastLapsBefore.cend() && car.Laps >= 1 && car.Laps < car.LapTimes.size() &&
                              car.LapTimes.at(car.Laps).ElapsedTime > 0 &&
                              car.SectionEntryElapsed == car.LapTimes.at(car.Laps).ElapsedTime;
    if (!endedLastLap) {
        UpdateRollingLap(model, car);
        return;
    }
    WithFastLapBefore(car, before->Lap, before->Time, nullptr, [&] { UpdateRollingLap(model, car); });
}

// Where every timing line was last crossed, as the crossing decoder keeps it for the gap of the
// next car there (the latest crossing and its car), and the session's start time of day that the
// crossing rows were written with when the session's row holds none (the live program learns it
// from the feed after the run information, and does not store it), with the start date-time the
// section-time message makes of it.
void PlaceLastCrossingsOfLines(RaceModel& model)
{
    TSessionInfo& session = model.CurrentSession;
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const TCrossingInfo* latest = nullptr;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        // Every lap: a line that cars seldom cross (one of the pit lane) was last crossed by a car
        // laps ago.
        for (qsizetype lap = 0; lap < car.LapTimes.size(); ++lap) {
            const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
            for (qsizetype t = 0; t < crossings.size() && t < lines.size(); ++t) {
                const TCrossingInfo& crossing = crossings.at(t);
                TTimeLine& line = lines[t];
                if (crossing.ElapsedTime <= 0 || crossing.ElapsedTime < line.LastCrossingElapsed)
                    continue;
                line.LastCrossingElapsed = ClampToInt32(crossing.ElapsedTime);
                line.LastCar = car.Number;
                if (!latest || crossing.ElapsedTime > latest->ElapsedTime)
                    latest = &crossing;
            }
        }
    }
    if (session.StartTimeOfDay <= 0 && latest && latest->TimeOfDay > latest->ElapsedTime + session.TimeOfDayOffset) {
        session.StartTimeOfDay = ClampToInt32(latest->TimeOfDay - latest->ElapsedTime - session.TimeOfDayOffset);
        // The live program dates the session by its first heartbeat: here the day the session
        // started on, by the clock of its last one.
        if (session.StartDate == 0 && session.TimeOfDay >= 1)
            session.StartDate = ClampToInt32(std::trunc(session.TimeOfDay - session.ElapsedSeconds / 86400.0));
        if (session.StartDate > 0)
            session.StartDateTime = StartDateTimeOf(session);
    }
    for (TTimeLine& line : lines)
        if (line.LastCrossingElapsed > 0)
            line.LastCrossingTimeOfDay = int64_t(session.StartTimeOfDay) + line.LastCrossingElapsed;
}

// The stops of the result row stand over those counted from the pit-section rows: the feed counts
// a stop at the pit-in line, the rows count pit-section times.
void KeepStoredPitStops(const RestoreContext& c, int32_t competitor, TCompetitorInfo& car)
{
    const auto stored = c.PitStopsOfResultRows.constFind(competitor);
    if (stored == c.PitStopsOfResultRows.cend())
        return;
    if (stored->PitStops)
        car.PitStops = *stored->PitStops;
    if (stored->LastPitLap) {
        // A pit-section row of a lap after the last completed one came after the lap's message
        // that the result row holds, and moved the car's last pit lap on when the pit lane counted
        // visits then (under green, yellow or red).
        int64_t afterLastLap = 0;
        for (const TSectionTimes& stop : car.PitLaneTimes)
            if (stop.Lap > car.Laps && FlagIn(stop.TrackStatus.text(), "GRY"))
                afterLastLap = std::max<int64_t>(afterLastLap, stop.Lap);
        car.LastPitLap = std::max(*stored->LastPitLap, afterLastLap);
    }
}

void WarnSkipped(RestoreContext& c)
{
    RestoreResult& r = c.Result;
    if (r.SkippedLapRows > 0)
        r.Warnings << QStringLiteral("%1 rows with a lap number below 0 or above %2 were skipped")
                          .arg(r.SkippedLapRows)
                          .arg(kMaxRestoredLap);
    if (r.UntimedLapRows > 0)
        r.Warnings << QStringLiteral("%1 lap rows with neither a time of day nor an elapsed time were skipped")
                          .arg(r.UntimedLapRows);
    if (r.SkippedRanks > 0)
        r.Warnings
            << QStringLiteral("%1 lap rows with a Rank above %2 kept no place").arg(r.SkippedRanks).arg(MaxLapPosition);
    for (const QString& w : r.Warnings)
        qWarning("Session restore: %s", qPrintable(w));
}

} // namespace

// The steps of one restore, in order; each call of Step() runs one.
struct SessionRestoreJob::State
{
    State(RaceModel& m, RestoreProgressSink* p, bool hide, double start)
        : inProgress(m), model(m), progress(p), hideProgressForm(hide), sessionStart(start)
    {
    }

    enum class Stage { Start, Competitors, Laps, AfterLaps, Sections, End, Done };

    const RestoreInProgressScope inProgress;
    RaceModel& model;
    RestoreProgressSink* progress;
    bool hideProgressForm;
    double sessionStart;
    Stage stage = Stage::Start;
    SessionDatabase* db = nullptr;
    std::optional<RestoreContext> context;
    RestoreResult none; // the result when no context was made
    bool latest = true;
    int32_t teamCar = -1;
    int32_t car = 0; // the next car of the per-car stages

    void Step();
    void Start();
    void Competitors();
    void AfterLaps();
    void End();
};

void SessionRestoreJob::State::Start()
{
    db = model.Database;
    if (!db || !db->Session.isOpen()) {
        none.Warnings << QStringLiteral("No session database is open");
        stage = Stage::Done;
        return;
    }
    RestoreContext& c = context.emplace(model, db->Session, progress);
    c.HideProgressForm = hideProgressForm;
    c.DisplayName = DisplayName(db->Session);
    c.SessionLogName = HandleName(db->SessionLogTable, "SessionLog");
    c.SectionLogName = HandleName(db->SectionLogTable, "SectionLog");
    const QString crossingLog = HandleName(db->LineCrossingLogTable, "LineCrossingLog");
    if (db->Session.tableExists(crossingLog))
        c.CrossingLogName = crossingLog;
    EnsureRestoreIndexes(db->Session, c.SessionLogName, c.SectionLogName, crossingLog);

    // The session and its track.
    SqlTable sessionInfo(db->Session, HandleName(db->SessionInfoTable, "SessionInfo"));
    if (!ChooseSession(sessionInfo, sessionStart, latest)) {
        c.Result.Warnings << QStringLiteral("The session database holds no session");
        ShowEndText(c);
        stage = Stage::Done;
        return;
    }
    ReadSessionRow(model, sessionInfo);
    if (latest && sessionInfo.hasColumn(u"FeedTail"))
        c.Result.FeedTail = sessionInfo.field(u"FeedTail").toString().toLatin1().toStdString();
    RestoreTrackDefinition(model, sessionInfo);
    sessionInfo.close();
    c.Result.Restored = true;
    stage = Stage::Competitors;
}

// Phase 1, and between phase 1 and phase 2: class places, the lap total and the team car.
void SessionRestoreJob::State::Competitors()
{
    RestoreContext& c = *context;
    RestoreCompetitors(c, *db);
    RestoreFlagState(c, HandleName(db->FlagTimesTable, "FlagTimes"));

    PointViews(model);
    ComputeClassPositions(model);
    int64_t total = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        total += car.Laps;
    c.LapTotal = int32_t(std::clamp<int64_t>(total, 0, INT32_MAX));
    model.TeamCarIndex = -1;
    if (!model.TeamCars.isEmpty()) {
        const QString teamCarNumber = model.TeamCars.section(QLatin1Char(','), 0, 0).trimmed();
        model.TeamCarIndex = FindCompetitor(model, teamCarNumber, -1, true, -1, false);
        if (model.TeamCarIndex >= 0) {
            c.LapsDone = 0;
            RestoreLapTimes(c, model.TeamCarIndex);
            RestoreSectionTimes(c, model.TeamCarIndex);
            model.ReferenceCompetitor = model.CompetitorList[model.TeamCarIndex];
        }
    }
    teamCar = model.TeamCarIndex;

    // Phase 2 follows: the lap rows.
    c.LapsDone = 0;
    c.PhaseStartedAt = RestoreContext::Clock::now();
    car = 0;
    stage = Stage::Laps;
}

void SessionRestoreJob::State::AfterLaps()
{
    RestoreContext& c = *context;
    if (c.HideProgressForm && progress && progress->form() == RestoreProgressSink::Form::Label)
        progress->hideForm();
    PointViews(model);
    UpdateLapChartOrders(model, false);
    if (!model.LapChartOrders.isEmpty())
        ComputeLapClassPositions(model, 0, int32_t(model.LapChartOrders.size() - 1));

    // Phase 3 follows: the section and crossing rows, and the per-car values.
    c.LapsDone = 0;
    c.PhaseStartedAt = RestoreContext::Clock::now();
    car = 0;
    stage = Stage::Sections;
}

void SessionRestoreJob::State::End()
{
    RestoreContext& c = *context;
    PointViews(model);
    RecalculateBests(model);
    // The overall order the live program had, from the ranks of the result rows. Where no row
    // holds a rank, the live program had none (neither the feed nor its own count ranked the
    // cars), and the order stays empty: no car is P1 of the overall order.
    PlaceByOverallRank(model);
    // The lap in progress of every car and its live figures, which compare it with the others'.
    for (TCompetitorInfo& car : model.CompetitorList) {
        // The lap the car is on, as its completed-lap message left it: also for a car that has
        // crossed no line since (one standing in the pit lane), which the projected order places
        // by that lap.
        if (car.ElapsedTime >= 0)
            car.CurrentLapIndex = car.Laps + 1;
        PlaceAtLastCrossing(model, car);
        // The section a car was in: its entry, which no row holds, from the crossing rows.
        NoteSectionEntriesOfStoredCrossings(model, car, car.Laps, car.Laps + int32_t(kLapsAfterCompleted));
    }
    PlaceLastCrossingsOfLines(model);
    for (TCompetitorInfo& car : model.CompetitorList)
        CountStartFinishCrossing(model, car);
    PlaceSessionLeaderLap(model);
    const bool crossingsKept =
        std::any_of(model.CompetitorList.cbegin(), model.CompetitorList.cend(), [&](const TCompetitorInfo& car) {
            return LastCrossing(car, model.TrackModel.TimeLines.size()).second >= 0;
        });
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
        TCompetitorInfo& car = model.CompetitorList[i];
        TakeLiveStatusAndGaps(model, car, crossingsKept);
        TakeGapOnTrack(model, car);
        ProjectAtLastCrossing(model, c.FastLapsBeforeLastLap, int32_t(i), car);
        UpdateGapOnTrackText(model, car);
    }
    if (model.TeamCarIndex >= 0 && model.TeamCarIndex < model.CompetitorList.size())
        model.ReferenceCompetitor = model.CompetitorList[model.TeamCarIndex];
    c.Result.Aborted = model.AbortRestore;
    WarnSkipped(c);
    ShowEndText(c);
    stage = Stage::Done;
}

void SessionRestoreJob::State::Step()
{
    switch (stage) {
    case Stage::Start:
        Start();
        break;
    case Stage::Competitors:
        Competitors();
        break;
    case Stage::Laps:
        if (car < model.CompetitorList.size()) {
            if (car != teamCar)
                RestoreLapTimes(*context, car);
            ++car;
        } else {
            stage = Stage::AfterLaps;
        }
        break;
    case Stage::AfterLaps:
        AfterLaps();
        break;
    case Stage::Sections:
        if (car < model.CompetitorList.size()) {
            if (car != teamCar && !model.AbortRestore)
                RestoreSectionTimes(*context, car);
            ComputeCarValues(*context, model.CompetitorList[car]);
            KeepStoredPitStops(*context, car, model.CompetitorList[car]);
            ++car;
        } else {
            stage = Stage::End;
        }
        break;
    case Stage::End:
        End();
        break;
    case Stage::Done:
        break;
    }
}

SessionRestoreJob::SessionRestoreJob(RaceModel& model, RestoreProgressSink* progress, bool hideProgressForm,
                                     double sessionStart)
    : state_(std::make_unique<State>(model, progress, hideProgressForm, sessionStart))
{
    model.AbortRestore = false;
}

SessionRestoreJob::~SessionRestoreJob() = default;

bool SessionRestoreJob::RunFor(std::chrono::milliseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    while (state_->stage != State::Stage::Done) {
        try {
            state_->Step();
        } catch (...) {
            state_->stage = State::Stage::Done;
            throw;
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    return Done();
}

bool SessionRestoreJob::Done() const
{
    return state_->stage == State::Stage::Done;
}

const RestoreResult& SessionRestoreJob::Result() const
{
    return state_->context ? state_->context->Result : state_->none;
}

struct RestoreIndexBuild::Work
{
    std::mutex lock;
    sqlite3* db = nullptr; // while the thread has it open
    bool cancelled = false;
    std::atomic<bool> done{false};
    std::thread thread;

    void Run(const QByteArray& file)
    {
        sqlite3* connection = nullptr;
        if (sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(connection, 2000);
            bool go = false;
            {
                const std::lock_guard<std::mutex> guard(lock);
                go = !cancelled;
                db = connection;
            }
            // A table that is not there (another layout) fails its statement: nothing is made.
            for (const RestoreIndex& w : RestoreIndexes(QStringLiteral("SessionLog"), QStringLiteral("SectionLog"),
                                                        QStringLiteral("LineCrossingLog"))) {
                if (!go)
                    break;
                sqlite3_exec(connection, RestoreIndexStatement(w.table, w.columns).constData(), nullptr, nullptr,
                             nullptr);
                const std::lock_guard<std::mutex> guard(lock);
                go = !cancelled;
            }
            const std::lock_guard<std::mutex> guard(lock);
            db = nullptr;
        }
        sqlite3_close_v2(connection);
        done = true;
    }
};

RestoreIndexBuild::RestoreIndexBuild(const QString& file) : work_(std::make_shared<Work>())
{
    work_->thread = std::thread([work = work_, name = QFile::encodeName(file)] { work->Run(name); });
}

RestoreIndexBuild::~RestoreIndexBuild()
{
    Cancel();
    work_->thread.join();
}

bool RestoreIndexBuild::Done() const
{
    return work_->done;
}

void RestoreIndexBuild::Cancel()
{
    const std::lock_guard<std::mutex> guard(work_->lock);
    work_->cancelled = true;
    if (work_->db)
        sqlite3_interrupt(work_->db);
}

RestoreResult LoadSessionFromDatabase(RaceModel& model, RestoreProgressSink* progress, bool hideProgressForm,
                                      double sessionStart)
{
    SessionRestoreJob job(model, progress, hideProgressForm, sessionStart);
    job.RunFor(std::chrono::hours(24 * 365));
    return job.Result();
}
