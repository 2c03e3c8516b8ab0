/*
 * Converts the records of an RMonitor recording, one at a time, into feed messages with the
 * receive time each would have had. Descriptive records fill the car, class and track tables;
 * timing records open a run if none is open and move a car's standing on. A passing brings no lap
 * count, so it is held in its car until a position record with the same race time completes it or
 * a guess has to do. Messages are collected with their times and sorted at the end, because a
 * completed lap also yields section crossings that lie in the past.
 */
#include "rmonitor2feed/rmonitorconverter.h"

#include "feedwriter/feedlinewriter.h"
#include "feedwriter/feedmessages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <utility>

namespace {

// A passing waits this long for its position record before it is written with a guessed lap count.
constexpr int64_t PassingWaitMs = 2000;
// Used when neither the options nor the recording give a track length.
constexpr double DefaultTrackMiles = 2.0;

// The whole text between the blanks must be a number: " 12 " gives 12, "12a" fails. A failed read
// can still have changed value (12 for "12a"), so callers must test the result first.
bool ReadInteger(std::string_view text, int64_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Unlike ReadInteger this accepts text after the number: "2.5 mi" reads as 2.5.
bool ReadDecimal(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc();
}

// An empty or negative lap count reads as 0.
int LapCount(std::string_view text)
{
    // Counts of 100000 and more also read as 0, which bounds the per-lap vector that CompleteLap
    // sizes by the lap count.
    int64_t laps = 0;
    return ReadInteger(text, laps) && laps > 0 && laps < 100000 ? int(laps) : 0;
}

std::string Lower(std::string_view text)
{
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// UTF-8 text as Latin-1 bytes without blanks at its ends: characters beyond Latin-1 become "?",
// bytes that are not UTF-8 stay.
std::string Latin1(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. A sequence cut off by the end of
        // the text, or with a wrong continuation byte, is not decoded: its first byte is copied
        // and reading goes on at the next one.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool valid = extra > 0 && i + size_t(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k)
            valid = (static_cast<unsigned char>(text[i + size_t(k)]) & 0xC0) == 0x80;
        if (!valid) {
            out += char(c);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. For C3 A9 this gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9, a single
        // Latin-1 byte.
        uint32_t code = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        out += code <= 0xFF ? char(code) : '?';
        i += size_t(extra) + 1;
    }
    // Blanks at the ends would be trimmed off a feed line's last field; drop them everywhere.
    const size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Upper-case hexadecimal: 26 becomes "1A". The longest result, a sign and 16 digits, fits the
// buffer.
std::string HexText(int64_t value)
{
    char text[20];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    std::string hex(text, result.ptr);
    for (char& c : hex)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// What is known of one competitor. The fields up to classNumber outlast a run; ResetRun clears the
// rest, except the pending figures, which count only while pending is true.
struct ConvertedCar
{
    std::string reg;
    std::string number;
    int64_t transponder = -1;
    std::string first;
    std::string last;
    std::string nationality;
    std::string additional;
    std::string classNumber;
    // State within the current run.
    std::string entryLine;
    // Also the sign that the car has been entered in this run: -1 until EnsureEntry first runs for
    // it.
    int64_t firstWall = -1; // receive time of the car's first line in the run
    int laps = 0;
    // Race time of the car's latest accepted crossing or standing; -1 while it has no timing in
    // this run, which makes any first position record acceptable.
    int64_t elapsed = -1;
    int64_t lastLapMs = 0;
    int position = 0;
    int64_t fastestMs = 0;
    int fastestLap = 0;
    int lapsLed = 0;
    std::vector<int64_t> lapElapsed; // per lap number, -1 unknown
    bool pending = false;            // a passing waits for its position record
    int64_t pendingWall = 0;
    int64_t pendingLapMs = 0;
    int64_t pendingTotal = 0;

    void ResetRun()
    {
        entryLine.clear();
        firstWall = -1;
        laps = 0;
        elapsed = -1;
        lastLapMs = 0;
        position = 0;
        fastestMs = 0;
        fastestLap = 0;
        lapsLed = 0;
        lapElapsed.clear();
        pending = false;
    }
};

// Holds references to the recording, the options and the report, which must outlive it. Its tables
// and lines are not cleared between calls, so one object serves one Run.
class Converter
{
public:
    Converter(const RMonitorRecording& recording, const RMonitorConversionOptions& options,
              RMonitorConversionReport& report);
    std::string Run();

private:
    // The text can hold several messages that share a receive time, such as a crossing and its
    // section time; sorting moves them together.
    struct Line
    {
        int64_t wall;
        std::string text;
    };

    void Apply(size_t index, int64_t wall);
    void StartRun(int number, const std::string& name, int64_t wall, size_t index);
    void EnsureRun(int64_t wall, size_t index);
    void WriteTrack(int64_t wall);
    void EnsureEntry(ConvertedCar& car, int64_t wall);
    void Passing(ConvertedCar& car, int64_t wall, int64_t lapMs, int64_t total);
    void Position(ConvertedCar& car, int64_t wall, int position, int laps, int64_t total);
    // Whether a position record is older than what the car holds (see Position).
    bool PositionIsStale(const ConvertedCar& car, int laps, int64_t total) const;
    void FlushPending(ConvertedCar& car);
    void CrossWithoutLap(ConvertedCar& car, int64_t wall, int64_t total, int position);
    void CompleteLap(ConvertedCar& car, int64_t wall, int laps, int64_t total, int64_t lapMs, int position);
    void WriteCar(ConvertedCar& car, int64_t wall, bool update);
    ConvertedCar& Car(std::string_view reg);
    const ConvertedCar* AtPosition(int position) const;
    // Files what was written to scratch_ under one receive time, so it has to be called before a
    // message for another time is written.
    void Emit(int64_t wall) { lines_.push_back({wall, scratch_.Take()}); }

    const RMonitorRecording& recording_;
    const RMonitorConversionOptions& options_;
    RMonitorConversionReport& report_;
    FeedLineWriter scratch_;
    std::vector<Line> lines_;
    // A std::map keeps references to its cars valid when other cars are added.
    std::map<std::string, ConvertedCar> cars_;
    std::map<std::string, std::string> classes_;
    std::map<int, std::string> positions_; // position -> car of the latest position records
    std::set<std::string> entered_;
    RaceTrack track_;
    std::string trackName_;
    double trackMiles_ = 0.0;
    // Cleared at each run start and compared in WriteTrack, so an unchanged track is written once
    // per run.
    std::string trackWritten_;
    // The run.
    bool runOpen_ = false;
    int runNumber_ = 0;
    std::string session_;
    char flag_ = 'U';
    int flagNumber_ = 1;
    int64_t dayStartMs_ = 0;
    int64_t runBestMs_ = 0;
};

Converter::Converter(const RMonitorRecording& recording, const RMonitorConversionOptions& options,
                     RMonitorConversionReport& report)
    : recording_(recording), options_(options), report_(report)
{
    // The track as the recording first names it, so that the first track message is right.
    for (const RMonitorRecord& record : recording_.records) {
        // The search stays open until a name that is not empty and a length above 0 are found.
        // Track records further on take effect when Apply reaches them.
        if (record.type != "E")
            continue;
        double miles = 0;
        if (record.Field(0) == "TRACKNAME" && trackName_.empty())
            trackName_ = Latin1(record.Field(1));
        else if (record.Field(0) == "TRACKLENGTH" && trackMiles_ <= 0 && ReadDecimal(record.Field(1), miles))
            trackMiles_ = miles;
    }
}

std::string Converter::Run()
{
    WriteVersion(scratch_, "", "rmonitor2feed");
    const int64_t firstWall = std::max<int64_t>(0, recording_.firstStampMs);
    Emit(firstWall);
    for (size_t i = 0; i < recording_.records.size(); ++i) {
        const RMonitorRecord& record = recording_.records[i];
        // A record without a stamp is given the time of the recording's start.
        const int64_t wall = record.stampMs >= 0 ? record.stampMs : firstWall;
        // Overdue passings are written before the record is applied, so a position record that
        // comes too late cannot claim them. A passing received at 10000 still waits at 12000 and
        // is written at 12001.
        for (auto& [reg, car] : cars_)
            if (car.pending && car.pendingWall + PassingWaitMs < wall)
                FlushPending(car);
        Apply(i, wall);
    }
    for (auto& [reg, car] : cars_)
        if (car.pending)
            FlushPending(car);

    // Section crossings are filed earlier than lines already collected. The sort must be stable:
    // at equal times the entry has to stay ahead of the crossing, and the crossing ahead of the
    // completed lap.
    std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.wall < b.wall; });
    std::string text;
    for (const Line& line : lines_)
        text += line.text;
    // Line ends are counted instead of lines_, whose items can hold more than one message.
    report_.lines = uint64_t(std::count(text.begin(), text.end(), '\n'));
    report_.cars = int(entered_.size());
    report_.skipped = recording_.skipped;
    report_.notes.insert(report_.notes.end(), recording_.notes.begin(), recording_.notes.end());
    return text;
}

// Finds or adds the car. Until an A or COMP record brings a number, the registration text stands
// in for it.
ConvertedCar& Converter::Car(std::string_view reg)
{
    auto [it, added] = cars_.try_emplace(std::string(reg));
    if (added) {
        it->second.reg = std::string(reg);
        it->second.number = std::string(reg);
    }
    return it->second;
}

const ConvertedCar* Converter::AtPosition(int position) const
{
    auto owner = positions_.find(position);
    if (owner == positions_.end())
        return nullptr;
    auto car = cars_.find(owner->second);
    return car == cars_.end() ? nullptr : &car->second;
}

// Takes one record by its type. Descriptive records (A, COMP, C, E) only update tables and restate
// entries or the track already written; the timing records F, G, H and J first make sure that a
// run is open, since their messages carry its session.
void Converter::Apply(size_t index, int64_t wall)
{
    const RMonitorRecord& r = recording_.records[index];
    const std::string& type = r.type;
    if (type == "A" || type == "COMP") {
        if (r.Field(0).empty())
            return;
        ConvertedCar& car = Car(r.Field(0));
        if (!r.Field(1).empty())
            car.number = Latin1(r.Field(1));
        if (type == "A") {
            int64_t transponder = -1;
            // A transponder that is unreadable or negative is stored as -1.
            car.transponder = ReadInteger(r.Field(2), transponder) && transponder >= 0 ? transponder : -1;
            car.first = Latin1(r.Field(3));
            car.last = Latin1(r.Field(4));
            car.nationality = Latin1(r.Field(5));
            car.classNumber = std::string(r.Field(6));
        } else {
            car.classNumber = std::string(r.Field(2));
            car.first = Latin1(r.Field(3));
            car.last = Latin1(r.Field(4));
            car.nationality = Latin1(r.Field(5));
            car.additional = Latin1(r.Field(6));
        }
        // Only a car already entered in this run is restated here; another one gets its entry with
        // its first timing line.
        if (car.firstWall >= 0)
            EnsureEntry(car, wall);
    } else if (type == "C") {
        classes_[std::string(r.Field(0))] = Latin1(r.Field(1));
        // A class can be named after its cars were entered, so their entries are written again
        // with the name.
        for (auto& [reg, car] : cars_)
            if (car.firstWall >= 0 && car.classNumber == r.Field(0))
                EnsureEntry(car, wall);
    } else if (type == "B") {
        int64_t number = 0;
        if (!ReadInteger(r.Field(0), number) || number < 0)
            number = 0;
        // A repeated B record with the current number does not restart the run, which would throw
        // away all standings.
        if (!runOpen_ || int(number) != runNumber_)
            StartRun(int(number), Latin1(r.Field(1)), wall, index);
    } else if (type == "E") {
        double miles = 0;
        if (r.Field(0) == "TRACKNAME")
            trackName_ = Latin1(r.Field(1));
        else if (r.Field(0) == "TRACKLENGTH" && ReadDecimal(r.Field(1), miles) && miles > 0)
            trackMiles_ = miles;
        if (runOpen_)
            WriteTrack(wall);
    } else if (type == "F") {
        EnsureRun(wall, index);
        const char letter = FlagLetterFromText(r.Field(4));
        // The number rises only when the letter changes: after the initial 'U' with 1, green,
        // green, yellow gives 2, 2, 3.
        if (letter != flag_) {
            flag_ = letter;
            ++flagNumber_;
        }
        Heartbeat beat;
        beat.flagNumber = flagNumber_;
        beat.session = session_;
        beat.trackStatus = flag_;
        beat.unixSeconds = wall / 1000;
        beat.elapsedMs = std::max<int64_t>(0, ParseRMonitorDuration(r.Field(3)));
        int64_t lapsToGo = -1;
        beat.lapsToGo = ReadInteger(r.Field(0), lapsToGo) && lapsToGo > 0 && lapsToGo < 9999 ? int(lapsToGo) : -1;
        beat.remainingMs = ParseRMonitorDuration(r.Field(1));
        WriteHeartbeat(scratch_, beat);
        Emit(wall);
    } else if (type == "G") {
        if (r.Field(1).empty())
            return;
        EnsureRun(wall, index);
        int64_t position = 0;
        // Place 0 stands for no usable place: it is never entered in positions_.
        if (!ReadInteger(r.Field(0), position) || position < 0 || position > 10000)
            position = 0;
        Position(Car(r.Field(1)), wall, int(position), LapCount(r.Field(2)),
                 std::max<int64_t>(0, ParseRMonitorDuration(r.Field(3))));
    } else if (type == "H") {
        if (r.Field(1).empty())
            return;
        EnsureRun(wall, index);
        ConvertedCar& car = Car(r.Field(1));
        const int64_t best = ParseRMonitorDuration(r.Field(3));
        const int bestLap = LapCount(r.Field(2));
        // Best-lap records repeat; one that brings no time or nothing new must not produce a line.
        if (best <= 0 || (best == car.fastestMs && bestLap == car.fastestLap))
            return;
        car.fastestMs = best;
        car.fastestLap = bestLap;
        if (runBestMs_ == 0 || best < runBestMs_)
            runBestMs_ = best;
        // While a passing waits, the update is left to it: its lap is filed under the earlier
        // passing time, so a line written now with the old lap count could sort after the new lap.
        if (car.firstWall >= 0 && !car.pending)
            WriteCar(car, wall, true);
    } else if (type == "J") {
        if (r.Field(0).empty())
            return;
        EnsureRun(wall, index);
        const int64_t lapMs = ParseRMonitorDuration(r.Field(1));
        const int64_t total = ParseRMonitorDuration(r.Field(2));
        if (total <= 0)
            return;
        Passing(Car(r.Field(0)), wall, std::max<int64_t>(0, lapMs), total);
    } else if (type == "I") {
        // Only counted; the cars and the run stay as they are.
        ++report_.resets;
    }
}

// Ends the previous run, resets the cars and writes the new run's information and track. It needs
// the record's index to look ahead for the time the run really began.
void Converter::StartRun(int number, const std::string& name, int64_t wall, size_t index)
{
    for (auto& [reg, car] : cars_) {
        // Waiting passings belong to the old run and must be written while session_, flag_ and the
        // positions are still its own.
        if (car.pending)
            FlushPending(car);
        car.ResetRun();
    }
    positions_.clear();
    runOpen_ = true;
    runNumber_ = number;
    ++report_.runs;
    // At least two digits, at most four: 7 gives "R07", 123 gives "R123", 12345 gives "R2345".
    const std::string digits = std::to_string(number % 10000);
    session_ = "R" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits;
    flag_ = 'U';
    flagNumber_ = 1;
    runBestMs_ = 0;

    // The run began at the receive time of its first running heartbeat less the race time.
    int64_t start = wall;
    for (size_t i = index + 1; i < recording_.records.size(); ++i) {
        const RMonitorRecord& r = recording_.records[i];
        int64_t other = 0;
        // Stops at the next run, whose heartbeats say nothing about this one. If no heartbeat
        // fits, the receive time of the opening record remains the start.
        if (r.type == "B" && ReadInteger(r.Field(0), other) && other != number)
            break;
        if (r.type != "F" || r.stampMs < 0)
            continue;
        const int64_t raceMs = ParseRMonitorDuration(r.Field(3));
        // A heartbeat received at 600000 with a race time of 45000 ms puts the start at 555000.
        // One with neither race time nor a known flag comes from before the start and is passed
        // over.
        if (raceMs > 0 || FlagLetterFromText(r.Field(4)) != 'U') {
            start = r.stampMs - std::max<int64_t>(0, raceMs);
            break;
        }
    }
    // Midnight (UTC) of the day the run began. Times of day are counted from here, so they go on
    // rising past 24 hours when a run crosses midnight.
    dayStartMs_ = start - start % 86400000;

    RunInformation run;
    run.runNumber = number;
    run.session = session_;
    run.eventName = trackName_.empty() ? "Recorded session" : trackName_;
    run.eventShortName = "RM";
    run.runName = name.empty() ? "Session" : name;
    run.runType = RunTypeFromName(run.runName);
    run.startUnixSeconds = start / 1000;
    WriteRunInformation(scratch_, run);
    Emit(wall);
    trackWritten_.clear();
    WriteTrack(wall);
}

// Timing that comes before any B record opens run 1. A later B record numbered 1 then continues
// this run and its name is not used.
void Converter::EnsureRun(int64_t wall, size_t index)
{
    if (!runOpen_)
        StartRun(1, "Session", wall, index);
}

void Converter::WriteTrack(int64_t wall)
{
    // A track given in the options wins over the recorded length; the recorded name still replaces
    // its name and venue.
    if (options_.hasTrack) {
        track_ = options_.track;
        if (!trackName_.empty())
            track_.name = track_.venue = trackName_;
    } else {
        const double miles = trackMiles_ > 0 ? trackMiles_ : DefaultTrackMiles;
        track_ = PlainTrack(trackName_.empty() ? "Track" : trackName_, miles * RaceTrack::MetresPerMile);
    }
    WriteTrackMessage(scratch_, track_, session_);
    WriteTimelineLayout(scratch_, track_, session_);
    std::string text = scratch_.Take();
    if (text == trackWritten_)
        return;
    trackWritten_ = text;
    lines_.push_back({wall, std::move(text)});
}

// Writes the car's entry if its text differs from the last one written in this run. Everything
// that writes a line for a car calls this first, so the entry precedes the car's other lines and
// firstWall is set.
void Converter::EnsureEntry(ConvertedCar& car, int64_t wall)
{
    if (car.firstWall < 0)
        car.firstWall = wall;
    std::string driver = car.first;
    if (!car.last.empty())
        driver += (driver.empty() ? "" : " ") + car.last;
    // An unknown class leaves the name empty until a C record brings it.
    auto carClass = classes_.find(car.classNumber);
    Entry entry;
    entry.session = session_;
    entry.number = car.number;
    entry.transponder = car.transponder;
    entry.driverName = driver;
    entry.className = carClass == classes_.end() ? std::string_view() : std::string_view(carClass->second);
    entry.sponsor = car.additional;
    // A competitor named by one text alone is an entrant (the team, in club timing), not a
    // driver with a given and a family name.
    if (car.last.empty())
        entry.team = car.first;
    entry.nationality = car.nationality;
    entry.extra = car.reg;
    WriteEntry(scratch_, entry);
    std::string text = scratch_.Take();
    if (text == car.entryLine)
        return;
    car.entryLine = text;
    // A set over all runs, so a car entered in several runs counts once in the report.
    entered_.insert(car.reg);
    lines_.push_back({wall, std::move(text)});
}

// Only stores the crossing; Position or FlushPending writes it. The race time must rise, so a
// repeated passing is counted as stale and dropped.
void Converter::Passing(ConvertedCar& car, int64_t wall, int64_t lapMs, int64_t total)
{
    if (total <= car.elapsed || (car.pending && total <= car.pendingTotal)) {
        ++report_.stale;
        return;
    }
    // A second, later passing shows that the position record of the first did not come, so the
    // first is written with a guessed lap count.
    if (car.pending)
        FlushPending(car);
    car.pending = true;
    car.pendingWall = wall;
    car.pendingLapMs = lapMs;
    car.pendingTotal = total;
}

// Joins a position record with the waiting passing if their race times agree. Otherwise it
// compares the record with the car's last standing: older ones are dropped, a changed lap count
// completes a lap and a changed place alone gives an update.
void Converter::Position(ConvertedCar& car, int64_t wall, int position, int laps, int64_t total)
{
    if (car.pending) {
        // The standing of the passing waiting for it; fewer laps than the car had is a count that
        // started again (a race after the cached standings of an earlier one).
        if (total == car.pendingTotal && (laps >= car.laps || laps > 0)) {
            car.pending = false;
            // Set before the lap is written, because WriteCar looks up the leader and the car
            // ahead in positions_.
            if (position > 0)
                positions_[position] = car.reg;
            if (laps != car.laps)
                CompleteLap(car, car.pendingWall, laps, total, car.pendingLapMs, position);
            else
                CrossWithoutLap(car, car.pendingWall, total, position);
            return;
        }
        // The record belongs to another crossing. The passing is written first, so the record is
        // judged against the figures after it: from lap 4, a passing at 300000 becomes lap 5, and
        // a record of lap 6 at 390000 then gives a lap of 90000 ms.
        FlushPending(car);
    }
    if (PositionIsStale(car, laps, total)) {
        ++report_.stale;
        return;
    }
    if (position > 0)
        positions_[position] = car.reg;
    if (car.elapsed < 0 || laps > car.laps || laps < car.laps) {
        // First sight of the car, a lap whose passing is missing, or a lap count that started again.
        const int64_t lapMs = laps == car.laps + 1 && car.elapsed > 0 && total > car.elapsed ? total - car.elapsed : 0;
        // The lap time is known only when exactly one lap was added to a known race time. With 0,
        // CompleteLap writes the standing but no crossings.
        CompleteLap(car, wall, laps, total, lapMs, position);
        return;
    }
    if (position != car.position) {
        car.position = position;
        WriteCar(car, wall, true);
    }
}

// For a car with 10 laps at 900000: a record at 890000 is stale, 900000 with 9 laps is stale,
// 900000 with 10 laps is not, and 910000 with 2 laps is accepted as a count that started again.
bool Converter::PositionIsStale(const ConvertedCar& car, int laps, int64_t total) const
{
    if (car.elapsed < 0)
        return false;
    // Without a race time only the lap count tells an old record.
    if (total <= 0)
        return laps < car.laps || (laps == car.laps && total < car.elapsed);
    // The race time decides: a record not later than the car's last one is old, unless it only
    // restates that standing (with a new position). A later record counts whatever its laps.
    return total < car.elapsed || (total == car.elapsed && laps != car.laps);
}

void Converter::CrossWithoutLap(ConvertedCar& car, int64_t wall, int64_t total, int position)
{
    // A passing that completes no lap (the first crossing of the line after the start): the
    // crossing, then the car's standing with its lap figures unchanged. The decoder counts a lap
    // at a start/finish crossing later than the track's shortest lap time, so the standing that
    // follows restates the laps the timing counted.
    EnsureEntry(car, wall);
    LineCrossing crossing;
    crossing.session = session_;
    crossing.number = car.number;
    crossing.transponder = car.transponder;
    crossing.line = track_.lines.front().name;
    crossing.elapsedMs = total;
    crossing.trackStatus = flag_;
    WriteLineCrossing(scratch_, crossing);
    Emit(wall);
    // A repeat of this passing is now stale. lapElapsed stays untouched, so the standing still
    // shows the race time of the last completed lap.
    car.elapsed = total;
    car.position = position;
    WriteCar(car, wall, true);
}

// Guesses one lap more and the old place, under the time the passing was received. A position
// record arriving later with the same race time is accepted only if its lap count equals the
// guess.
void Converter::FlushPending(ConvertedCar& car)
{
    car.pending = false;
    CompleteLap(car, car.pendingWall, car.laps + 1, car.pendingTotal, car.pendingLapMs, car.position);
}

// Stores a new standing and writes it, with the lap's crossings and section times ahead of it when
// the lap time is known. The entry comes first because the loop compares against firstWall.
void Converter::CompleteLap(ConvertedCar& car, int64_t wall, int laps, int64_t total, int64_t lapMs, int position)
{
    EnsureEntry(car, wall);
    // The lap may not be longer than the race time, or it would begin before the race did; laps
    // above 0 keep lapsCompleted from going negative.
    const bool passing = lapMs > 0 && lapMs <= total && laps > 0;
    const int sections = track_.TrackSectionCount();
    if (passing) {
        // Crossings and section times of the lap, split by the track's section lengths, each at
        // the receive time it would have had; those before the car's first line are left out.
        const int64_t lapStart = total - lapMs;
        const std::vector<int64_t> times = SectionTimesByLength(track_, lapMs);
        int64_t at = lapStart;
        for (int k = 0; k < sections; ++k) {
            at += times[size_t(k)];
            // With total 300000, wall 1000000 and a lap of 90000 in three sections of 30000, the
            // crossings at 240000, 270000 and 300000 fall at 940000, 970000 and 1000000.
            const int64_t atWall = wall - (total - at);
            const bool last = k + 1 == sections;
            if (!last && atWall <= car.firstWall)
                continue;
            LineCrossing crossing;
            crossing.session = session_;
            crossing.number = car.number;
            crossing.transponder = car.transponder;
            crossing.line = track_.sections[size_t(k)].endLine;
            crossing.elapsedMs = at;
            crossing.trackStatus = flag_;
            WriteLineCrossing(scratch_, crossing);
            SectionTime section;
            section.session = session_;
            section.number = car.number;
            section.transponder = car.transponder;
            section.section = track_.sections[size_t(k)].name;
            section.timeOfDayMs = atWall - dayStartMs_;
            section.sectionMs = times[size_t(k)];
            section.lapsCompleted = laps - 1;
            WriteSectionTime(scratch_, section);
            // The finish crossing takes the passing's own time, whatever the section times add up
            // to, so it sorts directly before the completed lap.
            Emit(last ? wall : atWall);
        }
        ++report_.laps;
    }
    car.laps = laps;
    car.elapsed = total;
    car.lastLapMs = lapMs;
    car.position = position;
    // Laps that were skipped keep -1: going from lap 3 to lap 5 leaves lap 4 unknown, and no gap
    // is worked out from it.
    if (int(car.lapElapsed.size()) <= laps)
        car.lapElapsed.resize(size_t(laps) + 1, -1);
    car.lapElapsed[size_t(laps)] = total;
    if (lapMs > 0 && (car.fastestMs == 0 || lapMs < car.fastestMs)) {
        car.fastestMs = lapMs;
        car.fastestLap = laps;
    }
    if (lapMs > 0 && (runBestMs_ == 0 || lapMs < runBestMs_))
        runBestMs_ = lapMs;
    // Counted only for laps with a known lap time, so a standing that merely shows a car in first
    // place adds nothing.
    if (position == 1 && passing)
        ++car.lapsLed;
    WriteCar(car, wall, false);
}

// Writes the car's standing from its stored figures, so callers must set them first. With update
// true it restates the standing; with false it reports a lap just completed.
void Converter::WriteCar(ConvertedCar& car, int64_t wall, bool update)
{
    EnsureEntry(car, wall);
    const std::string lapId = HexText(car.laps);
    std::string driver = car.first;
    if (!car.last.empty())
        driver += (driver.empty() ? "" : " ") + car.last;
    CompletedLap lap;
    lap.update = update;
    lap.lapId = lapId;
    lap.session = session_;
    lap.rank = car.position;
    lap.number = car.number;
    lap.transponder = car.transponder;
    lap.laps = car.laps;
    const size_t laps = size_t(car.laps);
    // A lap whose race time is unknown, or beyond the vector, is written as 0.
    lap.elapsedMs = laps < car.lapElapsed.size() ? std::max<int64_t>(0, car.lapElapsed[laps]) : 0;
    lap.lastLapMs = car.lastLapMs;
    lap.fastestMs = car.fastestMs;
    lap.fastestLap = car.fastestLap;
    // Gaps to the leader and to the car ahead at the same lap, where their times are known.
    auto gap = [&car](const ConvertedCar* other, int64_t& behindMs, int& lapsBehind) {
        // The leader has no gap to itself. A place a car has left can still name it until another
        // car takes it, so the lookup of the car ahead can return the car itself.
        if (!other || other == &car)
            return;
        lapsBehind = std::max(0, other->laps - car.laps);
        // Compares the times at the same lap: a leader who finished lap 10 at 900000 and a car
        // that did so at 904500 give 4500 ms. An unknown or later time of the other car leaves the
        // gap as it was.
        const size_t lap = size_t(car.laps);
        if (lap < other->lapElapsed.size() && other->lapElapsed[lap] >= 0 && car.elapsed >= other->lapElapsed[lap])
            behindMs = car.elapsed - other->lapElapsed[lap];
    };
    gap(AtPosition(1), lap.behindLeaderMs, lap.lapsBehindLeader);
    // Places 0 and 1 have no car ahead to look up.
    if (car.position > 1)
        gap(AtPosition(car.position - 1), lap.behindNextMs, lap.lapsBehindNext);
    lap.overallRank = car.position;
    lap.overallBestMs = runBestMs_;
    lap.trackStatus = flag_;
    lap.lapsLed = car.lapsLed;
    lap.driverName = driver;
    WriteCompletedLap(scratch_, lap);
    Emit(wall);
}

} // namespace

// The order of the tests matters: "Qualifying session" holds words of both kinds and must give
// 'Q'. An unnamed run, called "Session" by StartRun, gives 'P'; a name without any of the words,
// such as "Heat 2", gives 'R'.
char RunTypeFromName(std::string_view runName)
{
    const std::string name = Lower(runName);
    if (name.find("qual") != std::string::npos)
        return 'Q';
    for (const char* word : {"practice", "hpde", "warm", "test", "session"})
        if (name.find(word) != std::string::npos)
            return 'P';
    return 'R';
}

// Looks for the word anywhere in the text, in any case, so blanks around it do no harm. The first
// word in the table that fits wins; an empty or unknown text gives 'U'.
char FlagLetterFromText(std::string_view flag)
{
    const std::string text = Lower(flag);
    for (const auto& [word, letter] : {std::pair<const char*, char>{"green", 'G'},
                                       {"yellow", 'Y'},
                                       {"red", 'R'},
                                       {"white", 'W'},
                                       {"finish", 'K'},
                                       {"checker", 'K'},
                                       {"chequer", 'K'}})
        if (text.find(word) != std::string::npos)
            return letter;
    return 'U';
}

std::string ConvertRMonitorRecording(const RMonitorRecording& recording, const RMonitorConversionOptions& options,
                                     RMonitorConversionReport& report)
{
    // The converter adds to the report's counts and notes, so a report used before has to be
    // emptied first.
    report = RMonitorConversionReport();
    Converter converter(recording, options, report);
    return converter.Run();
}
