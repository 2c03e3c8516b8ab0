#include "feed/flagperiods.h"

#include "feed/feeddispatch.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

int32_t TimeUnits(double seconds, int32_t unitsPerMs)
{
    return RoundToInt(seconds * 1000.0 * unitsPerMs);
}

} // namespace

bool StartsWithFlag(const QString& status, char letter)
{
    return !status.isEmpty() && status.front() == QLatin1Char(letter);
}

bool StartsWithFlag(std::string_view status, char letter)
{
    return !status.empty() && status.front() == letter;
}

void ReadFlagNumber(std::string_view field, int32_t& number)
{
    try {
        number = ParseFeedInt(field, true);
    } catch (const FeedConversionError&) {
    }
}

int32_t SessionTimeUnits(const TSessionInfo& session)
{
    return session.TimeDivisor > 0 ? session.TimeDivisor : 1;
}

void TakeSessionTotals(TFlagInfo& period, const TSessionInfo& session)
{
    const int32_t units = SessionTimeUnits(session);
    // The totals before the running period: a feed whose totals lag the session clock (the
    // running period taken off a total that does not hold it yet) would make them negative, a
    // time no one can read in the flag times; they are kept at 0 then.
    period.GreenTime = TimeUnits(std::max(0.0, session.GreenTime), units);
    period.YellowTime = TimeUnits(std::max(0.0, session.YellowTime), units);
    period.RedTime = TimeUnits(std::max(0.0, session.RedTime), units);
    period.GreenLaps = session.GreenLaps;
    period.YellowLaps = session.YellowLaps;
    period.NumYellows = session.NumYellows;
    period.LeadChanges = session.LeadChanges;
    period.AverageSpeed = session.AverageSpeed;
    period.Elapsed = TimeUnits(session.LastFlagChangeElapsed, units);
}

std::optional<int32_t> RunningLeaderLap(const RaceModel& model)
{
    if (PlacesInOrdering(model.MainOrder) < 1)
        return std::nullopt;
    const int32_t leader = model.MainOrder[1].CompetitorIndex;
    if (leader < 0 || leader >= model.CompetitorList.size())
        return std::nullopt;
    const TCompetitorInfo& car = model.CompetitorList[leader];
    // A car of the feed's snapshot (a race met in progress) has no lap index until it completes
    // its next lap: it is on the lap after the laps it has completed, not on lap 0.
    if (car.CurrentLapIndex == 0 && car.Laps > 0)
        return car.Laps + 1;
    return car.CurrentLapIndex;
}

QString RunningLeaderNumber(const RaceModel& model)
{
    if (PlacesInOrdering(model.MainOrder) < 1)
        return {};
    const int32_t leader = model.MainOrder[1].CompetitorIndex;
    if (leader < 0 || leader >= model.CompetitorList.size())
        return {};
    return model.CompetitorList[leader].Number;
}

SqlTable* WritableFlagTimes(const FeedContext& context)
{
    if (!context.Database || !context.Model.DatabaseLoggingEnabled)
        return nullptr;
    SqlTable* table = context.Database->FlagTimesTable.get();
    return table && table->isOpen() ? table : nullptr;
}

bool EditLastFlagRow(SqlTable& table, const QString& session)
{
    // The last period's row is the one added last, whatever index the table is shown in.
    const QString shownIndex = table.currentIndex();
    table.setCurrentIndex(QStringLiteral("Primary"));
    const bool found = table.last() && table.field(u"SessionCode").toString() == session;
    table.setCurrentIndex(shownIndex);
    if (found)
        table.edit();
    return found;
}

void BeginFlagRow(SqlTable& table, const QString& session, bool newPeriod)
{
    if (!newPeriod && EditLastFlagRow(table, session))
        return;
    table.insert();
    table.setField(u"SessionCode", session);
}

void SetFlagStartTimeOfDay(SqlTable& table, const TSessionInfo& session)
{
    if (session.TimeOfDay > 0)
        table.setField(u"TOD", session.TimeOfDay + session.TimeOfDayOffsetHours / 24.0);
}

void SetFlagTotalColumns(SqlTable& table, const TFlagInfo& period)
{
    table.setField(u"TrackStatus", period.TrackStatus);
    table.setField(u"GreenTime", period.GreenTime);
    table.setField(u"GreenLaps", period.GreenLaps);
    table.setField(u"YellowTime", period.YellowTime);
    table.setField(u"YellowLaps", period.YellowLaps);
    table.setField(u"RedTime", period.RedTime);
    table.setField(u"NumYellows", period.NumYellows);
    table.setField(u"LeadChanges", period.LeadChanges);
    table.setField(u"AverageSpeed", period.AverageSpeed);
    table.setField(u"ElapsedTime", period.Elapsed);
}
