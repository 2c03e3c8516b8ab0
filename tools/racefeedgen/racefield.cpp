/*
 * Draws the fixed parts of a race from the seed: first the track, then classes, cars, grid and
 * yellow periods. The track has a random sequence of its own, while cars and yellows share one, so
 * an added or reordered draw there changes what follows it for the same seed. The finished
 * RaceField carries line and section indices that the simulation uses directly, which makes the
 * order of lines and sections part of the contract. ScheduledFlag and YellowTimeUntil answer
 * questions about the yellow periods and depend on these being sorted and apart.
 */
#include "racefeedgen/racefield.h"

#include "racefeedgen/feedrandom.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace {

// Distances of the pit lane: its entry before the start/finish line and its exit after it.
constexpr double PitEntryBeforeFinishMetres = 400.0;
// Entry and exit distances must stay below LineClearanceMetres: the pit entry then lies in the
// last track section and the exit in the first, where BuildLap handles them.
constexpr double PitExitAfterFinishMetres = 350.0;
// Track lines other than the start/finish line keep this far from it, clear of the pit lane.
constexpr double LineClearanceMetres = 600.0;

// The first row is the reference at 1000; a base lap of 100000 ms becomes 104500 ms at 1045. The
// rows are not sorted by pace, and a race uses the first settings.classes of them.
const GeneratedClass ClassTable[] = {
    {"PRO", 1000, "Prototype P1", "V8 Hybrid"},
    {"LMP", 1045, "Prototype P2", "V8"},
    {"GT3", 1105, "GT3", "Flat-6"},
    {"GT4", 1170, "GT4", "Inline-6"},
    {"TCR", 1215, "Touring TCR", "Turbo-4"},
    {"CUP", 1140, "One-make Cup", "Flat-6"},
};

const std::string_view FirstNames[] = {"Alex",  "Ben",    "Carla", "Dario", "Elena", "Felix",  "Greta", "Hugo",
                                       "Ines",  "Jonas",  "Kai",   "Lena",  "Marco", "Nina",   "Oscar", "Paula",
                                       "Quinn", "Rafael", "Sofia", "Tomas", "Ulla",  "Victor", "Wanda", "Yuri"};
const std::string_view LastNames[] = {"Almeida", "Brandt", "Castell", "Dumont",  "Eriksen", "Ferrante", "Garnier",
                                      "Holm",    "Ivanov", "Jansen",  "Keller",  "Laurent", "Moreau",   "Nakamura",
                                      "Olsen",   "Petrov", "Quiroga", "Rossi",   "Schmidt", "Tanaka",   "Urbano",
                                      "Varga",   "Weber",  "Yilmaz",  "Zanetti", "Berger",  "Costa",    "Fischer"};
const std::string_view Teams[] = {"Apex Motorsport", "Blue Line Racing", "Crest Engineering", "Delta Works",
                                  "Eastside Racing", "Falcon Team",      "Granite Racing",    "Harbor Speed",
                                  "Iron Oak",        "Jet Stream",       "Kestrel Racing",    "Lakeside GP"};
const std::string_view Sponsors[] = {"Northwind Logistics", "Solar Peak", "Riverbank Tools", "Summit Coffee",
                                     "Quartz Data",         "Evergreen",  "Copperline",      "Blue Harbor"};
const std::string_view Nations[] = {"USA", "GBR", "GER", "FRA", "ITA", "JPN", "AUS", "BRA", "CAN", "ESP", "NED"};

template <typename T, size_t N> const T& Pick(const T (&list)[N], FeedRandom& random)
{
    return list[size_t(random.Uniform(0, int64_t(N) - 1))];
}

} // namespace

RaceTrack BuildGeneratedTrack(const RaceFeedSettings& settings, uint64_t seed)
{
    // Mixing a constant into the seed keeps the track's draws different from those BuildRaceField
    // makes with the plain seed.
    FeedRandom random(seed ^ 0x7472616Bull);
    RaceTrack track;
    track.name = "Synthetic Raceway";
    track.venue = "Generated circuit";
    const int64_t length = MetresToInches(settings.trackMetres);
    track.lengthInches = length;

    const int trackSections = settings.sections - 3;
    const int64_t low = MetresToInches(LineClearanceMetres);
    const int64_t high = length - low;
    // Section boundaries: one in each equal slot of the track between the clearances.
    std::vector<int64_t> boundaries;
    // With a single track section there is no inner boundary, and the slot division would be by
    // zero.
    if (trackSections > 1) {
        // Boundaries fall in the middle half of their slot, so neighbours are at least about half
        // a slot apart and come out in ascending order. With 17 track sections on 5200 m, 16 slots
        // of 250 m give a spacing of at least 125 m.
        const int64_t slot = (high - low) / (trackSections - 1);
        for (int k = 1; k < trackSections; ++k)
            boundaries.push_back(low + slot * (k - 1) + random.Uniform(slot / 4, slot * 3 / 4));
    }
    // Further lines (such as speed-trap lines) halve the longest stretch without a line.
    std::vector<int64_t> positions = boundaries;
    const int extraLines = settings.lines - settings.sections;
    for (int e = 0; e < extraLines; ++e) {
        // The clearance limits join the sorted copy only as end marks for measuring gaps; they do
        // not become lines. Sorting again in each pass lets a later line halve a gap made by an
        // earlier one, and of equal gaps the first is taken.
        std::vector<int64_t> sorted = positions;
        sorted.push_back(low);
        sorted.push_back(high);
        std::sort(sorted.begin(), sorted.end());
        int64_t bestGap = -1;
        int64_t at = low;
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] - sorted[i - 1] > bestGap) {
                bestGap = sorted[i] - sorted[i - 1];
                at = sorted[i - 1] + bestGap / 2;
            }
        positions.push_back(at);
    }
    std::sort(positions.begin(), positions.end());

    // The start/finish line must stay at index 0, which the simulation uses directly for crossings
    // on the track.
    track.lines.push_back({"SF", 0, false, true});
    for (size_t i = 0; i < positions.size(); ++i)
        track.lines.push_back({NumberedName("T", i + 1), positions[i], false, false});
    // Exact comparison works because the boundaries were copied unchanged into the line positions.
    auto lineAt = [&](int64_t inches) -> std::string {
        for (const TimingLine& line : track.lines)
            if (line.inches == inches)
                return line.name;
        return "SF";
    };
    int64_t start = 0;
    for (int k = 0; k < trackSections; ++k) {
        // The last section runs to the full track length, where no line is stored, so its end line
        // is named "SF" directly.
        const int64_t end = k + 1 < trackSections ? boundaries[size_t(k)] : length;
        track.sections.push_back({NumberedName("S", size_t(k) + 1), lineAt(start),
                                  k + 1 < trackSections ? lineAt(end) : "SF", end - start, false});
        start = end;
    }

    const int64_t pitIn = length - MetresToInches(PitEntryBeforeFinishMetres);
    const int64_t pitOut = MetresToInches(PitExitAfterFinishMetres);
    // Pit lines and sections go after those of the track, leaving the track indices untouched.
    // BuildRaceField relies on the order IL, OL, PIT. SFPit shares position 0 with SF and is told
    // apart by its pit mark.
    track.lines.push_back({"PitIn", pitIn, true, false});
    track.lines.push_back({"SFPit", 0, true, true});
    track.lines.push_back({"PitOut", pitOut, true, false});
    track.sections.push_back({"IL", "PitIn", "SFPit", length - pitIn, true});
    track.sections.push_back({"OL", "SFPit", "PitOut", pitOut, true});
    track.sections.push_back({"PIT", "PitIn", "PitOut", length - pitIn + pitOut, true});
    return track;
}

RaceField BuildRaceField(const RaceFeedSettings& settings)
{
    RaceField field;
    field.track = BuildGeneratedTrack(settings, settings.seed);
    field.pitInLine = field.track.LineIndex("PitIn");
    field.pitFinishLine = field.track.LineIndex("SFPit");
    field.pitOutLine = field.track.LineIndex("PitOut");
    const int trackSections = field.track.TrackSectionCount();
    field.inSection = trackSections;
    field.outSection = trackSections + 1;
    field.pitSection = trackSections + 2;
    field.raceMs = std::llround(settings.hours * 3600000.0);

    FeedRandom random(settings.seed);
    for (int c = 0; c < settings.classes; ++c)
        field.classes.push_back(ClassTable[c]);

    std::set<int64_t> numbers;
    std::set<std::string> names;
    for (int i = 0; i < settings.cars; ++i) {
        GeneratedCar car;
        int64_t number = 0;
        // Draws again until the number is unused; 999 numbers for at most 500 cars always leave a
        // free one.
        do {
            number = random.Uniform(1, 999);
        } while (!numbers.insert(number).second);
        car.number = std::to_string(number);
        car.transponder = random.Uniform(0x100000, 0xFFFFFF);
        // Dealing classes out in turn keeps their sizes within one car of each other: 60 cars in 4
        // classes give 15 each.
        car.classIndex = i % settings.classes;
        for (int d = 0; d < settings.drivers; ++d) {
            std::string name;
            do {
                name = std::string(Pick(FirstNames, random)) + " " + std::string(Pick(LastNames, random));
            } while (!names.insert(name).second);
            car.drivers.push_back(name);
        }
        car.team = std::string(Pick(Teams, random));
        car.sponsor = std::string(Pick(Sponsors, random));
        car.nationality = std::string(Pick(Nations, random));
        const int64_t carPace = 1000 + random.Uniform(-6, 24);
        // Multiplies before dividing to keep precision in whole milliseconds: 100000 at class pace
        // 1045 gives 104500, and a car pace of 1010 makes that 105545.
        car.lapMs = settings.baseLapMs * field.classes[size_t(car.classIndex)].paceMilli / 1000 * carPace / 1000;
        if (settings.pitEveryMinutes > 0) {
            // The stint varies by ten per cent either way and is turned into whole laps: 3000000
            // ms at 105545 ms a lap gives 28. The floor of 5 keeps very short stints out.
            const int64_t stint = int64_t(settings.pitEveryMinutes) * 60000 * random.Uniform(90, 110) / 100;
            car.stintLaps = int(std::max<int64_t>(5, stint / car.lapMs));
        }
        field.cars.push_back(std::move(car));
    }
    // The grid follows the green lap time, fastest first; equal times keep the order in which the
    // cars were drawn.
    std::stable_sort(field.cars.begin(), field.cars.end(),
                     [](const GeneratedCar& a, const GeneratedCar& b) { return a.lapMs < b.lapMs; });
    for (size_t i = 0; i < field.cars.size(); ++i)
        field.cars[i].grid = int(i) + 1;

    // Yellow periods: one in each equal slot of the race, clear of its first and last five minutes.
    const int64_t count = std::llround(settings.yellowsPerHour * settings.hours);
    const int64_t windowStart = 300000;
    // A one-hour race leaves a window of 3000000 ms. Races under 20 minutes fall below the 600000
    // ms needed and get no yellows.
    const int64_t window = field.raceMs - 2 * windowStart;
    if (count > 0 && window >= 600000) {
        const int64_t slot = window / count;
        for (int64_t i = 0; i < count; ++i) {
            // The cap leaves at least three minutes of the slot free, which keeps the range for
            // the start below valid. With a minute clear at both ends of the slot, periods stay in
            // ascending order and at least two minutes apart.
            const int64_t duration = std::min(random.Uniform(240000, 480000), slot - 180000);
            if (duration < 60000)
                continue;
            const int64_t start = windowStart + slot * i + random.Uniform(60000, slot - duration - 60000);
            field.yellows.push_back({start, start + duration});
        }
    }
    return field;
}

char ScheduledFlag(const RaceField& field, int64_t elapsedMs)
{
    // Finds the first period starting after the given time; the one before it is the only
    // candidate. The start counts as yellow and the end as green: for 600000 to 900000, 600000
    // gives 'Y' and 900000 gives 'G'.
    auto after = std::upper_bound(field.yellows.begin(), field.yellows.end(), elapsedMs,
                                  [](int64_t t, const YellowPeriod& p) { return t < p.startMs; });
    if (after == field.yellows.begin())
        return 'G';
    --after;
    return elapsedMs < after->endMs ? 'Y' : 'G';
}

int64_t YellowTimeUntil(const RaceField& field, int64_t elapsedMs)
{
    int64_t total = 0;
    for (const YellowPeriod& p : field.yellows) {
        // Later periods start later still, so the sum is complete here.
        if (p.startMs >= elapsedMs)
            break;
        // Counts a period still running only up to the given time: at 700000, a period from 600000
        // to 900000 adds 100000.
        total += std::min(p.endMs, elapsedMs) - p.startMs;
    }
    return total;
}
