// The section-time message's averages, pit stops and SectionLog row.

#include "feed/sectiontimemessage.h"
#include "model/flagletters.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/sectionlogrows.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <array>
#include <exception>

namespace {

// Section times from 10 hours on are not times to average.
constexpr int32_t LongestSectionTime = 36000000;

// The statuses and flags that the averages look for, kept once: a section's status or flag is one
// of them when it has the same id, and no characters are read.
struct AverageTexts
{
    InternedText T{QStringLiteral("T")};
    InternedText Active{QStringLiteral("Active")};
    InternedText G{QStringLiteral("G")};
    InternedText Green{QStringLiteral("GREEN")};
    InternedText Y{QStringLiteral("Y")};
    InternedText Yellow{QStringLiteral("YELLOW")};
};

const AverageTexts& Texts()
{
    // Built once, on the first call, and shared by all later calls.
    static const AverageTexts texts;
    return texts;
}

bool IsGreen(const InternedText& status, const AverageTexts& texts)
{
    return status.id() == texts.G.id() || status.id() == texts.Green.id();
}

bool IsYellow(const InternedText& status, const AverageTexts& texts)
{
    return status.id() == texts.Y.id() || status.id() == texts.Yellow.id();
}

// Section s of lap k, when both exist and its time is one to average.
const TSectionTimes* CandidateSection(const TCompetitorInfo& car, int32_t k, int32_t s)
{
    // The lap and section bounds are tested here, so callers may pass a lap beyond the list. The
    // pointer returned leads into the car's own lists and holds only until they change.
    if (k < 0 || k >= car.LapTimes.size())
        return nullptr;
    const QList<TSectionTimes>& sections = car.LapTimes.at(k).Sections;
    if (s < 0 || s >= sections.size())
        return nullptr;
    const TSectionTimes& section = sections.at(s);
    return section.SectionTime > 0 && section.SectionTime < LongestSectionTime ? &section : nullptr;
}

// Entry s of a lap record's sections, the list lengthened to hold it; a new entry is named.
TSectionTimes& SectionEntry(TLapTimes& lap, int32_t s, const QString& name)
{
    // Only entry s gets the name: lengthening a list of 2 for s = 4 leaves entries 2 and 3
    // unnamed. s must not be negative, and the reference returned holds only until the list is
    // resized again.
    if (lap.Sections.size() <= s) {
        lap.Sections.resize(s + 1);
        lap.Sections[s].SectionName = name;
    }
    return lap.Sections[s];
}

SqlTable* OpenedTable(const std::unique_ptr<SqlTable>& table)
{
    return table && table->isOpen() ? table.get() : nullptr;
}

} // namespace

// Works back from lap ref through the car's laps. On green it averages up to LapsToAverage
// matching times into the car's current lap; otherwise it looks for one caution time for the
// session. The message needs its car set and a section index of 0 or more, as the index is tested
// only against the upper bound here.
void AverageSectionTimes(SectionTimeMessage& m, int32_t ref)
{
    RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    TCompetitorInfo& car = *m.Car;
    const int32_t s = m.Index;
    // In oval qualifying the flag is ignored, both for choosing the green branch and for picking
    // the laps to average.
    const bool ovalQualifying = model.TrackModel.Oval && IsAsciiText(session.RunType, "Q");
    const AverageTexts& texts = Texts();

    bool green = ovalQualifying;
    if (ref >= 0 && ref < car.LapTimes.size() && s < car.LapTimes.at(ref).Sections.size())
        green = green || IsGreen(car.LapTimes.at(ref).Sections.at(s).TrackStatus, texts);

    if (green) {
        // 64 bits, because 60 times close to the limit of 36000000 would already overflow 32.
        int64_t sum = 0;
        int32_t taken = 0;
        // Lap record 0 is never used. A lap that is skipped does not count towards LapsToAverage,
        // so the search reaches further back to fill the number.
        for (int32_t k = ref; k > 0 && taken < model.LapsToAverage; --k) {
            const TSectionTimes* c = CandidateSection(car, k, s);
            if (!c || (c->Status.id() != texts.T.id() && c->Status.id() != texts.Active.id()))
                continue;
            if (!ovalQualifying && !IsGreen(c->TrackStatus, texts))
                continue;
            sum += c->SectionTime;
            ++taken;
        }
        // With no usable lap the earlier averages stay, and the division below is not reached with
        // zero.
        if (taken == 0)
            return;
        // The fraction is dropped: 300, 301 and 303 give 904 / 3 = 301.
        const auto average = static_cast<int32_t>(sum / taken);
        TSectionTimes& own = SectionEntry(car.CurrentLap, s, QString());
        own.SectionTime = average;
        own.Lap = car.Laps + 1;
        car.CurrentLap.Lap = car.Laps + 1;
        TSectionTimes& reference = SectionEntry(model.LeaderLastLap, s, m.Section);
        // Only an empty reference is filled, so later averages, of whichever car, do not replace
        // it.
        if (reference.SectionTime == 0)
            reference.SectionTime = average;
        return;
    }

    const QList<TSectionTimes>& cautions = model.SessionAverageSections.Sections;
    // Once the section has a caution time, only the car in position 1 may replace it.
    if (s < cautions.size() && cautions.at(s).SectionTime != 0 && car.Position != 1)
        return;
    // The newest matching lap is taken as it is, without averaging; unlike on green, the status
    // "Active" does not qualify.
    for (int32_t k = ref; k > 0; --k) {
        const TSectionTimes* c = CandidateSection(car, k, s);
        if (!c || c->Status.id() != texts.T.id() || !IsYellow(c->TrackStatus, texts))
            continue;
        SectionEntry(model.SessionAverageSections, s, m.Section).SectionTime = c->SectionTime;
        return;
    }
}

// Updates the stop entry first, then the fuel of the lap records, then the last pit lap. A
// repeated message for the same lap rewrites the last entry instead of adding one.
void RecordPitStop(SectionTimeMessage& m)
{
    RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    const TTrackData& track = model.TrackModel;
    TCompetitorInfo& car = *m.Car;
    const QString& flag = session.TrackStatus;
    if (m.Section != model.PitSectionName || !FlagIn(flag, "GRY"))
        return;

    // Read before the list is touched, so an unreadable time of day ends the message without
    // leaving an empty stop behind.
    const int64_t tod = m.TimeOfDay();
    const int32_t lap = m.Lap;
    QList<TSectionTimes>& stops = car.PitLaneTimes;
    const bool sharedLine = track.SFLine == track.PitSFLine;
    // With separate lines a stop may span two laps: for lap 12, a last stop on lap 11 is continued
    // and one on lap 10 is followed by a new entry. With a shared line the stop of lap 11 is
    // already too old.
    if (stops.isEmpty() || (!sharedLine && stops.constLast().Lap < lap - 1) ||
        (sharedLine && stops.constLast().Lap < lap))
        stops.append(TSectionTimes());

    const int32_t pitIn = model.PitInLineIndex;
    // Stays null when the lap or the crossing has no record; the stop then takes the session's
    // flag and no refuelling reset happens.
    const TCrossingInfo* pitInCrossing = nullptr;
    if (pitIn >= 0 && lap < car.LapTimes.size() && pitIn < car.LapTimes.at(lap).Crossings.size())
        pitInCrossing = &car.LapTimes.at(lap).Crossings.at(pitIn);

    {
        TSectionTimes& stop = stops.last();
        stop.SectionName = m.Section;
        stop.ElapsedTime = ClampToInt32(tod - session.StartTimeOfDay - session.TimeOfDayOffset);
        stop.TimeOfDay = tod;
        stop.SectionTime = m.Time;
        // A lap of 0 marks a fresh entry. A continued stop keeps the lap it began on, which the
        // test for a new stop compares with.
        if (stop.Lap == 0)
            stop.Lap = lap;
        stop.Status = car.Status;
        // The message gives the time at the section's end, so the entry lies one section time
        // earlier.
        stop.EntryTime = ClampToInt32(tod - m.Time);
        stop.ExitTime = ClampToInt32(tod);
        const double day = double(UnitsPerDay(session));
        // Dates count in days, so a time of half of UnitsPerDay adds 0.5.
        stop.EntryDateTime = session.StartDate + stop.EntryTime / day;
        stop.ExitDateTime = session.StartDate + stop.ExitTime / day;
        // The flag at the pit-in crossing is preferred, as the session's flag may have changed by
        // the time the car leaves the section.
        stop.TrackStatus =
            pitInCrossing && !pitInCrossing->TrackStatus.isEmpty() ? pitInCrossing->TrackStatus : session.TrackStatus;
        stop.GapOnTrack = car.GapOnTrack;
    }

    // Fuel: a short stop carries the fuel used on by a lap; a refuelling stop starts it afresh.
    const int32_t s = m.Index;
    // car.Laps is tested against the list as well, because the refuelling branch indexes with it.
    if (s >= 0 && car.Laps < car.LapTimes.size() && lap < car.LapTimes.size() &&
        s < car.LapTimes.at(lap).Sections.size()) {
        const int32_t stopTime = car.LapTimes.at(lap).Sections.at(s).SectionTime;
        if (stopTime < model.MinimumPitStopTime) {
            // Only an empty value is filled, so a repeated message does not add the lap's fuel
            // again. With 12.0 used before, a track length of 2.5 and an economy of 5, the lap
            // gets 12.5.
            if (car.LapTimes.at(lap).FuelUsed == 0 && lap > 0) {
                const TLapTimes& before = car.LapTimes.at(lap - 1);
                double economy = 0;
                // The yellow economy also serves after a green lap while no green economy is
                // known; with neither, the fuel stays 0.
                if (IsAsciiText(before.TrackStatus, "G") && car.GreenEconomy > 0)
                    economy = car.GreenEconomy;
                else if (car.YellowEconomy > 0)
                    economy = car.YellowEconomy;
                if (economy > 0)
                    car.LapTimes[lap].FuelUsed = before.FuelUsed + session.TrackLength / economy;
            }
        } else if (pitInCrossing && !pitInCrossing->TimeLine.isEmpty() &&
                   !IsAsciiText(pitInCrossing->TrackStatus, "R") && car.Laps >= 0 &&
                   car.LapTimes.at(car.Laps).FuelUsed > 0) {
            // The reset goes to the record at car.Laps, which need not be the message's lap.
            car.LapTimes[car.Laps].FuelUsed = 0;
        }
    }
    // Only ever raised, so a message for an earlier lap cannot set it back.
    if (car.LastPitLap < lap)
        car.LastPitLap = lap;
}

bool WriteSectionTimeRow(SectionTimeMessage& m)
{
    RaceModel& model = m.Context.Model;
    // Logging switched off still returns true, so the message goes on; only a table that is absent
    // or not open ends it.
    if (!model.DatabaseLoggingEnabled)
        return true;
    SessionDatabase* db = m.Context.Database;
    SqlTable* table = db ? OpenedTable(db->SectionLogTable) : nullptr;
    if (!table)
        return false;
    const TSessionInfo& session = model.CurrentSession;
    const TCompetitorInfo& car = *m.Car;
    // Read outside the try block, so an unreadable time of day ends the message instead of being
    // swallowed like a failed row.
    const int64_t tod = m.TimeOfDay();
    // A time before the session's start is logged as 0, not as a negative span.
    const int64_t elapsed = std::max<int64_t>(0, tod - session.StartTimeOfDay - session.TimeOfDayOffset);
    SectionTimeRow row;
    row.SessionCode = FeedText(m.Context.Message[3]);
    row.Number = m.Number;
    row.Driver = car.DriverName;
    row.TransponderID = m.Transponder;
    row.Section = m.Section;
    row.ElapsedTime = elapsed;
    row.TOD = tod;
    row.SectionTime = m.Time;
    row.Lap = m.Lap;
    row.Status = car.Status;
    row.LapStatus = car.LapStatus;
    row.TrackStatus = session.TrackStatus;
    row.GapOnTrack = car.GapOnTrack;
    row.PriorCar = car.PriorCar;
    row.TireType = car.Tire;
    row.OvertakeStatus = car.PushToPassActive ? 1 : 0;
    try {
        WriteSectionMessageRow(*table, row);
    } catch (const std::exception&) {
        // the row is left out; the message goes on
    }
    return true;
}
