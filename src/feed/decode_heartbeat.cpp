#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/flagperiods.h"
#include "feed/sharedfeedtext.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "sessiondb/sqltable.h"
#include "shared/timetext.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double FiveSeconds = 5.0 / 86400.0;
constexpr double ThreeDays = 3.0;

QString ShortDate(double dateTime)
{
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::trunc(dateTime)));
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

// Field 7, the laps to go: none when empty, "0" or "FFFF".
int32_t LapsToGo(std::string_view field)
{
    if (field.empty() || field == "0" || field == "FFFF")
        return 0;
    return ParseFeedInt(field, true);
}

// A race's total laps grow with the laps to go; a total above 6000 that does not agree with the
// laps to go and the leader's laps was a placeholder and is dropped.
void UpdateTotalLaps(RaceModel& model, TSessionInfo& session)
{
    if (session.LapsToGo > session.TotalLaps)
        session.TotalLaps = session.LapsToGo;
    if (PlacesInOrdering(model.MainOrder) < 1 || session.TotalLaps <= 6000)
        return;
    const int64_t leaderLaps = model.MainOrder[1].Value;
    const int64_t total = session.TotalLaps;
    const int64_t projected = int64_t(session.LapsToGo) + leaderLaps;
    if (total + 1 < projected || (session.LapsToGo >= 1 && projected < total))
        session.TotalLaps = 0;
}

// Remaining time and session length, from field 8 when the message has it, else from the length
// already known.
void UpdateRemaining(const FeedFields& fields, TSessionInfo& session)
{
    const std::string_view status = fields[4];
    if (fields.Count() > 8) {
        session.RemainingSeconds = ParseFeedInt(fields[8], true) / 1000.0 / SessionTimeUnits(session);
        const bool keepLength = session.RemainingSeconds <= 0 && !status.empty() && !StartsWithFlag(status, 'F');
        if (!keepLength)
            session.SessionLength = session.ElapsedSeconds + session.RemainingSeconds;
        return;
    }
    if (session.ElapsedSeconds > session.SessionLength && session.LapsToGo >= 1) {
        session.SessionLength = 0;
        session.RemainingSeconds = 0;
    } else if (session.SessionLength > 0 && session.SessionLength >= session.ElapsedSeconds) {
        session.RemainingSeconds = session.SessionLength - session.ElapsedSeconds;
    }
}

// The period that ends at a race heartbeat's flag change goes into the session's totals: its
// length into the green, yellow or red time and the leader's laps in it into the green or yellow
// laps. A flag message ($F) that follows puts the feed's own totals in their place.
void SettleEndedPeriod(RaceModel& model, const QString& endedStatus, double length)
{
    TSessionInfo& session = model.CurrentSession;
    const ArrayOfFlagInfo& history = model.FlagHistory;
    // The first period of the session has no entry: it began at lap 0.
    const int32_t startLap =
        !history.isEmpty() && history.last().TrackStatus == endedStatus ? history.last().LeaderLap : 0;
    const int32_t laps = std::max(RunningLeaderLap(model).value_or(startLap) - startLap, 0);
    length = std::max(length, 0.0);
    if (StartsWithFlag(endedStatus, 'G')) {
        session.GreenTime += length;
        session.GreenLaps += laps;
    } else if (StartsWithFlag(endedStatus, 'Y')) {
        session.YellowTime += length;
        session.YellowLaps += laps;
    } else if (StartsWithFlag(endedStatus, 'R')) {
        session.RedTime += length;
    }
}

// A race heartbeat whose status differs from the last period's starts a period and its row; the
// row of the period before gets its length.
void StartFlagPeriod(FeedContext& context, std::string_view status, double previousChange)
{
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;
    if (StartsWithFlag(status, 'Y'))
        ++session.NumYellows;
    TFlagInfo period;
    ReadFlagNumber(context.Message[2], period.FlagNumber);
    period.TrackStatus = FeedText(status);
    TakeSessionTotals(period, session);
    period.LeaderLap = RunningLeaderLap(model).value_or(0);
    period.Leader = RunningLeaderNumber(model);
    model.FlagHistory.append(period);

    if (SqlTable* table = WritableFlagTimes(context)) {
        if (EditLastFlagRow(*table, session.SessionCode)) {
            table->setField(u"Duration", session.ElapsedSeconds - previousChange);
            table->post();
        }
        BeginFlagRow(*table, session.SessionCode, true);
        SetFlagTotalColumns(*table, period);
        SetFlagStartTimeOfDay(*table, session);
        table->setField(u"Leader", period.Leader);
        table->setField(u"LeaderLap", period.LeaderLap);
        // The period's own length: 0 at its start, kept up by the heartbeats while it runs.
        table->setField(u"Duration", 0.0);
        table->post();
    }
}

// The running period's row shows how long the period has lasted so far.
void KeepPeriodLength(FeedContext& context)
{
    const TSessionInfo& session = context.Model.CurrentSession;
    const ArrayOfFlagInfo& history = context.Model.FlagHistory;
    if (history.isEmpty() || history.last().TrackStatus != session.TrackStatus)
        return;
    SqlTable* table = WritableFlagTimes(context);
    if (!table || !EditLastFlagRow(*table, session.SessionCode))
        return;
    table->setField(u"Duration", std::max(session.ElapsedSeconds - session.LastFlagChangeElapsed, 0.0));
    table->post();
}

// A new leader of a race's running order since the last heartbeat is a lead change.
void CountLeadChange(FeedContext& context)
{
    TTallyrig& rig = context.Tallyrig;
    TSessionInfo& session = context.Model.CurrentSession;
    const QString leader = RunningLeaderNumber(context.Model);
    if (leader.isEmpty())
        return;
    if (rig.LastLeaderSession == session.SessionCode && !rig.LastLeader.isEmpty() && rig.LastLeader != leader)
        ++session.LeadChanges;
    rig.LastLeader = leader;
    rig.LastLeaderSession = session.SessionCode;
}

void UpdateFlagState(FeedContext& context, std::string_view status)
{
    TSessionInfo& session = context.Model.CurrentSession;
    const QString current = session.TrackStatus;
    const bool race = session.RunType == QLatin1String("R");
    if (!status.empty() && !current.isEmpty() && race) {
        if (StartsWithFlag(current, 'G') || StartsWithFlag(current, 'R'))
            session.PitState = u'U';
        CountLeadChange(context);
        if (current != QLatin1StringView(status.data(), qsizetype(status.size()))) {
            const double previousChange = session.LastFlagChangeElapsed;
            session.LastFlagChangeElapsed = session.ElapsedSeconds;
            const ArrayOfFlagInfo& history = context.Model.FlagHistory;
            if (history.isEmpty() || history.last().TrackStatus != FeedText(status)) {
                SettleEndedPeriod(context.Model, current, session.ElapsedSeconds - previousChange);
                StartFlagPeriod(context, status, previousChange);
            }
        } else {
            KeepPeriodLength(context);
        }
    }
    if (!status.empty() && (StartsWithFlag(current, 'G') || StartsWithFlag(current, 'Y')))
        session.LastFlag = current;
    if (!current.isEmpty() && !StartsWithFlag(current, 'Y') && session.PitState == u'C')
        session.PitState = u'U';
    session.TrackStatus = FeedTextLike(status, current);
}

// The clock of the session's database row, which the database keeps for a restore.
void KeepSessionClock(const FeedContext& context)
{
    if (!context.Database || !context.Model.DatabaseLoggingEnabled || !context.Database->SessionInfoTable)
        return;
    const TSessionInfo& session = context.Model.CurrentSession;
    WriteSessionClock(*context.Database->SessionInfoTable, session.SessionCode, session.TimeOfDay,
                      session.ElapsedSeconds, session.RemainingSeconds);
}

// Applies the heartbeat to the session. False when it is refused: the feed's date lies ahead of
// the local clock, or the session filter does not let its session through.
bool ApplyHeartbeat(FeedContext& context)
{
    TTallyrig& rig = context.Tallyrig;
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;
    const FeedFields& fields = context.Message;
    const int32_t units = SessionTimeUnits(session);
    const bool secondFamilyTimes = rig.useQuentaXTimes && rig.QuentaSeen;

    // The clock.
    const int32_t unixSeconds = ParseFeedInt(fields[5], true);
    session.TimeOfDayMs = int64_t(unixSeconds % 86400) * 1000 * units;
    if (!secondFamilyTimes)
        session.TimeOfDayText =
            FormatClockTime(UnixSecondsToDateTime(unixSeconds) + session.TimeOfDayOffsetHours / 24.0);
    session.TimeOfDay = UnixSecondsToDateTime(unixSeconds);
    if (session.StartDate == 0)
        session.StartDate = static_cast<int32_t>(std::trunc(session.TimeOfDay));

    // A feed dated days ahead of this computer would stamp the session wrongly: such heartbeats
    // are skipped, and the user hears of it once until the clocks agree again.
    const double now = context.Now();
    if (now + ThreeDays < session.TimeOfDay) {
        if (!rig.ClockMismatch) {
            rig.ClockMismatch = true;
            rig.PostNotice(QStringLiteral("System Clock (") + ShortDate(now) +
                           QStringLiteral(") does not match data feed (") + ShortDate(session.TimeOfDay) +
                           QStringLiteral("), please check system clock."));
        }
        return false;
    }
    rig.ClockMismatch = false;

    if (!rig.PassesSessionFilter()) {
        session.TrackStatus = QStringLiteral("SESSION ") + FeedText(fields[3]) + QStringLiteral(" FILTERED");
        return false;
    }

    const std::string_view status = fields[4];
    if (status != "C" && !fields[6].empty())
        session.ElapsedSeconds = ParseFeedInt64(fields[6], true) / 1000.0 / units;
    if (!fields[2].empty())
        ReadFlagNumber(fields[2], session.FlagNumber);
    session.ElapsedText = FormatSeconds(session.ElapsedSeconds, true, 0);

    if (session.RunType == QLatin1String("R")) {
        session.LapsToGo = LapsToGo(fields[7]);
        UpdateTotalLaps(model, session);
    }

    const bool secondFamilyCurrent = secondFamilyTimes && now - rig.LastXHeartbeatTime <= FiveSeconds;
    if (!secondFamilyCurrent)
        UpdateRemaining(fields, session);
    session.TimeRemainingText = FormatSeconds(std::max(session.RemainingSeconds, 0.0), true, 0);

    if (!status.empty())
        SetSessionStateOfFlag(session, QLatin1Char(status.front()));

    UpdateFlagState(context, status);

    const QString code = FeedTextLike(fields[3], session.SessionCode);
    if (model.SessionFilter.isEmpty() && !code.isEmpty() && code != session.SessionCode)
        session.SessionCode = code;
    KeepSessionClock(context);
    return true;
}

void RecordHeartbeat(FeedContext& context)
{
    context.Tallyrig.LastHeartbeatTime = context.Now();
    context.Tallyrig.ZorvikSeen = true;
}

} // namespace

// $H: the session clock, laps to go, session state and flag periods of the main feed. A heartbeat
// without a time of day is ignored. One that fails part-way keeps what it applied and is still
// recorded as seen; the failure then goes on to the dispatcher.
int32_t DecodeHeartbeat(FeedContext& context)
{
    if (context.Message[5].empty())
        return FeedResult::None;
    bool applied = false;
    try {
        applied = ApplyHeartbeat(context);
    } catch (...) {
        RecordHeartbeat(context);
        throw;
    }
    if (applied)
        RecordHeartbeat(context);
    return FeedResult::None;
}
