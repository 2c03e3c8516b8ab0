/*
 * Simulates one car's race lap by lap and records it in a TCompetitorInfo. RunCar keeps the
 * running time in milliseconds in elapsed, works out each lap's end from pace, flag and pit stop,
 * and derives sections and crossings from that; times become time units only when stored. Three
 * things carry over from lap to lap: the crossing that opens the next lap, the open stint and the
 * fuel used. The random values come from the car's one generator, so the order and number of draws
 * are part of the result.
 */
#include "support/modelbuilder_plan.h"

#include "model/lapsbytime.h"

#include <algorithm>

namespace modelbuilder_detail {
namespace {

// Each call takes one draw, for GapOnTrack, so adding, dropping or reordering calls changes what
// the car draws afterwards. The flag is looked up at the crossing's own moment and can therefore
// differ from the flag of its lap, which is taken at the lap's start.
TCrossingInfo Crossing(const Plan& plan, const TCompetitorInfo& car, int lap, int line, int64_t elapsedMs,
                       SeededRandom& random)
{
    TCrossingInfo c;
    c.Number = car.Number;
    c.ElapsedTime = plan.units(elapsedMs);
    c.TimeOfDay = plan.timeOfDayUnits(elapsedMs);
    c.TrackStatus = plan.yellowAt(elapsedMs) ? QStringLiteral("Y") : QStringLiteral("G");
    c.CrossingStatus = QStringLiteral("T");
    c.Source = QStringLiteral("L");
    c.Lap = lap;
    c.GapOnTrack = plan.units(random.between(200, 8000));
    c.TimeLine = LineName(plan, line);
    c.CrossingTime = plan.dateTime(elapsedMs);
    return c;
}

// ElapsedTime is the moment of exit, while TimeOfDay is that of entry. The flag is handed in, so
// the sections of a lap carry the lap's flag.
TSectionTimes Section(const Plan& plan, const QString& name, int lap, int64_t entryMs, int64_t exitMs,
                      const QString& flag)
{
    TSectionTimes s;
    s.Lap = lap;
    s.SectionName = name;
    s.SectionTime = static_cast<int32_t>(plan.units(exitMs - entryMs));
    s.ElapsedTime = static_cast<int32_t>(plan.units(exitMs));
    s.TimeOfDay = plan.timeOfDayUnits(entryMs);
    s.EntryTime = static_cast<int32_t>(plan.timeOfDayUnits(entryMs));
    s.ExitTime = static_cast<int32_t>(plan.timeOfDayUnits(exitMs));
    s.EntryDateTime = plan.dateTime(entryMs);
    s.ExitDateTime = plan.dateTime(exitMs);
    s.Status = QStringLiteral("T");
    s.TrackStatus = flag;
    return s;
}

std::vector<int> PitLaps(const Plan& plan, SeededRandom& random)
{
    std::vector<int> laps;
    // Below 3 laps the clamp's bounds, 2 and laps - 1, would cross.
    if (plan.p.laps < 3)
        return laps;
    const int stops = std::max(0, plan.p.pitStops);
    for (int k = 1; k <= stops; ++k) {
        // For 20 laps and 2 stops the centres are laps 6 and 13, each shifted by up to one lap. A
        // lap not beyond the one before is dropped, which keeps the list ascending and may leave
        // fewer stops than asked: 3 laps and 2 stops give only lap 2.
        const int lap = std::clamp<int>(plan.p.laps * k / (stops + 1) + int(random.between(-1, 1)), 2, plan.p.laps - 1);
        if (laps.empty() || lap > laps.back())
            laps.push_back(lap);
    }
    return laps;
}

// Seconds of a time in units, for the stint averages.
double Seconds(const Plan& plan, int64_t units)
{
    return double(units) / 1000.0 / plan.p.timeDivisor;
}

// Needs LapTimes to hold endLap already, and the stint to have its StartLap and StartTime from
// opening.
void CloseStint(const Plan& plan, TStint& stint, const TCompetitorInfo& car, int endLap)
{
    stint.EndLap = endLap;
    const TLapTimes& last = car.LapTimes[endLap];
    stint.EndTime = static_cast<int32_t>(last.ElapsedTime);
    // ElapsedTime is in time units but dateTime takes milliseconds, hence the division.
    stint.EndTOD = plan.dateTime(last.ElapsedTime / plan.p.timeDivisor);
    stint.StintDuration = std::max(0, stint.EndTime - stint.StartTime);
    int64_t sum = 0, greenSum = 0, yellowSum = 0, best = 0;
    for (int l = stint.StartLap; l <= endLap; ++l) {
        const TLapTimes& lap = car.LapTimes[l];
        sum += lap.LapTime;
        if (lap.TrackStatus == QLatin1String("G")) {
            ++stint.GreenLaps;
            greenSum += lap.LapTime;
        } else {
            ++stint.YellowLaps;
            yellowSum += lap.LapTime;
        }
        // 0 means no lap yet; the strict comparison keeps the earlier of two equal laps.
        if (best == 0 || lap.LapTime < best) {
            best = lap.LapTime;
            stint.BestLapNumber = l;
        }
    }
    const int laps = endLap - stint.StartLap + 1;
    stint.AverageLap = Seconds(plan, sum) / laps;
    stint.AverageGreenLap = stint.GreenLaps ? Seconds(plan, greenSum) / stint.GreenLaps : 0;
    stint.AverageYellowLap = stint.YellowLaps ? Seconds(plan, yellowSum) / stint.YellowLaps : 0;
    stint.BestLap = Seconds(plan, best);
}

TCompetitorInfo NewCar(const Plan& plan, int index)
{
    TCompetitorInfo car;
    car.Number = car.ActiveNumber = QString::number(index + 1);
    car.TransponderID = 1000 + index;
    car.ClassIndex = index % plan.p.classes;
    car.Marker = -1;
    car.Status = QStringLiteral("Active");
    car.TeamName = QStringLiteral("Team %1").arg(index + 1);
    car.Vehicle = QStringLiteral("Make %1").arg(index % 3 + 1);
    car.GraphColor = car.GraphShape = car.GraphSize = car.GraphWidth = -1;
    car.DriverIndex = 0;
    for (int d = 0; d < plan.p.driversPerCar; ++d) {
        TTeamDriver driver;
        driver.Slot = d + 1;
        driver.FirstName = QStringLiteral("Driver");
        // Car 12 gets drivers 12A, 12B and so on, which keeps names unique across cars for up to
        // 26 drivers each.
        driver.LastName = QStringLiteral("%1%2").arg(index + 1).arg(QChar(u'A' + d % 26));
        driver.FullName = driver.FirstName + QLatin1Char(' ') + driver.LastName;
        driver.Tla = driver.LastName.left(3).toUpper();
        car.Drivers.append(driver);
    }
    return car;
}

} // namespace

// Best time of every section over the given laps (a car's own laps, or the best sections of
// several cars); LapTime becomes the sum of the best sector times (the optimal lap).
void KeepBestSections(const Plan& plan, TLapTimes& best, const TLapTimes& lap, const QString& name)
{
    if (best.Sections.size() < lap.Sections.size())
        best.Sections.resize(lap.Sections.size());
    for (qsizetype k = 0; k < lap.Sections.size(); ++k) {
        const TSectionTimes& s = lap.Sections[k];
        TSectionTimes& b = best.Sections[k];
        // A time of 0 marks a section not driven, such as the pit lane on a lap without a stop; it
        // neither replaces a best nor counts as one.
        if (s.SectionTime > 0 && (b.SectionTime <= 0 || s.SectionTime < b.SectionTime)) {
            b = s;
            b.SectionName = name.isEmpty() ? s.SectionName : name;
        }
    }
    best.LapTime = 0;
    // Stops before the pit lane entry, whose time already lies inside the last sector and would
    // count twice.
    for (qsizetype k = 0; k < std::min<qsizetype>(plan.sectors, best.Sections.size()); ++k)
        best.LapTime += best.Sections[k].SectionTime;
}

// Runs every lap of one car.
TCompetitorInfo RunCar(const Plan& plan, int index, SeededRandom& random)
{
    TCompetitorInfo car = NewCar(plan, index);
    const int64_t pace = plan.p.baseLapTime + random.between(0, 2000);
    const std::vector<int> pitLaps = PitLaps(plan, random);
    const int lineCount = plan.trackLines + 2;
    int64_t elapsed = random.between(0, 400); // rolling start: the cars cross the line a little apart
    double fuel = 0;

    car.LapTimes.append(TLapTimes{}); // entry 0: before the first lap
    // As the decoder keeps them, a lap's crossings run from the start/finish crossing that began
    // it to its last line before the finish: the crossing that ends lap l is stored on lap l + 1.
    // The first lap begins with the crossing of the rolling start (none at elapsed 0, a line not
    // crossed); it has no car ahead on the line yet.
    TCrossingInfo lapStartCrossing;
    if (elapsed > 0) {
        lapStartCrossing.Number = car.Number;
        lapStartCrossing.ElapsedTime = plan.units(elapsed);
        lapStartCrossing.TimeOfDay = plan.timeOfDayUnits(elapsed);
        lapStartCrossing.TrackStatus = plan.yellowAt(elapsed) ? QStringLiteral("Y") : QStringLiteral("G");
        lapStartCrossing.CrossingStatus = QStringLiteral("T");
        lapStartCrossing.Source = QStringLiteral("L");
        lapStartCrossing.Lap = 1;
        lapStartCrossing.TimeLine = LineName(plan, 0);
        lapStartCrossing.CrossingTime = plan.dateTime(elapsed);
    }
    int driver = 0;
    TStint stint;
    // Also moves the car's current driver and stint start along, so driver must be stepped on
    // before the call. The modulo starts again at the first driver once all have driven.
    const auto openStint = [&](int startLap, int64_t startMs) {
        stint = TStint{};
        stint.Number = car.Number;
        stint.TransponderID = car.TransponderID;
        stint.DriverName = car.Drivers[driver % car.Drivers.size()].FullName;
        stint.StartLap = startLap;
        stint.StartTime = static_cast<int32_t>(plan.units(startMs));
        stint.StartTOD = plan.dateTime(startMs);
        stint.Tire = QStringLiteral("M");
        car.StintStartElapsed = stint.StartTime;
        car.DriverIndex = driver % static_cast<int>(car.Drivers.size());
        car.DriverName = stint.DriverName;
    };
    openStint(1, elapsed);

    for (int l = 1; l <= plan.p.laps; ++l) {
        const int64_t lapStart = elapsed;
        // Only the flag at the start counts: a yellow that begins during the lap does not slow it.
        const bool yellow = plan.yellowAt(lapStart);
        const bool pitLap = std::find(pitLaps.begin(), pitLaps.end(), l) != pitLaps.end();
        int64_t run = pace + random.between(0, 1500);
        if (yellow)
            run = run * 14 / 10;
        // run stays free of the pit time, so the track lines are spaced as on a lap without a
        // stop. A draw is taken here only on pit laps.
        const int64_t lapEnd = lapStart + run + (pitLap ? random.between(25000, 45000) : 0);
        const QString flag = yellow ? QStringLiteral("Y") : QStringLiteral("G");
        // Timing lines and sectors share the running time evenly; the pit lane ends the lap.
        const auto lineTime = [&](int trackLine) { return lapStart + run * trackLine / plan.trackLines; };

        TLapTimes lap;
        lap.Lap = l;
        lap.LapTime = plan.units(lapEnd - lapStart);
        lap.ElapsedTime = plan.units(lapEnd);
        lap.TimeOfDay = plan.timeOfDayUnits(lapEnd);
        lap.Status = pitLap ? QStringLiteral("P") : QStringLiteral("T");
        lap.TrackStatus = flag;
        lap.DriverName = stint.DriverName;
        lap.Tire = stint.Tire;
        lap.GapOnTrack = static_cast<int32_t>(plan.units(random.between(300, 9000)));
        lap.MinGapOnStraights = static_cast<int32_t>(plan.units(random.between(200, 120000)));
        lap.MinimumGap = std::min(lap.GapOnTrack, lap.MinGapOnStraights);
        lap.LeaderLap = lap.ClassLeaderLap = l;
        fuel += 0.12;
        // Written before the reset below, so a pit lap still shows the fuel of the whole stint.
        lap.FuelUsed = fuel;

        for (int k = 0; k < plan.sectors; ++k) {
            // The last sector runs to lapEnd and so takes in the pit lane. With 4 track lines, 3
            // sectors, a run of 92000 ms and 30000 ms in the pits, the sectors take 23000, 23000
            // and 76000, which add up to the lap's 122000; the pit entry holds the 30000 again.
            const int64_t exit = k + 1 == plan.sectors ? lapEnd : lineTime(plan.sectorStart[k + 1]);
            lap.Sections.append(Section(plan, SectionName(plan, k), l, lineTime(plan.sectorStart[k]), exit, flag));
        }
        // Appended even when the car stays out, so that Sections has an entry at plan.pitSection
        // on every lap driven.
        TSectionTimes pit;
        pit.Lap = l;
        pit.SectionName = plan.pitName;
        // Indexed by line; the pit line slots stay at their start values on laps without a stop.
        lap.Crossings.resize(lineCount);
        for (int j = 1; j < plan.trackLines; ++j)
            lap.Crossings[j] = Crossing(plan, car, l, j, lineTime(j), random);
        // The crossing that opened this lap must be stored before the next statement replaces it
        // with the one that ends it.
        lap.Crossings[0] = lapStartCrossing;
        lapStartCrossing = Crossing(plan, car, l + 1, 0, lapEnd, random);
        if (pitLap) {
            pit = Section(plan, plan.pitName, l, lineTime(plan.trackLines), lapEnd, flag);
            lap.Crossings[plan.pitIn] = Crossing(plan, car, l, plan.pitIn, lineTime(plan.trackLines), random);
            // Out of the pit lane a millisecond before the finish: one car crosses one line at a time.
            lap.Crossings[plan.pitOut] = Crossing(plan, car, l, plan.pitOut, lapEnd - 1, random);
            car.PitLaneTimes.append(pit);
            car.LastPitLap = l;
            fuel = 0;
        }
        lap.Sections.append(pit);
        KeepBestSections(plan, car.BestSections, lap, car.Number);
        car.LapTimes.append(lap);
        elapsed = lapEnd;

        if (pitLap && l < plan.p.laps) {
            CloseStint(plan, stint, car, l);
            car.Stints.append(stint);
            ++driver;
            openStint(l + 1, lapEnd);
        }
    }
    car.Stints.append(stint); // the running stint: no end yet

    // The lap in progress: the crossing that ended the last lap opened it.
    const int laps = plan.p.laps;
    if (laps > 0) {
        TLapTimes inProgress;
        inProgress.Crossings.resize(lineCount);
        inProgress.Crossings[0] = lapStartCrossing;
        car.LapTimes.append(inProgress);
    }
    car.Laps = laps;
    car.CurrentLapIndex = laps + 1;
    car.ElapsedTime = plan.units(elapsed);
    car.TimeOfDay = plan.timeOfDayUnits(elapsed);
    car.LapStartElapsed = car.SectionEntryElapsed = car.ElapsedTime;
    car.PitStops = car.PitLaneTimes.size();
    car.Telemetry.LastLine = QStringLiteral("SF");
    if (laps > 0) {
        const TLapTimes& last = car.LapTimes[laps];
        car.LastLapTime = last.LapTime;
        car.TrackStatus = last.TrackStatus;
        car.LapStatus = last.Status;
        // LapByTime reads the order this call builds, with the fastest lap at 0 and the second at
        // 1, so it must come first.
        RebuildLapsByTime(car);
        car.BestLap = LapByTime(car, 0);
        car.FastTime = car.BestLap.LapTime;
        car.FastLap = car.BestLap.Lap;
        car.OverallBestTime = car.FastTime;
        car.OverallBestLap = car.FastLap;
        if (laps > 1) {
            car.SecondFastTime = LapByTime(car, 1).LapTime;
            car.SecondFastLap = LapByTime(car, 1).Lap;
        }
    }
    return car;
}

} // namespace modelbuilder_detail
