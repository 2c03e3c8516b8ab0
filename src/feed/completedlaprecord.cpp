// The record of a lap that a completed-lap message completes, and what follows from it.

#include "feed/completedlap.h"
#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/classpositions.h"
#include "model/lapsbytime.h"
#include "model/listsizing.h"
#include "model/projections.h"
#include "model/rankorders.h"
#include "model/rankrules.h"
#include "model/sectionaverages.h"
#include "model/tracklookups.h"
#include "model/trackorder.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

constexpr int32_t TenHours = 36000000; // section times at or above it are not real times

bool PlausibleSectionTime(const TSectionTimes& section)
{
    return section.SectionTime > 0 && section.SectionTime < TenHours;
}

// The field is one of the letters.
bool IsOneOf(std::string_view field, std::string_view letters)
{
    return field.size() == 1 && letters.find(field[0]) != std::string_view::npos;
}

// Best and worst running positions, in a race.
void SetRacePositions(TCompetitorInfo& car)
{
    // A car without a position (0) keeps its best and worst.
    if (car.Position <= 0)
        return;
    if (car.BestPosition == 0 || car.BestPosition > car.Position)
        car.BestPosition = car.Position;
    if (car.WorstPosition == 0 || car.WorstPosition < car.Position)
        car.WorstPosition = car.Position;
}

// Lap 0 completed while lap 1 already exists (its times were filed before the car's first
// completed lap): lap 1's record becomes lap 0's, and lap 1 starts again without sections.
// Returns whether the laps changed.
bool MoveFirstLapRecord(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    if (car.Laps != 0 || car.LapTimes.size() <= 1)
        return false;
    car.LapTimes[0] = car.LapTimes.at(1);
    car.LapTimes[1].Sections.clear();
    car.LapTimes[1].LapTime = 0;
    QString& status = car.LapTimes[0].TrackStatus;
    if (status.isEmpty() || status == QLatin1String("U"))
        status = FeedText(m.Fields[20]);
    return true;
}

// Makes lap L and fills its times, statuses and leader lap.
void FillLap(CompletedLap& m)
{
    TCompetitorInfo& car = *m.Car;
    const RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    const int32_t lapNumber = car.Laps;
    if (car.LapTimes.size() <= lapNumber) {
        car.LapTimes.resize(qsizetype(lapNumber) + 1);
        TLapTimes& fresh = car.LapTimes[lapNumber];
        ResizeExactly(fresh.Sections, std::max(model.TrackModel.SectionCount, 0));
        ResizeExactly(fresh.Crossings, model.TrackModel.TimeLines.size());
    }
    TLapTimes& lap = car.LapTimes[lapNumber];
    lap.Position = car.Position;
    lap.Lap = lapNumber;
    lap.LapTime = ParseFeedInt(m.LastLap, true);
    lap.ElapsedTime = ParseFeedInt(m.Elapsed, true);
    lap.TimeOfDay = lap.ElapsedTime + session.StartTimeOfDay + session.TimeOfDayOffset;
    lap.Status = FeedText(m.LapStatus);
    if (lap.TrackStatus.isEmpty())
        lap.TrackStatus = car.TrackStatus;
    lap.LeaderLap = session.CurrentLap - 1;
}

// The "LAP" section of a track that has one: the whole lap as one section.
void FillLapSection(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const int32_t s = FindSection(model, QStringLiteral("LAP"));
    if (s < 0)
        return;
    if (!model.TrackModel.Sections.at(s).Active)
        model.TrackModel.Sections[s].Active = true; // (a write would copy a list the lap engine shares)
    TLapTimes& lap = car.LapTimes[car.Laps];
    if (lap.Sections.size() <= s)
        lap.Sections.resize(qsizetype(s) + 1);
    const TSessionInfo& session = model.CurrentSession;
    const double unitsPerDay = 86400000.0 * std::max(session.TimeDivisor, 1);
    const int64_t start = lap.ElapsedTime - lap.LapTime;
    TSectionTimes& section = lap.Sections[s];
    section.Lap = car.Laps;
    section.SectionName = QStringLiteral("LAP");
    section.SectionTime = ClampToInt32(lap.LapTime);
    section.ElapsedTime = ClampToInt32(lap.ElapsedTime);
    section.TimeOfDay = lap.TimeOfDay;
    // Elapsed times here, where the section-time message keeps times of day.
    section.EntryTime = ClampToInt32(start);
    section.ExitTime = ClampToInt32(lap.ElapsedTime);
    section.EntryDateTime = session.StartDateTime + double(start) / unitsPerDay;
    section.ExitDateTime = session.StartDateTime + double(lap.ElapsedTime) / unitsPerDay;
    section.Status = SectionStatusLetter(car);
    section.TrackStatus = lap.TrackStatus;
    section.SectionRank = lap.Position;
    AverageSectionTime(model, car, s);
}

// The smaller of two gaps that are above 0 (a gap of 0 or less is none).
int64_t Closer(int64_t held, int64_t gap)
{
    return held == 0 || held > gap ? gap : held;
}

// The closest the car came to the car ahead during the lap, at any timing line (MinimumGap) and
// at the straight-line timing lines (MinGapOnStraights, the tow measure).
void MeasureTow(CompletedLap& m)
{
    const RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const int32_t lapNumber = car.Laps;
    int64_t closest = 0;
    if (lapNumber > 0) {
        const int32_t before = car.LapTimes.at(lapNumber - 1).GapOnTrack;
        const int32_t now = car.GapOnTrack;
        closest = before > 0 && now > 0 ? std::min(before, now) : std::max(before, now);
    }
    int64_t onStraights = closest;
    TLapTimes& lap = car.LapTimes[lapNumber];
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    if (lap.Crossings.size() < lines.size())
        ResizeExactly(lap.Crossings, lines.size());
    const QString& straights = model.StraightLines;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const int64_t gap = lap.Crossings.at(k).GapOnTrack;
        if (gap <= 0)
            continue;
        closest = Closer(closest, gap);
        if (IsStraightLine(straights, lines.at(k).Name))
            onStraights = Closer(onStraights, gap);
    }
    car.MinimumGap = closest > 0 ? ClampToInt32(closest) : car.GapOnTrack;
    car.MinGapOnStraights = onStraights > 0 ? ClampToInt32(onStraights) : car.GapOnTrack;
    lap.GapOnTrack = car.GapOnTrack;
    lap.MinimumGap = car.MinimumGap;
    lap.MinGapOnStraights = car.MinGapOnStraights;
    lap.PriorCar = car.PriorCar;
    lap.MinimumGapCar = car.MinimumGapCar;
    lap.DriverName = car.DriverName;
}

// Miles on `economy` miles per gallon; nothing for an economy that is not known.
double Fuel(double miles, double economy)
{
    return economy > 0 ? miles / economy : 0;
}

// Fuel used since the last refuelling: the laps that arrived without a time since the last timed
// lap (green or yellow by the leader's flag on each), then the lap just completed.
void CountFuel(CompletedLap& m)
{
    const RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    TLapTimesArray& laps = car.LapTimes;
    const int32_t lapNumber = car.Laps;
    if (lapNumber <= 0)
        return;
    const double miles = model.CurrentSession.TrackLength;
    if (car.GreenEconomy > 0 && laps.at(lapNumber - 1).LapTime == 0) {
        int64_t j = lapNumber - 1;
        while (j > 0 && laps.at(j).LapTime == 0)
            --j;
        j = std::max(j, car.LastPitLap);
        for (int64_t k = j + 1; k < lapNumber; ++k) {
            const bool yellow = k < model.LapChartOrders.size() && model.LapChartOrders.at(k).size() > 1 &&
                                model.LapChartOrders.at(k).at(1).TrackStatus == QLatin1String("Y");
            laps[k].FuelUsed = laps.at(k - 1).FuelUsed + Fuel(miles, yellow ? car.YellowEconomy : car.GreenEconomy);
        }
    }

    TLapTimes& lap = laps[lapNumber];
    const double before = laps.at(lapNumber - 1).FuelUsed;
    const int32_t pitIn = model.PitInLineIndex;
    if (lap.Status == QLatin1String("P") && pitIn >= 0 && pitIn < lap.Crossings.size() &&
        lap.Crossings.at(pitIn).TrackStatus != QLatin1String("R"))
        lap.FuelUsed = 0; // refuelled in the pit (not under a red flag)
    else if (IsOneOf(m.Fields[20], "GWK") &&
             (lapNumber < 2 || laps.at(lapNumber - 1).TrackStatus == QLatin1String("G")) && car.GreenEconomy > 0)
        lap.FuelUsed = before + miles / car.GreenEconomy;
    else if (car.YellowEconomy > 0)
        lap.FuelUsed = before + miles / car.YellowEconomy;
}

// The lap order by time and the second-fastest lap: the lap after the first one that takes the
// car's fastest time or longer.
void SortLapsByTime(CompletedLap& m, bool firstLapMoved)
{
    TCompetitorInfo& car = *m.Car;
    if (car.LapTimes.isEmpty())
        return;
    const RaceModel& model = m.Context.Model;
    if (firstLapMoved)
        UpdateLapsByTime(model, car, {0, 1, car.Laps});
    else
        UpdateLapsByTime(model, car, {car.Laps});
    const qsizetype next = FirstPlaceFromTime(car, car.FastTime) + 1;
    if (next < car.LapsByTime.size()) {
        const TLapTimes& second = LapByTime(car, next);
        car.SecondFastLap = second.Lap;
        car.SecondFastTime = second.LapTime;
    }
}

// The car's place on the lap in the lap chart; the race leader's lap records.
void RecordLapChart(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    if (!IsRaceSession(model.CurrentSession) || car.Position <= 0)
        return;
    const int32_t lapNumber = car.Laps;
    const TLapTimes& lap = car.LapTimes.at(lapNumber);
    if (model.LapChartOrders.size() <= lapNumber)
        model.LapChartOrders.resize(qsizetype(lapNumber) + 1);
    // A row holds places up to the field's size: a rank beyond it (the feed allows 10000) takes no
    // place in the chart rather than sizing every lap's row to it.
    if (car.Position <= model.CompetitorList.size()) {
        QList<TLapInfo>& places = model.LapChartOrders[lapNumber];
        if (places.size() <= car.Position)
            places.resize(qsizetype(car.Position) + 1);
        TLapInfo& place = places[car.Position];
        place.Number = car.Number;
        place.TrackStatus = lap.TrackStatus;
        place.Status = FeedText(m.LapStatus);
        place.ElapsedTime = ClampToInt32(car.ElapsedTime);
    }
    if (car.Position != 1)
        return;
    model.CurrentSession.CurrentLap = car.CurrentLapIndex;
    model.CurrentSession.LeaderNumber = car.Number;
    if (model.LapLeaderLaps.size() <= lapNumber)
        model.LapLeaderLaps.resize(qsizetype(lapNumber) + 1);
    model.LapLeaderLaps[lapNumber] = lap;
}

// The car's best lap, and its best lap without a tow.
void RecordBestLaps(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const int32_t lapNumber = car.Laps;
    if (lapNumber <= 0)
        return;
    if (car.FastLap >= 0 && car.FastLap < car.LapTimes.size())
        car.BestLap = car.LapTimes.at(car.FastLap);
    if (car.FastLap == lapNumber)
        model.Changes.BestLapChanged = true;
    if (car.MinGapOnStraights > model.TowThreshold &&
        (car.NonTowFastTime == 0 || car.NonTowFastTime > car.LastLapTime) &&
        car.LastLapTime > model.TrackModel.MinimumLapTime && car.LastLapTime >= car.FastTime) {
        car.NonTowFastTime = ClampToInt32(car.LastLapTime);
        car.NonTowFastLap = lapNumber;
        car.NonTowBestLap = car.LapTimes.at(lapNumber);
        model.Changes.BestLapChanged = true;
    }
    ComputeNonTowRank(model);
}

// The car's reference lap (its first green lap with a real time in section 1) and the leader's
// last lap of plausible section times.
void RecordReferenceLaps(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const int32_t lapNumber = car.Laps;
    const TLapTimes& lap = car.LapTimes.at(lapNumber);
    const bool ovalQualifying = model.TrackModel.Oval && model.CurrentSession.RunType == QLatin1String("Q");
    if (car.CurrentLap.Lap < 1 && lapNumber > 1 && (lap.TrackStatus == QLatin1String("G") || ovalQualifying) &&
        lap.Sections.size() > 2 && PlausibleSectionTime(lap.Sections.at(1)))
        car.CurrentLap = lap;

    TLapTimes& leader = model.LeaderLastLap;
    const QList<TSectionTimes>& own = car.CurrentLap.Sections;
    if (own.isEmpty() || (car.Position != 1 && leader.Lap != 0))
        return;
    if (leader.Sections.size() < own.size())
        leader.Sections.resize(own.size());
    for (qsizetype i = 0; i < own.size(); ++i)
        if (PlausibleSectionTime(own.at(i)))
            leader.Sections[i] = own.at(i);
    leader.Lap = lapNumber;
    leader.LapTime = car.LastLapTime;
}

int64_t LapsOfAllCars(const RaceModel& model)
{
    int64_t total = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        total += car.Laps;
    return total;
}

} // namespace

QString CompletedLapGapText(const CompletedLap& m, CompletedLapGap gap)
{
    const bool leader = gap == CompletedLapGap::Leader;
    const int32_t laps = m.Hex(leader ? 14 : 16);
    if (laps >= 1 && laps <= 65534)
        return QString::number(laps) + QStringLiteral(" L");
    const int timeField = leader ? 13 : 15;
    if (m.Fields[timeField] == "0")
        return QString();
    const RaceModel& model = m.Context.Model;
    const TSessionInfo& session = model.CurrentSession;
    const int32_t divisor = std::max(session.TimeDivisor, 1);
    const int digits = !leader && m.NewLap && divisor == 1 ? 3 : session.TimeDigits;
    const double seconds = double(m.Hex(timeField)) / 1000.0 / divisor;
    return FormatFixedPoint(seconds, leader ? 6 : 7, std::min(model.ResultsDigits, digits));
}

void ApplyCompletedLapRecord(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    TSessionInfo& session = model.CurrentSession;
    TCompetitorInfo& car = *m.Car;

    if (IsRaceSession(session))
        SetRacePositions(car);
    const bool firstLapMoved = MoveFirstLapRecord(m);
    if (session.RunName == QLatin1String("Race") && car.QStatus.isEmpty())
        ComputeOverallRank(model);
    ComputeClassPositions(model);
    if (car.TrackStatus.isEmpty())
        car.TrackStatus = FeedText(m.Fields[20]);

    FillLap(m);
    FillLapSection(m);
    MeasureTow(m);

    car.DiffText = CompletedLapGapText(m, CompletedLapGap::Leader);
    car.GapText = CompletedLapGapText(m, CompletedLapGap::CarAhead);
    TLapTimes& lap = car.LapTimes[car.Laps];
    lap.DiffText = car.DiffText;
    lap.GapText = car.GapText;

    CountFuel(m);
    SortLapsByTime(m, firstLapMoved);
    ProjectLapsToGo(model, car);
    RecordLapChart(m);
    RecordBestLaps(m);
    ComputeLastLapRank(model);
    RecordReferenceLaps(m);
    model.Changes.markCar(m.Competitor, CarChangeLaps | CarChangeSections);
    model.Changes.LapDataChanged = true;

    if (!IsRaceSession(session) && session.RunType != QLatin1String("U"))
        session.TotalLaps = ClampToInt32(LapsOfAllCars(model));

    if (model.TrackModel.TimeLines.size() <= 2) {
        car.Status = QStringLiteral("Active");
        car.SectionEntryElapsed = car.ElapsedTime;
        car.Telemetry.EstimatedDistance = 0;
        ComputeTrackOrder(model, false);
    }
}
