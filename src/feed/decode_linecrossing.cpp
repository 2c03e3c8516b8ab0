// $L: one car crossing one timing line, up to the crossing's LineCrossingLog row; the car's place
// on the track and the crossing history follow in crossingplacement.cpp.

#include "feed/crossingmessage.h"
#include "feed/decoders.h"
#include "feed/sharedfeedtext.h"
#include "feed/tallyrig.h"
#include "feed/timelinecache.h"
#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/flagletters.h"
#include "model/leadingfields.h"
#include "model/listsizing.h"
#include "model/rankrules.h"
#include "model/stints.h"
#include "model/teamcarwrite.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a date-time
constexpr int MaxNumberEntries = 16;      // entries of one number looked at in "Indy Qualifying"

// The elapsed time of field 8 in either format; an unreadable time is 0.
int64_t CrossingElapsed(CrossingMessage& m, std::string_view transponder, std::string_view time)
{
    RaceModel& model = m.Context.Model;
    try {
        if (TrimFeedText(transponder) == "-1" || time.size() > 8)
            return ClockCrossingElapsed(model, ParseFeedInt64(time, true), m.Context.Now());
        return ParseFeedInt(time, true);
    } catch (const FeedConversionError&) {
        return 0;
    }
}

// The competitor of the message: the number's car (made when absent) or, in "Indy Qualifying",
// the last entry of the number that is on its qualifying run. -1 for an empty number. The
// number's text goes to m.Number.
int32_t FindCrossingCar(CrossingMessage& m, std::string_view bytes, int32_t transponder)
{
    RaceModel& model = m.Context.Model;
    int32_t index = m.Context.Tallyrig.CarNumbers.Find(model, bytes, m.Number, true, transponder);
    const QString& number = m.Number;
    if (index < 0 || !IsAsciiText(model.CurrentSession.RunName, "Indy Qualifying"))
        return index;
    std::array<int32_t, MaxNumberEntries> entries{};
    const int count = FindCompetitorEntries(model, number, entries);
    if (count <= 1)
        return index;
    for (int i = 0; i < std::min<int>(count, MaxNumberEntries); ++i) {
        const int32_t entry = entries[size_t(i)];
        if (IsAsciiText(model.CompetitorList.at(entry).QStatus, "Qualifying"))
            index = entry;
    }
    return index;
}

// Without a timeline layout, a car coming round to the start of the lap tells that its last line
// (at distance 0 too) really sits just before the finish: it is moved there and the track rebuilt.
void PlaceLastLineOfLap(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    TTrackData& track = model.TrackModel;
    const int32_t last = m.Car->Telemetry.CurrentTimeLine;
    if (!track.LastTimelineMessage.isEmpty() || m.Line >= last || last >= track.TimeLines.size() ||
        track.TimeLines.at(m.Line).Distance != 0 || track.TimeLines.at(last).Distance != 0)
        return;
    track.TimeLines[last].Distance = track.TrackLength * MetresPerMile - 10;
    try {
        RebuildTrack(model, false);
    } catch (const std::exception&) {
        // A track the rebuild refuses (a length that is not finite) stays as it was.
    }
    m.Line = FindTimeLine(model, m.LineName, false);
    if (m.Line < 0)
        throw FeedConversionError("the timing line went away in the track rebuild");
}

// While the session's start time of day is unknown: from the time of day of the car's current
// section, when this line starts or ends it.
void LearnStartFromSection(CrossingMessage& m)
{
    TSessionInfo& session = m.Context.Model.CurrentSession;
    const TCompetitorInfo& car = *m.Car;
    const QList<TSectionData>& sections = m.Context.Model.TrackModel.Sections;
    const int32_t s = car.Telemetry.CurrentSection;
    if (session.StartTimeOfDay > 0 || m.Elapsed <= 0 || s < 0 || s >= sections.size())
        return;
    const TSectionData& section = sections.at(s);
    if (section.StartLine != m.LineName && section.EndLine != m.LineName)
        return;
    const int32_t lap = car.CurrentLapIndex;
    if (lap < 0 || lap >= car.LapTimes.size() || s >= car.LapTimes.at(lap).Sections.size())
        return;
    const int64_t t = car.LapTimes.at(lap).Sections.at(s).TimeOfDay;
    if (t > 0 && t - m.Elapsed > 0) {
        MoveOpenSectionTimesOfDay(m.Context.Model, t - m.Elapsed - session.StartTimeOfDay);
        session.StartTimeOfDay = ClampToInt32(t - m.Elapsed);
    }
}

// The interned texts of the latest crossings: of each car its number, of each timing line its
// name and the number of the car that crossed it last, and the latest flag, status and source. A
// crossing's texts are mostly those, and an interned text given the characters it already holds
// takes no look-up.
struct CrossingTexts
{
    std::vector<InternedText> Numbers;   // by competitor index
    std::vector<InternedText> LineNames; // by timing-line index
    std::vector<InternedText> LastCars;  // by timing-line index
    InternedText TrackStatus;
    InternedText CrossingStatus;
    InternedText Source;
};

CrossingTexts& LatestTexts()
{
    thread_local CrossingTexts texts;
    return texts;
}

[[gnu::noinline]] void Lengthen(std::vector<InternedText>& texts, int32_t index)
{
    texts.resize(size_t(index) + 1);
}

InternedText& At(std::vector<InternedText>& texts, int32_t index)
{
    if (texts.size() <= size_t(index)) [[unlikely]]
        Lengthen(texts, index);
    return texts[size_t(index)];
}

// `text` as the interned text `latest`, which keeps it for the next crossing.
const InternedText& Latest(InternedText& latest, const QString& text)
{
    latest = text;
    return latest;
}

// Gap on track to the line's previous car, and the tow measure at the straight-line lines. The
// first crossing of a line (since the program joined the session, or since Unstick Cars) has no car
// ahead to measure from: no gap, rather than the whole session time since 0.
void TakeGap(CrossingMessage& m, const QString& prior)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const TTimeLine& line = model.TrackModel.TimeLines.at(m.Line);
    int64_t gap = 0;
    if (line.LastCrossingElapsed > 0 && m.Elapsed >= line.LastCrossingElapsed) {
        gap = m.Elapsed - line.LastCrossingElapsed;
        m.Crossing.PriorCar = Latest(At(LatestTexts().LastCars, m.Line), prior);
    }
    m.Crossing.GapOnTrack = gap;
    if (IsRaceSession(model.CurrentSession) || !line.IsPitLine) {
        car.GapOnTrack = ClampToInt32(gap);
        car.PriorCar = m.Crossing.PriorCar;
    }

    QList<TCrossingInfo>& lineSlots = LapOfCar(car, m.Lap).Crossings;
    if (lineSlots.size() <= m.Line)
        ResizeExactly(lineSlots, model.TrackModel.TimeLines.size());

    if (IsStraightLine(model.StraightLines, line.Name)) {
        if (car.MinGapOnStraights == 0 || car.MinGapOnStraights > gap)
            car.MinGapOnStraights = ClampToInt32(gap);
    }
}

// The line's latest crossing; its first crossing wakes the timeline monitor.
void KeepLine(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    const TCompetitorInfo& car = *m.Car;
    TTimeLine& line = model.TrackModel.TimeLines[m.Line];
    if (line.LastCrossingElapsed <= m.Elapsed) {
        line.LastCrossingElapsed = ClampToInt32(m.Elapsed);
        line.LastCrossingTimeOfDay = session.StartTimeOfDay + m.Elapsed;
        line.LastCrossingAt = m.Context.Now();
        if (!line.AddedByRebuild) {
            line.AddedByRebuild = true;
            m.Context.Tallyrig.TimelineMonitor(int64_t(session.StartTimeOfDay) + session.TimeOfDayOffset +
                                               car.ElapsedTime - car.LastLapTime);
        }
    }
    model.TrackModel.TimeLines[m.Line].MissCount = 0;
}

// At the start/finish line: laps, the car's elapsed time and flag, and its stints.
void CrossStartFinish(CrossingMessage& m, const QString& prior, const QString& crossingStatus)
{
    RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    TCompetitorInfo& car = *m.Car;
    if (car.LapStartElapsed >= m.Elapsed || !IsStartFinishLine(model.TrackModel, m.LineName))
        return;
    const bool setsFlag = !IsAsciiText(m.TrackStatus, "C");
    car.LapStartElapsed = m.Elapsed;
    car.PriorCar = prior;
    if (setsFlag)
        car.TrackStatus = m.TrackStatus;

    if (car.ElapsedTime < m.Elapsed && (car.Laps > 0 || m.Elapsed > model.TrackModel.MinimumLapTime)) {
        if (!IsAsciiText(car.TrackStatus, "K"))
            ++car.Laps;
        if (!IsAsciiText(session.TrackStatus, "U") && !IsAsciiText(session.TrackStatus, "R")) {
            car.ElapsedTime = m.Elapsed;
            car.TimeOfDay = m.Elapsed + session.StartTimeOfDay +
                            RoundToInt64(session.RedTime * SessionTimeDivisor(session) * 1000.0);
        } else {
            car.ElapsedTime = -1;
            car.TimeOfDay = session.TimeOfDayMs;
        }
        if (setsFlag)
            car.TrackStatus = m.TrackStatus;
        car.LapTimes.last().TrackStatus = m.TrackStatus;
    }

    if (car.Laps == 0 && FlagIn(session.TrackStatus, "GY"))
        StartStint(model, car, 0, 0, -1, -1);
    // The chequered flag: the running stint ends at this crossing, the car's finish.
    if (IsAsciiText(car.TrackStatus, "K"))
        EndStint(model, car, ClampToInt32(m.Elapsed), -1, -1, -1, -1);
    else if (IsAsciiText(crossingStatus, "T"))
        UpdateStint(model, car, QString(), -1, -1, -1, -1, -1);
}

// The lap the leader of the running order is on while the session has no lap yet: a session met in
// progress, whose snapshot gave the field's completed laps while the session's lap comes only with
// the leader's next flagged lap. 0 otherwise.
int32_t LapOfTheLeaderMetInProgress(const RaceModel& model)
{
    const TArrayOfScoreboard& order = model.MainOrder;
    if (model.CurrentSession.CurrentLap > 0 || order.size() < 2)
        return 0;
    const int32_t leader = order.at(1).CompetitorIndex;
    if (leader < 0 || leader >= model.CompetitorList.size())
        return 0;
    const int32_t laps = model.CompetitorList.at(leader).Laps;
    return laps >= 1 ? laps + 1 : 0;
}

// The crossing's LineCrossingLog row. False when the table does not exist: the message ends there.
bool WriteCrossingRow(CrossingMessage& m, int32_t transponder)
{
    RaceModel& model = m.Context.Model;
    if (!model.DatabaseLoggingEnabled)
        return true;
    SessionDatabase* db = m.Context.Database;
    SqlTable* table = db ? db->LineCrossingLogTable.get() : nullptr;
    if (!table || !table->isOpen())
        return false;
    const TCompetitorInfo& car = *m.Car;
    LineCrossingRowValues row;
    // The session code of the message shares the session's text when it is the same.
    const std::string_view code = m.Context.Message[3];
    const QString& known = model.CurrentSession.SessionCode;
    row.SessionCode = code.size() < 3 || code.size() > 5 ? known : FeedTextLike(code, known);
    row.TransponderID = transponder;
    row.OvertakeEvent = car.PushToPassSeconds;
    row.LeaderLap = m.Elapsed >= car.ElapsedTime
                        ? std::max({m.Lap, model.CurrentSession.CurrentLap, LapOfTheLeaderMetInProgress(model)})
                        : LeaderLapAt(model, m.Lap, m.Elapsed);
    WriteLineCrossingRow(*table, car, m.Crossing, row, m.Context.Now());
    return true;
}

} // namespace

TLapTimes& LapOfCar(TCompetitorInfo& car, int32_t lap)
{
    QList<TLapTimes>& laps = car.LapTimes;
    if (laps.size() <= lap) {
        if (laps.capacity() <= lap)
            MoveToCapacity(laps, std::max<qsizetype>(lap + 1, laps.size() + laps.size() / 2 + 8));
        laps.resize(lap + 1);
    }
    return laps[lap];
}

int64_t ClockCrossingElapsed(RaceModel& model, int64_t microseconds, double now)
{
    TSessionInfo& session = model.CurrentSession;
    if (session.StartDateTime == 0)
        session.StartDateTime = now;
    const double units = SessionTimeDivisor(session);
    const double d = double(microseconds) / 86400000000.0 + UnixEpochDays;
    const int64_t minutes = TruncToInt64((d - session.TimeOfDay) * 86400.0 / 60.0);
    return TruncToInt64((d - session.StartDateTime) * 86400000.0 * units) - minutes * 60000 * int64_t(units);
}

int32_t LeaderLapAt(const RaceModel& model, int32_t lap, int64_t elapsed)
{
    const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
    int32_t k = lap;
    // Entry 1 of a lap's order is the first car to complete the lap.
    while (k >= 1 && k < orders.size() && orders.at(k).size() > 2 && orders.at(k).at(1).ElapsedTime >= 1 &&
           elapsed >= orders.at(k).at(1).ElapsedTime)
        ++k;
    return k;
}

int32_t DecodeLineCrossing(FeedContext& context)
{
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;
    const FeedFields& f = context.Message;
    CrossingMessage m(context);

    // The texts that repeat on every crossing (line name, flags) share the texts already held
    // rather than being made anew.
    const std::string_view lineName = f[6];
    thread_local TimeLineCache lines;
    const int line = lines.Find(model, lineName);
    m.LineName = line >= 0 ? model.TrackModel.TimeLines.at(line).Name : FeedText(lineName);
    m.TrackStatus = FeedShortText(f[9]);
    QString crossingStatus = FeedShortText(f[10]);
    if (crossingStatus.isEmpty())
        crossingStatus = m.LineName.contains(QLatin1Char('P')) ? QStringLiteral("P") : QStringLiteral("T");
    m.Elapsed = CrossingElapsed(m, f[5], f[8]);

    m.Line = line; // the first line of that name, as FindTimeLine finds it
    const int32_t transponder = FeedTransponder(f[5]);
    m.Competitor = FindCrossingCar(m, TrimFeedText(f[4]), transponder);
    if (m.Number.isEmpty())
        context.Tallyrig.CrossingStatusText = QStringLiteral(" Skipped $L: empty car number");
    if (m.Competitor < 0 || m.Line < 0)
        return -1;
    // The crossing moves the car's sections and lap and the order on the track of the field.
    model.Changes.markCar(m.Competitor, CarChangeCrossings | CarChangeSections | CarChangeStanding);
    model.Changes.markAllCars(CarChangeStanding);
    m.Car = &model.CompetitorList[m.Competitor];
    TCompetitorInfo& car = *m.Car;
    NameWrittenCar(car);
    const TeamCarWrite teamCar(model, car);

    QString prior;
    {
        TTimeLine& line = model.TrackModel.TimeLines[m.Line];
        prior = std::exchange(line.LastCar, m.Number);
    }
    PlaceLastLineOfLap(m);
    LearnStartFromSection(m);
    if (car.Telemetry.Speed == 0)
        car.Telemetry.TelemetryValid = false; // no second position sample is kept: never valid here

    m.Lap = car.CurrentLapIndex;
    TakeGap(m, prior);
    KeepLine(m);
    if (m.Elapsed > car.SectionEntryElapsed)
        car.SectionEntryElapsed = m.Elapsed;
    CrossStartFinish(m, prior, crossingStatus);

    if ((car.ElapsedTime == m.Elapsed || car.ElapsedTime == -1) && !IsAsciiText(session.TrackStatus, "U")) {
        const bool holdsOvalStart = model.TrackModel.Oval && IsAsciiText(session.RunType, "Q") &&
                                    IsAsciiText(session.TrackStatus, "YELLOW") && car.CurrentLapIndex <= 0;
        // A car that has completed no lap starts its first one at its first crossing; until it
        // completes one, its crossings (whose elapsed times count no lap: 0, unreadable or within
        // the minimum lap time) open no further lap record.
        const bool onFirstLap = car.ElapsedTime == -1 && car.Laps <= 0 && car.CurrentLapIndex >= 1;
        if (onFirstLap) {
            if (m.Elapsed <= 0)
                context.Tallyrig.CrossingStatusText +=
                    QStringLiteral(" $L: no elapsed time; car ") + m.Number + QStringLiteral(" has completed no lap");
        } else if (!holdsOvalStart) {
            ++m.Lap;
            ++car.CurrentLapIndex;
        }
    }

    if (FlagIn(m.TrackStatus, "GKRUY")) {
        if (!IsAsciiText(crossingStatus, "P"))
            car.Status = QStringLiteral("Active");
        else
            car.Status = InPitLane(model, m.Line) ? QStringLiteral("In Pit") : QStringLiteral("Active");
    }

    CrossingTexts& latest = LatestTexts();
    TCrossingInfo& rec = m.Crossing;
    rec.Number = Latest(At(latest.Numbers, m.Competitor), m.Number);
    At(latest.LastCars, m.Line) = rec.Number; // the prior car of the line's next crossing
    rec.ElapsedTime = m.Elapsed;
    rec.TimeOfDay = m.Elapsed > 0 ? m.Elapsed + session.StartTimeOfDay + session.TimeOfDayOffset : session.TimeOfDayMs;
    rec.TrackStatus = Latest(latest.TrackStatus, m.TrackStatus);
    rec.CrossingStatus = Latest(latest.CrossingStatus, crossingStatus);
    rec.Lap = m.Lap;
    rec.TimeLine = Latest(At(latest.LineNames, m.Line), m.LineName);
    rec.Source = Latest(latest.Source, FeedShortText(f[7]));
    rec.PushToPass = car.PushToPass;
    const double day = double(UnitsPerDay(session));
    rec.CrossingTime = session.StartDate + session.StartTimeOfDay / day + double(m.Elapsed) / day;

    car.LapElapsed = car.SectionEntryElapsed - car.LapStartElapsed;

    if (!WriteCrossingRow(m, transponder))
        return m.Competitor;
    PlaceCrossing(m);
    return m.Competitor;
}
