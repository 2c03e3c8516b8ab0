// $S: one car has driven one track section.

#include "feed/decoders.h"
#include "feed/lapcheck.h"
#include "feed/sectiontimemessage.h"
#include "feed/sharedfeedtext.h"
#include "feed/tallyrig.h"
#include "model/averagescans.h"
#include "model/bestsections.h"
#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/deltas.h"
#include "model/leadingfields.h"
#include "model/listsizing.h"
#include "model/rankrules.h"
#include "model/teamcarwrite.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

namespace {

// Field 9, the laps completed, or nothing when it cannot be read. A count beyond the feed bounds
// rejects the message.
std::optional<int32_t> LapsField(std::string_view field)
{
    try {
        return CheckFeedBound(ParseFeedInt(field, true), FeedBound::Lap);
    } catch (const FeedConversionError&) {
        return std::nullopt;
    }
}

// The session's elapsed time at the message's time of day, once the session's start is known; 0
// otherwise.
int64_t ClaimedElapsed(const SectionTimeMessage& m)
{
    const TSessionInfo& session = m.Context.Model.CurrentSession;
    const std::optional<int64_t> tod = m.TimeOfDayIfReadable();
    if (session.StartTimeOfDay <= 0 || !tod)
        return 0;
    return *tod - session.StartTimeOfDay - session.TimeOfDayOffset;
}

// The lap of the message: the laps completed plus 1 (the car's Laps plus 1 when field 9 cannot be
// read), one less while the session clock has not started.
int32_t MessageLap(const RaceModel& model, std::optional<int32_t> laps, const TCompetitorInfo& car)
{
    int32_t lap = laps ? *laps + 1 : car.Laps + 1;
    if (model.CurrentSession.ElapsedSeconds <= 0)
        --lap;
    return std::max(lap, 0);
}

// Room for section s in lap `lap`.
TSectionTimes& SectionOfLap(const RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t s)
{
    const qsizetype sections = model.TrackModel.Sections.size();
    if (car.LapTimes.size() <= lap) {
        car.LapTimes.resize(lap + 1);
        ResizeExactly(car.LapTimes[lap].Sections, sections);
    }
    QList<TSectionTimes>& list = car.LapTimes[lap].Sections;
    if (list.size() <= s)
        ResizeExactly(list, std::max<qsizetype>(sections, s + 1));
    return list[s];
}

// A section ending at the start/finish line, crossed there by the car: it gives the session its
// start time of day, or after red-flag time the offset that keeps the clocks in step.
void FollowSessionClock(SectionTimeMessage& m, int64_t tod)
{
    RaceModel& model = m.Context.Model;
    TSessionInfo& session = model.CurrentSession;
    const TCompetitorInfo& car = *m.Car;
    const TTrackData& track = model.TrackModel;
    const QString& endLine = track.Sections.at(m.Index).EndLine;
    const bool atLine = endLine == car.Telemetry.LastLine && car.Telemetry.LastLine == track.SFLine;
    const bool flagged = !session.TrackStatus.isEmpty() && session.TrackStatus != QLatin1String("U");
    if (!atLine || !flagged)
        return;
    // 32-bit arithmetic, as the session's fields hold it.
    const auto sinceStart = static_cast<int32_t>(tod - car.ElapsedTime);
    if (session.StartTimeOfDay <= 0) {
        MoveOpenSectionTimesOfDay(model, int64_t(sinceStart) - session.StartTimeOfDay);
        session.StartTimeOfDay = sinceStart;
        session.StartDateTime = StartDateTimeOf(session);
    } else if (session.RedTime > 0 && session.StartTimeOfDay + session.TimeOfDayOffset != sinceStart) {
        session.TimeOfDayOffset = sinceStart - session.StartTimeOfDay;
    }
}

// Files the section in the car's lap (steps that need the track's section).
void FileSection(SectionTimeMessage& m)
{
    RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    TCompetitorInfo& car = *m.Car;
    const int32_t s = m.Index;

    // The car's laps are not written again until the section's entry is filled.
    TSectionTimes& section = SectionOfLap(model, car, m.Lap, s);
    section.SectionName = m.Section;
    const int64_t tod = m.TimeOfDay();
    if (section.ElapsedTime == 0 && session.StartTimeOfDay > 0)
        section.ElapsedTime = ClampToInt32(tod - session.StartTimeOfDay - session.TimeOfDayOffset);
    section.TimeOfDay = tod;
    if (session.TrackStatus == QLatin1String("U"))
        car.TimeOfDay = tod;
    section.SectionTime = m.Time;
    section.PushToPassLeft = car.PushToPass;
    FollowSessionClock(m, tod);

    section.Lap = m.Lap;
    section.Status = SectionStatusLetter(car);
    section.TrackStatus = session.TrackStatus;
    section.EntryTime = ClampToInt32(tod - m.Time);
    section.ExitTime = ClampToInt32(tod);
    section.GapOnTrack = car.GapOnTrack;
    section.PriorCar = car.PriorCar;
    const double day = double(UnitsPerDay(session));
    section.EntryDateTime = session.StartDate + section.EntryTime / day;
    section.ExitDateTime = session.StartDate + section.ExitTime / day;

    if (car.MinimumGap <= 0 || section.GapOnTrack < car.MinimumGap) {
        car.MinimumGap = section.GapOnTrack;
        car.MinimumGapCar = section.PriorCar;
    }

    const qsizetype count = model.TrackModel.Sections.size();
    if (model.SessionBestSections.Sections.size() <= s)
        model.SessionBestSections.Sections.resize(count);
    if (car.BestSections.Sections.size() <= s)
        car.BestSections.Sections.resize(count);
    RecalculateBestSections(model, car, s, m.Lap);
    ReopenAverageScans(model, car, m.Lap);

    // The lap the averages look back from: the lap just completed at the start/finish line.
    int32_t reference = car.Laps + 1;
    if (model.TrackModel.Sections.at(s).EndLine == model.TrackModel.SFLine) {
        reference = car.Laps;
        car.TimeOfDay = tod;
    }

    int32_t best = 0;
    int32_t last = 0;
    if (s < car.BestLap.Sections.size())
        best = car.BestLap.Sections.at(s).SectionTime;
    if (car.Laps >= 0 && car.Laps < car.LapTimes.size() && s < car.LapTimes.at(car.Laps).Sections.size())
        last = car.LapTimes.at(car.Laps).Sections.at(s).SectionTime;
    const bool paced =
        best > 0 && last > 0 && car.Telemetry.LineElapsed <= car.LapTimes.at(m.Lap).Sections.at(s).ElapsedTime;
    car.Telemetry.PaceRatio = paced ? double(best) / double(last) : 1.0;

    AverageSectionTimes(m, reference);
}

} // namespace

int64_t SectionTimeMessage::TimeOfDay() const
{
    if (!timeOfDay_)
        timeOfDay_ = ParseFeedInt64(Context.Message[7], true);
    return *timeOfDay_;
}

std::optional<int64_t> SectionTimeMessage::TimeOfDayIfReadable() const
{
    try {
        return TimeOfDay();
    } catch (const FeedConversionError&) {
        return std::nullopt;
    }
}

int32_t DecodeSectionTime(FeedContext& context)
{
    RaceModel& model = context.Model;
    const FeedFields& f = context.Message;
    if (f[1] == "R" || f[8].empty() || f[8] == "0")
        return FeedResult::SectionTime;

    // The lap field is checked against the bounds before anything changes.
    const std::optional<int32_t> laps = LapsField(f[9]);
    SectionTimeMessage m(context);
    int32_t index = context.Tallyrig.CarNumbers.Find(model, TrimFeedText(f[4]), m.Number, false, -1);
    m.Transponder = FeedTransponder(f[5]);
    m.Section = FeedRecentText(f[6]);
    if (laps && !m.Number.isEmpty())
        CheckReachableLap(model, index, int64_t(*laps) + 1, ClaimedElapsed(m));
    if (index < 0 && !m.Number.isEmpty() && context.Tallyrig.FeedVersion == "1.3")
        index = FindCompetitor(model, m.Number, -1, true, m.Transponder, false);
    if (index < 0)
        return FeedResult::SectionTime;
    model.Changes.markCar(index, CarChangeSections);
    m.Car = &model.CompetitorList[index];
    TCompetitorInfo& car = *m.Car;
    NameWrittenCar(car);
    const TeamCarWrite teamCar(model, car);

    if (car.ElapsedTime < 0 && model.CurrentSession.RunType.toUpper() == QLatin1String("R")) {
        if (const std::optional<int64_t> tod = m.TimeOfDayIfReadable())
            car.TimeOfDay = *tod;
        model.StatusLine = QStringLiteral("not crossed S/F yet");
    }
    m.Lap = MessageLap(model, laps, car);
    m.Time = ParseFeedInt(f[8], true);

    const int32_t s = FindSection(model, m.Section);
    if (s >= 0 && s < model.TrackModel.Sections.size()) {
        m.Index = s;
        FileSection(m);
    }

    RecordPitStop(m);
    if (!WriteSectionTimeRow(m))
        return FeedResult::SectionTime;
    ComputeLapDeltas(model, car);
    return FeedResult::SectionTime;
}
