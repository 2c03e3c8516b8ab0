// Lap, section and crossing messages of the web-socket JSON feed: "$C", "$S", "$L", "$VEXA:L",
// "$VEXA:S" and "$VEXA:INTPOS". They store the values as the service computed them: no ranks,
// gaps or bests are worked out here.

#include "feed/websocket/vexahandlers.h"
#include "feed/websocket/vexamembers.h"
#include "model/lapsbytime.h"
#include "model/lapscans.h"
#include "model/lapsled.h"
#include "model/listsizing.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "model/teamcarwrite.h"
#include "model/tracklookups.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"

#include <algorithm>

namespace {

// A member that is a usable number as a whole value, into a field of its width.
template <class Field> bool ApplyWhole(const TJsonObject& object, QStringView name, Field& field)
{
    // An absent or unusable member leaves the field as it was, so a message that carries half of
    // its members updates just those. The result tells the caller whether the field was written.
    const std::optional<double> value = UsableNumber(object, name);
    if (!value)
        return false;
    // An 8-byte field goes through WholeValue64; a narrower one takes the 32-bit conversion, so
    // the cast does not have to cut a wide value down.
    field = static_cast<Field>(sizeof(Field) == 8 ? WholeValue64(*value) : WholeValue32(*value));
    return true;
}

// A member that is a usable number, within the bounds rule, into a 32-bit field.
bool ApplyBounded(VexaLine& line, QStringView name, FeedBound bound, int32_t& field)
{
    const std::optional<double> value = UsableNumber(line.Object, name);
    if (!value)
        return false;
    // The bound is tested on the 64-bit value, before it is narrowed. A number too large for the
    // 32-bit field is thus judged as it was sent, and a refused one leaves the field untouched.
    const std::optional<int32_t> bounded = line.Bounded(WholeValue64(*value), bound);
    if (!bounded)
        return false;
    field = *bounded;
    return true;
}

// The elapsed time a lap or section message claims ("elapsedTime"), for the lap check; 0 for none.
int64_t ClaimedElapsed(const TJsonObject& o)
{
    const std::optional<double> elapsed = UsableNumber(o, u"elapsedTime");
    return elapsed ? WholeValue64(*elapsed) : 0;
}

// A gap of the "$C" message: laps behind with "L" while there are any, else the time.
QString LapsOrTimeText(int32_t laps, int64_t time, const TSessionInfo& session, int decimals)
{
    // Laps win over time: 2 laps give "2L" whatever the time is, while 0 laps or fewer fall
    // through to the time, scaled by the session's divisor.
    if (laps > 0)
        return QString::number(laps) + QLatin1Char('L');
    return GapTimeText(time, session.TimeDivisor, decimals, false);
}

// A gap of the intermediate message (milliseconds): its laps with "L" when "<laps>" is a usable
// number, else its time when "<time>" is a number, else empty.
QString IntermediateGapText(const TJsonObject& o, QStringView laps, QStringView time, int decimals)
{
    // A usable lap count is taken even when it is 0, which gives "0L"; the time is looked at only
    // when the lap member is not usable. LapsOrTimeText differs here, as it shows the time for 0
    // laps.
    if (const auto l = UsableNumber(o, laps))
        return QString::number(WholeValue64(*l)) + QLatin1Char('L');
    if (const auto t = UsableNumber(o, time))
        return GapTimeText(WholeValue64(*t), 1, decimals, false);
    return QString();
}

// A class gap of the intermediate message: in laps, or in time, or cleared.
void ApplyClassGap(const TJsonObject& o, QStringView laps, QStringView time, int decimals, int32_t& inLaps,
                   int32_t& gap, QString& text)
{
    // Each branch sets all three outputs, so laps and time cannot both remain from different
    // messages. After a message with 1 lap they hold 1, 0 and "1L"; if the next one has just a
    // time of 3500, they become 0, 3500 and the text of that time.
    if (const auto l = UsableNumber(o, laps)) {
        inLaps = WholeValue32(*l);
        text = QString::number(inLaps) + QLatin1Char('L');
        gap = 0;
    } else if (const auto t = UsableNumber(o, time)) {
        gap = WholeValue32(*t);
        text = GapTimeText(gap, 1, decimals, false);
        inLaps = 0;
    } else {
        inLaps = 0;
        gap = 0;
        text.clear();
    }
}

// The lap `lap` of the car is about to be written: a lap the lap scans may remember makes them
// forget what they remember of the car.
void BeforeLapWrite(const RaceModel& model, const TCompetitorInfo& car, int32_t lap)
{
    // Laps close to the one in progress are left out of the test. Were the lag 2 and the car on
    // lap 20, a write to lap 18 or lower would make the scans forget the car, and one to lap 19
    // would not.
    if (lap <= car.CurrentLapIndex - LapScanLag)
        ForgetLapScans(model, car);
}

// Returns the record of a section in `lap`, making it if needed. The reference points into the
// list, so it must not be kept across a later resize of that list or of the laps that hold it.
TSectionTimes& LapSection(const RaceModel& model, TLapTimes& lap, int32_t section)
{
    // The list grows at once to the track's full section count: section 2 on a track of 8 gives 8
    // entries, and later sections of the lap need no further resize. The section + 1 covers an
    // index beyond the track's count.
    if (lap.Sections.size() <= section)
        ResizeExactly(lap.Sections, std::max<qsizetype>(section + 1, model.TrackModel.Sections.size()));
    return lap.Sections[section];
}

// The crossing counterpart of LapSection: sized by the track's time lines, with the same limit on
// how long the reference may be kept.
TCrossingInfo& LapCrossing(const RaceModel& model, TLapTimes& lap, int32_t line)
{
    if (lap.Crossings.size() <= line)
        ResizeExactly(lap.Crossings, std::max<qsizetype>(line + 1, model.TrackModel.TimeLines.size()));
    return lap.Crossings[line];
}

// "$L" and "$VEXA:L" from step 2 on: the crossing of the line named by `lineMember` in the lap in
// progress. `details`: the elapsed time, source and statuses are taken as well ("$L").
void ApplyCrossing(VexaLine& line, int index, QStringView lineMember, bool details)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const std::optional<double> timestamp = ReadNumber(o, u"timestamp");
    // A crossing without a timestamp is still stored, with -1 as its time.
    const int64_t time = timestamp ? WholeValue64(*timestamp) : -1;
    const std::optional<QString> name = ReadString(o, lineMember);
    const int lineIndex = name && !name->isEmpty() ? FindTimeLine(model, *name, false) : -1;
    TCompetitorInfo& car = model.CompetitorList[index];
    // Nothing has been marked or written up to here, so an unknown line, or a car with no lap in
    // progress, leaves the model unchanged. A valid lineIndex also means that `name` holds a
    // value, which the call after the block relies on.
    if (lineIndex < 0 || car.CurrentLapIndex < 0)
        return;
    model.Changes.markCar(index, CarChangeCrossings);

    {
        // The block ends the life of this write guard before the last line is moved and the event
        // is raised.
        const TeamCarWrite write(model, car);
        // The laps must be grown before the crossing reference is taken, because a resize can move
        // the records.
        GrowVexaLaps(car, car.CurrentLapIndex);
        TCrossingInfo& crossing = LapCrossing(model, car.LapTimes[car.CurrentLapIndex], lineIndex);
        crossing.TimeOfDay = time;
        crossing.Number = car.Number;
        if (details) {
            // The crossing keeps its earlier elapsed time, source or status when "$L" leaves that
            // member out.
            ApplyWhole(o, u"elapsedTime", crossing.ElapsedTime);
            if (const QString* source = UsableString(o, u"source"))
                crossing.Source = *source;
            if (const QString* status = UsableString(o, u"trackStatus"))
                crossing.TrackStatus = *status;
            if (const QString* status = UsableString(o, u"crossingStatus"))
                crossing.CrossingStatus = *status;
        }
    }
    MoveVexaLastLine(car, *name, lineIndex, time);
    line.Feed.Raise(VexaEvent{VexaEvent::Kind::NewCrossing, {}, -1});
}

} // namespace

// Makes `lap` a valid index into LapTimes. Records are indexed by lap number, so lap 6 needs 7
// entries, with index 0 included; a list that is already long enough is never shortened.
void GrowVexaLaps(TCompetitorInfo& car, int32_t lap)
{
    if (car.LapTimes.size() <= lap)
        car.LapTimes.resize(qsizetype(lap) + 1);
}

// Makes a crossed line the car's latest one and its time the start of the section now being
// driven. Crossings of "VIN" and "VOUT" are stored in the lap by ApplyCrossing but stop here, so
// the section entry stays at the line before them.
void MoveVexaLastLine(TCompetitorInfo& car, const QString& name, int lineIndex, int64_t time)
{
    if (name.isEmpty() || name == QLatin1String("VIN") || name == QLatin1String("VOUT") || lineIndex < 0)
        return;
    car.SectionEntryElapsed = time;
    car.Telemetry.LastLine = name;
    car.Telemetry.CurrentTimeLine = lineIndex;
}

// Applies the car's standing, then derives from it the texts, the session's lap and the record of
// the completed lap. The order matters: the later steps read the car's fields, not the message, so
// members the message omits contribute their earlier values.
void ApplyVexaCarState(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const int index = VexaCarOfNumber(line);
    if (index < 0)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    const TeamCarWrite write(model, car);
    // Both values are kept from before the update; comparing with them shows further down whether
    // the car went back in laps or completed a new one.
    const int32_t lapsBefore = car.Laps;
    const int32_t lapIndexBefore = car.CurrentLapIndex;
    model.Changes.markCar(index, CarChangeStanding | CarChangeLaps);

    // The lap in progress after "completedLaps" gets a record: it must be one the car can have
    // reached by now, or one line could make a hundred thousand of them.
    std::optional<int32_t> laps;
    if (const std::optional<double> value = UsableNumber(o, u"completedLaps"))
        laps = line.Bounded(WholeValue64(*value), FeedBound::Lap);
    // The lap after the completed one is tested, with the sum made in 64 bits so that it cannot
    // overflow. A refused count leaves Laps and CurrentLapIndex alone, but the rest of the message
    // is still applied.
    if (laps && !line.Reachable(index, int64_t(*laps) + 1, ClaimedElapsed(o)))
        laps.reset();
    const bool lapsApplied = laps.has_value();
    if (lapsApplied) {
        car.Laps = *laps;
        // With 12 completed laps the car is on lap 13; record 12 is filled in below.
        car.CurrentLapIndex = car.Laps + 1;
    }
    ApplyWhole(o, u"elapsedTime", car.ElapsedTime);
    ApplyWhole(o, u"lastLaptime", car.LastLapTime);
    ApplyWhole(o, u"fastestLap", car.FastLap);
    ApplyWhole(o, u"fastestLaptime", car.FastTime);
    const bool rankApplied = ApplyBounded(line, u"rank", FeedBound::Position, car.Position);
    ApplyWhole(o, u"timeBehindLeader", car.TimeBehindLeader);
    ApplyWhole(o, u"lapsBehindLeader", car.LapsBehindLeader);
    ApplyWhole(o, u"timeBehindNext", car.TimeBehindNext);
    ApplyWhole(o, u"lapsBehindNext", car.LapsBehindNext);
    ApplyWhole(o, u"pitStopcount", car.PitStops);
    ApplyWhole(o, u"lastPitLap", car.LastPitLap);
    ApplyWhole(o, u"startPos", car.StartPosition);
    // The old count must be read before the new one overwrites it, since NoteLapsLedChange is
    // given the value from before the change.
    const int64_t lapsLedBefore = car.LapsLed;
    ApplyWhole(o, u"lapsLed", car.LapsLed);
    NoteLapsLedChange(model, car, lapsLedBefore);
    ApplyWhole(o, u"overallRank", car.OverallRank);
    ApplyWhole(o, u"overallBestLaptime", car.OverallBestTime);
    if (const QString* status = UsableString(o, u"trackStatus"))
        car.TrackStatus = *status;
    if (const QString* status = UsableString(o, u"status"))
        car.Status = *status;
    // A car going back in laps has laps rewritten that the lap scans may remember.
    if (car.Laps < lapsBefore || car.CurrentLapIndex < lapIndexBefore)
        ForgetLapScans(model, car);

    // The order list is touched only when this message brought a rank within bounds; otherwise
    // car.Position is an old value.
    if (rankApplied) {
        SetOrderingEntry(model.MainOrder, car.Position, index, car.Laps);
        model.Changes.markAllCars(CarChangeStanding); // the order list holds another car in that place
    }

    TSessionInfo& session = model.CurrentSession;
    // The gap texts use the smaller of the session's and the results' number of decimals.
    const int decimals = std::min(session.TimeDigits, model.ResultsDigits);
    car.DiffText = LapsOrTimeText(car.LapsBehindLeader, car.TimeBehindLeader, session, decimals);
    car.GapText = LapsOrTimeText(car.LapsBehindNext, car.TimeBehindNext, session, decimals);
    // The session's lap follows the car that is furthest on and is not lowered here when a car
    // goes back.
    if (car.CurrentLapIndex > session.CurrentLap) {
        session.CurrentLap = car.CurrentLapIndex;
        model.Changes.markSession(SessionChangeInfo);
    }

    if (car.Laps >= 0) {
        GrowVexaLaps(car, car.Laps);
        TLapTimes& lap = car.LapTimes[car.Laps];
        // Position, gaps and statuses are frozen by the first message that completes the lap. When
        // lap 12 is reported again, its record already has Lap 12, so this block is skipped and
        // just the times and driver below are refreshed.
        if (lap.Lap < car.Laps) {
            lap.Lap = car.Laps;
            lap.DiffText = car.DiffText;
            lap.GapText = car.GapText;
            lap.TrackStatus = car.TrackStatus;
            lap.Status = car.Status;
            lap.Position = car.Position;
            lap.ClassPosition = car.ClassPosition;
        }
        lap.LapTime = car.LastLapTime;
        lap.ElapsedTime = car.ElapsedTime;
        lap.TimeOfDay = car.TimeOfDay;
        lap.DriverName = car.DriverName;
        // The index by lap time is updated after the record has received its new time.
        UpdateLapsByTime(car, {car.Laps});
    }
    // FastLap comes from the message without a bounds check, so it is tested against the records
    // here. The copy is made last so that, when the lap just completed is the fastest, BestLap
    // gets its new values.
    if (car.FastLap >= 0 && car.FastLap < car.LapTimes.size())
        car.BestLap = car.LapTimes.at(car.FastLap);

    // A repeated or corrected count that does not rise raises no event, so listeners do not see
    // the same lap twice.
    if (lapsApplied && car.Laps > lapsBefore)
        line.Feed.Raise(VexaEvent{VexaEvent::Kind::NewLap, {}, -1});
}

// Writes a section time into the lap in which it was driven, and the overall and personal bests
// beside it. The two parts are independent: a refused lap number skips the lap but not the bests.
void ApplyVexaSectionTime(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const int index = VexaCarOfNumber(line);
    if (index < 0)
        return;
    const QString* sectionId = UsableString(o, u"sectionId");
    const int section = sectionId ? FindSection(model, *sectionId) : -1;
    if (section < 0)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    const TeamCarWrite write(model, car);
    model.Changes.markCar(index, CarChangeSections);

    // A missing "lastLap" counts as 0, which puts the section in lap 1. A value out of bounds
    // empties the optional instead, and no lap is written.
    std::optional<int32_t> lastLap = 0;
    if (const auto value = UsableNumber(o, u"lastLap"))
        lastLap = line.Bounded(WholeValue64(*value), FeedBound::Lap);
    if (lastLap && !line.Reachable(index, int64_t(*lastLap) + 1, ClaimedElapsed(o)))
        lastLap.reset();
    if (lastLap) {
        // "lastLap" is the lap already completed, so 7 means that the section belongs to lap 8.
        const int32_t lapNumber = *lastLap + 1;
        BeforeLapWrite(model, car, lapNumber);
        GrowVexaLaps(car, lapNumber);
        TSectionTimes& entry = LapSection(model, car.LapTimes[lapNumber], section);
        ApplyWhole(o, u"elapsedTime", entry.ElapsedTime);
        ApplyWhole(o, u"lastSectionTime", entry.SectionTime);
    }

    // The nested object gives its time as "lastSectionTime", the same name as in the outer
    // message; here it is the best time, and "number" names the car that holds it.
    if (const TJsonObject* best = UsableObject(o, u"overallBestSectionTime")) {
        TSectionTimes& entry = LapSection(model, model.SessionBestSections, section);
        ApplyWhole(*best, u"lastSectionTime", entry.SectionTime);
        if (const QString* holder = UsableString(*best, u"number"))
            entry.PriorCar = *holder;
        model.Changes.BestSectionsChanged = true;
    }
    if (const TJsonObject* best = UsableObject(o, u"personalBestSectionTime")) {
        TSectionTimes& entry = LapSection(model, car.BestSections, section);
        ApplyWhole(*best, u"lastSectionTime", entry.SectionTime);
        model.Changes.BestSectionsChanged = true;
    }
}

// Applies "$L" with the elapsed time, source and statuses. A number that matches no car is
// ignored.
void ApplyVexaLineCrossing(VexaLine& line)
{
    const int index = VexaCarOfNumber(line);
    if (index >= 0)
        ApplyCrossing(line, index, u"timeline", true);
}

// Applies "$VEXA:L", which finds the car by "racelinkId" and the line by "loopName", and stores
// just the time and the car number.
void ApplyVexaLoopPassage(VexaLine& line)
{
    const TJson* id = PresentMember(line.Object, u"racelinkId");
    QString number;
    // The id may come as text or as a number; a number is turned into text, 12 into "12", because
    // the lookup takes a string. Infinite and not-a-number values are ignored like a missing id.
    if (id && id->IsString())
        number = id->AsString();
    else if (id && id->IsNumber() && std::isfinite(id->AsNumber()))
        number = QString::number(WholeValue64(id->AsNumber()));
    else
        return;
    const int index = VexaCarByNumber(line.Model, number);
    if (index >= 0)
        ApplyCrossing(line, index, u"loopName", false);
}

// Stores the passage of a section in the lap in progress and, if the message names a valid driver,
// that driver's name in the same lap.
void ApplyVexaSectionPassage(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const TJson* entryId = PresentMember(o, u"zorvikEntryId");
    int32_t key = 0;
    if (entryId && entryId->IsNumber()) {
        key = WholeValue32(entryId->AsNumber());
    } else if (entryId && entryId->IsString()) {
        const std::optional<int> parsed = ParseInt32Text(entryId->AsString());
        // Text that is not a number raises an exception, whereas an absent id, or one of another
        // type, just ends the call.
        if (!parsed)
            throw std::invalid_argument("zorvikEntryId is not a whole number");
        key = *parsed;
    } else {
        return;
    }
    const int index = VexaCarByEntryId(model, key);
    if (index < 0)
        return;
    const std::optional<QString> name = ReadString(o, u"name");
    if (!name)
        return;
    const int section = FindSection(model, *name);
    TCompetitorInfo& car = model.CompetitorList[index];
    if (section < 0 || car.CurrentLapIndex < 0)
        return;

    const TeamCarWrite write(model, car);
    model.Changes.markCar(index, CarChangeSections);
    GrowVexaLaps(car, car.CurrentLapIndex);
    TLapTimes& lap = car.LapTimes[car.CurrentLapIndex];
    TSectionTimes& entry = LapSection(model, lap, section);
    // Times that are absent or null keep what the entry held, so a second message for the section
    // can add to the first.
    if (const TJson* stamp = PresentNotNull(o, u"timestamp"))
        entry.TimeOfDay = WholeValue64(stamp->AsNumber());
    if (const TJson* elapsed = PresentNotNull(o, u"elapsedTime"))
        entry.ElapsedTime = WholeValue32(elapsed->AsNumber());

    // The driver comes last, so a missing or unreadable id leaves the section times in place.
    const TJson* driverId = PresentNotNull(o, u"driverId");
    if (!driverId || !driverId->IsString())
        return;
    const std::optional<int64_t> id = ParseIntegerText(driverId->AsString());
    if (!id) {
        line.Log("Error parsing $VEXA:S");
        return;
    }
    // An id above 20 is logged but not refused; the index test below decides. With 25 drivers, id
    // 22 is logged and still sets the name, while id 25 is out of range.
    if (*id > 20)
        line.Log("Invalid driverId:" + QByteArray::number(qlonglong(*id)) + " $VEXA:S");
    if (*id >= 0 && *id < car.Drivers.size())
        lap.DriverName = VexaDriverFullName(car.Drivers.at(*id));
}

// Ranks that are missing or out of bounds keep their old values, but the gaps are rewritten by
// each message: one without gap members clears them. The gaps are in milliseconds, hence the
// divisor of 1 in the helpers.
void ApplyVexaIntermediate(VexaLine& line)
{
    const TJsonObject& o = line.Object;
    RaceModel& model = line.Model;
    const int index = VexaCarOfEntryId(line, u"id");
    if (index < 0)
        return;
    TCompetitorInfo& car = model.CompetitorList[index];
    model.Changes.markCar(index, CarChangeStanding);
    if (const std::optional<double> rank = ReadNumber(o, u"rank")) {
        if (const auto bounded = line.Bounded(WholeValue64(*rank), FeedBound::Position))
            car.IntermediateRank = *bounded;
    }
    if (const std::optional<double> rank = ReadNumber(o, u"classRank")) {
        if (const auto bounded = line.Bounded(WholeValue64(*rank), FeedBound::Position))
            car.ClassPosition = *bounded;
    }
    const int decimals = model.CurrentSession.TimeDigits;
    car.GapOnTrackText = IntermediateGapText(o, u"gapInLaps", u"gap", decimals);
    car.IntDiffText = IntermediateGapText(o, u"diffInLaps", u"diff", decimals);
    ApplyClassGap(o, u"classGapInLaps", u"classGap", decimals, car.ClassGapInLaps, car.ClassGap, car.ClassGapText);
    ApplyClassGap(o, u"classDiffInLaps", u"classDiff", decimals, car.ClassDiffInLaps, car.ClassDiff, car.ClassDiffText);
}
