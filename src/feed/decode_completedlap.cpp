#include "feed/completedlap.h"
#include "feed/decoders.h"
#include "feed/feedresult.h"
#include "feed/lapcheck.h"
#include "feed/sharedfeedtext.h"
#include "feed/tallyrig.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/lapscans.h"
#include "model/lapsled.h"
#include "model/lapspeed.h"
#include "model/lapvalues.h"
#include "model/leadingfields.h"
#include "model/rankrules.h"
#include "model/teamcarwrite.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

constexpr int32_t PushToPassNone = 65535;

bool IsText(std::string_view field, std::string_view text)
{
    return field == text;
}

// "0" for a time field longer than 15 characters.
std::string_view TimeField(std::string_view field)
{
    return field.size() > 15 ? std::string_view("0") : field;
}

// The elapsed time the message claims, 0 when it cannot be read.
int64_t ClaimedElapsed(std::string_view field)
{
    try {
        return ParseFeedInt(field, true);
    } catch (const FeedConversionError&) {
        return 0;
    }
}

// The race leader: the car in entry 1 of the running order, when the order holds a car and the
// entry names a competitor.
const TCompetitorInfo* Leader(const RaceModel& model)
{
    if (model.MainOrder.size() <= 1)
        return nullptr;
    const int32_t index = model.MainOrder.at(1).CompetitorIndex;
    return index >= 0 && index < model.CompetitorList.size() ? &model.CompetitorList.at(index) : nullptr;
}

bool IsInPit(const QString& status)
{
    return status.compare(QLatin1String("IN PIT"), Qt::CaseInsensitive) == 0;
}

// A laps-behind field that names laps rather than a time: 1 to 65534.
bool CountsLaps(int32_t laps)
{
    return laps >= 1 && laps <= 65534;
}

// Whether the message completes a lap, against the values the car holds before it; the tests
// stop at the first that holds, so fields 8 and 9 are read only when needed.
bool CompletesLap(const CompletedLap& m, int32_t laps)
{
    const TCompetitorInfo& car = *m.Car;
    const std::string_view id = m.Fields[2];
    return car.Laps < laps || car.LastCompletedId != QLatin1String(id.data(), qsizetype(id.size())) ||
           car.ElapsedTime < ParseFeedInt(m.Elapsed, true) || car.LastLapTime != ParseFeedInt(m.LastLap, true);
}

void SetSpeeds(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    const RaceModel& model = m.Context.Model;
    car.LastLapSpeed = LapSpeedMph(model.CurrentSession, car.LastLapTime);
    if (const TCompetitorInfo* leader = Leader(model))
        car.SpeedDiffToLeader = car.LastLapSpeed > 0 ? car.LastLapSpeed - leader->LastLapSpeed : 0;
    car.FastLapSpeed = LapSpeedMph(model.CurrentSession, car.FastTime);
}

// Elapsed time, time of day, current lap and laps behind the leader.
void SetElapsed(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    RaceModel& model = m.Context.Model;
    TSessionInfo& session = model.CurrentSession;
    if (IsText(m.Fields[20], "U")) {
        car.ElapsedTime = -1;
        car.TimeOfDay = session.TimeOfDayMs;
        car.CurrentLapIndex = 0;
        return;
    }
    const int32_t divisor = std::max(session.TimeDivisor, 1);
    car.ElapsedTime = ParseFeedInt(m.Elapsed, true);
    car.TimeOfDay = car.ElapsedTime + session.StartTimeOfDay + RoundToInt64(session.RedTime * divisor * 1000.0);
    car.CurrentLapIndex = car.Laps + 1;
    if (IsRaceSession(session)) {
        if (car.Position == 1) {
            session.CurrentLap = car.CurrentLapIndex;
            car.LapsBehindLeader = 0;
        } else {
            const TCompetitorInfo* leader = Leader(model);
            const bool behind = leader && session.CurrentLap > 1 &&
                                (car.ElapsedTime >= leader->ElapsedTime ||
                                 (car.Status != QLatin1String("Active") && !IsInPit(car.Status)));
            const int64_t laps = int64_t(session.CurrentLap) - car.CurrentLapIndex - (behind ? 0 : 1);
            car.LapsBehindLeader = std::max<int32_t>(0, ClampToInt32(laps));
        }
    } else {
        session.CurrentLap = std::max(session.CurrentLap, car.CurrentLapIndex);
        car.LapsBehindLeader = 0;
    }
    // Unreadable times behind are left as they were here; a new lap or a refresh reads them again.
    for (auto [field, target] : {std::pair{13, &car.TimeBehindLeader}, std::pair{15, &car.TimeBehindNext}}) {
        if (m.Fields[field].empty())
            continue;
        try {
            *target = m.Hex(field);
        } catch (const FeedConversionError&) {
        }
    }
}

// A status from the feed replaces the car's, except "Unknown", and except "Active" for a car
// shown off track, in the pit or as stale ("(Active)").
void SetStatus(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    if (m.Status == "Unknown")
        return;
    if (m.Status == "Active" &&
        (car.Status == QLatin1String("(Active)") || car.Status == QLatin1String("Off-Track") || IsInPit(car.Status)))
        return;
    car.Status = FeedText(m.Status);
}

// Pit stops from the feed, or counted by the decoder on tracks of fewer than three sections from a
// lap longer than MaxTrackTime (once per lap); the pit stop record of field 22.
void SetPitStops(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    const RaceModel& model = m.Context.Model;
    const std::string_view stops = m.Fields[21];
    if (!stops.empty() && stops != "0") {
        car.PitStops = m.Hex(21);
    } else {
        if (model.TrackModel.SectionCount < 3 && car.Laps > 0 && car.LastLapTime > model.MaxTrackTime &&
            car.LastPitLap != car.Laps) {
            ++car.PitStops;
            car.LastPitLap = car.Laps;
        }
        if (car.Laps > 0 && car.LastPitLap == car.Laps)
            m.LapStatus = "P";
    }
    if (!m.LapStatus.empty())
        car.LapStatus = FeedText(m.LapStatus);

    const std::string_view pitLap = m.Fields[22];
    const std::string_view track = m.Fields[20];
    if (pitLap.empty() || pitLap == "0" || track.empty() || (track[0] != 'G' && track[0] != 'R' && track[0] != 'Y'))
        return;
    car.LastPitLap = m.Hex(22);
    if (car.PitStops > 0 && (car.PitLaneTimes.isEmpty() || car.PitLaneTimes.constLast().Lap < car.LastPitLap)) {
        TSectionTimes stop;
        stop.Lap = ClampToInt32(car.LastPitLap);
        stop.TimeOfDay = ParseFeedInt(m.Elapsed, true);
        stop.Status = car.Status;
        stop.TrackStatus = model.CurrentSession.TrackStatus;
        stop.GapOnTrack = car.GapOnTrack;
        stop.PriorCar = car.PriorCar;
        car.PitLaneTimes.append(stop);
    }
}

void SetStartAndDriver(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    if (!m.Fields[23].empty()) {
        car.StartPosition = m.Hex(23);
        const int32_t start = ClampToInt32(car.StartPosition);
        if (car.BestPosition == 0 || car.BestPosition > start)
            car.BestPosition = start;
        if (car.WorstPosition == 0 || car.WorstPosition < start)
            car.WorstPosition = start;
    }
    SetLapsLed(m.Context.Model, car, m.Hex(24));
    if (!m.Fields[25].empty())
        car.DriverName = FeedText(m.Fields[25]);
    if (!m.Fields[26].empty()) {
        car.PushToPass = m.Hex(26);
        if (car.PushToPass == PushToPassNone)
            car.PushToPass = 0;
    }
}

// Differences to the leader and the car ahead from a message that completes no lap.
void RefreshGaps(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    const int32_t lapsBehindLeader = m.Hex(14);
    if (CountsLaps(lapsBehindLeader))
        car.LapsBehindLeader = lapsBehindLeader;
    else
        car.TimeBehindLeader = IsText(m.Fields[13], "0") ? 0 : m.Hex(13);
    car.DiffText = CompletedLapGapText(m, CompletedLapGap::Leader);

    const int32_t lapsBehindNext = m.Hex(16);
    if (CountsLaps(lapsBehindNext)) {
        car.LapsBehindNext = lapsBehindNext;
        car.TimeBehindNext = m.Hex(15);
    } else {
        car.TimeBehindNext = IsText(m.Fields[15], "0") ? 0 : m.Hex(15);
    }
    car.GapText = CompletedLapGapText(m, CompletedLapGap::CarAhead);
}

// Whether field 17 gives the overall rank: not empty, and none of the overall, qualifying and
// second-family heartbeat messages is switched on (they rank the cars themselves).
bool UsesOverallRank(const CompletedLap& m)
{
    const TallyrigSwitches& switches = m.Context.Tallyrig.Switches;
    return !m.Fields[17].empty() && !switches[SwitchOverall] && !switches[SwitchQualifying] &&
           !switches[SwitchSecondHeartbeat];
}

void SetOrders(CompletedLap& m, bool usesOverallRank)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    // Entry 0 of an ordering never holds a car, so a rank of 0 places none.
    if (usesOverallRank && car.OverallRank > 0) {
        if (model.OverallRankOrder.size() <= car.OverallRank)
            model.OverallRankOrder.resize(qsizetype(car.OverallRank) + 1);
        model.OverallRankOrder[car.OverallRank].CompetitorIndex = m.Competitor;
    }
    if (car.Position < 65535) {
        if (model.MainOrder.size() <= car.Position)
            model.MainOrder.resize(qsizetype(car.Position) + 1);
        if (car.Position > 0)
            model.MainOrder[car.Position] = TScoreboard{m.Competitor, car.Laps};
    }
}

// The team car is the first number of TeamCars.
bool IsFirstTeamCar(const RaceModel& model, const TCompetitorInfo& car)
{
    if (model.TeamCars.isEmpty())
        return false;
    const QString first = model.TeamCars.section(QLatin1Char(','), 0, 0).trimmed();
    return first == car.Number;
}

// A copy of the car's lap `laps` when its section `section` has a time above 0 and below ten
// hours.
void KeepLapWithSection(const TCompetitorInfo& car, int32_t section, TLapTimes& target)
{
    if (section < 0 || car.Laps < 0 || car.Laps >= car.LapTimes.size())
        return;
    const TLapTimes& lap = car.LapTimes.at(car.Laps);
    if (section < lap.Sections.size() && lap.Sections.at(section).SectionTime > 0 &&
        lap.Sections.at(section).SectionTime < 36000000)
        target = lap;
}

// With "Hide Inactive", an "Active" car whose elapsed time lags the session's by more than three
// of its lap times (one and a half on tracks with fewer than three timing lines), and which did
// not pit on its last lap, becomes "(Active)".
void MarkStale(RaceModel& model, TCompetitorInfo& car)
{
    if (!model.HideInactive || car.Status != QLatin1String("Active") || car.LastLapTime <= 0)
        return;
    const TSessionInfo& session = model.CurrentSession;
    const double lag =
        SessionTimeUnits(session.ElapsedSeconds, std::max(session.TimeDivisor, 1)) - double(car.ElapsedTime);
    const double lapTime = double(car.LastLapTime);
    const bool fewLines = model.TrackModel.TimeLines.size() < 3;
    const bool stale = lag > 3 * lapTime ||
                       (fewLines && (lag > 1.5 * lapTime || (car.FastTime > 0 && lag > 1.5 * double(car.FastTime))));
    if (stale && car.LastPitLap < car.Laps)
        car.Status = QStringLiteral("(Active)");
}

} // namespace

int32_t CompletedLap::Hex(int field) const
{
    return ParseFeedInt(Fields[field], true);
}

// $C: a car completed a lap, or its standing changed. 100 + the competitor index when applied;
// 2 for an ignored update ("U" in field 1), -1 otherwise.
int32_t DecodeCompletedLap(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    RaceModel& model = context.Model;
    const int32_t ignored = IsText(fields[1], "U") ? FeedResult::CarUpdated : FeedResult::NoMessage;
    if (fields[24].empty())
        return ignored; // no laps led: the message changes nothing

    CompletedLap m(context, fields);
    const std::string_view code = fields[3];
    m.SessionCode = code.size() < 3 || code.size() > 5 ? model.CurrentSession.SessionCode : FeedText(code);
    m.Status = fields[19].empty() ? std::string_view("Active") : fields[19];
    m.Elapsed = TimeField(fields[8]);
    m.LastLap = TimeField(fields[9]);
    m.LapStatus = fields[10];
    m.Transponder = FeedTransponder(fields[6]);

    // Checked before any change: a message without a car, with a negative lap count or a rank
    // outside the feed bounds is skipped whole.
    m.Number = FeedRecentText(CheckCarNumber(fields[5]));
    const int32_t laps = CheckFeedBound(m.Hex(7), FeedBound::Lap);
    const int32_t rank = CheckFeedBound(m.Hex(4), FeedBound::Position);
    const bool usesOverallRank = UsesOverallRank(m);
    const int32_t overallRank = usesOverallRank ? CheckFeedBound(m.Hex(17), FeedBound::Position) : 0;
    const int known = FindCompetitor(model, m.Number, false);
    CheckReachableLap(model, known, laps, ClaimedElapsed(m.Elapsed));

    m.Competitor = known >= 0 ? known : FindCompetitor(model, m.Number, -1, true, m.Transponder, false);
    if (m.Competitor < 0)
        return FeedResult::NoMessage;
    // The running order and the gaps are worked out again for the whole field.
    model.Changes.markCar(m.Competitor, CarChangeStanding);
    model.Changes.markAllCars(CarChangeStanding);
    TCompetitorInfo& car = model.CompetitorList[m.Competitor];
    m.Car = &car;
    NameWrittenCar(car);
    const TeamCarWrite teamCarWrite(model, car);

    const int32_t oldPosition = car.Position;
    car.Position = rank;
    if (car.QRank == 0 || car.QStatus.isEmpty())
        car.QRank = rank;

    m.NewLap = CompletesLap(m, laps);
    if (m.NewLap)
        car.PreviousPosition = PositionBeforeLap(car, car.Laps, oldPosition);
    car.LastCompletedId = FeedText(fields[2]);
    // A car going back in laps has laps rewritten that the lap scans may remember.
    if (laps < car.Laps)
        ForgetLapScans(model, car);
    car.Laps = laps;
    car.LastLapTime = ParseFeedInt(m.LastLap, true);
    car.FastTime = m.Hex(11);
    car.FastLap = m.Hex(12);

    SetSpeeds(m);
    const int32_t lapIndexBefore = car.CurrentLapIndex;
    SetElapsed(m);
    if (car.CurrentLapIndex < lapIndexBefore)
        ForgetLapScans(model, car);
    if (usesOverallRank)
        car.OverallRank = overallRank;
    if (!fields[18].empty())
        car.OverallBestTime = m.Hex(18);
    SetStatus(m);
    SetPitStops(m);
    SetStartAndDriver(m);
    if (car.Status == QLatin1String("IN PIT")) {
        car.Telemetry.CurrentSection = FindSection(model, model.PitSectionName);
        car.Telemetry.CurrentTimeLine = std::max(model.PitInLineIndex, 0);
    }

    if (m.NewLap)
        ApplyCompletedLapRecord(m);
    else if (!IsRaceSession(model.CurrentSession) || car.Status != QLatin1String("Active"))
        RefreshGaps(m);

    SetOrders(m, usesOverallRank);
    // The class places were counted before the car took its new place in the order: counted
    // again, the car is not left without one.
    if (m.NewLap)
        ComputeClassPositions(model);
    if (IsFirstTeamCar(model, car))
        TakeReferenceCopy(model, car);
    KeepLapWithSection(car, model.TrackModel.PitInSection, car.LastPitInLap);
    KeepLapWithSection(car, model.TrackModel.PitOutSection, car.LastPitOutLap);

    const int32_t result = FeedResult::LapCompleted(m.Competitor);
    if (!WriteCompletedLapRows(m))
        return result;
    MarkStale(model, car);
    return result;
}
