#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/flagperiods.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sqltable.h"

namespace {

// The name of a flag letter; null for a letter the message does not use.
const char* FlagName(char letter)
{
    switch (letter) {
    case 'G':
        return "GREEN";
    case 'Y':
        return "YELLOW";
    case 'R':
        return "RED";
    case 'W':
        return "WHITE";
    case 'K':
        return "CHECKERED";
    case 'U':
        return "UNFLAGGED";
    default:
        return nullptr;
    }
}

// A new flag: notes it in the status line, settles the times of the period that ends and, in a
// race, closes the pit lane under yellow and opens it under green.
void ChangeFlag(RaceModel& model, const QString& flag, const char* name)
{
    TSessionInfo& session = model.CurrentSession;
    const QString old = session.TrackStatus;
    if (StartsWithFlag(old, 'G') || StartsWithFlag(old, 'Y'))
        session.LastFlag = old;
    model.StatusLine += QLatin1String(name) + QStringLiteral(" Flag at: ") + session.ElapsedText +
                        QStringLiteral(" (") + session.TimeOfDayText + QStringLiteral(") ");
    if (StartsWithFlag(old, 'G'))
        session.GreenTime = session.ElapsedSeconds - session.YellowTime;
    else if (StartsWithFlag(old, 'Y'))
        session.YellowTime = session.ElapsedSeconds - session.GreenTime;
    else if (StartsWithFlag(old, 'R'))
        session.RedTime += session.ElapsedSeconds - session.LastFlagChangeElapsed;
    session.LastFlagChangeElapsed = session.ElapsedSeconds;
    session.TrackStatus = flag;
    if (session.RunType == QLatin1String("R")) {
        if (StartsWithFlag(flag, 'G'))
            session.PitState = u'U';
        else if (StartsWithFlag(flag, 'Y'))
            session.PitState = u'C';
    }
}

// A total time of the message in seconds: a 64-bit number of time units, taken to whole
// milliseconds.
double TotalSeconds(std::string_view field, int32_t units)
{
    return static_cast<double>(ParseFeedInt64(field, true) / units) / 1000.0;
}

// The session's totals as the message gives them. The flag in force has its running period taken
// off, so that a display adding the running period does not count it twice. Throws at the first
// number that cannot be read; what was read before stays.
void ReadTotals(const FeedFields& fields, TSessionInfo& session, const QString& flag)
{
    const int32_t units = SessionTimeUnits(session);
    const double running = session.ElapsedSeconds - session.LastFlagChangeElapsed;
    if (!flag.isEmpty()) {
        const double green = TotalSeconds(fields[6], units);
        session.GreenTime = StartsWithFlag(flag, 'G') ? green - running : green;
        session.GreenLaps = ParseFeedInt(fields[7], true);
        const double yellow = TotalSeconds(fields[8], units);
        session.YellowTime = StartsWithFlag(flag, 'Y') ? yellow - running : yellow;
        session.YellowLaps = ParseFeedInt(fields[9], true);
        const double red = TotalSeconds(fields[10], units);
        session.RedTime = StartsWithFlag(flag, 'R') ? red - running : red;
    }
    if (!fields[11].empty())
        session.NumYellows = ParseFeedInt(fields[11], true);
    if (!fields[13].empty())
        session.LeadChanges = ParseFeedInt(fields[13], true);
    if (!fields[14].empty()) {
        if (const std::optional<double> speed = ParseFeedFraction(fields[14]))
            session.AverageSpeed = *speed;
    }
}

} // namespace

// $F: the flag in force and the session's flag totals. Every distinct flag opens a flag period
// (and its FlagTimes row); repeats of the same flag update the last one. Field 1 "R" marks a
// message to ignore.
int32_t DecodeFlag(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    if (fields[1] == "R")
        return FeedResult::None;
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;

    QString flag = FeedText(fields[4]);
    if (!flag.isEmpty()) {
        const char* name = FlagName(fields[4].front());
        if (!name)
            flag = session.TrackStatus; // an unknown letter changes nothing of the track state
        else if (!session.TrackStatus.isEmpty() && session.TrackStatus != flag)
            ChangeFlag(model, flag, name);
    }
    try {
        ReadTotals(fields, session, flag);
    } catch (const FeedConversionError&) {
        // The totals stop at the number that cannot be read; the period is still kept.
    }

    ArrayOfFlagInfo& history = model.FlagHistory;
    const bool newPeriod = history.isEmpty() || history.last().TrackStatus != flag;
    if (newPeriod)
        history.append(TFlagInfo());
    TFlagInfo& period = history.last();
    ReadFlagNumber(fields[2], period.FlagNumber);
    period.TrackStatus = flag;
    period.Leader = FeedText(fields[12]);
    TakeSessionTotals(period, session);
    if (const std::optional<int32_t> lap = RunningLeaderLap(model))
        period.LeaderLap = *lap;

    if (SqlTable* table = WritableFlagTimes(context)) {
        BeginFlagRow(*table, session.SessionCode, newPeriod);
        // The period's row (new, or one this session's first message had to add) holds when it began.
        if (newPeriod || table->field(u"TOD").isNull())
            SetFlagStartTimeOfDay(*table, session);
        SetFlagTotalColumns(*table, period);
        table->setField(u"Leader", period.Leader);
        table->setField(u"LeaderLap", period.LeaderLap);
        table->setField(u"Duration", session.ElapsedSeconds - session.LastFlagChangeElapsed);
        table->post();
    }
    return FeedResult::None;
}
