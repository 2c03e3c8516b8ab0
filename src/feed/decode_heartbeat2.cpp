#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/flagperiods.h"
#include "feed/tallyrig.h"
#include "model/crossingprocessing.h"
#include "model/racemodel.h"
#include "model/sessionseries.h"
#include "sessiondb/sqltable.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>

namespace {

constexpr double FiveSecondsOfDay = 5.0 / 86400.0;
constexpr double HalfAnHour = 0.020833333333333332; // of a day
constexpr int SecondHeartbeatFieldCount = 25;

bool IsGiven(std::string_view field)
{
    return !field.empty() && field != "0";
}

// One $X message being applied. Fields 14 to 18 change roles between the older layout (time of
// day in field 15) and the newer one (laps of the leader in field 19), so the fields are held
// here and replaced where the layout says.
class SecondHeartbeat
{
public:
    explicit SecondHeartbeat(FeedContext& context)
        : context_(context), rig_(context.Tallyrig), model_(context.Model), session_(context.Model.CurrentSession),
          hex_(context.Tallyrig.NumbersAreHex()), units_(SessionTimeUnits(context.Model.CurrentSession))
    {
        for (int i = 0; i < SecondHeartbeatFieldCount; ++i)
            fields_[i] = i >= 16 ? TrimFeedText(context.Message[i]) : context.Message[i];
        totalLaps_ = fields_[18];
    }

    int32_t Apply();

private:
    // The three parts of the message that $X governs only while $H does not.
    bool HeartbeatStale() const
    {
        return session_.TimeOfDayText == QLatin1String("0:00:00") || now_ - rig_.LastHeartbeatTime > FiveSecondsOfDay;
    }
    bool GovernsFlag() const { return !rig_.Switches[SwitchHeartbeat] || HeartbeatStale(); }
    bool GovernsClock() const { return rig_.useQuentaXTimes || HeartbeatStale(); }
    bool GovernsCounters() const { return HeartbeatStale(); }

    int32_t Number(int field) const { return ParseFeedInt(fields_[field], hex_); }

    void ApplyNames();
    void ApplyFlagTimes(char letter);
    void ApplyClock();
    void ApplyOlderClock(bool offsetRule);
    void ApplyCounters();
    void RecordFlagChange(char letter, double previousChange);

    FeedContext& context_;
    TTallyrig& rig_;
    RaceModel& model_;
    TSessionInfo& session_;
    const bool hex_;
    const int32_t units_;
    const double now_ = context_.Now();
    std::array<std::string_view, SecondHeartbeatFieldCount> fields_;
    std::string_view totalLaps_; // field 18, or field 14 in the older layout
    bool olderClockApplied_ = false;
    int32_t result_ = FeedResult::NoMessage;
};

void SecondHeartbeat::ApplyNames()
{
    const QString event = FeedText(fields_[4]);
    if (event.toUpper() != QLatin1String("UNKNOWN"))
        session_.EventName = event;
    const QString track = FeedText(fields_[5]);
    if (track.toUpper() != QLatin1String("UNKNOWN"))
        session_.TrackName = track;
    const std::string_view type = fields_[7];
    model_.TrackModel.Oval = type == "Oval" || type == "Indy" || type == "O" || type == "I";
}

// The accumulated times, seconds; the time of the flag now shown runs on in the session and is
// not taken from the message.
void SecondHeartbeat::ApplyFlagTimes(char letter)
{
    if (letter != 'G')
        session_.GreenTime = Number(8);
    if (letter != 'Y')
        session_.YellowTime = Number(9);
    if (letter != 'R')
        session_.RedTime = Number(10);
}

// The clock fields of the older layout. They are applied once per message: a second pass would
// read field 17, which then holds the time of day, as the start time of day.
void SecondHeartbeat::ApplyOlderClock(bool offsetRule)
{
    if (olderClockApplied_)
        return;
    olderClockApplied_ = true;
    totalLaps_ = fields_[14];
    if (!fields_[17].empty()) {
        const int32_t start = Number(17);
        if (start != session_.StartTimeOfDay) {
            if (session_.StartTimeOfDay <= 0 && start > 0)
                MoveOpenSectionTimesOfDay(model_, int64_t(start) - session_.StartTimeOfDay);
            session_.StartTimeOfDay = start;
            session_.StartDateTime = session_.StartDate + start / 86400000.0 / units_;
        }
    }
    fields_[17] = fields_[15];
    const int32_t unixSeconds = Number(15);
    session_.TimeOfDayMs = int64_t(unixSeconds % 86400) * 1000 * units_;
    const double clock = UnixSecondsToDateTime(unixSeconds);
    // This feed's clock may run in another time zone than the heartbeat's: the whole hours
    // between them are learnt once.
    if (offsetRule && session_.FeedClockOffset == 0 && session_.TimeOfDay > 0 &&
        std::fabs(session_.TimeOfDay - clock) > HalfAnHour)
        session_.FeedClockOffset = RoundToInt((session_.TimeOfDay - clock) * 24.0);
    session_.TimeOfDayText = FormatClockTime(clock + session_.FeedClockOffset / 24.0);
    if (!fields_[16].empty())
        session_.ElapsedSeconds = Number(16);
}

void SecondHeartbeat::ApplyClock()
{
    session_.RemainingSeconds = Number(13);
    session_.TimeRemainingText = FormatSeconds(std::max(session_.RemainingSeconds, 0.0), true, 0);
    session_.ElapsedText = FormatSeconds(session_.ElapsedSeconds, true, 0);
    if (session_.RemainingSeconds > 0 || session_.TrackStatus.isEmpty() || StartsWithFlag(session_.TrackStatus, 'F'))
        session_.SessionLength = session_.ElapsedSeconds + session_.RemainingSeconds;
    if (IsGiven(fields_[15]))
        ApplyOlderClock(true);
}

void SecondHeartbeat::ApplyCounters()
{
    if (!fields_[19].empty()) {
        if (!fields_[17].empty())
            session_.ElapsedSeconds = Number(17);
        const int32_t unixSeconds = Number(16);
        session_.TimeOfDayMs = int64_t(unixSeconds % 86400) * 1000 * units_;
        session_.TimeOfDayText = FormatClockTime(UnixSecondsToDateTime(unixSeconds) + session_.FeedClockOffset / 24.0);
    } else if (IsGiven(fields_[15])) {
        ApplyOlderClock(false);
    }

    if (!totalLaps_.empty())
        session_.TotalLaps = ParseFeedInt(totalLaps_, hex_);
    else if (IsGiven(fields_[14]))
        session_.TotalLaps = Number(14);
    if (!fields_[19].empty())
        session_.CurrentLap = static_cast<int32_t>(std::min<int64_t>(int64_t(Number(19)) + 1, INT32_MAX));

    if (!fields_[20].empty()) {
        session_.Series = FeedText(fields_[20]);
    } else if (session_.Series == NoSeries && !model_.ClassTable.isEmpty()) {
        // Without a series name the classes of the field make one: "GT_PRO_".
        QString series;
        for (const TClassLeader& leader : model_.ClassTable) {
            const QString name = leader.ClassName.trimmed();
            if (!name.isEmpty())
                series += name + QLatin1Char('_');
        }
        session_.Series = series.isEmpty() ? NoSeries : series;
    }
    if (!fields_[21].empty())
        session_.RunType = FeedText(fields_[21]);
    if (!fields_[22].empty())
        session_.SessionState = FeedText(fields_[22]);
    if (!fields_[24].empty())
        session_.TimeOfDayText = FeedText(fields_[24]).remove(QStringLiteral(".00"));
}

void SecondHeartbeat::RecordFlagChange(char letter, double previousChange)
{
    if (GovernsFlag()) {
        if (letter == 'G')
            session_.GreenTime = Number(8);
        else if (letter == 'R')
            session_.RedTime = Number(10);
        else if (letter == 'Y')
            session_.YellowTime = Number(9);
    }

    ArrayOfFlagInfo& history = model_.FlagHistory;
    const bool newPeriod = history.isEmpty() || history.last().TrackStatus != session_.TrackStatus;
    if (newPeriod) {
        TFlagInfo period;
        period.TrackStatus = session_.TrackStatus;
        TakeSessionTotals(period, session_);
        if (const std::optional<int32_t> lap = RunningLeaderLap(model_))
            period.LeaderLap = *lap;
        history.append(period);
    }
    SqlTable* table = WritableFlagTimes(context_);
    if (table) {
        BeginFlagRow(*table, session_.SessionCode, newPeriod);
        if (newPeriod)
            SetFlagTotalColumns(*table, history.last());
    }

    TFlagInfo& period = history.last();
    period.Elapsed = Number(12);
    model_.StatusLine = QStringLiteral("FLAG -> ") + FeedText(fields_[11]) + QStringLiteral(" flag at ElapsedTime: ") +
                        FormatSeconds(period.Elapsed / 1000.0 / units_, false, session_.TimeDigits);
    result_ = FeedResult::Announcement;

    if (table) {
        table->setField(u"ElapsedTime", period.Elapsed);
        // The length of the period that the change ended, seconds.
        table->setField(u"TOD", session_.LastFlagChangeElapsed - previousChange);
        table->post();
    }
}

int32_t SecondHeartbeat::Apply()
{
    rig_.LastXHeartbeatTime = now_;
    rig_.QuentaSeen = true;
    ApplyNames();
    try {
        if (const std::string_view length = fields_[6]; IsGiven(length)) {
            if (const std::optional<double> miles = ParseFeedFraction(length))
                session_.TrackLength = *miles;
        }
        if (fields_[11].empty())
            return FeedResult::NoMessage;
        const char letter = fields_[11].front();

        if (letter == 'C' && session_.TrackStatus.toUpper() == QLatin1String("CHECKERED"))
            session_.SessionState = QStringLiteral("FINISHED");
        else if (letter == 'G' || letter == 'K' || letter == 'R' || letter == 'W' || letter == 'Y')
            session_.SessionState = QStringLiteral("In Progress");
        if (GovernsFlag())
            session_.TrackStatus = FeedText(fields_[11]);
        ApplyFlagTimes(letter);

        const double previousChange = session_.LastFlagChangeElapsed;
        session_.LastFlagChangeElapsed = Number(12) / 1000.0 / units_;
        result_ = FeedResult::None;

        if (GovernsClock())
            ApplyClock();
        if (GovernsCounters())
            ApplyCounters();
        if (session_.LastFlagChangeElapsed != previousChange)
            RecordFlagChange(letter, previousChange);
    } catch (const std::exception& failure) {
        // The message ends where it failed; what it applied stays. A recorded flag change keeps
        // its text in the status line.
        if (result_ != FeedResult::Announcement)
            model_.StatusLine += QStringLiteral(" Bad $X: ") + QString::fromUtf8(failure.what());
    }
    return result_;
}

} // namespace

// $X: the heartbeat of the second feed family. Names, track type and length, flag state and
// totals, and (where the main heartbeat is off, stale or overridden) the clock and lap counters.
// Result 5 when it recorded a flag change (the text is in the status line), 0 when applied
// without one, -1 when it has no flag letter or failed before reading the flag state.
int32_t DecodeSecondHeartbeat(FeedContext& context)
{
    return SecondHeartbeat(context).Apply();
}
