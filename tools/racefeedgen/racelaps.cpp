// The cars' side of a generator run: the events of each lap and the messages they write.

#include "racefeedgen/racesimulation.h"

#include "feedwriter/feedmessages.h"

#include <algorithm>

namespace {

// Pit-lane speed limit of 60 km/h: 60 ms a metre.
int64_t PitLaneMs(int64_t inches)
{
    // An inch is 0.0254 m, so 60 ms a metre is 1.524 ms an inch: 15748 inches (400 m) take 23999
    // ms.
    return inches * 1524 / 1000;
}

// A yellow flag slows the field to this share of its pace, per cent.
constexpr int64_t YellowLapPercent = 145;

} // namespace

// Lays out a whole lap in advance, from the crossing that ended the previous one. The flag at the
// start of the lap sets the pace for all of it, even if the flag changes on the way. It replaces
// the event list as well as inLap and changeDriver, which CompleteLap and WriteLap still read for
// the lap being finished, so it must run after the old events are used up.
void RaceSimulation::BuildLap(int carIndex)
{
    CarRun& run = runs_[size_t(carIndex)];
    const RaceTrack& track = field_.track;
    const int sections = track.TrackSectionCount();
    const int lap = run.laps + 1;
    const int64_t start = run.lapStart;
    // The lap after a stop starts in the pit lane. The test on pitStops rules out the first lap,
    // before any stop was made.
    const bool outLap = run.pitStops > 0 && run.lastPitLap == run.laps;
    run.inLap = run.car->stintLaps > 0 && lap == run.nextPitLap;
    // pitStops does not yet include the coming stop, so drivers change at the first, third and
    // fifth stop.
    run.changeDriver = run.inLap && run.pitStops % 2 == 0;

    // Section times: the car's pace split by length, slowed under yellow, with spread and now
    // and then a slow moment.
    const int64_t percent = FlagAt(start) == 'Y' ? YellowLapPercent : 100;
    int64_t sectionMs[64];
    for (int k = 0; k < sections; ++k) {
        // A tenth of the track at a 100000 ms lap takes 10000 ms under green and 14500 ms under
        // yellow. At 12 per mille, Spread then gets 120 or 174.
        const int64_t nominal =
            run.car->lapMs * (sectionEnd_[size_t(k)] - sectionStart_[size_t(k)]) / track.lengthInches * percent / 100;
        sectionMs[k] = nominal + random_.Spread(nominal * settings_.lapSpreadPerMille / 1000);
    }
    // The added time is drawn before the section is chosen, as the right side of an assignment is
    // evaluated first. The cars share random_, so a changed order or number of draws alters the
    // laps built afterwards.
    if (random_.OneIn(120))
        sectionMs[random_.Uniform(0, sections - 1)] += random_.Uniform(1500, 6000);

    run.events.clear();
    run.next = 0;
    // Stores the laps completed before this one, because run.laps has already moved on when the
    // events at the finish line are written.
    auto add = [&run, lap](int64_t at, CarEventKind kind, int index, int64_t value = 0) {
        run.events.push_back({at, kind, index, value, lap - 1});
    };
    const int64_t pitOut = track.lines[size_t(field_.pitOutLine)].inches;
    const int64_t pitIn = track.lines[size_t(field_.pitInLine)].inches;
    int64_t t = start;
    for (int k = 0; k < sections; ++k) {
        const int64_t s0 = sectionStart_[size_t(k)];
        const int64_t s1 = sectionEnd_[size_t(k)];
        const bool last = k + 1 == sections;
        int64_t end = t + sectionMs[k];
        int64_t enteredPit = 0;
        if (k == 0 && outLap) {
            // Out of the pit lane: its exit line, then the rest of the section at race pace.
            const int64_t atExit = t + PitLaneMs(pitOut);
            add(atExit, CarEventKind::Crossing, field_.pitOutLine);
            add(atExit, CarEventKind::Section, field_.outSection, atExit - t);
            // The pit section runs from the entry stored during the previous lap, so it includes
            // the stop.
            add(atExit, CarEventKind::Section, field_.pitSection, atExit - run.pitInAt);
            // Only the part of the section beyond the pit exit is driven at race pace: with the
            // exit at 350 m of 1000 m, 65 per cent of the section time.
            const int64_t rest = sectionMs[k] * (s1 - pitOut) / (s1 - s0);
            for (int line : sectionInterior_[size_t(k)]) {
                const int64_t inches = track.lines[size_t(line)].inches;
                if (inches > pitOut)
                    add(atExit + rest * (inches - pitOut) / (s1 - pitOut), CarEventKind::Crossing, line);
            }
            end = atExit + rest;
        } else if (last && run.inLap) {
            // Into the pit lane: the lap ends at the pit lane's start/finish line after the stop.
            for (int line : sectionInterior_[size_t(k)]) {
                const int64_t inches = track.lines[size_t(line)].inches;
                if (inches < pitIn)
                    add(t + sectionMs[k] * (inches - s0) / (s1 - s0), CarEventKind::Crossing, line);
            }
            // Race pace applies up to the pit entry, found by distance within the section.
            enteredPit = t + sectionMs[k] * (pitIn - s0) / (s1 - s0);
            add(enteredPit, CarEventKind::Crossing, field_.pitInLine);
            run.pitInAt = enteredPit;
            // The stop is served before the pit lane's start/finish line, so it counts towards
            // this lap, its last section and the section into the pit lane, not towards the next
            // lap. A driver change adds 8 seconds.
            const int64_t stop = random_.Uniform(30000, 70000) + (run.changeDriver ? 8000 : 0);
            end = enteredPit + PitLaneMs(s1 - pitIn) + stop;
        } else {
            for (int line : sectionInterior_[size_t(k)])
                add(t + sectionMs[k] * (track.lines[size_t(line)].inches - s0) / (s1 - s0), CarEventKind::Crossing,
                    line);
        }
        // FinishCrossing is the kind that makes EmitCarEvent complete the lap.
        if (last)
            add(end, CarEventKind::FinishCrossing, run.inLap ? field_.pitFinishLine : 0);
        else
            add(end, CarEventKind::Crossing, sectionEndLine_[size_t(k)]);
        add(end, CarEventKind::Section, k, end - t);
        if (last && run.inLap)
            add(end, CarEventKind::Section, field_.inSection, end - enteredPit);
        t = end;
    }
    // Events with the same time are written in the order added: crossing, sections, lap, driver
    // change. The driver change comes last so that the finished lap still names the driver who
    // drove it.
    add(t, CarEventKind::LapDone, 0);
    if (run.changeDriver)
        add(t, CarEventKind::DriverChange, 0);
}

void RaceSimulation::EmitCarEvent(int carIndex, const CarEvent& event)
{
    CarRun& run = runs_[size_t(carIndex)];
    const GeneratedCar& car = *run.car;
    switch (event.kind) {
    case CarEventKind::FinishCrossing:
        // The lap is completed before the crossing is written, so the crossing that ends the race
        // already carries the chequered flag.
        CompleteLap(carIndex, event.at);
        [[fallthrough]];
    case CarEventKind::Crossing: {
        const TimingLine& line = field_.track.lines[size_t(event.index)];
        LineCrossing crossing;
        crossing.session = settings_.session;
        crossing.number = car.number;
        crossing.transponder = car.transponder;
        crossing.line = line.name;
        crossing.elapsedMs = event.at;
        crossing.trackStatus = FlagAt(event.at);
        crossing.crossingStatus = line.pit ? 'P' : 'T';
        WriteLineCrossing(out_, crossing);
        break;
    }
    case CarEventKind::Section: {
        SectionTime section;
        section.session = settings_.session;
        section.number = car.number;
        section.transponder = car.transponder;
        section.section = field_.track.sections[size_t(event.index)].name;
        section.timeOfDayMs = TimeOfDayMs(event.at);
        section.sectionMs = event.value;
        section.lapsCompleted = event.laps;
        WriteSectionTime(out_, section);
        break;
    }
    case CarEventKind::LapDone:
        WriteLap(carIndex, event.at);
        break;
    case CarEventKind::DriverChange:
        // A finished car keeps its driver, as no further lap follows. Otherwise the index moves on
        // first, and the new entry names the next driver, starting over after the last.
        if (!run.finished) {
            run.driver = (run.driver + 1) % int(car.drivers.size());
            WriteEntryOf(carIndex);
        }
        break;
    }
}

// Does the bookkeeping for one finished lap. Ranks come purely from the order of calls, so the
// crossings of all cars must arrive in time order, which the queue in Run provides. WriteLap later
// reports the values stored here.
void RaceSimulation::CompleteLap(int carIndex, int64_t at)
{
    CarRun& run = runs_[size_t(carIndex)];
    const int lap = run.laps + 1;
    if (int(marks_.size()) <= lap)
        marks_.resize(size_t(lap) + 1);
    LapMark& mark = marks_[size_t(lap)];
    LapStanding standing;
    // The rank counts the cars that have completed this same lap number, so a lapped car is ranked
    // among those that reached that lap before it.
    standing.rank = ++mark.finishers;
    if (standing.rank == 1)
        mark.first = at;
    // Raised before the laps behind are taken, so a car on a new highest lap gets 0. With the
    // highest at 40, a car completing lap 38 is 2 laps behind.
    maxLap_ = std::max(maxLap_, lap);
    standing.behindLeaderMs = at - mark.first;
    standing.lapsBehindLeader = maxLap_ - lap;
    // The next car ahead is the one that completed this lap just before. The time gap is taken at
    // this lap, while the lap gap counts the laps that car has added since.
    if (standing.rank > 1 && mark.lastCar >= 0) {
        standing.behindNextMs = at - mark.last;
        standing.lapsBehindNext = runs_[size_t(mark.lastCar)].laps - lap;
    }
    mark.last = at;
    mark.lastCar = carIndex;

    // Must precede the update of lapStart, which marks the beginning of the next lap.
    run.lastLapMs = at - run.lapStart;
    run.laps = lap;
    run.lapStart = at;
    run.standing = standing;
    if (run.bestLapMs == 0 || run.lastLapMs < run.bestLapMs) {
        run.bestLapMs = run.lastLapMs;
        run.bestLap = lap;
    }
    if (overallBestMs_ == 0 || run.lastLapMs < overallBestMs_)
        overallBestMs_ = run.lastLapMs;
    if (run.inLap) {
        ++run.pitStops;
        run.lastPitLap = lap;
        // With a stint of 28 laps the next stop comes 26 to 30 laps later. The minimum of 3 keeps
        // a lap that leaves the pit lane from also being one that enters it; BuildLap handles only
        // one of the two within a section.
        run.nextPitLap = lap + std::max(3, run.car->stintLaps + int(random_.Uniform(-2, 2)));
    }
    if (standing.rank == 1) {
        ++run.lapsLed;
        // Taking the lead for the first time is not counted as a lead change.
        if (leader_ != carIndex) {
            if (leader_ >= 0)
                ++leadChanges_;
            leader_ = carIndex;
        }
        // The flag is read before Checkered is called, so the race-ending lap counts as yellow or
        // green by the schedule.
        if (FlagAt(at) == 'Y')
            ++yellowLaps_;
        else
            ++greenLaps_;
        // Only the first car to complete a lap can end the race: crossing one millisecond before
        // raceMs means another lap for it.
        if (checkeredAt_ < 0 && at >= field_.raceMs)
            Checkered(at);
    }
    // Tested after the call to Checkered, so the leader's crossing is judged by the same condition
    // as those of the other cars, whatever their lap count.
    if (checkeredAt_ >= 0 && at >= checkeredAt_) {
        run.finished = true;
        run.finishMs = at;
        ++finished_;
        lastFinishAt_ = at;
    }
}

void RaceSimulation::WriteLap(int carIndex, int64_t at)
{
    const CarRun& run = runs_[size_t(carIndex)];
    const GeneratedCar& car = *run.car;
    char lapId[16];
    int n = 0;
    // Writes the lap count in hexadecimal, lowest digit first, and reverses it afterwards: 26
    // gives "A1", then "1A". The test on n yields one digit even for zero.
    for (unsigned v = unsigned(run.laps); n == 0 || v != 0; v >>= 4)
        lapId[n++] = "0123456789ABCDEF"[v & 0xF];
    std::reverse(lapId, lapId + n);

    CompletedLap lap;
    // Only a view of the local buffer, so the message has to be written before the function
    // returns.
    lap.lapId = std::string_view(lapId, size_t(n));
    lap.session = settings_.session;
    lap.rank = run.standing.rank;
    lap.number = car.number;
    lap.transponder = car.transponder;
    lap.laps = run.laps;
    lap.elapsedMs = at;
    lap.lastLapMs = run.lastLapMs;
    // inLap still describes the lap just completed, because the next BuildLap runs after this
    // event.
    lap.lapStatus = run.inLap ? 'P' : 'T';
    lap.fastestMs = run.bestLapMs;
    lap.fastestLap = run.bestLap;
    lap.behindLeaderMs = run.standing.behindLeaderMs;
    lap.lapsBehindLeader = run.standing.lapsBehindLeader;
    lap.behindNextMs = run.standing.behindNextMs;
    lap.lapsBehindNext = run.standing.lapsBehindNext;
    lap.overallRank = run.standing.rank;
    lap.overallBestMs = overallBestMs_;
    lap.status = run.inLap ? "In Pit" : "Active";
    lap.trackStatus = FlagAt(at);
    lap.pitStops = run.pitStops;
    lap.lastPitLap = run.lastPitLap;
    lap.startPosition = car.grid;
    lap.lapsLed = run.lapsLed;
    lap.driverName = car.drivers[size_t(run.driver)];
    WriteCompletedLap(out_, lap);
}

void RaceSimulation::WriteEntryOf(int carIndex)
{
    const CarRun& run = runs_[size_t(carIndex)];
    const GeneratedCar& car = *run.car;
    const GeneratedClass& carClass = field_.classes[size_t(car.classIndex)];
    Entry entry;
    entry.session = settings_.session;
    entry.number = car.number;
    entry.transponder = car.transponder;
    // Names the driver currently at the wheel, so a driver change must advance run.driver before
    // calling this.
    entry.driverName = car.drivers[size_t(run.driver)];
    entry.startPosition = car.grid;
    entry.className = carClass.name;
    entry.sponsor = car.sponsor;
    entry.group = "Endurance";
    entry.vehicle = carClass.vehicle;
    entry.team = car.team;
    entry.engine = carClass.engine;
    entry.nationality = car.nationality;
    entry.extra = car.number;
    WriteEntry(out_, entry);
}
